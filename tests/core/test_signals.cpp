/*
 * Drives signal connection and emission between a small emitter and receivers that write each call
 * to a shared log. The tests connect, emit and then compare the log, the return codes and the
 * captured reports. Receivers can also connect or free objects from inside a call, which puts
 * emission under change while it runs. The fixture clears the log and makes a new emitter for each
 * test, whereas receivers and message queues are created and freed by the tests themselves.
 */
#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/method_bind_ext.inc"
#include "core/object.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every call any receiver gets, as "name:method(args)".
std::vector<std::string> call_log;

// The narrow buffer belongs to a temporary, so the text is copied into the returned string before
// that temporary dies.
std::string text_of(const Variant &p_value) {
	return String(p_value).to_narrow().char_ptr();
}

class SigEmitter : public Object {
	OVCLASS(SigEmitter, Object);

public:
	static void register_bindings() {
		ClassDB::add_signal("SigEmitter", MethodDescriptor("fired"));
		// The described argument is not enforced on emission: a test below sends two strings, and
		// then twenty values, through this signal and still gets OK.
		ClassDB::add_signal("SigEmitter", MethodDescriptor("moved", PropertyInfo(Variant::INT, "by")));
	}
};

// A target whose methods take any number of arguments, so one receiver can serve every signal
// whatever is emitted or bound. The three pointers arm a single side effect for the next call of
// act and are cleared once used.
class SigReceiver : public Object {
	OVCLASS(SigReceiver, Object);

public:
	std::string name;
	// What the "act" method does after logging.
	Object *to_free = nullptr;
	// connect_target must be set along with this, because act tests only connect_source before it
	// connects.
	Object *connect_source = nullptr;
	SigReceiver *connect_target = nullptr;

	// Logs the receiver's name and the arguments in order, such as "r(4,bound)". A call without
	// arguments gives "r()". The method name is not part of the entry.
	Variant record(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		std::string entry = name + "(";
		for (int i = 0; i < p_arg_count; i++) {
			entry += (i ? "," : "") + text_of(*p_args[i]);
		}
		call_log.push_back(entry + ")");
		return Variant();
	}

	// Logs before it does anything else, so the entry exists even if this object is then
	// destroyed. Connecting comes before freeing because it reads members.
	Variant act(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
		record(p_args, p_arg_count, r_error);
		if (connect_source) {
			connect_source->connect("fired", connect_target, "record");
			connect_source = nullptr;
		}
		// Last: the victim may be this object.
		if (to_free) {
			// The pointer is moved to a local and the member cleared first, since no member may be
			// touched after memdelete when the victim is this object.
			Object *victim = to_free;
			to_free = nullptr;
			memdelete(victim);
		}
		return Variant();
	}

	static void register_bindings() {
		// The vararg binding hands over the raw argument array and its count, which is why both
		// methods share this signature.
		ClassDB::bind_vararg_method<SigReceiver>("record", &SigReceiver::record);
		ClassDB::bind_vararg_method<SigReceiver>("act", &SigReceiver::act);
	}
};

// The caller owns the receiver and must memdelete it, unless an act call frees it first. The order
// of these calls matters to some tests, because targets run in creation order.
SigReceiver *make_receiver(const std::string &p_name) {
	SigReceiver *receiver = memnew(SigReceiver);
	receiver->name = p_name;
	return receiver;
}

// A test that frees the emitter itself must set the pointer to null, or TearDown would free it a
// second time.
class SignalsTest : public testing::Test {
protected:
	SigEmitter *emitter = nullptr;

	void SetUp() override {
		// The log is global and would otherwise carry entries over from the previous test.
		call_log.clear();
		emitter = memnew(SigEmitter);
	}
	void TearDown() override {
		if (emitter) {
			memdelete(emitter);
		}
	}
};

TEST_F(SignalsTest, ArgumentsThenBindsReachTheTarget) {
	SigReceiver *receiver = make_receiver("r");
	Vector<Variant> binds;
	// Bound values come after the emitted ones, so emitting "a", "b" gives the call a, b, 7, tail.
	binds.push_back(7);
	binds.push_back("tail");
	ASSERT_EQ(emitter->connect("moved", receiver, "record", binds), OK);
	EXPECT_TRUE(emitter->is_connected("moved", receiver, "record"));
	EXPECT_EQ(emitter->emit_signal("moved", "a", "b"), OK);
	// Arguments longer than the stack buffer take the heap path.
	Vector<const Variant *> many;
	// many holds pointers into this array, not copies, so the array has to stay alive through the
	// emission.
	Variant values[20];
	for (int i = 0; i < 20; i++) {
		values[i] = i;
		many.push_back(&values[i]);
	}
	EXPECT_EQ(emitter->emit_signal("moved", many.ptrw(), 20), OK);
	ASSERT_EQ(call_log.size(), 2u);
	EXPECT_EQ(call_log[0], "r(a,b,7,tail)");
	EXPECT_EQ(call_log[1], "r(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,7,tail)");
	memdelete(receiver);
}

TEST_F(SignalsTest, ClassSignalRecordComesAndGoesWithItsConnections) {
	QuietReports quiet;
	ReportCapture capture;
	// Never connected: nothing to call and nothing reported.
	EXPECT_EQ(emitter->emit_signal("fired"), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.count(), 0u);

	SigReceiver *receiver = make_receiver("r");
	ASSERT_EQ(emitter->connect("fired", receiver, "record"), OK);
	EXPECT_EQ(emitter->emit_signal("fired"), OK);
	emitter->disconnect("fired", receiver, "record");
	EXPECT_FALSE(emitter->is_connected("fired", receiver, "record"));
	// With its last connection gone, a class signal answers as if it had never been connected. A
	// user signal differs: it keeps its record and returns OK.
	EXPECT_EQ(emitter->emit_signal("fired"), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(call_log.size(), 1u);
	memdelete(receiver);
}

TEST_F(SignalsTest, RepeatedConnectFailsUnlessReferenceCounted) {
	QuietReports quiet;
	ReportCapture capture;
	SigReceiver *receiver = make_receiver("r");
	ASSERT_EQ(emitter->connect("fired", receiver, "record"), OK);
	// The refused connect leaves the first connection as it was, so the emission below logs one
	// entry and a single disconnect is enough.
	EXPECT_EQ(emitter->connect("fired", receiver, "record"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.last().function, "connect");
	EXPECT_EQ(capture.last().file, "core/object.cpp");
	emitter->emit_signal("fired");
	EXPECT_EQ(call_log.size(), 1u);
	emitter->disconnect("fired", receiver, "record");
	EXPECT_FALSE(emitter->is_connected("fired", receiver, "record"));

	// Counted: two connects need two disconnects; one connect needs one.
	const uint32_t counted = Object::CONNECT_REFERENCE_COUNTED;
	ASSERT_EQ(emitter->connect("fired", receiver, "record", Vector<Variant>(), counted), OK);
	// The second counted connect raises the count to 2 instead of failing. The first disconnect
	// lowers it to 1 and the connection holds; the next one removes it.
	ASSERT_EQ(emitter->connect("fired", receiver, "record", Vector<Variant>(), counted), OK);
	emitter->disconnect("fired", receiver, "record");
	EXPECT_TRUE(emitter->is_connected("fired", receiver, "record"));
	emitter->disconnect("fired", receiver, "record");
	EXPECT_FALSE(emitter->is_connected("fired", receiver, "record"));
	ASSERT_EQ(emitter->connect("fired", receiver, "record", Vector<Variant>(), counted), OK);
	emitter->disconnect("fired", receiver, "record");
	EXPECT_FALSE(emitter->is_connected("fired", receiver, "record"));

	// A forced disconnect ignores the count.
	ASSERT_EQ(emitter->connect("fired", receiver, "record", Vector<Variant>(), counted), OK);
	ASSERT_EQ(emitter->connect("fired", receiver, "record", Vector<Variant>(), counted), OK);
	// The count is 2 here, so an ordinary disconnect would leave the connection in place. The last
	// argument forces its removal in one call.
	emitter->_disconnect("fired", receiver, "record", true);
	EXPECT_FALSE(emitter->is_connected("fired", receiver, "record"));
	List<Connection> incoming;
	// The target keeps its own list of incoming connections, and the forced removal must clear
	// that side as well.
	receiver->get_incoming_connections(&incoming);
	EXPECT_EQ(incoming.size(), 0);
	memdelete(receiver);
}

TEST_F(SignalsTest, ConnectionErrorsReportAndChangeNothing) {
	QuietReports quiet;
	ReportCapture capture;
	SigReceiver *receiver = make_receiver("r");

	EXPECT_EQ(emitter->connect("fired", nullptr, "record"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Parameter \"p_to_object\" is null.");
	EXPECT_EQ(emitter->connect("nothing", receiver, "record"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Condition \"!signal_is_valid\" is true. Returned: ERR_INVALID_PARAMETER");

	// Each row fails at a different check of _disconnect: no target, a known signal that has no
	// connection record, and a name the class does not know.
	struct Case {
		const char *signal;
		Object *target;
		const char *error;
	};
	const Case cases[] = {
		{ "fired", nullptr, "Parameter \"p_to_object\" is null." },
		{ "fired", receiver, "Condition \"signal_is_valid\" is true." },
		{ "nothing", receiver, "Condition \"!s\" is true." },
	};
	for (const Case &c : cases) {
		emitter->disconnect(c.signal, c.target, "record");
		EXPECT_EQ(capture.last().error, c.error) << c.signal;
		EXPECT_EQ(capture.last().function, "_disconnect");
	}
	ASSERT_EQ(emitter->connect("fired", receiver, "record"), OK);
	// The signal now has a record, so the call gets as far as the slot lookup and fails there,
	// because target and method are matched together. The existing connection must survive.
	emitter->disconnect("fired", receiver, "other");
	EXPECT_EQ(capture.last().error, "Condition \"!s->slot_map.has(target)\" is true.");
	EXPECT_TRUE(emitter->is_connected("fired", receiver, "record"));

	// Asking about a declared signal without connections is an ordinary false and adds no report.
	// Only an unknown signal or a null target is reported.
	const size_t before = capture.count();
	EXPECT_FALSE(emitter->is_connected("moved", receiver, "record"));
	EXPECT_EQ(capture.count(), before);
	EXPECT_FALSE(emitter->is_connected("nothing", receiver, "record"));
	EXPECT_EQ(capture.last().error, "Method failed. Returning: false");
	EXPECT_EQ(capture.last().function, "is_connected");
	EXPECT_FALSE(emitter->is_connected("fired", nullptr, "record"));
	EXPECT_EQ(capture.last().error, "Parameter \"p_to_object\" is null.");
	memdelete(receiver);
}

TEST_F(SignalsTest, UserSignals) {
	QuietReports quiet;
	ReportCapture capture;
	// Adds the signal to this one object, not to its class. has_signal answers for both kinds,
	// has_user_signal only for signals added this way.
	emitter->add_user_signal(MethodDescriptor("poked", PropertyInfo(Variant::INT, "strength")));
	EXPECT_TRUE(emitter->has_signal("poked"));
	EXPECT_TRUE(emitter->has_user_signal("poked"));
	EXPECT_TRUE(emitter->has_signal("fired"));
	EXPECT_FALSE(emitter->has_user_signal("fired"));
	EXPECT_FALSE(emitter->has_signal("nothing"));
	EXPECT_EQ(capture.count(), 0u);

	SigReceiver *receiver = make_receiver("r");
	ASSERT_EQ(emitter->connect("poked", receiver, "record"), OK);
	// Connecting to a class signal adds no user description.
	ASSERT_EQ(emitter->connect("fired", receiver, "record"), OK);
	EXPECT_FALSE(emitter->has_user_signal("fired"));
	emitter->disconnect("poked", receiver, "record");
	// The record stays: the signal still exists and emits nothing.
	EXPECT_TRUE(emitter->has_signal("poked"));
	EXPECT_EQ(emitter->emit_signal("poked", 3), OK);
	EXPECT_TRUE(call_log.empty());

	struct Case {
		const char *name;
		const char *error;
	};
	// The earlier connections matter here: they have given "fired" a record, yet the class check
	// still comes first and decides which message appears.
	const Case cases[] = {
		{ "", "Condition \"p_signal.name == \"\"\" is true." },
		{ "moved", "Condition \"ClassDB::has_signal(get_class_name(), p_signal.name)\" is true." },
		{ "poked", "Condition \"signal_map.has(p_signal.name)\" is true." },
		// A class signal with a record from a connection is refused too.
		{ "fired", "Condition \"ClassDB::has_signal(get_class_name(), p_signal.name)\" is true." },
	};
	for (const Case &c : cases) {
		emitter->add_user_signal(MethodDescriptor(c.name));
		EXPECT_EQ(capture.last().error, c.error) << c.name;
		EXPECT_EQ(capture.last().function, "add_user_signal");
	}

	// The script form: dictionaries give names and types; anything else an
	// unnamed NIL argument.
	Array arguments;
	Dictionary first;
	first["name"] = "amount";
	first["type"] = int(Variant::REAL);
	arguments.push_back(first);
	// Not a dictionary, so it becomes the unnamed NIL argument in the middle of the three.
	arguments.push_back(5);
	Dictionary bad_type;
	// Not a valid type number. The argument is kept, but its type is expected to come out as NIL.
	bad_type["type"] = 999;
	arguments.push_back(bad_type);
	emitter->add_user_signal_from_script("counted", arguments);
	List<MethodDescriptor> signals;
	emitter->get_signal_list(&signals);
	// The class chain's signals come first, then the user signals.
	ASSERT_GE(signals.size(), 5);
	// The order of the two user signals is not assumed: if "counted" is not the last entry, it
	// must be the one before it.
	const MethodDescriptor &counted = signals.back()->get().name == "counted" ? signals.back()->get() : signals.back()->prev()->get();
	ASSERT_EQ(counted.name, "counted");
	ASSERT_EQ(counted.arguments.size(), 3);
	EXPECT_EQ(counted.arguments.front()->get().name, "amount");
	EXPECT_EQ(counted.arguments.front()->get().type, Variant::REAL);
	EXPECT_EQ(counted.arguments.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(counted.arguments.front()->next()->get().name, "");
	EXPECT_EQ(counted.arguments.back()->get().type, Variant::NIL);
	// Counts the entries that are not user signals. Since the count must already be 3 when a user
	// signal turns up, the loop proves the order as well as the total.
	int class_signals = 0;
	for (const List<MethodDescriptor>::Element *E = signals.front(); E; E = E->next()) {
		if (E->get().name == "poked" || E->get().name == "counted") {
			EXPECT_EQ(class_signals, 3) << "user signals follow fired, moved and script_changed";
		} else {
			class_signals++;
		}
	}
	EXPECT_EQ(class_signals, 3);
	memdelete(receiver);
}

// Connection order is third, first, second, while creation order is first, second, third, late.
// The first emission calls first, which frees second and connects late. It then skips second and
// calls third, but not late, because the set of targets was fixed at the start.
TEST_F(SignalsTest, TargetsRunInCreationOrderOverASnapshot) {
	SigReceiver *first = make_receiver("first");
	SigReceiver *second = make_receiver("second");
	SigReceiver *third = make_receiver("third");
	SigReceiver *late = make_receiver("late");
	// Connected out of creation order.
	ASSERT_EQ(emitter->connect("fired", third, "record"), OK);
	ASSERT_EQ(emitter->connect("fired", first, "act"), OK);
	ASSERT_EQ(emitter->connect("fired", second, "record"), OK);
	// The first target frees the second and connects a new target.
	first->to_free = second;
	first->connect_source = emitter;
	first->connect_target = late;

	EXPECT_EQ(emitter->emit_signal("fired"), OK);
	ASSERT_EQ(call_log.size(), 2u);
	EXPECT_EQ(call_log[0], "first()");
	EXPECT_EQ(call_log[1], "third()");

	call_log.clear();
	// act cleared its side effects during the first emission, so this one only logs. late is now
	// part of the snapshot.
	EXPECT_EQ(emitter->emit_signal("fired"), OK);
	ASSERT_EQ(call_log.size(), 3u);
	EXPECT_EQ(call_log[0], "first()");
	EXPECT_EQ(call_log[1], "third()");
	EXPECT_EQ(call_log[2], "late()");
	// second is missing from this cleanup because first has already freed it.
	memdelete(first);
	memdelete(third);
	memdelete(late);
}

TEST_F(SignalsTest, OneShotConnectionsGoAfterTheirEmission) {
	SigReceiver *receiver = make_receiver("r");
	SigReceiver *other = make_receiver("o");
	ASSERT_EQ(emitter->connect("fired", receiver, "record", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	ASSERT_EQ(emitter->connect("fired", other, "record"), OK);
	EXPECT_EQ(emitter->emit_signal("fired"), OK);
	EXPECT_FALSE(emitter->is_connected("fired", receiver, "record"));
	EXPECT_TRUE(emitter->is_connected("fired", other, "record"));
	// The first emission logged both receivers. The one-shot connection is gone by now, so this
	// adds one entry and makes three.
	EXPECT_EQ(emitter->emit_signal("fired"), OK);
	ASSERT_EQ(call_log.size(), 3u);
	EXPECT_EQ(call_log[2], "o()");

	// A one-shot target freed during the emission is simply skipped.
	SigReceiver *killer = make_receiver("k");
	SigReceiver *doomed = make_receiver("d");
	ASSERT_EQ(emitter->connect("moved", killer, "act"), OK);
	ASSERT_EQ(emitter->connect("moved", doomed, "act", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	// The one-shot target frees itself.
	doomed->to_free = doomed;
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(emitter->emit_signal("moved", 1), OK);
	EXPECT_EQ(capture.count(), 0u);
	List<Connection> left;
	emitter->get_signal_connection_list("moved", &left);
	// Only the ordinary connection remains, as killer was given nothing to free and merely logged.
	ASSERT_EQ(left.size(), 1);
	EXPECT_EQ(left.front()->get().target, killer);
	memdelete(receiver);
	memdelete(other);
	memdelete(killer);
}

TEST_F(SignalsTest, BlockedSignalsCallNothing) {
	// The queue is not passed to the emitter; creating it is enough for deferred calls to land in
	// it.
	MessageQueue *queue = memnew(MessageQueue);
	SigReceiver *receiver = make_receiver("r");
	ASSERT_EQ(emitter->connect("fired", receiver, "record"), OK);
	ASSERT_EQ(emitter->connect("moved", receiver, "record", Vector<Variant>(), Object::CONNECT_DEFERRED), OK);
	emitter->set_block_signals(true);
	EXPECT_EQ(emitter->emit_signal("fired"), ERR_CANT_ACQUIRE_RESOURCE);
	EXPECT_EQ(emitter->emit_signal("moved", 1), ERR_CANT_ACQUIRE_RESOURCE);
	// Even an unknown signal gets this result, so blocking is tested before the signal is looked
	// up.
	EXPECT_EQ(emitter->emit_signal("nothing"), ERR_CANT_ACQUIRE_RESOURCE);
	// Shows that the blocked deferred emission queued nothing. Without the flush, an empty log
	// would prove little for that connection.
	queue->flush();
	EXPECT_TRUE(call_log.empty());
	emitter->set_block_signals(false);
	EXPECT_EQ(emitter->emit_signal("fired"), OK);
	EXPECT_EQ(call_log.size(), 1u);
	memdelete(receiver);
	memdelete(queue);
}

TEST_F(SignalsTest, DeferredConnectionsRunAtTheNextFlush) {
	MessageQueue *queue = memnew(MessageQueue);
	SigReceiver *receiver = make_receiver("r");
	SigReceiver *gone = make_receiver("gone");
	Vector<Variant> binds;
	binds.push_back("bound");
	ASSERT_EQ(emitter->connect("moved", receiver, "record", binds, Object::CONNECT_DEFERRED), OK);
	ASSERT_EQ(emitter->connect("moved", gone, "record", Vector<Variant>(), Object::CONNECT_DEFERRED), OK);
	{
		// The values are copied into the queue.
		Variant by = 4;
		EXPECT_EQ(emitter->emit_signal("moved", by), OK);
	}
	EXPECT_TRUE(call_log.empty());
	// Freed while its call is waiting in the queue. The flush must drop that call, leaving only
	// the other receiver's entry.
	memdelete(gone);
	queue->flush();
	ASSERT_EQ(call_log.size(), 1u);
	EXPECT_EQ(call_log[0], "r(4,bound)");

	// A deferred call that fails is reported at the flush.
	ASSERT_EQ(emitter->connect("fired", receiver, "missing", Vector<Variant>(), Object::CONNECT_DEFERRED), OK);
	QuietReports quiet;
	ReportCapture capture;
	// Returns OK although the method does not exist, because a deferred call is only queued here
	// and cannot fail until it runs.
	EXPECT_EQ(emitter->emit_signal("fired"), OK);
	queue->flush();
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Error calling deferred method: 'SigReceiver::missing': Method not found..");
	memdelete(receiver);
	memdelete(queue);
}

TEST_F(SignalsTest, AFailedCallIsReportedAndTheOthersStillRun) {
	SigReceiver *before = make_receiver("before");
	// Created between the two receivers, so its failing call falls in the middle of the emission.
	// That after is still logged shows that the loop goes on.
	Object *plain = memnew(Object);
	SigReceiver *after = make_receiver("after");
	ASSERT_EQ(emitter->connect("moved", before, "record"), OK);
	// connect does not check that the method exists.
	ASSERT_EQ(emitter->connect("moved", plain, "missing"), OK);
	ASSERT_EQ(emitter->connect("moved", after, "record"), OK);
	QuietReports quiet;
	ReportCapture capture;
	// The error of the failed call is returned even though a later target succeeded.
	EXPECT_EQ(emitter->emit_signal("moved", 2), ERR_METHOD_NOT_FOUND);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Error calling method from signal 'moved': 'Object::missing': Method not found..");
	EXPECT_EQ(capture.last().function, "emit_signal");
	EXPECT_EQ(capture.last().file, "core/object.cpp");
	EXPECT_EQ(call_log.size(), 2u);
	memdelete(before);
	memdelete(plain);
	memdelete(after);
}

TEST_F(SignalsTest, DestructionRemovesConnectionsFromBothSides) {
	SigEmitter *other = memnew(SigEmitter);
	SigReceiver *receiver = make_receiver("r");
	// The emitter is source and target at once, and connected to itself.
	ASSERT_EQ(emitter->connect("fired", receiver, "record"), OK);
	// Makes the emitter a target, so its destruction must also clear a connection stored in
	// another object.
	ASSERT_EQ(other->connect("fired", emitter, "get_class"), OK);
	ASSERT_EQ(emitter->connect("moved", emitter, "get_class"), OK);
	List<Connection> incoming;
	receiver->get_incoming_connections(&incoming);
	EXPECT_EQ(incoming.size(), 1);

	memdelete(emitter);
	// Keeps TearDown from freeing the emitter again.
	emitter = nullptr;
	incoming.clear();
	receiver->get_incoming_connections(&incoming);
	EXPECT_EQ(incoming.size(), 0);
	List<Connection> outgoing;
	other->get_all_signal_connections(&outgoing);
	EXPECT_EQ(outgoing.size(), 0);
	// The connection led to the freed emitter. With its removal the signal of other has no record
	// left, hence this result instead of OK.
	EXPECT_EQ(other->emit_signal("fired"), ERR_UNAVAILABLE);

	// The target's destruction reaches its sources.
	ASSERT_EQ(other->connect("fired", receiver, "record"), OK);
	memdelete(receiver);
	EXPECT_EQ(other->emit_signal("fired"), ERR_UNAVAILABLE);
	memdelete(other);
}

TEST_F(SignalsTest, FreeingTheSourceDuringItsEmissionIsReported) {
	SigReceiver *killer = make_receiver("killer");
	SigReceiver *later = make_receiver("later");
	// One-shot on purpose: the connection would be due for removal after the call, but by then its
	// source no longer exists.
	ASSERT_EQ(emitter->connect("fired", killer, "act", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	ASSERT_EQ(emitter->connect("fired", later, "record"), OK);
	killer->to_free = emitter;
	// Taken before the emission, since the emitter cannot be asked for its id once it is freed.
	const ObjectID id = emitter->get_instance_id();
	QuietReports quiet;
	ReportCapture capture;
	emitter->emit_signal("fired");
	emitter = nullptr;
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "~Object");
	EXPECT_EQ(capture.last().error, "Object [Object:" + std::to_string(id) + "] was freed or unreferenced while a signal is being emitted from it. Try connecting to the signal using 'CONNECT_DEFERRED' flag, or use queue_free() to free the object (if this object is a Node) to avoid this error and potential crashes.");
	// The emission stopped; both targets lost their incoming copies.
	EXPECT_EQ(call_log.size(), 1u);
	List<Connection> incoming;
	// Both targets are queried into the same list, which must remain empty.
	later->get_incoming_connections(&incoming);
	killer->get_incoming_connections(&incoming);
	EXPECT_EQ(incoming.size(), 0);
	memdelete(killer);
	memdelete(later);
}

TEST_F(SignalsTest, ScriptFormsOfEmitAndTheQueries) {
	QuietReports quiet;
	ReportCapture capture;
	SigReceiver *receiver = make_receiver("r");
	Vector<Variant> binds;
	binds.push_back(9);
	ASSERT_EQ(emitter->connect("moved", receiver, "record", binds, Object::CONNECT_PERSIST), OK);

	Variant::CallError error;
	// The first argument has to be the signal name, so an empty call is too short. The error goes
	// into the CallError, while the return value is a NIL Variant.
	EXPECT_EQ(emitter->_emit_signal(nullptr, 0, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(capture.last().error, "Condition \"p_argcount < 1\" is true. Returned: Variant()");
	const Variant number = 5;
	const Variant *bad[1] = { &number };
	emitter->_emit_signal(bad, 1, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(error.argument, 0);
	EXPECT_EQ(error.expected, Variant::STRING);
	EXPECT_EQ(capture.last().error, "Condition \"p_args[0]->get_type() != Variant::STRING\" is true. Returned: Variant()");
	const Variant name = "moved";
	const Variant *good[2] = { &name, &number };
	// The name is taken off and the rest is passed on: 5 is emitted and the bound 9 follows it,
	// giving "r(5,9)".
	emitter->_emit_signal(good, 2, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(call_log.size(), 1u);
	EXPECT_EQ(call_log[0], "r(5,9)");

	const Array list = emitter->get_signal_connection_list_from_script("moved");
	ASSERT_EQ(list.size(), 1);
	Dictionary entry = list[0];
	Array keys = entry.keys();
	ASSERT_EQ(keys.size(), 6);
	// Compared by index, so the order of the keys is checked as well as their names.
	const char *expected_keys[] = { "signal", "method", "source", "target", "binds", "flags" };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(text_of(keys[i]), expected_keys[i]);
	}
	EXPECT_EQ(text_of(entry["signal"]), "moved");
	EXPECT_EQ(text_of(entry["method"]), "record");
	EXPECT_EQ(static_cast<Object *>(entry["source"]), emitter);
	EXPECT_EQ(static_cast<Object *>(entry["target"]), receiver);
	EXPECT_EQ(Array(entry["binds"]).size(), 1);
	EXPECT_EQ(int(entry["flags"]), int(Object::CONNECT_PERSIST));
	EXPECT_EQ(emitter->get_signal_connection_list_from_script("fired").size(), 0);

	const Array incoming = receiver->get_incoming_connections_from_script();
	ASSERT_EQ(incoming.size(), 1);
	Dictionary in = incoming[0];
	// The incoming form has only source, signal_name and method_name. It leaves out the binds and
	// flags that the outgoing form carries.
	EXPECT_EQ(in.size(), 3);
	EXPECT_EQ(static_cast<Object *>(in["source"]), emitter);
	EXPECT_EQ(text_of(in["signal_name"]), "moved");
	EXPECT_EQ(text_of(in["method_name"]), "record");

	const Array signals = emitter->get_signal_list_from_script();
	// These are fired, moved and script_changed.
	EXPECT_EQ(signals.size(), 3);
	memdelete(receiver);
}

TEST_F(SignalsTest, ScriptChangedIsEmittedOnlyWhenTheScriptChanges) {
	SigReceiver *receiver = make_receiver("r");
	ASSERT_EQ(emitter->connect("script_changed", receiver, "record"), OK);
	// The object has no script yet, so setting an empty reference is no change and emits nothing.
	emitter->set_script(RefPtr());
	EXPECT_TRUE(call_log.empty());
	Ref<Reference> held;
	// A plain Reference is enough here, as the test only needs something that differs from no
	// script.
	held.instance();
	emitter->set_script(held.get_ref_ptr());
	EXPECT_EQ(call_log.size(), 1u);
	emitter->set_script(held.get_ref_ptr());
	EXPECT_EQ(call_log.size(), 1u);
	// Clearing through the generic property counts as a change too, so the signal fires a second
	// time.
	emitter->set("script", Variant());
	EXPECT_EQ(call_log.size(), 2u);
	memdelete(receiver);
}

TEST(ConnectionTest, OrdersBySourceSignalTargetAndMethod) {
	Connection a;
	Connection b;
	// Made-up addresses: the ordering compares the pointers and the test never dereferences them.
	a.source = reinterpret_cast<Object *>(16);
	b.source = reinterpret_cast<Object *>(32);
	EXPECT_TRUE(a < b);
	EXPECT_FALSE(b < a);
	b.source = a.source;
	a.signal = "x";
	b.signal = a.signal;
	a.method = "m";
	b.method = "m";
	EXPECT_FALSE(a < b);
	EXPECT_FALSE(b < a);
	// Source, signal and method are equal now, so the target decides. a keeps its default target,
	// which must sort before address 8.
	b.target = reinterpret_cast<Object *>(8);
	EXPECT_TRUE(a < b);
}

} // namespace
