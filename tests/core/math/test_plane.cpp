/*
 * Checks planes given as a normal and a distance d, where a point lies on the plane when normal ·
 * point = d. The intersection tests prefill the output vector, so they can tell a miss that leaves
 * it alone from a hit that writes it. Point queries rely on the sign of the distance, positive on
 * the side the normal points to.
 */
#include "core/math/plane.h"

#include <gtest/gtest.h>

TEST(Plane, Normalize) {
	// A zero normal can't be scaled to length 1, so the whole plane becomes zero and d is dropped.
	EXPECT_EQ(Plane(0, 0, 0, 5).normalized(), Plane(0, 0, 0, 0));
	// d is divided by the normal's length too: 4 / 2 = 2, which keeps the plane in place.
	EXPECT_EQ(Plane(0, 0, 2, 4).normalized(), Plane(0, 0, 1, 2));
}

TEST(Plane, SegmentAndRay) {
	Vector3 out(9, 9, 9);
	Plane x1(1, 0, 0, 1);
	EXPECT_FALSE(x1.intersects_segment(Vector3(0, 0, 0), Vector3(0, 5, 0), &out));
	EXPECT_EQ(out, Vector3(9, 9, 9));
	ASSERT_TRUE(x1.intersects_segment(Vector3(0, 0, 0), Vector3(1, 0, 0), &out));
	EXPECT_EQ(out, Vector3(1, 0, 0));
	// The end may overshoot by the margin: dist 1.000005.
	EXPECT_TRUE(Plane(1, 0, 0, 1.000005f).intersects_segment(Vector3(0, 0, 0), Vector3(1, 0, 0), &out));
	EXPECT_FALSE(Plane(1, 0, 0, 1.0001f).intersects_segment(Vector3(0, 0, 0), Vector3(1, 0, 0), &out));

	Plane ground(0, 1, 0, 5);
	// A segment that ends exactly on the plane counts as a hit.
	ASSERT_TRUE(ground.intersects_segment(Vector3(0, 10, 0), Vector3(0, 5, 0), &out));
	EXPECT_EQ(out, Vector3(0, 5, 0));
	EXPECT_FALSE(ground.intersects_segment(Vector3(0, 10, 0), Vector3(0, 6, 0), &out));
	ASSERT_TRUE(ground.intersects_ray(Vector3(0, 10, 0), Vector3(0, -1, 0), &out));
	EXPECT_EQ(out, Vector3(0, 5, 0));
	// The plane lies behind the origin of this ray; the next ray runs parallel to it.
	EXPECT_FALSE(ground.intersects_ray(Vector3(0, 10, 0), Vector3(0, 1, 0), &out));
	EXPECT_FALSE(ground.intersects_ray(Vector3(0, 10, 0), Vector3(1, 0, 0), &out));
}

TEST(Plane, IntersectThree) {
	Vector3 out(7, 7, 7);
	EXPECT_TRUE(Plane(1, 0, 0, 1).intersect_3(Plane(0, 1, 0, 2), Plane(0, 0, 1, 3), &out));
	EXPECT_EQ(out, Vector3(1, 2, 3));
	// The output pointer is optional.
	EXPECT_TRUE(Plane(1, 0, 0, 1).intersect_3(Plane(0, 1, 0, 2), Plane(0, 0, 1, 3)));
	out = Vector3(7, 7, 7);
	// Two of the planes are parallel, so no single point is shared.
	EXPECT_FALSE(Plane(1, 0, 0, 1).intersect_3(Plane(1, 0, 0, 2), Plane(0, 0, 1, 3), &out));
	EXPECT_EQ(out, Vector3(7, 7, 7));
}

TEST(Plane, PointQueries) {
	Plane p(0, 1, 0, 5);
	EXPECT_EQ(p.center(), Vector3(0, 5, 0));
	EXPECT_EQ(p.get_any_point(), Vector3(0, 5, 0));
	EXPECT_TRUE(p.has_point(Vector3(3, 5.000005f, 0)));
	EXPECT_FALSE(p.has_point(Vector3(3, 5.0001f, 0)));
	EXPECT_TRUE(p.is_point_over(Vector3(0, 6, 0)));
	EXPECT_EQ(p.distance_to(Vector3(0, 2, 0)), -3.0f);
	EXPECT_EQ(p.project(Vector3(1, 2, 3)), Vector3(1, 5, 3));

	// The order of the points sets the normal: this one faces +Y, and swapping the last two turns
	// it to -Y.
	Plane through(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1));
	EXPECT_TRUE(through.is_equal_approx(Plane(0, 1, 0, 0)));
	EXPECT_TRUE(Plane(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)).is_equal_approx(Plane(0, -1, 0, 0)));
	// Collinear points span no plane and give the zero plane.
	EXPECT_EQ(Plane(Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(3, 3, 3)), Plane(0, 0, 0, 0));
}
