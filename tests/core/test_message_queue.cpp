/*
 * Checks the queue that holds calls, property sets and notifications until flush runs them in push
 * order. A Receiver writes what reaches it to the global event_log, and the tests compare that log
 * with the expected sequence. The fixtures clear the log and build the queue, which is a singleton
 * that call_deferred and set_deferred find by themselves, so it must exist before anything is
 * deferred. Other tests count bytes, printed lines, error reports and references to show what a
 * full queue, a deleted target or a destroyed queue leaves behind.
 */
#include "core/message_queue.h"
#include "core/object.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by every Receiver, so entries from different objects keep their order relative to each
// other. It outlives a test and has to be cleared at the start of the next.
std::vector<std::string> event_log;

// Answers a few methods by name, one property and every notification, and
// logs what it is asked to do.
class Receiver : public Object {
	OVCLASS(Receiver, Object);

public:
	// The object that "free_victim" deletes. It is set by the test and is null otherwise.
	Object *victim = nullptr;

	using Object::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		if (p_method == StringName("record")) {
			std::string entry = "call";
			for (int i = 0; i < p_arg_count; i++) {
				// Arguments are logged as integers, so a call of "record" with 1 and 2 gives
				// "call:1:2" and one without arguments gives "call".
				entry += ":" + std::to_string(int(*p_args[i]));
			}
			event_log.push_back(entry);
			r_error.error = Variant::CallError::CALL_OK;
			return Variant();
		}
		if (p_method == StringName("chain")) {
			event_log.push_back("chain");
			// Pushes a message while the queue is being flushed, which shows where such a message
			// ends up.
			call_deferred("record", 99);
			r_error.error = Variant::CallError::CALL_OK;
			return Variant();
		}
		if (p_method == StringName("nested_flush")) {
			event_log.push_back("nested_flush");
			// Called from within a flush, so the queue must refuse it and carry on with the outer
			// one.
			MessageQueue::get_singleton()->flush();
			r_error.error = Variant::CallError::CALL_OK;
			return Variant();
		}
		if (p_method == StringName("free_victim")) {
			memdelete(victim);
			// The target is gone while messages for it may still be queued. Resetting the pointer
			// makes a second "free_victim" delete nothing.
			victim = nullptr;
			r_error.error = Variant::CallError::CALL_OK;
			return Variant();
		}
		// Names not handled above go to the base class, which is how an unknown method comes to be
		// reported as not found.
		return Object::call(p_method, p_args, p_arg_count, r_error);
	}

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("prop")) {
			event_log.push_back("set:" + std::to_string(int(p_value)));
			// Returning true marks the property as taken. A false for other names lets the set
			// fail.
			return true;
		}
		return false;
	}
	void _notification(int p_what) {
		// Lower numbers are left out of the log, so notifications sent by the object system itself
		// do not disturb the expected sequences. It also means that a delivered 0 leaves no trace.
		if (p_what >= 1000) {
			event_log.push_back("note:" + std::to_string(p_what));
		}
	}
};

// Collects the lines printed while it lives.
class PrintCapture {
	PrintHandlerRecord record;

	static void handle(void *p_self, const String &p_string, bool) {
		static_cast<PrintCapture *>(p_self)->lines.push_back(p_string.to_narrow().char_ptr());
	}

public:
	std::vector<std::string> lines;
	PrintCapture() {
		record.printfunc = &PrintCapture::handle;
		// The handler is static and gets the object back through this pointer. The record points
		// into the object, so the object must stay where it is until the destructor removes the
		// handler.
		record.userdata = this;
		add_print_handler(&record);
	}
	~PrintCapture() { remove_print_handler(&record); }
};

class MessageQueueTest : public ::testing::Test {
protected:
	MessageQueue *queue = nullptr;
	Receiver *receiver = nullptr;

	void SetUp() override {
		event_log.clear();
		// The queue comes first and goes last, so it is there for the whole life of the receiver.
		queue = memnew(MessageQueue);
		receiver = memnew(Receiver);
	}
	void TearDown() override {
		if (receiver) {
			memdelete(receiver);
		}
		memdelete(queue);
	}
};

TEST_F(MessageQueueTest, DefaultCapacityAndSingleton) {
	EXPECT_EQ(queue->get_capacity_bytes(), 4194304u);
	EXPECT_EQ(MessageQueue::get_singleton(), queue);

	QuietReports quiet;
	ReportCapture capture;
	// A second queue is reported and stays without a buffer: its capacity is 0, each push fails as
	// out of memory and deleting it leaves the singleton alone.
	MessageQueue *second = memnew(MessageQueue(1024));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"singleton != __null\" is true.");
	EXPECT_EQ(capture.last().function, "MessageQueue");
	EXPECT_EQ(capture.last().file, "core/message_queue");
	EXPECT_EQ(second->get_capacity_bytes(), 0u);
	EXPECT_EQ(MessageQueue::get_singleton(), queue);
	EXPECT_EQ(second->push_notification(receiver->get_instance_id(), 1000), ERR_OUT_OF_MEMORY);
	memdelete(second);
	EXPECT_EQ(MessageQueue::get_singleton(), queue);
}

TEST_F(MessageQueueTest, RunsCallsSetsAndNotificationsInPushOrder) {
	const ObjectID id = receiver->get_instance_id();
	const Variant one = 1, two = 2;
	const Variant *args[2] = { &one, &two };
	EXPECT_EQ(queue->push_call(id, "record", args, 2), OK);
	EXPECT_EQ(queue->push_set(id, "prop", 7), OK);
	EXPECT_EQ(queue->push_notification(id, 1001), OK);
	receiver->set_deferred("prop", 8);
	receiver->call_deferred("record");
	// Each message takes a 24-byte header and 24 bytes for each value it carries. The call with
	// two arguments needs 72, a set 48, and a notification or a bare call 24, which makes 216 in
	// all.
	EXPECT_EQ(queue->get_used_bytes(), 72u + 48u + 24u + 48u + 24u);
	// Pushing runs nothing; the log stays empty until the flush.
	EXPECT_TRUE(event_log.empty());

	queue->flush();
	EXPECT_EQ(event_log, (std::vector<std::string>{ "call:1:2", "set:7", "note:1001", "set:8", "call" }));
	EXPECT_EQ(queue->get_used_bytes(), 0u);
	EXPECT_EQ(queue->get_peak_used_bytes(), 216u);

	// The peak only rises, and counts what is queued when a flush starts.
	event_log.clear();
	queue->push_notification(id, 1002);
	queue->flush();
	EXPECT_EQ(queue->get_peak_used_bytes(), 216u);
	EXPECT_EQ(event_log, (std::vector<std::string>{ "note:1002" }));
}

TEST_F(MessageQueueTest, ArgumentsStopAtTheFirstNil) {
	// A nil ends the argument list, so the 3 after it is lost and "record" gets the 1 alone. The
	// same holds for the form that takes an object pointer.
	receiver->call_deferred("record", 1, Variant(), 3);
	queue->push_call(receiver, "record", 4, 5, Variant(), 6);
	queue->push_call(receiver, "record", 1, 2, 3, 4, 5);
	queue->flush();
	EXPECT_EQ(event_log, (std::vector<std::string>{ "call:1", "call:4:5", "call:1:2:3:4:5" }));
}

TEST_F(MessageQueueTest, CallsPushedDuringAFlushRunInTheSameFlushAfterEarlierOnes) {
	receiver->call_deferred("chain");
	receiver->call_deferred("record", 1);
	queue->flush();
	// "chain" pushes 99 behind the "record" that is already waiting. The flush goes on until it
	// reaches the true end of the queue, so 99 still runs in the same pass.
	EXPECT_EQ(event_log, (std::vector<std::string>{ "chain", "call:1", "call:99" }));
	EXPECT_EQ(queue->get_used_bytes(), 0u);
}

TEST_F(MessageQueueTest, FlushInsideAFlushIsRefusedAndTheOuterOneCompletes) {
	QuietReports quiet;
	ReportCapture capture;
	receiver->call_deferred("nested_flush");
	receiver->call_deferred("record", 2);
	queue->flush();
	// The refused inner flush neither clears the queue nor stops the outer loop, so the second
	// message still arrives.
	EXPECT_EQ(event_log, (std::vector<std::string>{ "nested_flush", "call:2" }));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"flushing\" is true.");
	EXPECT_EQ(capture.last().function, "flush");
}

TEST_F(MessageQueueTest, MessagesToDeletedObjectsAreDroppedSilently) {
	Receiver *victim = memnew(Receiver);
	const ObjectID victim_id = victim->get_instance_id();
	// The value's reference must be let go even though nothing runs.
	Ref<Reference> held;
	held.instance();
	const Variant value = held;
	const Variant *args[1] = { &value };
	queue->push_call(victim_id, "record", args, 1);
	queue->push_set(victim_id, "prop", held);
	queue->push_notification(victim_id, 1003);
	// The queue keeps object ids and not pointers, so these three messages can outlive their
	// target and are skipped when their turn comes.
	memdelete(victim);

	// Deleted while the flush runs, before its messages come up.
	Receiver *late = memnew(Receiver);
	receiver->victim = late;
	// Order matters: the first message deletes late, the next one was meant for it, and the last
	// shows that the flush carries on.
	receiver->call_deferred("free_victim");
	late->call_deferred("record", 5);
	receiver->call_deferred("record", 6);

	ReportCapture capture;
	queue->flush();
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(event_log, (std::vector<std::string>{ "call:6" }));
	EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
	// The skipped call and set each held a reference of their own. A count of 2 shows that both
	// were given back.
	EXPECT_EQ(held->get_reference_count(), 2); // held and value
}

TEST_F(MessageQueueTest, NotificationNumbers) {
	QuietReports quiet;
	ReportCapture capture;
	PrintCapture prints;
	const ObjectID id = receiver->get_instance_id();
	// A negative number is reported and returns before anything is stored or printed.
	EXPECT_EQ(queue->push_notification(id, -1), ERR_INVALID_PARAMETER);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"p_notification < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.last().function, "push_notification");
	EXPECT_TRUE(prints.lines.empty());
	EXPECT_EQ(queue->get_used_bytes(), 0u);

	// The header field holds 0 to 32767.
	EXPECT_EQ(queue->push_notification(id, 32768), ERR_INVALID_PARAMETER);
	EXPECT_EQ(queue->get_used_bytes(), 0u);
	EXPECT_EQ(queue->push_notification(id, 0), OK);
	EXPECT_EQ(queue->push_notification(id, 32767), OK);
	EXPECT_EQ(queue->get_used_bytes(), 48u);
	queue->flush();
	// Both messages are delivered, but the receiver does not log the 0.
	EXPECT_EQ(event_log, (std::vector<std::string>{ "note:32767" }));
}

TEST_F(MessageQueueTest, ScriptFormReportsFailuresNativeFormDoesNot) {
	QuietReports quiet;
	ReportCapture capture;
	// Pushed by native code, both messages fail when they run and stay silent.
	receiver->call_deferred("missing", 1);
	receiver->set_deferred("nothing_takes_this", 1);
	queue->flush();
	EXPECT_EQ(capture.count(), 0u);

	const Variant name = String("missing");
	const Variant arg = 1;
	const Variant *args[2] = { &name, &arg };
	Variant::CallError error;
	receiver->call_deferred_bind(args, 2, error);
	// OK means that the call was queued. The missing method is found out during the flush, so two
	// queued calls give two reports there.
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	receiver->call_deferred_bind(args, 2, error);
	queue->flush();
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().error, "Error calling deferred method: 'Receiver::missing': Method not found..");
	EXPECT_EQ(capture.last().function, "_call_function");
	EXPECT_EQ(capture.last().file, "core/message_queue");

	// Bad script calls queue nothing.
	receiver->call_deferred_bind(args, 0, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(error.argument, 0);
	// The first argument must be the method name. An integer in its place is refused with its
	// index and the expected type.
	const Variant *bad[1] = { &arg };
	receiver->call_deferred_bind(bad, 1, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(error.argument, 0);
	EXPECT_EQ(error.expected, Variant::STRING);
	EXPECT_EQ(queue->get_used_bytes(), 0u);

	// The script form passes the arguments after the name.
	const Variant record = String("record");
	const Variant *good[2] = { &record, &arg };
	receiver->call_deferred_bind(good, 2, error);
	queue->flush();
	EXPECT_EQ(event_log, (std::vector<std::string>{ "call:1" }));
}

// A queue of 3 KiB: 3072 bytes (a multiple of 24), of which the last is
// never used.
class SmallQueueTest : public ::testing::Test {
protected:
	MessageQueue *queue = nullptr;
	Receiver *receiver = nullptr;
	void SetUp() override {
		event_log.clear();
		// The constructor takes KiB, so 3 gives 3072 bytes, small enough to fill up in a test.
		queue = memnew(MessageQueue(3));
		receiver = memnew(Receiver);
	}
	void TearDown() override {
		memdelete(receiver);
		memdelete(queue);
	}
	// Fills the queue to p_used bytes with notifications and argument calls.
	void fill_to(uint32_t p_used) {
		while (queue->get_used_bytes() + 48 <= p_used) {
			ASSERT_EQ(queue->push_set(receiver->get_instance_id(), "prop", 1), OK);
		}
		while (queue->get_used_bytes() < p_used) {
			ASSERT_EQ(queue->push_notification(receiver->get_instance_id(), 1000), OK);
		}
	}
};

TEST_F(SmallQueueTest, AMessageMustEndBeforeTheCapacity) {
	EXPECT_EQ(queue->get_capacity_bytes(), 3072u);
	QuietReports quiet;
	struct Case {
		uint32_t used;
		int kind; // 0 call with two arguments, 1 set, 2 notification
		Error expected;
	};
	// A push succeeds when the use plus its size stays below 3072. From 2976 a call of 72 ends at
	// 3048 and fits; from 3000 it would end at 3072 and is refused. The pairs for sets and
	// notifications stand on the same border with sizes 48 and 24.
	const Case cases[] = {
		{ 3072 - 72 - 24, 0, OK },			 // ends 24 bytes short
		{ 3072 - 72, 0, ERR_OUT_OF_MEMORY }, // would end exactly at the capacity
		{ 3072 - 48 - 24, 1, OK },
		{ 3072 - 48, 1, ERR_OUT_OF_MEMORY },
		{ 3072 - 48, 2, OK },
		{ 3072 - 24, 2, ERR_OUT_OF_MEMORY },
	};
	const Variant a = 1, b = 2;
	const Variant *args[2] = { &a, &b };
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.used) + " kind " + std::to_string(c.kind));
		fill_to(c.used);
		ASSERT_EQ(queue->get_used_bytes(), c.used);
		// A value that no push here returns, so a case that sets nothing cannot pass by chance.
		Error result = ERR_BUG;
		const ObjectID id = receiver->get_instance_id();
		if (c.kind == 0) {
			result = queue->push_call(id, "record", args, 2);
		} else if (c.kind == 1) {
			result = queue->push_set(id, "prop", 3);
		} else {
			result = queue->push_notification(id, 1000);
		}
		EXPECT_EQ(result, c.expected);
		// A refused message must leave the use as it was; an accepted one adds exactly its own
		// size.
		EXPECT_EQ(queue->get_used_bytes(), c.expected == OK ? c.used + (c.kind == 0 ? 72 : c.kind == 1 ? 48
																									   : 24)
															: c.used);
		// Empties the queue, so the next case fills it from zero.
		queue->flush();
	}
}

TEST_F(SmallQueueTest, AFullQueuePrintsTheFailureAndTheUsage) {
	QuietReports quiet;
	const ObjectID id = receiver->get_instance_id();
	Receiver *gone = memnew(Receiver);
	queue->push_notification(gone->get_instance_id(), 1000);
	memdelete(gone);
	queue->push_call(receiver, "record", 1);
	queue->push_call(receiver, "record");
	queue->push_notification(id, 1005);
	queue->push_notification(id, 1004);
	queue->push_notification(id, 1005);
	queue->push_notification(id, 1000);
	// The messages above take 192 bytes. The 2856 left up to 3048 are filled by 59 sets and one
	// more notification 1000, which explains the 59 and the second 1000 in the expected lines.
	fill_to(3072 - 24);

	ReportCapture capture;
	PrintCapture prints;
	EXPECT_EQ(queue->push_call(id, "record", nullptr, 0), ERR_OUT_OF_MEMORY);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(capture.last().function, "push_call");
	EXPECT_EQ(capture.last().file, "core/message_queue");
	// The failed push comes first, then a line for the deleted target, then totals by kind. The
	// message to the deleted object counts as NULL and not under its number, and the notifications
	// are listed in rising order.
	const std::vector<std::string> expected = {
		"Failed method: Receiver:record target ID: " + std::to_string(id),
		"Object was deleted while awaiting a callback",
		"TOTAL BYTES: 3048",
		"NULL count: 1",
		"SET prop: 59",
		"CALL record: 2",
		"NOTIFY 1000: 2",
		"NOTIFY 1004: 1",
		"NOTIFY 1005: 2",
	};
	EXPECT_EQ(prints.lines, expected);

	prints.lines.clear();
	EXPECT_EQ(queue->push_set(id, "prop", 1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.last().function, "push_set");
	ASSERT_FALSE(prints.lines.empty());
	EXPECT_EQ(prints.lines[0], "Failed set: Receiver:prop target ID: " + std::to_string(id));

	prints.lines.clear();
	EXPECT_EQ(queue->push_notification(id, 1000), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.last().function, "push_notification");
	ASSERT_FALSE(prints.lines.empty());
	EXPECT_EQ(prints.lines[0], "Failed notification: 1000 target ID: " + std::to_string(id));

	prints.lines.clear();
	EXPECT_EQ(queue->push_notification(999999, 1000), ERR_OUT_OF_MEMORY);
	// No object has this id, so the line carries the number without a class name. The push fails
	// all the same and must not follow a null object.
	EXPECT_EQ(prints.lines[0], "Failed notification: 1000 target ID: 999999");
	EXPECT_EQ(queue->push_call(999999, "record", nullptr, 0), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(queue->get_used_bytes(), 3048u);
}

TEST(MessageQueueLifeTest, DestroyingTheQueueReleasesPendingMessagesUnrun) {
	event_log.clear();
	Receiver *receiver = memnew(Receiver);
	Ref<Reference> held;
	held.instance();
	{
		// A local queue becomes the singleton for this block, so the deferred calls below land in
		// it.
		MessageQueue queue;
		receiver->call_deferred("record", held);
		receiver->set_deferred("prop", held);
		queue.push_notification(receiver->get_instance_id(), 1000);
		// One reference in held and one in each of the two queued messages.
		EXPECT_EQ(held->get_reference_count(), 3);
	}
	EXPECT_EQ(MessageQueue::get_singleton(), nullptr);
	// Leaving the block released both stored values without running them, so the log is still
	// empty and the receiver was not touched.
	EXPECT_EQ(held->get_reference_count(), 1);
	EXPECT_TRUE(event_log.empty());
	memdelete(receiver);
}

} // namespace
