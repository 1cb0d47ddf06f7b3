#pragma once

// The engine allocator. Every heap block comes from Memory: the padded form
// puts a 16-byte header before the user area (bytes 0-7: requested size,
// bytes 8-15: the owner's area), the plain form hands out the system block.
//
//     Foo *foo = memnew(Foo(1, 2));
//     memdelete(foo);
//     int *values = memnew_arr(int, 16);
//     memdelete_arr(values);

#include "core/error_macros.h"

#include <new>
#include <type_traits>

class Memory {
public:
	// Size of the header in front of a padded block's user area.
	static constexpr size_t PAD_ALIGN = 16;

	static void *alloc_static(size_t p_bytes, bool p_pad_align = false);
	static void *realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align = false);
	static void free_static(void *p_ptr, bool p_pad_align = false);

	// Live fresh allocations minus frees; for diagnostics only.
	static uint64_t get_allocation_count();
};

// Hooks the object model overloads for its classes: the post-initialisation
// step after construction, and the pre-deletion step that may cancel a
// deletion.
_FORCE_INLINE_ void postinitialize_handler(void *) {}
_FORCE_INLINE_ bool predelete_handler(void *) {
	return true;
}

template <class T>
_FORCE_INLINE_ T *_post_initialize(T *p_obj) {
	if (p_obj) {
		postinitialize_handler(p_obj);
	}
	return p_obj;
}

// Placement form used by memnew: takes a plain block from the allocator.
// It is noexcept so that a failed allocation (already reported) makes the
// new-expression yield null without running the constructor.
struct MemoryTag {};
inline void *operator new(size_t p_size, MemoryTag) noexcept {
	return Memory::alloc_static(p_size, false);
}
inline void operator delete(void *p_mem, MemoryTag) noexcept {
	Memory::free_static(p_mem, false);
}

#define memalloc(m_size) Memory::alloc_static(m_size)
#define memrealloc(m_mem, m_size) Memory::realloc_static(m_mem, m_size)
#define memfree(m_mem) Memory::free_static(m_mem)

// Braces, not parentheses: "new (MemoryTag()) T" can be read as a new of a
// function type.
#define memnew(m_class) _post_initialize(new (MemoryTag{}) m_class)

#define memnew_placement(m_placement, m_class) _post_initialize(new (m_placement) m_class)

template <class T>
void memdelete(T *p_class) {
	if (!predelete_handler(p_class)) {
		return; // The object model cancelled the deletion.
	}
	if (!std::is_trivially_destructible<T>::value) {
		p_class->~T();
	}
	Memory::free_static(p_class, false);
}

// Element count stored in the owner's area of a padded array block.
_FORCE_INLINE_ uint64_t *memarr_count_ptr(void *p_memory) {
	return reinterpret_cast<uint64_t *>(static_cast<uint8_t *>(p_memory) - 8);
}

template <typename T>
T *memnew_arr_template(size_t p_elements) {
	if (p_elements == 0) {
		return nullptr;
	}
	// Refuse counts whose byte size does not fit, rather than allocating a
	// wrapped-around small block.
	if (p_elements > (SIZE_MAX - Memory::PAD_ALIGN) / sizeof(T)) {
		report_error("memnew_arr_template", "./core/os/memory", __LINE__, "Condition \"!mem\" is true. Returned: failptr");
		return nullptr;
	}
	void *mem = Memory::alloc_static(sizeof(T) * p_elements, true);
	T *failptr = nullptr;
	if (!mem) {
		report_error("memnew_arr_template", "./core/os/memory", __LINE__, "Condition \"!mem\" is true. Returned: failptr");
		return failptr;
	}
	*memarr_count_ptr(mem) = p_elements;
	T *elems = static_cast<T *>(mem);
	if (!std::is_trivially_constructible<T>::value) {
		for (size_t i = 0; i < p_elements; i++) {
			new (&elems[i]) T;
		}
	}
	return elems;
}

#define memnew_arr(m_class, m_count) memnew_arr_template<m_class>(m_count)

// Number of elements of an array made by memnew_arr.
template <typename T>
size_t memarr_len(const T *p_class) {
	return *memarr_count_ptr(const_cast<T *>(p_class));
}

template <typename T>
void memdelete_arr(T *p_class) {
	if (!std::is_trivially_destructible<T>::value) {
		uint64_t elem_count = *memarr_count_ptr(p_class);
		for (uint64_t i = 0; i < elem_count; i++) {
			p_class[i].~T();
		}
	}
	Memory::free_static(p_class, true);
}
