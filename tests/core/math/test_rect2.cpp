/*
 * Covers the float and integer rectangles: overlap, containment, clipping, merging, growing, and
 * overlap with a transformed rectangle. The float and integer types treat touching edges
 * differently when clipping, so their expectations are not interchangeable.
 */
#include "core/math/rect2.h"
#include "core/math/transform_2d.h"

#include <climits>
#include <gtest/gtest.h>

TEST(Rect2, TouchingEdges) {
	Rect2 a(0, 0, 1, 1), b(1, 0, 1, 1);
	EXPECT_FALSE(a.intersects(b));
	EXPECT_TRUE(a.intersects(b, true));
	EXPECT_EQ(a.clip(b), Rect2());
	// The left and top edges belong to the rectangle, while the right and bottom ones do not.
	EXPECT_TRUE(a.has_point(Vector2(0, 0)));
	EXPECT_FALSE(a.has_point(Vector2(1, 0.5f)));
	EXPECT_FALSE(a.has_point(Vector2(0.5f, 1)));
	EXPECT_TRUE(Rect2(0, 0, 4, 4).encloses(Rect2(0, 0, 4, 4)));
}

TEST(Rect2, MergeClipExpandGrow) {
	// A rectangle of zero size still counts as a point that the merge has to reach.
	EXPECT_EQ(Rect2(0, 0, 1, 1).merge(Rect2(100, 100, 0, 0)), Rect2(0, 0, 100, 100));
	EXPECT_EQ(Rect2(0, 0, 4, 4).clip(Rect2(2, -1, 4, 2)), Rect2(2, 0, 2, 1));
	EXPECT_EQ(Rect2(0, 0, 1, 1).expand(Vector2(-1, 3)), Rect2(-1, 0, 2, 3));
	EXPECT_EQ(Rect2(0, 0, 4, 4).grow_margin(MARGIN_TOP, 2), Rect2(0, -2, 4, 6));
	EXPECT_EQ(Rect2(0, 0, 4, 4).grow_margin((Margin)7, 5), Rect2(0, 0, 4, 4));
	// The width becomes 4 + 1 + 3 = 8 and the height 4 + 2 + 4 = 10.
	EXPECT_EQ(Rect2(0, 0, 4, 4).grow_individual(1, 2, 3, 4), Rect2(-1, -2, 8, 10));
	EXPECT_EQ(Rect2(10, 10, -4, -6).abs(), Rect2(6, 4, 4, 6));
}

TEST(Rect2, IntersectsTransformed) {
	Rect2 unit(0, 0, 1, 1);
	EXPECT_TRUE(unit.intersects_transformed(Transform2D(), unit));
	EXPECT_TRUE(unit.intersects_transformed(Transform2D(0, Vector2(0.999f, 0)), unit));
	EXPECT_FALSE(unit.intersects_transformed(Transform2D(0, Vector2(1, 0)), unit));
	Transform2D rot((real_t)(Math_PI / 4), Vector2(0.5f, -0.2f));
	EXPECT_TRUE(unit.intersects_transformed(rot, unit));
	// A diamond beside the corner (10, 0): its corners pass every bounds
	// test, but the projection on its own axis separates it.
	Rect2 big(0, 0, 10, 10);
	real_t side = 0.9f * (real_t)Math_SQRT2;
	Transform2D diamond = Transform2D((real_t)(Math_PI / 4), Vector2(10.5f, -1.4f)).basis_scaled(Vector2(side, side));
	// Along x - y the big square reaches at most 10, while the diamond starts at 10.5 + 1.4 - 1.8
	// = 10.1. The closer one starts at 9.7 and overlaps.
	EXPECT_FALSE(big.intersects_transformed(diamond, unit));
	Transform2D closer = Transform2D((real_t)(Math_PI / 4), Vector2(10.3f, -1.2f)).basis_scaled(Vector2(side, side));
	EXPECT_TRUE(big.intersects_transformed(closer, unit));
}

TEST(Rect2i, ClipAndExtremes) {
	// Touching integer rectangles clip to zero width at the shared edge, not to an empty default.
	EXPECT_EQ(Rect2i(0, 0, 4, 4).clip(Rect2i(4, 0, 2, 2)), Rect2i(4, 0, 0, 2));
	EXPECT_EQ(Rect2i(0, 0, 4, 4).clip(Rect2i(5, 0, 2, 2)), Rect2i());
	EXPECT_EQ(Rect2i(Rect2(1.9f, -1.9f, 3.5f, 2.2f)), Rect2i(1, -1, 3, 2));
	// Position plus size exceeds the 32-bit range here, so a wrapped end would make both checks
	// fail.
	Rect2i huge(INT32_MAX - 1, 0, 10, 10);
	EXPECT_TRUE(huge.has_point(Point2i(INT32_MAX, 5)));
	EXPECT_TRUE(huge.intersects(Rect2i(INT32_MAX, 0, 1, 1)));
}
