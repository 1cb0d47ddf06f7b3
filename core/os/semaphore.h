#pragma once

// A counting semaphore: every post releases exactly one wait, also when the
// post comes first. A failure of the system lock raises std::system_error.
//
//     Semaphore work_ready;
//     producer: ... queue work ...; work_ready.post();
//     consumer: work_ready.wait(); ... take work ...

#include "core/typedefs.h"

#include <condition_variable>
#include <mutex>

class Semaphore {
	mutable std::mutex mutex;
	mutable std::condition_variable condition;
	mutable uint64_t count = 0;

public:
	// Adds one to the count and wakes one waiter.
	_FORCE_INLINE_ void post() const {
		std::lock_guard<std::mutex> lock(mutex);
		count++;
		condition.notify_one();
	}

	// Blocks while the count is 0, then takes one.
	_FORCE_INLINE_ void wait() const {
		std::unique_lock<std::mutex> lock(mutex);
		while (count == 0) {
			condition.wait(lock);
		}
		count--;
	}
};
