/*
 * Checks an undo history by recording calls on a target object, committing, undoing and redoing
 * them, and reading the log and value they leave there. An action is opened with create_action,
 * filled with do and undo steps and run by commit_action. Merging depends on elapsed time, so the
 * fixture supplies a clock that moves only when a test moves it. Refused or failing calls are
 * checked through captured reports.
 */
#include "core/undo_redo.h"

#include "core/class_db.h"
#include "core/io/logger.h"
#include "core/method_bind_ext.inc"
#include "core/os/os.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An OS whose millisecond clock the test sets.
class ClockOS : public OS {
public:
	// In microseconds, while the merge cases count in milliseconds. The clock stands still unless
	// a test advances it, so actions committed back to back fall inside the merge window.
	uint64_t usec = 1000000;
	ClockOS() { set_logger(memnew(CompositeLogger)); }
	uint64_t get_ticks_usec() const override { return usec; }
};

// Records what the history calls on it. Methods must be bound by name below, because the history
// finds them through the class record and not through C++ pointers.
class URTarget : public Object {
	OVCLASS(URTarget, Object);

public:
	std::string log;
	int value = 0;
	bool saw_committing = false;
	UndoRedo *history = nullptr;

	void append(const String &p_text) {
		log += p_text.encode_utf8().char_ptr();
		// Left null unless a test wants the flag. Each append overwrites saw_committing, so it
		// describes the latest call alone.
		if (history) {
			saw_committing = history->is_commiting_action();
		}
	}
	void args(const Variant &p_a, const Variant &p_b) { log += "(" + std::to_string(int(p_a)) + "," + std::to_string(int(p_b)) + ")"; }
	int count_args() { return 0; }
	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }

	static void register_bindings() {
		ClassDB::bind_native_method("append", &URTarget::append);
		// The default belongs to the last parameter: a call with the single argument 1 logs
		// "(1,-1)".
		ClassDB::bind_native_method("args", &URTarget::args, Variant(-1));
		ClassDB::bind_native_method("set_value", &URTarget::set_value);
		ClassDB::bind_native_method("get_value", &URTarget::get_value);
		ClassDB::add_property("URTarget", PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

class UndoRedoTest : public testing::Test {
protected:
	ClockOS os;
	UndoRedo *ur = nullptr;
	URTarget *target = nullptr;

	void SetUp() override {
		ur = memnew(UndoRedo);
		target = memnew(URTarget);
	}
	void TearDown() override {
		memdelete(ur);
		memdelete(target);
	}

	// Records and commits a whole action in one go. The commit runs the do step, so p_do is
	// already in the log on return.
	void action(const char *p_name, const char *p_do, const char *p_undo, UndoRedo::MergeMode p_mode = UndoRedo::MERGE_DISABLE) {
		ur->create_action(p_name, p_mode);
		ur->add_do_method(target, "append", p_do);
		ur->add_undo_method(target, "append", p_undo);
		ur->commit_action();
	}
};

TEST_F(UndoRedoTest, CommitUndoRedoAndVersion) {
	EXPECT_EQ(ur->get_version(), 1u);
	ur->create_action("Set");
	ur->add_do_property(target, "value", 5);
	ur->add_undo_property(target, "value", 0);
	ur->commit_action();
	EXPECT_EQ(target->value, 5);
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_EQ(ur->get_current_action_name(), "Set");
	EXPECT_TRUE(ur->has_undo());
	EXPECT_FALSE(ur->has_redo());

	// The commit took the version from 1 to 2. One undo and one redo cancel out, and the refused
	// calls at either end of the history leave it alone, so it ends at 2.
	EXPECT_TRUE(ur->undo());
	EXPECT_EQ(target->value, 0);
	EXPECT_FALSE(ur->undo());
	EXPECT_EQ(ur->get_current_action_name(), "");
	EXPECT_TRUE(ur->redo());
	EXPECT_EQ(target->value, 5);
	EXPECT_FALSE(ur->redo());
	EXPECT_EQ(ur->get_version(), 2u);
}

TEST_F(UndoRedoTest, MergesWithinTheWindowOnly) {
	struct Case {
		UndoRedo::MergeMode mode;
		uint64_t delay_msec;
		const char *second_name;
		int expected_actions_undone_to_empty;
	};
	// Actions that merge undo together in one step.
	const Case cases[] = {
		{ UndoRedo::MERGE_ENDS, 799, "Move", 1 },
		{ UndoRedo::MERGE_ALL, 799, "Move", 1 },
		{ UndoRedo::MERGE_ENDS, 800, "Move", 2 },
		{ UndoRedo::MERGE_DISABLE, 10, "Move", 2 },
		{ UndoRedo::MERGE_ALL, 10, "move", 2 },
	};
	// The first action is made with merging disabled, yet the second can still join it: the later
	// action's mode decides. The window is open at 799 ms and closed at 800, and names must match
	// in case, so "move" does not join "Move".
	for (const Case &c : cases) {
		// Empties the history so that the undo count below covers this case's two actions and
		// nothing from the previous case.
		ur->clear_history();
		action("Move", "a", "A");
		os.usec += c.delay_msec * 1000;
		action(c.second_name, "b", "B", c.mode);
		int undone = 0;
		while (ur->undo()) {
			undone++;
		}
		EXPECT_EQ(undone, c.expected_actions_undone_to_empty) << c.mode << " " << c.delay_msec;
	}
}

TEST_F(UndoRedoTest, MergeEndsKeepsFirstUndoAndLatestDo) {
	const uint64_t v0 = ur->get_version();
	action("Drag", "1", "U1", UndoRedo::MERGE_ENDS);
	action("Drag", "2", "U2", UndoRedo::MERGE_ENDS);
	action("Drag", "3", "U3", UndoRedo::MERGE_ENDS);
	// Each commit runs just its own do step because the earlier one was replaced. Undo then jumps
	// from the third state straight back to the one before the first.
	EXPECT_EQ(target->log, "123");
	// After a merged commit the version is back where it was before it.
	EXPECT_EQ(ur->get_version(), v0 + 1);
	target->log.clear();
	ASSERT_TRUE(ur->undo());
	EXPECT_EQ(target->log, "U1");
	target->log.clear();
	ASSERT_TRUE(ur->redo());
	EXPECT_EQ(target->log, "3");
}

TEST_F(UndoRedoTest, MergeAllKeepsEverything) {
	action("Paint", "1", "U1", UndoRedo::MERGE_ALL);
	action("Paint", "2", "U2", UndoRedo::MERGE_ALL);
	// The whole accumulated do list runs again on the merged commit.
	EXPECT_EQ(target->log, "112");
	target->log.clear();
	ASSERT_TRUE(ur->undo());
	// The merged undo steps run in the order they were added, not in reverse.
	EXPECT_EQ(target->log, "U1U2");
}

TEST_F(UndoRedoTest, NestedActionsFoldIntoTheOuterOne) {
	ur->create_action("Outer");
	ur->add_do_method(target, "append", "o");
	ur->create_action("Inner", UndoRedo::MERGE_ALL);
	ur->add_do_method(target, "append", "i");
	ur->commit_action();
	// The inner commit only closes its level. Nothing runs until the outermost commit, which then
	// executes the steps of both in recording order under the outer name.
	EXPECT_EQ(target->log, "");
	ur->commit_action();
	EXPECT_EQ(target->log, "oi");
	EXPECT_EQ(ur->get_current_action_name(), "Outer");
}

TEST_F(UndoRedoTest, ArgumentsEndAtTheFirstNilAndCommitFlag) {
	target->history = ur;
	ur->create_action("Call");
	// Counting stops at the nil in the second place, so the 3 after it is never passed.
	ur->add_do_method(target, "args", 1, Variant(), 3);
	ur->add_do_method(target, "append", "x");
	ur->commit_action();
	// One argument given: the binder's default fills the second.
	EXPECT_EQ(target->log, "(1,-1)x");
	EXPECT_TRUE(target->saw_committing);
	ur->undo();
	// Undo has no steps here, so the flag is rewritten by the redo's append. It turns false
	// because a redo does not count as committing.
	ur->redo();
	EXPECT_FALSE(target->saw_committing);
}

TEST_F(UndoRedoTest, ChecksReportAndChangeNothing) {
	QuietReports quiet;
	ReportCapture capture;
	ur->add_do_method(target, "append", "x");
	ur->commit_action();
	// No action is open here either, but the null object is what gets reported, so that check
	// comes first.
	ur->add_do_property(nullptr, "value", 1);
	ur->create_action("Open");
	EXPECT_FALSE(ur->undo());
	EXPECT_FALSE(ur->redo());
	ur->clear_history();
	EXPECT_EQ(ur->get_current_action_name(), "");
	// Closes the action opened above. It is valid and adds no report, which is why the list below
	// has seven entries.
	ur->commit_action();
	// The reports are in call order. The text shows __null because the compiler's NULL macro was
	// expanded before the condition was turned into a string.
	const std::vector<std::pair<std::string, std::string>> expected = {
		{ "add_do_method", "Condition \"action_level <= 0\" is true." },
		{ "commit_action", "Condition \"action_level <= 0\" is true." },
		{ "add_do_property", "Condition \"p_object == __null\" is true." },
		{ "undo", "Condition \"action_level > 0\" is true. Returned: false" },
		{ "redo", "Condition \"action_level > 0\" is true. Returned: false" },
		{ "clear_history", "Condition \"action_level > 0\" is true." },
		{ "get_current_action_name", "Condition \"action_level > 0\" is true. Returned: \"\"" },
	};
	ASSERT_EQ(capture.count(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(capture.reports[i].function, expected[i].first);
		EXPECT_EQ(capture.reports[i].error, expected[i].second);
		EXPECT_EQ(capture.reports[i].file, "core/undo_redo");
	}
}

TEST_F(UndoRedoTest, FailingCallsAndDeletedTargets) {
	URTarget *other = memnew(URTarget);
	ur->create_action("Mixed");
	ur->add_do_method(other, "append", "gone");
	ur->add_do_method(target, "missing_method");
	ur->add_do_method(target, "append", "ok");
	// Deleting the target between recording and commit makes its step be skipped without a report.
	// The missing method is reported once, and the step after it still runs.
	memdelete(other);
	QuietReports quiet;
	ReportCapture capture;
	ur->commit_action();
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "_process_operation_list");
	// Searching backwards from position 0 can match only at the start, so this tests the prefix
	// and leaves the reason after the colon open.
	EXPECT_EQ(capture.last().error.rfind("Error calling method from signal 'missing_method': ", 0), 0u);
	EXPECT_EQ(target->log, "ok");
}

TEST_F(UndoRedoTest, ReferencesAndResourcesLiveWithTheirActions) {
	URTarget *owned = memnew(URTarget);
	const ObjectID owned_id = owned->get_instance_id();
	Ref<Resource> resource;
	resource.instance();
	ur->create_action("Add");
	ur->add_do_reference(owned);
	// The method's result does not matter. The step is there so that the action refers to the
	// resource and holds it.
	ur->add_do_method(resource.ptr(), "get_path");
	ur->commit_action();
	Resource *raw = resource.ptr();
	// The id is taken while the test still has its reference, since later checks must not rely on
	// the raw pointer being valid.
	const ObjectID resource_id = raw->get_instance_id();
	resource.unref();
	// The history keeps the resource alive.
	EXPECT_NE(ObjectDB::get_instance(resource_id), nullptr);

	// Undoing and starting a new action drops the redo tail and deletes
	// the object its do list held by reference.
	ur->undo();
	// Undo alone deletes nothing, because the action could still be redone and would need the
	// object.
	EXPECT_NE(ObjectDB::get_instance(owned_id), nullptr);
	action("Next", "n", "N");
	EXPECT_EQ(ObjectDB::get_instance(owned_id), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(resource_id), nullptr);
}

TEST_F(UndoRedoTest, ClearHistoryVersionAndSignal) {
	action("A", "a", "A");
	const uint64_t v = ur->get_version();
	ur->clear_history(false);
	EXPECT_EQ(ur->get_version(), v);
	EXPECT_FALSE(ur->has_undo());
	// The history is already empty, yet the default form still raises the version by one. Passing
	// false, as above, keeps it.
	ur->clear_history();
	EXPECT_EQ(ur->get_version(), v + 1);
}

TEST_F(UndoRedoTest, ScriptFormChecksArguments) {
	// The cases store the addresses of these variants, so they must outlive the loop.
	Variant obj(target);
	Variant name("append");
	Variant text("s");
	Variant number(5);
	struct Case {
		std::vector<const Variant *> args;
		Variant::CallError::Error error;
		int argument;
	};
	const Case cases[] = {
		{ { &obj }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 0 },
		{ { &number, &name }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0 },
		{ { &obj, &number }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1 },
		{ { &obj, &name, &text, &text, &text, &text, &text, &text }, Variant::CallError::CALL_OK, 0 },
	};
	ur->create_action("Script");
	for (const Case &c : cases) {
		Variant::CallError err;
		// The case is const, so its data() would give an array of constant pointers. The copy
		// provides a modifiable one for the call.
		std::vector<const Variant *> args = c.args;
		ur->call("add_do_method", args.data(), int(args.size()), err);
		EXPECT_EQ(err.error, c.error);
		if (c.error != Variant::CallError::CALL_OK) {
			EXPECT_EQ(err.argument, c.argument);
		}
	}
	ur->commit_action();
	// Only the valid call was recorded; its first argument is used.
	EXPECT_EQ(target->log, "s");
}

} // namespace
