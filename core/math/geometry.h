#pragma once

// Geometry routines on the math value types: polygon booleans and offsets,
// triangulation and convex partition, 2D hulls, Delaunay triangles,
// closest points and segment intersection tests.
//
//     Vector<int> tris = Geometry::triangulate_polygon(outline);
//     Vector<Vector<Point2> > parts = Geometry::clip_polygons_2d(a, b);
//     Vector2 hit;
//     if (Geometry::segment_intersects_segment_2d(a0, a1, b0, b1, &hit)) { ... }

#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/vector.h"

class Geometry {
public:
	// Boolean operation of polygon_operation_2d.
	enum PolyOperation {
		OPERATION_UNION,
		OPERATION_DIFFERENCE,
		OPERATION_INTERSECTION,
		OPERATION_XOR
	};

	// How offset edges meet at a vertex.
	enum PolyJoinType {
		JOIN_SQUARE,
		JOIN_ROUND,
		JOIN_MITER
	};

	// How the ends of an offset path are treated.
	enum PolyEndType {
		END_POLYGON,
		END_JOINED,
		END_BUTT,
		END_SQUARE,
		END_ROUND
	};

	// A convex polyhedron: faces with their outward plane and vertex loop,
	// each undirected edge once, and the vertices the indices refer to.
	struct PolyhedronData {
		struct Face {
			Plane plane;
			Vector<int> indices;
		};
		struct Edge {
			int a = 0;
			int b = 0;
		};

		Vector<Face> faces;
		Vector<Edge> edges;
		Vector<Vector3> vertices;
	};

	// A triangle of delaunay_triangles_2d: three point indices.
	struct DelaunayTriangle {
		int points[3] = { 0, 0, 0 };
		bool bad = false;

		DelaunayTriangle() {}
		DelaunayTriangle(int p_a, int p_b, int p_c) {
			points[0] = p_a;
			points[1] = p_b;
			points[2] = p_c;
		}
	};

	// Polygon booleans: the first argument is the subject, the second the
	// clip polygon. Holes come back as separate polygons.
	static Vector<Vector<Point2>> merge_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b);
	static Vector<Vector<Point2>> clip_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b);
	static Vector<Vector<Point2>> intersect_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b);
	static Vector<Vector<Point2>> exclude_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b);
	static Vector<Vector<Point2>> clip_polyline_with_polygon_2d(const Vector<Point2> &p_polyline, const Vector<Point2> &p_polygon);
	static Vector<Vector<Point2>> intersect_polyline_with_polygon_2d(const Vector<Point2> &p_polyline, const Vector<Point2> &p_polygon);

	// Grows (positive delta) or shrinks a polygon or polyline.
	static Vector<Vector<Point2>> offset_polygon_2d(const Vector<Point2> &p_polygon, real_t p_delta, PolyJoinType p_join_type);
	static Vector<Vector<Point2>> offset_polyline_2d(const Vector<Point2> &p_polygon, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type);

	// The workers behind the entries above. Input coordinates whose scaled
	// value is not finite or beyond the library's range are refused with a
	// report and an empty result.
	static Vector<Vector<Point2>> polygon_operation_2d(PolyOperation p_op, const Vector<Point2> &p_polypath_a, const Vector<Point2> &p_polypath_b, bool p_is_a_open = false);
	static Vector<Vector<Point2>> polygon_offset_2d(const Vector<Point2> &p_polypath, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type);

	// Three contour indices per triangle; empty when it cannot be cut.
	static Vector<int> triangulate_polygon(const Vector<Vector2> &p_polygon);
	// Convex parts covering the polygon; empty after a report on failure.
	static Vector<Vector<Vector2>> decompose_polygon_in_convex(const Vector<Point2> &p_polygon);

	// Corners of the region inside every plane (positive side is outside).
	static Vector<Vector3> convex_points_from_planes(const Plane *p_planes, int p_plane_count);

	// Counter-clockwise monotone-chain hull; the first point is repeated last.
	static Vector<Point2> convex_hull_2d(Vector<Point2> p_points);

	// Bowyer-Watson triangulation of a point set.
	static Vector<DelaunayTriangle> delaunay_triangles_2d(const Vector<Vector2> &p_points);
	// The same, three point indices per triangle.
	static Vector<int> triangulate_delaunay_2d(const Vector<Vector2> &p_points);

	// Whether segment a0-a1 crosses segment b0-b1; an end of b exactly on
	// a's line counts on the non-negative side.
	static bool segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result = nullptr);
	// Even-odd test against a ray to a point outside the polygon's box.
	static bool is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon);
	static bool is_polygon_clockwise(const Vector<Vector2> &p_polygon);

	// Closest point of the segment p_segment[0]-p_segment[1] to the point.
	static Vector2 get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment);
	static Vector3 get_closest_point_to_segment(const Vector3 &p_point, const Vector3 *p_segment);

	// First hit of a segment on a sphere, with the outward normal there.
	static bool segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr);
	// First hit of a segment on a finite cylinder centred on the origin
	// along the given axis (0 x, 1 y, 2 z).
	static bool segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, real_t p_height, real_t p_radius, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr, int p_cylinder_axis = 2);
	// Hit of the segment on triangle a, b, c.
	static bool segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);

	// Packs rectangles into one atlas by scanline stacking, trying every
	// power-of-two width up to 4096 and keeping the packing whose
	// power-of-two size is closest to square. Writes one position per
	// rectangle (in input order) and the used size; on failure reports and
	// leaves both outputs untouched.
	static void make_atlas(const Vector<Size2i> &p_rects, Vector<Point2i> &r_result, Size2i &r_size);
};
