/*
 * Checks a red-black tree map against std::map and against the rules of the tree itself. Node
 * pointers double as handles: insertions, erasures and rebalancing must leave the other nodes at
 * their addresses, and several tests keep pointers to prove it. Three helpers do the deep checks:
 * expect_same compares order and links in both directions, expect_balanced verifies the tree below
 * its dummy root, and expect_nil_untouched looks at the global leaf node. Storage is followed
 * through the allocation count.
 */
#include "core/map.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

void expect_nil_untouched() {
	// Colour 1 is black and 0 is red. Leaves are represented by this one global node, so a stray
	// write to it during an erase would be seen by other lookups and maps too.
	EXPECT_EQ(red_black_nil.color, 1);
	EXPECT_EQ(red_black_nil.left, &red_black_nil);
	EXPECT_EQ(red_black_nil.right, &red_black_nil);
	EXPECT_EQ(red_black_nil.parent, &red_black_nil);
}

// Checks the red-black rules and the parent links below the dummy root. The
// links are a private base of the nodes, reached here by a C-style cast.
int black_height(const RedBlackLinks *p_node) {
	// Returns the number of black nodes on a path down to a leaf, the leaf included. A black node
	// with two red children gets 1 from each side and returns 2. Unequal sides mean a broken tree
	// and are reported at the node where they meet.
	const RedBlackLinks *nil = &red_black_nil;
	if (p_node == nil) {
		return 1;
	}
	if (p_node->left != nil) {
		EXPECT_EQ(p_node->left->parent, p_node);
	}
	if (p_node->right != nil) {
		EXPECT_EQ(p_node->right->parent, p_node);
	}
	// A red node may have no red child. Leaves are black, so they pass this without a special
	// case.
	if (p_node->color == 0) {
		EXPECT_EQ(p_node->left->color, 1);
		EXPECT_EQ(p_node->right->color, 1);
	}
	int left = black_height(p_node->left);
	int right = black_height(p_node->right);
	EXPECT_EQ(left, right);
	return left + (p_node->color == 1 ? 1 : 0);
}

template <class E>
void expect_balanced(const E *p_any) {
	// The front of an empty map is null and there is no tree to check.
	if (!p_any) {
		return;
	}
	const RedBlackLinks *node = (const RedBlackLinks *)p_any;
	// Climbs from any node to the dummy, the one node whose parent is the nil node. The real root
	// hangs on its left.
	while (node->parent != &red_black_nil) {
		node = node->parent;
	}
	const RedBlackLinks *root = node->left; // below the dummy
	EXPECT_EQ(root->color, 1);
	EXPECT_EQ(root->parent, node);
	black_height(root);
}

// Walks the map both ways and compares it with the reference.
void expect_same(const Map<int, int> &p_map, const std::map<int, int> &p_ref) {
	// An ASSERT in a helper leaves the helper alone, and the calling test goes on. It does keep
	// the walk below from running past a list that ended early.
	ASSERT_EQ(p_map.size(), int(p_ref.size()));
	const Map<int, int>::Element *e = p_map.front();
	const Map<int, int>::Element *prev = nullptr;
	for (const auto &kv : p_ref) {
		ASSERT_NE(e, nullptr);
		ASSERT_EQ(e->key(), kv.first);
		ASSERT_EQ(e->value(), kv.second);
		ASSERT_EQ(e->prev(), prev);
		prev = e;
		e = e->next();
	}
	EXPECT_EQ(e, nullptr);
	// After the loop prev is the last element, or null for an empty map, and back must agree in
	// both cases.
	EXPECT_EQ(p_map.back(), prev);
}

TEST(Map, IteratesInKeyOrder) {
	Map<int, int> map;
	map.insert(5, 50);
	map.insert(3, 30);
	Map<int, int>::Element *eight = map.insert(8, 80);
	std::vector<int> keys;
	for (Map<int, int>::Element *e = map.front(); e; e = e->next()) {
		keys.push_back(e->key());
	}
	EXPECT_EQ(keys, (std::vector<int>{ 3, 5, 8 }));
	EXPECT_EQ(eight->next(), nullptr);
	EXPECT_EQ(map.front()->prev(), nullptr);
}

TEST(Map, InsertAndIndexFindOrCreate) {
	Map<int, int> map;
	Map<int, int>::Element *e = map.insert(1, 10);
	// Inserting an existing key writes the new value into the same node, so the pointer stays good
	// and the size does not grow.
	EXPECT_EQ(map.insert(1, 11), e);
	EXPECT_EQ(e->value(), 11);
	EXPECT_EQ(map.size(), 1);
	// Even reading through a non-const index creates the key. The const index does not, and is
	// fatal for an absent key.
	EXPECT_EQ(map[2], 0); // value-initialised
	EXPECT_EQ(map.size(), 2);
	map[2] = 20;
	const Map<int, int> &cmap = map;
	EXPECT_EQ(cmap[2], 20);
	EXPECT_TRUE(map.has(2));
	EXPECT_FALSE(map.has(3));
	EXPECT_EQ(cmap.find(3), nullptr);
	EXPECT_TRUE(map.erase(1));
	EXPECT_FALSE(map.erase(1));
	EXPECT_EQ(map.size(), 1);
}

TEST(Map, RandomOperationsMatchReferenceAndNodesStayPut) {
	// A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
	std::mt19937 rng(42);
	Map<int, int> map;
	std::map<int, int> ref;
	std::map<int, Map<int, int>::Element *> nodes;
	for (int step = 0; step < 20000; step++) {
		int key = int(rng() % 500);
		// Two of the three cases insert, so the map fills to a few hundred of the 500 keys while
		// erasures keep hitting present and absent ones.
		switch (rng() % 3) {
			case 0:
			case 1: {
				Map<int, int>::Element *e = map.insert(key, step);
				if (nodes.count(key)) {
					ASSERT_EQ(nodes[key], e);
				}
				nodes[key] = e;
				ref[key] = step;
			} break;
			case 2: {
				ASSERT_EQ(map.erase(key), ref.erase(key) == 1);
				nodes.erase(key);
			} break;
		}
		// Walking everything on each step would be slow. Every 997th step gives 21 checks over the
		// run, the first after a single operation.
		if (step % 997 == 0) {
			expect_same(map, ref);
			expect_balanced(map.front());
			for (const auto &kv : nodes) {
				ASSERT_EQ(kv.second->key(), kv.first);
			}
		}
	}
	expect_same(map, ref);
	expect_balanced(map.front());
	expect_nil_untouched();
}

TEST(Map, SequentialInsertionsStayBalanced) {
	Map<int, int> map;
	for (int i = 0; i < 1000; i++) {
		// Rising keys would form one long chain without rotations, the worst case for balance.
		map[i] = i;
	}
	expect_balanced(map.front());
	for (int i = 0; i < 1000; i += 2) {
		map.erase(i);
	}
	expect_balanced(map.front());
	EXPECT_EQ(map.size(), 500);
}

TEST(Map, ErasingNodeWithTwoChildrenKeepsOthersValid) {
	Map<int, int> map;
	std::vector<Map<int, int>::Element *> nodes;
	for (int k : { 50, 30, 70, 20, 40, 60, 80, 35, 45 }) {
		nodes.push_back(map.insert(k, k * 10));
	}
	// The next key after 30 is 35, held by nodes[7], and it takes over the place in the tree.
	// Copying its key into the old node and freeing its own would leave nodes[7] dangling, which
	// the checks below would notice.
	map.erase(nodes[1]); // 30 has two children
	std::map<int, int> ref;
	for (int k : { 50, 70, 20, 40, 60, 80, 35, 45 }) {
		ref[k] = k * 10;
	}
	expect_same(map, ref);
	EXPECT_EQ(nodes[7]->key(), 35);
	EXPECT_EQ(map.find(35), nodes[7]);
	expect_nil_untouched();
}

TEST(Map, EmptyMapHoldsNoStorage) {
	uint64_t before = Memory::get_allocation_count();
	Map<int, int> map;
	map.insert(1, 1);
	map.insert(2, 2);
	EXPECT_EQ(Memory::get_allocation_count(), before + 3); // root and two nodes
	map.erase(1);
	map.erase(2);
	EXPECT_EQ(Memory::get_allocation_count(), before);
	EXPECT_EQ(map.front(), nullptr);
	map[3] = 3;
	map.clear();
	EXPECT_EQ(Memory::get_allocation_count(), before);
	EXPECT_TRUE(map.empty());
}

TEST(Map, CopyEmptiesTargetFirst) {
	Map<int, int> a;
	a[1] = 10;
	a[2] = 20;
	Map<int, int> b;
	b[9] = 90;
	b = a;
	// Self-assignment has to be noticed before the target is emptied, or both entries would be
	// lost.
	b = b;
	Map<int, int> c(a);
	a[3] = 30;
	expect_same(b, { { 1, 10 }, { 2, 20 } });
	expect_same(c, { { 1, 10 }, { 2, 20 } });
}

int read_key(const Map<int, int> &p_map, int p_key) {
	return p_map[p_key];
}

TEST(MapDeathTest, ReadOnlyIndexOfAbsentKeyIsFatal) {
	Map<int, int> map;
	EXPECT_DEATH(read_key(map, 1), "FATAL: Condition \"!_data._root\" is true\\.");
	// An empty map has no root and fails an earlier check. With one entry the search runs and
	// fails on the missing element, so the message differs.
	map[2] = 2;
	EXPECT_DEATH(read_key(map, 1), "FATAL: Condition \"!e\" is true\\.");
}

} // namespace
