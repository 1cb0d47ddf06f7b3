// Named constants of the built-in value types.

#include "core/color.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Looks up the named constants of the built-in types and compares them with values built by hand.
// Names come from get_constants_for_type, copied here into a vector that tests can count and sort,
// and constant() fetches a value and checks that the name was found. The counts and the order of
// the listing are tested as well as the values, so adding a constant means changing the numbers
// here. The same colour names are also walked through Color::for_each_named_color.
std::vector<String> constant_names(Variant::Type p_type) {
	List<StringName> names;
	Variant::get_constants_for_type(p_type, &names);
	std::vector<String> result;
	for (const List<StringName>::Element *e = names.front(); e; e = e->next()) {
		result.push_back(e->get());
	}
	return result;
}

// An unknown name fails the test but still returns the value, so names expected to be missing call
// get_constant_value directly.
Variant constant(Variant::Type p_type, const char *p_name) {
	bool found = false;
	Variant value = Variant::get_constant_value(p_type, p_name, &found);
	EXPECT_TRUE(found) << p_name;
	return value;
}

} // namespace

TEST(VariantConstants, VectorDirections) {
	// The vertical axis differs: up is negative y in Vector2 but positive y in Vector3.
	EXPECT_EQ(Vector2(constant(Variant::VECTOR2, "UP")), Vector2(0, -1));
	EXPECT_EQ(Vector2(constant(Variant::VECTOR2, "DOWN")), Vector2(0, 1));
	EXPECT_EQ(Vector2(constant(Variant::VECTOR2, "LEFT")), Vector2(-1, 0));
	EXPECT_EQ(Vector2(constant(Variant::VECTOR2, "ONE")), Vector2(1, 1));
	EXPECT_EQ(Vector3(constant(Variant::VECTOR3, "UP")), Vector3(0, 1, 0));
	EXPECT_EQ(Vector3(constant(Variant::VECTOR3, "FORWARD")), Vector3(0, 0, -1));
	EXPECT_EQ(Vector3(constant(Variant::VECTOR3, "BACK")), Vector3(0, 0, 1));
	const Vector3 inf = constant(Variant::VECTOR3, "INF");
	EXPECT_TRUE(std::isinf(inf.x) && inf.x > 0 && std::isinf(inf.y) && std::isinf(inf.z));
	const Vector2 inf2 = constant(Variant::VECTOR2, "INF");
	EXPECT_TRUE(std::isinf(inf2.x) && inf2.y > 0);

	Variant zero = constant(Variant::VECTOR3, "ZERO");
	EXPECT_EQ(zero.get_type(), Variant::VECTOR3);
	EXPECT_EQ(Vector3(zero), Vector3());
	Variant axis = constant(Variant::VECTOR3, "AXIS_Z");
	// Axis names are plain integers, unlike the other Vector3 constants, which are vectors.
	EXPECT_EQ(axis.get_type(), Variant::INT);
	EXPECT_EQ(int(axis), 2);
	EXPECT_EQ(int(constant(Variant::VECTOR2, "AXIS_Y")), 1);

	// Starts as true so that the later false must have been written by the call.
	bool found = true;
	Variant missing = Variant::get_constant_value(Variant::VECTOR3, "SIDEWAYS", &found);
	EXPECT_FALSE(found);
	// An unknown name of a valid type gives the integer -1, so only the found flag is a clear sign
	// of failure.
	EXPECT_EQ(missing, Variant(-1));
}

TEST(VariantConstants, IntegersAreListedBeforeValues) {
	const std::vector<String> names = constant_names(Variant::VECTOR3);
	ASSERT_EQ(names.size(), 12u);
	std::vector<String> first(names.begin(), names.begin() + 3);
	// Sorted first because only the group's place matters: the three integer names lead, in
	// whatever order among themselves.
	std::sort(first.begin(), first.end());
	EXPECT_EQ(first, (std::vector<String>{ "AXIS_X", "AXIS_Y", "AXIS_Z" }));
	EXPECT_EQ(constant_names(Variant::VECTOR2).size(), 9u);

	struct Case {
		Variant::Type type;
		size_t count;
	};
	const Case cases[] = {
		{ Variant::TRANSFORM2D, 3 },
		{ Variant::TRANSFORM, 4 },
		{ Variant::BASIS, 4 },
		{ Variant::PLANE, 3 },
		{ Variant::QUAT, 1 },
		{ Variant::RECT2, 0 },
		{ Variant::_AABB, 0 },
		{ Variant::STRING, 0 },
		{ Variant::INT, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(constant_names(c.type).size(), c.count) << int(c.type);
		// None of these types has integer constants. For the types with a count of 0 the loop body
		// does not run.
		for (const String &name : constant_names(c.type)) {
			EXPECT_NE(constant(c.type, name.encode_utf8().char_ptr()).get_type(), Variant::INT);
		}
	}
}

TEST(VariantConstants, TransformsAndPlanes) {
	EXPECT_EQ(Transform2D(constant(Variant::TRANSFORM2D, "IDENTITY")), Transform2D());
	// Flipping x negates the first axis only and leaves the origin at zero.
	EXPECT_EQ(Transform2D(constant(Variant::TRANSFORM2D, "FLIP_X")), Transform2D(-1, 0, 0, 1, 0, 0));
	EXPECT_EQ(Transform2D(constant(Variant::TRANSFORM2D, "FLIP_Y")), Transform2D(1, 0, 0, -1, 0, 0));
	EXPECT_EQ(Transform(constant(Variant::TRANSFORM, "FLIP_Z")), Transform(Basis(1, 0, 0, 0, 1, 0, 0, 0, -1), Vector3()));
	EXPECT_EQ(Transform(constant(Variant::TRANSFORM, "IDENTITY")), Transform());
	EXPECT_EQ(Basis(constant(Variant::BASIS, "FLIP_Y")), Basis(1, 0, 0, 0, -1, 0, 0, 0, 1));
	EXPECT_EQ(Basis(constant(Variant::BASIS, "IDENTITY")), Basis());
	// A plane is named after the axes it contains, so the normal of PLANE_YZ points along x.
	EXPECT_EQ(Plane(constant(Variant::PLANE, "PLANE_YZ")), Plane(1, 0, 0, 0));
	EXPECT_EQ(Plane(constant(Variant::PLANE, "PLANE_XY")), Plane(0, 0, 1, 0));
	EXPECT_EQ(Quat(constant(Variant::QUAT, "IDENTITY")), Quat(0, 0, 0, 1));
}

TEST(VariantConstants, NamedColours) {
	const std::vector<String> names = constant_names(Variant::COLOR);
	EXPECT_EQ(names.size(), 146u);
	EXPECT_EQ(Color(constant(Variant::COLOR, "white")), Color(1, 1, 1, 1));
	// Transparent is white with zero alpha, not black.
	EXPECT_EQ(Color(constant(Variant::COLOR, "transparent")), Color(1, 1, 1, 0));
	EXPECT_EQ(Color(constant(Variant::COLOR, "aliceblue")), Color(0.94f, 0.97f, 1, 1));
	EXPECT_EQ(Color(constant(Variant::COLOR, "webmaroon")), Color(0.5f, 0, 0, 1));
	EXPECT_EQ(Color(constant(Variant::COLOR, "gray")), Color::named("gray"));

	// The table walks its names in text order.
	std::vector<String> walked;
	// The callback captures nothing and gets its vector through the untyped pointer, so the last
	// argument must be the address of a vector of String.
	Color::for_each_named_color([](const String &p_name, const Color &, void *p_list) { static_cast<std::vector<String> *>(p_list)->push_back(p_name); }, &walked);
	ASSERT_EQ(walked.size(), 146u);
	EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
	EXPECT_EQ(walked.front(), "aliceblue");
	EXPECT_EQ(walked.back(), "yellowgreen");
	// Gives the position in the walk. A missing name would give 146, the size, so the walk must be
	// complete for these comparisons to mean anything.
	const auto at = [&walked](const char *p_name) { return std::find(walked.begin(), walked.end(), String(p_name)) - walked.begin(); };
	EXPECT_LT(at("transparent"), at("turquoise"));
	// Text order puts the "web" names between "violet" and "wheat", with webgray first and
	// webpurple last.
	EXPECT_EQ(at("webgray"), at("violet") + 1);
	EXPECT_EQ(at("wheat"), at("webpurple") + 1);
}

TEST(VariantConstants, OutOfRangeTypesAreReported) {
	QuietReports quiet;
	ReportCapture capture;
	bool found = true;
	Variant value = Variant::get_constant_value(Variant::Type(27), "ZERO", &found);
	EXPECT_FALSE(found);
	// A type outside the range gives 0, not the -1 of an unknown name in a valid type.
	EXPECT_EQ(value, Variant(0));
	EXPECT_FALSE(Variant::has_constant(Variant::Type(40), "ZERO"));
	// Both lookups with a bad type must be reported, not just answered with false.
	EXPECT_EQ(capture.count(), 2u);
}
