#pragma once

// The compact little-endian byte form of values, and the byte helpers it is
// written with.

#include "core/reference.h"
#include "core/typedefs.h"
#include "core/variant.h"

#include <cstring>

// Little-endian writers: each stores the value at the pointer and returns the
// number of bytes written.
static inline unsigned int encode_uint16(uint16_t p_uint, uint8_t *p_arr) {
	p_arr[0] = uint8_t(p_uint & 0xFF);
	p_arr[1] = uint8_t(p_uint >> 8);
	return sizeof(uint16_t);
}

static inline unsigned int encode_uint32(uint32_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 4; i++) {
		p_arr[i] = uint8_t(p_uint >> (i * 8));
	}
	return sizeof(uint32_t);
}

static inline unsigned int encode_uint64(uint64_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 8; i++) {
		p_arr[i] = uint8_t(p_uint >> (i * 8));
	}
	return sizeof(uint64_t);
}

static inline unsigned int encode_float(float p_float, uint8_t *p_arr) {
	uint32_t bits;
	memcpy(&bits, &p_float, sizeof(bits));
	return encode_uint32(bits, p_arr);
}

static inline unsigned int encode_double(double p_double, uint8_t *p_arr) {
	uint64_t bits;
	memcpy(&bits, &p_double, sizeof(bits));
	return encode_uint64(bits, p_arr);
}

// Little-endian readers.
static inline uint16_t decode_uint16(const uint8_t *p_arr) {
	return uint16_t(p_arr[0] | (uint16_t(p_arr[1]) << 8));
}

static inline uint32_t decode_uint32(const uint8_t *p_arr) {
	return uint32_t(p_arr[0]) | (uint32_t(p_arr[1]) << 8) | (uint32_t(p_arr[2]) << 16) | (uint32_t(p_arr[3]) << 24);
}

static inline uint64_t decode_uint64(const uint8_t *p_arr) {
	return uint64_t(decode_uint32(p_arr)) | (uint64_t(decode_uint32(p_arr + 4)) << 32);
}

static inline float decode_float(const uint8_t *p_arr) {
	uint32_t bits = decode_uint32(p_arr);
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

static inline double decode_double(const uint8_t *p_arr) {
	uint64_t bits = decode_uint64(p_arr);
	double value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

// An object received as its instance id rather than its contents. It never
// looks the id up.
class EncodedObjectAsID : public Reference {
	OVCLASS(EncodedObjectAsID, Reference);

	ObjectID object_id = 0;

public:
	static void register_bindings();

	void set_object_id(ObjectID p_id) { object_id = p_id; }
	ObjectID get_object_id() const { return object_id; }
};

// Writes the value at the buffer, or with a null buffer only counts its
// length; r_len is the encoding's length either way.
Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects = false);
// Reads one value from the first p_len bytes; r_len (when given) is the
// number of bytes it took. On failure r_variant is unchanged.
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len = nullptr, bool p_allow_objects = false);
