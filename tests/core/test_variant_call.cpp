// Calls by name through the built-in method table, construction by type and
// the constant queries.

#include "core/class_db.h"
#include "core/math/transform_2d.h"
#include "core/object.h"
#include "core/variant.h"
#include "core/variant_call_registry.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Nil has no methods, constructors or constants of its own, so the tests
// borrow its slots and empty them again afterwards.
class VariantCallTable : public testing::Test {
protected:
	// Joins three arguments with bars, so the text shows which values arrived and in what order.
	// It reads all three slots, so omitted ones must have been filled with defaults before this
	// runs.
	static void _join(Variant &r_ret, Variant &p_self, const Variant **p_args) {
		r_ret = String(*p_args[0]) + "|" + String(*p_args[1]) + "|" + String(*p_args[2]);
		(void)p_self;
	}
	// This and _second differ only in their answer, which shows which of two registrations is in
	// force.
	static void _first(Variant &r_ret, Variant &, const Variant **) { r_ret = 1; }
	static void _second(Variant &r_ret, Variant &, const Variant **) { r_ret = 2; }
	// Constructor callback: it gets no self value, only the place for the result and the
	// arguments.
	static void _pair(Variant &r_ret, const Variant **p_args) {
		r_ret = String(*p_args[0]) + "+" + String(*p_args[1]);
	}

	void SetUp() override {
		// Three parameters with two defaults: the defaults belong to the last two, so "a" is
		// required, b falls back to 10 and c to "b".
		add_builtin_method(true, Variant::NIL, Variant::STRING, true, "vc_join", _join, make_variant_vector(10, "b"),
				BuiltinMethodArg("a", Variant::INT), BuiltinMethodArg("b", Variant::INT), BuiltinMethodArg("c", Variant::STRING));
	}
	// The tables are global and outlive the fixture. Leftovers would change the sizes the next
	// tests expect, including the zero for Nil in the registration test at the end.
	void TearDown() override {
		builtin_method_tables[Variant::NIL].clear();
		builtin_constant_tables[Variant::NIL].value.clear();
		builtin_constant_tables[Variant::NIL].variant_value.clear();
		// The list exists only once a constructor has been registered. The pointer must go back to
		// null after the delete, or the next registration or TearDown would use freed memory.
		if (builtin_constructor_lists[Variant::NIL]) {
			memdelete(builtin_constructor_lists[Variant::NIL]);
			builtin_constructor_lists[Variant::NIL] = nullptr;
		}
	}

	// Turns a braced list into the array of pointers that Variant::call takes. The pointers refer
	// into p_args, so they hold only during this call, and a list may have at most eight entries.
	static Variant call(Variant &p_self, const char *p_name, std::initializer_list<Variant> p_args, Variant::CallError &r_error) {
		const Variant *args[8];
		int count = 0;
		for (const Variant &arg : p_args) {
			args[count++] = &arg;
		}
		return p_self.call(p_name, args, count, r_error);
	}
};

TEST_F(VariantCallTable, MissingArgumentsTakeTheDefaultsInOrder) {
	Variant nil;
	Variant::CallError error;
	struct Case {
		std::initializer_list<Variant> args;
		const char *expected;
	};
	// Defaults line up with the end of the parameter list: with two arguments given, only the last
	// default, "b", is used and the 10 is skipped.
	const Case cases[] = {
		{ { 1 }, "1|10|b" },
		{ { 1, 2 }, "1|2|b" },
		{ { 1, 2, "c" }, "1|2|c" },
		// Arguments beyond the declared ones are not read.
		{ { 1, 2, "c", 99 }, "1|2|c" },
	};
	for (const Case &c : cases) {
		// Starts as an error, so each successful call has to write CALL_OK itself.
		error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		EXPECT_EQ(String(call(nil, "vc_join", c.args, error)), String(c.expected));
		EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	}
}

TEST_F(VariantCallTable, FailedCallsLeaveTheResultUntouched) {
	Variant nil;
	Variant::CallError error;
	Variant result = "kept";
	nil.call_ptr("vc_join", nullptr, 0, &result, error);
	// Three parameters less two defaults leave one that must be given. The argument field holds 1,
	// the same number.
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(error.argument, 1);
	EXPECT_EQ(String(result), "kept");

	nil.call_ptr("vc_absent", nullptr, 0, &result, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(String(result), "kept");

	// A successful call without a result place is fine.
	const Variant one = 1;
	const Variant *args[] = { &one };
	nil.call_ptr("vc_join", args, 1, nullptr, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
}

// Answers "twice" by doubling its argument.
class CallTwice : public Object {
	OVCLASS(CallTwice, Object);

public:
	using Object::call;
	// Handles one name with exactly one argument and leaves the rest to Object::call, which
	// reports unknown methods as not found.
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		if (p_method == StringName("twice") && p_arg_count == 1) {
			r_error.error = Variant::CallError::CALL_OK;
			return int(*p_args[0]) * 2;
		}
		return Object::call(p_method, p_args, p_arg_count, r_error);
	}
};

TEST_F(VariantCallTable, ObjectCallsGoToTheObject) {
	// Lives on the stack and is declared before the Variant. A Variant does not own a plain
	// Object, so it will not try to delete this one.
	CallTwice twice;
	Variant object = &twice;
	Variant::CallError error;
	EXPECT_EQ(int(call(object, "twice", { 21 }, error)), 42);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	Variant result = "kept";
	// vc_join is registered for Nil only. A call on an object is answered by the object, not by
	// that slot, and the old result stays.
	object.call_ptr("vc_join", nullptr, 0, &result, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(String(result), "kept");
}

TEST_F(VariantCallTable, FreedObjectsAreNotCalled) {
	CallTwice *twice = memnew(CallTwice);
	Variant object = twice;
	memdelete(twice);
	Variant::CallError error;
	// The Variant still holds the old address. The call has to notice the deletion before it
	// dispatches, and reports the same error as for a null object.
	call(object, "twice", { 1 }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_FALSE(object.has_method("twice"));
}

TEST_F(VariantCallTable, NullObjectCallsReportAMissingInstance) {
	Variant null_object = static_cast<Object *>(nullptr);
	Variant::CallError error;
	Variant result = "kept";
	// The missing instance is reported ahead of any question about the method name.
	null_object.call_ptr("free", nullptr, 0, &result, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_EQ(String(result), "kept");
	EXPECT_FALSE(null_object.has_method("free"));
}

TEST_F(VariantCallTable, RegistrationCountsArgumentsUpToTheFirstEmptyNameAndReplacesByName) {
	// An argument without a name ends the parameter list, so "c" is dropped and one parameter
	// remains.
	add_builtin_method(false, Variant::NIL, Variant::INT, true, "vc_gap", _first, Vector<Variant>(),
			BuiltinMethodArg("a", Variant::INT), BuiltinMethodArg(), BuiltinMethodArg("c", Variant::INT));
	// Here the gap has a type but an empty name, and it ends the list just the same. The repeated
	// method name replaces the first record instead of adding an overload.
	add_builtin_method(false, Variant::NIL, Variant::INT, true, "vc_gap", _second, Vector<Variant>(),
			BuiltinMethodArg("a", Variant::INT), BuiltinMethodArg(StringName(""), Variant::INT), BuiltinMethodArg("c", Variant::INT));
	const Map<StringName, BuiltinMethodRecord>::Element *e = builtin_method_tables[Variant::NIL].find("vc_gap");
	ASSERT_NE(e, nullptr);
	EXPECT_EQ(e->value().arg_count, 1);
	// The two entries are vc_join from SetUp and a single vc_gap.
	EXPECT_EQ(builtin_method_tables[Variant::NIL].size(), 2);

	Variant nil;
	Variant::CallError error;
	EXPECT_EQ(int(call(nil, "vc_gap", { 0 }, error)), 2);
}

TEST_F(VariantCallTable, QueriesDescribeTheRecords) {
	Variant nil;
	EXPECT_TRUE(nil.has_method("vc_join"));
	EXPECT_FALSE(nil.has_method("vc_absent"));

	List<MethodDescriptor> methods;
	nil.get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	const MethodDescriptor &join = methods.front()->get();
	EXPECT_EQ(join.name, "vc_join");
	EXPECT_EQ(join.flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	ASSERT_EQ(join.arguments.size(), 3);
	EXPECT_EQ(join.arguments.front()->get().type, Variant::INT);
	// The listing carries the argument types but not the names they were registered with.
	EXPECT_EQ(join.arguments.front()->get().name, "");
	EXPECT_EQ(join.arguments.back()->get().type, Variant::STRING);
	EXPECT_EQ(join.default_arguments.size(), 2);
	// The descriptor leaves the return type at NIL even though the method returns a String;
	// get_builtin_method_return_type is the query that gives STRING.
	EXPECT_EQ(join.return_value.type, Variant::NIL);

	Vector<Variant> defaults = Variant::get_builtin_method_defaults(Variant::NIL, "vc_join");
	ASSERT_EQ(defaults.size(), 2);
	EXPECT_EQ(int(defaults[0]), 10);
	EXPECT_EQ(String(defaults[1]), "b");
	EXPECT_EQ(Variant::get_builtin_method_defaults(Variant::NIL, "vc_absent").size(), 0);

	bool has_return = false;
	EXPECT_EQ(Variant::get_builtin_method_return_type(Variant::NIL, "vc_join", &has_return), Variant::STRING);
	EXPECT_TRUE(has_return);
	EXPECT_EQ(Variant::get_builtin_method_return_type(Variant::NIL, "vc_absent", &has_return), Variant::NIL);
	// The flag still reads true after the failed lookup, so it cannot tell whether a method
	// exists; has_method does that.
	EXPECT_TRUE(has_return);
}

TEST_F(VariantCallTable, TypesWithoutMethodsListNothing) {
	const Variant values[] = { Variant(true), Variant(1), Variant(1.5), Variant(static_cast<Object *>(nullptr)) };
	for (const Variant &value : values) {
		List<MethodDescriptor> methods;
		value.get_method_list(&methods);
		EXPECT_EQ(methods.size(), 0) << Variant::get_type_name(value.get_type()).encode_utf8().char_ptr();
	}
}

TEST_F(VariantCallTable, ConstructWithoutArgumentsGivesTheTypesDefault) {
	Variant::CallError error;
	EXPECT_EQ(Variant::construct(Variant::VECTOR2, nullptr, 0, error).get_type(), Variant::VECTOR2);
	EXPECT_EQ(Vector2(Variant::construct(Variant::VECTOR2, nullptr, 0, error)), Vector2());
	const Color color = Variant::construct(Variant::COLOR, nullptr, 0, error);
	// The default color is opaque black, with alpha 1, not four zeros.
	EXPECT_EQ(color, Color(0, 0, 0, 1));
	const Transform2D transform = Variant::construct(Variant::TRANSFORM2D, nullptr, 0, error);
	EXPECT_EQ(transform, Transform2D());
	const Variant object = Variant::construct(Variant::OBJECT, nullptr, 0, error);
	EXPECT_EQ(object.get_type(), Variant::OBJECT);
	// The result keeps the type OBJECT while its pointer is null, so it differs from Nil.
	EXPECT_EQ(static_cast<Object *>(object), nullptr);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	// Covers the whole enum, so a type added later without a default fails here.
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		EXPECT_EQ(Variant::construct(Variant::Type(t), nullptr, 0, error).get_type(), Variant::Type(t));
	}
}

TEST_F(VariantCallTable, ConstructFromOneArgumentConverts) {
	Variant::CallError error;
	const Variant real = 2.7;
	const Variant *args[] = { &real };
	Variant value = Variant::construct(Variant::INT, args, 1, error);
	EXPECT_EQ(value.get_type(), Variant::INT);
	// The fraction is cut off: 2.7 becomes 2, not 3.
	EXPECT_EQ(int(value), 2);

	const Variant word = "false";
	args[0] = &word;
	value = Variant::construct(Variant::BOOL, args, 1, error);
	EXPECT_EQ(value.get_type(), Variant::BOOL);
	// The word is not parsed, so the text "false" gives true.
	EXPECT_TRUE(bool(value));

	// The cast keeps this a positive 64-bit number; as a signed 32-bit one the top bit would make
	// it negative. The two zero bytes in the middle are green and blue.
	const Variant red_bytes = int64_t(0xFF0000FF);
	args[0] = &red_bytes;
	EXPECT_EQ(Color(Variant::construct(Variant::COLOR, args, 1, error)), Color(1, 0, 0, 1));
	const Variant red_text = "#ff0000";
	args[0] = &red_text;
	// The text names three channels only, and alpha is filled in as 1.
	EXPECT_EQ(Color(Variant::construct(Variant::COLOR, args, 1, error)), Color(1, 0, 0, 1));

	// Vector2 does not convert from String: loose construction gives zero,
	// strict construction falls to the constructor list.
	args[0] = &word;
	// The last parameter switches strictness. The same call succeeds with a default Vector2 when
	// it is off and fails when it is on.
	value = Variant::construct(Variant::VECTOR2, args, 1, error, false);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(Vector2(value), Vector2());
	value = Variant::construct(Variant::VECTOR2, args, 1, error, true);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(value.get_type(), Variant::NIL);
}

TEST_F(VariantCallTable, ConstructWithSeveralArgumentsUsesTheFirstRecordOfThatCount) {
	add_builtin_constructor(_pair, Variant::NIL, "a", Variant::INT, "b", Variant::INT);
	add_builtin_constructor(_pair, Variant::NIL, "a", Variant::STRING, "b", Variant::STRING);
	// The empty second name ends this record after one parameter, so it cannot serve a call with
	// three arguments.
	add_builtin_constructor(_pair, Variant::NIL, "a", Variant::INT, "", Variant::NIL, "c", Variant::INT);
	ASSERT_NE(builtin_constructor_lists[Variant::NIL], nullptr);
	EXPECT_EQ(builtin_constructor_lists[Variant::NIL]->back()->get().arg_count, 1);

	Variant::CallError error;
	const Variant one = 1, two = "2", object = static_cast<Object *>(nullptr);
	const Variant *args[] = { &one, &two, &one };
	// The second argument is a String for an INT parameter and is still accepted, because a String
	// converts to INT.
	EXPECT_EQ(String(Variant::construct(Variant::NIL, args, 2, error)), "1+2");
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);

	// The first two-argument record refuses an Object; the second is not tried.
	args[0] = &object;
	// The choice goes by argument count alone, before types are looked at. The error gives the
	// position of the refused argument and the type that was wanted.
	EXPECT_EQ(Variant::construct(Variant::NIL, args, 2, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(error.argument, 0);
	EXPECT_EQ(error.expected, Variant::INT);

	// No record has three parameters, since the third one was cut to one, so this is a missing
	// constructor and not a bad argument.
	EXPECT_EQ(Variant::construct(Variant::NIL, args, 3, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);

	// Registered constructors come first in the listing, then the conversions.
	List<MethodDescriptor> list;
	Variant::get_constructor_list(Variant::NIL, &list);
	// Three registered constructors plus 26 conversions, as many as there are types other than
	// Nil.
	ASSERT_EQ(list.size(), 3 + 26);
	const MethodDescriptor &first = list.front()->get();
	EXPECT_EQ(first.name, "Nil");
	ASSERT_EQ(first.arguments.size(), 2);
	EXPECT_EQ(first.arguments.front()->get().name, "a");
	EXPECT_EQ(first.arguments.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
}

TEST_F(VariantCallTable, ConstructRefusesTypesOutOfRange) {
	QuietReports quiet;
	// The capture has to exist before the refused calls, because the checks below read the reports
	// it collects.
	ReportCapture capture;
	Variant::CallError error;
	EXPECT_EQ(Variant::construct(Variant::VARIANT_MAX, nullptr, 0, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "construct");
	// The text is compared in full, so renaming the parameter or adding a type changes the
	// expected message.
	EXPECT_EQ(capture.last().error, "Index p_type = 27 is out of bounds (VARIANT_MAX = 27).");

	List<MethodDescriptor> list;
	Variant::get_constructor_list(Variant::Type(-1), &list);
	EXPECT_EQ(list.size(), 0);
	EXPECT_EQ(capture.last().function, "get_constructor_list");
}

TEST_F(VariantCallTable, ConstructorListConversionEntries) {
	struct Case {
		Variant::Type type;
		int conversions;
	};
	const Case cases[] = {
		{ Variant::NIL, 26 },
		{ Variant::OBJECT, 1 },
		{ Variant::STRING, 24 },
		{ Variant::BOOL, 3 },
		{ Variant::INT, 3 },
		{ Variant::REAL, 3 },
		{ Variant::VECTOR2, 0 },
		{ Variant::DICTIONARY, 0 },
		{ Variant::ARRAY, 7 },
		{ Variant::POOL_BYTE_ARRAY, 1 },
	};
	for (const Case &c : cases) {
		List<MethodDescriptor> list;
		Variant::get_constructor_list(c.type, &list);
		int conversions = 0;
		for (const List<MethodDescriptor>::Element *e = list.front(); e; e = e->next()) {
			const MethodDescriptor &info = e->get();
			EXPECT_EQ(info.name, Variant::get_type_name(c.type));
			EXPECT_EQ(info.return_value.type, c.type);
			// Conversions are recognised by a single argument named "from". The listing may also
			// hold registered constructors, which must not be counted.
			if (info.arguments.size() == 1 && info.arguments.front()->get().name == "from") {
				conversions++;
			}
		}
		EXPECT_EQ(conversions, c.conversions) << Variant::get_type_name(c.type).encode_utf8().char_ptr();
	}
	List<MethodDescriptor> object;
	Variant::get_constructor_list(Variant::OBJECT, &object);
	ASSERT_EQ(object.size(), 1);
	// The only conversion offered for an object is from Nil.
	EXPECT_EQ(object.front()->get().arguments.front()->get().type, Variant::NIL);
}

TEST_F(VariantCallTable, ConstantsListIntegersBeforeValues) {
	// Registered first but expected last: the listing puts integer constants before other values,
	// whatever the order of registration.
	add_builtin_variant_constant(Variant::NIL, "VC_VALUE", Vector2(1, 2));
	add_builtin_constant(Variant::NIL, "VC_INT_A", 1);
	add_builtin_constant(Variant::NIL, "VC_INT_B", 2);
	// The second registration of a name overwrites the first, so there are three names in all and
	// VC_INT_B is 3.
	add_builtin_constant(Variant::NIL, "VC_INT_B", 3);

	List<StringName> names;
	Variant::get_constants_for_type(Variant::NIL, &names);
	ASSERT_EQ(names.size(), 3);
	EXPECT_EQ(names.back()->get(), StringName("VC_VALUE"));

	bool found = false;
	Variant value = Variant::get_constant_value(Variant::NIL, "VC_INT_B", &found);
	EXPECT_TRUE(found);
	EXPECT_EQ(value.get_type(), Variant::INT);
	EXPECT_EQ(int(value), 3);
	value = Variant::get_constant_value(Variant::NIL, "VC_VALUE", &found);
	EXPECT_TRUE(found);
	EXPECT_EQ(Vector2(value), Vector2(1, 2));
	value = Variant::get_constant_value(Variant::NIL, "VC_ABSENT", &found);
	EXPECT_FALSE(found);
	// A missing constant returns -1, which a real constant could hold too, so only the flag tells
	// the two apart.
	EXPECT_EQ(int(value), -1);
	EXPECT_TRUE(Variant::has_constant(Variant::NIL, "VC_VALUE"));
	EXPECT_TRUE(Variant::has_constant(Variant::NIL, "VC_INT_A"));
	EXPECT_FALSE(Variant::has_constant(Variant::NIL, "VC_ABSENT"));
}

TEST_F(VariantCallTable, ConstantQueriesRefuseTypesOutOfRange) {
	QuietReports quiet;
	ReportCapture capture;
	bool found = true;
	Variant value = Variant::get_constant_value(Variant::VARIANT_MAX, "UP", &found);
	EXPECT_FALSE(found);
	EXPECT_EQ(value.get_type(), Variant::INT);
	// A type out of range gives 0 instead of the -1 of an unknown name.
	EXPECT_EQ(int(value), 0);
	EXPECT_FALSE(Variant::has_constant(Variant::VARIANT_MAX, "UP"));
	List<StringName> names;
	Variant::get_constants_for_type(Variant::VARIANT_MAX, &names);
	EXPECT_EQ(names.size(), 0);
	// Each of the three queries reports once, and the reports are kept in call order.
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.reports[0].function, "get_constant_value");
	// The bound is spelled Variant::VARIANT_MAX here but VARIANT_MAX in the message from
	// construct, and both comparisons are exact.
	EXPECT_EQ(capture.reports[0].error, "Index p_type = 27 is out of bounds (Variant::VARIANT_MAX = 27).");
	EXPECT_EQ(capture.reports[1].function, "has_constant");
	EXPECT_EQ(capture.reports[2].function, "get_constants_for_type");
}

} // namespace

namespace {

TEST(VariantCallRegistration, EveryTypeHasItsMethods) {
	// Indexed by Variant::Type, so the order of the enum matters. Adding or removing a built-in
	// method means changing the entry of its type and the total of 396 below. The first four
	// entries, Nil, BOOL, INT and REAL, have no methods, and neither has OBJECT, whose calls go to
	// the object itself.
	const int counts[Variant::VARIANT_MAX] = { 0, 0, 0, 0, 83, 33, 13, 33, 15, 11, 14, 22, 17, 11, 16, 8, 1, 0, 11, 31, 16, 10, 10, 11, 10, 10, 10 };
	int total = 0;
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		EXPECT_EQ(builtin_method_tables[i].size(), counts[i]) << Variant::get_type_name(Variant::Type(i)).encode_utf8().char_ptr();
		total += builtin_method_tables[i].size();
	}
	EXPECT_EQ(total, 396);
}

} // namespace
