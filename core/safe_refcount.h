#pragma once

// Atomic reference counts shared between threads.
//
//     SafeRefCount count;  // starts at 0; init() makes it 1
//     count.init();
//     if (count.ref()) { ... share ... }   // refused once the count hit 0
//     if (count.unref()) { ... last reference gone, free ... }

#include "core/typedefs.h"

#include <atomic>

// Raises the count unless it is 0 (the object is dying); answers the new value,
// or 0 when refused.
template <class T>
_FORCE_INLINE_ T atomic_conditional_increment(std::atomic<T> *p_counter) {
	T value = p_counter->load(std::memory_order_relaxed);
	while (true) {
		if (value == 0) {
			return 0;
		}
		if (p_counter->compare_exchange_weak(value, value + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
			return value + 1;
		}
	}
}

// Lowers the count; answers the new value.
template <class T>
_FORCE_INLINE_ T atomic_decrement(std::atomic<T> *p_counter) {
	return p_counter->fetch_sub(1, std::memory_order_acq_rel) - 1;
}

template <class T>
_FORCE_INLINE_ T atomic_increment(std::atomic<T> *p_counter) {
	return p_counter->fetch_add(1, std::memory_order_acq_rel) + 1;
}

// A 32-bit reference count that is raised only while it is above 0.
class SafeRefCount {
	std::atomic<uint32_t> count;

public:
	constexpr explicit SafeRefCount(uint32_t p_value = 0) :
			count(p_value) {}
	SafeRefCount(const SafeRefCount &) = delete;
	SafeRefCount &operator=(const SafeRefCount &) = delete;

	// Conditional increment; false when the count was already 0.
	_FORCE_INLINE_ bool ref() { return atomic_conditional_increment(&count) != 0; }
	// Conditional increment; the new value, or 0 when refused.
	_FORCE_INLINE_ uint32_t refval() { return atomic_conditional_increment(&count); }
	// True when this released the last reference.
	_FORCE_INLINE_ bool unref() { return atomic_decrement(&count) == 0; }
	_FORCE_INLINE_ uint32_t unrefval() { return atomic_decrement(&count); }
	// Unconditional increment, for counts that may start at 0 (lock counts).
	_FORCE_INLINE_ uint32_t increment() { return atomic_increment(&count); }
	_FORCE_INLINE_ uint32_t get() const { return count.load(std::memory_order_acquire); }
	_FORCE_INLINE_ void init(uint32_t p_value = 1) { count.store(p_value, std::memory_order_release); }
};
