#pragma once

// The engine's growable array: a thin front over CowData, so copying a
// Vector shares its elements until one of the copies writes.
//
//     Vector<int> v;
//     v.push_back(3);
//     v.write[0] = 4;        // writes go through the write proxy
//     Vector<int> w = v;     // shared
//     w.push_back(5);        // w copies first; v still holds { 4 }

#include "core/cowdata.h"
#include "core/sort_array.h"

#include <initializer_list>

template <class T>
class Vector;

// Stateless helper that gives writable element access: `v.write[i] = x`.
template <class T>
class VectorWriteProxy {
public:
	_FORCE_INLINE_ T &operator[](int p_index) {
		if (unlikely(p_index < 0 || p_index >= ((Vector<T> *)(this))->_cowdata.size())) {
			report_index_error("operator[]", "./core/vector", __LINE__, p_index, ((Vector<T> *)(this))->_cowdata.size(), "p_index", "((Vector<T> *)(this))->_cowdata.size()", true);
			engine_abort();
		}
		return ((Vector<T> *)(this))->_cowdata.ptrw()[p_index];
	}
};

template <class T>
class Vector {
	friend class VectorWriteProxy<T>;

public:
	// Shares the vector's address (it holds no state), so the proxy finds the
	// vector by casting itself.
	[[no_unique_address]] VectorWriteProxy<T> write;

private:
	CowData<T> _cowdata;

public:
	Vector() {}
	Vector(std::initializer_list<T> p_init) {
		if (_cowdata.resize(int(p_init.size())) != OK) {
			return;
		}
		T *w = _cowdata.ptrw();
		int i = 0;
		for (const T &e : p_init) {
			w[i++] = e;
		}
	}
	Vector(const Vector &p_from) { _cowdata.ref_from(p_from._cowdata); }
	Vector &operator=(const Vector &p_from) {
		_cowdata.ref_from(p_from._cowdata);
		return *this;
	}
	Vector(Vector &&p_from) :
			_cowdata(static_cast<CowData<T> &&>(p_from._cowdata)) {}
	Vector &operator=(Vector &&p_from) {
		_cowdata = static_cast<CowData<T> &&>(p_from._cowdata);
		return *this;
	}

	// Appends a copy of the value; true on failure, false on success.
	bool push_back(const T &p_elem);
	// Appends every element of the other vector.
	void append_array(const Vector<T> &p_other);

	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	_FORCE_INLINE_ bool empty() const { return _cowdata.empty(); }
	_FORCE_INLINE_ void clear() { _cowdata.clear(); }
	_FORCE_INLINE_ Error resize(int p_size) { return _cowdata.resize(p_size); }

	_FORCE_INLINE_ const T *ptr() const { return _cowdata.ptr(); }
	_FORCE_INLINE_ T *ptrw() { return _cowdata.ptrw(); }

	_FORCE_INLINE_ const T &get(int p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ void set(int p_index, const T &p_elem) { _cowdata.set(p_index, p_elem); }
	_FORCE_INLINE_ const T &operator[](int p_index) const { return _cowdata.get(p_index); }

	_FORCE_INLINE_ void remove(int p_index) { _cowdata.remove(p_index); }
	_FORCE_INLINE_ Error insert(int p_pos, const T &p_val) { return _cowdata.insert(p_pos, p_val); }
	// Removes the first element equal to the value, if any.
	void erase(const T &p_val) {
		int idx = find(p_val);
		if (idx >= 0) {
			remove(idx);
		}
	}

	// Index of the first element equal to the value at or after p_from, or -1.
	_FORCE_INLINE_ int find(const T &p_val, int p_from = 0) const { return _cowdata.find(p_val, p_from); }
	_FORCE_INLINE_ bool has(const T &p_val) const { return find(p_val) != -1; }

	// Reverses the element order in place.
	void invert();

	// Sorts in place by the comparator; not stable.
	template <class C>
	void sort_custom() {
		int len = _cowdata.size();
		if (len == 0) {
			return;
		}
		ArraySorter<T, C> sorter;
		sorter.sort(_cowdata.ptrw(), len);
	}
	// Sorts ascending by the element type's less-than; not stable.
	void sort() { sort_custom<Comparator<T>>(); }

	// Reference count and byte capacity of the shared block; for diagnostics.
	_FORCE_INLINE_ uint32_t get_refcount() const { return _cowdata.get_refcount(); }
	_FORCE_INLINE_ size_t get_capacity() const { return _cowdata.get_capacity(); }

	bool operator==(const Vector<T> &p_other) const {
		int s = size();
		if (s != p_other.size()) {
			return false;
		}
		const T *a = ptr();
		const T *b = p_other.ptr();
		if (a == b) {
			return true;
		}
		for (int i = 0; i < s; i++) {
			if (!(a[i] == b[i])) {
				return false;
			}
		}
		return true;
	}
	bool operator!=(const Vector<T> &p_other) const { return !(*this == p_other); }
};

template <class T>
bool Vector<T>::push_back(const T &p_elem) {
	int len = _cowdata.size();
	// The value may be one of our own elements, which the resize can move.
	const T *data = _cowdata.ptr();
	int alias = (data && &p_elem >= data && &p_elem < data + len) ? int(&p_elem - data) : -1;
	T *w = _cowdata.resize_for_write(len + 1);
	if (unlikely(!w)) {
		report_error("push_back", "./core/vector", __LINE__, "Condition \"err\" is true. Returned: true");
		return true;
	}
	w[len] = alias >= 0 ? w[alias] : p_elem;
	return false;
}

template <class T>
void Vector<T>::append_array(const Vector<T> &p_other) {
	int other_size = p_other.size();
	if (other_size == 0) {
		return;
	}
	// Keeps the other's block alive when it is this vector.
	Vector<T> source = p_other;
	int len = size();
	if (_cowdata.resize(len + other_size) != OK) {
		return;
	}
	T *w = _cowdata.ptrw();
	const T *r = source.ptr();
	for (int i = 0; i < other_size; i++) {
		w[len + i] = r[i];
	}
}

template <class T>
void Vector<T>::invert() {
	int len = size();
	if (len < 2) {
		return;
	}
	T *p = ptrw();
	for (int i = 0; i < len / 2; i++) {
		SWAP(p[i], p[len - i - 1]);
	}
}
