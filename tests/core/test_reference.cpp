/*
 * Checks how long counted objects live under Ref, RefPtr, Variant and WeakRef. A new object starts
 * with a count of 1 that the first holder takes over; further holders add to it, and the one that
 * brings it to 0 deletes the object. The tests note an ObjectID while the object lives and look it
 * up in ObjectDB afterwards, since a raw pointer must not be followed once the object may be gone.
 */
#include "core/reference.h"

#include "core/class_db.h"
#include "core/script_language.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

class Counted : public Reference {
	OVCLASS(Counted, Reference);
};

// A sibling of Counted with the same base, so a cast between the two has to fail although both are
// Reference objects.
class OtherCounted : public Reference {
	OVCLASS(OtherCounted, Reference);
};

// Refuses its own deletion, which lets a test look at an object after its last holder has let go.
class Vetoing : public Reference {
	OVCLASS(Vetoing, Reference);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE) {
			cancel_delete();
		}
	}
};

TEST(ReferenceTest, FirstHolderTakesOverAFreshObject) {
	Counted *object = memnew(Counted);
	EXPECT_EQ(object->get_reference_count(), 1);
	// The count alone can't tell a fresh object from one with a single holder, as both show 1;
	// this flag does.
	EXPECT_FALSE(object->is_referenced());
	const ObjectID id = object->get_instance_id();
	{
		Ref<Counted> holder(object);
		EXPECT_EQ(object->get_reference_count(), 1);
		EXPECT_TRUE(object->is_referenced());
		{
			Ref<Counted> second = holder;
			EXPECT_EQ(object->get_reference_count(), 2);
			// A second init_ref acts as a plain reference.
			EXPECT_TRUE(object->init_ref());
			EXPECT_EQ(object->get_reference_count(), 3);
			// Pairs with the init_ref above and returns false because two counts remain. Without
			// it, the object would outlive both holders.
			EXPECT_FALSE(object->unreference());
		}
		EXPECT_EQ(object->get_reference_count(), 1);
		EXPECT_EQ(ObjectDB::get_instance(id), object);
	}
	// The last holder deleted it.
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(ReferenceTest, SelfAndSameObjectAssignmentKeepCounts) {
	Ref<Counted> a;
	a.instance();
	Ref<Counted> b = a;
	ASSERT_EQ(a->get_reference_count(), 2);
	// The alias makes the next line a true self-assignment. All three assignments name the object
	// already held, so a count lost or added along the way would show as something other than 2.
	Ref<Counted> &alias = a;
	a = alias;
	a = b;
	b = a;
	EXPECT_EQ(a->get_reference_count(), 2);
	b.unref();
	EXPECT_TRUE(b.is_null());
	EXPECT_EQ(a->get_reference_count(), 1);
}

TEST(ReferenceTest, AssignmentReleasesTheOldObject) {
	Ref<Counted> a;
	a.instance();
	// Taken before the assignment, after which no holder leads to the old object. Its count drops
	// from 1 to 0 there and it is deleted at once.
	const ObjectID old_id = a->get_instance_id();
	Ref<Counted> b;
	b.instance();
	a = b;
	EXPECT_EQ(ObjectDB::get_instance(old_id), nullptr);
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ(b->get_reference_count(), 2);
}

TEST(ReferenceTest, ObjectAtCountZeroCannotBeTakenAgain) {
	Counted *object = memnew(Counted);
	// Stands in for a first holder: the initial count of 1 is taken over and not raised.
	ASSERT_TRUE(object->init_ref());
	EXPECT_TRUE(object->unreference()); // count 0: the caller must delete
	// Zero is final. Raising the count again would revive an object whose owner has already been
	// told to delete it.
	EXPECT_FALSE(object->reference());
	EXPECT_FALSE(object->init_ref());
	{
		// A refused holder stays empty, so its destructor does not touch the count, and deletion
		// is left to the test.
		Ref<Counted> holder(object);
		EXPECT_TRUE(holder.is_null());
		RefPtr untyped(object);
		EXPECT_TRUE(untyped.is_null());
	}
	EXPECT_EQ(object->get_reference_count(), 0);
	memdelete(object);
}

TEST(ReferenceTest, CastsBetweenHolderTypes) {
	Ref<Counted> counted;
	counted.instance();
	Ref<Reference> base = counted;
	EXPECT_EQ(base.ptr(), counted.ptr());
	EXPECT_EQ(counted->get_reference_count(), 2);

	// The failed cast takes no count, so only counted and base hold the object at this point.
	Ref<OtherCounted> other = base;
	EXPECT_TRUE(other.is_null());
	other.instance();
	Ref<Counted> back;
	back.cast_assign(base);
	EXPECT_EQ(back.ptr(), counted.ptr());
	// A failed cast empties the target.
	back.cast_assign(other);
	EXPECT_TRUE(back.is_null());

	RefPtr untyped = counted.get_ref_ptr();
	EXPECT_EQ(untyped.get(), counted.ptr());
	// counted, base and untyped make three; back gave up its count when the failed cast emptied
	// it.
	EXPECT_EQ(counted->get_reference_count(), 3);
	Ref<Counted> from_untyped(untyped);
	EXPECT_EQ(from_untyped.ptr(), counted.ptr());
	EXPECT_EQ(counted->get_reference_count(), 4);
}

TEST(ReferenceTest, NullHolderInputs) {
	// The cast selects the raw pointer constructor, which has to accept null.
	Ref<Counted> from_null(static_cast<Counted *>(nullptr));
	EXPECT_TRUE(from_null.is_null());
	RefPtr empty;
	EXPECT_TRUE(empty.is_null());
	Ref<Counted> from_empty(empty);
	EXPECT_TRUE(from_empty.is_null());
	from_empty.unref();
	EXPECT_TRUE(from_empty.is_null());
}

TEST(ReferenceTest, PredeleteVetoKeepsTheReleasedObject) {
	Vetoing *object = memnew(Vetoing);
	const ObjectID id = object->get_instance_id();
	{
		Ref<Vetoing> holder(object);
	}
	EXPECT_EQ(ObjectDB::get_instance(id), object);
	EXPECT_EQ(object->get_reference_count(), 0);
	// Only a direct destruction removes it now.
	object->~Vetoing();
	// The destructor has run on its own, so the memory from memnew must be released separately,
	// and after it.
	Memory::free_static(object);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(ReferenceTest, HoldersThroughObjectValues) {
	Ref<Counted> counted;
	counted.instance();
	Variant value = counted;
	EXPECT_EQ(value.get_type(), Variant::OBJECT);
	EXPECT_EQ(counted->get_reference_count(), 2);

	Ref<Counted> back = value;
	EXPECT_EQ(back.ptr(), counted.ptr());
	EXPECT_EQ(counted->get_reference_count(), 3);
	// A value of another class or type gives an empty holder and takes no count.
	Ref<OtherCounted> wrong = value;
	EXPECT_TRUE(wrong.is_null());
	Ref<Counted> from_int = Variant(5);
	EXPECT_TRUE(from_int.is_null());

	// The value alone keeps the object alive.
	const ObjectID id = counted->get_instance_id();
	// counted, back and value hold the object. Dropping the first two leaves a count of 1, which
	// value.clear() then releases.
	counted.unref();
	back.unref();
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	value.clear();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	// An empty holder still makes an object value, not a NIL one.
	Variant empty = Ref<Counted>();
	EXPECT_EQ(empty.get_type(), Variant::OBJECT);
}

} // namespace

namespace {

TEST(WeakRefTest, HandsBackTheObjectOnlyWhileItLives) {
	Ref<WeakRef> weak;
	weak.instance();
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	// A plain object comes back as itself, without a count.
	Object *plain = memnew(Object);
	weak->set_obj(plain);
	// Compared while the object lives; the value holds no count on a plain object and does not
	// keep memdelete from destroying it.
	const Variant held_plain = weak->get_ref();
	EXPECT_EQ(static_cast<Object *>(held_plain), plain);
	memdelete(plain);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	// A counted object comes back with one more count.
	Ref<Counted> counted;
	counted.instance();
	// The weak side adds no count, so counted stays the only holder and its unref below ends the
	// object.
	weak->set_ref(counted);
	EXPECT_EQ(counted->get_reference_count(), 1);
	{
		const Variant value = weak->get_ref();
		EXPECT_EQ(static_cast<Object *>(value), counted.ptr());
		EXPECT_EQ(counted->get_reference_count(), 2);
	}
	EXPECT_EQ(counted->get_reference_count(), 1);
	counted.unref();
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	// Through the class database, as a script calls it.
	MethodBind *get_ref = ClassDB::get_method("WeakRef", "get_ref");
	ASSERT_NE(get_ref, nullptr);
	Variant::CallError error;
	// The object is gone by now, so the bound method has to answer NIL just like the direct call.
	EXPECT_EQ(get_ref->call(weak.ptr(), nullptr, 0, error).get_type(), Variant::NIL);
	EXPECT_TRUE(weak->is_class("Reference"));
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("WeakRef"), StringName("Reference"));
}

TEST(WeakRefTest, ReferenceRegistersItsCountingMethods) {
	Ref<Counted> counted;
	counted.instance();
	for (const char *name : { "init_ref", "reference", "unreference" }) {
		MethodBind *bind = ClassDB::get_method("Reference", name);
		ASSERT_NE(bind, nullptr) << name;
		EXPECT_TRUE(bind->has_return());
		EXPECT_EQ(bind->get_argument_count(), 0);
	}
	List<MethodDescriptor> own;
	// The last argument limits the list to the class itself, so the 3 below match the names in the
	// loop and inherited methods don't count.
	ClassDB::get_method_list("Reference", &own, true);
	EXPECT_EQ(own.size(), 3);
	List<MethodDescriptor> signals;
	ClassDB::get_signal_list("Reference", &signals, true);
	EXPECT_EQ(signals.size(), 0);
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("Reference"), StringName("Object"));
}

} // namespace
