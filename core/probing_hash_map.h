#pragma once

// A hash map with open addressing and Robin Hood linear probing over three
// flat arrays (values, keys, hashes). Nothing is allocated per entry; the
// arrays are replaced as a whole when the load would pass 0.9.
//
//     ProbingHashMap<int, Point *> points(64);
//     points.set(id, point);
//     Point *p = nullptr;
//     if (points.lookup(id, p)) { ... }
//     for (auto it = points.iter(); it.valid; it = points.next_iter(it)) { ... }
//
// Iteration visits the occupied slots in increasing index order. A stored
// hash of 0 marks an empty slot, so a computed hash of 0 is stored as 1.

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/os/memory.h"

#include <new>
#include <utility>

template <class TKey, class TValue, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<TKey>>
class ProbingHashMap {
	static constexpr uint32_t EMPTY_HASH = 0;
	// Doubling beyond this would overflow the 32-bit capacity.
	static constexpr uint32_t MAX_CAPACITY = uint32_t(1) << 31;

	// Keys and values of empty slots are raw storage.
	TValue *values = nullptr;
	TKey *keys = nullptr;
	uint32_t *hashes = nullptr;

	uint32_t capacity = 0;
	uint32_t num_elements = 0;

	static _FORCE_INLINE_ uint32_t _hash(const TKey &p_key) {
		uint32_t hash = Hasher::hash(p_key);
		if (hash == EMPTY_HASH) {
			hash = EMPTY_HASH + 1;
		}
		return hash;
	}

	// Distance of the entry in p_pos from its home slot.
	_FORCE_INLINE_ uint32_t _get_probe_length(uint32_t p_pos, uint32_t p_hash) const {
		p_hash = p_hash % capacity;
		return (p_pos - p_hash + capacity) % capacity;
	}

	// Allocates the three arrays for a capacity, hashes zeroed; false after a
	// report when memory ran out (nothing is kept then).
	static bool _allocate(uint32_t p_capacity, TValue *&r_values, TKey *&r_keys, uint32_t *&r_hashes) {
		r_values = static_cast<TValue *>(Memory::alloc_static(sizeof(TValue) * size_t(p_capacity)));
		r_keys = static_cast<TKey *>(Memory::alloc_static(sizeof(TKey) * size_t(p_capacity)));
		r_hashes = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * size_t(p_capacity)));
		if (unlikely(!r_values || !r_keys || !r_hashes)) {
			if (r_values) {
				Memory::free_static(r_values);
			}
			if (r_keys) {
				Memory::free_static(r_keys);
			}
			if (r_hashes) {
				Memory::free_static(r_hashes);
			}
			r_values = nullptr;
			r_keys = nullptr;
			r_hashes = nullptr;
			return false;
		}
		for (uint32_t i = 0; i < p_capacity; i++) {
			r_hashes[i] = EMPTY_HASH;
		}
		return true;
	}

	// Places an entry by Robin Hood order: the carried entry takes the slot
	// of any resident that lies closer to its own home.
	void _insert_with_hash(uint32_t p_hash, TKey &&p_key, TValue &&p_value) {
		uint32_t hash = p_hash;
		uint32_t distance = 0;
		uint32_t pos = hash % capacity;

		TKey key = std::move(p_key);
		TValue value = std::move(p_value);

		while (true) {
			if (hashes[pos] == EMPTY_HASH) {
				new (&keys[pos]) TKey(std::move(key));
				new (&values[pos]) TValue(std::move(value));
				hashes[pos] = hash;
				num_elements++;
				return;
			}

			uint32_t existing_probe_len = _get_probe_length(pos, hashes[pos]);
			if (existing_probe_len < distance) {
				std::swap(hash, hashes[pos]);
				std::swap(key, keys[pos]);
				std::swap(value, values[pos]);
				distance = existing_probe_len;
			}

			pos = (pos + 1) % capacity;
			distance++;
		}
	}

	// Rebuilds at a new capacity, reinserting in old slot order.
	bool _resize_and_rehash(uint32_t p_new_capacity) {
		TValue *new_values;
		TKey *new_keys;
		uint32_t *new_hashes;
		if (unlikely(!_allocate(p_new_capacity, new_values, new_keys, new_hashes))) {
			report_error("_resize_and_rehash", "./core/probing_hash_map", __LINE__, "Condition \"!new_hashes\" is true. Returned: false");
			return false;
		}

		TValue *old_values = values;
		TKey *old_keys = keys;
		uint32_t *old_hashes = hashes;
		uint32_t old_capacity = capacity;

		values = new_values;
		keys = new_keys;
		hashes = new_hashes;
		capacity = p_new_capacity;
		num_elements = 0;

		for (uint32_t i = 0; i < old_capacity; i++) {
			if (old_hashes[i] == EMPTY_HASH) {
				continue;
			}
			_insert_with_hash(old_hashes[i], std::move(old_keys[i]), std::move(old_values[i]));
			old_keys[i].~TKey();
			old_values[i].~TValue();
		}

		Memory::free_static(old_values);
		Memory::free_static(old_keys);
		Memory::free_static(old_hashes);
		return true;
	}

	bool _lookup_pos(const TKey &p_key, uint32_t &r_pos) const {
		if (unlikely(!hashes)) {
			return false;
		}
		uint32_t hash = _hash(p_key);
		uint32_t pos = hash % capacity;
		uint32_t distance = 0;

		while (true) {
			if (hashes[pos] == EMPTY_HASH) {
				return false;
			}
			if (distance > _get_probe_length(pos, hashes[pos])) {
				return false;
			}
			if (hashes[pos] == hash && Comparator::compare(keys[pos], p_key)) {
				r_pos = pos;
				return true;
			}
			pos = (pos + 1) % capacity;
			distance++;
		}
	}

	void _destroy_entries() {
		for (uint32_t i = 0; i < capacity; i++) {
			if (hashes[i] != EMPTY_HASH) {
				hashes[i] = EMPTY_HASH;
				values[i].~TValue();
				keys[i].~TKey();
			}
		}
		num_elements = 0;
	}

public:
	_FORCE_INLINE_ uint32_t get_capacity() const { return capacity; }
	_FORCE_INLINE_ uint32_t get_size() const { return num_elements; }

	bool empty() const { return num_elements == 0; }

	// Removes every entry; the capacity and the arrays stay.
	void clear() {
		if (hashes) {
			_destroy_entries();
		}
	}

	// Adds a key that is not stored yet.
	void insert(const TKey &p_key, const TValue &p_value) {
		ERR_FAIL_NULL(hashes);
		if (double(num_elements) + 1 > 0.9 * double(capacity)) {
			// A failed growth still leaves room unless every slot is taken.
			bool grown = capacity < MAX_CAPACITY && _resize_and_rehash(capacity * 2);
			ERR_FAIL_COND(!grown && num_elements == capacity);
		}
		_insert_with_hash(_hash(p_key), TKey(p_key), TValue(p_value));
	}

	// Replaces the value of a stored key, otherwise inserts it.
	void set(const TKey &p_key, const TValue &p_data) {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			values[pos] = p_data;
		} else {
			insert(p_key, p_data);
		}
	}

	// Whether the key is stored; its value goes to r_data when it is.
	bool lookup(const TKey &p_key, TValue &r_data) const {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			r_data = values[pos];
			return true;
		}
		return false;
	}

	// The stored value of the key, or null.
	TValue *lookup_ptr(const TKey &p_key) const {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			return &values[pos];
		}
		return nullptr;
	}

	_FORCE_INLINE_ bool has(const TKey &p_key) const {
		uint32_t pos = 0;
		return _lookup_pos(p_key, pos);
	}

	// Removes the key, pulling the entries behind it one slot back; a key
	// that is not stored is ignored. The capacity never shrinks.
	void remove(const TKey &p_key) {
		uint32_t pos = 0;
		if (!_lookup_pos(p_key, pos)) {
			return;
		}
		values[pos].~TValue();
		keys[pos].~TKey();

		uint32_t next_pos = (pos + 1) % capacity;
		while (hashes[next_pos] != EMPTY_HASH && _get_probe_length(next_pos, hashes[next_pos]) != 0) {
			new (&keys[pos]) TKey(std::move(keys[next_pos]));
			new (&values[pos]) TValue(std::move(values[next_pos]));
			hashes[pos] = hashes[next_pos];
			keys[next_pos].~TKey();
			values[next_pos].~TValue();
			pos = next_pos;
			next_pos = (next_pos + 1) % capacity;
		}

		hashes[pos] = EMPTY_HASH;
		num_elements--;
	}

	// Rebuilds at exactly the new capacity, which may not be below the
	// current one (the entries would not fit).
	void reserve(uint32_t p_new_capacity) {
		ERR_FAIL_COND(p_new_capacity < capacity);
		if (!hashes) {
			return;
		}
		_resize_and_rehash(p_new_capacity);
	}

	// Position of an iteration over the occupied slots.
	struct Iterator {
		bool valid = false;
		const TKey *key = nullptr;
		TValue *value = nullptr;

	private:
		uint32_t pos = 0;
		friend class ProbingHashMap;
	};

	// The first occupied slot.
	Iterator iter() const {
		Iterator it;
		it.pos = 0;
		return _advance(it);
	}

	// The occupied slot after the iterator's.
	Iterator next_iter(const Iterator &p_iter) const {
		if (!p_iter.valid) {
			return p_iter;
		}
		Iterator it;
		it.pos = p_iter.pos + 1;
		return _advance(it);
	}

private:
	Iterator _advance(Iterator p_it) const {
		for (uint32_t i = p_it.pos; i < capacity; i++) {
			if (hashes[i] != EMPTY_HASH) {
				p_it.valid = true;
				p_it.key = &keys[i];
				p_it.value = &values[i];
				p_it.pos = i;
				return p_it;
			}
		}
		p_it.valid = false;
		p_it.key = nullptr;
		p_it.value = nullptr;
		return p_it;
	}

public:
	// A capacity of 0 is taken as 1: the map is never without a slot.
	explicit ProbingHashMap(uint32_t p_initial_capacity = 64) {
		capacity = p_initial_capacity > 0 ? p_initial_capacity : 1;
		if (!_allocate(capacity, values, keys, hashes)) {
			capacity = 0;
		}
	}

	ProbingHashMap(const ProbingHashMap &) = delete;
	ProbingHashMap &operator=(const ProbingHashMap &) = delete;

	~ProbingHashMap() {
		if (!hashes) {
			return;
		}
		_destroy_entries();
		Memory::free_static(values);
		Memory::free_static(keys);
		Memory::free_static(hashes);
	}
};
