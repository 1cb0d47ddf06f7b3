// The text of a failed call, the strict conversion table and vformat.

#include "core/object.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Builds CallError values by hand and checks the message get_call_error_text makes from them, so
// no failing call is ever made. The object supplies the class name and, through its script's path,
// the file name in the message. The remaining tests check which type conversions are accepted as
// strict, and how vformat treats a Nil among its values or a missing value.
Variant::CallError make_error(Variant::CallError::Error p_error, int p_argument = 0, Variant::Type p_expected = Variant::NIL) {
	Variant::CallError error;
	error.error = p_error;
	// The meaning depends on the kind of error: a zero-based index for an invalid argument, the
	// expected number of arguments for too few or too many.
	error.argument = p_argument;
	error.expected = p_expected;
	return error;
}

TEST(VariantCallErrorText, EachKindHasItsText) {
	Object object;
	const Variant text = "x";
	const Variant *args[] = { &text };
	struct Case {
		Variant::CallError error;
		const Variant **args;
		int count;
		const char *expected;
	};
	// Index 0 is shown as argument 1. The row with a null argument list but a count of 1 must give
	// a placeholder for the type instead of reading through the pointer. CALL_OK has no object or
	// method prefix.
	const Case cases[] = {
		{ make_error(Variant::CallError::CALL_OK), nullptr, 0, "Call OK" },
		{ make_error(Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND), nullptr, 0, "'Object::go': Method not found." },
		{ make_error(Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT), args, 1, "'Object::go': Cannot convert argument 1 from String to int." },
		{ make_error(Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT), nullptr, 1, "'Object::go': Cannot convert argument 1 from [missing argptr, type unknown] to int." },
		{ make_error(Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 2), args, 1, "'Object::go': Method expected 2 arguments, but called with 1." },
		{ make_error(Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 0), args, 1, "'Object::go': Method expected 0 arguments, but called with 1." },
		{ make_error(Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL), nullptr, 0, "'Object::go': Instance is null" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Variant::get_call_error_text(&object, "go", c.args, c.count, c.error), String(c.expected));
	}
}

TEST(VariantCallErrorText, ScriptResourcesAddTheirFileName) {
	struct Case {
		const char *path;
		const char *expected;
	};
	const Case cases[] = {
		{ "res://scripts/player.ovs", "'Object(player.ovs)::go': Method not found." },
		{ "user://player.ovs", "'Object::go': Method not found." },
		{ "res://scene.tscn::3", "'Object::go': Method not found." },
	};
	for (const Case &c : cases) {
		// A new object for each row keeps the script of the previous one from affecting the text.
		Object object;
		// A plain Resource serves as the script, as the expected texts depend only on its path.
		Resource *script = memnew(Resource);
		script->set_path(c.path);
		object.set_script(RefPtr(script));
		EXPECT_EQ(Variant::get_call_error_text(&object, "go", nullptr, 0, make_error(Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND)), String(c.expected));
	}
}

TEST(VariantStrictConversion, Table) {
	struct Case {
		Variant::Type from;
		Variant::Type to;
		bool accepted;
	};
	// Acceptance depends on direction: NIL converts to OBJECT but not to INT, and a pooled array
	// to ARRAY but not to another pooled type. VARIANT_MAX is a count, not a type, and must be
	// refused as a target.
	const Case cases[] = {
		{ Variant::INT, Variant::REAL, true },
		{ Variant::REAL, Variant::INT, true },
		{ Variant::INT, Variant::STRING, false },
		{ Variant::STRING, Variant::NODE_PATH, true },
		{ Variant::NODE_PATH, Variant::STRING, true },
		{ Variant::NIL, Variant::OBJECT, true },
		{ Variant::NIL, Variant::INT, false },
		{ Variant::OBJECT, Variant::NIL, true },
		{ Variant::STRING, Variant::BOOL, false },
		{ Variant::POOL_COLOR_ARRAY, Variant::ARRAY, true },
		{ Variant::POOL_INT_ARRAY, Variant::POOL_REAL_ARRAY, false },
		{ Variant::VECTOR3, Variant::BASIS, true },
		{ Variant::VECTOR2, Variant::VECTOR3, false },
		{ Variant::INT, Variant::VARIANT_MAX, false },
	};
	for (const Case &c : cases) {
		// The streamed types print as enum numbers, not as names.
		EXPECT_EQ(Variant::can_convert_strictly(c.from, c.to), c.accepted) << c.from << " -> " << c.to;
	}
}

TEST(VariantFormat, TheFirstNilEndsTheValues) {
	// The 3 after the Nil is dropped, which leaves one value for one placeholder.
	EXPECT_EQ(vformat("%d", 1, Variant(), 3), "1");
	EXPECT_EQ(vformat("%s and %d", "a", 2), "a and 2");

	QuietReports quiet;
	ReportCapture capture;
	// With two placeholders and one value, nothing is formatted in part: the result is empty and
	// one report is raised.
	EXPECT_EQ(vformat("%d %d", 1), "");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "vformat");
	EXPECT_EQ(capture.last().file, "core/variant.cpp");
	EXPECT_EQ(capture.last().error, "Condition \"error\" is true. Returned: String()");
}

} // namespace
