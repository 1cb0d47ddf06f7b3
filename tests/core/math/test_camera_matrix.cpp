/*
 * Tests projection matrices for a camera looking down negative z, from their raw elements to the
 * planes, corners and field of view recovered from them. A matrix is typically built from easy
 * numbers such as 90 degrees with near 1 and far 3, and the geometry derived from it is compared
 * with values worked out by hand. The setters treat bad ranges differently, some silently and some
 * with a report, but in the rejected cases here the matrix keeps its old contents. Frustum planes
 * face outwards, which fixes the signs expected below.
 */
#include "core/math/camera_matrix.h"
#include "core/vector.h"

#include "test_utils.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(CameraMatrix, PerspectiveElementsAndDepth) {
	CameraMatrix cm;
	cm.set_perspective(90, 1, 1, 3);
	EXPECT_NEAR(cm.matrix[0][0], 1.0f, 1e-6f);
	EXPECT_NEAR(cm.matrix[1][1], 1.0f, 1e-6f);
	// With near 1 and far 3 this is -(3 + 1) / (3 - 1) = -2, and the element below is -2 * 3 * 1 /
	// (3 - 1) = -3. The first index selects the column.
	EXPECT_EQ(cm.matrix[2][2], -2.0f);
	EXPECT_EQ(cm.matrix[3][2], -3.0f);
	EXPECT_EQ(cm.matrix[2][3], -1.0f);
	EXPECT_EQ(cm.matrix[3][3], 0.0f);
	EXPECT_NEAR(cm.get_z_near(), 1.0f, 1e-6f);
	EXPECT_NEAR(cm.get_z_far(), 3.0f, 1e-5f);

	// Degenerate input leaves the matrix as it was, silently.
	ReportCapture capture;
	CameraMatrix before = cm;
	// In turn: no depth between near and far, an aspect of 0 and an angle of 0, each of which
	// would lead to a division by zero.
	cm.set_perspective(60, 1, 2, 2);
	cm.set_perspective(60, 0, 1, 2);
	cm.set_perspective(0, 1, 1, 2);
	EXPECT_EQ(memcmp(before.matrix, cm.matrix, sizeof(cm.matrix)), 0);
	EXPECT_EQ(capture.count(), 0u);
}

TEST(CameraMatrix, FieldOfView) {
	CameraMatrix cm;
	// The last argument makes the 60 degrees horizontal, which is the angle that get_fov returns.
	// With an aspect of 1 below, both angles agree.
	cm.set_perspective(60, 16.0f / 9.0f, 0.1f, 100, true);
	EXPECT_NEAR(cm.get_fov(), 60.0f, 1e-3f);
	cm.set_perspective(60, 1, 0.1f, 100);
	EXPECT_NEAR(cm.get_fov(), 60.0f, 1e-3f);
	// An off-centre frustum sums both halves.
	cm.set_frustum(-1, 2, -1, 1, 1, 10);
	// At near 1 the left edge is 1 away and the right edge 2, which gives atan 1 = 45 and atan 2,
	// about 63.4 degrees.
	EXPECT_NEAR(cm.get_fov(), 45.0 + 63.434948822922, 1e-3);
}

TEST(CameraMatrix, FrustumRejectsBadRanges) {
	CameraMatrix cm;
	cm.set_perspective(70, 1.5f, 0.5f, 50);
	CameraMatrix before = cm;

	QuietReports quiet;
	ReportCapture capture;
	// Each call breaks one range: equal left and right, top below bottom, then equal near and far.
	// Equality is refused as well, since the extent is a divisor.
	cm.set_frustum(1, 1, -1, 1, 1, 2);
	cm.set_frustum(-1, 1, 1, -1, 1, 2);
	cm.set_frustum(-1, 1, -1, 1, 2, 2);
	EXPECT_EQ(memcmp(before.matrix, cm.matrix, sizeof(cm.matrix)), 0);
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.reports[0].error, "Condition \"p_right <= p_left\" is true.");
	EXPECT_EQ(capture.reports[1].error, "Condition \"p_top <= p_bottom\" is true.");
	EXPECT_EQ(capture.reports[2].error, "Condition \"p_far <= p_near\" is true.");
	EXPECT_EQ(capture.reports[0].function, "set_frustum");
	EXPECT_EQ(capture.reports[0].file, "core/math/camera_matrix");
}

TEST(CameraMatrix, EndpointsAndExtents) {
	CameraMatrix cm;
	cm.set_perspective(90, 1, 1, 3);
	Vector3 points[8];
	ASSERT_TRUE(cm.get_endpoints(Transform(), points));
	// Entries 4 to 7 are the near corners and 0 to 3 the far ones. At 90 degrees the half width
	// equals the distance, so it is 1 on the near plane.
	for (int i = 4; i < 8; i++) {
		EXPECT_NEAR(points[i].z, -1.0f, 1e-5f) << i;
		EXPECT_NEAR(Math::abs(points[i].x), 1.0f, 1e-5f) << i;
	}
	for (int i = 0; i < 4; i++) {
		EXPECT_NEAR(points[i].z, -3.0f, 1e-4f) << i;
	}
	EXPECT_LT(points[4].x, 0); // near, left, top
	EXPECT_GT(points[4].y, 0);
	Vector2 half = cm.near_plane_half_extents();
	EXPECT_NEAR(half.x, 1.0f, 1e-5f);
	EXPECT_NEAR(half.y, 1.0f, 1e-5f);

	Transform moved(Basis(), Vector3(0, 0, 10));
	ASSERT_TRUE(cm.get_endpoints(moved, points));
	// The corners follow the camera transform: -1 in camera space plus 10 gives 9.
	EXPECT_NEAR(points[4].z, 9.0f, 1e-5f);

	QuietReports quiet;
	ReportCapture capture;
	CameraMatrix flat;
	// A zero matrix yields planes without a common point, so no corner can be computed. The corner
	// query reports this, while the half extents come back as zero.
	memset(flat.matrix, 0, sizeof(flat.matrix));
	EXPECT_FALSE(flat.get_endpoints(Transform(), points));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!res\" is true. Returned: false");
	EXPECT_EQ(capture.last().function, "get_endpoints");
	EXPECT_EQ(flat.near_plane_half_extents(), Vector2());
}

TEST(CameraMatrix, OrthogonalAndPlanes) {
	CameraMatrix cm;
	// Size 4 is the full height, and the aspect of 2 makes the width 8, so the edges lie at 4 and
	// 2 from the centre.
	cm.set_orthogonal(4, 2, 1, 11);
	EXPECT_EQ(cm.matrix[0][0], 2.0f / 8.0f);
	EXPECT_EQ(cm.matrix[1][1], 2.0f / 4.0f);
	EXPECT_NEAR(cm.get_z_near(), 1.0f, 1e-6f);
	EXPECT_NEAR(cm.get_z_far(), 11.0f, 1e-5f);

	Plane planes[6];
	cm.get_frustum_planes(Transform(), planes);
	// The normal points back towards the camera and d is -1, which places the plane at z = -1.
	EXPECT_TRUE(planes[CameraMatrix::PLANE_NEAR].is_equal_approx(Plane(0, 0, 1, -1)));
	EXPECT_TRUE(planes[CameraMatrix::PLANE_FAR].is_equal_approx(Plane(0, 0, -1, 11)));
	EXPECT_TRUE(planes[CameraMatrix::PLANE_LEFT].is_equal_approx(Plane(-1, 0, 0, 4)));
	EXPECT_TRUE(planes[CameraMatrix::PLANE_TOP].is_equal_approx(Plane(0, 1, 0, 2)));
	EXPECT_TRUE(planes[CameraMatrix::PLANE_RIGHT].is_equal_approx(Plane(1, 0, 0, 4)));
	EXPECT_TRUE(planes[CameraMatrix::PLANE_BOTTOM].is_equal_approx(Plane(0, -1, 0, 2)));

	// The right, top, far corner must land on (1, 1, 1) in clip space, with w left at 1 because
	// this projection has no perspective.
	Plane p = cm.xform4(Plane(4, 2, -11, 1));
	EXPECT_NEAR(p.normal.x, 1.0f, 1e-6f);
	EXPECT_NEAR(p.normal.y, 1.0f, 1e-6f);
	EXPECT_NEAR(p.normal.z, 1.0f, 1e-5f);
	EXPECT_EQ(p.d, 1.0f);
}

TEST(CameraMatrix, FrustumPlanesInWorldSpace) {
	CameraMatrix cm;
	cm.set_perspective(90, 1, 1, 3);
	Transform camera(Basis(), Vector3(0, 0, 5));
	Vector<Plane> planes = cm.frustum_planes(camera);
	ASSERT_EQ(planes.size(), 6);
	// The camera sits at z = 5 and looks down, so near is at z = 4 and far at z = 2; the far
	// normal is negative, hence d = -2.
	EXPECT_TRUE(planes[CameraMatrix::PLANE_NEAR].is_equal_approx(Plane(0, 0, 1, 4)));
	EXPECT_TRUE(planes[CameraMatrix::PLANE_FAR].is_equal_approx(Plane(0, 0, -1, -2)));
	// Points inside the frustum lie behind every plane.
	Vector3 inside(0.1f, -0.2f, 3);
	for (int i = 0; i < 6; i++) {
		EXPECT_LT(planes[i].distance_to(inside), 0) << i;
	}
}
