#pragma once

// Copy-on-write arrays whose bookkeeping lives in one process-wide pool of
// allocation records. Elements are reached only through access objects, which
// count themselves on the record so that a resize never moves memory somebody
// is looking at.
//
//     PoolVector<int> values;
//     values.resize(3);
//     {
//         PoolVector<int>::Write w = values.write(); // private copy first
//         w[0] = 1;
//     }
//     PoolVector<int>::Read r = values.read();

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/safe_refcount.h"

#include <type_traits>

// The global table of allocation records, set up once at start-up.
struct MemoryPool {
	struct Alloc {
		SafeRefCount refcount; // PoolVectors sharing the record
		SafeRefCount lock;	   // live Read and Write objects on the record
		void *mem = nullptr;
		int32_t pool_id = -1;		// no pool allocator is attached
		size_t size = 0;			// bytes of mem
		Alloc *free_list = nullptr; // next free record while on the free list
	};

	static constexpr uint32_t DEFAULT_MAX_ALLOCS = 65536;

	static Alloc *allocs;
	static Alloc *free_list;
	static uint32_t allocs_available;
	static int32_t allocs_used;

	// Builds the record table and chains every record onto the free list.
	static void setup(uint32_t p_max_allocs = DEFAULT_MAX_ALLOCS);
	// Frees the record table; records still in use are reported.
	static void cleanup();

	// The pool mutex (recursive) guards the free list and the in-use count.
	static void lock();
	static void unlock();

	// Pops a free record (reference count 1, lock count 0); null when every
	// record is in use.
	static Alloc *take_record(size_t p_size);
	// Pushes a record whose last reference went back onto the free list.
	static void return_record(Alloc *p_alloc);
};

// Reports of the pooled arrays carry this file text.
#define _POOL_VECTOR_FILE "./core/pool_vector"

template <class T>
class PoolVector {
	MemoryPool::Alloc *alloc = nullptr;

	_FORCE_INLINE_ static size_t _byte_size(int p_count) { return size_t(p_count) * sizeof(T); }

	void _reference(const PoolVector &p_other) {
		if (alloc == p_other.alloc) {
			return; // Self-assignment or already sharing.
		}
		drop_ref();
		if (p_other.alloc && p_other.alloc->refcount.ref()) {
			alloc = p_other.alloc;
		}
	}

	_FORCE_INLINE_ static void _destroy(T *p_elems, int p_from, int p_to) {
		if (!std::is_trivially_destructible<T>::value) {
			for (int i = p_from; i < p_to; i++) {
				p_elems[i].~T();
			}
		}
	}

public:
	// Base of Read and Write: the record and its cached data pointer. Holds no
	// reference; the PoolVector it came from must outlive it.
	class Access {
		friend class PoolVector;

	protected:
		MemoryPool::Alloc *alloc = nullptr;
		T *mem = nullptr;

		_FORCE_INLINE_ void _ref(MemoryPool::Alloc *p_alloc) {
			alloc = p_alloc;
			if (alloc) {
				alloc->lock.increment();
				mem = static_cast<T *>(alloc->mem);
			}
		}
		_FORCE_INLINE_ void _unref() {
			if (alloc) {
				alloc->lock.unref();
				alloc = nullptr;
				mem = nullptr;
			}
		}

		Access() {}
		Access(const Access &p_other) { _ref(p_other.alloc); }
		void _follow(const Access &p_other) {
			if (alloc == p_other.alloc) {
				return;
			}
			_unref();
			_ref(p_other.alloc);
		}

	public:
		void release() { _unref(); }
		~Access() { _unref(); }
	};

	class Read : public Access {
	public:
		_FORCE_INLINE_ const T &operator[](int p_index) const { return this->mem[p_index]; }
		// Null for an empty array.
		_FORCE_INLINE_ const T *ptr() const { return this->mem; }
		Read &operator=(const Read &p_read) {
			this->_follow(p_read);
			return *this;
		}
		Read() {}
		Read(const Read &p_read) :
				Access(p_read) {}
	};

	class Write : public Access {
	public:
		_FORCE_INLINE_ T &operator[](int p_index) const { return this->mem[p_index]; }
		// Null for an empty array, and for a refused write.
		_FORCE_INLINE_ T *ptr() const { return this->mem; }
		Write &operator=(const Write &p_write) {
			this->_follow(p_write);
			return *this;
		}
		Write() {}
		Write(const Write &p_write) :
				Access(p_write) {}
	};

	_FORCE_INLINE_ int size() const { return alloc ? int(alloc->size / sizeof(T)) : 0; }
	_FORCE_INLINE_ bool empty() const { return alloc == nullptr; }

	Read read() const {
		Read r;
		r._ref(alloc);
		return r;
	}

	// A Write on a private copy of the elements. When the array is shared and
	// cannot be made private, the write is refused: the Write is empty.
	Write write() {
		Write w;
		if (_copy_on_write() != OK) {
			report_error("write", _POOL_VECTOR_FILE, __LINE__, "Condition \"_copy_on_write() != OK\" is true. Returned: Write()");
			return w;
		}
		w._ref(alloc);
		return w;
	}

	// Releases this vector's reference; the last one frees the elements and
	// returns the record to the pool.
	void drop_ref() {
		if (!alloc) {
			return;
		}
		if (alloc->refcount.unref()) {
			if (alloc->mem) {
				_destroy(static_cast<T *>(alloc->mem), 0, size());
				Memory::free_static(alloc->mem, false);
			}
			alloc->mem = nullptr;
			alloc->size = 0;
			MemoryPool::return_record(alloc);
		}
		alloc = nullptr;
	}

	_FORCE_INLINE_ void assign(const PoolVector &p_other) { _reference(p_other); }

	// Makes the record private to this vector. ERR_OUT_OF_MEMORY (reported)
	// when no record or memory is left; the vector then stays shared.
	Error _copy_on_write() {
		if (!alloc || alloc->refcount.get() == 1) {
			return OK;
		}
		MemoryPool::Alloc *old_alloc = alloc;
		MemoryPool::Alloc *new_alloc = MemoryPool::take_record(old_alloc->size);
		if (!new_alloc) {
			report_error("_copy_on_write", _POOL_VECTOR_FILE, __LINE__, "Method failed.");
			return ERR_OUT_OF_MEMORY;
		}
		if (old_alloc->size) {
			new_alloc->mem = Memory::alloc_static(old_alloc->size, false);
			if (!new_alloc->mem) {
				new_alloc->size = 0;
				MemoryPool::return_record(new_alloc);
				report_error("_copy_on_write", _POOL_VECTOR_FILE, __LINE__, "Method failed.");
				return ERR_OUT_OF_MEMORY;
			}
			Write w;
			w._ref(new_alloc);
			Read r;
			r._ref(old_alloc);
			int count = size();
			for (int i = 0; i < count; i++) {
				memnew_placement(&w[i], T(r[i]));
			}
		}
		alloc = new_alloc;
		// Drop the old reference as a vector of its own would.
		PoolVector old;
		old.alloc = old_alloc;
		old.drop_ref();
		return OK;
	}

	Error resize(int p_size) {
		if (p_size < 0) {
			report_error("resize", _POOL_VECTOR_FILE, __LINE__, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
			return ERR_INVALID_PARAMETER;
		}
		if (!alloc) {
			if (p_size == 0) {
				return OK;
			}
			alloc = MemoryPool::take_record(0);
			if (!alloc) {
				report_error("resize", _POOL_VECTOR_FILE, __LINE__, "Method failed. Returning: ERR_OUT_OF_MEMORY");
				return ERR_OUT_OF_MEMORY;
			}
		} else {
			if (alloc->lock.get() > 0) {
				report_error("resize", _POOL_VECTOR_FILE, __LINE__, "Condition \"alloc->lock.get() > 0\" is true. Returned: ERR_LOCKED");
				return ERR_LOCKED;
			}
		}

		size_t new_bytes = _byte_size(p_size);
		if (new_bytes == alloc->size) {
			return OK;
		}
		if (p_size == 0) {
			drop_ref();
			return OK;
		}
		if (_copy_on_write() != OK) {
			// Shared memory is never resized in place.
			report_error("resize", _POOL_VECTOR_FILE, __LINE__, "Method failed. Returning: ERR_OUT_OF_MEMORY");
			return ERR_OUT_OF_MEMORY;
		}

		int cur_elements = size();
		if (p_size > cur_elements) {
			void *mem = alloc->mem ? Memory::realloc_static(alloc->mem, new_bytes, false) : Memory::alloc_static(new_bytes, false);
			if (!mem) {
				// The old block, if any, is untouched; a record without
				// elements goes back to the pool.
				if (!alloc->mem) {
					drop_ref();
				}
				return ERR_OUT_OF_MEMORY;
			}
			alloc->mem = mem;
			alloc->size = new_bytes;
			if (!std::is_trivially_default_constructible<T>::value) {
				Write w;
				w._ref(alloc);
				for (int i = cur_elements; i < p_size; i++) {
					memnew_placement(&w[i], T);
				}
			}
		} else {
			if (!std::is_trivially_destructible<T>::value) {
				Write w;
				w._ref(alloc);
				_destroy(w.ptr(), p_size, cur_elements);
			}
			// A refused shrink keeps the larger block, which stays valid.
			void *mem = Memory::realloc_static(alloc->mem, new_bytes, false);
			if (mem) {
				alloc->mem = mem;
			}
			alloc->size = new_bytes;
		}
		return OK;
	}

	void set(int p_index, const T &p_val) {
		if (p_index < 0 || p_index >= size()) {
			report_index_error("set", _POOL_VECTOR_FILE, __LINE__, p_index, size(), "p_index", "size()");
			return;
		}
		Write w = write();
		if (w.ptr()) {
			w[p_index] = p_val;
		}
	}

	_FORCE_INLINE_ T get(int p_index) const { return operator[](p_index); }

	void push_back(const T &p_val) {
		int s = size();
		if (resize(s + 1) != OK) {
			return;
		}
		set(s, p_val);
	}

	void remove(int p_index) {
		int s = size();
		if (p_index < 0 || p_index >= s) {
			report_index_error("remove", _POOL_VECTOR_FILE, __LINE__, p_index, s, "p_index", "s");
			return;
		}
		{
			Write w = write();
			if (!w.ptr()) {
				return;
			}
			for (int i = p_index; i < s - 1; i++) {
				w[i] = w[i + 1];
			}
		}
		resize(s - 1);
	}

	Error insert(int p_pos, const T &p_val) {
		int s = size();
		if (p_pos < 0 || p_pos >= s + 1) {
			report_index_error("insert", _POOL_VECTOR_FILE, __LINE__, p_pos, s + 1, "p_pos", "s + 1");
			return ERR_INVALID_PARAMETER;
		}
		Error err = resize(s + 1);
		if (err != OK) {
			return err;
		}
		Write w = write();
		if (!w.ptr()) {
			return ERR_OUT_OF_MEMORY;
		}
		for (int i = s; i > p_pos; i--) {
			w[i] = w[i - 1];
		}
		w[p_pos] = p_val;
		return OK;
	}

	// Reverses the element order.
	void invert() {
		if (!alloc) {
			return;
		}
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		int s = size();
		for (int i = 0; i < s / 2; i++) {
			SWAP(w[i], w[s - 1 - i]);
		}
	}

	// The elements from p_from to p_to, both included.
	PoolVector subarray(int p_from, int p_to) const {
		PoolVector result;
		int s = size();
		if (p_from < 0 || p_from >= s) {
			report_index_error("subarray", _POOL_VECTOR_FILE, __LINE__, p_from, s, "p_from", "size()");
			return result;
		}
		if (p_to < 0 || p_to >= s) {
			report_index_error("subarray", _POOL_VECTOR_FILE, __LINE__, p_to, s, "p_to", "size()");
			return result;
		}
		if (p_to < p_from) {
			report_error("subarray", _POOL_VECTOR_FILE, __LINE__, "Condition \"p_to < p_from\" is true. Returned: PoolVector<T>()");
			return result;
		}
		int count = p_to - p_from + 1;
		if (result.resize(count) != OK) {
			return result;
		}
		Read r = read();
		Write w = result.write();
		for (int i = 0; i < count; i++) {
			w[i] = r[p_from + i];
		}
		return result;
	}

	// The element by value; an index out of range is fatal.
	T operator[](int p_index) const {
		if (unlikely(p_index < 0 || p_index >= size())) {
			report_index_error("operator[]", _POOL_VECTOR_FILE, __LINE__, p_index, size(), "p_index", "size()", true);
			engine_abort();
		}
		return static_cast<const T *>(alloc->mem)[p_index];
	}

	void operator=(const PoolVector &p_other) { _reference(p_other); }

	PoolVector() {}
	PoolVector(const PoolVector &p_other) { _reference(p_other); }
	~PoolVector() { drop_ref(); }
};
