/*
 * Drives a MainLoop by hand and checks what reaches an attached script and what comes back.
 * RecordingScript stands in for the script: it writes each call into a list owned by the fixture
 * and returns a preset answer, which the loop turns into the quit flag of iteration and idle.
 * Other cases run a loop with no script, attach one through init, or look up the class record that
 * scripts see.
 */
#include "core/class_db.h"
#include "core/os/main_loop.h"
#include "core/script_language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each callback with its arguments and answers with a set value.
class RecordingScript : public ScriptInstance {
public:
	// Holds copies of the arguments, because the pointers given to call need only be good while it
	// runs.
	struct Call {
		std::string method;
		std::vector<Variant> args;
	};
	// Borrowed, not owned. The list lives in the fixture, so it can still be read after finish has
	// detached this instance.
	std::vector<Call> *calls;
	Variant answer;
	// When false, has_method says no and call fails with CALL_ERROR_METHOD_NOT_FOUND before it
	// records anything, so neither the list nor answer is used.
	bool has_callbacks = true;
	RefPtr script;

	explicit RecordingScript(std::vector<Call> *p_calls) :
			calls(p_calls) {}

	bool set(const StringName &, const Variant &) override { return false; }
	bool get(const StringName &, Variant &) const override { return false; }
	void get_property_list(List<PropertyInfo> *) const override {}
	bool has_method(const StringName &) const override { return has_callbacks; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		if (!has_callbacks) {
			r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return Variant();
		}
		Call call;
		call.method = String(p_method).encode_utf8().char_ptr();
		for (int i = 0; i < p_arg_count; i++) {
			call.args.push_back(*p_args[i]);
		}
		calls->push_back(call);
		r_error.error = Variant::CallError::CALL_OK;
		return answer;
	}
	void call_multilevel(const StringName &, const Variant **, int) override {}
	void call_multilevel_reversed(const StringName &, const Variant **, int) override {}
	void notification(int) override {}
	RefPtr get_script() const override { return script; }
};

class MainLoopTest : public testing::Test {
protected:
	std::vector<RecordingScript::Call> calls;
	MainLoop *loop = nullptr;
	RecordingScript *script = nullptr;

	// Only the loop is deleted in TearDown; once attached, the script instance is the loop's to
	// release.
	void SetUp() override {
		loop = memnew(MainLoop);
		script = memnew(RecordingScript(&calls));
		loop->set_script_instance(script);
	}
	void TearDown() override { memdelete(loop); }
};

// False from a step means keep running, so a loop without a script goes on until something else
// stops it.
TEST(MainLoopPlainTest, WithoutAScriptNothingRunsAndTheLoopNeverEnds) {
	MainLoop *loop = memnew(MainLoop);
	loop->init();
	EXPECT_FALSE(loop->iteration(0.016f));
	EXPECT_FALSE(loop->idle(0.016f));
	loop->input_text("x");
	loop->drop_files(Vector<String>(), 0);
	loop->finish();
	EXPECT_EQ(loop->get_script_instance(), nullptr);
	memdelete(loop);
}

// The answer is left nil here, and only the order, names and arguments count. 0.5 and 0.25 have
// exact binary forms, so widening the float to a double allows a plain equality check.
TEST_F(MainLoopTest, CallbacksGetTheirNamesAndArguments) {
	loop->init();
	loop->iteration(0.5f);
	loop->idle(0.25f);
	loop->input_text("abc");
	Vector<String> files;
	files.push_back("res://a.png");
	loop->drop_files(files, 2);

	ASSERT_EQ(calls.size(), 5u);
	EXPECT_EQ(calls[0].method, "_initialize");
	EXPECT_TRUE(calls[0].args.empty());
	EXPECT_EQ(calls[1].method, "_iteration");
	ASSERT_EQ(calls[1].args.size(), 1u);
	EXPECT_EQ(calls[1].args[0].get_type(), Variant::REAL);
	EXPECT_EQ(double(calls[1].args[0]), 0.5);
	EXPECT_EQ(calls[2].method, "_idle");
	EXPECT_EQ(double(calls[2].args[0]), 0.25);
	EXPECT_EQ(calls[3].method, "_input_text");
	EXPECT_EQ(String(calls[3].args[0]), "abc");
	EXPECT_EQ(calls[4].method, "_drop_files");
	ASSERT_EQ(calls[4].args.size(), 2u);
	EXPECT_EQ(calls[4].args[0].get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(int64_t(calls[4].args[1]), 2);
}

TEST_F(MainLoopTest, TheArgumentsEndAtTheFirstNil) {
	// An empty list is still a value, so both arguments pass.
	loop->drop_files(Vector<String>(), 0);
	// The scan runs from the left and stops at the first nil. (nil, 5) therefore passes no
	// arguments although the second is set, while (3, nil) passes one. The callback runs in both
	// cases.
	loop->global_menu_action(Variant(), 5);
	loop->global_menu_action(3, Variant());
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[0].args.size(), 2u);
	EXPECT_EQ(calls[1].method, "_global_menu_action");
	EXPECT_EQ(calls[1].args.size(), 0u);
	EXPECT_EQ(calls[2].args.size(), 1u);
}

// True tells the caller to quit. The answer need not be a boolean: 1 and "x" count as true, while
// 0, 0.0, an empty string and nil count as false.
TEST_F(MainLoopTest, TheResultOfAStepIsItsTruthValue) {
	const struct {
		Variant answer;
		bool quits;
	} cases[] = {
		{ true, true },
		{ 1, true },
		{ "x", true },
		{ false, false },
		{ 0, false },
		{ 0.0, false },
		{ String(), false },
		{ Variant(), false },
	};
	for (const auto &c : cases) {
		script->answer = c.answer;
		EXPECT_EQ(loop->idle(0.1f), c.quits) << String(c.answer).encode_utf8().char_ptr();
		EXPECT_EQ(loop->iteration(0.1f), c.quits);
	}
}

TEST_F(MainLoopTest, AMissingCallbackReadsAsFalse) {
	script->has_callbacks = false;
	// Set to true so that a false result can only come from the missing method, not from the
	// default nil answer.
	script->answer = true;
	EXPECT_FALSE(loop->iteration(0.1f));
	EXPECT_FALSE(loop->idle(0.1f));
}

// The first finish calls _finalize and then drops the instance. The second finds no script, so the
// list still has one entry, and a later idle reads as false.
TEST_F(MainLoopTest, FinishRunsFinalizeOnceAndDetachesTheScript) {
	loop->finish();
	EXPECT_EQ(loop->get_script_instance(), nullptr);
	loop->finish();
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].method, "_finalize");
	EXPECT_FALSE(loop->idle(0.1f));
}

// The script given to set_init_script is attached only when init runs, so the order of these two
// calls matters.
TEST(MainLoopPlainTest, InitAttachesTheInitScript) {
	MainLoop *loop = memnew(MainLoop);
	Reference *holder = memnew(Reference);
	const RefPtr script(holder);
	loop->set_init_script(script);
	loop->init();
	EXPECT_EQ(loop->get_script(), script);
	memdelete(loop);
}

TEST(MainLoopPlainTest, ClassRecordHasTheScriptInterface) {
	// The lookups below read the class table, so the class must be registered first.
	MainLoop::init_class_once();
	EXPECT_TRUE(ClassDB::class_exists("MainLoop"));
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("MainLoop"), StringName("Object"));
	for (const char *method : { "input_text", "init", "iteration", "idle", "finish" }) {
		EXPECT_TRUE(ClassDB::has_method("MainLoop", method)) << method;
	}
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("MainLoop", "NOTIFICATION_WM_QUIT_REQUEST", &valid), 1006);
	EXPECT_TRUE(valid);
	EXPECT_EQ(ClassDB::get_integer_constant("MainLoop", "NOTIFICATION_CRASH", &valid), 1012);
	EXPECT_TRUE(ClassDB::has_signal("MainLoop", "on_request_permissions_result"));
}

} // namespace
