#pragma once

// Copy-on-write element storage behind Vector and String. A CowData is one
// pointer to the first element of a padded allocator block, or null when
// empty. The owner's area of the block header (the 8 bytes before the first
// element) holds the atomic reference count and then the element count.
// Copies share the block; the first write through a shared holder copies it.
// Capacity is never stored: it is the power of two of the elements' bytes.
//
//     CowData<int> a;
//     a.resize(3);
//     a.set(0, 7);
//     CowData<int> b;
//     b.ref_from(a); // shared, nothing copied
//     b.set(1, 8);   // b gets its own block first

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cstring>
#include <new>
#include <type_traits>

template <class T>
class CowData {
	// Byte sizes from 2^31 upward cannot be rounded to a 32-bit power of two.
	static constexpr uint64_t MAX_ALLOC_BYTES = uint64_t(1) << 31;

	mutable T *_ptr = nullptr;

	_FORCE_INLINE_ uint32_t *_get_refcount() const {
		return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(_ptr) - 8);
	}

	_FORCE_INLINE_ uint32_t *_get_size() const {
		return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(_ptr) - 4);
	}

	_FORCE_INLINE_ static uint32_t *_refcount_of(T *p_data) {
		return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(p_data) - 8);
	}

	_FORCE_INLINE_ static uint32_t *_size_of(T *p_data) {
		return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(p_data) - 4);
	}

	// Power of two of the elements' bytes (the same rounding as
	// next_power_of_2, for byte sizes below 2^31).
	_FORCE_INLINE_ static size_t _get_alloc_size(size_t p_elements) {
		uint32_t bytes = uint32_t(p_elements * sizeof(T));
		return bytes <= 1 ? bytes : size_t(1) << (32 - __builtin_clz(bytes - 1));
	}

	// Whether growing a non-empty block from p_from to p_to elements keeps its
	// capacity: the byte sizes minus one share their highest bit.
	_FORCE_INLINE_ static bool _same_capacity(uint32_t p_from, int p_to) {
		uint64_t from_bytes = uint64_t(p_from) * sizeof(T) - 1;
		uint64_t to_bytes = uint64_t(p_to) * sizeof(T) - 1;
		return p_from != 0 && (from_bytes ^ to_bytes) <= from_bytes;
	}

	// Capacity for p_elements, refusing byte sizes the 32-bit rounding cannot
	// hold (they would round to 0 and free the block).
	_FORCE_INLINE_ static bool _get_alloc_size_checked(size_t p_elements, size_t *r_size) {
		uint64_t bytes = 0;
		if (__builtin_mul_overflow(uint64_t(p_elements), uint64_t(sizeof(T)), &bytes)) {
			*r_size = 0;
			return false;
		}
		uint64_t padded = 0;
		if (__builtin_add_overflow(bytes, uint64_t(32), &padded) || bytes >= MAX_ALLOC_BYTES) {
			*r_size = 0;
			return false;
		}
		*r_size = next_power_of_2(uint32_t(bytes));
		return true;
	}

	// Makes the block private without reporting; false when the copy could
	// not be allocated (the holder then still shares its block).
	bool _unshare(uint32_t &r_refcount);

	uint32_t _make_unique_shared();
	Error _resize(int p_size);

	// Conditional increment: fails on a count of 0 (block being destroyed).
	static bool _ref_if_alive(uint32_t *p_count) {
		uint32_t count = __atomic_load_n(p_count, __ATOMIC_ACQUIRE);
		while (count != 0) {
			if (__atomic_compare_exchange_n(p_count, &count, count + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
				return true;
			}
		}
		return false;
	}

public:
	CowData() {}
	CowData(const CowData<T> &p_from) { ref_from(p_from); }
	CowData &operator=(const CowData<T> &p_from) {
		ref_from(p_from);
		return *this;
	}
	// Moving hands the block over without touching the reference count.
	CowData(CowData<T> &&p_from) :
			_ptr(p_from._ptr) { p_from._ptr = nullptr; }
	CowData &operator=(CowData<T> &&p_from) {
		if (this != &p_from) {
			drop_ref();
			_ptr = p_from._ptr;
			p_from._ptr = nullptr;
		}
		return *this;
	}
	~CowData() { drop_ref(); }

	// Read access; never copies. Null when empty.
	_FORCE_INLINE_ const T *ptr() const { return _ptr; }
	// Write access; makes the block private first. Null when empty.
	_FORCE_INLINE_ T *ptrw() {
		make_unique();
		return _ptr;
	}

	_FORCE_INLINE_ int size() const { return _ptr ? int(*_get_size()) : 0; }
	_FORCE_INLINE_ bool empty() const { return _ptr == nullptr || *_get_size() == 0; }

	// Current reference count of the block (0 when empty); for diagnostics.
	_FORCE_INLINE_ uint32_t get_refcount() const { return _ptr ? __atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE) : 0; }
	// Byte capacity of the block for its element count (0 when empty).
	_FORCE_INLINE_ size_t get_capacity() const { return _ptr ? _get_alloc_size(*_get_size()) : 0; }

	_FORCE_INLINE_ const T &get(int p_index) const {
		if (unlikely(p_index < 0 || p_index >= size())) {
			report_index_error("get", "./core/cowdata", __LINE__, p_index, size(), "p_index", "size()", true);
			engine_abort();
		}
		return _ptr[p_index];
	}

	_FORCE_INLINE_ T &get_m(int p_index) {
		if (unlikely(p_index < 0 || p_index >= size())) {
			report_index_error("get_m", "./core/cowdata", __LINE__, p_index, size(), "p_index", "size()", true);
			engine_abort();
		}
		make_unique();
		return _ptr[p_index];
	}

	_FORCE_INLINE_ void set(int p_index, const T &p_elem) {
		if (unlikely(p_index < 0 || p_index >= size())) {
			report_index_error("set", "./core/cowdata", __LINE__, p_index, size(), "p_index", "size()", true);
			engine_abort();
		}
		make_unique();
		_ptr[p_index] = p_elem;
	}

	// Grows in place when the block is private and keeps its capacity (the
	// common case of appending); everything else takes the full path.
	_FORCE_INLINE_ Error resize(int p_size) {
		if (std::is_trivially_constructible<T>::value && _ptr) {
			uint32_t current = *_get_size();
			if (p_size > int(current) && __atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE) == 1 && _same_capacity(current, p_size)) {
				*_get_size() = uint32_t(p_size);
				return OK;
			}
		}
		return _resize(p_size);
	}
	// Appending in one step: resizes to p_size and returns the elements for
	// writing (the block is private then), or null when the resize failed.
	_FORCE_INLINE_ T *resize_for_write(int p_size) {
		if (std::is_trivially_constructible<T>::value && _ptr) {
			uint32_t current = *_get_size();
			if (p_size > int(current) && __atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE) == 1 && _same_capacity(current, p_size)) {
				*_get_size() = uint32_t(p_size);
				return _ptr;
			}
		}
		if (_resize(p_size) != OK) {
			return nullptr;
		}
		make_unique();
		return _ptr;
	}
	void remove(int p_index);
	Error insert(int p_pos, const T &p_val);
	void clear();

	void ref_from(const CowData<T> &p_from);
	_FORCE_INLINE_ uint32_t make_unique() {
		if (!_ptr) {
			return 0;
		}
		uint32_t rc = __atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE);
		return rc < 2 ? rc : _make_unique_shared();
	}
	void drop_ref();

	int find(const T &p_val, int p_from = 0) const;
};

template <class T>
void CowData<T>::drop_ref() {
	if (!_ptr) {
		return;
	}
	T *data = _ptr;
	_ptr = nullptr;
	if (__atomic_fetch_sub(_refcount_of(data), 1, __ATOMIC_ACQ_REL) != 1) {
		return;
	}
	if (!std::is_trivially_destructible<T>::value) {
		uint32_t count = *_size_of(data);
		for (uint32_t i = 0; i < count; i++) {
			data[i].~T();
		}
	}
	Memory::free_static(data, true);
}

template <class T>
void CowData<T>::ref_from(const CowData<T> &p_from) {
	if (_ptr == p_from._ptr) {
		return;
	}
	drop_ref();
	T *other = p_from._ptr;
	if (!other) {
		return;
	}
	if (_ref_if_alive(_refcount_of(other))) {
		_ptr = other;
	}
}

template <class T>
bool CowData<T>::_unshare(uint32_t &r_refcount) {
	if (!_ptr) {
		r_refcount = 0;
		return true;
	}
	uint32_t rc = __atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE);
	if (rc < 2) {
		r_refcount = rc;
		return true;
	}
	uint32_t count = *_get_size();
	T *mem_new = static_cast<T *>(Memory::alloc_static(_get_alloc_size(count), true));
	if (!mem_new) {
		r_refcount = rc;
		return false;
	}
	*_refcount_of(mem_new) = 1;
	*_size_of(mem_new) = count;
	if (std::is_trivially_copyable<T>::value) {
		memcpy(static_cast<void *>(mem_new), static_cast<const void *>(_ptr), size_t(count) * sizeof(T));
	} else {
		for (uint32_t i = 0; i < count; i++) {
			new (&mem_new[i]) T(_ptr[i]);
		}
	}
	drop_ref();
	_ptr = mem_new;
	r_refcount = 1;
	return true;
}

template <class T>
uint32_t CowData<T>::_make_unique_shared() {
	uint32_t rc = 0;
	// Writing on without a private copy would change every other holder's
	// elements, so a failed copy ends the process.
	CRASH_COND(!_unshare(rc));
	return rc;
}

template <class T>
Error CowData<T>::_resize(int p_size) {
	if (unlikely(p_size < 0)) {
		report_error("resize", "./core/cowdata", __LINE__, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}
	int current_size = size();
	if (p_size == current_size) {
		return OK;
	}
	if (p_size == 0) {
		drop_ref();
		return OK;
	}

	size_t alloc_size = 0;
	if (unlikely(!_get_alloc_size_checked(size_t(p_size), &alloc_size))) {
		report_error("resize", "./core/cowdata", __LINE__, "Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returned: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}

	uint32_t rc = 0;
	if (unlikely(!_unshare(rc))) {
		report_error("resize", "./core/cowdata", __LINE__, "Condition \"!_ptrnew\" is true. Returned: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}
	size_t current_alloc = _get_alloc_size(size_t(current_size));

	if (p_size > current_size) {
		if (alloc_size != current_alloc) {
			if (!_ptr) {
				T *ptr = static_cast<T *>(Memory::alloc_static(alloc_size, true));
				if (unlikely(!ptr)) {
					report_error("resize", "./core/cowdata", __LINE__, "Condition \"!ptr\" is true. Returned: ERR_OUT_OF_MEMORY");
					return ERR_OUT_OF_MEMORY;
				}
				*_refcount_of(ptr) = 1;
				*_size_of(ptr) = 0;
				_ptr = ptr;
			} else {
				T *_ptrnew = static_cast<T *>(Memory::realloc_static(_ptr, alloc_size, true));
				if (unlikely(!_ptrnew)) {
					report_error("resize", "./core/cowdata", __LINE__, "Condition \"!_ptrnew\" is true. Returned: ERR_OUT_OF_MEMORY");
					return ERR_OUT_OF_MEMORY;
				}
				*_refcount_of(_ptrnew) = rc;
				_ptr = _ptrnew;
			}
		}
		if (!std::is_trivially_constructible<T>::value) {
			for (int i = *_get_size(); i < p_size; i++) {
				new (&_ptr[i]) T;
			}
		}
		*_get_size() = uint32_t(p_size);
	} else {
		if (!std::is_trivially_destructible<T>::value) {
			for (int i = p_size; i < current_size; i++) {
				_ptr[i].~T();
			}
		}
		// The elements beyond p_size are gone whatever happens next.
		*_get_size() = uint32_t(p_size);
		if (alloc_size != current_alloc) {
			T *_ptrnew = static_cast<T *>(Memory::realloc_static(_ptr, alloc_size, true));
			if (unlikely(!_ptrnew)) {
				report_error("resize", "./core/cowdata", __LINE__, "Condition \"!_ptrnew\" is true. Returned: ERR_OUT_OF_MEMORY");
				return ERR_OUT_OF_MEMORY;
			}
			*_refcount_of(_ptrnew) = rc;
			_ptr = _ptrnew;
		}
	}
	return OK;
}

template <class T>
void CowData<T>::remove(int p_index) {
	int len = size();
	if (unlikely(p_index < 0 || p_index >= len)) {
		report_index_error("remove", "./core/cowdata", __LINE__, p_index, len, "p_index", "size()");
		return;
	}
	T *p = ptrw();
	for (int i = p_index; i < len - 1; i++) {
		p[i] = p[i + 1];
	}
	resize(len - 1);
}

template <class T>
Error CowData<T>::insert(int p_pos, const T &p_val) {
	int len = size();
	if (unlikely(p_pos < 0 || p_pos > len)) {
		report_index_error("insert", "./core/cowdata", __LINE__, p_pos, len + 1, "p_pos", "size() + 1");
		return ERR_INVALID_PARAMETER;
	}
	// The value may live inside this buffer, which the resize can move.
	T value = p_val;
	Error err = resize(len + 1);
	if (err != OK) {
		return err;
	}
	T *p = _ptr;
	for (int i = len; i > p_pos; i--) {
		p[i] = p[i - 1];
	}
	p[p_pos] = value;
	return OK;
}

template <class T>
void CowData<T>::clear() {
	if (_ptr && *_get_size() != 0) {
		drop_ref();
	}
}

template <class T>
int CowData<T>::find(const T &p_val, int p_from) const {
	int len = size();
	if (p_from < 0 || len == 0) {
		return -1;
	}
	for (int i = p_from; i < len; i++) {
		if (_ptr[i] == p_val) {
			return i;
		}
	}
	return -1;
}
