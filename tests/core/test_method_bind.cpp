/*
 * Exercises method binders through ClassDB: the test classes register member functions under
 * names, and the tests fetch a binder by name and run it on an object, either with call and
 * Variants or with ptrcall and raw slots. The bound setters leave what they received in public
 * fields of MBTarget, so a test reads a field after the call to see the converted argument; the
 * getters return fixed values whose result form is checked. Each test of the fixture gets a new
 * MBTarget, while the registrations live in ClassDB. Tests that provoke refusals set up
 * QuietReports and ReportCapture first and then compare the recorded reports.
 */
#include "core/method_bind.h"
#include "core/method_bind_ext.inc"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The negative enumerator makes the sign visible: -2 must survive both as a Variant and as the 4
// bytes ptrcall writes.
enum Mood {
	MOOD_CALM = 3,
	MOOD_ANGRY = -2,
};

// The class take_ref asks for. Reference is its base, so a plain Reference is not an MBCounted and
// must not convert to one.
class MBCounted : public Reference {
	OVCLASS(MBCounted, Reference);
};

// Shares only the Object base with MBTarget, so it fits an Object * parameter but not an MBTarget
// * one.
class MBOther : public Object {
	OVCLASS(MBOther, Object);
};

// One method per argument family the binders convert.
class MBTarget : public Object {
	OVCLASS(MBTarget, Object);

public:
	// The starting values are chosen to differ from results the tests expect, so a setter that
	// never ran shows up: a starts at -1 because a missing argument gives 0.
	int a = -1;
	String b;
	bool c = false;
	float f = -1.0f;
	short s = 0;
	// The two pointers start non-null because converting an argument of the wrong class has to
	// overwrite target_seen with null.
	Object *object_seen = this;
	MBTarget *target_seen = this;
	bool ref_was_valid = true;
	// Starts at -1 so that an empty vector, size 0, can be told from no call.
	int vector_size = -1;
	StringName name_seen;
	// 0 means level was not called, 1 that the base version ran and 2 that the override in
	// MBDerived ran.
	int virtual_level = 0;

	void take3(int p_a, const String &p_b, bool p_c) {
		a = p_a;
		b = p_b;
		c = p_c;
	}
	int add(int p_x, int p_y) const { return p_x + p_y; }
	void take_float(float p_f) { f = p_f; }
	void take_short(short p_s) { s = p_s; }
	void take_int(int p_i) { a = p_i; }
	void take_object(Object *p_object) { object_seen = p_object; }
	void take_target(MBTarget *p_target) { target_seen = p_target; }
	// Keeps only the validity and not the Ref itself, so the target holds no reference. The count
	// of 1 expected after a ptrcall relies on that.
	void take_ref(const Ref<MBCounted> &p_ref) { ref_was_valid = p_ref.is_valid(); }
	void take_vector2s(const Vector<Vector2> &p_values) { vector_size = p_values.size(); }
	void take_name(const StringName &p_name) { name_seen = p_name; }
	int negative_int() const { return -1; }
	// With the top bit set, sign extension to 64 bits would turn this into -1, while the right
	// result is 4294967295.
	unsigned int big_unsigned() const { return 0xFFFFFFFFu; }
	Mood angry() const { return MOOD_ANGRY; }
	float half() const { return 0.5f; }
	bool yes() const { return true; }
	StringName a_name() const { return "ready"; }
	Ref<MBCounted> null_ref() const { return Ref<MBCounted>(); }
	Vector<int> three_ints() const {
		Vector<int> v;
		v.push_back(1);
		v.push_back(2);
		v.push_back(3);
		return v;
	}
	Object *self() { return this; }
	Variant echo(const Variant &p_value) const { return p_value; }
	virtual void level() { virtual_level = 1; }

	// Sets an error and still returns a count, so a test can see that the binder hands on both the
	// result and r_error unchanged.
	Variant count_args(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
		(void)p_args;
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 7;
		return p_arg_count;
	}

	static void register_bindings() {
		// The two defaults go to the last two parameters, p_b and p_c; p_a has none.
		ClassDB::bind_native_method("take3", &MBTarget::take3, "x", true);
		ClassDB::bind_native_method("add", &MBTarget::add);
		ClassDB::bind_native_method("take_float", &MBTarget::take_float);
		ClassDB::bind_native_method("take_short", &MBTarget::take_short);
		ClassDB::bind_native_method("take_int", &MBTarget::take_int);
		ClassDB::bind_native_method("take_object", &MBTarget::take_object);
		ClassDB::bind_native_method("take_target", &MBTarget::take_target);
		ClassDB::bind_native_method("take_ref", &MBTarget::take_ref);
		ClassDB::bind_native_method("take_vector2s", &MBTarget::take_vector2s);
		ClassDB::bind_native_method("take_name", &MBTarget::take_name);
		ClassDB::bind_native_method("negative_int", &MBTarget::negative_int);
		ClassDB::bind_native_method("big_unsigned", &MBTarget::big_unsigned);
		ClassDB::bind_native_method("angry", &MBTarget::angry);
		ClassDB::bind_native_method("half", &MBTarget::half);
		ClassDB::bind_native_method("yes", &MBTarget::yes);
		ClassDB::bind_native_method("a_name", &MBTarget::a_name);
		ClassDB::bind_native_method("null_ref", &MBTarget::null_ref);
		ClassDB::bind_native_method("three_ints", &MBTarget::three_ints);
		ClassDB::bind_native_method("self", &MBTarget::self);
		ClassDB::bind_native_method("echo", &MBTarget::echo);
		ClassDB::bind_native_method("level", &MBTarget::level);
		// The descriptor declares one argument, and that is what get_argument_count reports; a
		// call may still pass another number.
		ClassDB::bind_vararg_method<MBTarget>("count_args", &MBTarget::count_args, MethodDescriptor("count_args", PropertyInfo(Variant::STRING, "first")));
		Vector<Variant> defaults;
		defaults.push_back("a");
		defaults.push_back("b");
		// Uses the same function with an empty descriptor, so the two defaults are stored without
		// any declared argument to match them.
		ClassDB::bind_vararg_method<MBTarget>("count_args_defaulted", &MBTarget::count_args, MethodDescriptor(), defaults);
	}
};

// Covers two ways to differ from the ancestor: level is a virtual override reached through the
// inherited binder, while "add" gets a binder of its own that runs another function.
class MBDerived : public MBTarget {
	OVCLASS(MBDerived, MBTarget);

public:
	void level() override { virtual_level = 2; }
	int add_twice(int p_x, int p_y) const { return 2 * (p_x + p_y); }

	static void register_bindings() {
		// Replaces the ancestor's "add" for this class only.
		ClassDB::bind_native_method("add", &MBDerived::add_twice);
	}
};

class MethodBindTest : public testing::Test {
protected:
	MBTarget *target = nullptr;

	// Runs before each test, so registration is repeated whenever several tests share a process
	// and has to accept a class it already knows.
	void SetUp() override {
		ClassDB::register_class<MBTarget>();
		ClassDB::register_class<MBDerived>();
		ClassDB::register_class<MBCounted>();
		ClassDB::register_class<MBOther>();
		target = memnew(MBTarget);
	}
	// The fixture owns target. Other plain objects a test creates must be deleted by that test.
	void TearDown() override { memdelete(target); }

	// Looks only from MBTarget, so it yields the ancestor's binder even when the call is then made
	// on an MBDerived.
	static MethodBind *bind(const char *p_name) { return ClassDB::get_method("MBTarget", p_name); }

	// Passes pointers to the list's own elements, which stay alive until the full calling
	// expression ends. The array has room for eight pointers, so p_args must not be longer; the
	// longest list here has five.
	static Variant call(MethodBind *p_bind, Object *p_object, std::initializer_list<Variant> p_args, Variant::CallError &r_error) {
		const Variant *args[8];
		int count = 0;
		for (const Variant &arg : p_args) {
			args[count++] = &arg;
		}
		return p_bind->call(p_object, args, count, r_error);
	}
};

TEST_F(MethodBindTest, DefaultsBelongToTheLastParametersAndAreStoredLastFirst) {
	MethodBind *take3 = bind("take3");
	ASSERT_NE(take3, nullptr);
	EXPECT_EQ(take3->get_argument_count(), 3);
	EXPECT_EQ(take3->get_default_count(), 2);
	EXPECT_EQ(take3->get_default_arguments()[0], Variant(true));
	EXPECT_EQ(take3->get_default_arguments()[1], Variant("x"));
	// This accessor takes a parameter index, not a storage index. With 3 parameters, parameter 1
	// maps to slot 3 - 1 - 1 = 1, "x", and parameter 2 to slot 0, true. Parameter 0 would need
	// slot 2 and index 3 is past the end, so both give NIL.
	EXPECT_EQ(take3->get_default_argument(0), Variant());
	EXPECT_EQ(take3->get_default_argument(1), Variant("x"));
	EXPECT_EQ(take3->get_default_argument(2), Variant(true));
	EXPECT_EQ(take3->get_default_argument(3), Variant());

	Variant::CallError error;
	// Only p_a is supplied; "x" and true are filled in from the defaults.
	call(take3, target, { 5 }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(target->a, 5);
	EXPECT_EQ(target->b, "x");
	EXPECT_TRUE(target->c);

	// No arguments: the first parameter has no default and gets NIL's int.
	call(take3, target, {}, error);
	EXPECT_EQ(target->a, 0);
	EXPECT_EQ(target->b, "x");

	// Surplus arguments are ignored and the call still succeeds.
	error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
	// The error was set to a failure beforehand, so CALL_OK must have been written by this call.
	// The values 99 and 100 have no parameter to go to.
	call(take3, target, { 1, "y", false, 99, 100 }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(target->a, 1);
	EXPECT_EQ(target->b, "y");
	EXPECT_FALSE(target->c);
}

TEST_F(MethodBindTest, ArgumentsAreConvertedToTheParameterTypes) {
	Variant::CallError error;
	// Text is parsed for an int parameter: "12" arrives as 12.
	call(bind("take_int"), target, { "12" }, error);
	EXPECT_EQ(target->a, 12);
	call(bind("take_float"), target, { 0.25 }, error);
	EXPECT_FLOAT_EQ(target->f, 0.25f);
	call(bind("take_name"), target, { "ready" }, error);
	EXPECT_EQ(target->name_seen, StringName("ready"));

	MBOther *other = memnew(MBOther);
	// The object exists but is not an MBTarget, so the parameter becomes null instead of a wrongly
	// typed pointer.
	call(bind("take_target"), target, { Variant(other) }, error);
	EXPECT_EQ(target->target_seen, nullptr);
	call(bind("take_object"), target, { Variant(other) }, error);
	EXPECT_EQ(target->object_seen, other);
	// The comparison has to come before this, since object_seen is a raw pointer that does not
	// keep the object alive.
	memdelete(other);

	// A counted object of an unrelated class gives an empty holder.
	Ref<MBCounted> counted = memnew(MBCounted);
	call(bind("take_ref"), target, { Variant(counted.get_ref_ptr()) }, error);
	EXPECT_TRUE(target->ref_was_valid);
	Ref<Reference> plain = memnew(Reference);
	call(bind("take_ref"), target, { Variant(plain.get_ref_ptr()) }, error);
	EXPECT_FALSE(target->ref_was_valid);
}

TEST_F(MethodBindTest, ResultsAndFlags) {
	Variant::CallError error;
	EXPECT_EQ(call(bind("add"), target, { 2, 3 }, error), Variant(5));
	EXPECT_EQ(call(bind("angry"), target, {}, error), Variant(-2));
	// Compared as a 64-bit integer, so a result that passed through a signed int would fail as -1.
	EXPECT_EQ(call(bind("big_unsigned"), target, {}, error), Variant(int64_t(0xFFFFFFFFu)));
	// Variant carries a StringName result as a plain STRING.
	EXPECT_EQ(call(bind("a_name"), target, {}, error).get_type(), Variant::STRING);
	EXPECT_EQ(call(bind("three_ints"), target, {}, error).get_type(), Variant::POOL_INT_ARRAY);
	// A method returning void yields a NIL Variant.
	EXPECT_EQ(call(bind("take_int"), target, { 1 }, error), Variant());

	// Const methods report the const flag false, as every binder does.
	MethodBind *add = bind("add");
	EXPECT_FALSE(add->is_const());
	EXPECT_TRUE(add->has_return());
	EXPECT_FALSE(add->is_vararg());
	EXPECT_FALSE(bind("take_int")->has_return());
	EXPECT_EQ(add->get_owner_class(), "MBTarget");
	EXPECT_EQ(add->get_method_flags(), uint32_t(METHOD_FLAGS_DEFAULT));
	EXPECT_EQ(add->get_name(), StringName("add"));
}

TEST_F(MethodBindTest, VirtualMethodsDispatchOnTheDynamicClass) {
	MBDerived *derived = memnew(MBDerived);
	Variant::CallError error;
	// The binder was made from &MBTarget::level. Calling a virtual function through a member
	// pointer still picks the override, so the derived object records 2.
	call(bind("level"), derived, {}, error);
	EXPECT_EQ(derived->virtual_level, 2);
	call(bind("level"), target, {}, error);
	EXPECT_EQ(target->virtual_level, 1);

	// The derived class's own binder hides the ancestor's of the same name.
	EXPECT_EQ(call(ClassDB::get_method("MBDerived", "add"), derived, { 2, 3 }, error), Variant(10));
	// add is not virtual, so the binder alone decides: the ancestor's gives 2 + 3 = 5 even on a
	// derived object, where the derived class's gives 2 * (2 + 3) = 10.
	EXPECT_EQ(call(ClassDB::get_method("MBTarget", "add"), derived, { 2, 3 }, error), Variant(5));
	memdelete(derived);
}

TEST_F(MethodBindTest, PtrcallReadsAndWritesRawSlots) {
	// Integer slots are 64 bits wide and are narrowed to the parameter type. This value is 2^32 +
	// 5, so its low 32 bits leave 5.
	int64_t wide = 0x100000005LL;
	const void *args[2] = { &wide };
	bind("take_int")->ptrcall(target, args, nullptr);
	EXPECT_EQ(target->a, 5);

	// The low 16 bits are 0x8001, which as a short is -32767; the upper bits must be dropped.
	int64_t short_slot = 0x12348001LL;
	args[0] = &short_slot;
	bind("take_short")->ptrcall(target, args, nullptr);
	EXPECT_EQ(target->s, short(0x8001));

	// A float parameter is read from a double slot. Narrowing the double 0.1 gives exactly 0.1f,
	// so plain equality is enough.
	double tenth = 0.1;
	args[0] = &tenth;
	bind("take_float")->ptrcall(target, args, nullptr);
	EXPECT_EQ(target->f, 0.1f);

	// A StringName parameter reads its slot as a String.
	String name_text = "idle";
	args[0] = &name_text;
	bind("take_name")->ptrcall(target, args, nullptr);
	EXPECT_EQ(target->name_seen, StringName("idle"));

	// For objects the argument entry is the object pointer itself, not the address of a variable
	// holding it. Results differ: there the slot is the address of a pointer.
	args[0] = target;
	bind("take_object")->ptrcall(target, args, nullptr);
	EXPECT_EQ(target->object_seen, target);

	args[0] = nullptr;
	bind("take_ref")->ptrcall(target, args, nullptr);
	EXPECT_FALSE(target->ref_was_valid);
	Ref<MBCounted> counted = memnew(MBCounted);
	args[0] = counted.ptr();
	bind("take_ref")->ptrcall(target, args, nullptr);
	EXPECT_TRUE(target->ref_was_valid);
	// Only the local Ref remains, so the holder built for the call has released its reference.
	EXPECT_EQ(counted->get_reference_count(), 1);

	// A Vector parameter is filled from a PoolVector slot, and an empty pool must give size 0.
	PoolVector<Vector2> empty_pool;
	args[0] = &empty_pool;
	bind("take_vector2s")->ptrcall(target, args, nullptr);
	EXPECT_EQ(target->vector_size, 0);

	int64_t x = 20, y = 22;
	const void *pair[2] = { &x, &y };
	int64_t sum = 0;
	bind("add")->ptrcall(target, pair, &sum);
	EXPECT_EQ(sum, 42);
}

TEST_F(MethodBindTest, PtrcallResultWidths) {
	uint64_t slot;
	slot = 0;
	// The int -1 is sign-extended, so all 64 bits of the slot become ones.
	bind("negative_int")->ptrcall(target, nullptr, &slot);
	EXPECT_EQ(slot, 0xFFFFFFFFFFFFFFFFull);
	// The fill pattern reveals bytes that were not written. Here the upper half must become zero,
	// which shows that the unsigned result is widened to the full slot.
	slot = 0xAAAAAAAAAAAAAAAAull;
	bind("big_unsigned")->ptrcall(target, nullptr, &slot);
	EXPECT_EQ(slot, 0x00000000FFFFFFFFull);
	// An enumeration writes only its 4 bytes.
	slot = 0xAAAAAAAAAAAAAAAAull;
	bind("angry")->ptrcall(target, nullptr, &slot);
	int32_t low;
	// Reads the first 4 bytes in memory, which are the low half only on a little-endian machine;
	// the shift below relies on the same order to find the untouched half.
	std::memcpy(&low, &slot, 4);
	EXPECT_EQ(low, -2);
	EXPECT_EQ(slot >> 32, 0xAAAAAAAAull);

	// A float result is written as a double, so the receiving variable must be a double.
	double half = 0;
	bind("half")->ptrcall(target, nullptr, &half);
	EXPECT_EQ(half, 0.5);
	bool yes = false;
	bind("yes")->ptrcall(target, nullptr, &yes);
	EXPECT_TRUE(yes);
	String text;
	bind("a_name")->ptrcall(target, nullptr, &text);
	EXPECT_EQ(text, "ready");
	PoolVector<int> ints;
	bind("three_ints")->ptrcall(target, nullptr, &ints);
	ASSERT_EQ(ints.size(), 3);
	EXPECT_EQ(ints.read()[2], 3);
	Object *object = nullptr;
	bind("self")->ptrcall(target, nullptr, &object);
	EXPECT_EQ(object, target);
	Variant value = 9;
	const void *echo_args[1] = { &value };
	Variant echoed;
	bind("echo")->ptrcall(target, echo_args, &echoed);
	EXPECT_EQ(echoed, Variant(9));

	// A null result empties the holder and releases what it held.
	Ref<Reference> holder = memnew(MBCounted);
	// The second reference keeps the object alive, so its count can still be read after holder
	// lets go: 2 before, 1 after.
	Ref<Reference> keep = holder;
	EXPECT_EQ(keep->get_reference_count(), 2);
	bind("null_ref")->ptrcall(target, nullptr, &holder);
	EXPECT_TRUE(holder.is_null());
	EXPECT_EQ(keep->get_reference_count(), 1);
}

TEST_F(MethodBindTest, VariadicBindersPassTheCallThrough) {
	MethodBind *count_args = bind("count_args");
	ASSERT_NE(count_args, nullptr);
	EXPECT_TRUE(count_args->is_vararg());
	EXPECT_TRUE(count_args->has_return());
	EXPECT_EQ(count_args->get_argument_count(), 1);
	EXPECT_EQ(count_args->get_default_count(), 0);
	EXPECT_EQ(count_args->get_owner_class(), "MBTarget");
	// Variadic defaults are kept in the order given, not reversed.
	MethodBind *defaulted = bind("count_args_defaulted");
	ASSERT_NE(defaulted, nullptr);
	ASSERT_EQ(defaulted->get_default_count(), 2);
	EXPECT_EQ(defaulted->get_default_arguments()[0], Variant("a"));
	EXPECT_EQ(defaulted->get_default_arguments()[1], Variant("b"));

	Variant::CallError error;
	EXPECT_EQ(call(count_args, target, { 1, 2, 3 }, error), Variant(3));
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(error.argument, 7);

	QuietReports quiet;
	ReportCapture capture;
	// A variadic binder has no raw-slot form: ptrcall reports a failure and leaves the result slot
	// alone, so 77 must remain.
	int64_t slot = 77;
	count_args->ptrcall(target, nullptr, &slot);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Method failed.");
	EXPECT_EQ(capture.last().function, "ptrcall");
	EXPECT_EQ(capture.last().file, "./core/method_bind");
	EXPECT_EQ(slot, 77);
}

TEST_F(MethodBindTest, RegistrationRefusals) {
	QuietReports quiet;
	ReportCapture capture;

	// A second binder under a name the class holds is refused, and the first
	// stays in force; ids are used up by refused binders too.
	MethodBind *first = bind("add");
	// create_method_bind builds a binder without registering it, so the test deletes probe itself.
	// No binder may be created between these two lines, or the ids would not be consecutive.
	MethodBind *probe = create_method_bind(&MBTarget::negative_int);
	MethodBind *next = create_method_bind(&MBTarget::negative_int);
	EXPECT_EQ(next->get_method_id(), probe->get_method_id() + 1);
	memdelete(probe);
	EXPECT_EQ(ClassDB::bind_methodfi(METHOD_FLAGS_DEFAULT, next, "add", Vector<Variant>()), nullptr);
	ASSERT_EQ(capture.count(), 1u);
	// GCC and Clang define NULL as __null, so the expected text is tied to those compilers.
	EXPECT_EQ(capture.last().error, "Method failed. Returning: __null");
	EXPECT_EQ(capture.last().function, "bind_methodfi");
	EXPECT_EQ(capture.last().file, "core/class_db");
	EXPECT_EQ(bind("add"), first);

	EXPECT_EQ(ClassDB::bind_methodfi(METHOD_FLAGS_DEFAULT, nullptr, "nothing", Vector<Variant>()), nullptr);
	// The report quotes the checked condition literally, so renaming that parameter changes the
	// expected text.
	EXPECT_EQ(capture.last().error, "Condition \"!p_bind\" is true. Returned: __null");

	EXPECT_EQ(ClassDB::bind_vararg_method<MBTarget>("count_args", &MBTarget::count_args), nullptr);
	EXPECT_EQ(capture.last().function, "bind_vararg_method");
	EXPECT_EQ(capture.last().file, "./core/class_db");
	EXPECT_EQ(capture.last().error, "Method failed. Returning: __null");
	EXPECT_EQ(capture.count(), 3u);
}

// A class that was never initialised has no record to bind into.
class MBUnregistered : public Object {
	OVCLASS(MBUnregistered, Object);

public:
	void nothing() {}
	Variant vararg(const Variant **, int, Variant::CallError &) { return Variant(); }
};

TEST_F(MethodBindTest, BindingIntoAnUnregisteredClassFails) {
	QuietReports quiet;
	ReportCapture capture;
	// The class is deduced from the member pointer, whereas the variadic form below names it
	// explicitly. The two fail at different checks and so leave different texts.
	EXPECT_EQ(ClassDB::bind_native_method("nothing", &MBUnregistered::nothing), nullptr);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: __null");
	Vector<Variant> defaults;
	defaults.push_back(1);
	EXPECT_EQ(ClassDB::bind_vararg_method<MBUnregistered>("vararg", &MBUnregistered::vararg, MethodDescriptor(), defaults), nullptr);
	EXPECT_EQ(capture.last().error, "Condition \"!type\" is true. Returned: __null");
	EXPECT_EQ(capture.count(), 2u);
	// A failed binding must not create the class as a side effect.
	EXPECT_FALSE(ClassDB::class_exists("MBUnregistered"));
}

} // namespace
