// Variant: layout, construction, copying, assignment and release.

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/reference.h"
#include "core/variant.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Variant, TypeNamesAndDefault) {
	Variant v;
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(Variant::get_type_name(Variant::NIL), "Nil");
	EXPECT_EQ(Variant::get_type_name(Variant::REAL), "float");
	EXPECT_EQ(Variant::get_type_name(Variant::_AABB), "AABB");
	EXPECT_EQ(Variant::get_type_name(Variant::POOL_COLOR_ARRAY), "PoolColorArray");
	// VARIANT_MAX lies one past the last type and -1 lies before the first; both must give an
	// empty name.
	EXPECT_EQ(Variant::get_type_name(Variant::VARIANT_MAX), "");
	EXPECT_EQ(Variant::get_type_name(Variant::Type(-1)), "");
	// The size is pinned, so a wider payload or an extra member in Variant fails here.
	EXPECT_EQ(sizeof(Variant), 24u);
}

TEST(Variant, ConstructionPicksTheType) {
	struct Case {
		Variant value;
		Variant::Type type;
	};
	// Some sources change kind on the way in: a StringName is held as STRING, a null Object
	// pointer still has type OBJECT, and a Vector of plain elements becomes the matching pool
	// array, while a Vector of Variant becomes ARRAY.
	const Case cases[] = {
		{ Variant(true), Variant::BOOL },
		{ Variant(uint8_t(200)), Variant::INT },
		{ Variant(int64_t(-5)), Variant::INT },
		{ Variant(uint64_t(7)), Variant::INT },
		{ Variant(1.5f), Variant::REAL },
		{ Variant(2.5), Variant::REAL },
		{ Variant("text"), Variant::STRING },
		{ Variant(StringName("name")), Variant::STRING },
		{ Variant(Vector2(1, 2)), Variant::VECTOR2 },
		{ Variant(Rect2()), Variant::RECT2 },
		{ Variant(Vector3()), Variant::VECTOR3 },
		{ Variant(Transform2D()), Variant::TRANSFORM2D },
		{ Variant(Plane()), Variant::PLANE },
		{ Variant(Quat()), Variant::QUAT },
		{ Variant(AABB()), Variant::_AABB },
		{ Variant(Basis()), Variant::BASIS },
		{ Variant(Transform()), Variant::TRANSFORM },
		{ Variant(Color()), Variant::COLOR },
		{ Variant(NodePath("a/b")), Variant::NODE_PATH },
		{ Variant(RID()), Variant::_RID },
		{ Variant((Object *)nullptr), Variant::OBJECT },
		{ Variant(RefPtr()), Variant::OBJECT },
		{ Variant(Dictionary()), Variant::DICTIONARY },
		{ Variant(Array()), Variant::ARRAY },
		{ Variant(PoolVector<uint8_t>()), Variant::POOL_BYTE_ARRAY },
		{ Variant(Vector<int>()), Variant::POOL_INT_ARRAY },
		{ Variant(Vector<real_t>()), Variant::POOL_REAL_ARRAY },
		{ Variant(Vector<String>()), Variant::POOL_STRING_ARRAY },
		{ Variant(Vector<Vector2>()), Variant::POOL_VECTOR2_ARRAY },
		{ Variant(Vector<Vector3>()), Variant::POOL_VECTOR3_ARRAY },
		{ Variant(PoolVector<Color>()), Variant::POOL_COLOR_ARRAY },
		{ Variant(Vector<Variant>()), Variant::ARRAY },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.value.get_type(), c.type) << Variant::get_type_name(c.type).to_narrow().char_ptr();
	}
	// 4000000000 is above the signed 32-bit maximum of 2147483647. A detour through a signed
	// 32-bit integer would give -294967296.
	EXPECT_EQ(int64_t(Variant(uint32_t(4000000000u))), 4000000000LL);
	EXPECT_EQ(int64_t(Variant(int8_t(-3))), -3);
	EXPECT_EQ(String(Variant((const char *)nullptr)), "");
}

TEST(Variant, InlineTypesDoNotAllocate) {
	// The counter follows live blocks, not total requests: the next test sees it drop by one when
	// a block is released.
	uint64_t before = Memory::get_allocation_count();
	{
		Variant a = 5;
		Variant b = Vector3(1, 2, 3);
		Variant c = Color(1, 0, 0);
		Variant d = a;
		d = b;
		d = c;
		// The cast selects the move, which takes the Color and leaves d as NIL instead of a second
		// copy.
		Variant e = static_cast<Variant &&>(d);
		EXPECT_EQ(e.get_type(), Variant::COLOR);
		EXPECT_EQ(d.get_type(), Variant::NIL);
	}
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

TEST(Variant, HeapValuesAreCopiedDeeplyAndBlocksReused) {
	Transform t;
	t.origin = Vector3(1, 2, 3);
	Variant a = t;
	Variant b = a;
	Transform other;
	other.origin = Vector3(9, 9, 9);
	// If a and b shared one block, this write would also change the origin read back from a.
	b = other;
	EXPECT_EQ(Transform(a).origin, Vector3(1, 2, 3));
	EXPECT_EQ(Transform(b).origin, Vector3(9, 9, 9));

	// Same-type assignment overwrites the block in place.
	uint64_t before = Memory::get_allocation_count();
	a = b;
	EXPECT_EQ(Memory::get_allocation_count(), before);
	EXPECT_EQ(Transform(a).origin, Vector3(9, 9, 9));

	// Another type releases the block.
	a = 3;
	EXPECT_EQ(a.get_type(), Variant::INT);
	// Exactly one block goes away, the one a held; b keeps its own.
	EXPECT_EQ(Memory::get_allocation_count(), before - 1);
}

TEST(Variant, SharedContainersAndCopyOnWritePools) {
	Array array;
	array.push_back(1);
	Variant a = array;
	Variant b = a;
	Array through_b = b;
	// Array copies share their elements, through a Variant too, so this write shows up when a is
	// read again.
	through_b[0] = 2;
	EXPECT_EQ(int(Array(a)[0]), 2);

	PoolVector<int> pool;
	pool.push_back(1);
	Variant pa = pool;
	Variant pb = pa;
	PoolVector<int> written = pb;
	// A pool splits off on its first write. Only written sees the 5, while pa keeps 1.
	written.set(0, 5);
	EXPECT_EQ(PoolVector<int>(pa)[0], 1);
	EXPECT_EQ(written[0], 5);
}

TEST(Variant, SelfAssignmentKeepsTheValue) {
	Array array;
	array.push_back("x");
	Variant only_holder = array;
	// With the local handle replaced, only_holder alone keeps the elements. A self-assignment that
	// released before taking the source would lose them.
	array = Array();
	Variant &alias = only_holder;
	only_holder = alias;
	EXPECT_EQ(Array(only_holder).size(), 1);

	Variant text = String("abc");
	// Source and target are the same Variant, so a move that empties its source last would end
	// with NIL here.
	text = static_cast<Variant &&>(text);
	EXPECT_EQ(String(text), "abc");
}

TEST(Variant, AssigningAnElementOfTheHeldArray) {
	// The source lives in the array only the target keeps alive.
	Array inner;
	inner.push_back(String("kept"));
	Variant holder = inner;
	inner = Array();
	// The new value is an element of the array that holder gives up in this same assignment, so
	// the string has to outlast that release.
	holder = Array(holder)[0];
	EXPECT_EQ(holder.get_type(), Variant::STRING);
	EXPECT_EQ(String(holder), "kept");

	Array outer;
	outer.push_back(7);
	Variant moved = outer;
	outer = Array();
	// Same situation, but the cast makes the element an rvalue and picks the move assignment.
	moved = static_cast<Variant &&>(Array(moved)[0]);
	EXPECT_EQ(int(moved), 7);
}

// Counts its live instances, which lets a test see the moment the last holder lets go.
class TestRefCounted : public Reference {
	OVCLASS(TestRefCounted, Reference);

public:
	static int alive;
	TestRefCounted() { alive++; }
	~TestRefCounted() { alive--; }
};
int TestRefCounted::alive = 0;

TEST(Variant, ObjectValues) {
	{
		// A fresh Reference is owned by its first holder.
		Variant v = static_cast<Object *>(memnew(TestRefCounted));
		EXPECT_EQ(TestRefCounted::alive, 1);
		EXPECT_TRUE(v.is_ref());
		Variant copy = v;
		// The copy took its own reference, so the instance survives this clear and dies only when
		// copy becomes an integer.
		v.clear();
		EXPECT_EQ(TestRefCounted::alive, 1);
		copy = 1;
		EXPECT_EQ(TestRefCounted::alive, 0);
	}
	{
		// A plain object is not owned and its pointer outlives it.
		Object *plain = memnew(Object);
		Variant v = plain;
		Variant copy = v;
		EXPECT_FALSE(v.is_ref());
		v.clear();
		memdelete(plain);
		// The address is only compared here, not followed. A Variant of a deleted plain object
		// still counts as true, and just its text tells that the object is gone.
		EXPECT_EQ((Object *)copy, plain);
		EXPECT_TRUE(copy.booleanize());
		EXPECT_EQ(String(copy), "[Deleted Object]");
	}
	{
		Ref<TestRefCounted> ref;
		ref.instance();
		Variant v = RefPtr(ref.get_ref_ptr());
		// The two references are ref and v; the temporary RefPtr has already dropped its own.
		EXPECT_EQ(ref->get_reference_count(), 2);
		RefPtr back = v;
		EXPECT_EQ(back.get(), ref.ptr());
	}
	EXPECT_EQ(TestRefCounted::alive, 0);
	EXPECT_EQ(String(Variant((Object *)nullptr)), "[Object:null]");
}

} // namespace
