#pragma once

// Convex partition of polygons with holes: each hole is first bridged to a
// visible outer vertex, then every polygon is triangulated by ear clipping
// and the diagonals that are not needed for convexity are removed
// (Hertel-Mehlhorn).
//
//     List<PartitionPoly> in, parts;
//     in.push_back(outline);             // outline.orient(PARTITION_CCW)
//     in.push_back(hole);                // hole.hole = true
//     if (PolygonPartitioner::convex_partition(in, parts)) { ... }

#include "core/list.h"
#include "core/math/vector2.h"
#include "core/vector.h"

enum {
	PARTITION_CCW = 1,
	PARTITION_CW = -1,
};

// A polygon of the partitioner; copies share the points until written.
class PartitionPoly {
public:
	Vector<Vector2> points;
	bool hole = false;

	_FORCE_INLINE_ int64_t get_count() const { return points.size(); }
	_FORCE_INLINE_ const Vector2 &operator[](int64_t p_index) const { return points[int(p_index)]; }

	// PARTITION_CCW, PARTITION_CW, or 0 for a zero signed area.
	int get_orientation() const;
	// Reverses the points when their orientation is the other one.
	void orient(int p_orientation);

	PartitionPoly() {}
	PartitionPoly(const Vector<Vector2> &p_points, bool p_hole = false) :
			points(p_points), hole(p_hole) {}
};

// A vertex of the partitioner's ear clipping, linked to its active
// neighbours.
struct EarVertex {
	bool active = false;
	bool convex = false;
	bool ear = false;
	Vector2 p;
	// Cosine of the corner angle; the sharpest ear is cut first.
	real_t angle = 0.0f;
	EarVertex *previous = nullptr;
	EarVertex *next = nullptr;
};

class PolygonPartitioner {
	static bool is_convex(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c);
	static bool is_reflex(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c);
	// Points on an edge count as inside.
	static bool is_inside(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c, const Vector2 &p_point);
	// Touching counts as crossing; segments sharing an end do not cross.
	static bool segments_cross(const Vector2 &p11, const Vector2 &p12, const Vector2 &p21, const Vector2 &p22);

public:
	// Joins every hole to an outer polygon through a two-way bridge, so the
	// output holds polygons without holes. False when a hole sees no outer
	// vertex to its right; the output is then untouched.
	static bool bridge_holes(const List<PartitionPoly> &p_input, List<PartitionPoly> &r_output);

	// Convex parts of one counter-clockwise polygon without holes, appended
	// to r_parts. False when the ear clipping finds no ear.
	static bool convex_partition(const PartitionPoly &p_poly, List<PartitionPoly> &r_parts);
	// Bridges the holes, then partitions each resulting polygon; the first
	// failure fails the call (parts appended before it stay).
	static bool convex_partition(const List<PartitionPoly> &p_input, List<PartitionPoly> &r_parts);

	// Recomputes convexity, angle and the ear flag of a vertex.
	static void refresh_vertex(EarVertex *p_vertex, const EarVertex *p_vertices, int64_t p_vertex_count);
};
