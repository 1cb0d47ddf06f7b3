/*
 * Checks a single right triangle in the z = 0 plane: closest points, area, bounds and the
 * direction of its plane.
 */
#include "core/math/face3.h"

#include <gtest/gtest.h>

TEST(Face3, ClosestPointByRegion) {
	Face3 f(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0));
	struct Case {
		Vector3 point;
		Vector3 closest;
	};
	// A point beside an edge projects onto that edge, and one beyond a corner snaps to it. For the
	// long edge, (2, 2) drops to the midpoint (1, 1).
	const Case cases[] = {
		{ Vector3(0.5f, 0.5f, 3), Vector3(0.5f, 0.5f, 0) }, // above the inside
		{ Vector3(-1, -1, 0), Vector3(0, 0, 0) },			// beyond vertex 0
		{ Vector3(5, -1, 1), Vector3(2, 0, 0) },			// beyond vertex 1
		{ Vector3(-1, 5, 0), Vector3(0, 2, 0) },			// beyond vertex 2
		{ Vector3(1, -3, 0), Vector3(1, 0, 0) },			// beside edge 0-1
		{ Vector3(-3, 1, 0), Vector3(0, 1, 0) },			// beside edge 0-2
		{ Vector3(2, 2, 0), Vector3(1, 1, 0) },				// beside the long edge
	};
	for (const Case &c : cases) {
		Vector3 got = f.get_closest_point_to(c.point);
		EXPECT_TRUE(got.is_equal_approx(c.closest)) << c.point.x << "," << c.point.y << " -> " << got.x << "," << got.y << "," << got.z;
	}
}

TEST(Face3, PlaneAreaBounds) {
	Face3 f(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0));
	EXPECT_EQ(f.get_area(), 2.0f);
	EXPECT_EQ(f.get_aabb(), AABB(Vector3(0, 0, 0), Vector3(2, 2, 0)));
	EXPECT_EQ(f.get_plane().normal.length(), 1.0f);
	// Swapping two vertices reverses the winding, which flips the normal and nothing else.
	EXPECT_EQ(Face3(f.vertex[0], f.vertex[2], f.vertex[1]).get_plane().normal, -f.get_plane().normal);
}
