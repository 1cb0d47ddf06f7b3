/*
 * Drives the interactive debugger without a console. Commands are queued in a fake OS, a fake
 * language supplies the stack and the profile records, and a print handler collects the output for
 * comparison with a whole transcript. A run queues its commands and enters debug(), which returns
 * once a command resumes the script, so a prompting run has to end with such a command.
 * Breakpoints, counters and a pending finish live in the debugger and carry over between runs of
 * one test. The profiler tests also register the language with ScriptServer, through which the
 * debugger reaches it.
 */
#include "core/script_debugger_local.h"

#include "core/io/logger.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// An OS whose standard input is a list of lines and whose logger is silent.
class FeedOS : public OS {
public:
	std::deque<std::string> input;
	// Microseconds. The clock stands still unless a test moves it, which makes the once-per-second
	// check repeatable.
	uint64_t ticks = 5000000;

	FeedOS() { set_logger(memnew(CompositeLogger)); }
	NarrowString read_stdin_line(bool p_block) override {
		NarrowString line;
		if (input.empty()) {
			// With nothing queued the result has no newline, while a queued "" arrives as "\n".
			return line;
		}
		const std::string text = input.front() + "\n";
		input.pop_front();
		// The size includes the terminating zero: "c" becomes "c\n", two characters and three
		// slots, and the copy below brings the zero along.
		line.resize(int(text.size()) + 1);
		memcpy(line.ptrw(), text.c_str(), text.size() + 1);
		return line;
	}
	uint64_t get_ticks_usec() const override { return ticks; }
};

// Collects every printed line.
struct PrintCapture {
	std::vector<std::string> lines;
	PrintHandlerRecord record;

	PrintCapture() {
		// A lambda without captures converts to a plain function pointer, so the object has to
		// travel through userdata.
		record.printfunc = [](void *p_self, const String &p_text, bool) {
			static_cast<PrintCapture *>(p_self)->lines.push_back(p_text.encode_utf8().char_ptr());
		};
		// The registered record points back at this object, so a capture must stay where it was
		// built until its destructor removes the handler.
		record.userdata = this;
		add_print_handler(&record);
	}
	~PrintCapture() { remove_print_handler(&record); }
	bool has(const std::string &p_line) const {
		for (const std::string &l : lines) {
			if (l == p_line) {
				return true;
			}
		}
		return false;
	}
};

// A stopped script with a three-level stack: level i runs function
// functions[i] at line 10 + i of "res://s<i>.ovs".
class FakeLanguage : public ScriptLanguage {
public:
	std::vector<const char *> functions = { "inner", "middle", "outer" };
	std::vector<ProfileRecord> frame_records;
	std::vector<ProfileRecord> total_records;
	int starts = 0;
	int stops = 0;

	void free_instance_binding_data(void *) override {}
	void instance_binding_referenced(Object *) override {}
	bool instance_binding_unreferenced(Object *) override { return true; }

	String debug_get_error() const override { return "Breakpoint"; }
	int debug_get_stack_level_count() const override { return int(functions.size()); }
	int debug_get_stack_level_line(int p_level) const override { return 10 + p_level; }
	String debug_get_stack_level_function(int p_level) const override { return functions[p_level]; }
	String debug_get_stack_level_source(int p_level) const override { return "res://s" + String::from_int(p_level) + ".ovs"; }
	// The one local holds its own level number, so the output of "lv" tells which frame was asked.
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int, int) override {
		p_locals->push_back("level");
		p_values->push_back(p_level);
	}
	// Echoes the expression with the level, for example "x" in frame 0 gives "x@0", which shows
	// that the selected frame was passed on.
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int, int) override {
		return p_expression + "@" + String::from_int(p_level);
	}

	void profiling_start() override { starts++; }
	void profiling_stop() override { stops++; }
	int profiling_get_frame_data(ProfileRecord *p_info, int p_max) override { return copy(frame_records, p_info, p_max); }
	int profiling_get_accumulated_data(ProfileRecord *p_info, int p_max) override { return copy(total_records, p_info, p_max); }

private:
	// Writes at most p_max records and returns how many were written; further records are dropped.
	static int copy(const std::vector<ProfileRecord> &p_from, ProfileRecord *p_to, int p_max) {
		int n = 0;
		for (; n < int(p_from.size()) && n < p_max; n++) {
			p_to[n] = p_from[n];
		}
		return n;
	}
};

// Times are in microseconds: a total of 9 is printed as 0.000009 in the frame report.
ProfileRecord record(const char *p_name, uint64_t p_calls, uint64_t p_total, uint64_t p_self) {
	ProfileRecord r;
	r.signature = p_name;
	r.call_count = p_calls;
	r.total_time = p_total;
	r.self_time = p_self;
	return r;
}

class ScriptDebuggerLocalTest : public testing::Test {
protected:
	FeedOS os;
	FakeLanguage language;
	ScriptDebuggerLocal *debugger = nullptr;

	// Created here, after the os member exists, and deleted in TearDown while os is still alive,
	// since the debugger reads its clock and input from it.
	void SetUp() override { debugger = memnew(ScriptDebuggerLocal); }
	void TearDown() override { memdelete(debugger); }

	// Queues the commands, stops once in the fake script and returns the lines printed during that
	// stop. The capture is local, so output from earlier runs is not mixed in.
	std::vector<std::string> run(std::initializer_list<const char *> p_commands) {
		for (const char *c : p_commands) {
			os.input.push_back(c);
		}
		PrintCapture capture;
		debugger->debug(&language);
		return capture.lines;
	}
};

TEST_F(ScriptDebuggerLocalTest, BannerFramesAndBacktrace) {
	// The stack has levels 0 to 2, so 5 and -1 are both refused and frame 0 stays selected. "fr 1"
	// moves the selection, which the star marks in the backtrace, and a bare "fr" prints the
	// selected frame.
	std::vector<std::string> out = run({ "", "fr 5", "fr -1", "fr 1", "bt", "fr", "backtrace", "c" });
	const std::vector<std::string> expected = {
		"\nDebugger Break, Reason: 'Breakpoint'",
		"*Frame 0 - res://s0.ovs:10 in function 'inner'",
		"Enter \"help\" for assistance.",
		// The empty line repeats the banner.
		"\nDebugger Break, Reason: 'Breakpoint'",
		"*Frame 0 - res://s0.ovs:10 in function 'inner'",
		"Enter \"help\" for assistance.",
		"Error: Invalid frame.",
		"Error: Invalid frame.",
		"*Frame 1 - res://s1.ovs:11 in function 'middle'",
		" Frame 0 - res://s0.ovs:10 in function 'inner'",
		"*Frame 1 - res://s1.ovs:11 in function 'middle'",
		" Frame 2 - res://s2.ovs:12 in function 'outer'",
		"*Frame 1 - res://s1.ovs:11 in function 'middle'",
		// Shown in the help, but not a command.
		"Error: Invalid command, enter \"help\" for assistance.",
	};
	EXPECT_EQ(out, expected);
}

TEST_F(ScriptDebuggerLocalTest, StepNextAndContinueSetTheCounters) {
	struct Case {
		const char *command;
		int lines_left;
		int depth;
	};
	const Case cases[] = { { "s", 1, -1 }, { "step", 1, -1 }, { "n", 1, 0 }, { "next", 1, 0 }, { "c", 7, 7 } };
	for (const Case &c : cases) {
		// None of the stepping commands sets 7, so finding it in both counters after "c" shows
		// that continuing touches neither.
		debugger->set_lines_left(7);
		debugger->set_depth(7);
		run({ c.command });
		EXPECT_EQ(debugger->get_lines_left(), c.lines_left) << c.command;
		EXPECT_EQ(debugger->get_depth(), c.depth) << c.command;
		EXPECT_TRUE(os.input.empty());
	}
}

TEST_F(ScriptDebuggerLocalTest, OptionsVariablesAndPrint) {
	// The doubled backslash sends a backslash and a t, while the expected lines hold a real tab,
	// so the value gets unescaped. Once a prefix is set, "lv" puts the value on its own line
	// behind it.
	std::vector<std::string> out = run({ "set", "set nokey", "set color=red", "set variable_prefix=>\\t", "set", "lv", "p x", "print", "c" });
	// The first three lines are the stop banner: reason, frame and hint.
	std::vector<std::string> tail(out.begin() + 3, out.end());
	const std::vector<std::string> expected = {
		"\tvariable_prefix=",
		"Error: Invalid set format. Use: set key=value",
		"Error: Unknown option color",
		"\tvariable_prefix=>\t",
		"level:",
		">\t0",
		"x@0",
		"Usage: print <expre>",
	};
	EXPECT_EQ(tail, expected);
}

TEST_F(ScriptDebuggerLocalTest, Breakpoints) {
	// The sources contain a colon themselves, so the line number is what follows the last one.
	// "delete" with an argument removes one source; without one it clears the rest without
	// printing, which is why the last "br" finds nothing although b.ovs:12 and c.ovs:0 were still
	// set.
	std::vector<std::string> out = run({ "br", "br res://a.ovs:12", "br res://b.ovs:12", "br nocolon", "br res://c.ovs: 40", "break", "delete res://a.ovs:12", "delete", "br", "c" });
	std::vector<std::string> tail(out.begin() + 3, out.end());
	// Two sources on one line count as one line and show one source.
	ASSERT_GE(tail.size(), 8u);
	EXPECT_EQ(tail[0], "No Breakpoints.");
	EXPECT_EQ(tail[1], "Added breakpoint at res://a.ovs:12");
	EXPECT_EQ(tail[2], "Added breakpoint at res://b.ovs:12");
	EXPECT_EQ(tail[3], "Error: Invalid breakpoint format. Expected [source:line]");
	// The argument ends at the space: the line is 0.
	EXPECT_EQ(tail[4], "Added breakpoint at res://c.ovs:0");
	EXPECT_EQ(tail[5], "Breakpoint(s): 2");
	EXPECT_EQ(tail[6], "\tres://c.ovs:0");
	// Either source may be the one shown, so both are accepted.
	EXPECT_TRUE(tail[7] == "\tres://a.ovs:12" || tail[7] == "\tres://b.ovs:12") << tail[7];
	EXPECT_EQ(tail[8], "Removed breakpoint at res://a.ovs:12");
	EXPECT_EQ(tail[9], "No Breakpoints.");
	EXPECT_EQ(tail.size(), 10u);
}

TEST_F(ScriptDebuggerLocalTest, BreakpointMap) {
	debugger->insert_breakpoint(5, "a");
	debugger->insert_breakpoint(5, "a");
	debugger->insert_breakpoint(5, "b");
	EXPECT_TRUE(debugger->is_breakpoint(5, "a"));
	EXPECT_FALSE(debugger->is_breakpoint(6, "a"));
	debugger->remove_breakpoint(5, "a");
	debugger->remove_breakpoint(9, "a");
	EXPECT_FALSE(debugger->is_breakpoint(5, "a"));
	EXPECT_EQ(debugger->get_breakpoints().size(), 1);
	debugger->remove_breakpoint(5, "b");
	// A line whose set empties goes away.
	EXPECT_EQ(debugger->get_breakpoints().size(), 0);
}

TEST_F(ScriptDebuggerLocalTest, FinishWaitsForTheCaller) {
	// The direct caller is also named "inner", so finish has to look past it to "outer". Functions
	// are told apart by name.
	language.functions = { "inner", "inner", "outer" };
	run({ "fin" });
	EXPECT_EQ(debugger->get_lines_left(), 1);
	EXPECT_EQ(debugger->get_depth(), 0);
	// Still inside "inner": the next stops resume without a prompt.
	debugger->set_lines_left(-1);
	// No command is queued, so this stop must return before reading input. The counter going from
	// -1 back to 1 shows that it was armed for another stop.
	std::vector<std::string> out = run({});
	EXPECT_TRUE(out.empty());
	EXPECT_EQ(debugger->get_lines_left(), 1);
	// The first stop in "outer" prompts again.
	language.functions = { "outer" };
	out = run({ "c" });
	EXPECT_FALSE(out.empty());

	// Recursion only: no caller with another name.
	language.functions = { "rec", "rec" };
	// The failed finish leaves the prompt open, so "c" is needed to get out. Index 3 is the first
	// line after the banner.
	out = run({ "finish", "c" });
	EXPECT_EQ(out[3], "Error: Reached last frame.");
}

TEST_F(ScriptDebuggerLocalTest, QuitClearsBreakpointsAndHelpLists) {
	debugger->insert_breakpoint(3, "x");
	std::vector<std::string> out = run({ "h", "q" });
	EXPECT_EQ(out[3], "Built-In Debugger command list:\n");
	EXPECT_EQ(out.back(), "\tq,quit\t\t\t Quit application.");
	// Three banner lines, then the help title and 14 command lines. Quitting prints nothing; it
	// clears the breakpoints, sets both counters to -1 and leaves the prompt.
	EXPECT_EQ(out.size(), 3u + 15u);
	EXPECT_EQ(debugger->get_breakpoints().size(), 0);
	EXPECT_EQ(debugger->get_lines_left(), -1);
	EXPECT_EQ(debugger->get_depth(), -1);
}

TEST(ScriptDebuggerLocal, VariableListPrefixes) {
	PrintCapture capture;
	List<String> names;
	List<Variant> values;
	names.push_back("a");
	values.push_back("x\ny");
	names.push_back("b");
	values.push_back("z\n");
	names.push_back("c");
	values.push_back("");
	// With an empty prefix, name and value are printed in one call, embedded newline included.
	// With a prefix the name stands alone and the value is split at newlines: "z\n" yields "z" and
	// an empty piece, and an empty value still yields one prefixed line. Empty lists print
	// nothing.
	ScriptDebuggerLocal::print_variable_list(names, values, "");
	ScriptDebuggerLocal::print_variable_list(names, values, "| ");
	ScriptDebuggerLocal::print_variable_list(List<String>(), List<Variant>(), "| ");
	const std::vector<std::string> expected = {
		"a: x\ny", "b: z\n", "c: ",
		"a:", "| x", "| y", "b:", "| z", "| ", "c:", "| "
	};
	EXPECT_EQ(capture.lines, expected);
}

class ScriptDebuggerProfilerTest : public ScriptDebuggerLocalTest {
protected:
	void SetUp() override {
		ScriptDebuggerLocalTest::SetUp();
		ScriptServer::register_language(&language);
	}
	void TearDown() override {
		// The registry holds a pointer to a fixture member, so the language has to leave it before
		// the fixture is destroyed.
		ScriptServer::unregister_language(&language);
		ScriptDebuggerLocalTest::TearDown();
	}
};

TEST_F(ScriptDebuggerProfilerTest, FramePrintsOncePerSecondLargestFirst) {
	PrintCapture capture;
	debugger->idle_poll(); // not profiling
	EXPECT_TRUE(capture.lines.empty());

	debugger->profiling_start();
	EXPECT_EQ(language.starts, 1);
	EXPECT_TRUE(debugger->is_profiling());
	debugger->profiling_set_frame_times(0.5f, 0, 0, 0);
	os.ticks += 500000; // less than a second after construction
	// Half a second has passed, so the one line captured is "BEGIN PROFILING". The next step
	// brings the clock to 1.1 seconds and triggers the report.
	debugger->idle_poll();
	EXPECT_EQ(capture.lines.size(), 1u);

	// Sorting is by total time, 9, 7, 5, although f5 has more self time than f7. Script time is
	// the sum of the self times, 100000 + 250000 + 0 = 0.35 s, which is 70 % of the 0.5 s frame;
	// 0.25 s is 50 %.
	language.frame_records = { record("f5", 1, 5, 100000), record("f9", 2, 9, 250000), record("f7", 3, 7, 0) };
	os.ticks += 600000;
	debugger->idle_poll();
	const std::vector<std::string> expected = {
		"BEGIN PROFILING",
		"FRAME: total: 0.5 script: 0.35/70 %",
		"0:f9",
		"\ttotal: 0.000009/0 % \tself: 0.25/50 % \tcalls: 2",
		"1:f7",
		"\ttotal: 0.000007/0 % \tself: 0/0 % \tcalls: 3",
		"2:f5",
		"\ttotal: 0.000005/0 % \tself: 0.1/20 % \tcalls: 1",
	};
	EXPECT_EQ(capture.lines, expected);

	// No script calls: only the frame line.
	capture.lines.clear();
	language.frame_records.clear();
	os.ticks += 1000000;
	debugger->idle_poll();
	EXPECT_EQ(capture.lines, std::vector<std::string>({ "FRAME: total: 0.5 script: 0/0 %" }));
}

TEST_F(ScriptDebuggerProfilerTest, EndPrintsTheRunAndStops) {
	debugger->profiling_start();
	// Installed after the start, so the "BEGIN PROFILING" line is not in the expected output.
	PrintCapture capture;
	// Percentages are relative to the summed self times, 250000 + 750000 = 1000000. The total of
	// "b", 3000000, therefore shows as 300, and totals can exceed 100.
	language.total_records = { record("a", 4, 1000000, 250000), record("b", 1, 3000000, 750000) };
	debugger->profiling_end();
	const std::vector<std::string> expected = {
		"0:b",
		"\ttotal_ms: 3\tself_ms: 0.75\ttotal%: 300\tself%: 75\tcalls: 1",
		"1:a",
		"\ttotal_ms: 1\tself_ms: 0.25\ttotal%: 100\tself%: 25\tcalls: 4",
	};
	EXPECT_EQ(capture.lines, expected);
	EXPECT_EQ(language.stops, 1);
	EXPECT_FALSE(debugger->is_profiling());

	// No records: nothing printed, the languages still stop.
	capture.lines.clear();
	debugger->profiling_start();
	language.total_records.clear();
	// Drops the line printed by the second profiling_start, so that the check below sees the
	// output of the end alone.
	capture.lines.clear();
	debugger->profiling_end();
	EXPECT_TRUE(capture.lines.empty());
	EXPECT_EQ(language.stops, 2);
}

} // namespace
