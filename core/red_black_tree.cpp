/*
 * Keeps a threaded red-black tree balanced while nodes are added and taken out. attach links a
 * leaf and hands it to insert_fix. unlink splices out a position with at most one child, lets
 * erase_fix repair a missing black, then moves the spliced node into the erased one's place. Both
 * repairs climb towards the dummy root with rotations that keep the key order, so they leave
 * next_node and prev_node alone.
 */
#include "core/red_black_tree.h"

#include "core/error_macros.h"

void RedBlackTree::set_color(RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_node, int p_color) {
	// Nil counts as a black leaf for every tree that shares it, so painting it red is refused.
	if (unlikely(p_node == p_nil && p_color == RED)) {
		report_error("_set_color", p_file, __LINE__, "Condition \"p_node == _data._nil && p_color == RED\" is true.");
		return;
	}
	p_node->color = p_color;
}

// The right child must be a real node, or nil's own links would be overwritten. With 10 above 20
// and 20's left child 15, 20 takes 10's place, 10 becomes its left child and 15 becomes 10's right
// child.
void RedBlackTree::rotate_left(RedBlackLinks *p_nil, RedBlackLinks *p_node) {
	RedBlackLinks *r = p_node->right;
	p_node->right = r->left;
	if (r->left != p_nil) {
		r->left->parent = p_node;
	}
	r->parent = p_node->parent;
	if (p_node == p_node->parent->left) {
		p_node->parent->left = r;
	} else {
		p_node->parent->right = r;
	}
	r->left = p_node;
	p_node->parent = r;
}

void RedBlackTree::rotate_right(RedBlackLinks *p_nil, RedBlackLinks *p_node) {
	RedBlackLinks *l = p_node->left;
	p_node->left = l->right;
	if (l->right != p_nil) {
		l->right->parent = p_node;
	}
	l->parent = p_node->parent;
	if (p_node == p_node->parent->right) {
		p_node->parent->right = l;
	} else {
		p_node->parent->left = l;
	}
	l->right = p_node;
	p_node->parent = l;
}

// Repairs a red node under a red parent. Adding 10, 20, 30 in turn rotates 10 left, leaving a
// black 20 over red 10 and 30. Adding 40 then finds the uncle 10 red, so 10 and 30 turn black and
// 20 red, and the last line blackens 20 again. The climb relies on the dummy root being black to
// stop at the top.
void RedBlackTree::insert_fix(RedBlackLinks *p_root, RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_new_node) {
	RedBlackLinks *node = p_new_node;
	RedBlackLinks *nparent = node->parent;
	RedBlackLinks *ngrand_parent;

	while (nparent->color == RED) {
		ngrand_parent = nparent->parent;
		if (nparent == ngrand_parent->left) {
			if (ngrand_parent->right->color == RED) {
				set_color(p_nil, p_file, nparent, BLACK);
				set_color(p_nil, p_file, ngrand_parent->right, BLACK);
				set_color(p_nil, p_file, ngrand_parent, RED);
				node = ngrand_parent;
				nparent = node->parent;
			} else {
				// An inner grandchild is first turned into an outer one, because the rotation of
				// the grandparent only fixes a red pair in a straight line.
				if (node == nparent->right) {
					rotate_left(p_nil, nparent);
					node = nparent;
					nparent = node->parent;
				}
				set_color(p_nil, p_file, nparent, BLACK);
				set_color(p_nil, p_file, ngrand_parent, RED);
				rotate_right(p_nil, ngrand_parent);
			}
		} else {
			if (ngrand_parent->left->color == RED) {
				set_color(p_nil, p_file, nparent, BLACK);
				set_color(p_nil, p_file, ngrand_parent->left, BLACK);
				set_color(p_nil, p_file, ngrand_parent, RED);
				node = ngrand_parent;
				nparent = node->parent;
			} else {
				if (node == nparent->left) {
					rotate_right(p_nil, nparent);
					node = nparent;
					nparent = node->parent;
				}
				set_color(p_nil, p_file, nparent, BLACK);
				set_color(p_nil, p_file, ngrand_parent, RED);
				rotate_left(p_nil, ngrand_parent);
			}
		}
	}
	set_color(p_nil, p_file, p_root->left, BLACK);
}

void RedBlackTree::attach(RedBlackLinks *p_root, RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_parent, RedBlackLinks *p_node, bool p_as_left) {
	p_node->color = RED;
	p_node->right = p_nil;
	p_node->left = p_nil;
	p_node->parent = p_parent;
	p_node->next_node = nullptr;
	p_node->prev_node = nullptr;

	// A new leaf sits right next to its parent in key order, so the parent's
	// own links give its neighbours.
	if (p_parent == p_root) {
		p_parent->left = p_node;
	} else if (p_as_left) {
		// The parent's old link must be read before the neighbours are updated below: 20 going in
		// left of 30 takes over 30's previous node 10, and only then does 30 point back to 20.
		p_parent->left = p_node;
		p_node->next_node = p_parent;
		p_node->prev_node = p_parent->prev_node;
	} else {
		p_parent->right = p_node;
		p_node->prev_node = p_parent;
		p_node->next_node = p_parent->next_node;
	}
	if (p_node->next_node) {
		p_node->next_node->prev_node = p_node;
	}
	if (p_node->prev_node) {
		p_node->prev_node->next_node = p_node;
	}

	insert_fix(p_root, p_nil, p_file, p_node);
}

// p_node is the sibling of the position that lost a black, not the erased node. That position
// starts out as nil, whose parent link is shared and useless here, so the parent is reached
// through the sibling.
void RedBlackTree::erase_fix(RedBlackLinks *p_root, RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_node) {
	RedBlackLinks *node = p_nil;
	RedBlackLinks *sibling = p_node;
	RedBlackLinks *parent = sibling->parent;

	while (node != p_root->left) {
		if (sibling->color == RED) {
			set_color(p_nil, p_file, sibling, BLACK);
			set_color(p_nil, p_file, parent, RED);
			if (sibling == parent->right) {
				// The next sibling is picked before the rotation, which hands this child over to
				// the parent.
				sibling = sibling->left;
				rotate_left(p_nil, parent);
			} else {
				sibling = sibling->right;
				rotate_right(p_nil, parent);
			}
		}
		if ((sibling->left->color == BLACK) && (sibling->right->color == BLACK)) {
			// Reddening the sibling makes both sides equally short. A red parent can make up for
			// it by turning black; otherwise the shortage moves up a level.
			set_color(p_nil, p_file, sibling, RED);
			if (parent->color == RED) {
				set_color(p_nil, p_file, parent, BLACK);
				break;
			} else {
				node = parent;
				parent = node->parent;
				sibling = (node == parent->left) ? parent->right : parent->left;
			}
		} else {
			if (sibling == parent->right) {
				// The final rotation needs a red child on the sibling's far side, so a red near
				// child is rotated there first.
				if (sibling->right->color == BLACK) {
					set_color(p_nil, p_file, sibling->left, BLACK);
					set_color(p_nil, p_file, sibling, RED);
					rotate_right(p_nil, sibling);
					sibling = sibling->parent;
				}
				set_color(p_nil, p_file, sibling, parent->color);
				set_color(p_nil, p_file, parent, BLACK);
				set_color(p_nil, p_file, sibling->right, BLACK);
				rotate_left(p_nil, parent);
				break;
			} else {
				if (sibling->left->color == BLACK) {
					set_color(p_nil, p_file, sibling->right, BLACK);
					set_color(p_nil, p_file, sibling, RED);
					rotate_left(p_nil, sibling);
					sibling = sibling->parent;
				}
				set_color(p_nil, p_file, sibling, parent->color);
				set_color(p_nil, p_file, parent, BLACK);
				set_color(p_nil, p_file, sibling->left, BLACK);
				rotate_right(p_nil, parent);
				break;
			}
		}
	}

	if (unlikely(p_nil->color != BLACK)) {
		report_error("_erase_fix_rb", p_file, __LINE__, "Condition \"_data._nil->color != BLACK\" is true.");
	}
}

bool RedBlackTree::unlink(RedBlackLinks *p_root, RedBlackLinks *p_nil, const char *p_file, RedBlackLinks *p_node) {
	// With two children, the next node in key order is spliced out instead; as the smallest of the
	// right subtree it has no left child.
	RedBlackLinks *rp = ((p_node->left == p_nil) || (p_node->right == p_nil)) ? p_node : p_node->next_node;
	RedBlackLinks *node = (rp->left == p_nil) ? rp->right : rp->left;

	RedBlackLinks *sibling;
	if (rp == rp->parent->left) {
		rp->parent->left = node;
		sibling = rp->parent->right;
	} else {
		rp->parent->right = node;
		sibling = rp->parent->left;
	}

	// A red child makes up for the lost black by turning black itself. Splicing out a red node, or
	// the last node of the tree, needs no repair.
	if (node->color == RED) {
		node->parent = rp->parent;
		set_color(p_nil, p_file, node, BLACK);
	} else if (rp->color == BLACK && rp->parent != p_root) {
		erase_fix(p_root, p_nil, p_file, sibling);
	}

	// The successor is relinked into the erased node's place, not copied, so other nodes keep
	// their addresses. This must follow the repair, which may have changed the erased node's links
	// and colour.
	if (rp != p_node) {
		if (unlikely(rp == p_nil)) {
			report_error("_erase", p_file, __LINE__, "Condition \"rp == _data._nil\" is true.");
			return false;
		}
		rp->left = p_node->left;
		rp->right = p_node->right;
		rp->parent = p_node->parent;
		set_color(p_nil, p_file, rp, p_node->color);
		if (p_node->left != p_nil) {
			p_node->left->parent = rp;
		}
		if (p_node->right != p_nil) {
			p_node->right->parent = rp;
		}
		if (p_node == p_node->parent->left) {
			p_node->parent->left = rp;
		} else {
			p_node->parent->right = rp;
		}
	}

	if (p_node->next_node) {
		p_node->next_node->prev_node = p_node->prev_node;
	}
	if (p_node->prev_node) {
		p_node->prev_node->next_node = p_node->next_node;
	}

	if (unlikely(p_nil->color == RED)) {
		report_error("_erase", p_file, __LINE__, "Condition \"_data._nil->color == RED\" is true.");
	}
	return true;
}

RedBlackLinks *RedBlackTree::first(RedBlackLinks *p_root, RedBlackLinks *p_nil) {
	if (!p_root) {
		return nullptr;
	}
	RedBlackLinks *e = p_root->left;
	if (e == p_nil) {
		return nullptr;
	}
	// The leftmost node holds the smallest key.
	while (e->left != p_nil) {
		e = e->left;
	}
	return e;
}

RedBlackLinks *RedBlackTree::last(RedBlackLinks *p_root, RedBlackLinks *p_nil) {
	if (!p_root) {
		return nullptr;
	}
	RedBlackLinks *e = p_root->left;
	if (e == p_nil) {
		return nullptr;
	}
	while (e->right != p_nil) {
		e = e->right;
	}
	return e;
}
