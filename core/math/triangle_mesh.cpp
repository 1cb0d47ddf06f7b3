/*
 * Turns a triangle list into an indexed mesh with a bounding-volume tree. create() snaps and
 * merges the corners, writes one leaf per triangle at the start of the node array, then lets
 * _create_bvh() split a list of leaf pointers recursively and append the inner nodes behind the
 * leaves. Only the pointers are reordered, so leaf, triangle and input order stay the same.
 * get_faces() reads the indices back into plain corners and depends on the valid flag that
 * create() sets last.
 */
#include "core/math/triangle_mesh.h"

#include "core/map.h"
#include "core/sort_array.h"

#include <cmath>
#include <vector>

// The three comparators order nodes by box centre along one axis, for the split in _create_bvh().
struct TriangleMesh::BVHCmpX {
	bool operator()(const BVH *p_left, const BVH *p_right) const { return p_left->center.x < p_right->center.x; }
};

struct TriangleMesh::BVHCmpY {
	bool operator()(const BVH *p_left, const BVH *p_right) const { return p_left->center.y < p_right->center.y; }
};

struct TriangleMesh::BVHCmpZ {
	bool operator()(const BVH *p_left, const BVH *p_right) const { return p_left->center.z < p_right->center.z; }
};

// Builds the subtree for p_size entries of p_bb from p_from on and returns its root's index in
// p_bvh. r_max_alloc is the next free node and must start just past the leaves; r_max_depth
// collects the deepest level, the first call being level 1.
int TriangleMesh::_create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc) {
	if (p_depth > r_max_depth) {
		r_max_depth = p_depth;
	}
	if (p_size == 1) {
		// A single entry is already a finished leaf, so its offset in the node array is the answer
		// and no node is allocated.
		return p_bb[p_from] - p_bvh;
	}
	if (p_size == 0) {
		return -1;
	}

	AABB aabb = p_bb[p_from]->aabb;
	for (int i = 1; i < p_size; i++) {
		aabb.merge_with(p_bb[p_from + i]->aabb);
	}

	// Longest axis; ties prefer x, then y.
	int li = aabb.size.y > aabb.size.x ? 1 : 0;
	if (aabb.size.z > (li == 0 ? aabb.size.x : aabb.size.y)) {
		li = 2;
	}

	switch (li) {
		case 0: {
			ArraySorter<BVH *, BVHCmpX> sorter;
			// The range is partitioned around its middle entry rather than fully sorted, since
			// each half is split again anyway.
			sorter.select(p_from, p_from + p_size, p_from + p_size / 2, p_bb);
		} break;
		case 1: {
			ArraySorter<BVH *, BVHCmpY> sorter;
			sorter.select(p_from, p_from + p_size, p_from + p_size / 2, p_bb);
		} break;
		default: {
			ArraySorter<BVH *, BVHCmpZ> sorter;
			sorter.select(p_from, p_from + p_size, p_from + p_size / 2, p_bb);
		} break;
	}

	const int left = _create_bvh(p_bvh, p_bb, p_from, p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);
	// The right half takes the odd entry: 3 triangles split into 1 and 2. As p_size is at least 2
	// here, neither half is empty.
	const int right = _create_bvh(p_bvh, p_bb, p_from + p_size / 2, p_size - p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);

	// The index is taken after both children are done, which puts parents behind their children.
	// With 3 triangles, leaves are 0 to 2, the right pair becomes 3 and the root 4.
	const int index = r_max_alloc++;
	BVH *node = &p_bvh[index];
	node->aabb = aabb;
	node->center = aabb.position + aabb.size * 0.5f;
	node->face_index = -1;
	node->left = left;
	node->right = right;
	return index;
}

// Snaps a coordinate to the nearest multiple of 0.0001, rounding in double
// precision so nearby corners meet exactly.
static float snap_coordinate(float p_value) {
	const double step = (double)0.0001f;
	// Adding 0.5 before the floor rounds to the nearest step: 0.00016 is about 1.6 steps, becomes
	// 2.1, floors to 2 and yields 0.0002.
	return (float)(std::floor((double)p_value / step + 0.5) * step);
}

void TriangleMesh::create(const PoolVector<Vector3> &p_faces) {
	// Cleared before the check, so a rejected call leaves the mesh invalid even though the old
	// arrays remain.
	valid = false;

	const int fc = p_faces.size();
	ERR_FAIL_COND(!fc || ((fc % 3) != 0));
	const int tri_count = fc / 3;

	triangles.resize(tri_count);
	// Enough room for the tree, which needs 2 * tri_count - 1 nodes; the surplus is cut off at the
	// end.
	bvh.resize(tri_count * 3);

	{
		PoolVector<Vector3>::Read r = p_faces.read();
		PoolVector<Triangle>::Write w = triangles.write();
		PoolVector<BVH>::Write bw = bvh.write();
		Map<Vector3, int> db;

		for (int i = 0; i < tri_count; i++) {
			Triangle &f = w[i];
			const Vector3 *v = &r[i * 3];
			for (int j = 0; j < 3; j++) {
				const Vector3 vs(snap_coordinate(v[j].x), snap_coordinate(v[j].y), snap_coordinate(v[j].z));
				int vidx;
				Map<Vector3, int>::Element *e = db.find(vs);
				if (e) {
					vidx = e->get();
				} else {
					// New corners are numbered in order of first appearance, so the indices run
					// without gaps and fit the vertex table exactly.
					vidx = db.size();
					db.insert(vs, vidx);
				}
				f.indices[j] = vidx;
				if (j == 0) {
					bw[i].aabb.position = vs;
					bw[i].aabb.size = Vector3();
				} else {
					bw[i].aabb.expand_to(vs);
				}
			}

			// The normal comes from the corners as given, so snapping does not tilt it.
			f.normal = Plane(v[0], v[1], v[2]).normal;
			bw[i].left = -1;
			bw[i].right = -1;
			bw[i].face_index = i;
			bw[i].center = bw[i].aabb.position + bw[i].aabb.size * 0.5f;
		}

		vertices.resize(db.size());
		PoolVector<Vector3>::Write vw = vertices.write();
		for (Map<Vector3, int>::Element *E = db.front(); E; E = E->next()) {
			vw[E->get()] = E->key();
		}
	}

	int max_alloc = tri_count;
	{
		PoolVector<BVH>::Write bw = bvh.write();
		// Scratch list of leaf references, reordered by the median splits.
		std::vector<BVH *> refs(tri_count);
		BVH **rw = refs.data();
		for (int i = 0; i < tri_count; i++) {
			rw[i] = &bw[i];
		}
		max_depth = 0;
		_create_bvh(bw.ptr(), rw, 0, tri_count, 1, max_depth, max_alloc);
	}

	bvh.resize(max_alloc);
	valid = true;
}

PoolVector<Vector3> TriangleMesh::get_faces() const {
	PoolVector<Vector3> faces;
	if (!valid) {
		return faces;
	}
	const int tri_count = triangles.size();
	faces.resize(tri_count * 3);
	PoolVector<Vector3>::Write w = faces.write();
	PoolVector<Triangle>::Read tr = triangles.read();
	PoolVector<Vector3>::Read vr = vertices.read();
	for (int i = 0; i < tri_count; i++) {
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = vr[tr[i].indices[j]];
		}
	}
	return faces;
}
