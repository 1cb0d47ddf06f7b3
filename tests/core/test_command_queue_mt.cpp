/*
 * Checks how callers of the command queue claim a slot and use its semaphore to wait for a result.
 * A claim marks the first free slot as in use, and the caller clears that flag when finished. When
 * no slot is free, the claim blocks until one is released.
 */
#include "core/command_queue_mt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(CommandQueueMT, SlotsAreTakenInOrderAndReused) {
	CommandQueueMT queue;
	CommandQueueMT::SyncSemaphore *first = queue.command_queue_alloc_sync();
	CommandQueueMT::SyncSemaphore *second = queue.command_queue_alloc_sync();
	ASSERT_NE(first, second);
	EXPECT_TRUE(first->in_use);
	EXPECT_TRUE(second->in_use);
	// The slots lie side by side in one array, so pointer arithmetic shows the order in which they
	// are taken.
	EXPECT_EQ(second, first + 1);

	// The first free slot in order comes back, not the next unused one.
	first->in_use = false;
	EXPECT_EQ(queue.command_queue_alloc_sync(), first);
	EXPECT_EQ(queue.command_queue_alloc_sync(), first + 2);
}

TEST(CommandQueueMT, FullQueueWaitsUntilASlotIsFreed) {
	CommandQueueMT queue;
	CommandQueueMT::SyncSemaphore *slots[CommandQueueMT::SYNC_SEMAPHORES];
	for (int i = 0; i < CommandQueueMT::SYNC_SEMAPHORES; i++) {
		slots[i] = queue.command_queue_alloc_sync();
	}

	std::atomic<CommandQueueMT::SyncSemaphore *> taken{ nullptr };
	std::thread waiter([&]() { taken = queue.command_queue_alloc_sync(); });
	// Gives the thread time to enter the call; had it returned early, taken would no longer be
	// null.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(taken.load(), nullptr);

	// Slot 5 is freed, not the first, so the waiter has to look through the slots again to find
	// it.
	slots[5]->in_use = false;
	waiter.join();
	EXPECT_EQ(taken.load(), slots[5]);
	EXPECT_TRUE(slots[5]->in_use);
}

TEST(CommandQueueMT, SlotSemaphoreHandsOverTheResult) {
	CommandQueueMT queue;
	CommandQueueMT::SyncSemaphore *sync = queue.command_queue_alloc_sync();
	int result = 0;
	std::thread server([&]() {
		result = 42;
		sync->sem.post();
	});
	sync->sem.wait();
	EXPECT_EQ(result, 42);
	// Released only after wait() has returned, since another caller could otherwise claim the same
	// semaphore while it is still in use.
	sync->in_use = false;
	server.join();
}
