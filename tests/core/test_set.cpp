/*
 * Runs Set beside std::set and expects the same keys in the same order, walking the elements in
 * both directions. It also looks beneath the public interface at the tree links, to verify the
 * red-black rules that the key order alone would not reveal.
 */
#include "core/set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Red-black rules below the dummy root; the links are a private base of the
// nodes, reached by a C-style cast.
int black_height(const RedBlackLinks *p_node) {
	const RedBlackLinks *nil = &red_black_nil;
	if (p_node == nil) {
		return 1;
	}
	// Color 0 is red and 1 is black: a red node may not have a red child, and nil counts as black.
	if (p_node->color == 0) {
		EXPECT_EQ(p_node->left->color, 1);
		EXPECT_EQ(p_node->right->color, 1);
	}
	if (p_node->left != nil) {
		EXPECT_EQ(p_node->left->parent, p_node);
	}
	if (p_node->right != nil) {
		EXPECT_EQ(p_node->right->parent, p_node);
	}
	int left = black_height(p_node->left);
	EXPECT_EQ(left, black_height(p_node->right));
	// A red node with two nil children gives 1, a black one gives 2.
	return left + (p_node->color == 1 ? 1 : 0);
}

void expect_balanced(const Set<int> &p_set) {
	if (!p_set.front()) {
		return;
	}
	// Climbs from the smallest element to the dummy root, the node whose parent is nil. The real
	// root is its left child and must be black.
	const RedBlackLinks *node = (const RedBlackLinks *)p_set.front();
	while (node->parent != &red_black_nil) {
		node = node->parent;
	}
	EXPECT_EQ(node->left->color, 1);
	black_height(node->left);
}

void expect_same(const Set<int> &p_set, const std::set<int> &p_ref) {
	ASSERT_EQ(p_set.size(), int(p_ref.size()));
	const Set<int>::Element *e = p_set.front();
	const Set<int>::Element *prev = nullptr;
	for (int k : p_ref) {
		ASSERT_NE(e, nullptr);
		ASSERT_EQ(e->get(), k);
		ASSERT_EQ(e->prev(), prev);
		prev = e;
		e = e->next();
	}
	EXPECT_EQ(e, nullptr);
	EXPECT_EQ(p_set.back(), prev);
}

TEST(Set, InsertOfPresentKeyChangesNothing) {
	Set<int> set;
	Set<int>::Element *e = set.insert(4);
	EXPECT_EQ(set.insert(4), e);
	EXPECT_EQ(set.size(), 1);
	set.insert(1);
	set.insert(9);
	expect_same(set, { 1, 4, 9 });
	EXPECT_TRUE(set.has(9));
	EXPECT_FALSE(set.erase(5));
	EXPECT_TRUE(set.erase(4));
	set.erase(set.find(1));
	expect_same(set, { 9 });
	Set<int> copy(set);
	set.clear();
	expect_same(copy, { 9 });
	expect_same(set, {});
}

TEST(Set, RandomOperationsMatchReference) {
	std::mt19937 rng(7);
	Set<int> set;
	std::set<int> ref;
	for (int step = 0; step < 20000; step++) {
		int key = int(rng() % 300);
		if (rng() % 2) {
			set.insert(key);
			ref.insert(key);
		} else {
			ASSERT_EQ(set.erase(key), ref.erase(key) == 1);
		}
		// Full comparisons are costly, so they run at 20 of the 20000 steps, from step 0 to step
		// 19171.
		if (step % 1009 == 0) {
			expect_same(set, ref);
			expect_balanced(set);
		}
	}
	expect_same(set, ref);
	// The sentinel is global, so a change to it would outlast this set.
	EXPECT_EQ(red_black_nil.color, 1);
	EXPECT_EQ(red_black_nil.parent, &red_black_nil);
}

} // namespace
