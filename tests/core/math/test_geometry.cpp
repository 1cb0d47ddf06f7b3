/*
 * Checks the 2D and 3D geometry helpers against small shapes whose answers can be worked out by
 * hand. The clipping tests cover polygon booleans, polyline cuts and offsets, all of which run on
 * scaled integer coordinates and refuse values that do not fit. The later tests cover convex
 * parts, plane corners, hulls, Delaunay triangles and intersection queries. Where a result may
 * start at any corner or run either way, the tests compare point sets or absolute areas; where the
 * order is part of the contract, they compare exact lists.
 */
#include "core/math/geometry.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Counter-clockwise from the corner with the smallest coordinates. Tests that compare exact lists
// rely on this order.
Vector<Point2> square(real_t p_x, real_t p_y, real_t p_size) {
	return { Point2(p_x, p_y), Point2(p_x + p_size, p_y), Point2(p_x + p_size, p_y + p_size), Point2(p_x, p_y + p_size) };
}

// Same points in any cyclic order and direction: the library picks where an
// output path starts.
bool same_points(const Vector<Point2> &p_a, const Vector<Point2> &p_b) {
	// The loop below looks up points of p_a in p_b and not the reverse, so the sizes have to agree
	// first.
	if (p_a.size() != p_b.size()) {
		return false;
	}
	for (int i = 0; i < p_a.size(); i++) {
		if (!p_b.has(p_a[i])) {
			return false;
		}
	}
	return true;
}

// Shoelace formula: positive for counter-clockwise input, negative for clockwise. Callers take the
// absolute value when the direction of a result is open.
real_t area(const Vector<Point2> &p_polygon) {
	real_t sum = 0;
	for (int i = 0; i < p_polygon.size(); i++) {
		const Point2 &a = p_polygon[i];
		const Point2 &b = p_polygon[(i + 1) % p_polygon.size()];
		sum += a.x * b.y - b.x * a.y;
	}
	return sum * 0.5f;
}

} // namespace

TEST(GeometryClipping, ScalingTruncatesTowardZero) {
	// Coordinates are multiplied by 100000 and cut to integers. 0.000019 becomes 1.9 and then 1,
	// where rounding would give 2; -1.9 becomes -1, where flooring would give -2. Merging with an
	// empty polygon sends the shape through this conversion and back.
	Vector<Point2> poly = { Point2(0.000019f, 0), Point2(1, 0), Point2(1, 1), Point2(-0.000019f, 1) };
	Vector<Vector<Point2>> out = Geometry::merge_polygons_2d(poly, Vector<Point2>());
	ASSERT_EQ(out.size(), 1);
	const real_t unit = 1.0f / 100000.0f;
	EXPECT_TRUE(out[0].has(Point2(unit, 0))) << "0.000019 becomes 1 unit";
	EXPECT_TRUE(out[0].has(Point2(-unit, 1))) << "-0.000019 becomes -1 unit";

	// A zero offset gives the polygon back, apart from the scaling.
	Vector<Vector<Point2>> same = Geometry::offset_polygon_2d(square(0, 0, 2), 0, Geometry::JOIN_SQUARE);
	ASSERT_EQ(same.size(), 1);
	EXPECT_TRUE(same_points(same[0], square(0, 0, 2)));
}

TEST(GeometryClipping, BooleanOperations) {
	Vector<Vector<Point2>> merged = Geometry::merge_polygons_2d(square(0, 0, 2), square(1, 1, 2));
	ASSERT_EQ(merged.size(), 1);
	// Two squares of area 4 that share a unit square cover 4 + 4 - 1 = 7.
	EXPECT_FLOAT_EQ(std::fabs(area(merged[0])), 7.0f);
	EXPECT_EQ(Geometry::merge_polygons_2d(square(0, 0, 1), square(5, 5, 1)).size(), 2);

	// The clipped square lies wholly inside the other one, so nothing is left.
	EXPECT_EQ(Geometry::clip_polygons_2d(square(1, 1, 1), square(0, 0, 4)).size(), 0);
	Vector<Vector<Point2>> ring = Geometry::clip_polygons_2d(square(0, 0, 4), square(1, 1, 1));
	// A hole comes back as a second path next to the outline. Which of the two is first is left
	// open, so both places are tried below.
	ASSERT_EQ(ring.size(), 2);
	EXPECT_TRUE(same_points(ring[0], square(0, 0, 4)) || same_points(ring[1], square(0, 0, 4)));
	EXPECT_TRUE(same_points(ring[0], square(1, 1, 1)) || same_points(ring[1], square(1, 1, 1)));

	Vector<Vector<Point2>> inter = Geometry::intersect_polygons_2d(square(0, 0, 2), square(1, 1, 2));
	ASSERT_EQ(inter.size(), 1);
	EXPECT_TRUE(same_points(inter[0], square(1, 1, 1)));
	// Leaving out the shared unit square splits the union into two L-shaped pieces.
	EXPECT_EQ(Geometry::exclude_polygons_2d(square(0, 0, 2), square(1, 1, 2)).size(), 2);

	// An unknown operation is a union.
	EXPECT_EQ(Geometry::polygon_operation_2d(Geometry::PolyOperation(9), square(0, 0, 2), square(1, 1, 2)).size(), 1);
	// Paths the library cannot use take no part.
	EXPECT_EQ(Geometry::intersect_polygons_2d(Vector<Point2>(), square(0, 0, 1)).size(), 0);
	// Two points enclose no area, so just the square comes back.
	EXPECT_EQ(Geometry::merge_polygons_2d({ Point2(0, 0), Point2(1, 1) }, square(3, 3, 1)).size(), 1);
}

TEST(GeometryClipping, PolylineAgainstPolygon) {
	Vector<Point2> line = { Point2(0.5f, 0.5f), Point2(2, 0.5f) };
	Vector<Vector<Point2>> inside = Geometry::intersect_polyline_with_polygon_2d(line, square(0, 0, 1));
	ASSERT_EQ(inside.size(), 1);
	// The line leaves the square at x = 1. That crossing point becomes the end of the inner piece
	// and the start of the outer one.
	EXPECT_TRUE(same_points(inside[0], { Point2(0.5f, 0.5f), Point2(1, 0.5f) }));
	Vector<Vector<Point2>> outside = Geometry::clip_polyline_with_polygon_2d(line, square(0, 0, 1));
	ASSERT_EQ(outside.size(), 1);
	EXPECT_TRUE(same_points(outside[0], { Point2(1, 0.5f), Point2(2, 0.5f) }));
}

TEST(GeometryClipping, Offsets) {
	Vector<Vector<Point2>> grown = Geometry::offset_polygon_2d(square(0, 0, 2), 1, Geometry::JOIN_MITER);
	ASSERT_EQ(grown.size(), 1);
	// Mitred joins keep the corners sharp, so growing by 1 on each side turns a side of 2 into a
	// side of 4.
	EXPECT_TRUE(same_points(grown[0], square(-1, -1, 4)));
	// Shrinking by 2 moves the edges of a square of side 2 past each other, and nothing remains.
	EXPECT_EQ(Geometry::offset_polygon_2d(square(0, 0, 2), -2, Geometry::JOIN_MITER).size(), 0);

	// Unknown join and end values fall back to square joins, closed polygon.
	Vector<Vector<Point2>> fallback = Geometry::polygon_offset_2d(square(0, 0, 2), 1, Geometry::PolyJoinType(7), Geometry::PolyEndType(7));
	Vector<Vector<Point2>> square_join = Geometry::offset_polygon_2d(square(0, 0, 2), 1, Geometry::JOIN_SQUARE);
	// Both results come from the same settings in the end, so even the order of points must agree.
	EXPECT_EQ(fallback, square_join);

	Vector<Vector<Point2>> capsule = Geometry::offset_polyline_2d({ Point2(0, 0), Point2(4, 0) }, 1, Geometry::JOIN_ROUND, Geometry::END_BUTT);
	ASSERT_EQ(capsule.size(), 1);
	// Butt ends stop at x = 0 and x = 4, without a cap beyond them. The round join has no effect,
	// as a two-point line has no inner corner.
	EXPECT_TRUE(same_points(capsule[0], { Point2(0, -1), Point2(4, -1), Point2(4, 1), Point2(0, 1) }));

	ReportCapture capture;
	QuietReports quiet;
	// The closed-polygon end type makes no sense for an open line, so the call is reported and
	// gives an empty result.
	EXPECT_EQ(Geometry::offset_polyline_2d(square(0, 0, 2), 1, Geometry::JOIN_SQUARE, Geometry::END_POLYGON).size(), 0);
	ASSERT_EQ(capture.count(), 1u);
	// The report quotes the condition and the returned expression as written in the source, so
	// rewording either of them there changes this string.
	EXPECT_EQ(capture.last().error, "Condition \"p_end_type == END_POLYGON\" is true. Returned: Vector<Vector<Point2> >()");
	EXPECT_EQ(capture.last().function, "offset_polyline_2d");
	EXPECT_EQ(capture.last().file, "core/math/geometry");
}

TEST(GeometryClipping, RefusesCoordinatesOutsideLibraryRange) {
	ReportCapture capture;
	QuietReports quiet;
	// Comparisons with NaN are false, so a range check that asks whether a value is too large
	// would let it through. NaN needs a check that fails unless the value is in range.
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();

	// 1e15 times the scale of 100000 is 1e20, beyond the 9.2e18 that a signed 64-bit integer
	// holds.
	EXPECT_EQ(Geometry::merge_polygons_2d({ Point2(0, 0), Point2(1e15f, 0), Point2(0, 1) }, square(0, 0, 1)).size(), 0);
	EXPECT_EQ(Geometry::clip_polyline_with_polygon_2d(square(0, 0, 1), { Point2(nan, 0), Point2(1, 0), Point2(0, 1) }).size(), 0);
	EXPECT_EQ(Geometry::offset_polygon_2d({ Point2(inf, 0), Point2(1, 0), Point2(0, 1) }, 1, Geometry::JOIN_SQUARE).size(), 0);
	// The offset distance is scaled like a coordinate, so it has to pass the range check as well.
	EXPECT_EQ(Geometry::offset_polygon_2d(square(0, 0, 1), 1e15f, Geometry::JOIN_SQUARE).size(), 0);
	// In range on input, beyond it once offset: the library throws inside.
	EXPECT_EQ(Geometry::offset_polygon_2d(square(3e13f, 3e13f, 1e13f), 2e13f, Geometry::JOIN_SQUARE).size(), 0);
	// The five refused calls raise one report each. In the last one the corners reach about 4e13,
	// or 4e18 once scaled, and the offset pushes them to about 6e18. The exception this causes
	// inside the library must end in a report and not escape.
	EXPECT_EQ(capture.count(), 5u);
	for (const ReportCapture::Report &r : capture.reports) {
		EXPECT_EQ(r.file, "core/math/geometry");
		EXPECT_EQ(r.error, "Method failed. Returning: Vector<Vector<Point2> >()");
	}
}

TEST(Geometry, DecomposeInConvex) {
	Vector<Vector<Vector2>> parts = Geometry::decompose_polygon_in_convex({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1), Vector2(1, 2), Vector2(0, 2) });
	// The L shape has one inward corner, at (1, 1). One cut from there to (0, 0) is enough to make
	// both parts convex, and both parts contain these two points.
	ASSERT_EQ(parts.size(), 2);
	EXPECT_EQ(parts[0], Vector<Vector2>({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1) }));
	EXPECT_EQ(parts[1], Vector<Vector2>({ Vector2(0, 2), Vector2(0, 0), Vector2(1, 1), Vector2(1, 2) }));

	// Clockwise convex input comes back as one counter-clockwise part.
	Vector<Vector<Vector2>> one = Geometry::decompose_polygon_in_convex({ Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) });
	ASSERT_EQ(one.size(), 1);
	// Reversing the input order gives the points of square() from the same start, so the lists can
	// be compared directly.
	EXPECT_EQ(one[0], square(0, 0, 1));

	Vector<Vector<Vector2>> empty = Geometry::decompose_polygon_in_convex(Vector<Vector2>());
	// Empty input gives one empty part, not an empty list, so callers cannot take a non-empty
	// result to mean there are points.
	ASSERT_EQ(empty.size(), 1);
	EXPECT_TRUE(empty[0].empty());
}

TEST(Geometry, ConvexPointsFromPlanes) {
	// A point is inside when its dot product with the normal is at most the plane's distance. The
	// pairs x <= 1 and -x <= 0, and likewise for y and z, enclose the unit cube.
	const Plane cube[6] = { Plane(1, 0, 0, 1), Plane(-1, 0, 0, 0), Plane(0, 1, 0, 1), Plane(0, -1, 0, 0), Plane(0, 0, 1, 1), Plane(0, 0, -1, 0) };
	Vector<Vector3> corners = Geometry::convex_points_from_planes(cube, 6);
	// Six planes form 20 triples. Twelve of them contain two parallel faces and meet in no single
	// point, which leaves the eight corners.
	ASSERT_EQ(corners.size(), 8);
	for (int i = 0; i < 8; i++) {
		// find returns the first match, so it differs from i as soon as an equal corner was stored
		// earlier.
		EXPECT_EQ(corners.find(corners[i]), i) << "corner appended once";
		for (int a = 0; a < 3; a++) {
			EXPECT_TRUE(corners[i][a] == 0 || corners[i][a] == 1);
		}
	}
	// Triples are visited from the last plane down: the first corner is
	// where planes 5, 4 and 3 meet.
	EXPECT_EQ(corners[0], Vector3(0, 0, 0));

	// A corner needs three planes, so two planes give none, and a count of zero allows a null
	// array.
	EXPECT_EQ(Geometry::convex_points_from_planes(cube, 2).size(), 0);
	EXPECT_EQ(Geometry::convex_points_from_planes(nullptr, 0).size(), 0);
	// All three normals lie in the xy plane, so the planes share the whole z axis and have no
	// single meeting point.
	const Plane sheaf[3] = { Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(Vector3(1, 1, 0).normalized(), 0) };
	EXPECT_EQ(Geometry::convex_points_from_planes(sheaf, 3).size(), 0);
	// A corner exactly on a fourth plane stays.
	const Plane touching[4] = { Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(0, 0, 1, 0), Plane(Vector3(1, 1, 1).normalized(), 0) };
	// The tilted plane also passes through the origin. The outside test therefore needs some
	// tolerance, or rounding could drop the corner where the three axis planes meet.
	Vector<Vector3> apex = Geometry::convex_points_from_planes(touching, 4);
	EXPECT_TRUE(apex.has(Vector3(0, 0, 0)));
}

TEST(Geometry, ConvexHull2D) {
	Vector<Point2> hull = Geometry::convex_hull_2d({ Point2(1, 1), Point2(0, 0), Point2(2, 0), Point2(1, 0), Point2(2, 2), Point2(0, 2), Point2(2, 2) });
	// The hull runs counter-clockwise from the leftmost point and repeats it at the end to close
	// the loop. The inner point (1, 1), the point (1, 0) on an edge and the duplicate (2, 2) are
	// dropped.
	EXPECT_EQ(hull, Vector<Point2>({ Point2(0, 0), Point2(2, 0), Point2(2, 2), Point2(0, 2), Point2(0, 0) }));
	EXPECT_EQ(Geometry::convex_hull_2d({ Point2(3, 1), Point2(1, 1) }), Vector<Point2>({ Point2(1, 1), Point2(3, 1), Point2(1, 1) }));
	// A single point is returned as it is, without the closing repeat that two points already get.
	EXPECT_EQ(Geometry::convex_hull_2d({ Point2(3, 1) }), Vector<Point2>({ Point2(3, 1) }));
	EXPECT_TRUE(Geometry::convex_hull_2d(Vector<Point2>()).empty());
}

TEST(Geometry, DelaunayTriangles) {
	// The last point is at 1.1 and not 1 because the corners of an exact square lie on one circle,
	// and then either diagonal would be valid. Here it falls outside the circle through the other
	// three: its squared distance from (0.5, 0.5) is 0.61 against 0.5.
	Vector<Vector2> pts = { Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1.1f) };
	Vector<Geometry::DelaunayTriangle> tris = Geometry::delaunay_triangles_2d(pts);
	ASSERT_EQ(tris.size(), 2);
	real_t total = 0;
	for (int i = 0; i < tris.size(); i++) {
		EXPECT_FALSE(tris[i].bad);
		const Vector2 &a = pts[tris[i].points[0]];
		const Vector2 &b = pts[tris[i].points[1]];
		const Vector2 &c = pts[tris[i].points[2]];
		total += std::fabs((b - a).cross(c - a)) * 0.5f;
	}
	// The four points form a trapezoid of width 1 with sides 1 and 1.1, so its area is 1.05. A gap
	// or an overlap between the triangles would change the sum.
	EXPECT_NEAR(total, 1.05f, 1e-5);
	EXPECT_EQ(Geometry::triangulate_delaunay_2d(pts).size(), 6);
	EXPECT_TRUE(Geometry::delaunay_triangles_2d(Vector<Vector2>()).empty());
}

TEST(Geometry, PolygonPredicates) {
	Vector<Vector2> tri = { Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) };
	EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(1, 1), tri));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(5, 5), tri));
	// A corner of the polygon counts as inside. The two-point case after it is refused even though
	// the point is one of its ends, because fewer than three points make no polygon.
	EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(0, 0), tri));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(0, 0), { Vector2(0, 0), Vector2(1, 1) }));

	EXPECT_FALSE(Geometry::is_polygon_clockwise(square(0, 0, 1)));
	EXPECT_TRUE(Geometry::is_polygon_clockwise({ Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) }));
	// Two points have no winding, and the answer is then false.
	EXPECT_FALSE(Geometry::is_polygon_clockwise({ Vector2(1, 0), Vector2(0, 0) }));
}

TEST(Geometry, SegmentIntersectsSegment2D) {
	Vector2 hit(9, 9);
	// A first segment of zero length gives no hit, even though its point lies on the other
	// segment.
	EXPECT_FALSE(Geometry::segment_intersects_segment_2d(Vector2(1, 1), Vector2(1, 1), Vector2(0, 0), Vector2(2, 2), &hit));
	// The second segment comes from below and ends on the line. Its ends fall on different sides
	// because zero counts as non-negative, so the touch is a hit.
	ASSERT_TRUE(Geometry::segment_intersects_segment_2d(Vector2(0, 0), Vector2(1, 0), Vector2(1, -1), Vector2(1, 0), &hit));
	EXPECT_EQ(hit, Vector2(1, 0));
	// An end exactly on the line counts on the non-negative side.
	EXPECT_FALSE(Geometry::segment_intersects_segment_2d(Vector2(0, 0), Vector2(1, 0), Vector2(1, 0), Vector2(1, 1), &hit));
	// The second segment crosses the line of the first at x = 2, past its end at x = 1. The result
	// pointer may be left out.
	EXPECT_FALSE(Geometry::segment_intersects_segment_2d(Vector2(0, 0), Vector2(1, 0), Vector2(2, -1), Vector2(2, 1)));
	ASSERT_TRUE(Geometry::segment_intersects_segment_2d(Vector2(0, 0), Vector2(2, 2), Vector2(0, 2), Vector2(2, 0), &hit));
	EXPECT_EQ(hit, Vector2(1, 1));
}

TEST(Geometry, ClosestPointToSegment) {
	const Vector2 seg2[2] = { Vector2(0, 0), Vector2(2, 0) };
	EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(Vector2(1, 5), seg2), Vector2(1, 0));
	// The projection is clamped to the segment: x = -3 falls back to the start, and x = 7 in the
	// next check to the end.
	EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(Vector2(-3, 1), seg2), Vector2(0, 0));
	EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(Vector2(7, 1), seg2), Vector2(2, 0));
	// With both ends equal the squared length is zero. The function must return that point before
	// it divides by the length.
	const Vector2 dot2[2] = { Vector2(3, 3), Vector2(3, 3) };
	EXPECT_EQ(Geometry::get_closest_point_to_segment_2d(Vector2(0, 0), dot2), Vector2(3, 3));

	const Vector3 seg3[2] = { Vector3(0, 0, 0), Vector3(0, 0, 4) };
	EXPECT_EQ(Geometry::get_closest_point_to_segment(Vector3(1, 1, 1), seg3), Vector3(0, 0, 1));
	EXPECT_EQ(Geometry::get_closest_point_to_segment(Vector3(1, 1, 9), seg3), Vector3(0, 0, 4));
	const Vector3 dot3[2] = { Vector3(1, 2, 3), Vector3(1, 2, 3) };
	EXPECT_EQ(Geometry::get_closest_point_to_segment(Vector3(0, 0, 0), dot3), Vector3(1, 2, 3));
}

TEST(Geometry, SegmentIntersectsSphere) {
	Vector3 hit, normal;
	ASSERT_TRUE(Geometry::segment_intersects_sphere(Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 1, &hit, &normal));
	// The line crosses the sphere at x = -1 and x = 1. The crossing nearer to the start is
	// reported, with the normal pointing outwards.
	EXPECT_TRUE(hit.is_equal_approx(Vector3(-1, 0, 0)));
	EXPECT_TRUE(normal.is_equal_approx(Vector3(-1, 0, 0)));
	EXPECT_FALSE(Geometry::segment_intersects_sphere(Vector3(-5, 2, 0), Vector3(5, 2, 0), Vector3(0, 0, 0), 1));
	// The line would reach the sphere, but the segment ends at x = -3. A zero-length segment is no
	// hit either, even at the centre.
	EXPECT_FALSE(Geometry::segment_intersects_sphere(Vector3(-5, 0, 0), Vector3(-3, 0, 0), Vector3(0, 0, 0), 1));
	EXPECT_FALSE(Geometry::segment_intersects_sphere(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), 1));
}

TEST(Geometry, SegmentIntersectsCylinder) {
	struct Case {
		Vector3 from, to;
		int axis;
		bool hits;
		Vector3 point, normal;
	};
	// Radius 1, height 4.
	const Case cases[] = {
		{ Vector3(-5, 0, 0), Vector3(5, 0, 0), 2, true, Vector3(-1, 0, 0), Vector3(-1, 0, 0) },
		{ Vector3(0, 0, 9), Vector3(0, 0, -9), 2, true, Vector3(0, 0, 2), Vector3(0, 0, 1) },
		{ Vector3(0, 9, 0), Vector3(0, -9, 0), 1, true, Vector3(0, 2, 0), Vector3(0, 1, 0) },
		{ Vector3(0, 0, -5), Vector3(0, 0, 5), 1, true, Vector3(0, 0, -1), Vector3(0, 0, -1) },
		{ Vector3(-5, 0, 3), Vector3(5, 0, 3), 2, false, Vector3(), Vector3() },
		{ Vector3(-5, 2, 0), Vector3(5, 2, 0), 2, false, Vector3(), Vector3() },
		{ Vector3(1, 1, 1), Vector3(1, 1, 1), 2, false, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		Vector3 hit, normal;
		// The cylinder is centred on the origin, so with height 4 its caps lie at -2 and 2 along
		// the chosen axis, where 1 is y and 2 is z. A segment falling from z = 9 therefore hits at
		// z = 2 with the cap normal (0, 0, 1), while one at z = 3 passes over it.
		bool hits = Geometry::segment_intersects_cylinder(c.from, c.to, 4, 1, &hit, &normal, c.axis);
		ASSERT_EQ(hits, c.hits) << c.from.x << " " << c.from.y << " " << c.from.z;
		// The point and the normal are compared just for hits; the expected values of the other
		// cases are placeholders.
		if (hits) {
			EXPECT_TRUE(hit.is_equal_approx(c.point)) << hit.x << " " << hit.y << " " << hit.z;
			EXPECT_TRUE(normal.is_equal_approx(c.normal)) << normal.x << " " << normal.y << " " << normal.z;
		}
	}

	ReportCapture capture;
	QuietReports quiet;
	// Valid axes are 0 to 2. The index 3 is reported and answered with false, and the null outputs
	// show that both results are optional.
	EXPECT_FALSE(Geometry::segment_intersects_cylinder(Vector3(-5, 0, 0), Vector3(5, 0, 0), 4, 1, nullptr, nullptr, 3));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Index p_cylinder_axis = 3 is out of bounds (3 = 3).");
}

TEST(Geometry, SegmentIntersectsTriangle) {
	const Vector3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
	Vector3 hit;
	// The segment falls from z = 1 to z = -1 and meets the triangle's plane halfway, at z = 0. The
	// misses below each break one condition: reaching the plane, landing inside the edges, or not
	// running parallel.
	ASSERT_TRUE(Geometry::segment_intersects_triangle(Vector3(0.5f, 0.5f, 1), Vector3(0.5f, 0.5f, -1), a, b, c, &hit));
	EXPECT_TRUE(hit.is_equal_approx(Vector3(0.5f, 0.5f, 0)));
	EXPECT_FALSE(Geometry::segment_intersects_triangle(Vector3(0.5f, 0.5f, 1), Vector3(0.5f, 0.5f, 0.5f), a, b, c)) << "ends short";
	EXPECT_FALSE(Geometry::segment_intersects_triangle(Vector3(3, 3, 1), Vector3(3, 3, -1), a, b, c)) << "outside";
	EXPECT_FALSE(Geometry::segment_intersects_triangle(Vector3(0, 0, 1), Vector3(1, 0, 1), a, b, c)) << "parallel";
}
