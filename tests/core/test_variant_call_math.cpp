// Built-in methods of Vector2, Rect2, Vector3, Plane, Quat, Color, NodePath
// and RID, called by name as scripts call them.

#include "tests/core/test_variant_call_math.h"
#include "core/color.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/node_path.h"
#include "core/rid.h"
#include "core/variant_call_registry.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the math types' built-in methods in two ways: through their registration records, then by
// calling them on sample values with call_method from the included header. The small converters
// beginning here first check the exact type of a result, because a Variant would otherwise convert
// silently and hide a wrong return type. Exact comparison is used where the arithmetic allows it,
// and a tolerance where trigonometry or rounding comes in. Tests of methods that change their
// receiver keep it in a named Variant and read it back afterwards.
Vector2 v2(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::VECTOR2);
	return p_value;
}

Vector3 v3(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::VECTOR3);
	return p_value;
}

Rect2 rect(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::RECT2);
	return p_value;
}

Quat quat(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::QUAT);
	return p_value;
}

Color color(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::COLOR);
	return p_value;
}

// Compares each axis separately, so a failure shows which one is off. Meant for results that pass
// through trigonometry or division.
void expect_near(const Vector3 &p_actual, const Vector3 &p_expected, double p_tolerance = 1e-5) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tolerance);
}

} // namespace

TEST(VariantCallMath, TablesHoldEveryMethodAsConst) {
	struct Case {
		Variant::Type type;
		int count;
	};
	const Case cases[] = {
		{ Variant::VECTOR2, 33 },
		{ Variant::RECT2, 13 },
		{ Variant::VECTOR3, 33 },
		{ Variant::PLANE, 11 },
		{ Variant::QUAT, 14 },
		{ Variant::COLOR, 16 },
		{ Variant::_RID, 1 },
		{ Variant::NODE_PATH, 8 },
		{ Variant::_AABB, 22 },
		{ Variant::TRANSFORM2D, 15 },
		{ Variant::BASIS, 17 },
		{ Variant::TRANSFORM, 11 },
	};
	for (const Case &c : cases) {
		const Map<StringName, BuiltinMethodRecord> &table = builtin_method_tables[c.type];
		EXPECT_EQ(table.size(), c.count) << Variant::get_type_name(c.type).encode_utf8().char_ptr();
		for (const Map<StringName, BuiltinMethodRecord>::Element *e = table.front(); e; e = e->next()) {
			// This holds even for set_euler and set_axis_angle of Quat, which do change the
			// receiver, so is_const cannot be used to tell that a value stays as it was.
			EXPECT_TRUE(e->value().is_const) << String(e->key()).encode_utf8().char_ptr();
		}
	}
}

TEST(VariantCallMath, ReturnFlagsAndDefaults) {
	struct Case {
		Variant::Type type;
		const char *name;
		Variant::Type return_type;
		bool has_return;
		int arg_count;
	};
	// NIL with has_return set means the type depends on the argument or result, as for xform; NIL
	// without it means nothing is returned, as for the Quat setters. A declared type is no
	// guarantee: intersects_ray lists VECTOR3 but gives Nil on a miss.
	const Case cases[] = {
		{ Variant::QUAT, "set_euler", Variant::NIL, false, 1 },
		{ Variant::QUAT, "set_axis_angle", Variant::NIL, false, 2 },
		{ Variant::TRANSFORM2D, "xform", Variant::NIL, true, 1 },
		{ Variant::TRANSFORM, "xform_inv", Variant::NIL, true, 1 },
		{ Variant::PLANE, "intersects_ray", Variant::VECTOR3, true, 2 },
		{ Variant::COLOR, "to_rgba64", Variant::INT, true, 0 },
		{ Variant::VECTOR3, "outer", Variant::BASIS, true, 1 },
		{ Variant::VECTOR2, "cubic_interpolate", Variant::VECTOR2, true, 4 },
		{ Variant::NODE_PATH, "get_as_property_path", Variant::NODE_PATH, true, 0 },
	};
	for (const Case &c : cases) {
		const BuiltinMethodRecord &record = builtin_method_tables[c.type][StringName(c.name)];
		EXPECT_EQ(record.return_type, c.return_type) << c.name;
		EXPECT_EQ(record.has_return, c.has_return) << c.name;
		EXPECT_EQ(record.arg_count, c.arg_count) << c.name;
	}

	// The list holds only the optional arguments at the end, so for has_point it is the tolerance
	// alone.
	Vector<Variant> defaults = Variant::get_builtin_method_defaults(Variant::PLANE, "has_point");
	ASSERT_EQ(defaults.size(), 1);
	EXPECT_EQ(defaults[0].get_type(), Variant::REAL);
	// Compared as double: a default that had passed through single precision would not equal this
	// literal.
	EXPECT_EQ(double(defaults[0]), 0.00001);
	defaults = Variant::get_builtin_method_defaults(Variant::COLOR, "from_hsv");
	ASSERT_EQ(defaults.size(), 1);
	EXPECT_EQ(double(defaults[0]), 1.0);
	defaults = Variant::get_builtin_method_defaults(Variant::RECT2, "intersects");
	ASSERT_EQ(defaults.size(), 1);
	EXPECT_EQ(defaults[0], Variant(false));
	EXPECT_EQ(Variant::get_builtin_method_defaults(Variant::COLOR, "to_html")[0], Variant(true));
	EXPECT_EQ(Variant::get_builtin_method_defaults(Variant::BASIS, "is_equal_approx").size(), 1);
}

TEST(VariantCallMath, Vector2Normalisation) {
	// A zero vector stays zero instead of becoming NaN through a division by its length.
	EXPECT_EQ(v2(call_method(Vector2(0, 0), "normalized")), Vector2(0, 0));
	EXPECT_EQ(v2(call_method(Vector2(3, 4), "normalized")), Vector2(0.6f, 0.8f));
	// A length 0.0004 short of 1 still counts as a unit vector; one 0.001 short does not.
	EXPECT_EQ(call_method(Vector2(0.9996f, 0), "is_normalized"), Variant(true));
	EXPECT_EQ(call_method(Vector2(0.999f, 0), "is_normalized"), Variant(false));
	// Float results carry single-precision rounding.
	EXPECT_EQ(double(call_method(Vector2(1, 1), "length")), double(std::sqrt(2.0f)));
	EXPECT_EQ(double(call_method(Vector2(3, 4), "length_squared")), 25.0);
}

TEST(VariantCallMath, Vector2ApproximateEqualityScalesWithTheReceiver) {
	// The cases fit a tolerance of 0.00001 times the receiver's component, but at least 0.00001.
	// At 100000 a difference of 0.5 passes, at 0.5 a difference of 0.000011 fails, and at 0 the
	// minimum lets 0.000009 pass.
	EXPECT_EQ(call_method(Vector2(100000, 0), "is_equal_approx", { Vector2(100000.5f, 0) }), Variant(true));
	EXPECT_EQ(call_method(Vector2(0.5f, 0), "is_equal_approx", { Vector2(0.500011f, 0) }), Variant(false));
	EXPECT_EQ(call_method(Vector2(0, 0), "is_equal_approx", { Vector2(0.000009f, 0) }), Variant(true));
	// NaN is not equal to anything, itself included.
	EXPECT_EQ(call_method(Vector2(NAN, 0), "is_equal_approx", { Vector2(NAN, 0) }), Variant(false));
}

TEST(VariantCallMath, Vector2RoundingSnappingAndModulo) {
	// Halves round away from zero, in both directions.
	EXPECT_EQ(v2(call_method(Vector2(2.5f, -2.5f), "round")), Vector2(3, -3));
	// The x is the float just below one half. Adding 0.5 in single precision and taking the floor
	// would wrongly give 1.
	EXPECT_EQ(v2(call_method(Vector2(0.49999997f, -0.5f), "round")), Vector2(0, -1));
	// 1.25 / 0.5 is 2.5 steps, which goes up to 3 and gives 1.5. A step of 0 leaves the component
	// as it is.
	EXPECT_EQ(v2(call_method(Vector2(1.25f, 7), "snapped", { Vector2(0.5f, 0) })), Vector2(1.5f, 7));
	// Here halves go up, not away from zero: -2.5 steps become -2, where round would give -3.
	EXPECT_EQ(v2(call_method(Vector2(-1.25f, 0), "snapped", { Vector2(0.5f, 1) })).x, -1.0f);
	// With these float values the quotient is slightly below 3.5, so three steps are right. A
	// single-precision division would round it to 3.5 and give 0.4.
	EXPECT_FLOAT_EQ(v2(call_method(Vector2(0.35f, 0), "snapped", { Vector2(0.1f, 1) })).x, 0.3f);
	EXPECT_EQ(v2(call_method(Vector2(-1.5f, 0), "posmod", { 1 })).x, 0.5f);

	// The result takes the sign of the divisor: 3 modulo -2 is 1, then 1 - 2 = -1.
	Vector2 mod = v2(call_method(Vector2(-0.0f, 3), "posmodv", { Vector2(1, -2) }));
	EXPECT_EQ(mod, Vector2(0, -1));
	// Needed because -0 and 0 compare equal, so the check above cannot see a negative zero.
	EXPECT_FALSE(std::signbit(mod.x));

	// Zero of either sign counts as positive; the result is not 0.
	EXPECT_EQ(v2(call_method(Vector2(0, -0.0f), "sign")), Vector2(1, 1));
	EXPECT_EQ(v2(call_method(Vector2(-2.5f, 3.5f), "floor")), Vector2(-3, 3));
	EXPECT_EQ(v2(call_method(Vector2(-2.5f, 3.5f), "ceil")), Vector2(-2, 4));
	EXPECT_EQ(v2(call_method(Vector2(-2.5f, -0.0f), "abs")), Vector2(2.5f, 0));
}

TEST(VariantCallMath, Vector2Movement) {
	// A step longer than the distance stops at the target: the distance is 5 and the step 10. A
	// negative step moves away from it.
	EXPECT_EQ(v2(call_method(Vector2(0, 0), "move_toward", { Vector2(3, 4), 10 })), Vector2(3, 4));
	EXPECT_EQ(v2(call_method(Vector2(0, 0), "move_toward", { Vector2(3, 4), -5 })), Vector2(-3, -4));
	EXPECT_EQ(v2(call_method(Vector2(0, 0), "move_toward", { Vector2(6, 8), 5 })), Vector2(3, 4));

	EXPECT_EQ(v2(call_method(Vector2(3, 4), "clamped", { 10 })), Vector2(3, 4));
	EXPECT_EQ(v2(call_method(Vector2(3, 4), "clamped", { 2 })), Vector2(1.2f, 1.6f));
	// The length 5 is above -2, so the vector is scaled to "length" -2 and points the other way.
	EXPECT_EQ(v2(call_method(Vector2(3, 4), "clamped", { -2 })), Vector2(-1.2f, -1.6f));

	Vector2 turned = v2(call_method(Vector2(1, 0), "rotated", { Math_PI / 2 }));
	EXPECT_NEAR(turned.x, 0, 1e-6);
	EXPECT_NEAR(turned.y, 1, 1e-6);

	// The result keeps the receiver's length of 2, whatever the target's length of 5, and lies
	// half way between the two directions.
	Vector2 halfway = v2(call_method(Vector2(2, 0), "slerp", { Vector2(0, 5), 0.5 }));
	EXPECT_NEAR(halfway.length(), 2, 1e-5);
	EXPECT_NEAR(halfway.angle(), Math_PI / 4, 1e-5);

	EXPECT_EQ(v2(call_method(Vector2(1, 2), "tangent")), Vector2(2, -1));
	EXPECT_EQ(v2(call_method(Vector2(0, 0), "linear_interpolate", { Vector2(4, 8), 0.25 })), Vector2(1, 2));
	// The arguments are the end point, the points before and after the segment, and the weight.
	// Evenly spaced points 0, 1, 2, 3 put the middle at 1.5.
	EXPECT_EQ(v2(call_method(Vector2(1, 0), "cubic_interpolate", { Vector2(2, 0), Vector2(0, 0), Vector2(3, 0), 0.5 })), Vector2(1.5f, 0));
}

TEST(VariantCallMath, Vector2ProductsAndReflections) {
	EXPECT_EQ(double(call_method(Vector2(1, 2), "dot", { Vector2(3, 4) })), 11.0);
	// 1 * 4 - 2 * 3 = -2; in two dimensions the cross product is a single number.
	EXPECT_EQ(double(call_method(Vector2(1, 2), "cross", { Vector2(3, 4) })), -2.0);
	EXPECT_EQ(double(call_method(Vector2(1, 2), "aspect")), 0.5);
	EXPECT_EQ(v2(call_method(Vector2(1, -1), "slide", { Vector2(0, 1) })), Vector2(1, 0));
	// bounce turns round the part along the normal, and reflect is its negation, so the two must
	// not be swapped.
	EXPECT_EQ(v2(call_method(Vector2(1, -1), "bounce", { Vector2(0, 1) })), Vector2(1, 1));
	EXPECT_EQ(v2(call_method(Vector2(1, -1), "reflect", { Vector2(0, 1) })), Vector2(-1, -1));
	// The factor is 6 / 4 = 1.5, and 1.5 times (0, 2) is (0, 3).
	EXPECT_EQ(v2(call_method(Vector2(2, 3), "project", { Vector2(0, 2) })), Vector2(0, 3));
	EXPECT_EQ(v2(call_method(Vector2(0, 0), "direction_to", { Vector2(0, -7) })), Vector2(0, -1));
	EXPECT_EQ(double(call_method(Vector2(1, 1), "distance_squared_to", { Vector2(4, 5) })), 25.0);
	EXPECT_FLOAT_EQ(float(double(call_method(Vector2(1, 0), "angle_to", { Vector2(0, 1) }))), float(Math_PI / 2));

	// Degenerate input follows IEEE arithmetic instead of reporting.
	Vector2 projected = v2(call_method(Vector2(1, 1), "project", { Vector2(0, 0) }));
	// The factor is 0 / 0, hence NaN, while the aspect in the next check is 1 / 0, hence infinite.
	EXPECT_TRUE(std::isnan(projected.x));
	EXPECT_TRUE(std::isinf(double(call_method(Vector2(1, 0), "aspect"))));
}

TEST(VariantCallMath, ArgumentsOfOtherTypesConvert) {
	// A Vector3 where a Vector2 is declared gives its x and y.
	EXPECT_EQ(double(call_method(Vector2(1, 2), "dot", { Vector3(3, 4, 100) })), 11.0);
	// Anything else gives the zero vector or the zero rectangle.
	EXPECT_EQ(double(call_method(Vector2(1, 2), "dot", { "text" })), 0.0);
	// The 7 becomes an empty rectangle at the origin, which still takes part in the merge and
	// pulls the corner from (5, 5) to (0, 0).
	EXPECT_EQ(rect(call_method(Rect2(5, 5, 1, 1), "merge", { 7 })), Rect2(0, 0, 6, 6));
	// A Vector2 where a Vector3 is declared has z 0.
	EXPECT_EQ(v3(call_method(Vector3(1.25f, 2.6f, 7), "snapped", { Vector2(0.5f, 1) })), Vector3(1.5f, 3, 7));
	// Numbers in texts are numbers.
	EXPECT_EQ(v2(call_method(Vector2(-1.5f, 2), "posmod", { "1" })), Vector2(0.5f, 0));
}

TEST(VariantCallMath, Rect2Overlaps) {
	const Rect2 a(0, 0, 1, 1);
	// Shares only the edge x = 1 with the first rectangle. Such contact counts as an intersection
	// only with the borders flag, and clip gives an empty rectangle for it.
	const Rect2 b(1, 0, 1, 1);
	EXPECT_EQ(call_method(a, "intersects", { b }), Variant(false));
	EXPECT_EQ(call_method(a, "intersects", { b, true }), Variant(true));
	EXPECT_EQ(rect(call_method(a, "clip", { b })), Rect2());
	EXPECT_EQ(rect(call_method(Rect2(0, 0, 4, 4), "clip", { Rect2(2, 1, 4, 4) })), Rect2(2, 1, 2, 3));
	EXPECT_EQ(call_method(Rect2(0, 0, 4, 4), "encloses", { Rect2(0, 0, 4, 4) }), Variant(true));

	// The edges at the position belong to the rectangle and those at the far end do not, so a
	// point on a shared edge is not counted twice.
	EXPECT_EQ(call_method(a, "has_point", { Vector2(0, 0) }), Variant(true));
	EXPECT_EQ(call_method(a, "has_point", { Vector2(1, 0.5f) }), Variant(false));
	EXPECT_EQ(call_method(a, "has_point", { Vector2(0.5f, 1) }), Variant(false));

	// A rectangle without area still counts by its position.
	EXPECT_EQ(rect(call_method(a, "merge", { Rect2(100, 100, 0, 0) })), Rect2(0, 0, 100, 100));
	EXPECT_EQ(rect(call_method(a, "expand", { Vector2(-1, 3) })), Rect2(-1, 0, 2, 3));
}

TEST(VariantCallMath, Rect2Growth) {
	const Rect2 square(0, 0, 4, 4);
	// Neither 7 nor -1 names a side, so the rectangle must come back unchanged.
	EXPECT_EQ(rect(call_method(square, "grow_margin", { 7, 5 })), square);
	EXPECT_EQ(rect(call_method(square, "grow_margin", { -1, 5 })), square);
	// Growing at the top or left moves the position as well as the size; at the right or bottom
	// only the size changes.
	EXPECT_EQ(rect(call_method(square, "grow_margin", { MARGIN_TOP, 2 })), Rect2(0, -2, 4, 6));
	EXPECT_EQ(rect(call_method(square, "grow_margin", { MARGIN_LEFT, 2 })), Rect2(-2, 0, 6, 4));
	EXPECT_EQ(rect(call_method(square, "grow_margin", { MARGIN_RIGHT, 2 })), Rect2(0, 0, 6, 4));
	EXPECT_EQ(rect(call_method(square, "grow_margin", { MARGIN_BOTTOM, 2 })), Rect2(0, 0, 4, 6));
	EXPECT_EQ(rect(call_method(square, "grow", { 1 })), Rect2(-1, -1, 6, 6));
	// The width is 4 + 1 + 3 = 8 and the height 4 + 2 - 10 = -4. A negative size is not clamped.
	EXPECT_EQ(rect(call_method(square, "grow_individual", { 1, 2, 3, -10 })), Rect2(-1, -2, 8, -4));
	// The position moves by the negative size, 10 - 4 = 6 and 10 - 6 = 4, so the same area stays
	// covered.
	EXPECT_EQ(rect(call_method(Rect2(10, 10, -4, -6), "abs")), Rect2(6, 4, 4, 6));
	EXPECT_EQ(double(call_method(Rect2(0, 0, -2, 3), "get_area")), -6.0);
	// One side of zero is enough.
	EXPECT_EQ(call_method(Rect2(0, 0, 2, 0), "has_no_area"), Variant(true));
	EXPECT_EQ(call_method(square, "is_equal_approx", { Rect2(0, 0, 4, 4.00001f) }), Variant(true));
}

TEST(VariantCallMath, Vector3Axes) {
	struct Case {
		Vector3 v;
		int min_axis;
		int max_axis;
	};
	// On ties min_axis picks the later axis and max_axis the earlier one, so three equal
	// components give 2 and 0.
	const Case cases[] = {
		{ Vector3(1, 1, 1), 2, 0 },
		{ Vector3(2, 1, 1), 2, 0 },
		{ Vector3(1, 2, 2), 0, 1 },
		{ Vector3(3, -1, 2), 1, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(int(call_method(c.v, "min_axis")), c.min_axis);
		EXPECT_EQ(int(call_method(c.v, "max_axis")), c.max_axis);
	}
}

TEST(VariantCallMath, Vector3NormalisationAndRotation) {
	EXPECT_EQ(v3(call_method(Vector3(0, 0, 0), "normalized")), Vector3());
	// The square of 1e-30 underflows to 0 in single precision, so the vector is treated as having
	// no length.
	EXPECT_EQ(v3(call_method(Vector3(1e-30f, 0, 0), "normalized")), Vector3());
	EXPECT_EQ(v3(call_method(Vector3(0, 3, 4), "normalized")), Vector3(0, 0.6f, 0.8f));

	expect_near(v3(call_method(Vector3(1, 0, 0), "slerp", { Vector3(0, 2, 0), 0.5 })), Vector3(0.70710678f, 0.70710678f, 0));
	// Opposite directions define no rotation axis, so the expected result is the plain midpoint.
	expect_near(v3(call_method(Vector3(1, 0, 0), "slerp", { Vector3(-1, 0, 0), 0.5 })), Vector3(0, 0, 0));
	// A non-unit axis scales as well as turns.
	expect_near(v3(call_method(Vector3(1, 0, 0), "rotated", { Vector3(2, 0, 0), Math_PI / 2 })), Vector3(4, 0, 0));
	// A quarter turn about y takes x to -z, which fixes the direction of rotation.
	expect_near(v3(call_method(Vector3(1, 0, 0), "rotated", { Vector3(0, 1, 0), Math_PI / 2 })), Vector3(0, 0, -1));
	EXPECT_EQ(v3(call_method(Vector3(0, 0, 0), "move_toward", { Vector3(0, 0, 3), 1 })), Vector3(0, 0, 1));
	EXPECT_EQ(v3(call_method(Vector3(2, 4, 0.5f), "inverse")), Vector3(0.5f, 0.25f, 2));
	// The inverse is taken per axis, so a zero component becomes infinite.
	EXPECT_TRUE(std::isinf(v3(call_method(Vector3(0, 1, 1), "inverse")).x));
}

TEST(VariantCallMath, Vector3Products) {
	EXPECT_EQ(v3(call_method(Vector3(1, 0, 0), "cross", { Vector3(0, 1, 0) })), Vector3(0, 0, 1));
	EXPECT_EQ(double(call_method(Vector3(1, 2, 3), "dot", { Vector3(4, 5, 6) })), 32.0);

	Variant outer = call_method(Vector3(1, 2, 3), "outer", { Vector3(4, 5, 6) });
	ASSERT_EQ(outer.get_type(), Variant::BASIS);
	// Row i is component i of the receiver times the argument: the second row is 2 * (4, 5, 6) =
	// (8, 10, 12).
	EXPECT_EQ(Basis(outer), Basis(4, 5, 6, 8, 10, 12, 12, 15, 18));
	Variant diagonal = call_method(Vector3(1, 2, 3), "to_diagonal_matrix");
	ASSERT_EQ(diagonal.get_type(), Variant::BASIS);
	EXPECT_EQ(Basis(diagonal), Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));

	EXPECT_EQ(v3(call_method(Vector3(1, -1, 2), "reflect", { Vector3(0, 1, 0) })), Vector3(-1, -1, -2));
	EXPECT_EQ(v3(call_method(Vector3(1, -1, 2), "bounce", { Vector3(0, 1, 0) })), Vector3(1, 1, 2));
	EXPECT_EQ(v3(call_method(Vector3(1, -1, 2), "slide", { Vector3(0, 1, 0) })), Vector3(1, 0, 2));
	EXPECT_EQ(v3(call_method(Vector3(-1.5f, 2.5f, -0.0f), "posmod", { 1 })), Vector3(0.5f, 0.5f, 0));
	EXPECT_EQ(v3(call_method(Vector3(-2.5f, 2.5f, 0.4f), "round")), Vector3(-3, 3, 0));
	EXPECT_EQ(v3(call_method(Vector3(0, -0.0f, -3), "sign")), Vector3(1, 1, -1));
	EXPECT_EQ(double(call_method(Vector3(0, 0, 0), "distance_to", { Vector3(2, 3, 6) })), 7.0);
}

TEST(VariantCallMath, PlaneQueries) {
	// The last number is the distance along the normal, so this is the plane y = 5.
	const Plane ground(0, 1, 0, 5);
	EXPECT_EQ(v3(call_method(ground, "intersects_ray", { Vector3(0, 10, 0), Vector3(0, -1, 0) })), Vector3(0, 5, 0));
	// The ray starts above and points up, away from the plane, and in the next check it runs
	// parallel. Both give Nil, not a zero vector.
	EXPECT_EQ(call_method(ground, "intersects_ray", { Vector3(0, 10, 0), Vector3(0, 1, 0) }).get_type(), Variant::NIL);
	EXPECT_EQ(call_method(ground, "intersects_ray", { Vector3(0, 10, 0), Vector3(1, 0, 0) }).get_type(), Variant::NIL);
	// A segment that ends exactly on the plane counts as a hit; one that stops at y = 6 does not.
	EXPECT_EQ(v3(call_method(ground, "intersects_segment", { Vector3(0, 10, 0), Vector3(0, 5, 0) })), Vector3(0, 5, 0));
	EXPECT_EQ(call_method(ground, "intersects_segment", { Vector3(0, 10, 0), Vector3(0, 6, 0) }).get_type(), Variant::NIL);

	// Parallel planes have no single common point, so the result is Nil.
	EXPECT_EQ(call_method(Plane(1, 0, 0, 1), "intersect_3", { Plane(1, 0, 0, 2), Plane(1, 0, 0, 3) }).get_type(), Variant::NIL);
	expect_near(v3(call_method(Plane(1, 0, 0, 1), "intersect_3", { Plane(0, 1, 0, 2), Plane(0, 0, 1, 3) })), Vector3(1, 2, 3));

	// The point is about 0.000005 off, within the default tolerance. The next one is 0.0001 off
	// and passes only with a wider tolerance.
	EXPECT_EQ(call_method(ground, "has_point", { Vector3(0, 5.000005f, 0) }), Variant(true));
	EXPECT_EQ(call_method(ground, "has_point", { Vector3(0, 5.0001f, 0) }), Variant(false));
	EXPECT_EQ(call_method(ground, "has_point", { Vector3(0, 5.0001f, 0), 0.001 }), Variant(true));
	EXPECT_EQ(call_method(ground, "is_point_over", { Vector3(0, 6, 0) }), Variant(true));
	// The distance is signed: a point at y = 2 lies below the plane, so 2 - 5 = -3.
	EXPECT_EQ(double(call_method(ground, "distance_to", { Vector3(0, 2, 0) })), -3.0);
	EXPECT_EQ(v3(call_method(ground, "project", { Vector3(1, 2, 3) })), Vector3(1, 5, 3));
	EXPECT_EQ(v3(call_method(ground, "center")), Vector3(0, 5, 0));
	EXPECT_EQ(v3(call_method(ground, "get_any_point")), Vector3(0, 5, 0));

	// A plane without a normal becomes all zeros, and its distance of 5 is lost as well.
	Plane plane = call_method(Plane(0, 0, 0, 5), "normalized");
	EXPECT_EQ(plane, Plane(0, 0, 0, 0));
	// The distance is divided along with the normal, 4 / 2 = 2, so the plane stays where it was.
	plane = call_method(Plane(0, 2, 0, 4), "normalized");
	EXPECT_EQ(plane, Plane(0, 1, 0, 2));
	EXPECT_EQ(call_method(ground, "is_equal_approx", { Plane(0, 1, 0, 5.00001f) }), Variant(true));
}

TEST(VariantCallMath, QuatArithmetic) {
	// Unlike the vectors, a zero quaternion has no special case, and dividing by its length gives
	// NaN.
	Quat zero = quat(call_method(Quat(0, 0, 0, 0), "normalized"));
	EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z) && std::isnan(zero.w));
	// Only x, y and z change sign; nothing is divided by the squared length 30. The result is a
	// true inverse for unit quaternions only.
	EXPECT_EQ(quat(call_method(Quat(1, 2, 3, 4), "inverse")), Quat(-1, -2, -3, 4));
	EXPECT_EQ(double(call_method(Quat(1, 2, 3, 4), "length_squared")), 30.0);
	EXPECT_EQ(double(call_method(Quat(1, 2, 3, 4), "dot", { Quat(1, 1, 1, 1) })), 10.0);
	EXPECT_EQ(call_method(Quat(0, 0, 0, 1), "is_normalized"), Variant(true));

	// A Basis where a Quat is declared acts as its rotation.
	Basis quarter(Vector3(0, 1, 0), Math_PI / 2);
	const Quat expected = quarter.to_quat();
	EXPECT_EQ(double(call_method(expected, "dot", { quarter })), double(expected.dot(expected)));

	expect_near(v3(call_method(Quat(Vector3(0, 1, 0), Math_PI / 2), "xform", { Vector3(1, 0, 0) })), Vector3(0, 0, -1));
	expect_near(v3(call_method(Quat(Vector3(0.1f, 0.2f, 0.3f)), "get_euler")), Vector3(0.1f, 0.2f, 0.3f));
}

TEST(VariantCallMath, QuatInterpolation) {
	// Dot product 0.99995: slerpni keeps the receiver, slerp interpolates.
	const float angle = 2 * std::acos(0.99995f);
	const Quat from(0, 0, 0, 1);
	// A quaternion holds half the rotation angle, which is why the angle above is twice the arc
	// cosine.
	const Quat to(Vector3(0, 0, 1), angle);
	EXPECT_EQ(quat(call_method(from, "slerpni", { to, 0.5 })), from);
	EXPECT_NE(quat(call_method(from, "slerp", { to, 0.5 })), from);

	// slerpni does not flip the target, so it may take the longer arc.
	const Quat negated(0, 0, -0.70710678f, -0.70710678f);
	const Quat shorter = quat(call_method(from, "slerp", { negated, 0.5 }));
	const Quat longer = quat(call_method(from, "slerpni", { negated, 0.5 }));
	// slerp first flips the target, whose dot product with the start is negative. Half of the
	// short arc is 22.5 degrees, and its cosine is about 0.92.
	EXPECT_GT(shorter.w, 0.9f);
	// Without the flip the arc is 135 degrees. Its half is 67.5 degrees, with a cosine of about
	// 0.38.
	EXPECT_LT(longer.w, 0.4f);

	const Quat b(Vector3(0, 1, 0), 1.0f);
	// At weight 0 the curve must begin at the receiver. The comparison is approximate because the
	// value passes through interpolation.
	const Quat cubic = quat(call_method(from, "cubic_slerp", { b, from, b, 0.0 }));
	EXPECT_TRUE(cubic.is_equal_approx(from));
}

TEST(VariantCallMath, QuatSettersChangeTheReceiver) {
	// A named Variant is needed: a setter returns nothing, and its effect can only be read back
	// from the receiver.
	Variant q = Quat(1, 2, 3, 4);
	Variant result = call_method(q, "set_axis_angle", { Vector3(0, 0, 0), 1.0 });
	EXPECT_EQ(result.get_type(), Variant::NIL);
	// An axis of zero length gives an all-zero quaternion, not the identity.
	EXPECT_EQ(Quat(q), Quat(0, 0, 0, 0));

	// The axis is normalised first, so its length of 2 does not matter: z is sin(pi / 2) = 1 and w
	// is cos(pi / 2) = 0.
	call_method(q, "set_axis_angle", { Vector3(0, 0, 2), Math_PI });
	EXPECT_NEAR(Quat(q).z, 1, 1e-6);
	EXPECT_NEAR(Quat(q).w, 0, 1e-6);

	call_method(q, "set_euler", { Vector3(0, 0, 0) });
	EXPECT_EQ(Quat(q), Quat(0, 0, 0, 1));
	// Restored to another value so that the identity expected next must have been written by the
	// call. The text converts to the zero vector.
	q = Quat(1, 2, 3, 4);
	call_method(q, "set_euler", { "not a vector" });
	EXPECT_EQ(Quat(q), Quat(0, 0, 0, 1));

	call_method(q, "set_euler", { Vector2(0.5f, 0.25f) });
	EXPECT_EQ(Quat(q), Quat(Vector3(0.5f, 0.25f, 0)));
}

TEST(VariantCallMath, ColorPacking) {
	const Color white(1, 1, 1, 1);
	const Color black(0, 0, 0, 1);
	EXPECT_EQ(int64_t(call_method(white, "to_rgba32")), 4294967295LL);
	EXPECT_EQ(int64_t(call_method(white, "to_argb32")), 4294967295LL);
	// All 64 bits are set, which reads as -1 because the result is a signed integer; the 32-bit
	// forms above fit and stay positive.
	EXPECT_EQ(int64_t(call_method(white, "to_rgba64")), -1);
	EXPECT_EQ(int64_t(call_method(white, "to_argb64")), -1);
	EXPECT_EQ(int64_t(call_method(white, "to_abgr64")), -1);
	EXPECT_EQ(int64_t(call_method(black, "to_rgba32")), 255);
	EXPECT_EQ(int64_t(call_method(black, "to_argb32")), 255LL << 24);
	// Alpha fills the top 16 bits and the rest is 0; as a signed number that is -(1 << 48).
	EXPECT_EQ(int64_t(call_method(black, "to_abgr64")), -(1LL << 48));
	// 0.5 * 255 = 127.5 rounds up to 128, which is 0x80.
	EXPECT_EQ(int64_t(call_method(Color(0.5f, 0.5f, 0.5f, 1), "to_rgba32")), 0x808080FFLL);
	EXPECT_EQ(int64_t(call_method(Color(1, 0, 0, 0.5f), "to_abgr32")), 0x800000FFLL);
	// Out-of-range channels wrap when packed and clamp in HTML text.
	EXPECT_EQ(int64_t(call_method(Color(1.002f, -0.002f, 0, 0), "to_rgba32")), 0x00FF0000LL);
	// When packed above, red 1.002 * 255 rounds to 256 and wraps to 00, and green rounds to -1 and
	// wraps to ff. In text the same channels are held at ff and 00.
	EXPECT_EQ(String(call_method(Color(1.002f, -0.002f, 0, 0), "to_html", { false })), "ff0000");
}

TEST(VariantCallMath, ColorText) {
	// Alpha comes first in the text, while colour integers read as arguments carry it last.
	EXPECT_EQ(String(call_method(Color(1, 0, 0, 1), "to_html")), "ffff0000");
	EXPECT_EQ(String(call_method(Color(1, 0, 0, 1), "to_html", { false })), "ff0000");
	EXPECT_EQ(String(call_method(Color(0.2f, 0.4f, 0.6f, 0.8f), "to_html", { true })), "cc336699");
	// Colour arguments accept HTML text and 0xRRGGBBAA integers.
	EXPECT_EQ(call_method(Color(1, 0, 0, 1), "is_equal_approx", { "#ff0000" }), Variant(true));
	EXPECT_EQ(call_method(Color(1, 0, 0, 1), "is_equal_approx", { int64_t(0xFF0000FF) }), Variant(true));
	EXPECT_EQ(call_method(Color(1, 0, 0, 1), "is_equal_approx", { Vector2() }), Variant(false));
}

TEST(VariantCallMath, ColorFromHsv) {
	struct Case {
		std::initializer_list<Variant> args;
		Color expected;
	};
	// Hue is a fraction of the full circle and wraps: -0.1 equals 0.9, which lies 5.4 sixths
	// round, so blue is 1 - 0.4 = 0.6. With a saturation of 0 the hue has no effect and the value
	// fills all channels.
	const Case cases[] = {
		{ { 0, 1, 1 }, Color(1, 0, 0, 1) },
		{ { 1.0 / 3.0, 1, 1 }, Color(0, 1, 0, 1) },
		{ { 0.5, 0, 0.3, 0.5 }, Color(0.3f, 0.3f, 0.3f, 0.5f) },
		{ { -0.1, 1, 1 }, Color(1, 0, 0.6f, 1) },
	};
	for (const Case &c : cases) {
		// Nothing of the receiver may show in the result, not even its alpha of 0.4: when no alpha
		// is given it is 1.
		const Color result = color(call_method(Color(0.1f, 0.2f, 0.3f, 0.4f), "from_hsv", c.args));
		EXPECT_NEAR(result.r, c.expected.r, 1e-5);
		EXPECT_NEAR(result.g, c.expected.g, 1e-5);
		EXPECT_NEAR(result.b, c.expected.b, 1e-5);
		EXPECT_EQ(result.a, c.expected.a);
	}
}

TEST(VariantCallMath, ColorBlending) {
	EXPECT_EQ(color(call_method(Color(0.2f, 0.3f, 0.4f, 0.5f), "blend", { Color(0.1f, 0.6f, 0.9f, 1) })), Color(0.1f, 0.6f, 0.9f, 1));
	// Two fully transparent colours give a total alpha of 0, which must not end in a division by
	// zero.
	EXPECT_EQ(color(call_method(Color(0, 0, 0, 0), "blend", { Color(1, 1, 1, 0) })), Color(0, 0, 0, 0));
	const Color contrasted = color(call_method(Color(0.2f, 0.5f, 0.9f, 1), "contrasted"));
	// Each channel is shifted by 0.5 and wraps at 1: 0.2 gives 0.7, 0.5 gives 0 and 0.9 gives 0.4.
	// Alpha stays as it is.
	EXPECT_NEAR(contrasted.r, 0.7f, 1e-6);
	EXPECT_EQ(contrasted.g, 0.0f);
	EXPECT_NEAR(contrasted.b, 0.4f, 1e-6);
	EXPECT_EQ(contrasted.a, 1.0f);
	// -0.7 + 0.5 = -0.2 stays negative; the wrap does not bring it into the range from 0 to 1.
	EXPECT_NEAR(color(call_method(Color(-0.7f, 0, 0, 1), "contrasted")).r, -0.2f, 1e-6);
	EXPECT_EQ(color(call_method(Color(0.25f, 0.5f, 1, 0.5f), "inverted")), Color(0.75f, 0.5f, 0, 0.5f));
	EXPECT_EQ(color(call_method(Color(0.25f, 0.5f, 0, 0.5f), "lightened", { 1 })), Color(1, 1, 1, 0.5f));
	EXPECT_EQ(color(call_method(Color(0.25f, 0.5f, 1, 0.5f), "darkened", { 1 })), Color(0, 0, 0, 0.5f));
	EXPECT_EQ(color(call_method(Color(0, 0, 0, 0), "linear_interpolate", { Color(1, 1, 1, 1), 0.5 })), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(VariantCallMath, ColorGrayWarnsOnlyOnce) {
	QuietReports quiet;
	ReportCapture capture;
	const Color c(0.25f, 0.5f, 0.75f);
	EXPECT_EQ(double(call_method(c, "gray")), double((0.25f + 0.5f + 0.75f) / 3.0f));
	// At most one and not exactly one, as an earlier call in the same process may already have
	// used up the single warning.
	EXPECT_LE(capture.count(), 1u);
	const size_t after_first = capture.count();
	call_method(c, "gray");
	EXPECT_EQ(capture.count(), after_first);
}

TEST(VariantCallMath, NodePathMethods) {
	QuietReports quiet;
	const NodePath empty;
	EXPECT_EQ(call_method(empty, "is_empty"), Variant(true));
	EXPECT_EQ(call_method(empty, "is_absolute"), Variant(false));
	EXPECT_EQ(int(call_method(empty, "get_name_count")), 0);
	EXPECT_EQ(int(call_method(empty, "get_subname_count")), 0);
	EXPECT_EQ(NodePath(call_method(empty, "get_as_property_path")), empty);
	{
		ReportCapture capture;
		// An empty path holds no data at all, so even index 0 fails on that check and not on a
		// range check.
		Variant name = call_method(empty, "get_name", { 0 });
		// The fallback is a StringName inside, but the caller must receive a String.
		EXPECT_EQ(name.get_type(), Variant::STRING);
		EXPECT_EQ(String(name), "");
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Condition \"!data\" is true. Returned: StringName()");
		EXPECT_EQ(capture.last().function, "get_name");
	}

	// The leading slash only marks the path as absolute; the names are root and x, and y is the
	// one subname.
	const NodePath path("/root/x:y");
	EXPECT_EQ(call_method(path, "is_absolute"), Variant(true));
	Variant name = call_method(path, "get_name", { 1 });
	EXPECT_EQ(name.get_type(), Variant::STRING);
	EXPECT_EQ(String(name), "x");
	EXPECT_EQ(String(call_method(path, "get_subname", { 0 })), "y");
	{
		ReportCapture capture;
		EXPECT_EQ(String(call_method(path, "get_name", { 2 })), "");
		EXPECT_EQ(String(call_method(path, "get_name", { -1 })), "");
		EXPECT_EQ(String(call_method(path, "get_subname", { 1 })), "");
		// Each of the three bad indices gives an empty text and its own report.
		ASSERT_EQ(capture.count(), 3u);
		EXPECT_EQ(capture.reports[0].error, "Index p_idx = 2 is out of bounds (data->path.size() = 2).");
		EXPECT_EQ(capture.reports[2].error, "Index p_idx = 1 is out of bounds (data->subpath.size() = 1).");
	}

	// The names are joined to "root/x" and become the first subname, in front of y. No names
	// remain and the path is no longer absolute, so converting it again changes nothing.
	const NodePath property = call_method(path, "get_as_property_path");
	EXPECT_FALSE(property.is_absolute());
	EXPECT_EQ(property.get_name_count(), 0);
	ASSERT_EQ(property.get_subname_count(), 2);
	EXPECT_EQ(String(property.get_subname(0)), "root/x");
	EXPECT_EQ(String(property.get_subname(1)), "y");
	EXPECT_EQ(NodePath(call_method(property, "get_as_property_path")), property);

	EXPECT_EQ(String(call_method(NodePath("a:b:c"), "get_concatenated_subnames")), "b:c");
	EXPECT_EQ(String(call_method(NodePath("a"), "get_concatenated_subnames")), "");
}

TEST(VariantCallMath, RidId) {
	// A RID that was never handed out by an owner has the id 0, while a real one is above 0.
	EXPECT_EQ(int64_t(call_method(RID(), "get_id")), 0);

	struct Record : public RID_Data {};
	RID_Owner<Record> owner;
	// Lives on the stack and must outlast the RID that refers to it.
	Record record;
	RID rid = owner.make_rid(&record);
	Variant id = call_method(rid, "get_id");
	EXPECT_EQ(id.get_type(), Variant::INT);
	EXPECT_EQ(int64_t(id), int64_t(rid.get_id()));
	EXPECT_GT(int64_t(id), 0);
	// Given back before the scope ends, since record is declared after owner and is therefore
	// destroyed first.
	owner.free(rid);
}
