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
#include "core/red_black_tree.h"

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
		_data.size_cache++;
		RedBlackTree::attach(_data._root, _data._nil, "./core/map", new_parent, new_node, new_parent != _data._root && less(p_key, _elem(new_parent)->_key));
		return new_node;
	}

	void _erase(Element *p_node) {
		if (!RedBlackTree::unlink(_data._root, _data._nil, "./core/map", p_node)) {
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
