#pragma once

// The threaded red-black tree behind Map and Set. A tree's real root hangs as
// the left child of a dummy root node, every empty child is the shared nil
// node, and nodes are also linked in key order (next_node, prev_node). The
// balancing and relinking here never look at keys, so one copy serves every
// Map and Set; the file text names the container in their reports.

// The links every tree node of Map and Set starts with.
struct RedBlackLinks {
	int color;
	RedBlackLinks *right;
	RedBlackLinks *left;
	RedBlackLinks *parent;
	RedBlackLinks *next_node;
	RedBlackLinks *prev_node;
};

// The nil sentinel shared by every Map and Set: black, linked to itself. It
// is only read; the trees check that it stays black.
inline RedBlackLinks red_black_nil = { 1, &red_black_nil, &red_black_nil, &red_black_nil, nullptr, nullptr };

struct RedBlackTree {
	enum Color {
		RED,
		BLACK
	};

	static void set_color(RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_node, int p_color);
	static void rotate_left(RedBlackLinks *p_nil, RedBlackLinks *p_node);
	static void rotate_right(RedBlackLinks *p_nil, RedBlackLinks *p_node);
	static void insert_fix(RedBlackLinks *p_root, RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_new_node);
	// Links a new node as a leaf under p_parent (left when p_as_left, always
	// left under the dummy root), threads it between its key-order
	// neighbours and rebalances.
	static void attach(RedBlackLinks *p_root, RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_parent, RedBlackLinks *p_node, bool p_as_left);
	static void erase_fix(RedBlackLinks *p_root, RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_node);
	// Takes a node out of the tree and the key-order thread without freeing
	// it; false (after a report) when the tree is found broken.
	static bool unlink(RedBlackLinks *p_root, RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_node);
	// The smallest and largest node, or null for a missing or empty tree.
	static RedBlackLinks *first(RedBlackLinks *p_root, RedBlackLinks *p_nil);
	static RedBlackLinks *last(RedBlackLinks *p_root, RedBlackLinks *p_nil);
};
