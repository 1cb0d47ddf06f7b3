/*
 * Backs the engine's allocation macros with malloc, realloc and free, in a plain form and a padded
 * form that keeps a header in front of the pointer callers see. One block must get the same
 * padding flag in each call, since nothing in the block records its form. A failed allocation is
 * reported and comes back as null instead of raising an exception.
 */
#include "core/os/memory.h"

#include <atomic>
#include <cstdlib>

static std::atomic<uint64_t> alloc_count{ 0 };

void *Memory::alloc_static(size_t p_bytes, bool p_pad_align) {
	void *mem;
	if (p_pad_align) {
		// The test comes before the addition, which could otherwise wrap around and yield a block
		// far smaller than asked.
		mem = p_bytes > SIZE_MAX - PAD_ALIGN ? nullptr : malloc(p_bytes + PAD_ALIGN);
	} else {
		mem = malloc(p_bytes);
	}

	if (unlikely(!mem)) {
		report_error("alloc_static", "core/os/memory", __LINE__, "Condition \"!mem\" is true. Returned: __null");
		return nullptr;
	}

	// Relaxed order is enough because the counter guards no other data.
	alloc_count.fetch_add(1, std::memory_order_relaxed);

	if (p_pad_align) {
		// For 40 bytes the system block has 56: the size 40 is stored at offset 0 and the caller
		// gets offset 16.
		uint8_t *s8 = static_cast<uint8_t *>(mem);
		*reinterpret_cast<uint64_t *>(s8) = p_bytes;
		return s8 + PAD_ALIGN;
	}
	return mem;
}

void *Memory::realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align) {
	if (p_memory == nullptr) {
		return alloc_static(p_bytes, p_pad_align);
	}

	if (p_pad_align) {
		uint8_t *block = static_cast<uint8_t *>(p_memory) - PAD_ALIGN;
		if (p_bytes == 0) {
			free(block);
			return nullptr;
		}
		uint8_t *mem = p_bytes > SIZE_MAX - PAD_ALIGN ? nullptr : static_cast<uint8_t *>(realloc(block, p_bytes + PAD_ALIGN));
		if (unlikely(!mem)) {
			// The old block stays valid and still belongs to the caller.
			report_error("realloc_static", "core/os/memory", __LINE__, "Condition \"!mem\" is true. Returned: __null");
			return nullptr;
		}
		*reinterpret_cast<uint64_t *>(mem) = p_bytes;
		return mem + PAD_ALIGN;
	}

	if (p_bytes == 0) {
		free(p_memory);
		return nullptr;
	}
	void *mem = realloc(p_memory, p_bytes);
	if (unlikely(mem == nullptr)) {
		report_error("realloc_static", "core/os/memory", __LINE__, "Condition \"mem == __null && p_bytes > 0\" is true. Returned: __null");
		return nullptr;
	}
	return mem;
}

void Memory::free_static(void *p_ptr, bool p_pad_align) {
	if (unlikely(p_ptr == nullptr)) {
		report_error("free_static", "core/os/memory", __LINE__, "Condition \"p_ptr == __null\" is true.");
		return;
	}

	alloc_count.fetch_sub(1, std::memory_order_relaxed);

	if (p_pad_align) {
		free(static_cast<uint8_t *>(p_ptr) - PAD_ALIGN);
	} else {
		free(p_ptr);
	}
}

uint64_t Memory::get_allocation_count() {
	return alloc_count.load(std::memory_order_relaxed);
}
