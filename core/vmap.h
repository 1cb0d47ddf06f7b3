#pragma once

// A map kept as an array of pairs sorted by key, found by bisection. It is
// compact and fast to walk for small maps; copies share the array until one
// of them writes.
//
//     VMap<int, String> slots;
//     slots[3] = "three";            // inserted at its sorted place
//     for (int i = 0; i < slots.size(); i++) { slots.getk(i); slots.getv(i); }

#include "core/cowdata.h"
#include "core/error_macros.h"

template <class T, class V>
class VMap {
public:
	struct Pair {
		T key;
		V value;

		Pair() :
				key(), value() {}
		Pair(const T &p_key, const V &p_value) :
				key(p_key), value(p_value) {}
	};

private:
	CowData<Pair> _cowdata;

	// Bisection: the index of the key, or where it would be inserted, with
	// r_exact telling which.
	int _find(const T &p_val, bool &r_exact) const {
		r_exact = false;
		if (_cowdata.empty()) {
			return 0;
		}
		int low = 0;
		int high = _cowdata.size() - 1;
		const Pair *a = _cowdata.ptr();
		int middle = 0;
		while (low <= high) {
			middle = (low + high) / 2;
			if (p_val < a[middle].key) {
				high = middle - 1;
			} else if (a[middle].key < p_val) {
				low = middle + 1;
			} else {
				r_exact = true;
				return middle;
			}
		}
		if (a[middle].key < p_val) {
			middle++;
		}
		return middle;
	}

	int _find_exact(const T &p_val) const {
		bool exact;
		int pos = _find(p_val, exact);
		return exact ? pos : -1;
	}

public:
	// Inserts or replaces the key's value; returns its index, or -1 after a
	// report when memory ran out.
	int insert(const T &p_key, const V &p_val) {
		bool exact;
		int pos = _find(p_key, exact);
		if (exact) {
			_cowdata.get_m(pos).value = p_val;
			return pos;
		}
		if (_cowdata.insert(pos, Pair(p_key, p_val)) != OK) {
			return -1;
		}
		return pos;
	}

	_FORCE_INLINE_ bool has(const T &p_val) const { return _find_exact(p_val) != -1; }

	void erase(const T &p_val) {
		int pos = _find_exact(p_val);
		if (pos < 0) {
			return;
		}
		_cowdata.remove(pos);
	}

	// Index of the key, or -1.
	_FORCE_INLINE_ int find(const T &p_val) const { return _find_exact(p_val); }

	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	_FORCE_INLINE_ bool empty() const { return _cowdata.empty(); }
	_FORCE_INLINE_ void clear() { _cowdata.clear(); }

	_FORCE_INLINE_ const Pair *get_array() const { return _cowdata.ptr(); }
	_FORCE_INLINE_ Pair *get_array() { return _cowdata.ptrw(); }

	// The pair at an index, in key order; out of range is fatal.
	_FORCE_INLINE_ const T &getk(int p_index) const { return _cowdata.get(p_index).key; }
	_FORCE_INLINE_ const V &getv(int p_index) const { return _cowdata.get(p_index).value; }
	_FORCE_INLINE_ V &getv(int p_index) { return _cowdata.get_m(p_index).value; }

	// The value of a present key; an absent key is fatal.
	const V &operator[](const T &p_key) const {
		int pos = _find_exact(p_key);
		CRASH_COND(pos < 0);
		return _cowdata.get(pos).value;
	}

	// The value of the key, inserting a default value when absent.
	V &operator[](const T &p_key) {
		int pos = _find_exact(p_key);
		if (pos < 0) {
			pos = insert(p_key, V());
			// Out of memory: there is no value to hand out.
			CRASH_COND(pos < 0);
		}
		return _cowdata.get_m(pos).value;
	}

	VMap() {}
	VMap(const VMap &p_from) { _cowdata.ref_from(p_from._cowdata); }
	VMap &operator=(const VMap &p_from) {
		_cowdata.ref_from(p_from._cowdata);
		return *this;
	}
};
