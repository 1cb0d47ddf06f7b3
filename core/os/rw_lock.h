#pragma once

// A reader-writer lock: many readers or one writer. Not recursive. A failure
// of the system lock (a deadlock answer) raises std::system_error.
//
//     RWLockRead read(lock);   // or RWLockWrite write(lock);
//     ... guarded code, any early return unlocks ...

#include "core/typedefs.h"

#include <shared_mutex>

class ReadWriteLock {
	mutable std::shared_mutex mutex;

public:
	// The standard lock retries by itself while the system answers that too
	// many readers hold it.
	_FORCE_INLINE_ void read_lock() const { mutex.lock_shared(); }
	_FORCE_INLINE_ void read_unlock() const { mutex.unlock_shared(); }
	_FORCE_INLINE_ void write_lock() { mutex.lock(); }
	_FORCE_INLINE_ void write_unlock() { mutex.unlock(); }
};

// Holds a ReadWriteLock for reading for its own lifetime.
class RWLockRead {
	const ReadWriteLock &lock;

public:
	explicit RWLockRead(const ReadWriteLock &p_lock) :
			lock(p_lock) { lock.read_lock(); }
	~RWLockRead() { lock.read_unlock(); }
	RWLockRead(const RWLockRead &) = delete;
	RWLockRead &operator=(const RWLockRead &) = delete;
};

// Holds a ReadWriteLock for writing for its own lifetime.
class RWLockWrite {
	ReadWriteLock &lock;

public:
	explicit RWLockWrite(ReadWriteLock &p_lock) :
			lock(p_lock) { lock.write_lock(); }
	~RWLockWrite() { lock.write_unlock(); }
	RWLockWrite(const RWLockWrite &) = delete;
	RWLockWrite &operator=(const RWLockWrite &) = delete;
};
