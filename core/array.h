#pragma once

// The engine's general sequence of values. An Array is a handle to one shared,
// counted record: copies share the elements, so every holder sees every
// change. duplicate() and slice() make independent copies.
//
//     Array a;
//     a.push_back(1);
//     Array b = a;          // same record
//     b.push_back("two");   // a.size() == 2
//     Array c = a.duplicate();

#include "core/typedefs.h"

class Variant;
class Object;
class StringName;
class ArrayPrivate;

class Array {
	mutable ArrayPrivate *_p = nullptr;

	// Shares the other handle's record; refused (reported) when it has none
	// or its count already reached 0, leaving this handle as it was.
	void _ref(const Array &p_from) const;
	void _unref() const;
	// Hash with the path of containers above it, for arrays that contain
	// themselves.
	uint32_t _hash(const void *p_path) const;

	friend class Variant;

public:
	// Element access; an index outside 0 to size - 1 is fatal.
	Variant &operator[](int p_idx);
	const Variant &operator[](int p_idx) const;
	const Variant &get(int p_idx) const;
	void set(int p_idx, const Variant &p_value);

	int size() const;
	bool empty() const;
	void clear();

	// Copies of the first or last element; Nil after a report when empty.
	Variant front() const;
	Variant back() const;
	// Removes and gives the last or first element; Nil when empty.
	Variant pop_back();
	Variant pop_front();

	Error resize(int p_new_size);
	void push_back(const Variant &p_value);
	_FORCE_INLINE_ void append(const Variant &p_value) { push_back(p_value); }
	void push_front(const Variant &p_value);
	// Appends copies of the other's elements; an array appended to itself
	// is doubled once.
	void append_array(const Array &p_array);
	// Inserts before p_pos (0 to size); out of range is reported.
	Error insert(int p_pos, const Variant &p_value);
	// Removes one element (0 to size - 1); out of range is reported.
	void remove(int p_pos);
	// Removes the first element equal to the value.
	void erase(const Variant &p_value);
	void invert();
	// Random permutation drawn from the engine's global generator.
	void shuffle();

	// In place by the less-than operator of the values; gives *this.
	Array &sort();
	// In place by calling the method on the object with two elements; a
	// failed call counts as not below.
	Array &sort_custom(Object *p_obj, const StringName &p_function);

	// Equality is same type and ==, so 1 and 1.0 are different elements.
	int find(const Variant &p_value, int p_from = 0) const;
	int rfind(const Variant &p_value, int p_from = -1) const;
	int find_last(const Variant &p_value) const;
	int count(const Variant &p_value) const;
	bool has(const Variant &p_value) const;

	// Insertion index keeping a sorted array sorted: the first such index
	// with p_before, the last without.
	int bsearch(const Variant &p_value, bool p_before = true);
	int bsearch_custom(const Variant &p_value, Object *p_obj, const StringName &p_function, bool p_before = true);

	// The smallest or largest element; Nil when empty or when two elements
	// do not compare.
	Variant min() const;
	Variant max() const;

	// A new array of the same elements; with p_deep nested arrays and
	// dictionaries are duplicated too.
	Array duplicate(bool p_deep = false) const;
	// Elements p_begin to p_end, both included, every p_step-th.
	Array slice(int p_begin, int p_end, int p_step = 1, bool p_deep = false) const;

	uint32_t hash() const;

	// Identity of the element storage (null when empty), as the text form
	// uses it to detect arrays that contain themselves.
	const void *id() const;
	// Identity of the shared record.
	_FORCE_INLINE_ const void *record() const { return _p; }

	Array &operator=(const Array &p_array);
	Array(const Array &p_from);
	Array();
	~Array();
};
