#pragma once

// The command queue of the thread-safe server wrappers: its synchronisation
// slots. A wrapper that must wait for a command run on the server thread
// takes a slot, queues the command with it, waits on the slot's semaphore,
// then gives the slot back.
//
//     CommandQueueMT::SyncSemaphore *sync = queue.command_queue_alloc_sync();
//     ... queue the command with sync; the server thread posts sync->sem ...
//     sync->sem.wait();
//     sync->in_use = false;

#include "core/os/mutex.h"
#include "core/os/semaphore.h"

#include <atomic>

class CommandQueueMT {
public:
	// Synchronous commands that may be outstanding at once.
	static constexpr int SYNC_SEMAPHORES = 8;

	struct SyncSemaphore {
		Semaphore sem;
		// Set under the queue's mutex when taken; the owner clears it when
		// done. Atomic so that the clearing thread needs no lock.
		std::atomic<bool> in_use{ false };
	};

private:
	SyncSemaphore sync_sems[SYNC_SEMAPHORES];
	Mutex mutex;

public:
	// The first free slot in slot order, marked in use. When all are taken
	// the caller sleeps a millisecond and tries again, without limit.
	SyncSemaphore *command_queue_alloc_sync();

	CommandQueueMT() {}
	CommandQueueMT(const CommandQueueMT &) = delete;
	CommandQueueMT &operator=(const CommandQueueMT &) = delete;
};
