#pragma once

// Basic types and small helpers included by every engine source file.

#include <cstddef>
#include <cstdint>

#include "core/error_list.h"

#define _FORCE_INLINE_ __attribute__((always_inline)) inline
#define _NO_INLINE_ __attribute__((noinline))

#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)

#ifndef _STR
#define _STR(m_x) #m_x
#define _MKSTR(m_x) _STR(m_x)
#endif

typedef float real_t;

template <class T>
constexpr T ABS(T m_v) {
	return m_v < 0 ? -m_v : m_v;
}

template <class T>
constexpr const T &MIN(const T &m_a, const T &m_b) {
	return m_a < m_b ? m_a : m_b;
}

template <class T>
constexpr const T &MAX(const T &m_a, const T &m_b) {
	return m_a > m_b ? m_a : m_b;
}

template <class T>
constexpr const T &CLAMP(const T &m_a, const T &m_min, const T &m_max) {
	return m_a < m_min ? m_min : (m_a > m_max ? m_max : m_a);
}

template <class T>
inline void SWAP(T &m_x, T &m_y) {
	T tmp = m_x;
	m_x = m_y;
	m_y = tmp;
}

// Smallest power of two not below x (0 stays 0).
static inline uint32_t next_power_of_2(uint32_t x) {
	if (x == 0) {
		return 0;
	}
	--x;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return ++x;
}

// Comparator used by the sorted containers and the engine's sort.
template <class T>
struct Comparator {
	_FORCE_INLINE_ bool operator()(const T &p_a, const T &p_b) const { return (p_a < p_b); }
};
