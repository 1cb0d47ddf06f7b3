/*
 * Builds convex hulls from small known shapes, a pseudo-random cloud and degenerate input, then
 * checks faces, edges and error codes. Simple shapes are compared by count or exact order; the
 * cube variants and the cloud also go through a shared check of general hull properties. Face and
 * edge indices refer to the input points, since the hull keeps the vertices in input order,
 * including those no face uses.
 */
#include "core/math/quick_hull.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Bits 0, 1 and 2 of the index give x, y and z, so corner 5 is (1, 0, 1).
Vector<Vector3> cube_corners() {
	Vector<Vector3> points;
	for (int i = 0; i < 8; i++) {
		points.push_back(Vector3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
	}
	return points;
}

// Every face lies on its plane, no input point is farther above a face than
// the tolerance the builder drops points within, and the edges are unique,
// a < b, ordered by b then a.
void expect_closed_convex(const HullMeshData &p_hull, real_t p_over_tolerance = 1e-4f) {
	for (int i = 0; i < p_hull.faces.size(); i++) {
		const HullMeshData::Face &face = p_hull.faces[i];
		EXPECT_GE(face.indices.size(), 3);
		for (int j = 0; j < face.indices.size(); j++) {
			EXPECT_NEAR(face.plane.distance_to(p_hull.vertices[face.indices[j]]), 0, 1e-4) << "face " << i;
		}
		// Tests every vertex, also those no face refers to, so a point wrongly left outside the
		// hull is caught.
		for (int j = 0; j < p_hull.vertices.size(); j++) {
			EXPECT_LE(face.plane.distance_to(p_hull.vertices[j]), p_over_tolerance) << "face " << i << " point " << j;
		}
	}
	for (int i = 0; i < p_hull.edges.size(); i++) {
		const HullMeshData::Edge &e = p_hull.edges[i];
		EXPECT_LT(e.a, e.b);
		if (i > 0) {
			const HullMeshData::Edge &p = p_hull.edges[i - 1];
			// The strict order also rules out duplicates: (0, 2), (1, 2), (0, 3) passes, while a
			// repeated (1, 2) fails.
			EXPECT_TRUE(p.b < e.b || (p.b == e.b && p.a < e.a)) << i;
		}
	}
	// Euler: V - E + F = 2 over the vertices the faces use.
	Vector<int> used;
	for (int i = 0; i < p_hull.faces.size(); i++) {
		for (int j = 0; j < p_hull.faces[i].indices.size(); j++) {
			if (!used.has(p_hull.faces[i].indices[j])) {
				used.push_back(p_hull.faces[i].indices[j]);
			}
		}
	}
	// Counting the whole vertex array would break the sum, as it may hold inner points. A plain
	// cube gives 8 - 12 + 6 = 2.
	EXPECT_EQ(used.size() - p_hull.edges.size() + p_hull.faces.size(), 2);
}

} // namespace

TEST(QuickHull, TetrahedronExactOrder) {
	Vector<Vector3> points = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	HullMeshData hull;
	ASSERT_EQ(QuickHull::build(points, hull), OK);
	// Each loop's starting index and direction are fixed too, so a rotated loop fails even though
	// it describes the same face.
	const Vector<int> loops[4] = { { 0, 1, 2 }, { 1, 0, 3 }, { 0, 2, 3 }, { 2, 1, 3 } };
	ASSERT_EQ(hull.faces.size(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(hull.faces[i].indices, loops[i]) << i;
		// The coordinates sum to 0.75, below 1, so the point is inside and must lie under each
		// outward plane.
		EXPECT_LT(hull.faces[i].plane.distance_to(Vector3(0.25f, 0.25f, 0.25f)), 0) << "normal points out";
	}
	EXPECT_TRUE(hull.faces[3].plane.normal.is_equal_approx(Vector3(1, 1, 1).normalized()));
	// Sorted by the second index, then by the first.
	const int edges[6][2] = { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
	ASSERT_EQ(hull.edges.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(hull.edges[i].a, edges[i][0]) << i;
		EXPECT_EQ(hull.edges[i].b, edges[i][1]) << i;
	}
	EXPECT_EQ(hull.vertices, points);
}

TEST(QuickHull, CubeMergesCoplanarTriangles) {
	Vector<Vector3> points = cube_corners();
	HullMeshData hull;
	ASSERT_EQ(QuickHull::build(points, hull), OK);
	// Two triangles per side merge into one quad. Unmerged, there would be 12 faces and 18 edges.
	EXPECT_EQ(hull.faces.size(), 6);
	for (int i = 0; i < hull.faces.size(); i++) {
		EXPECT_EQ(hull.faces[i].indices.size(), 4) << i;
	}
	EXPECT_EQ(hull.edges.size(), 12);
	EXPECT_EQ(hull.vertices, points);
	expect_closed_convex(hull);

	// An inner point and a near-duplicate corner stay unreferenced.
	Vector<Vector3> extra = points;
	extra.push_back(Vector3(0.5f, 0.5f, 0.5f));
	extra.push_back(Vector3(1.00001f, 1, 1));
	HullMeshData same;
	ASSERT_EQ(QuickHull::build(extra, same), OK);
	ASSERT_EQ(same.faces.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(same.faces[i].indices.size(), 4);
		// Indices 8 and 9 are the two points appended above.
		EXPECT_FALSE(same.faces[i].indices.has(8));
		EXPECT_FALSE(same.faces[i].indices.has(9));
	}
	// Unused points remain in the array, 8 + 2, so indices still match the input.
	EXPECT_EQ(same.vertices.size(), 10);
}

TEST(QuickHull, CubeWithRaisedFaceCentre) {
	Vector<Vector3> points = cube_corners();
	// Only 0.05 above the top side, yet enough to count as a separate corner with index 8.
	points.push_back(Vector3(0.5f, 0.5f, 1.05f));
	HullMeshData hull;
	ASSERT_EQ(QuickHull::build(points, hull), OK);
	// The top quad gives way to four triangles around point 8: 5 + 4 = 9 faces, and 12 + 4 = 16
	// edges.
	ASSERT_EQ(hull.faces.size(), 9);
	int quads = 0, triangles = 0;
	for (int i = 0; i < hull.faces.size(); i++) {
		int n = hull.faces[i].indices.size();
		quads += n == 4;
		// Counts only triangles that touch the raised point, so a side left split in two wouldn't
		// pass as one of them.
		triangles += n == 3 && hull.faces[i].indices.has(8);
	}
	EXPECT_EQ(quads, 5);
	EXPECT_EQ(triangles, 4);
	EXPECT_EQ(hull.edges.size(), 16);
	expect_closed_convex(hull);
}

TEST(QuickHull, RandomCloudIsConvex) {
	Vector<Vector3> points;
	// A fixed seed gives the same cloud on each run.
	uint32_t seed = 12345;
	for (int i = 0; i < 300; i++) {
		Vector3 p;
		for (int a = 0; a < 3; a++) {
			// Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
			seed = seed * 1664525u + 1013904223u;
			// Keeps the top 24 bits, which a single-precision float holds exactly, and maps them
			// from [0, 1) to [-1, 1).
			p[a] = real_t(seed >> 8) / real_t(1 << 24) * 2.0f - 1.0f;
		}
		points.push_back(p);
	}
	HullMeshData hull;
	// The builder's tolerance here is about 0.003 * 6 = 0.018, so the check below allows 0.02
	// instead of the default.
	ASSERT_EQ(QuickHull::build(points, hull), OK);
	// Points up to 0.003 of the box's summed extents (about 2 x 3) above a
	// face count as on it.
	expect_closed_convex(hull, 0.02f);
}

TEST(QuickHull, RefusesInputWithoutVolume) {
	struct Case {
		const char *name;
		Vector<Vector3> points;
		Error expected;
		int reports;
	};
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	// The last column is the number of reports. Empty, single and repeated points fail silently;
	// distinct points on one line or plane report once; a NaN coordinate reports once and has its
	// own error code.
	const Case cases[] = {
		{ "no points", {}, ERR_CANT_CREATE, 0 },
		{ "one point", { Vector3(1, 2, 3) }, ERR_CANT_CREATE, 0 },
		{ "equal points", { Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3) }, ERR_CANT_CREATE, 0 },
		{ "collinear", { Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(3, 3, 3) }, ERR_CANT_CREATE, 1 },
		{ "coplanar", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(0.5f, 0.2f, 0) }, ERR_CANT_CREATE, 1 },
		{ "not finite", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, nan, 0), Vector3(0, 0, 1) }, ERR_INVALID_PARAMETER, 1 },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		QuietReports quiet;
		HullMeshData hull;
		// A marker vertex: if a failing build cleared or filled the result, the size check below
		// would notice.
		hull.vertices.push_back(Vector3(7, 7, 7));
		EXPECT_EQ(QuickHull::build(c.points, hull), c.expected) << c.name;
		EXPECT_EQ(int(capture.count()), c.reports) << c.name;
		for (const ReportCapture::Report &r : capture.reports) {
			EXPECT_EQ(r.function, "build");
			EXPECT_EQ(r.file, "core/math/quick_hull");
		}
		EXPECT_EQ(hull.vertices.size(), 1) << c.name << ": result untouched";
		EXPECT_TRUE(hull.faces.empty());
	}
}
