#pragma once

// A resource that packs nested arrays, dictionaries and plain values into one
// flat byte array, read back by following offsets. Containers inside it are
// handed out as PackedDataContainerRef objects pointing into the same bytes.
//
// Layout (32-bit little-endian words): a dictionary is 0xFFFFFFFF, its count
// and per entry the key hash, key offset and value offset, sorted by hash;
// an array is 0xFFFFFFFE, its count and the element offsets; anything else
// is a value in the binary encoding. Equal texts are stored once.

#include "core/map.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/resource.h"

class PackedDataContainer : public Resource {
	OVCLASS(PackedDataContainer, Resource);

	static const uint32_t TYPE_DICT = 0xFFFFFFFF;
	static const uint32_t TYPE_ARRAY = 0xFFFFFFFE;
	// Deepest nesting packed; deeper values are packed as Nil.
	static const int MAX_DEPTH = 512;

	struct DictKey {
		uint32_t hash;
		Variant key;
		bool operator<(const DictKey &p_key) const { return hash < p_key.hash; }
	};

	PoolVector<uint8_t> data;
	int datalen = 0;

	uint32_t _pack(const Variant &p_data, Vector<uint8_t> &tmpdata, Map<String, uint32_t> &string_cache, int p_depth);

	bool _iter_init_ofs(const Array &p_iter, uint32_t p_offset);
	bool _iter_next_ofs(const Array &p_iter, uint32_t p_offset);
	Variant _iter_get_ofs(const Variant &p_iter, uint32_t p_offset);

	bool _iter_init(const Array &p_iter);
	bool _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);

	friend class PackedDataContainerRef;
	Variant _key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &err) const;
	Variant _get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &err) const;
	// The word at the offset; false when it lies outside the bytes.
	bool _word_at(const uint8_t *p_buf, uint64_t p_ofs, uint32_t &r_word) const;
	int _size(uint32_t p_ofs) const;

	void _set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> _get_data() const;

public:
	static void register_bindings();

	Variant get_keyed(const Variant &p_key, bool *r_valid = nullptr) const override;
	Error pack(const Variant &p_data);

	int size() const;

	PackedDataContainer() {}
};

class PackedDataContainerRef : public Reference {
	OVCLASS(PackedDataContainerRef, Reference);

	friend class PackedDataContainer;
	uint32_t offset = 0;
	Ref<PackedDataContainer> from;

	bool _iter_init(const Array &p_iter);
	bool _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);
	bool _is_dictionary() const;

public:
	static void register_bindings();

	int size() const;
	Variant get_keyed(const Variant &p_key, bool *r_valid = nullptr) const override;

	PackedDataContainerRef() {}
};
