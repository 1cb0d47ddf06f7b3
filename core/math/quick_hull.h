#pragma once

// Convex hull of a 3D point cloud as a polygon mesh (incremental quickhull,
// then coplanar neighbouring triangles merged into polygons).
//
//     HullMeshData hull;
//     if (QuickHull::build(points, hull) == OK) {
//         // hull.faces, hull.edges; indices refer to hull.vertices
//     }

#include "core/error_list.h"
#include "core/list.h"
#include "core/math/geometry.h"

// The hull's faces (outward planes, vertex loops), its unique edges (a < b)
// and a copy of the input points.
typedef Geometry::PolyhedronData HullMeshData;

class QuickHull {
public:
	// An undirected edge, smaller index first; ordered by the larger index,
	// then by the smaller one.
	struct EdgeKey {
		uint32_t vertices[2] = { 0, 0 };

		_FORCE_INLINE_ uint64_t get_id() const { return (uint64_t(vertices[1]) << 32) | uint64_t(vertices[0]); }
		_FORCE_INLINE_ bool operator<(const EdgeKey &p_other) const { return get_id() < p_other.get_id(); }

		EdgeKey() {}
		EdgeKey(int p_a, int p_b) {
			vertices[0] = uint32_t(MIN(p_a, p_b));
			vertices[1] = uint32_t(MAX(p_a, p_b));
		}
	};

	// A triangle of the growing hull with the points still above it.
	struct WorkFace {
		Plane plane;
		int vertices[3] = { 0, 0, 0 };
		Vector<int> points_over;

		// Faces with more points sort last.
		bool operator<(const WorkFace &p_other) const { return points_over.size() < p_other.points_over.size(); }
	};

	// The faces on either side of an edge: the left one lists the edge
	// from its smaller index to its larger one.
	struct EdgeFaces {
		List<WorkFace>::Element *left = nullptr;
		List<WorkFace>::Element *right = nullptr;
	};

	// OK with r_mesh replaced. ERR_CANT_CREATE when the points span no
	// volume (no points, all equal, collinear or coplanar), and
	// ERR_INVALID_PARAMETER for a coordinate that is not finite; r_mesh is
	// untouched on every error.
	static Error build(const Vector<Vector3> &p_points, HullMeshData &r_mesh);
};
