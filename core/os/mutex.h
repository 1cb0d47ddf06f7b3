#pragma once

// Recursive mutex and its scoped lock, plus the engine-wide global mutex that
// guards the error-handler and print-handler lists.

#include "core/typedefs.h"

#include <mutex>

// A recursive mutex: the same thread may lock it again and must unlock it as
// often. A failure of the system lock raises std::system_error.
class Mutex {
	mutable std::recursive_mutex mutex;

public:
	_FORCE_INLINE_ void lock() const { mutex.lock(); }
	_FORCE_INLINE_ void unlock() const { mutex.unlock(); }
	_FORCE_INLINE_ bool try_lock() const { return mutex.try_lock(); }
};

// Holds a Mutex locked for its own lifetime.
//
//     MutexLock lock(mutex);
//     ... guarded code, any early return unlocks ...
class MutexLock {
	const Mutex &mutex;

public:
	explicit MutexLock(const Mutex &p_mutex) :
			mutex(p_mutex) { mutex.lock(); }
	~MutexLock() { mutex.unlock(); }
	MutexLock(const MutexLock &) = delete;
	MutexLock &operator=(const MutexLock &) = delete;
};

// The engine-wide recursive global mutex.
void global_mutex_lock();
void global_mutex_unlock();
Mutex &get_global_mutex();
