/*
 * Checks signed polygon area and ear-clipping triangulation by exact index lists and by total
 * covered area. Geometry::triangulate_polygon returns its index list, while
 * EarClipper::triangulate reports success and takes the caller's vector. signed_area is tested
 * first and then serves as the measure for judging the triangles.
 */
#include "core/math/ear_clipper.h"
#include "core/math/geometry.h"

#include <gtest/gtest.h>

TEST(EarClipper, SignedArea) {
	// Counter-clockwise order is positive, and the result is the true area, not twice it: the 2 by
	// 2 square gives 4.
	EXPECT_FLOAT_EQ(EarClipper::signed_area({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 2), Vector2(0, 2) }), 4.0f);
	EXPECT_FLOAT_EQ(EarClipper::signed_area({ Vector2(0, 2), Vector2(2, 2), Vector2(2, 0), Vector2(0, 0) }), -4.0f);
	EXPECT_FLOAT_EQ(EarClipper::signed_area({}), 0.0f);
}

TEST(EarClipper, IndexOrder) {
	struct Case {
		const char *name;
		Vector<Vector2> contour;
		Vector<int> expected;
	};
	const Case cases[] = {
		{ "ccw triangle", { Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) }, { 2, 0, 1 } },
		{ "cw triangle", { Vector2(0, 1), Vector2(1, 0), Vector2(0, 0) }, { 0, 2, 1 } },
		{ "ccw square", { Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }, { 3, 0, 1, 1, 2, 3 } },
		// A zero area takes the reversed order; flat corners pass only once
		// the relaxed pass starts.
		{ "collinear", { Vector2(0, 0), Vector2(1, 0), Vector2(2, 0) }, { 0, 2, 1 } },
		{ "two points", { Vector2(0, 0), Vector2(1, 0) }, {} },
		{ "empty", {}, {} },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Geometry::triangulate_polygon(c.contour), c.expected) << c.name;
	}
}

TEST(EarClipper, ConcaveTrianglesAreCounterClockwiseAndCover) {
	// A U shape given clockwise: triangles must not bridge the notch.
	Vector<Vector2> u = { Vector2(0, 0), Vector2(0, 3), Vector2(1, 3), Vector2(1, 1), Vector2(2, 1), Vector2(2, 3), Vector2(3, 3), Vector2(3, 0) };
	Vector<int> tris = Geometry::triangulate_polygon(u);
	// Eight corners give 8 - 2 = 6 triangles, so 18 indices.
	ASSERT_EQ(tris.size(), 3 * (u.size() - 2));
	real_t total = 0;
	for (int i = 0; i < tris.size(); i += 3) {
		real_t area = EarClipper::signed_area({ u[tris[i]], u[tris[i + 1]], u[tris[i + 2]] });
		EXPECT_GT(area, 0.0f) << i;
		total += area;
	}
	// The 3 by 3 outline has area 9, less the 1 by 2 notch.
	EXPECT_FLOAT_EQ(total, 7.0f);
}

TEST(EarClipper, FailureKeepsEarlierTrianglesInCallerVector) {
	Vector<int> out = { 7 };
	EXPECT_FALSE(EarClipper::triangulate({ Vector2(0, 0), Vector2(1, 0) }, out));
	EXPECT_EQ(out, Vector<int>({ 7 }));
}
