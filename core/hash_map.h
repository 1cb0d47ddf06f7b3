#pragma once

// A chained hash map with a power-of-two bucket table. Tables grow when the
// average chain passes RELATIONSHIP entries and shrink when it falls under
// half of that; an empty map holds no table at all. Entries never move, so a
// pointer from getptr() stays valid until its entry is erased.
//
//     HashMap<String, int> counts;
//     counts["a"] += 1;
//     if (int *n = counts.getptr("a")) { ... }
//     for (const String *k = counts.next(nullptr); k; k = counts.next(k)) { ... }
//
// Iteration runs bucket by bucket in index order and, inside a bucket, from
// the most recently inserted (or rehashed) entry.

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/os/memory.h"

template <class TKey, class TData, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<TKey>, uint8_t MIN_HASH_TABLE_POWER = 3, uint8_t RELATIONSHIP = 8>
class HashMap {
public:
	struct Pair {
		TKey key;
		TData data;

		Pair() :
				key(), data() {}
		Pair(const TKey &p_key, const TData &p_data) :
				key(p_key), data(p_data) {}
	};

private:
	struct Element {
		uint32_t hash = 0;
		Element *next = nullptr;
		Pair pair;

		Element(uint32_t p_hash, const TKey &p_key, const TData &p_data) :
				hash(p_hash), pair(p_key, p_data) {}
		Element(const Element &p_other) :
				hash(p_other.hash), pair(p_other.pair) {}
	};

	Element **hash_table = nullptr;
	uint8_t hash_table_power = 0;
	int elements = 0;

	_FORCE_INLINE_ uint32_t _mask() const { return (uint32_t(1) << hash_table_power) - 1; }

	// Sets up the first table; false after a report when it cannot be made.
	bool _make_hash_table() {
		Element **table = memnew_arr(Element *, uint64_t(1) << MIN_HASH_TABLE_POWER);
		if (unlikely(!table)) {
			return false;
		}
		for (int i = 0; i < (1 << MIN_HASH_TABLE_POWER); i++) {
			table[i] = nullptr;
		}
		hash_table = table;
		hash_table_power = MIN_HASH_TABLE_POWER;
		elements = 0;
		return true;
	}

	void _erase_hash_table() {
		memdelete_arr(hash_table);
		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
	}

	// Resizes the table to keep the average chain within bounds; entries are
	// relinked with their stored hashes, never reallocated.
	void check_hash_table() {
		int new_hash_table_power = -1;
		// Capacities in 64 bits, so the largest tables do not overflow.
		auto capacity = [](int p_power) { return (int64_t(1) << p_power) * RELATIONSHIP; };
		if (elements > capacity(hash_table_power)) {
			new_hash_table_power = hash_table_power + 1;
			while (elements > capacity(new_hash_table_power)) {
				new_hash_table_power++;
			}
		} else if ((hash_table_power > MIN_HASH_TABLE_POWER) && (elements < capacity(hash_table_power - 1))) {
			new_hash_table_power = hash_table_power - 1;
			while (new_hash_table_power > MIN_HASH_TABLE_POWER && elements < capacity(new_hash_table_power - 1)) {
				new_hash_table_power--;
			}
		}

		if (new_hash_table_power == -1) {
			return;
		}

		const uint32_t new_size = uint32_t(1) << new_hash_table_power;
		Element **new_hash_table = memnew_arr(Element *, new_size);
		if (unlikely(!new_hash_table)) {
			report_error("check_hash_table", "./core/hash_map", __LINE__, "Condition \"!new_hash_table\" is true.");
			return;
		}
		for (uint32_t i = 0; i < new_size; i++) {
			new_hash_table[i] = nullptr;
		}

		const uint32_t old_size = uint32_t(1) << hash_table_power;
		for (uint32_t i = 0; i < old_size; i++) {
			while (hash_table[i]) {
				Element *se = hash_table[i];
				hash_table[i] = se->next;
				uint32_t new_pos = se->hash & (new_size - 1);
				se->next = new_hash_table[new_pos];
				new_hash_table[new_pos] = se;
			}
		}

		memdelete_arr(hash_table);
		hash_table = new_hash_table;
		hash_table_power = uint8_t(new_hash_table_power);
	}

	const Element *_get_element(const TKey &p_key) const {
		if (unlikely(!hash_table)) {
			return nullptr;
		}
		return _get_element(p_key, Hasher::hash(p_key));
	}

	const Element *_get_element(const TKey &p_key, uint32_t p_hash) const {
		if (unlikely(!hash_table)) {
			return nullptr;
		}
		const uint32_t hash = p_hash;
		const Element *e = hash_table[hash & _mask()];
		while (e) {
			// Stored hashes are compared first; keys only on a match.
			if (e->hash == hash && Comparator::compare(e->pair.key, p_key)) {
				return e;
			}
			e = e->next;
		}
		return nullptr;
	}

	// Adds an entry known to be absent; null after a report when the table or
	// the entry cannot be allocated.
	Element *_create_element(const TKey &p_key, const TData &p_data, uint32_t p_hash) {
		if (unlikely(!hash_table) && !_make_hash_table()) {
			return nullptr;
		}
		const uint32_t hash = p_hash;
		Element *e = memnew(Element(hash, p_key, p_data));
		if (unlikely(!e)) {
			return nullptr;
		}
		const uint32_t index = hash & _mask();
		e->next = hash_table[index];
		hash_table[index] = e;
		elements++;
		check_hash_table();
		return e;
	}

	void _copy_from(const HashMap &p_t) {
		if (&p_t == this) {
			return;
		}
		clear();
		if (!p_t.hash_table || p_t.hash_table_power == 0) {
			return;
		}
		const uint32_t size = uint32_t(1) << p_t.hash_table_power;
		Element **table = memnew_arr(Element *, size);
		if (unlikely(!table)) {
			return;
		}
		hash_table = table;
		hash_table_power = p_t.hash_table_power;
		elements = p_t.elements;
		for (uint32_t i = 0; i < size; i++) {
			hash_table[i] = nullptr;
			// Copies go to the head of the same bucket, so each chain comes
			// out reversed.
			for (const Element *e = p_t.hash_table[i]; e; e = e->next) {
				Element *le = memnew(Element(*e));
				le->next = hash_table[i];
				hash_table[i] = le;
			}
		}
	}

public:
	// The value of the key, or null when absent.
	_FORCE_INLINE_ TData *getptr(const TKey &p_key) {
		const Element *e = _get_element(p_key);
		return e ? const_cast<TData *>(&e->pair.data) : nullptr;
	}

	_FORCE_INLINE_ const TData *getptr(const TKey &p_key) const {
		const Element *e = _get_element(p_key);
		return e ? &e->pair.data : nullptr;
	}

	_FORCE_INLINE_ bool has(const TKey &p_key) const { return _get_element(p_key) != nullptr; }

	// Inserts the key or overwrites its value; null only when memory ran out.
	Pair *set(const TKey &p_key, const TData &p_data) {
		const uint32_t hash = Hasher::hash(p_key);
		Element *e = const_cast<Element *>(_get_element(p_key, hash));
		if (e) {
			e->pair.data = p_data;
			return &e->pair;
		}
		e = _create_element(p_key, p_data, hash);
		return e ? &e->pair : nullptr;
	}

	// The value of the key, inserting a default-constructed one when absent.
	TData &operator[](const TKey &p_key) {
		const uint32_t hash = Hasher::hash(p_key);
		Element *e = const_cast<Element *>(_get_element(p_key, hash));
		if (!e) {
			e = _create_element(p_key, TData(), hash);
			if (unlikely(!e)) {
				// Out of memory: there is no value to hand out.
				report_fatal_error("operator[]", "./core/hash_map", __LINE__, "FATAL: Condition \"!e\" is true.");
			}
		}
		return e->pair.data;
	}

	// The value of a present key; an absent key is fatal.
	TData &get(const TKey &p_key) {
		TData *res = getptr(p_key);
		if (unlikely(!res)) {
			report_fatal_error("get", "./core/hash_map", __LINE__, "FATAL: Condition \"!res\" is true.");
		}
		return *res;
	}

	const TData &get(const TKey &p_key) const {
		const TData *res = getptr(p_key);
		if (unlikely(!res)) {
			report_fatal_error("get", "./core/hash_map", __LINE__, "FATAL: Condition \"!res\" is true.");
		}
		return *res;
	}

	// Removes the key; the table goes with the last entry.
	bool erase(const TKey &p_key) {
		if (unlikely(!hash_table)) {
			return false;
		}
		const uint32_t hash = Hasher::hash(p_key);
		const uint32_t index = hash & _mask();
		Element *e = hash_table[index];
		Element *p = nullptr;
		while (e) {
			if (e->hash == hash && Comparator::compare(e->pair.key, p_key)) {
				if (p) {
					p->next = e->next;
				} else {
					hash_table[index] = e->next;
				}
				memdelete(e);
				elements--;
				if (elements == 0) {
					_erase_hash_table();
				} else {
					check_hash_table();
				}
				return true;
			}
			p = e;
			e = e->next;
		}
		return false;
	}

	// The key after p_key in iteration order (the first with null); null at
	// the end or, after a report, when p_key is not in the map.
	const TKey *next(const TKey *p_key) const {
		if (unlikely(!hash_table)) {
			return nullptr;
		}
		const uint32_t size = uint32_t(1) << hash_table_power;
		uint32_t index = 0;
		if (p_key) {
			const Element *e = _get_element(*p_key);
			if (unlikely(!e)) {
				report_error("next", "./core/hash_map", __LINE__, "Condition \"!e\" is true. Returned: __null");
				return nullptr;
			}
			if (e->next) {
				return &e->next->pair.key;
			}
			index = (e->hash & _mask()) + 1;
		}
		for (uint32_t i = index; i < size; i++) {
			if (hash_table[i]) {
				return &hash_table[i]->pair.key;
			}
		}
		return nullptr;
	}

	// Appends every key, in iteration order.
	void get_key_list(List<TKey> *p_keys) const {
		ERR_FAIL_NULL(p_keys);
		if (!hash_table) {
			return;
		}
		const uint32_t size = uint32_t(1) << hash_table_power;
		for (uint32_t i = 0; i < size; i++) {
			for (const Element *e = hash_table[i]; e; e = e->next) {
				p_keys->push_back(e->pair.key);
			}
		}
	}

	void clear() {
		if (!hash_table) {
			return;
		}
		const uint32_t size = uint32_t(1) << hash_table_power;
		for (uint32_t i = 0; i < size; i++) {
			while (hash_table[i]) {
				Element *e = hash_table[i];
				hash_table[i] = e->next;
				memdelete(e);
			}
		}
		_erase_hash_table();
	}

	_FORCE_INLINE_ int size() const { return elements; }
	_FORCE_INLINE_ bool empty() const { return elements == 0; }
	// Bucket count, 0 without a table.
	_FORCE_INLINE_ int get_bucket_count() const { return hash_table ? (1 << hash_table_power) : 0; }

	void operator=(const HashMap &p_table) { _copy_from(p_table); }

	HashMap() {}
	HashMap(const HashMap &p_table) { _copy_from(p_table); }
	~HashMap() { clear(); }
};
