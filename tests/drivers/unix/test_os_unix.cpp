#include "drivers/unix/os_unix.h"

#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <pthread.h>

namespace {

std::atomic<int> interruptions{ 0 };

void count_interruption(int) {
	interruptions.fetch_add(1);
}

struct Sleeper {
	const OS_Unix *os = nullptr;
	uint32_t usec = 0;
	pthread_t native;
	Semaphore started;
	std::atomic<bool> done{ false };
};

void sleep_on_thread(void *p_sleeper) {
	Sleeper *sleeper = static_cast<Sleeper *>(p_sleeper);
	sleeper->native = pthread_self();
	sleeper->started.post();
	sleeper->os->delay_usec(sleeper->usec);
	sleeper->done = true;
}

// Runs in a child process, which may make the Unix OS its singleton.
void check_delay_across_signals() {
	OS_Unix os;
	// Without SA_RESTART each signal interrupts the sleep.
	struct sigaction action = {};
	action.sa_handler = &count_interruption;
	sigemptyset(&action.sa_mask);
	if (sigaction(SIGUSR1, &action, nullptr) != 0) {
		exit(2);
	}

	Sleeper sleeper;
	sleeper.os = &os;
	sleeper.usec = 1200000; // one second and 200,000,000 nanoseconds
	auto begin = std::chrono::steady_clock::now();
	Thread thread;
	thread.start(&sleep_on_thread, &sleeper);
	sleeper.started.wait();
	for (int i = 0; i < 3; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
		if (!sleeper.done) {
			pthread_kill(sleeper.native, SIGUSR1);
		}
	}
	thread.wait_to_finish();
	int64_t elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count();
	if (interruptions.load() == 0) {
		exit(3);
	}
	exit(elapsed >= 1200000 ? 0 : 4);
}

TEST(OS_UnixDeathTest, DelaySleepsTheWholeTimeAcrossSignals) {
	EXPECT_EXIT(check_delay_across_signals(), testing::ExitedWithCode(0), "");
}

} // namespace
