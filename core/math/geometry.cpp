/*
 * Pure geometry calculations that keep no state here between calls. The public polygon boolean and
 * offset entries are thin wrappers choosing an operation or end type for two workers, which scale
 * points to the clipping library's integers, run it inside a try block, and scale the result back.
 * Triangulation and convex partition hand the contour to their own helpers and turn a failure into
 * an empty result. The hull, Delaunay, closest-point, intersection and atlas code works directly
 * on the arguments. The point-in-polygon test is built on the 2D segment test, and the flat
 * Delaunay index list on the triangle list.
 */
#include "core/math/geometry.h"

#include "core/list.h"
#include "core/math/ear_clipper.h"
#include "core/math/polygon_partitioner.h"
#include "core/math/rect2.h"
#include "core/sort_array.h"

#include "clipper.hpp"

#include <cmath>

// Engine units to the polygon library's integer units and back.
#define SCALE_FACTOR 100000.0

namespace {

const char *const GEOMETRY_FILE = "core/math/geometry";
const char *const EMPTY_PATHS_TEXT = "Method failed. Returning: Vector<Vector<Point2> >()";

// Largest coordinate the polygon library accepts; it throws beyond it.
const double CLIPPER_MAX_COORD = double(ClipperLib::hiRange);

bool scaled_in_range(double p_value) {
	// The finite test comes first and covers NaN and infinity; the limit is inclusive, so a value
	// of exactly the maximum is accepted.
	return std::isfinite(p_value) && std::fabs(p_value) <= CLIPPER_MAX_COORD;
}

// Converts a point list, truncating toward zero; false when a coordinate
// cannot be represented.
bool to_clipper_path(const Vector<Point2> &p_points, ClipperLib::Path &r_path) {
	// On a false return r_path already has its full size but only the points before the bad one
	// are filled, so callers must drop it. With the scale of 100000, 1.5 becomes 150000, while
	// -0.000019 becomes -1.9 and truncates to -1.
	int n = p_points.size();
	const Point2 *r = p_points.ptr();
	r_path.resize(size_t(n));
	for (int i = 0; i < n; i++) {
		double x = double(r[i].x) * SCALE_FACTOR;
		double y = double(r[i].y) * SCALE_FACTOR;
		// The range check has to come before the casts below, because converting a double that
		// does not fit the integer type is undefined behaviour.
		if (!scaled_in_range(x) || !scaled_in_range(y)) {
			return false;
		}
		r_path[size_t(i)] = ClipperLib::IntPoint(ClipperLib::cInt(x), ClipperLib::cInt(y));
	}
	return true;
}

// Undoes the scaling path by path, keeping the order of paths and points. If an allocation fails
// partway, the paths already converted are dropped, so the caller sees either the whole result or
// an empty one.
Vector<Vector<Point2>> from_clipper_paths(const ClipperLib::Paths &p_paths) {
	Vector<Vector<Point2>> polypaths;
	if (polypaths.resize(int(p_paths.size())) != OK) {
		return Vector<Vector<Point2>>();
	}
	Vector<Point2> *out = polypaths.ptrw();
	for (size_t i = 0; i < p_paths.size(); i++) {
		const ClipperLib::Path &path = p_paths[i];
		Vector<Point2> polypath;
		if (polypath.resize(int(path.size())) != OK) {
			return Vector<Vector<Point2>>();
		}
		Point2 *w = polypath.ptrw();
		for (size_t j = 0; j < path.size(); j++) {
			w[j] = Point2(real_t(path[j].X) / real_t(SCALE_FACTOR), real_t(path[j].Y) / real_t(SCALE_FACTOR));
		}
		out[i] = polypath;
	}
	return polypaths;
}

} // namespace

Vector<Vector<Point2>> Geometry::merge_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
	return polygon_operation_2d(OPERATION_UNION, p_polygon_a, p_polygon_b);
}

Vector<Vector<Point2>> Geometry::clip_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
	return polygon_operation_2d(OPERATION_DIFFERENCE, p_polygon_a, p_polygon_b);
}

Vector<Vector<Point2>> Geometry::intersect_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
	return polygon_operation_2d(OPERATION_INTERSECTION, p_polygon_a, p_polygon_b);
}

Vector<Vector<Point2>> Geometry::exclude_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
	return polygon_operation_2d(OPERATION_XOR, p_polygon_a, p_polygon_b);
}

Vector<Vector<Point2>> Geometry::clip_polyline_with_polygon_2d(const Vector<Point2> &p_polyline, const Vector<Point2> &p_polygon) {
	// The final true marks the polyline as an open path, so its last point is not joined to its
	// first. The polygon is closed in either case.
	return polygon_operation_2d(OPERATION_DIFFERENCE, p_polyline, p_polygon, true);
}

Vector<Vector<Point2>> Geometry::intersect_polyline_with_polygon_2d(const Vector<Point2> &p_polyline, const Vector<Point2> &p_polygon) {
	return polygon_operation_2d(OPERATION_INTERSECTION, p_polyline, p_polygon, true);
}

Vector<Vector<Point2>> Geometry::offset_polygon_2d(const Vector<Point2> &p_polygon, real_t p_delta, PolyJoinType p_join_type) {
	return polygon_offset_2d(p_polygon, p_delta, p_join_type, END_POLYGON);
}

Vector<Vector<Point2>> Geometry::offset_polyline_2d(const Vector<Point2> &p_polygon, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type) {
	// A closed polygon end would treat the polyline as a filled outline. That case belongs to
	// offset_polygon_2d, so it is refused here; END_JOINED is the way to offset a closed line.
	if (p_end_type == END_POLYGON) {
		report_error("offset_polyline_2d", GEOMETRY_FILE, __LINE__, "Condition \"p_end_type == END_POLYGON\" is true. Returned: Vector<Vector<Point2> >()");
		return Vector<Vector<Point2>>();
	}
	return polygon_offset_2d(p_polygon, p_delta, p_join_type, p_end_type);
}

// Shared worker of the boolean entries: maps the operation to the library's enum, converts both
// inputs, clips, and converts back. An empty result can therefore mean either a failure, which is
// reported, or simply that nothing remains, for example when two disjoint polygons are
// intersected.
Vector<Vector<Point2>> Geometry::polygon_operation_2d(PolyOperation p_op, const Vector<Point2> &p_polypath_a, const Vector<Point2> &p_polypath_b, bool p_is_a_open) {
	using namespace ClipperLib;

	// The starting value also serves an operation outside the enum, which would match no case and
	// run as a union.
	ClipType op = ctUnion;
	switch (p_op) {
		case OPERATION_UNION:
			op = ctUnion;
			break;
		case OPERATION_DIFFERENCE:
			op = ctDifference;
			break;
		case OPERATION_INTERSECTION:
			op = ctIntersection;
			break;
		case OPERATION_XOR:
			op = ctXor;
			break;
	}

	Path path_a, path_b;
	if (!to_clipper_path(p_polypath_a, path_a) || !to_clipper_path(p_polypath_b, path_b)) {
		report_error("polygon_operation_2d", GEOMETRY_FILE, __LINE__, EMPTY_PATHS_TEXT, "A coordinate is not finite or too large for polygon clipping.");
		return Vector<Vector<Point2>>();
	}

	// The library reports its own failures by throwing; none may leave here.
	Paths paths;
	try {
		Clipper clp;
		// The library takes a closed flag, the opposite of p_is_a_open. Only the subject may be
		// open; the library refuses open clip paths.
		clp.AddPath(path_a, ptSubject, !p_is_a_open);
		clp.AddPath(path_b, ptClip, true);

		if (!p_is_a_open) {
			// With the even-odd rule the winding direction of the inputs does not matter, and an
			// area that a self-overlapping polygon covers twice counts as outside.
			clp.Execute(op, paths, pftEvenOdd, pftEvenOdd);
		} else {
			// The library returns open paths only through a PolyTree and throws if asked to put
			// them in a plain path list. The open paths are then pulled out of the tree into the
			// same list the closed case fills.
			PolyTree tree;
			clp.Execute(op, tree, pftEvenOdd, pftEvenOdd);
			OpenPathsFromPolyTree(tree, paths);
		}
	} catch (...) {
		// Catching everything also covers a failed allocation inside the library, so callers need
		// no handler of their own.
		report_error("polygon_operation_2d", GEOMETRY_FILE, __LINE__, EMPTY_PATHS_TEXT, "The polygon library failed on the input.");
		return Vector<Vector<Point2>>();
	}
	return from_clipper_paths(paths);
}

// Shared worker of the offset entries. The join and end styles are translated first, with square
// joins and a closed polygon as the fallback for values outside the enums.
Vector<Vector<Point2>> Geometry::polygon_offset_2d(const Vector<Point2> &p_polypath, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type) {
	using namespace ClipperLib;

	JoinType join = jtSquare;
	switch (p_join_type) {
		case JOIN_SQUARE:
			join = jtSquare;
			break;
		case JOIN_ROUND:
			join = jtRound;
			break;
		case JOIN_MITER:
			join = jtMiter;
			break;
	}

	EndType end = etClosedPolygon;
	switch (p_end_type) {
		case END_POLYGON:
			end = etClosedPolygon;
			break;
		case END_JOINED:
			end = etClosedLine;
			break;
		case END_BUTT:
			end = etOpenButt;
			break;
		case END_SQUARE:
			end = etOpenSquare;
			break;
		case END_ROUND:
			end = etOpenRound;
			break;
	}

	Path path;
	// The delta is a distance in engine units, so it needs the same scale as the points: 2.5
	// becomes 250000. It is range-checked together with them below.
	double delta = double(p_delta) * SCALE_FACTOR;
	if (!to_clipper_path(p_polypath, path) || !scaled_in_range(delta)) {
		report_error("polygon_offset_2d", GEOMETRY_FILE, __LINE__, EMPTY_PATHS_TEXT, "A coordinate or the delta is not finite or too large for polygon offsetting.");
		return Vector<Vector<Point2>>();
	}

	Paths paths;
	try {
		// Miter limit 2; arcs within 0.25 engine units of the true circle.
		ClipperOffset co(2.0, 0.25 * SCALE_FACTOR);
		co.AddPath(path, join, end);
		co.Execute(paths, delta);
	} catch (...) {
		report_error("polygon_offset_2d", GEOMETRY_FILE, __LINE__, EMPTY_PATHS_TEXT, "The polygon library failed on the input.");
		return Vector<Vector<Point2>>();
	}
	return from_clipper_paths(paths);
}

Vector<int> Geometry::triangulate_polygon(const Vector<Vector2> &p_polygon) {
	Vector<int> triangles;
	// The index list may have been partly filled when clipping fails, so a fresh empty vector is
	// returned instead of it.
	if (!EarClipper::triangulate(p_polygon, triangles)) {
		return Vector<int>();
	}
	return triangles;
}

Vector<Vector<Vector2>> Geometry::decompose_polygon_in_convex(const Vector<Point2> &p_polygon) {
	PartitionPoly input(p_polygon, false);
	// The winding is set to counter-clockwise before partitioning, so callers may pass the contour
	// in either direction.
	input.orient(PARTITION_CCW);

	List<PartitionPoly> in_polys;
	in_polys.push_back(input);

	List<PartitionPoly> out_polys;
	if (!PolygonPartitioner::convex_partition(in_polys, out_polys)) {
		report_error("decompose_polygon_in_convex", GEOMETRY_FILE, __LINE__, "Convex decomposing failed!");
		return Vector<Vector<Vector2>>();
	}

	Vector<Vector<Vector2>> decomp;
	if (decomp.resize(out_polys.size()) != OK) {
		return Vector<Vector<Vector2>>();
	}
	Vector<Vector2> *w = decomp.ptrw();
	int idx = 0;
	// The list and the vector have the same length, so idx stays in range and the parts keep the
	// order in which the partitioner produced them.
	for (const List<PartitionPoly>::Element *e = out_polys.front(); e; e = e->next()) {
		w[idx++] = e->get().points;
	}
	return decomp;
}

// Intersects each set of three planes and keeps the points that no other plane excludes. For the
// six planes of a cube there are 20 such sets; 12 contain a parallel pair and are skipped, and the
// other 8 give the corners. Where more than three planes meet, the same corner is added once per
// set, so the result can hold duplicates. The work grows with the fourth power of the plane count.
Vector<Vector3> Geometry::convex_points_from_planes(const Plane *p_planes, int p_plane_count) {
	Vector<Vector3> points;
	if (!p_planes || p_plane_count < 3) {
		return points;
	}

	// Keeping i > j > k visits each combination of three planes exactly once.
	for (int i = p_plane_count - 1; i >= 2; i--) {
		for (int j = i - 1; j >= 1; j--) {
			for (int k = j - 1; k >= 0; k--) {
				const Vector3 &n1 = p_planes[i].normal;
				const Vector3 &n2 = p_planes[j].normal;
				const Vector3 &n3 = p_planes[k].normal;

				// This triple product is zero when the planes have no single common point, such as
				// two parallel planes or three sharing a direction. Skipping small values also
				// guards the division below.
				real_t denom = n1.cross(n2).dot(n3);
				if (std::fabs(double(denom)) < 0.00001) {
					continue;
				}
				// Solves normal.dot(point) = d for the three planes at once. For the planes x = 1,
				// y = 2 and z = 3 the products reduce to the axes, the denominator is 1 in size,
				// and the point is (1, 2, 3).
				Vector3 point = (n2.cross(n3) * p_planes[i].d + n3.cross(n1) * p_planes[j].d + n1.cross(n2) * p_planes[k].d) / denom;

				bool excluded = false;
				for (int l = 0; l < p_plane_count; l++) {
					// The point lies on its own three planes by construction; testing them would
					// only expose it to rounding error.
					if (l == i || l == j || l == k) {
						continue;
					}
					if (double(p_planes[l].normal.dot(point) - p_planes[l].d) > 0.00001) {
						excluded = true;
						break;
					}
				}
				if (!excluded) {
					points.push_back(point);
				}
			}
		}
	}
	return points;
}

// Cross product of OA and OB; positive for a counter-clockwise turn.
static _FORCE_INLINE_ real_t turn(const Vector2 &p_o, const Vector2 &p_a, const Vector2 &p_b) {
	return (p_a.x - p_o.x) * (p_b.y - p_o.y) - (p_a.y - p_o.y) * (p_b.x - p_o.x);
}

// Sorts the points, then builds two chains, dropping each point that does not make a strict left
// turn. The square (0,0), (0,1), (1,0), (1,1) gives (0,0), (1,0), (1,1), (0,1), (0,0). The
// argument is taken by value, so the sort leaves the caller's points in their order. A single
// point comes back once, without the repeated end.
Vector<Point2> Geometry::convex_hull_2d(Vector<Point2> p_points) {
	int n = p_points.size();
	Vector<Point2> hull;
	// The lower chain adds at most n points and the upper at most n - 1, so 2 * n entries hold
	// both before the final resize trims them.
	if (n == 0 || hull.resize(2 * n) != OK) {
		return hull;
	}
	p_points.sort();
	const Point2 *p = p_points.ptr();
	Point2 *h = hull.ptrw();
	int k = 0;

	// Lower chain, then the upper chain back to the first point.
	for (int i = 0; i < n; i++) {
		// Using <= rather than < also removes points in the middle of a straight edge and repeated
		// points.
		while (k >= 2 && turn(h[k - 2], h[k - 1], p[i]) <= 0) {
			k--;
		}
		h[k++] = p[i];
	}
	// The limit t keeps the upper chain from popping the last point of the lower chain, which both
	// share. That point was already stored, so the walk starts at n - 2.
	for (int i = n - 2, t = k + 1; i >= 0; i--) {
		while (k >= t && turn(h[k - 2], h[k - 1], p[i]) <= 0) {
			k--;
		}
		h[k++] = p[i];
	}

	hull.resize(k);
	return hull;
}

namespace {

// An edge of the hole opened while inserting a point. Edges marked bad are shared by two removed
// triangles and get no new triangle.
struct DelaunayEdge {
	int edge[2] = { 0, 0 };
	bool bad = false;

	DelaunayEdge() {}
	DelaunayEdge(int p_a, int p_b) {
		edge[0] = p_a;
		edge[1] = p_b;
	}
};

// Finds the circumcentre from the corners and compares squared distances, which avoids square
// roots. For (0,0), (2,0), (0,2) both quotients are 2, halved to the centre (1,1), with squared
// radius 2. A point exactly on the circle counts as contained.
bool circum_circle_contains(const Vector<Vector2> &p_points, const Geometry::DelaunayTriangle &p_triangle, int p_vertex) {
	const Vector2 &p1 = p_points[p_triangle.points[0]];
	const Vector2 &p2 = p_points[p_triangle.points[1]];
	const Vector2 &p3 = p_points[p_triangle.points[2]];

	real_t ab = p1.x * p1.x + p1.y * p1.y;
	real_t cd = p2.x * p2.x + p2.y * p2.y;
	real_t ef = p3.x * p3.x + p3.y * p3.y;

	Vector2 circum(
			(ab * (p3.y - p2.y) + cd * (p1.y - p3.y) + ef * (p2.y - p1.y)) / (p1.x * (p3.y - p2.y) + p2.x * (p1.y - p3.y) + p3.x * (p2.y - p1.y)),
			(ab * (p3.x - p2.x) + cd * (p1.x - p3.x) + ef * (p2.x - p1.x)) / (p1.y * (p3.x - p2.x) + p2.y * (p1.x - p3.x) + p3.y * (p2.x - p1.x)));
	circum *= 0.5f;

	real_t r = p1.distance_squared_to(circum);
	real_t d = p_points[p_vertex].distance_squared_to(circum);
	return d <= r;
}

// Compares end positions, not indices, and accepts both directions, because two neighbouring
// triangles may list their common edge in opposite order.
bool edge_compare(const Vector<Vector2> &p_vertices, const DelaunayEdge &p_a, const DelaunayEdge &p_b) {
	const Vector2 &a0 = p_vertices[p_a.edge[0]];
	const Vector2 &a1 = p_vertices[p_a.edge[1]];
	const Vector2 &b0 = p_vertices[p_b.edge[0]];
	const Vector2 &b1 = p_vertices[p_b.edge[1]];
	return (a0.is_equal_approx(b0) && a1.is_equal_approx(b1)) || (a0.is_equal_approx(b1) && a1.is_equal_approx(b0));
}

} // namespace

// Adds the points one at a time: triangles whose circumcircle contains the new point are removed,
// and the outline of the hole is joined to that point. The helper corners get the indices from
// point_count upward, so real points keep the indices of the input. Fewer than three points give
// an empty result, since every triangle then uses a helper corner.
Vector<Geometry::DelaunayTriangle> Geometry::delaunay_triangles_2d(const Vector<Vector2> &p_points) {
	Vector<Vector2> points = p_points;
	int point_count = p_points.size();

	Rect2 rect;
	for (int i = 0; i < point_count; i++) {
		if (i == 0) {
			// The box starts at the first point; growing the default box instead would pull in the
			// origin.
			rect.position = p_points[i];
		} else {
			rect.expand_to(p_points[i]);
		}
	}

	real_t delta_max = MAX(rect.size.width, rect.size.height);
	Vector2 center = rect.position + rect.size * 0.5f;

	// A triangle far around every point; its corners are dropped at the end.
	points.push_back(Vector2(center.x - 20 * delta_max, center.y - delta_max));
	points.push_back(Vector2(center.x, center.y + 20 * delta_max));
	points.push_back(Vector2(center.x + 20 * delta_max, center.y - delta_max));

	Vector<DelaunayTriangle> triangles;
	triangles.push_back(DelaunayTriangle(point_count, point_count + 1, point_count + 2));

	for (int i = 0; i < point_count; i++) {
		Vector<DelaunayEdge> polygon;

		for (int j = 0; j < triangles.size(); j++) {
			if (circum_circle_contains(points, triangles[j], i)) {
				DelaunayTriangle &t = triangles.write[j];
				t.bad = true;
				polygon.push_back(DelaunayEdge(t.points[0], t.points[1]));
				polygon.push_back(DelaunayEdge(t.points[1], t.points[2]));
				polygon.push_back(DelaunayEdge(t.points[2], t.points[0]));
			}
		}

		for (int j = 0; j < triangles.size(); j++) {
			if (triangles[j].bad) {
				// Removal shifts the later triangles down by one, so j steps back to look at the
				// one that moved into this slot.
				triangles.remove(j);
				j--;
			}
		}

		// Edges shared by two removed triangles are inside the hole.
		for (int j = 0; j < polygon.size(); j++) {
			for (int k = j + 1; k < polygon.size(); k++) {
				if (edge_compare(points, polygon[j], polygon[k])) {
					polygon.write[j].bad = true;
					polygon.write[k].bad = true;
				}
			}
		}

		for (int j = 0; j < polygon.size(); j++) {
			if (polygon[j].bad) {
				continue;
			}
			// The edges left are the border of the hole; each forms a triangle with the new point,
			// which closes the hole again.
			triangles.push_back(DelaunayTriangle(polygon[j].edge[0], polygon[j].edge[1], i));
		}
	}

	for (int i = 0; i < triangles.size(); i++) {
		const DelaunayTriangle &t = triangles[i];
		// A triangle using even one helper corner goes, as its index would lie past the end of the
		// caller's points.
		if (t.points[0] >= point_count || t.points[1] >= point_count || t.points[2] >= point_count) {
			triangles.remove(i);
			i--;
		}
	}
	return triangles;
}

Vector<int> Geometry::triangulate_delaunay_2d(const Vector<Vector2> &p_points) {
	Vector<DelaunayTriangle> triangles = delaunay_triangles_2d(p_points);
	Vector<int> indices;
	if (triangles.empty() || indices.resize(3 * triangles.size()) != OK) {
		return Vector<int>();
	}
	int *w = indices.ptrw();
	for (int i = 0; i < triangles.size(); i++) {
		for (int j = 0; j < 3; j++) {
			// Triangle i fills entries 3 * i to 3 * i + 2.
			w[i * 3 + j] = triangles[i].points[j];
		}
	}
	return indices;
}

// Rotates and scales b into a frame based on a, checks that its ends lie on different sides of a,
// then finds where it crosses. For a from (0,0) to (4,0) and b from (1,-1) to (3,1), the ends
// become (0.25,-0.25) and (0.75,0.25), t is 0.5, and the hit is (2,0). r_result is written only on
// a hit and may be null.
bool Geometry::segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result) {
	Vector2 seg = p_to_a - p_from_a;
	real_t seg_len_sq = seg.dot(seg);
	// A zero-length a has no direction, and the division below would be by zero.
	if (seg_len_sq <= 0) {
		return false;
	}
	Vector2 norm = seg / seg_len_sq;

	// Both ends of b in a frame where a runs from (0, 0) to (1, 0).
	Vector2 c = p_from_b - p_from_a;
	Vector2 d = p_to_b - p_from_a;
	Vector2 cn(c.x * norm.x + c.y * norm.y, c.y * norm.x - c.x * norm.y);
	Vector2 dn(d.x * norm.x + d.y * norm.y, d.y * norm.x - d.x * norm.y);

	// Past this test one y is negative and the other is not, so dn.y - cn.y cannot be zero in the
	// division below. Parallel segments, including overlapping ones, end here as no hit.
	if ((cn.y < 0 && dn.y < 0) || (cn.y >= 0 && dn.y >= 0)) {
		return false;
	}

	real_t t = dn.x + (cn.x - dn.x) * dn.y / (dn.y - cn.y);
	// Both ends of a count as part of it.
	if (t < 0 || t > 1) {
		return false;
	}
	if (r_result) {
		*r_result = p_from_a + seg * t;
	}
	return true;
}

bool Geometry::is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon) {
	int n = p_polygon.size();
	if (n < 3) {
		return false;
	}
	const Vector2 *p = p_polygon.ptr();

	// These starting values assume coordinates within 1e20 in size; the loop then shrinks them to
	// the polygon's box.
	Vector2 further_away(-1e20f, -1e20f);
	Vector2 further_away_opposite(1e20f, 1e20f);
	for (int i = 0; i < n; i++) {
		further_away.x = MAX(p[i].x, further_away.x);
		further_away.y = MAX(p[i].y, further_away.y);
		further_away_opposite.x = MIN(p[i].x, further_away_opposite.x);
		further_away_opposite.y = MIN(p[i].y, further_away_opposite.y);
	}
	// Odd factors keep the test ray off the polygon's vertices.
	further_away += (further_away - further_away_opposite) * Vector2(1.221313f, 1.512312f);

	int crossings = 0;
	for (int i = 0; i < n; i++) {
		const Vector2 &v1 = p[i];
		const Vector2 &v2 = p[(i + 1) % n];
		// The polygon edge goes in as a and the ray as b. A repeated vertex makes a zero-length
		// edge, which reports no hit, so a closing point equal to the first does not change the
		// count. For the square from (0,0) to (2,2) and the point (1,1), the ray ends near
		// (4.44,5.02) and crosses only the top edge, giving an odd count.
		if (segment_intersects_segment_2d(v1, v2, p_point, further_away)) {
			crossings++;
		}
	}
	return (crossings & 1) != 0;
}

// Sums the signed area under each edge, which totals twice the polygon's area and is positive for
// a clockwise outline with y pointing up. The outline (0,0), (0,1), (1,1), (1,0) sums to 2 and is
// clockwise. Where y points down, the same outline looks counter-clockwise. A zero area returns
// false.
bool Geometry::is_polygon_clockwise(const Vector<Vector2> &p_polygon) {
	int n = p_polygon.size();
	if (n < 3) {
		return false;
	}
	const Vector2 *p = p_polygon.ptr();
	real_t sum = 0;
	for (int i = 0; i < n; i++) {
		const Vector2 &v1 = p[i];
		const Vector2 &v2 = p[(i + 1) % n];
		sum += (v2.x - v1.x) * (v2.y + v1.y);
	}
	return sum > 0.0f;
}

// Projects the point on the segment's line and clamps to the ends. For the segment (0,0) to (4,0)
// and the point (1,3), d is 4 / 16 = 0.25 and the result is (1,0). p_segment must point to two
// elements.
Vector2 Geometry::get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment) {
	Vector2 p = p_point - p_segment[0];
	Vector2 n = p_segment[1] - p_segment[0];
	real_t l2 = n.length_squared();
	// When the ends practically coincide the first one is the answer, and the division by l2 is
	// avoided.
	if (double(l2) < 1e-20) {
		return p_segment[0];
	}
	real_t d = n.dot(p) / l2;
	if (d <= 0.0f) {
		return p_segment[0];
	} else if (d >= 1.0f) {
		return p_segment[1];
	}
	return p_segment[0] + n * d;
}

// The same clamped projection in three dimensions, with the same handling of a segment that has
// shrunk to a point.
Vector3 Geometry::get_closest_point_to_segment(const Vector3 &p_point, const Vector3 *p_segment) {
	Vector3 p = p_point - p_segment[0];
	Vector3 n = p_segment[1] - p_segment[0];
	real_t l2 = n.length_squared();
	if (double(l2) < 1e-20) {
		return p_segment[0];
	}
	real_t d = n.dot(p) / l2;
	if (d <= 0.0f) {
		return p_segment[0];
	} else if (d >= 1.0f) {
		return p_segment[1];
	}
	return p_segment[0] + n * d;
}

// Works from p_from along the unit direction: finds the point of the line nearest the centre, then
// steps back by half the chord. From (0,0,0) to (10,0,0) with radius 2 at (5,0,0), the nearest
// point is at 5, the half chord is 2, and the hit is at 3.
bool Geometry::segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res, Vector3 *r_norm) {
	Vector3 sphere_pos = p_sphere_pos - p_from;
	Vector3 rel = p_to - p_from;
	real_t rel_l = rel.length();
	if (double(rel_l) < 0.00001) {
		return false;
	}
	Vector3 normal = rel / rel_l;

	real_t sphere_d = normal.dot(sphere_pos);
	real_t ray_distance = sphere_pos.distance_to(normal * sphere_d);
	// A line that only touches the sphere counts as a miss.
	if (ray_distance >= p_sphere_radius) {
		return false;
	}

	real_t inters_d2 = p_sphere_radius * p_sphere_radius - ray_distance * ray_distance;
	real_t inters_d = sphere_d;
	if (double(inters_d2) >= 0.00001) {
		inters_d -= Math::sqrt(inters_d2);
	}
	// Only the nearer crossing is considered, so a segment starting inside the sphere gives a
	// negative distance and reports no hit, even if it leaves through the far side.
	if (inters_d < 0 || inters_d > rel_l) {
		return false;
	}

	Vector3 result = p_from + normal * inters_d;
	if (r_res) {
		*r_res = result;
	}
	if (r_norm) {
		*r_norm = (result - p_sphere_pos).normalized();
	}
	return true;
}

bool Geometry::segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, real_t p_height, real_t p_radius, Vector3 *r_res, Vector3 *r_norm, int p_cylinder_axis) {
	if (p_cylinder_axis < 0 || p_cylinder_axis > 2) {
		report_index_error("segment_intersects_cylinder", GEOMETRY_FILE, __LINE__, p_cylinder_axis, 3, "p_cylinder_axis", "3");
		return false;
	}
	// Works with the cylinder along z: a cyclic swap of the axes keeps the
	// frame right-handed.
	const int ax = (p_cylinder_axis + 1) % 3;
	// For axis 2 this leaves the coordinates as they are; for axis 0 the caller's y, z, x become
	// the local x, y, z.
	const int ay = (p_cylinder_axis + 2) % 3;
	const int az = p_cylinder_axis;
	const Vector3 from(p_from[ax], p_from[ay], p_from[az]);
	const Vector3 to(p_to[ax], p_to[ay], p_to[az]);

	Vector3 rel = to - from;
	real_t rel_l = rel.length();
	if (double(rel_l) < 0.00001) {
		return false;
	}
	Vector3 dir = rel / rel_l;

	// The plane holding the segment and parallel to the axis cuts the
	// cylinder in a rectangle; clip the segment against it in 2D.
	Vector3 crs = dir.cross(Vector3(0, 0, 1));
	Vector3 z_dir;
	// A segment parallel to the axis has a zero cross product and lies in many planes parallel to
	// it, so any direction across the axis will do as the plane's normal.
	if (double(crs.length()) < 0.00001) {
		z_dir = Vector3(1, 0, 0);
	} else {
		z_dir = crs.normalized();
	}

	real_t dist = z_dir.dot(from);
	if (dist >= p_radius) {
		return false;
	}
	// Half the rectangle's width squared: radius 5 at distance 3 gives 16, a half width of 4.
	// Since dist is signed, a plane too far out on the negative side passes the test above and is
	// turned down here, before the square root.
	real_t w2 = p_radius * p_radius - dist * dist;
	if (double(w2) < 0.00001) {
		return false;
	}

	Vector3 x_dir = z_dir.cross(Vector3(0, 0, 1)).normalized();
	Vector2 box_extents(Math::sqrt(w2), p_height * 0.5f);
	Vector2 from_2d(x_dir.dot(from), from.z);
	Vector2 to_2d(x_dir.dot(to), to.z);

	// The part of the segment inside the rectangle, as fractions of its length. Each pass narrows
	// it, and axis remembers which pass last raised the start: 0 for the curved side, 1 for a cap.
	// A segment that starts inside keeps min at 0, so its hit is its own start.
	real_t min = 0, max = 1;
	int axis = -1;
	for (int i = 0; i < 2; i++) {
		real_t seg_from = i == 0 ? from_2d.x : from_2d.y;
		real_t seg_to = i == 0 ? to_2d.x : to_2d.y;
		real_t box_begin = -(i == 0 ? box_extents.x : box_extents.y);
		real_t box_end = -box_begin;
		real_t cmin, cmax;

		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			// Running from -10 to 10 against a half width of 4, the segment enters at 6 / 20 = 0.3
			// and leaves at 14 / 20 = 0.7.
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
		} else {
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			// Equal ends also take this branch with a length of zero. The check above has then
			// placed both ends within the range, so neither division is reached.
			real_t length = seg_to - seg_from;
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
		}

		if (cmin > min) {
			min = cmin;
			axis = i;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}

	Vector3 result = from + rel * min;
	// As the cylinder is centred on the origin, the hit position gives the normal: without z it
	// points away from the axis, and without x and y it points out of the cap on its side.
	Vector3 res_normal = result;
	if (axis == 0) {
		res_normal.z = 0;
	} else {
		res_normal.x = 0;
		res_normal.y = 0;
	}
	res_normal.normalize();

	// Back to the caller's axes.
	if (r_res) {
		// Reverses the axis swap made at the start, and the normal below needs the same treatment.
		Vector3 out;
		out[ax] = result.x;
		out[ay] = result.y;
		out[az] = result.z;
		*r_res = out;
	}
	if (r_norm) {
		Vector3 out;
		out[ax] = res_normal.x;
		out[ay] = res_normal.y;
		out[az] = res_normal.z;
		*r_norm = out;
	}
	return true;
}

// Solves for the hit in barycentric coordinates u and v and the fraction t along the segment. For
// the triangle (0,0,0), (1,0,0), (0,1,0) and the segment (0.25,0.25,1) to (0.25,0.25,-1), a is 2,
// u and v are 0.25 and t is 0.5, so the hit is (0.25,0.25,0). Taking the size of a without its
// sign accepts hits from both faces.
bool Geometry::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	Vector3 rel = p_to - p_from;
	Vector3 e1 = p_v1 - p_v0;
	Vector3 e2 = p_v2 - p_v0;
	Vector3 h = rel.cross(e2);
	real_t a = e1.dot(h);
	// Near zero when the segment is parallel to the triangle or the triangle has no area; dividing
	// by it would be meaningless.
	if (std::fabs(double(a)) < 0.00001) {
		return false;
	}

	real_t f = 1.0f / a;
	Vector3 s = p_from - p_v0;
	real_t u = f * s.dot(h);
	if (u < 0.0f || u > 1.0f) {
		return false;
	}

	Vector3 q = s.cross(e1);
	real_t v = f * rel.dot(q);
	if (v < 0.0f || u + v > 1.0f) {
		return false;
	}

	real_t t = f * e2.dot(q);
	// rel is not normalized, so t = 1 is the segment's end, which counts. A start lying on the
	// triangle does not.
	if (double(t) > 0.00001 && t <= 1.0f) {
		if (r_res) {
			*r_res = p_from + rel * t;
		}
		return true;
	}
	return false;
}

namespace {

struct AtlasRect {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
	// The rectangle's place in the input, carried through the sort so that its position can be
	// written back there.
	int index = 0;
};

// Wider rectangles first.
struct AtlasRectByWidth {
	bool operator()(const AtlasRect &p_a, const AtlasRect &p_b) const { return p_a.width > p_b.width; }
};

// One complete packing at one atlas width, with the extents it really used, which can be smaller
// than that width.
struct AtlasTrial {
	Vector<AtlasRect> rects;
	int max_w = 0;
	int max_h = 0;
};

} // namespace

// Packs the rectangles, widest first, once per candidate width and copies out the best trial. The
// checks all run before the outputs are touched.
void Geometry::make_atlas(const Vector<Size2i> &p_rects, Vector<Point2i> &r_result, Size2i &r_size) {
	ERR_FAIL_COND(p_rects.size() == 0);
	for (int i = 0; i < p_rects.size(); i++) {
		ERR_FAIL_COND(p_rects[i].width <= 0);
		ERR_FAIL_COND(p_rects[i].height <= 0);
	}

	const int count = p_rects.size();
	Vector<AtlasRect> rects;
	rects.resize(count);
	AtlasRect *rw = rects.ptrw();
	for (int i = 0; i < count; i++) {
		rw[i].width = p_rects[i].width;
		rw[i].height = p_rects[i].height;
		rw[i].index = i;
	}
	ArraySorter<AtlasRect, AtlasRectByWidth> sorter;
	sorter.sort(rw, count);

	// Must match the loop below, whose last width is 1 << 12 = 4096. A widest rectangle within
	// this limit then has at least one trial, so best is always set.
	const int max_atlas_width = 4096;
	// No trial could hold the widest rectangle.
	ERR_FAIL_COND_MSG(rects[0].width > max_atlas_width, "Rectangle is wider than the largest atlas.");

	Vector<AtlasTrial> trials;
	Vector<int> columns;
	for (int i = 0; i <= 12; i++) {
		const int w = 1 << i;
		if (w < rects[0].width) {
			continue;
		}
		// One height per pixel column, the level up to which it is filled. The buffer is reused
		// between trials, hence the reset.
		columns.resize(w);
		int *hmax = columns.ptrw();
		for (int j = 0; j < w; j++) {
			hmax[j] = 0;
		}

		AtlasTrial trial;
		trial.rects = rects;
		AtlasRect *tr = trial.rects.ptrw();
		int ofs = 0;
		int limit_h = 0;
		// In width 4, rectangles of 3x4, 1x2 and 1x2 go to (0,0), (3,0) and (3,2). The second ends
		// at height 2, below the limit of 4, so the offset stays at 3 and the third stacks on it,
		// filling a 4x4 atlas.
		for (int j = 0; j < count; j++) {
			if (ofs + tr[j].width > w) {
				ofs = 0;
			}
			int from_y = 0;
			for (int k = 0; k < tr[j].width; k++) {
				// A rectangle rests on the tallest column beneath it; lower columns under it stay
				// as unused gaps.
				from_y = MAX(from_y, hmax[ofs + k]);
			}
			tr[j].x = ofs;
			tr[j].y = from_y;
			const int end_h = from_y + tr[j].height;
			const int end_w = ofs + tr[j].width;
			if (ofs == 0) {
				limit_h = end_h;
			}
			for (int k = 0; k < tr[j].width; k++) {
				hmax[ofs + k] = end_h;
			}
			trial.max_h = MAX(trial.max_h, end_h);
			trial.max_w = MAX(trial.max_w, end_w);
			// Stack the next rectangle on the same columns while the stack
			// stays within the height of the row's first rectangle.
			if (ofs == 0 || end_h > limit_h) {
				ofs += tr[j].width;
			}
		}
		trials.push_back(trial);
	}

	int best = -1;
	float best_aspect = 1e20f;
	for (int i = 0; i < trials.size(); i++) {
		const float h = next_power_of_2((uint32_t)trials[i].max_h);
		const float w = next_power_of_2((uint32_t)trials[i].max_w);
		// The longer side over the shorter, so 1 is a square and larger is worse: used extents of
		// 100x60 round to 128x64 and score 2. The strict comparison below keeps the narrower trial
		// on a tie.
		const float aspect = h > w ? h / w : w / h;
		if (aspect < best_aspect) {
			best = i;
			best_aspect = aspect;
		}
	}

	r_result.resize(count);
	Point2i *res = r_result.ptrw();
	const AtlasTrial &chosen = trials[best];
	for (int i = 0; i < count; i++) {
		const AtlasRect &r = chosen.rects[i];
		res[r.index] = Point2i(r.x, r.y);
	}
	// Reports the extents used, not the power-of-two size the trials were scored on.
	r_size = Size2i((int)(float)chosen.max_w, (int)(float)chosen.max_h);
}
