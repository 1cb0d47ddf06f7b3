/*
 * Pins the geometry of an axis-aligned box given by a corner and a size, mostly with a unit box at
 * the origin so that results can be checked by eye. The cases concentrate on boundaries: touching
 * faces, starts inside the box, zero and negative sizes, and ties between axes. Whether a boundary
 * counts as inside differs from query to query, so check the matching expectation before changing
 * a comparison.
 */
#include "core/math/aabb.h"

#include "test_utils.h"

#include <gtest/gtest.h>

TEST(AABB, SegmentClipAndNormal) {
	AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	Vector3 clip, normal;
	// The segment enters through the face at x = 0, and the normal points out of the box on that
	// side. The reversed segment below enters at x = 1 and gets the opposite normal.
	ASSERT_TRUE(unit.intersects_segment(Vector3(-1, 0.5f, 0.5f), Vector3(2, 0.5f, 0.5f), &clip, &normal));
	EXPECT_TRUE(clip.is_equal_approx(Vector3(0, 0.5f, 0.5f)));
	EXPECT_EQ(normal, Vector3(-1, 0, 0));
	ASSERT_TRUE(unit.intersects_segment(Vector3(2, 0.5f, 0.5f), Vector3(-1, 0.5f, 0.5f), &clip, &normal));
	EXPECT_EQ(normal, Vector3(1, 0, 0));

	// A start inside the box crosses no face on entry, so the clip point is the start itself and
	// the normal is zero.
	ASSERT_TRUE(unit.intersects_segment(Vector3(0.5f, 0.5f, 0.5f), Vector3(3, 3, 3), &clip, &normal));
	EXPECT_EQ(normal, Vector3(0, 0, 0));
	EXPECT_EQ(clip, Vector3(0.5f, 0.5f, 0.5f));

	EXPECT_FALSE(unit.intersects_segment(Vector3(-1, 2, 0.5f), Vector3(2, 2, 0.5f)));
	// A segment of zero length is treated as a point and hits when it lies inside.
	EXPECT_TRUE(unit.intersects_segment(Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f)));
	// Ending exactly on the face at x = 0 already counts as a hit.
	EXPECT_TRUE(unit.intersects_segment(Vector3(-1, 0.5f, 0.5f), Vector3(0, 0.5f, 0.5f)));
}

TEST(AABB, Ray) {
	AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	Vector3 clip, normal;
	ASSERT_TRUE(unit.intersects_ray(Vector3(-2, 0.5f, 0.5f), Vector3(1, 0, 0), &clip, &normal));
	EXPECT_EQ(clip, Vector3(0, 0.5f, 0.5f));
	EXPECT_EQ(normal, Vector3(-1, 0, 0));
	// The direction need not have unit length: the ray from y = 3 still enters at y = 1.
	ASSERT_TRUE(unit.intersects_ray(Vector3(0.5f, 3, 0.5f), Vector3(0, -2, 0), &clip, &normal));
	EXPECT_EQ(clip, Vector3(0.5f, 1, 0.5f));
	EXPECT_EQ(normal, Vector3(0, 1, 0));
	ASSERT_TRUE(unit.intersects_ray(Vector3(0.5f, 0.5f, 0.5f), Vector3(0, 0, 1), &clip, &normal));
	EXPECT_EQ(clip, Vector3(0.5f, 0.5f, 0.5f));
	EXPECT_EQ(normal, Vector3());
	// The box lies behind the start, so a ray pointing away misses it even though the line would
	// cross it.
	EXPECT_FALSE(unit.intersects_ray(Vector3(-2, 0.5f, 0.5f), Vector3(-1, 0, 0)));
	EXPECT_FALSE(unit.intersects_ray(Vector3(-2, 2, 0.5f), Vector3(1, 0, 0)));
}

TEST(AABB, MergeGrowIntersection) {
	AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	AABB merged = unit;
	// A box of zero size acts as a point, and the merge stretches to reach it.
	merged.merge_with(AABB(Vector3(5, 5, 5), Vector3()));
	EXPECT_EQ(merged, AABB(Vector3(0, 0, 0), Vector3(5, 5, 5)));
	// Growing moves both sides, so -1 changes the size by -2, from 1 to -1; the result is not
	// clamped at zero.
	EXPECT_EQ(unit.grow(-1).size, Vector3(-1, -1, -1));
	EXPECT_EQ(unit.grow(0.5f), AABB(Vector3(-0.5f, -0.5f, -0.5f), Vector3(2, 2, 2)));

	EXPECT_EQ(unit.intersection(AABB(Vector3(2, 0, 0), Vector3(1, 1, 1))), AABB());
	// Boxes sharing a face intersect in a box of zero thickness, while the plain overlap test
	// below says no and the inclusive one says yes.
	AABB face = unit.intersection(AABB(Vector3(1, 0, 0), Vector3(1, 1, 1)));
	EXPECT_EQ(face, AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)));
	EXPECT_FALSE(unit.intersects(AABB(Vector3(1, 0, 0), Vector3(1, 1, 1))));
	EXPECT_TRUE(unit.intersects_inclusive(AABB(Vector3(1, 0, 0), Vector3(1, 1, 1))));
	EXPECT_TRUE(unit.has_point(Vector3(1, 1, 1)));
	// The far side must lie strictly inside, so a box does not enclose itself, but a smaller box
	// may share the near corner.
	EXPECT_FALSE(unit.encloses(unit));
	EXPECT_TRUE(unit.encloses(AABB(Vector3(0, 0, 0), Vector3(0.5f, 0.5f, 0.5f))));
}

TEST(AABB, QueriesAndEndpoints) {
	AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	// The corner returned is the one lying furthest against the direction. A zero component picks
	// the far side, which is why the zero direction gives (1, 1, 1).
	EXPECT_EQ(unit.get_support(Vector3(1, 1, 1)), Vector3(0, 0, 0));
	EXPECT_EQ(unit.get_support(Vector3(-1, -1, -1)), Vector3(1, 1, 1));
	EXPECT_EQ(unit.get_support(Vector3(0, 0, 0)), Vector3(1, 1, 1));

	// Ties go to the lower axis index, for the longest and the shortest axis alike.
	EXPECT_EQ(AABB(Vector3(), Vector3(2, 2, 1)).get_longest_axis_index(), 0);
	EXPECT_EQ(AABB(Vector3(), Vector3(1, 1, 2)).get_shortest_axis_index(), 0);
	EXPECT_EQ(AABB(Vector3(), Vector3(2, 1, 1)).get_shortest_axis_index(), 1);
	EXPECT_EQ(AABB(Vector3(), Vector3(1, 3, 2)).get_longest_axis(), Vector3(0, 1, 0));
	EXPECT_EQ(AABB(Vector3(), Vector3(1, 3, 2)).get_longest_axis_size(), 3.0f);

	// Area here means the product of the three sizes, so a flat box has none, yet it still has a
	// surface.
	EXPECT_TRUE(AABB(Vector3(), Vector3(1, 1, 0)).has_no_area());
	EXPECT_FALSE(AABB(Vector3(), Vector3(1, 1, 0)).has_no_surface());
	// The product keeps its sign: 2 * -1 * 1 = -2.
	EXPECT_EQ(AABB(Vector3(), Vector3(2, -1, 1)).get_area(), -2.0f);
	// A negative size is turned around by moving the corner: x runs from 0 to -1, so it now starts
	// at -1 with size 1.
	EXPECT_EQ(AABB(Vector3(), Vector3(-1, 2, -3)).abs(), AABB(Vector3(-1, 0, -3), Vector3(1, 2, 3)));

	// The index works as three bits, one per axis: 5 is 101, far in x and z and near in y. Indices
	// outside 0 to 7 are reported and give the zero vector.
	EXPECT_EQ(unit.get_endpoint(5), Vector3(1, 0, 1));
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(unit.get_endpoint(8), Vector3());
	EXPECT_EQ(unit.get_endpoint(-1), Vector3());
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: Vector3()");
	EXPECT_EQ(capture.last().function, "get_endpoint");
}

TEST(AABB, PlaneSides) {
	AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	// The plane x = 0.5 has corners at distances -0.5 and 0.5, one group on each side.
	EXPECT_TRUE(unit.intersects_plane(Plane(1, 0, 0, 0.5f)));
	// Wholly below with a corner on the plane: no crossing.
	EXPECT_FALSE(unit.intersects_plane(Plane(1, 0, 0, 1)));
	// Wholly above except a face on the plane: the face counts as below.
	EXPECT_TRUE(unit.intersects_plane(Plane(1, 0, 0, 0)));
}
