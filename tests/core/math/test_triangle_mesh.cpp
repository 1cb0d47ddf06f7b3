/*
 * Builds triangle meshes from flat corner lists and inspects the vertices, triangles and bounding
 * volume tree that create produces. Corners are snapped and shared, triangles refer to them by
 * index, and each leaf of the tree refers to a triangle. Leaves come first in the node array, in
 * triangle order, and the root is last, which is why the tests can find nodes by fixed index.
 * Results are read only after create has run.
 */
#include "core/math/triangle_mesh.h"

#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

// Packs corners into the array type create takes. Three consecutive corners form one triangle, and
// the count is not checked here, so a test can pass a bad one on purpose.
PoolVector<Vector3> faces(std::initializer_list<Vector3> p_corners) {
	PoolVector<Vector3> out;
	for (const Vector3 &v : p_corners) {
		out.push_back(v);
	}
	return out;
}

TEST(TriangleMesh, OneTriangle) {
	Ref<TriangleMesh> tm;
	tm.instance();
	tm->create(faces({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	ASSERT_TRUE(tm->is_valid());
	EXPECT_EQ(tm->get_vertices().size(), 3);
	ASSERT_EQ(tm->get_bvh().size(), 1);
	EXPECT_EQ(tm->get_bvh()[0].face_index, 0);
	// The single leaf is also the root, and depth counts nodes, not edges.
	EXPECT_EQ(tm->get_max_depth(), 1);
	const TriangleMesh::Triangle t = tm->get_triangles()[0];
	EXPECT_EQ(t.indices[0], 0);
	EXPECT_EQ(t.indices[1], 1);
	EXPECT_EQ(t.indices[2], 2);
	// (c0 - c2) x (c0 - c1), normalized.
	EXPECT_EQ(t.normal, Vector3(0, 0, -1));
}

TEST(TriangleMesh, TwoTrianglesSplitOnLongestAxis) {
	Ref<TriangleMesh> tm;
	tm.instance();
	// The second triangle lies at smaller x, so it becomes the left child.
	tm->create(faces({ Vector3(10, 0, 0), Vector3(11, 0, 0), Vector3(10, 1, 0),
			Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	ASSERT_TRUE(tm->is_valid());
	ASSERT_EQ(tm->get_bvh().size(), 3);
	const TriangleMesh::BVH root = tm->get_bvh()[2];
	EXPECT_EQ(root.face_index, -1);
	// Node 1 is the leaf of the second triangle and node 0 that of the first.
	EXPECT_EQ(root.left, 1);
	EXPECT_EQ(root.right, 0);
	EXPECT_EQ(root.aabb.position, Vector3(0, 0, 0));
	EXPECT_EQ(root.aabb.size, Vector3(11, 1, 0));
	EXPECT_EQ(tm->get_max_depth(), 2);
}

TEST(TriangleMesh, SnapsAndSharesCorners) {
	Ref<TriangleMesh> tm;
	tm.instance();
	// 0.00004 snaps to 0 and shares the first corner's index; 0.00006 snaps
	// to 0.0001. A triangle of equal corners has a zero normal.
	tm->create(faces({ Vector3(0, 0, 0), Vector3(0.00004f, 0, 0), Vector3(0.00006f, 0, 0),
			Vector3(5, 5, 5), Vector3(5, 5, 5), Vector3(5, 5, 5) }));
	ASSERT_TRUE(tm->is_valid());
	const PoolVector<Vector3> &v = tm->get_vertices();
	// Six corners reduce to three vertices: x = 0, x = 0.0001 and (5, 5, 5).
	ASSERT_EQ(v.size(), 3);
	const TriangleMesh::Triangle t0 = tm->get_triangles()[0];
	EXPECT_EQ(t0.indices[0], 0);
	EXPECT_EQ(t0.indices[1], 0);
	EXPECT_EQ(t0.indices[2], 1);
	// The step is a float widened to double, so the expected value repeats that rounding:
	// floor(0.6 + 0.5) = 1 step.
	EXPECT_EQ(v[1].x, (float)(std::floor(0.00006 / (double)0.0001f + 0.5) * (double)0.0001f));
	const TriangleMesh::Triangle t1 = tm->get_triangles()[1];
	EXPECT_EQ(t1.normal, Vector3());
	EXPECT_EQ(tm->get_bvh()[1].aabb.size, Vector3());
	PoolVector<Vector3> back = tm->get_faces();
	ASSERT_EQ(back.size(), 6);
	// The faces are rebuilt from the snapped vertices, so the original 0.00004 is gone.
	EXPECT_EQ(back[1], Vector3(0, 0, 0));
}

TEST(TriangleMesh, BalancedTree) {
	Ref<TriangleMesh> tm;
	tm.instance();
	PoolVector<Vector3> f;
	const int count = 100;
	for (int i = 0; i < count; i++) {
		f.push_back(Vector3(i, 0, 0));
		f.push_back(Vector3(i + 0.5f, 0, 0));
		f.push_back(Vector3(i, 0.5f, 0));
	}
	tm->create(f);
	ASSERT_TRUE(tm->is_valid());
	// A binary tree with 100 leaves has 99 inner nodes, 199 in all.
	EXPECT_EQ(tm->get_bvh().size(), 2 * count - 1);
	EXPECT_LE(tm->get_max_depth(), 8); // ceil(log2(100)) + 1
	// Every leaf is reached exactly once from the root.
	std::vector<int> seen(count, 0);
	// The walk starts at the root, index 198.
	std::vector<int> stack = { 2 * count - 2 };
	while (!stack.empty()) {
		const TriangleMesh::BVH n = tm->get_bvh()[stack.back()];
		stack.pop_back();
		if (n.face_index >= 0) {
			seen[n.face_index]++;
		} else {
			stack.push_back(n.left);
			stack.push_back(n.right);
		}
	}
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(seen[i], 1) << i;
	}
}

TEST(TriangleMesh, BadCornerCountKeepsPreviousMesh) {
	Ref<TriangleMesh> tm;
	tm.instance();
	tm->create(faces({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	ReportCapture capture;
	QuietReports quiet;
	tm->create(faces({ Vector3(), Vector3(), Vector3(), Vector3() }));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!fc || ((fc % 3) != 0)\" is true.");
	// The failed call marks the mesh invalid but leaves the old triangle array in place. get_faces
	// returns nothing while the mesh is invalid.
	EXPECT_FALSE(tm->is_valid());
	EXPECT_EQ(tm->get_triangles().size(), 1);
	EXPECT_TRUE(tm->get_faces().empty());
}

} // namespace
