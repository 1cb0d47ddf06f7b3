/*
 * Exercises the walk that deletes empty octants from a starting octant up through its parents.
 * Each test builds a small tree by hand with create_octant, calls the walk with a null first
 * argument, then checks the return value and the octant total. The return value tells whether at
 * least one octant was deleted. Pointers to deleted octants dangle, so later checks read only
 * survivors.
 */
#include "core/math/octree_definition.h"

#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

// Elements are only counted by the walk, never read.
Octree::Element *fake_element() {
	static int storage;
	return reinterpret_cast<Octree::Element *>(&storage);
}

} // namespace

TEST(OctreePruning, LimitOrOccupiedStartDeletesNothing) {
	Octree tree;
	Octree::Octant *root = tree.create_octant(nullptr, 0);
	Octree::Octant *child = tree.create_octant(root, 3);
	ASSERT_EQ(tree.get_octant_total(), 2);

	// The start is also the limit, so the walk ends before it looks at the octant.
	EXPECT_FALSE(tree._remove_element_pair_and_remove_empty_octants(nullptr, child, child));
	child->element_list.push_back(fake_element());
	EXPECT_FALSE(tree._remove_element_pair_and_remove_empty_octants(nullptr, child));
	// Emptied again so that the next refusal can only come from pairable_list.
	child->element_list.clear();
	child->pairable_list.push_back(fake_element());
	EXPECT_FALSE(tree._remove_element_pair_and_remove_empty_octants(nullptr, child));
	child->pairable_list.clear();
	EXPECT_FALSE(tree._remove_element_pair_and_remove_empty_octants(nullptr, root)) << "root still has a child";
	EXPECT_EQ(tree.get_octant_total(), 2);
}

TEST(OctreePruning, EmptyChainUpToRootIsDeleted) {
	Octree tree;
	Octree::Octant *root = tree.create_octant(nullptr, 0);
	Octree::Octant *child = tree.create_octant(root, 7);
	Octree::Octant *grandchild = tree.create_octant(child, 0);
	ASSERT_EQ(tree.get_octant_total(), 3);

	// Each deletion leaves the parent without children, so the walk climbs through child to root
	// and clears the tree's root pointer as well.
	EXPECT_TRUE(tree._remove_element_pair_and_remove_empty_octants(nullptr, grandchild));
	EXPECT_EQ(tree.get_root(), nullptr);
	EXPECT_EQ(tree.get_octant_total(), 0);
}

TEST(OctreePruning, StopsAtAncestorWithAnotherChildOrAtLimit) {
	Octree tree;
	Octree::Octant *root = tree.create_octant(nullptr, 0);
	Octree::Octant *left = tree.create_octant(root, 0);
	Octree::Octant *right = tree.create_octant(root, 1);
	Octree::Octant *leaf = tree.create_octant(left, 2);
	Octree::Octant *deep = tree.create_octant(leaf, 5);
	ASSERT_EQ(tree.get_octant_total(), 5);

	// left is empty once leaf is gone, yet it stays because it is the limit: 5 - 2 = 3 octants,
	// with its slot 2 reset to null.
	EXPECT_TRUE(tree._remove_element_pair_and_remove_empty_octants(nullptr, deep, left));
	EXPECT_EQ(tree.get_octant_total(), 3) << "deep and leaf deleted, left is the limit";
	EXPECT_EQ(left->child_count, 0);
	EXPECT_EQ(left->children[2], nullptr);

	// Without a limit left goes too, and the walk stops at root because right still hangs there.
	EXPECT_TRUE(tree._remove_element_pair_and_remove_empty_octants(nullptr, left));
	EXPECT_EQ(tree.get_octant_total(), 2);
	EXPECT_EQ(root->child_count, 1);
	EXPECT_EQ(root->children[0], nullptr);
	EXPECT_EQ(root->children[1], right);
}

TEST(OctreePruning, BadParentIndexIsReported) {
	Octree tree;
	Octree::Octant *root = tree.create_octant(nullptr, 0);
	Octree::Octant *child = tree.create_octant(root, 1);
	Octree::Octant *grandchild = tree.create_octant(child, 4);
	// Valid slots are 0 to 7. The grandchild unlinks normally through its own index; the walk then
	// fails on child, which stays in the tree, leaving 2 of 3 octants.
	child->parent_index = 9;

	ReportCapture capture;
	QuietReports quiet;
	EXPECT_TRUE(tree._remove_element_pair_and_remove_empty_octants(nullptr, grandchild)) << "the grandchild went first";
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Index p_octant->parent_index = 9 is out of bounds (8 = 8).");
	EXPECT_EQ(capture.last().function, "_remove_element_pair_and_remove_empty_octants");
	EXPECT_EQ(capture.last().file, "core/math/octree_definition");
	EXPECT_EQ(tree.get_octant_total(), 2);
	// Puts back the slot child was created in before the tree is destroyed at the end of the
	// scope.
	child->parent_index = 1;
}

TEST(OctreePruning, CreateRefusesTakenSlots) {
	Octree tree;
	Octree::Octant *root = tree.create_octant(nullptr, 0);
	ReportCapture capture;
	QuietReports quiet;
	// A tree takes only one root.
	EXPECT_EQ(tree.create_octant(nullptr, 0), nullptr);
	EXPECT_NE(tree.create_octant(root, 2), nullptr);
	EXPECT_EQ(tree.create_octant(root, 2), nullptr);
	// Slot 8 is one past the last. Together with the second root and the taken slot 2 that makes
	// three reports, and none of them adds an octant.
	EXPECT_EQ(tree.create_octant(root, 8), nullptr);
	EXPECT_EQ(capture.count(), 3u);
	EXPECT_EQ(tree.get_octant_total(), 2);
}
