#pragma once

// A read-only translation stored as flat tables: a first-level hash table, a
// list of buckets with their own hash seeds and one byte array of message
// texts, most of them Smaz-coded. A lookup costs two string hashes, one
// bucket scan and at most one small decompression.

#include "core/translation.h"

class PHashTranslation : public Translation {
	OVCLASS(PHashTranslation, Translation);

	// Word i: start of a bucket in bucket_table, or 0xFFFFFFFF when empty.
	PoolIntArray hash_table;
	// Per bucket: count, seed, then key, offset, stored size, decoded size
	// for each element.
	PoolIntArray bucket_table;
	PoolByteArray strings;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void register_bindings();

public:
	// The seeded string hash of the tables (seed 0 starts at 16777619).
	static uint32_t hash(uint32_t p_seed, const uint8_t *p_bytes, int p_length);
	// Decodes Smaz codes into at most p_room bytes; stops at the first code
	// that does not fit. Returns the number of bytes written.
	static int smaz_decompress(const uint8_t *p_in, int p_in_length, uint8_t *p_out, int p_room);

	StringName get_message(const StringName &p_source) const override;
	// Building the tables is not supported: leaves them as they are.
	void generate(const Ref<Translation> &p_from);

	PHashTranslation() {}
};
