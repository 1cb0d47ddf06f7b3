#pragma once

// A triangle list with face normals, a table of distinct corner positions
// snapped to multiples of 0.0001, and a bounding-volume tree over the
// triangles built by median splits along the longest axis.
//
//     Ref<TriangleMesh> tm;
//     tm.instance();
//     tm->create(faces); // three corners per triangle
//     if (tm->is_valid()) { ... tm->get_triangles(), tm->get_vertices() ... }
//
// Leaf i of the tree is triangle i; inner nodes follow in the order they are
// completed, so the root is the last node.

#include "core/math/aabb.h"
#include "core/pool_vector.h"
#include "core/reference.h"

class TriangleMesh : public Reference {
	OVCLASS(TriangleMesh, Reference);

public:
	struct Triangle {
		Vector3 normal;
		int indices[3] = { 0, 0, 0 };
	};

	struct BVH {
		AABB aabb;
		Vector3 center;
		int left = -1;
		int right = -1;
		int face_index = -1;
	};

private:
	PoolVector<Triangle> triangles;
	PoolVector<Vector3> vertices;
	PoolVector<BVH> bvh;
	int max_depth = 0;
	bool valid = false;

	struct BVHCmpX;
	struct BVHCmpY;
	struct BVHCmpZ;

	int _create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc);

public:
	// Builds the mesh from three corners per triangle; success shows in
	// is_valid(). A corner count of 0 or not divisible by 3 reports and keeps
	// the previous arrays.
	void create(const PoolVector<Vector3> &p_faces);

	bool is_valid() const { return valid; }
	int get_max_depth() const { return max_depth; }
	const PoolVector<Triangle> &get_triangles() const { return triangles; }
	const PoolVector<Vector3> &get_vertices() const { return vertices; }
	const PoolVector<BVH> &get_bvh() const { return bvh; }
	// The triangles again as three snapped corners each; empty when not valid.
	PoolVector<Vector3> get_faces() const;
};
