#pragma once

// An ordered map as a red-black tree. Nodes are also threaded in key order,
// so next() and prev() cost one step, and a node keeps its address until it
// is erased.
//
//     Map<String, int> ages;
//     ages["ann"] = 31;
//     ages.insert("bob", 25);
//     for (Map<String, int>::Element *e = ages.front(); e; e = e->next()) {
//         print(e->key(), e->value());
//     }
//
// Keys are ordered by the comparator alone: two keys are equal when neither
// is less than the other.

#include "core/error_macros.h"
#include "core/os/memory.h"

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

template <class K, class V, class C = Comparator<K>>
class Map {
public:
	enum Color {
		RED,
		BLACK
	};

	class Element : private RedBlackLinks {
		friend class Map<K, V, C>;

		K _key;
		V _value;

		Element(const K &p_key, const V &p_value) :
				_key(p_key), _value(p_value) {}
		explicit Element(const K &p_key) :
				_key(p_key), _value() {}

	public:
		_FORCE_INLINE_ Element *next() { return static_cast<Element *>(next_node); }
		_FORCE_INLINE_ const Element *next() const { return static_cast<const Element *>(next_node); }
		_FORCE_INLINE_ Element *prev() { return static_cast<Element *>(prev_node); }
		_FORCE_INLINE_ const Element *prev() const { return static_cast<const Element *>(prev_node); }

		_FORCE_INLINE_ const K &key() const { return _key; }
		_FORCE_INLINE_ V &value() { return _value; }
		_FORCE_INLINE_ const V &value() const { return _value; }
		_FORCE_INLINE_ V &get() { return _value; }
		_FORCE_INLINE_ const V &get() const { return _value; }
	};

private:
	struct _Data {
		// The dummy above the real tree, which hangs as its left child;
		// exists only while the map has elements.
		RedBlackLinks *_root = nullptr;
		RedBlackLinks *_nil = &red_black_nil;
		int size_cache = 0;

		void _create_root() {
			_root = memnew(RedBlackLinks({ BLACK, _nil, _nil, _nil, nullptr, nullptr }));
		}
		void _free_root() {
			if (_root) {
				memdelete(_root);
				_root = nullptr;
			}
		}
	};

	_Data _data;
	[[no_unique_address]] C less;

	static _FORCE_INLINE_ Element *_elem(RedBlackLinks *p_node) { return static_cast<Element *>(p_node); }
	static _FORCE_INLINE_ const Element *_elem(const RedBlackLinks *p_node) { return static_cast<const Element *>(p_node); }

	void _set_color(RedBlackLinks *p_node, int p_color) {
		if (unlikely(p_node == _data._nil && p_color == RED)) {
			report_error("_set_color", "./core/map", __LINE__, "Condition \"p_node == _data._nil && p_color == RED\" is true.");
			return;
		}
		p_node->color = p_color;
	}

	void _rotate_left(RedBlackLinks *p_node) {
		RedBlackLinks *r = p_node->right;
		p_node->right = r->left;
		if (r->left != _data._nil) {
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

	void _rotate_right(RedBlackLinks *p_node) {
		RedBlackLinks *l = p_node->left;
		p_node->left = l->right;
		if (l->right != _data._nil) {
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

	Element *_find(const K &p_key) const {
		if (!_data._root) {
			return nullptr;
		}
		RedBlackLinks *node = _data._root->left;
		while (node != _data._nil) {
			const Element *e = _elem(node);
			if (less(p_key, e->_key)) {
				node = node->left;
			} else if (less(e->_key, p_key)) {
				node = node->right;
			} else {
				return _elem(node);
			}
		}
		return nullptr;
	}

	void _insert_rb_fix(RedBlackLinks *p_new_node) {
		RedBlackLinks *node = p_new_node;
		RedBlackLinks *nparent = node->parent;
		RedBlackLinks *ngrand_parent;

		while (nparent->color == RED) {
			ngrand_parent = nparent->parent;
			if (nparent == ngrand_parent->left) {
				if (ngrand_parent->right->color == RED) {
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent->right, BLACK);
					_set_color(ngrand_parent, RED);
					node = ngrand_parent;
					nparent = node->parent;
				} else {
					if (node == nparent->right) {
						_rotate_left(nparent);
						node = nparent;
						nparent = node->parent;
					}
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent, RED);
					_rotate_right(ngrand_parent);
				}
			} else {
				if (ngrand_parent->left->color == RED) {
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent->left, BLACK);
					_set_color(ngrand_parent, RED);
					node = ngrand_parent;
					nparent = node->parent;
				} else {
					if (node == nparent->left) {
						_rotate_right(nparent);
						node = nparent;
						nparent = node->parent;
					}
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent, RED);
					_rotate_left(ngrand_parent);
				}
			}
		}
		_set_color(_data._root->left, BLACK);
	}

	// Finds the key or links a new node for it, made by p_make; p_found tells
	// which happened.
	template <class Make>
	Element *_insert(const K &p_key, bool &r_found, Make p_make) {
		if (!_data._root) {
			_data._create_root();
		}
		RedBlackLinks *new_parent = _data._root;
		RedBlackLinks *node = _data._root->left;
		while (node != _data._nil) {
			new_parent = node;
			const Element *e = _elem(node);
			if (less(p_key, e->_key)) {
				node = node->left;
			} else if (less(e->_key, p_key)) {
				node = node->right;
			} else {
				r_found = true;
				return _elem(node);
			}
		}
		r_found = false;

		Element *new_node = p_make();
		new_node->color = RED;
		new_node->right = _data._nil;
		new_node->left = _data._nil;
		new_node->parent = new_parent;
		new_node->next_node = nullptr;
		new_node->prev_node = nullptr;

		// A new leaf sits right next to its parent in key order, so the
		// parent's own links give its neighbours.
		if (new_parent == _data._root) {
			new_parent->left = new_node;
		} else if (less(p_key, _elem(new_parent)->_key)) {
			new_parent->left = new_node;
			new_node->next_node = new_parent;
			new_node->prev_node = new_parent->prev_node;
		} else {
			new_parent->right = new_node;
			new_node->prev_node = new_parent;
			new_node->next_node = new_parent->next_node;
		}
		if (new_node->next_node) {
			new_node->next_node->prev_node = new_node;
		}
		if (new_node->prev_node) {
			new_node->prev_node->next_node = new_node;
		}

		_data.size_cache++;
		_insert_rb_fix(new_node);
		return new_node;
	}

	void _erase_fix_rb(RedBlackLinks *p_node) {
		RedBlackLinks *node = _data._nil;
		RedBlackLinks *sibling = p_node;
		RedBlackLinks *parent = sibling->parent;

		while (node != _data._root->left) {
			if (sibling->color == RED) {
				_set_color(sibling, BLACK);
				_set_color(parent, RED);
				if (sibling == parent->right) {
					sibling = sibling->left;
					_rotate_left(parent);
				} else {
					sibling = sibling->right;
					_rotate_right(parent);
				}
			}
			if ((sibling->left->color == BLACK) && (sibling->right->color == BLACK)) {
				_set_color(sibling, RED);
				if (parent->color == RED) {
					_set_color(parent, BLACK);
					break;
				} else {
					node = parent;
					parent = node->parent;
					sibling = (node == parent->left) ? parent->right : parent->left;
				}
			} else {
				if (sibling == parent->right) {
					if (sibling->right->color == BLACK) {
						_set_color(sibling->left, BLACK);
						_set_color(sibling, RED);
						_rotate_right(sibling);
						sibling = sibling->parent;
					}
					_set_color(sibling, parent->color);
					_set_color(parent, BLACK);
					_set_color(sibling->right, BLACK);
					_rotate_left(parent);
					break;
				} else {
					if (sibling->left->color == BLACK) {
						_set_color(sibling->right, BLACK);
						_set_color(sibling, RED);
						_rotate_left(sibling);
						sibling = sibling->parent;
					}
					_set_color(sibling, parent->color);
					_set_color(parent, BLACK);
					_set_color(sibling->left, BLACK);
					_rotate_right(parent);
					break;
				}
			}
		}

		if (unlikely(_data._nil->color != BLACK)) {
			report_error("_erase_fix_rb", "./core/map", __LINE__, "Condition \"_data._nil->color != BLACK\" is true.");
		}
	}

	void _erase(Element *p_node) {
		RedBlackLinks *rp = ((p_node->left == _data._nil) || (p_node->right == _data._nil)) ? p_node : p_node->next_node;
		RedBlackLinks *node = (rp->left == _data._nil) ? rp->right : rp->left;

		RedBlackLinks *sibling;
		if (rp == rp->parent->left) {
			rp->parent->left = node;
			sibling = rp->parent->right;
		} else {
			rp->parent->right = node;
			sibling = rp->parent->left;
		}

		if (node->color == RED) {
			node->parent = rp->parent;
			_set_color(node, BLACK);
		} else if (rp->color == BLACK && rp->parent != _data._root) {
			_erase_fix_rb(sibling);
		}

		if (rp != p_node) {
			if (unlikely(rp == _data._nil)) {
				report_error("_erase", "./core/map", __LINE__, "Condition \"rp == _data._nil\" is true.");
				return;
			}
			rp->left = p_node->left;
			rp->right = p_node->right;
			rp->parent = p_node->parent;
			_set_color(rp, p_node->color);
			if (p_node->left != _data._nil) {
				p_node->left->parent = rp;
			}
			if (p_node->right != _data._nil) {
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

		memdelete(p_node);
		_data.size_cache--;

		if (unlikely(_data._nil->color == RED)) {
			report_error("_erase", "./core/map", __LINE__, "Condition \"_data._nil->color == RED\" is true.");
		}
	}

	// Frees a subtree in post-order; the depth is bounded by the balance.
	void _cleanup_tree(RedBlackLinks *p_node) {
		if (p_node == _data._nil) {
			return;
		}
		_cleanup_tree(p_node->left);
		_cleanup_tree(p_node->right);
		memdelete(_elem(p_node));
	}

	Element *_front() const {
		if (!_data._root) {
			return nullptr;
		}
		RedBlackLinks *e = _data._root->left;
		if (e == _data._nil) {
			return nullptr;
		}
		while (e->left != _data._nil) {
			e = e->left;
		}
		return _elem(e);
	}

	Element *_back() const {
		if (!_data._root) {
			return nullptr;
		}
		RedBlackLinks *e = _data._root->left;
		if (e == _data._nil) {
			return nullptr;
		}
		while (e->right != _data._nil) {
			e = e->right;
		}
		return _elem(e);
	}

	void _copy_from(const Map &p_map) {
		clear();
		for (const Element *e = p_map.front(); e; e = e->next()) {
			insert(e->_key, e->_value);
		}
	}

public:
	_FORCE_INLINE_ const Element *find(const K &p_key) const { return _find(p_key); }
	_FORCE_INLINE_ Element *find(const K &p_key) { return _find(p_key); }
	_FORCE_INLINE_ bool has(const K &p_key) const { return _find(p_key) != nullptr; }

	// Inserts the key with the value, or assigns the value to the present
	// key; returns the node either way.
	Element *insert(const K &p_key, const V &p_value) {
		bool found;
		Element *e = _insert(p_key, found, [&]() { return memnew(Element(p_key, p_value)); });
		if (found) {
			e->_value = p_value;
		}
		return e;
	}

	// Erases a node of this map.
	void erase(Element *p_element) {
		if (!_data._root || !p_element) {
			return;
		}
		_erase(p_element);
		if (_data.size_cache == 0) {
			_data._free_root();
		}
	}

	bool erase(const K &p_key) {
		Element *e = _find(p_key);
		if (!e) {
			return false;
		}
		erase(e);
		return true;
	}

	// The value of the key, inserting a default-constructed one when absent.
	V &operator[](const K &p_key) {
		bool found;
		Element *e = _insert(p_key, found, [&]() { return memnew(Element(p_key)); });
		return e->_value;
	}

	// The value of a present key; an absent key is fatal.
	const V &operator[](const K &p_key) const {
		if (unlikely(!_data._root)) {
			report_fatal_error("operator[]", "./core/map", __LINE__, "FATAL: Condition \"!_data._root\" is true.");
		}
		const Element *e = _find(p_key);
		if (unlikely(!e)) {
			report_fatal_error("operator[]", "./core/map", __LINE__, "FATAL: Condition \"!e\" is true.");
		}
		return e->_value;
	}

	// The node with the smallest key, or null.
	_FORCE_INLINE_ Element *front() { return _front(); }
	_FORCE_INLINE_ const Element *front() const { return _front(); }
	// The node with the largest key, or null.
	_FORCE_INLINE_ Element *back() { return _back(); }
	_FORCE_INLINE_ const Element *back() const { return _back(); }

	_FORCE_INLINE_ bool empty() const { return _data.size_cache == 0; }
	_FORCE_INLINE_ int size() const { return _data.size_cache; }

	void clear() {
		if (!_data._root) {
			return;
		}
		_cleanup_tree(_data._root->left);
		_data._root->left = _data._nil;
		_data.size_cache = 0;
		_data._free_root();
	}

	void operator=(const Map &p_map) {
		if (this == &p_map) {
			return;
		}
		_copy_from(p_map);
	}

	Map() {}
	Map(const Map &p_map) { _copy_from(p_map); }
	~Map() { clear(); }
};
