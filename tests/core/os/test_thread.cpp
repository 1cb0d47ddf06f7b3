/*
 * Exercises the life of a thread object: ids, waiting, restarting, destruction and refused starts,
 * along with the static hooks that run around a callback. Callbacks get their test data through a
 * void pointer, and tests read the results after wait_to_finish() or a semaphore has ordered the
 * two threads. The hooks are shared by all threads, so tests that set them put them back to null.
 */
#include "core/os/thread.h"

#include "core/os/semaphore.h"
#include "core/ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

TEST(Thread, IdsOfIdleObjectsAndOfTheMainThread) {
	Thread idle;
	EXPECT_EQ(idle.get_id(), Thread::get_unassigned_id());
	EXPECT_EQ(Thread::get_caller_id(), Thread::get_main_id());
	EXPECT_NE(Thread::get_main_id(), Thread::get_unassigned_id());
	// Waiting on an object that never ran does nothing.
	ReportCapture capture;
	idle.wait_to_finish();
	EXPECT_EQ(capture.count(), 0u);
}

struct CallerIdProbe {
	Thread::ID seen = 0;
	// Starts as true so that a callback that never ran fails the test.
	bool on_main = true;
};

void record_caller_id(void *p_probe) {
	CallerIdProbe *probe = static_cast<CallerIdProbe *>(p_probe);
	probe->seen = Thread::get_caller_id();
	probe->on_main = probe->seen == Thread::get_main_id();
}

TEST(Thread, CallbackSeesTheObjectsIdAndWaitingTwiceIsHarmless) {
	CallerIdProbe probe;
	Thread thread;
	thread.start(&record_caller_id, &probe);
	// The id must be read before the wait, because waiting sets it back to the unassigned id.
	Thread::ID started_id = thread.get_id();
	EXPECT_NE(started_id, Thread::get_unassigned_id());
	thread.wait_to_finish();
	EXPECT_EQ(probe.seen, started_id);
	EXPECT_FALSE(probe.on_main);
	EXPECT_EQ(thread.get_id(), Thread::get_unassigned_id());

	ReportCapture capture;
	thread.wait_to_finish();
	EXPECT_EQ(capture.count(), 0u);
}

struct SelfWait {
	Thread thread;
	Semaphore started; // posted once start() has returned
	bool returned = false;
};

void wait_for_self(void *p_self) {
	SelfWait *self = static_cast<SelfWait *>(p_self);
	// Holds the callback until start() has returned on the main thread, so the id that
	// wait_to_finish() compares with the caller's is already settled.
	self->started.wait();
	self->thread.wait_to_finish();
	self->returned = true;
}

TEST(Thread, WaitingForItselfIsReportedAndRefused) {
	QuietReports quiet;
	ReportCapture capture;
	SelfWait self;
	self.thread.start(&wait_for_self, &self);
	self.started.post();
	// This wait comes from another thread and is legitimate. Only the one inside the callback is
	// reported, hence a single report below.
	self.thread.wait_to_finish();
	EXPECT_TRUE(self.returned);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "wait_to_finish");
	EXPECT_EQ(capture.last().file, "core/os/thread");
	EXPECT_EQ(capture.last().error, "Condition \"id == get_caller_id()\" is true.");
}

// Runs before the detaching test: detached threads read the hooks while they
// finish, so the hooks are changed only while no other thread runs.
std::string hook_trace;
// Differs from the PRIORITY_HIGH requested in the test, so that value can only have come through
// the hook.
Thread::Priority hook_priority = Thread::PRIORITY_NORMAL;

void trace_callback(void *) {
	hook_trace += "callback,";
}

TEST(Thread, PlatformAndScriptHooksRunAroundTheCallbackInOrder) {
	hook_trace.clear();
	Thread::priority_hook = [](Thread::Priority p_priority) { hook_priority = p_priority; hook_trace += "priority,"; };
	Thread::init_hook = []() { hook_trace += "init,"; };
	Thread::script_thread_enter_hook = []() { hook_trace += "enter,"; };
	Thread::script_thread_exit_hook = []() { hook_trace += "exit,"; };
	Thread::term_hook = []() { hook_trace += "term"; };

	Thread::Settings settings;
	settings.priority = Thread::PRIORITY_HIGH;
	Thread thread;
	thread.start(&trace_callback, nullptr, settings);
	// The trace is an unguarded string written by the other thread, so it is read only after this
	// wait.
	thread.wait_to_finish();

	Thread::priority_hook = nullptr;
	Thread::init_hook = nullptr;
	Thread::script_thread_enter_hook = nullptr;
	Thread::script_thread_exit_hook = nullptr;
	Thread::term_hook = nullptr;

	EXPECT_EQ(hook_trace, "priority,init,enter,callback,exit,term");
	EXPECT_EQ(hook_priority, Thread::PRIORITY_HIGH);
}

struct Blocker {
	Semaphore release;
	Semaphore finished;
};

void block_then_finish(void *p_blocker) {
	Blocker *blocker = static_cast<Blocker *>(p_blocker);
	blocker->release.wait();
	blocker->finished.post();
}

TEST(Thread, RestartAndDestructionDetachARunningThread) {
	// Declared outside the inner block because the detached threads go on using these after the
	// Thread object is gone.
	Blocker first, second, third;
	{
		Thread thread;
		thread.start(&block_then_finish, &first);
		Thread::ID first_id = thread.get_id();
		// The first callback is still blocked on its semaphore here, so a start() that waited for
		// it would never return.
		thread.start(&block_then_finish, &second);
		EXPECT_NE(thread.get_id(), first_id);
		thread.start(&block_then_finish, &third);
		// The destructor detaches the third one.
	}
	// Every detached thread still runs to its end.
	first.release.post();
	second.release.post();
	third.release.post();
	// These waits also keep the blockers alive until each callback has made its last post.
	first.finished.wait();
	second.finished.wait();
	third.finished.wait();
}

String named_as;

TEST(Thread, NamingGoesThroughThePlatformHook) {
	// Without a hook there is nothing to do the naming, which is an error and not a silent
	// success.
	EXPECT_EQ(Thread::set_name(String("worker")), ERR_UNAVAILABLE);
	Thread::name_hook = [](const String &p_name) {
		named_as = p_name;
		// The hook's result is handed back to the caller: "worker" has 6 characters and passes,
		// the later name has 27 and is refused.
		return p_name.length() > 15 ? ERR_INVALID_PARAMETER : OK;
	};
	EXPECT_EQ(Thread::set_name(String("worker")), OK);
	EXPECT_EQ(named_as, String("worker"));
	EXPECT_EQ(Thread::set_name(String("a name that is far too long")), ERR_INVALID_PARAMETER);
	Thread::name_hook = nullptr;
	named_as = String();
}

TEST(Thread, NullCallbackIsRefused) {
	QuietReports quiet;
	ReportCapture capture;
	Thread thread;
	thread.start(nullptr, nullptr);
	// The refusal leaves the object as idle as a new one, with no id assigned.
	EXPECT_EQ(thread.get_id(), Thread::get_unassigned_id());
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Parameter \"p_callback\" is null.");
}

} // namespace
