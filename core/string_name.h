#pragma once

// Interned names. Every distinct text lives once, in a shared counted record
// of one global table, so comparing two names is one pointer comparison and a
// name's hash is a field read.
//
//     StringName a("position");
//     StringName b(String("position"));
//     a == b;                                   // same record
//     static const StringName::StaticText text = { "ready" };
//     StringName c(text);                       // keeps the pointer, no copy

#include "core/safe_refcount.h"
#include "core/ustring.h"

class StringName {
public:
	// Text that stays valid for the whole run; a record made from it keeps
	// the pointer instead of a copy.
	struct StaticText {
		const char *ptr = nullptr;
	};

	enum {
		STRING_TABLE_BITS = 12,
		STRING_TABLE_LEN = 1 << STRING_TABLE_BITS,
		STRING_TABLE_MASK = STRING_TABLE_LEN - 1,
	};

private:
	struct NameRecord {
		SafeRefCount refcount;
		const char *static_text = nullptr;
		String text;
		int32_t bucket = 0;
		uint32_t hash = 0;
		NameRecord *prev = nullptr;
		NameRecord *next = nullptr;

		String get_text() const { return static_text ? String(static_text) : text; }
	};

	// Bucket heads of doubly linked record chains; new records go to the
	// head. The table's mutex lives in string_name.cpp.
	static NameRecord *table[STRING_TABLE_LEN];
	static bool configured;

	NameRecord *_data = nullptr;

	void _take_reference(const StringName &p_name);
	// The rest of unref: empty names, the table's state, the last reference.
	void _release_slow();
	void _intern(const char *p_name, bool p_static);

	_FORCE_INLINE_ bool _is_live() const { return _data && configured; }

public:
	// Prepares the table; once, before any name is made.
	static void setup();
	// Frees every record still present at the end of the run, printing the
	// orphans in verbose mode.
	static void cleanup();

	// djb2 over the bytes taken as signed values, equal to the String hash of
	// the same text.
	static uint32_t hash_text(const char *p_text);

	_FORCE_INLINE_ bool operator==(const StringName &p_name) const { return _data == p_name._data; }
	_FORCE_INLINE_ bool operator!=(const StringName &p_name) const { return _data != p_name._data; }
	bool operator==(const String &p_name) const;
	bool operator==(const char *p_name) const;
	bool operator!=(const String &p_name) const { return !(*this == p_name); }
	bool operator!=(const char *p_name) const { return !(*this == p_name); }
	// Orders by record address: fixed within one run, unrelated to the text.
	_FORCE_INLINE_ bool operator<(const StringName &p_name) const { return _data < p_name._data; }

	_FORCE_INLINE_ uint32_t hash() const { return _is_live() ? _data->hash : 0; }
	_FORCE_INLINE_ bool empty() const { return _data == nullptr; }

	operator String() const;

	// Releases the reference and leaves the name empty.
	_FORCE_INLINE_ void unref() {
		// Most releases are not the last one: one atomic step, no call.
		if (likely(_data && configured && _data->refcount.unrefval() != 0)) {
			_data = nullptr;
			return;
		}
		_release_slow();
	}

	void operator=(const StringName &p_name);

	StringName() {}
	StringName(const char *p_name);
	StringName(const String &p_name);
	StringName(const StaticText &p_static_string);
	StringName(const StringName &p_name);
	~StringName() { unref(); }
};
