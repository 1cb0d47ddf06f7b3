#pragma once

// Hash functions of the engine's hash tables: djb2 over bytes and chained
// steps, the 64-to-32 bit mix, and the default hasher and key comparator of
// HashMap.

#include "core/typedefs.h"

#include <cmath>
#include <cstring>
#include <type_traits>

// 64-bit to 32-bit integer mix.
_FORCE_INLINE_ uint32_t hash_one_uint64(uint64_t p_int) {
	uint64_t v = p_int;
	v = (~v) + (v << 18);
	v = v ^ (v >> 31);
	v = v * 21;
	v = v ^ (v >> 11);
	v = v + (v << 6);
	v = v ^ (v >> 22);
	return uint32_t(v);
}

// Continues a djb2 hash with a double; both zeros hash alike, as do all NaNs.
_FORCE_INLINE_ uint32_t hash_djb2_step_real(uint32_t p_prev, double p_value) {
	uint64_t bits;
	if (p_value == 0.0) {
		p_value = 0.0;
	}
	if (p_value != p_value) {
		bits = 0x7FF8000000000000ULL;
	} else {
		std::memcpy(&bits, &p_value, sizeof(bits));
	}
	return ((p_prev << 5) + p_prev) + hash_one_uint64(bits);
}

// djb2 over a NUL-terminated text, each byte taken as unsigned.
static inline uint32_t hash_djb2(const char *p_cstr) {
	const unsigned char *chr = reinterpret_cast<const unsigned char *>(p_cstr);
	uint32_t hash = 5381;
	uint32_t c;
	while ((c = *chr++)) {
		hash = ((hash << 5) + hash) + c; // hash * 33 + c
	}
	return hash;
}

// djb2 over a byte buffer, continuing p_prev.
static inline uint32_t hash_djb2_buffer(const uint8_t *p_buff, int p_len, uint32_t p_prev = 5381) {
	uint32_t hash = p_prev;
	for (int i = 0; i < p_len; i++) {
		hash = ((hash << 5) + hash) + p_buff[i];
	}
	return hash;
}

// One djb2 step: p_prev * 33 + p_in.
static inline uint32_t hash_djb2_one_32(uint32_t p_in, uint32_t p_prev = 5381) {
	return ((p_prev << 5) + p_prev) + p_in;
}

static inline uint64_t hash_djb2_one_64(uint64_t p_in, uint64_t p_prev = 5381) {
	return ((p_prev << 5) + p_prev) + p_in;
}

// Same as hash_djb2_step_real, with the start value as the default.
static inline uint32_t hash_djb2_one_float(double p_in, uint32_t p_prev = 5381) {
	return hash_djb2_step_real(p_prev, p_in);
}

// The bits of a 32-bit or 64-bit value as an unsigned integer.
template <class T>
static inline uint32_t make_uint32_t(T p_in) {
	static_assert(sizeof(T) <= sizeof(uint32_t), "value wider than 32 bits");
	uint32_t out = 0;
	std::memcpy(&out, &p_in, sizeof(T));
	return out;
}

template <class T>
static inline uint64_t make_uint64_t(T p_in) {
	static_assert(sizeof(T) <= sizeof(uint64_t), "value wider than 64 bits");
	uint64_t out = 0;
	std::memcpy(&out, &p_in, sizeof(T));
	return out;
}

// The default hasher: integers of up to 32 bits hash to themselves, 64-bit
// integers and pointers through the 64-bit mix, texts and reals by djb2, and
// any class with a hash() member (String, StringName, NodePath) through it.
struct HashMapHasherDefault {
	static _FORCE_INLINE_ uint32_t hash(const char *p_cstr) { return hash_djb2(p_cstr); }
	static _FORCE_INLINE_ uint32_t hash(const uint64_t p_int) { return hash_one_uint64(p_int); }
	static _FORCE_INLINE_ uint32_t hash(const int64_t p_int) { return hash_one_uint64(uint64_t(p_int)); }
	static _FORCE_INLINE_ uint32_t hash(const float p_float) { return hash_djb2_one_float(p_float); }
	static _FORCE_INLINE_ uint32_t hash(const double p_double) { return hash_djb2_one_float(p_double); }
	static _FORCE_INLINE_ uint32_t hash(const uint32_t p_int) { return p_int; }
	static _FORCE_INLINE_ uint32_t hash(const int32_t p_int) { return uint32_t(p_int); }
	static _FORCE_INLINE_ uint32_t hash(const uint16_t p_int) { return p_int; }
	static _FORCE_INLINE_ uint32_t hash(const int16_t p_int) { return uint32_t(p_int); }
	static _FORCE_INLINE_ uint32_t hash(const uint8_t p_int) { return p_int; }
	static _FORCE_INLINE_ uint32_t hash(const int8_t p_int) { return uint32_t(p_int); }
	static _FORCE_INLINE_ uint32_t hash(const char32_t p_wchar) { return p_wchar; }
	static _FORCE_INLINE_ uint32_t hash(const wchar_t p_wchar) { return uint32_t(p_wchar); }
	static _FORCE_INLINE_ uint32_t hash(const void *p_ptr) { return hash_one_uint64(uint64_t(reinterpret_cast<uintptr_t>(p_ptr))); }

	template <class T, typename = std::enable_if_t<std::is_class<T>::value>>
	static _FORCE_INLINE_ uint32_t hash(const T &p_value) {
		return p_value.hash();
	}
};

// Key equality of the hash tables: operator==, except that a NaN key equals
// a NaN key so it can be found again.
template <class T>
struct HashMapComparatorDefault {
	static _FORCE_INLINE_ bool compare(const T &p_lhs, const T &p_rhs) { return p_lhs == p_rhs; }
};

template <>
struct HashMapComparatorDefault<float> {
	static _FORCE_INLINE_ bool compare(const float &p_lhs, const float &p_rhs) {
		return (p_lhs == p_rhs) || (std::isnan(p_lhs) && std::isnan(p_rhs));
	}
};

template <>
struct HashMapComparatorDefault<double> {
	static _FORCE_INLINE_ bool compare(const double &p_lhs, const double &p_rhs) {
		return (p_lhs == p_rhs) || (std::isnan(p_lhs) && std::isnan(p_rhs));
	}
};
