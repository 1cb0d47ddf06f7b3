/*
 * Keeps a fixed table of allocation records and hands them out through a linked free list. setup
 * must come before the first take_record, and cleanup frees the table once no record is in use.
 * One mutex guards these steps. Element memory is neither allocated nor freed here.
 */
#include "core/pool_vector.h"

#include "core/os/mutex.h"

MemoryPool::Alloc *MemoryPool::allocs = nullptr;
MemoryPool::Alloc *MemoryPool::free_list = nullptr;
uint32_t MemoryPool::allocs_available = 0;
int32_t MemoryPool::allocs_used = 0;
static Mutex alloc_mutex;

void MemoryPool::lock() {
	alloc_mutex.lock();
}

void MemoryPool::unlock() {
	alloc_mutex.unlock();
}

void MemoryPool::setup(uint32_t p_max_allocs) {
	MutexLock lock(alloc_mutex);
	// A second table would orphan every record handed out from the first.
	ERR_FAIL_COND(allocs != nullptr);
	allocs = memnew_arr(Alloc, p_max_allocs);
	ERR_FAIL_NULL(allocs);
	allocs_available = p_max_allocs;
	allocs_used = 0;
	// With 3 records this links 0 to 1 and 1 to 2; record 2 keeps its initial null and ends the
	// list.
	for (uint32_t i = 0; i < p_max_allocs - 1; i++) {
		allocs[i].free_list = &allocs[i + 1];
	}
	free_list = &allocs[0];
}

void MemoryPool::cleanup() {
	MutexLock lock(alloc_mutex);
	if (allocs_used > 0) {
		// Arrays still alive point into the table: keep it for them rather
		// than leave them pointing at freed memory.
		report_error("cleanup", "core/pool_vector", __LINE__, "Condition \"allocs_used > 0\" is true.");
		return;
	}
	if (allocs) {
		memdelete_arr(allocs);
	}
	allocs = nullptr;
	free_list = nullptr;
	allocs_available = 0;
}

MemoryPool::Alloc *MemoryPool::take_record(size_t p_size) {
	MutexLock lock(alloc_mutex);
	// Before setup and after a completed cleanup both counts are 0, so this also answers null
	// then.
	if (uint32_t(allocs_used) == allocs_available || !free_list) {
		return nullptr;
	}
	Alloc *alloc = free_list;
	free_list = alloc->free_list;
	allocs_used++;
	alloc->free_list = nullptr;
	alloc->refcount.init(1);
	alloc->lock.init(0);
	alloc->pool_id = -1;
	alloc->size = p_size;
	alloc->mem = nullptr;
	return alloc;
}

void MemoryPool::return_record(Alloc *p_alloc) {
	MutexLock lock(alloc_mutex);
	p_alloc->free_list = free_list;
	free_list = p_alloc;
	allocs_used--;
}
