#pragma once

// An ordered set as a red-black tree, on the same threaded nodes as Map:
// next() and prev() cost one step, and a node keeps its address until it is
// erased.
//
//     Set<int> seen;
//     seen.insert(3);
//     if (seen.has(3)) { ... }
//     for (Set<int>::Element *e = seen.front(); e; e = e->next()) { ... }

#include "core/map.h"

template <class T, class C = Comparator<T>>
class Set {
public:
	enum Color {
		RED,
		BLACK
	};

	class Element : private RedBlackLinks {
		friend class Set<T, C>;

		T _key;

		explicit Element(const T &p_key) :
				_key(p_key) {}

	public:
		_FORCE_INLINE_ Element *next() { return static_cast<Element *>(next_node); }
		_FORCE_INLINE_ const Element *next() const { return static_cast<const Element *>(next_node); }
		_FORCE_INLINE_ Element *prev() { return static_cast<Element *>(prev_node); }
		_FORCE_INLINE_ const Element *prev() const { return static_cast<const Element *>(prev_node); }

		_FORCE_INLINE_ const T &get() const { return _key; }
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

	Element *_find(const T &p_key) const {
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

	// Finds the key or links a new node for it, made by p_make; p_found tells
	// which happened.
	template <class Make>
	Element *_insert(const T &p_key, bool &r_found, Make p_make) {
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
		_data.size_cache++;
		RedBlackTree::attach(_data._root, _data._nil, "./core/set", new_parent, new_node, new_parent != _data._root && less(p_key, _elem(new_parent)->_key));
		return new_node;
	}

	void _erase(Element *p_node) {
		if (!RedBlackTree::unlink(_data._root, _data._nil, "./core/set", p_node)) {
			return;
		}
		memdelete(p_node);
		_data.size_cache--;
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

	Element *_front() const { return _elem(RedBlackTree::first(_data._root, _data._nil)); }
	Element *_back() const { return _elem(RedBlackTree::last(_data._root, _data._nil)); }

	void _copy_from(const Set &p_set) {
		clear();
		for (const Element *e = p_set.front(); e; e = e->next()) {
			insert(e->_key);
		}
	}

public:
	_FORCE_INLINE_ const Element *find(const T &p_key) const { return _find(p_key); }
	_FORCE_INLINE_ Element *find(const T &p_key) { return _find(p_key); }
	_FORCE_INLINE_ bool has(const T &p_key) const { return _find(p_key) != nullptr; }

	// Inserts the key unless present; returns its node either way.
	Element *insert(const T &p_key) {
		bool found;
		return _insert(p_key, found, [&]() { return memnew(Element(p_key)); });
	}

	// Erases a node of this set.
	void erase(Element *p_element) {
		if (!_data._root || !p_element) {
			return;
		}
		_erase(p_element);
		if (_data.size_cache == 0) {
			_data._free_root();
		}
	}

	bool erase(const T &p_key) {
		Element *e = _find(p_key);
		if (!e) {
			return false;
		}
		erase(e);
		return true;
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

	void operator=(const Set &p_set) {
		if (this == &p_set) {
			return;
		}
		_copy_from(p_set);
	}

	Set() {}
	Set(const Set &p_set) { _copy_from(p_set); }
	~Set() { clear(); }
};
