#pragma once

// A chained hash map that keeps its entries in insertion order. Each entry is
// one allocation holding its key, its value, its place in the bucket chain and
// its place in the order list, so lookups hash once and iteration walks the
// list without touching the buckets. Entries never move: pointers to keys and
// values stay valid until the entry is erased.
//
//     OrderedHashMap<String, int> map;
//     map["b"] = 2;
//     map["a"] = 1;
//     for (auto *e = map.front(); e; e = e->next()) { ... }  // "b", then "a"
//
// The bucket table follows the engine's hash map: none while empty, 8 buckets
// for the first entry, doubled while the entries pass 8 per bucket on average,
// shrunk after an erasure once they fall under half of that.

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/os/memory.h"

template <class TKey, class TValue, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<TKey>, uint8_t MIN_HASH_TABLE_POWER = 3, uint8_t RELATIONSHIP = 8>
class OrderedHashMap {
public:
	class Element {
		friend class OrderedHashMap;

		uint32_t _hash;
		Element *_chain_next = nullptr;
		Element *_next = nullptr;
		Element *_prev = nullptr;
		TKey _key;
		TValue _value;

		Element(uint32_t p_hash, const TKey &p_key, const TValue &p_value) :
				_hash(p_hash), _key(p_key), _value(p_value) {}

	public:
		_FORCE_INLINE_ const TKey &key() const { return _key; }
		_FORCE_INLINE_ TValue &value() { return _value; }
		_FORCE_INLINE_ const TValue &value() const { return _value; }
		// Neighbours in insertion order.
		_FORCE_INLINE_ Element *next() { return _next; }
		_FORCE_INLINE_ const Element *next() const { return _next; }
		_FORCE_INLINE_ Element *prev() { return _prev; }
		_FORCE_INLINE_ const Element *prev() const { return _prev; }
	};

private:
	Element **hash_table = nullptr;
	uint8_t hash_table_power = 0;
	uint32_t elements = 0;
	Element *first = nullptr;
	Element *last = nullptr;

	_FORCE_INLINE_ uint32_t _mask() const { return (uint32_t(1) << hash_table_power) - 1; }
	_FORCE_INLINE_ static uint64_t _capacity(int p_power) { return (uint64_t(1) << p_power) * RELATIONSHIP; }

	static Element **_new_table(uint32_t p_size) {
		Element **table = static_cast<Element **>(Memory::alloc_static(sizeof(Element *) * p_size));
		if (table) {
			for (uint32_t i = 0; i < p_size; i++) {
				table[i] = nullptr;
			}
		}
		return table;
	}

	// Resizes the table after an insertion or erasure; a table that cannot
	// be allocated is reported and the old one kept.
	void _check_hash_table() {
		int new_power = -1;
		if (elements > _capacity(hash_table_power)) {
			new_power = hash_table_power + 1;
			while (elements > _capacity(new_power)) {
				new_power++;
			}
		} else if (hash_table_power > MIN_HASH_TABLE_POWER && elements < _capacity(hash_table_power - 1)) {
			new_power = hash_table_power - 1;
			while (new_power > MIN_HASH_TABLE_POWER && elements < _capacity(new_power - 1)) {
				new_power--;
			}
		}
		if (new_power == -1) {
			return;
		}
		const uint32_t new_size = uint32_t(1) << new_power;
		Element **new_table = _new_table(new_size);
		if (unlikely(!new_table)) {
			report_error("check_hash_table", "core/hash_map", __LINE__, "Condition \"!new_hash_table\" is true.");
			return;
		}
		const uint32_t old_size = uint32_t(1) << hash_table_power;
		for (uint32_t i = 0; i < old_size; i++) {
			while (hash_table[i]) {
				Element *e = hash_table[i];
				hash_table[i] = e->_chain_next;
				const uint32_t pos = e->_hash & (new_size - 1);
				e->_chain_next = new_table[pos];
				new_table[pos] = e;
			}
		}
		Memory::free_static(hash_table);
		hash_table = new_table;
		hash_table_power = uint8_t(new_power);
	}

	Element *_find(const TKey &p_key, uint32_t p_hash) const {
		if (!hash_table) {
			return nullptr;
		}
		for (Element *e = hash_table[p_hash & _mask()]; e; e = e->_chain_next) {
			if (e->_hash == p_hash && Comparator::compare(e->_key, p_key)) {
				return e;
			}
		}
		return nullptr;
	}

	// Appends a new entry for a key known to be absent; null when memory ran
	// out (the allocator reports it).
	Element *_create(const TKey &p_key, const TValue &p_value, uint32_t p_hash) {
		if (!hash_table) {
			hash_table = _new_table(uint32_t(1) << MIN_HASH_TABLE_POWER);
			if (unlikely(!hash_table)) {
				return nullptr;
			}
			hash_table_power = MIN_HASH_TABLE_POWER;
		}
		void *mem = Memory::alloc_static(sizeof(Element));
		if (unlikely(!mem)) {
			if (elements == 0) {
				_free_table();
			}
			return nullptr;
		}
		Element *e = new (mem) Element(p_hash, p_key, p_value);
		e->_prev = last;
		if (last) {
			last->_next = e;
		} else {
			first = e;
		}
		last = e;
		const uint32_t pos = p_hash & _mask();
		e->_chain_next = hash_table[pos];
		hash_table[pos] = e;
		elements++;
		_check_hash_table();
		return e;
	}

	void _free_table() {
		Memory::free_static(hash_table);
		hash_table = nullptr;
		hash_table_power = 0;
	}

	static void _delete(Element *p_element) {
		p_element->~Element();
		Memory::free_static(p_element);
	}

	void _copy_from(const OrderedHashMap &p_other) {
		for (const Element *e = p_other.first; e; e = e->_next) {
			_create(e->_key, e->_value, e->_hash);
		}
	}

public:
	_FORCE_INLINE_ int size() const { return int(elements); }
	_FORCE_INLINE_ bool empty() const { return elements == 0; }
	// Bucket count, 0 without a table.
	_FORCE_INLINE_ int get_bucket_count() const { return hash_table ? (1 << hash_table_power) : 0; }

	// The first and last entries in insertion order.
	_FORCE_INLINE_ Element *front() { return first; }
	_FORCE_INLINE_ const Element *front() const { return first; }
	_FORCE_INLINE_ Element *back() { return last; }
	_FORCE_INLINE_ const Element *back() const { return last; }

	_FORCE_INLINE_ Element *find(const TKey &p_key) { return hash_table ? _find(p_key, Hasher::hash(p_key)) : nullptr; }
	_FORCE_INLINE_ const Element *find(const TKey &p_key) const { return hash_table ? _find(p_key, Hasher::hash(p_key)) : nullptr; }
	_FORCE_INLINE_ bool has(const TKey &p_key) const { return find(p_key) != nullptr; }

	TValue *getptr(const TKey &p_key) {
		Element *e = find(p_key);
		return e ? &e->_value : nullptr;
	}
	const TValue *getptr(const TKey &p_key) const {
		const Element *e = find(p_key);
		return e ? &e->_value : nullptr;
	}

	// Sets the value of the key, appending the key when absent; null only
	// when memory ran out.
	Element *insert(const TKey &p_key, const TValue &p_value) {
		const uint32_t hash = Hasher::hash(p_key);
		Element *e = _find(p_key, hash);
		if (e) {
			e->_value = p_value;
			return e;
		}
		return _create(p_key, p_value, hash);
	}

	// The value slot of the key, appending the key with a default value when
	// absent. Running out of memory here is fatal: there is no slot to give.
	TValue &operator[](const TKey &p_key) {
		const uint32_t hash = Hasher::hash(p_key);
		Element *e = _find(p_key, hash);
		if (!e) {
			e = _create(p_key, TValue(), hash);
			if (unlikely(!e)) {
				report_fatal_error("operator[]", "core/ordered_hash_map", __LINE__, "FATAL: Condition \"!e\" is true.");
			}
		}
		return e->_value;
	}

	// Removes an entry of this map.
	void erase(Element *p_element) {
		ERR_FAIL_NULL(p_element);
		// Out of the order list first, then out of its chain.
		if (p_element->_prev) {
			p_element->_prev->_next = p_element->_next;
		} else {
			first = p_element->_next;
		}
		if (p_element->_next) {
			p_element->_next->_prev = p_element->_prev;
		} else {
			last = p_element->_prev;
		}
		Element **link = &hash_table[p_element->_hash & _mask()];
		while (*link && *link != p_element) {
			link = &(*link)->_chain_next;
		}
		if (*link) {
			*link = p_element->_chain_next;
		}
		elements--;
		if (elements == 0) {
			_free_table();
		} else {
			_check_hash_table();
		}
		_delete(p_element);
	}

	// Removes the key; false when it was absent.
	bool erase(const TKey &p_key) {
		Element *e = find(p_key);
		if (!e) {
			return false;
		}
		erase(e);
		return true;
	}

	void clear() {
		// Unlinked before the entries die, so destructors that look at the
		// map see it empty.
		Element *e = first;
		first = nullptr;
		last = nullptr;
		elements = 0;
		if (hash_table) {
			_free_table();
		}
		while (e) {
			Element *next = e->_next;
			_delete(e);
			e = next;
		}
	}

	OrderedHashMap &operator=(const OrderedHashMap &p_other) {
		if (this != &p_other) {
			clear();
			_copy_from(p_other);
		}
		return *this;
	}

	OrderedHashMap() {}
	OrderedHashMap(const OrderedHashMap &p_other) { _copy_from(p_other); }
	~OrderedHashMap() { clear(); }
};
