/*
 * Hands out synchronisation slots by scanning a fixed array under a mutex, polling until one is
 * free.
 */
#include "core/command_queue_mt.h"

#include "core/os/os.h"

CommandQueueMT::SyncSemaphore *CommandQueueMT::command_queue_alloc_sync() {
	while (true) {
		{
			MutexLock lock(mutex);
			for (SyncSemaphore &slot : sync_sems) {
				if (!slot.in_use.load(std::memory_order_acquire)) {
					slot.in_use.store(true, std::memory_order_release);
					return &slot;
				}
			}
		}
		// The lock is already released here, so other callers can scan meanwhile.
		OS::get_singleton()->delay_usec(1000);
	}
}
