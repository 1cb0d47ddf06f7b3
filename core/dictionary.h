#pragma once

// The engine's map from values to values, in the order the keys were first
// inserted. A Dictionary is a handle to one shared, counted record: copies
// share the entries; duplicate() makes an independent copy.
//
//     Dictionary d;
//     d["speed"] = 4;
//     d[1] = "one";             // 1 and 1.0 are different keys
//     Array keys = d.keys();    // ["speed", 1]
//     if (Variant *v = d.getptr("speed")) { ... }

#include "core/list.h"
#include "core/typedefs.h"

class Array;
class Variant;
class DictionaryPrivate;

class Dictionary {
	mutable DictionaryPrivate *_p = nullptr;

	// Takes a reference of the other's record; a record at count 0 is
	// silently refused.
	void _ref(const Dictionary &p_from) const;
	void _unref() const;
	// Hash with the path of containers above it, for dictionaries that
	// contain themselves.
	uint32_t _hash(const void *p_path) const;

	friend class Variant;

public:
	int size() const;
	bool empty() const;
	void clear();

	bool has(const Variant &p_key) const;
	// Whether every element of the array is a key (true for an empty one).
	bool has_all(const Array &p_keys) const;

	// The value of the key, or null when absent.
	Variant *getptr(const Variant &p_key);
	const Variant *getptr(const Variant &p_key) const;
	// A copy of the value of the key, or of the default when absent.
	Variant get(const Variant &p_key, const Variant &p_default) const;
	// A copy of the value of the key, or Nil.
	Variant get_valid(const Variant &p_key) const;

	// The value slot of the key, inserted with Nil at the end when absent.
	Variant &operator[](const Variant &p_key);
	// Removes the key; false when it was absent.
	bool erase(const Variant &p_key);

	// New arrays of copies of the keys or the values, in insertion order.
	Array keys() const;
	Array values() const;
	// Appends a copy of every key, in insertion order.
	void collect_keys(List<Variant> *p_keys) const;
	// The first key with null, the key after p_key otherwise; null after
	// the last key or when p_key is absent.
	const Variant *next(const Variant *p_key = nullptr) const;

	Dictionary duplicate(bool p_deep = false) const;
	uint32_t hash() const;

	// Identity of the entries (null when empty), as the text form uses it
	// to detect dictionaries that contain themselves.
	const void *id() const;
	// Identity of the shared record.
	_FORCE_INLINE_ const void *record() const { return _p; }

	Dictionary &operator=(const Dictionary &p_dictionary);
	Dictionary(const Dictionary &p_from);
	Dictionary();
	~Dictionary();
};
