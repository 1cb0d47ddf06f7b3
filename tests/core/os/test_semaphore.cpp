/*
 * Checks that a semaphore counts its posts, first on a single thread and then with four consumers
 * sharing one semaphore. A lost post appears as a hang, not as a failed expectation.
 */
#include "core/os/semaphore.h"

#include "core/os/thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(Semaphore, PostsBeforeTheWaitAreCounted) {
	Semaphore semaphore;
	semaphore.post();
	semaphore.post();
	semaphore.wait();
	semaphore.wait();
}

struct Exchange {
	Semaphore items;
	std::atomic<int> consumed{ 0 };
};

void consume_items(void *p_exchange) {
	Exchange *exchange = static_cast<Exchange *>(p_exchange);
	// 4 consumers times 250 waits match the 1000 posts exactly.
	for (int i = 0; i < 250; i++) {
		exchange->items.wait();
		exchange->consumed.fetch_add(1);
	}
}

TEST(Semaphore, EveryPostReleasesExactlyOneWait) {
	Exchange exchange;
	Thread consumers[4];
	for (Thread &consumer : consumers) {
		consumer.start(&consume_items, &exchange);
	}
	for (int i = 0; i < 1000; i++) {
		exchange.items.post();
	}
	for (Thread &consumer : consumers) {
		consumer.wait_to_finish();
	}
	EXPECT_EQ(exchange.consumed.load(), 1000);
}

} // namespace
