/*
 * Runs real threads against a reader-writer lock to show that readers share it and writers do not.
 * Semaphores, not sleeps, pin the readers inside the lock, so a lock that let in one reader at a
 * time would hang the first test.
 */
#include "core/os/rw_lock.h"

#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <gtest/gtest.h>

namespace {

struct Readers {
	ReadWriteLock lock;
	Semaphore inside;
	Semaphore leave;
};

void hold_read_lock(void *p_readers) {
	Readers *readers = static_cast<Readers *>(p_readers);
	RWLockRead read(readers->lock);
	readers->inside.post();
	readers->leave.wait();
}

TEST(ReadWriteLock, ManyReadersHoldItAtOnce) {
	Readers readers;
	Thread threads[3];
	for (Thread &thread : threads) {
		thread.start(&hold_read_lock, &readers);
	}
	// All three are inside together before any is let go.
	for (int i = 0; i < 3; i++) {
		readers.inside.wait();
	}
	for (int i = 0; i < 3; i++) {
		readers.leave.post();
	}
	for (Thread &thread : threads) {
		thread.wait_to_finish();
	}
	// Passes only when all three read locks are gone; a leaked one would block here.
	readers.lock.write_lock();
	readers.lock.write_unlock();
}

struct Counter {
	ReadWriteLock lock;
	int value = 0;
};

void add_under_write_lock(void *p_counter) {
	Counter *counter = static_cast<Counter *>(p_counter);
	for (int i = 0; i < 10000; i++) {
		RWLockWrite write(counter->lock);
		counter->value++;
	}
}

TEST(ReadWriteLock, WritersExcludeEachOther) {
	Counter counter;
	Thread threads[4];
	for (Thread &thread : threads) {
		thread.start(&add_under_write_lock, &counter);
	}
	for (Thread &thread : threads) {
		thread.wait_to_finish();
	}
	RWLockRead read(counter.lock);
	// 4 threads times 10000 increments; value is a plain int, so overlapping writers could lose
	// some.
	EXPECT_EQ(counter.value, 40000);
}

} // namespace
