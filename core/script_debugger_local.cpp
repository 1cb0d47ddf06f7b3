/*
 * Runs the command prompt at a script stop and turns profiler records into printed text. debug()
 * keeps the stopped script waiting in a loop; the stepping commands set the inherited depth and
 * line count before leaving it, and finish also stores a function name that later debug() calls
 * check before they prompt. The profiling half shares one record buffer: profiling_start() sizes
 * it, _collect() fills and sorts it, and idle_poll() and profiling_end() print from it. Frame
 * times arrive separately through profiling_set_frame_times() and serve as the whole for the
 * once-a-second percentages.
 */
#include "core/script_debugger_local.h"

#include "core/os/os.h"
#include "core/print_string.h"
#include "core/sort_array.h"

namespace {

// Room for the records of all languages together, not for each one; _collect() hands out what is
// left of it.
constexpr int PROFILE_RECORD_COUNT = 32768;

// Characters of code 32 or below removed from both ends.
String strip_controls(const String &p_text) {
	// For " c\n" begin stops at 1 and end at 2, which leaves "c". The begin < end test keeps both
	// scans inside the text, so a text of nothing but blanks ends with the two equal and gives an
	// empty string.
	int begin = 0;
	int end = p_text.length();
	const CharType *c = p_text.ptr();
	while (begin < end && c[begin] <= 32) {
		begin++;
	}
	while (end > begin && c[end - 1] <= 32) {
		end--;
	}
	return p_text.substr(begin, end - begin);
}

// The text between the first and the second space, or to the end.
String second_word(const String &p_line) {
	// Two spaces in a row enclose an empty word, so "fr  2" yields "" rather than "2".
	return p_line.get_slice(" ", 1);
}

// Commands that may carry an argument are matched by prefix, so that "fr 2" and "frame 2" reach
// the same branch; the others compare the whole line.
bool starts_with(const String &p_line, const char *p_prefix) {
	return p_line.begins_with(p_prefix);
}

String decimal(int64_t p_value) {
	return String::from_int(p_value);
}

// A time in seconds as the profiler prints it.
String seconds(float p_seconds) {
	return String::num((double)p_seconds);
}

// 100 times a part of a whole, in single precision, cut toward zero; 0 for
// an empty whole.
String percentage(float p_part, float p_whole) {
	// The whole is 0 until frame times have been set, and in a summary without records; dividing
	// by it would give no number that can be cast to an integer. Otherwise a part of 0.005 in
	// 0.016 is 31.25, printed as "31".
	if (p_whole == 0) {
		return "0";
	}
	return decimal((int64_t)(p_part * 100.0f / p_whole));
}

struct ProfileRecordByTotalTime {
	// Greater-than puts the largest first. It must stay strict: with >= two equal records would
	// each sort before the other, which breaks the order a sorter relies on.
	bool operator()(const ProfileRecord &p_a, const ProfileRecord &p_b) const { return p_a.total_time > p_b.total_time; }
};

const char *const help_lines[] = {
	"Built-In Debugger command list:\n",
	"\tc,continue\t\t Continue execution.",
	"\tbt,backtrace\t\t Show stack trace (frames).",
	"\tfr,frame <frame>:\t Change current frame.",
	"\tlv,locals\t\t Show local variables for current frame.",
	"\tmv,members\t\t Show member variables for \"this\" in frame.",
	"\tgv,globals\t\t Show global variables.",
	"\tp,print <expr>\t\t Execute and print variable in expression.",
	"\ts,step\t\t\t Step to next line.",
	"\tn,next\t\t\t Next line.",
	"\tfin,finish\t\t Step out of current frame.",
	"\tbr,break [source:line]\t List all breakpoints or place a breakpoint.",
	"\tdelete [source:line]:\t Delete one/all breakpoints.",
	"\tset [key=value]:\t List all options, or set one.",
	"\tq,quit\t\t\t Quit application.",
};

} // namespace

ScriptDebuggerLocal::ScriptDebuggerLocal() {
	// The set command refuses keys that are not in the map yet, so an option has to be entered
	// here before a user can change it.
	options["variable_prefix"] = "";
	// Counting from now keeps idle_poll() from reporting during the first second after
	// construction.
	idle_accum = OS::get_singleton()->get_ticks_usec();
}

ScriptDebuggerLocal::~ScriptDebuggerLocal() {
	clear_breakpoints();
	options.clear();
}

void ScriptDebuggerLocal::print_variable_list(const List<String> &p_names, const List<Variant> &p_values, const String &p_variable_prefix) {
	const List<String>::Element *N = p_names.front();
	const List<Variant>::Element *V = p_values.front();
	// Names and values are paired by position, and the walk ends with the shorter list, so a
	// surplus name or value is not printed.
	for (; N && V; N = N->next(), V = V->next()) {
		const String text = V->get().operator String();
		if (p_variable_prefix.empty()) {
			print_text_line(N->get() + ": " + text);
			continue;
		}
		print_text_line(N->get() + ":");
		const Vector<String> lines = text.split("\n");
		for (int i = 0; i < lines.size(); i++) {
			print_text_line(p_variable_prefix + lines[i]);
		}
	}
}

void ScriptDebuggerLocal::_to_breakpoint(const String &p_line, String &r_source, int &r_line) {
	const String breakpoint = second_word(p_line);
	const int colon = breakpoint.rfind(":");
	if (colon < 0) {
		print_text_line("Error: Invalid breakpoint format. Expected [source:line]");
		r_source = String();
		r_line = 0;
		return;
	}
	r_source = strip_controls(breakpoint.substr(0, colon));
	r_line = strip_controls(breakpoint.substr(colon, breakpoint.length() - colon)).to_int();
}

void ScriptDebuggerLocal::_print_frame(ScriptLanguage *p_script, int p_level, const char *p_mark) {
	// The inner parentheses build a String before the mark is put in front. Without them p_mark +
	// "Frame " would add two character pointers, which does not compile.
	print_text_line(p_mark + ("Frame " + decimal(p_level) + " - " + p_script->debug_get_stack_level_source(p_level) + ":" + decimal(p_script->debug_get_stack_level_line(p_level)) + " in function '" + p_script->debug_get_stack_level_function(p_level) + "'"));
}

void ScriptDebuggerLocal::_print_banner(ScriptLanguage *p_script, int p_level) {
	print_text_line("\nDebugger Break, Reason: '" + p_script->debug_get_error() + "'");
	_print_frame(p_script, p_level);
	print_text_line("Enter \"help\" for assistance.");
}

void ScriptDebuggerLocal::debug(ScriptLanguage *p_script, bool p_can_continue, bool p_is_error_breakpoint) {
	// A finish command is pending. A stop in any function other than the awaited one asks for one
	// more line at depth 0 and returns without a prompt; the first stop in the awaited function
	// clears the name and goes on to the prompt. Functions are compared by name, not by stack
	// level.
	if (!target_function.empty()) {
		if (p_script->debug_get_stack_level_function(0) != target_function) {
			set_lines_left(1);
			set_depth(0);
			return;
		}
		target_function = String();
	}

	_print_banner(p_script, 0);
	// Read once, since the script stays stopped while the loop runs and its stack does not change.
	const int count = p_script->debug_get_stack_level_count();
	int current_frame = 0;

	while (true) {
		OS::get_singleton()->print("debug> ");
		const String line = strip_controls(OS::get_singleton()->get_stdin_string(true));
		if (!options.has("variable_prefix")) {
			options["variable_prefix"] = "";
		}
		// Fetched again for each command, so a prefix changed by set applies to the next listing.
		const String variable_prefix = options["variable_prefix"];
		// The line is already stripped, so a space found here has text on both sides; "fr " counts
		// as having no argument.
		const bool has_argument = line.find(" ") != -1;

		if (line.empty()) {
			_print_banner(p_script, current_frame);
		} else if (line == "c" || line == "continue") {
			break;
		} else if (line == "bt" || line == "breakpoint") {
			for (int i = 0; i < count; i++) {
				_print_frame(p_script, i, i == current_frame ? "*" : " ");
			}
		} else if (starts_with(line, "fr") || starts_with(line, "frame")) {
			if (!has_argument) {
				_print_frame(p_script, current_frame);
			} else {
				const int frame = second_word(line).to_int();
				// Only levels from 0 to count - 1 are accepted, and a refused number leaves the
				// selection alone. The locals, members and print commands can therefore pass
				// current_frame on unchecked.
				if (frame < 0 || frame >= count) {
					print_text_line("Error: Invalid frame.");
				} else {
					current_frame = frame;
					_print_frame(p_script, current_frame);
				}
			}
		} else if (starts_with(line, "set")) {
			if (!has_argument) {
				for (Map<String, String>::Element *E = options.front(); E; E = E->next()) {
					print_text_line("\t" + E->key() + "=" + E->get());
				}
			} else {
				const String key_value = second_word(line);
				const int eq = key_value.find("=");
				if (eq == -1) {
					print_text_line("Error: Invalid set format. Use: set key=value");
				} else {
					const String key = key_value.substr(0, eq);
					if (!options.has(key)) {
						print_text_line("Error: Unknown option " + key);
					} else {
						// A tab is typed as a backslash and a t. For "variable_prefix=\t" the
						// equals sign is at 15 of 18 characters, so the value is the 2 characters
						// from 16 on, which become one tab. The value comes from the second word
						// and so ends at a space.
						options[key] = key_value.substr(eq + 1, key_value.length() - eq - 1).replace("\\t", "\t");
					}
				}
			}
		} else if (line == "lv" || line == "locals") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_stack_level_locals(current_frame, &names, &values, -1, -1);
			print_variable_list(names, values, variable_prefix);
		} else if (line == "gv" || line == "globals") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_globals(&names, &values, -1, -1);
			print_variable_list(names, values, variable_prefix);
		} else if (line == "mv" || line == "members") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_stack_level_members(current_frame, &names, &values, -1, -1);
			print_variable_list(names, values, variable_prefix);
		} else if (starts_with(line, "p") || starts_with(line, "print")) {
			if (!has_argument) {
				print_text_line("Usage: print <expre>");
			} else {
				// The expression is the second word alone, so it is written without spaces, as in
				// "print a+b". It is evaluated in the selected frame, not always in the innermost
				// one.
				print_text_line(p_script->debug_parse_stack_level_expression(current_frame, second_word(line), -1, -1));
			}
		} else if (line == "s" || line == "step") {
			set_depth(-1);
			set_lines_left(1);
			break;
		} else if (line == "n" || line == "next") {
			// Differs from step only in the depth, 0 in place of -1.
			set_depth(0);
			set_lines_left(1);
			break;
		} else if (line == "fin" || line == "finish") {
			const String current_function = p_script->debug_get_stack_level_function(0);
			bool found = false;
			// Looks outward from the innermost frame for the first function with another name.
			// With the stack f, f, g the target is g, so finishing a recursive function leaves all
			// its levels at once. The frame chosen with the frame command plays no part.
			for (int i = 0; i < count; i++) {
				target_function = p_script->debug_get_stack_level_function(i);
				if (target_function != current_function) {
					set_depth(0);
					set_lines_left(1);
					found = true;
					break;
				}
			}
			if (found) {
				break;
			}
			print_text_line("Error: Reached last frame.");
			// The failed search leaves the last name it tried here. If it stayed, later stops in
			// other functions would pass without a prompt.
			target_function = String();
		} else if (starts_with(line, "br") || starts_with(line, "break")) {
			if (has_argument) {
				String source;
				int bp_line = 0;
				_to_breakpoint(line, source, bp_line);
				// For a word without a colon _to_breakpoint() has already printed the error and
				// emptied the source, so there is nothing to add.
				if (!source.empty()) {
					insert_breakpoint(bp_line, source);
					print_text_line("Added breakpoint at " + source + ":" + decimal(bp_line));
				}
			} else {
				const Map<int, Set<StringName>> &bps = get_breakpoints();
				if (bps.size() == 0) {
					print_text_line("No Breakpoints.");
				} else {
					print_text_line("Breakpoint(s): " + decimal(bps.size()));
					for (const Map<int, Set<StringName>>::Element *E = bps.front(); E; E = E->next()) {
						print_text_line("\t" + String(E->get().front()->get()) + ":" + decimal(E->key()));
					}
				}
			}
		} else if (line == "q" || line == "quit") {
			clear_breakpoints();
			set_depth(-1);
			set_lines_left(-1);
			// The scene tree's quit request joins here once a scene tree can
			// be the main loop; any other main loop just resumes.
			break;
		} else if (starts_with(line, "delete")) {
			if (!has_argument) {
				clear_breakpoints();
			} else {
				String source;
				int bp_line = 0;
				_to_breakpoint(line, source, bp_line);
				if (!source.empty()) {
					remove_breakpoint(bp_line, source);
					print_text_line("Removed breakpoint at " + source + ":" + decimal(bp_line));
				}
			}
		} else if (line == "h" || line == "help") {
			for (const char *help : help_lines) {
				print_text_line(help);
			}
		} else {
			print_text_line("Error: Invalid command, enter \"help\" for assistance.");
		}
	}
}

void ScriptDebuggerLocal::send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorKind p_kind, const Vector<ScriptLanguage::StackInfo> &p_stack_info) {
	// The description is preferred, with the bare error text as the fallback when it is empty.
	print_text_line("ERROR: '" + (p_descr.empty() ? p_err : p_descr) + "'");
}

int ScriptDebuggerLocal::_collect(bool p_accumulated) {
	int ofs = 0;
	ProfileRecord *records = pinfo.ptrw();
	const int room = pinfo.size();
	// Each language writes behind the previous one: if the first returns 100 records, the second
	// starts at 100 with room for 32668. Before profiling_start() the buffer is empty, so the loop
	// does not run and the result is 0.
	for (int i = 0; i < ScriptServer::get_language_count() && ofs < room; i++) {
		ScriptLanguage *language = ScriptServer::get_language(i);
		const int written = p_accumulated ? language->profiling_get_accumulated_data(&records[ofs], room - ofs) : language->profiling_get_frame_data(&records[ofs], room - ofs);
		// A language can only fill the room it was given.
		ofs += CLAMP(written, 0, room - ofs);
	}
	if (ofs > 0) {
		ArraySorter<ProfileRecord, ProfileRecordByTotalTime> sorter;
		sorter.sort(records, ofs);
	}
	return ofs;
}

void ScriptDebuggerLocal::profiling_start() {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_start();
	}
	print_text_line("BEGIN PROFILING");
	profiling = true;
	pinfo.resize(PROFILE_RECORD_COUNT);
	// Zeroed times make the percentages print as 0 until the first profiling_set_frame_times()
	// call.
	frame_time = 0;
	idle_time = 0;
	physics_time = 0;
	physics_frame_time = 0;
}

void ScriptDebuggerLocal::profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) {
	frame_time = p_frame_time;
	idle_time = p_idle_time;
	physics_time = p_physics_time;
	physics_frame_time = p_physics_frame_time;
}

void ScriptDebuggerLocal::idle_poll() {
	if (!profiling) {
		return;
	}
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	// Times are in microseconds, so this lets one report through per second at most.
	if (now - idle_accum < 1000000) {
		return;
	}
	// Restarting from now, not from the old mark plus a second, means a late poll is not followed
	// by a burst of catch-up reports.
	idle_accum = now;

	const int count = _collect(false);
	const ProfileRecord *records = pinfo.ptr();
	float script_time = 0;
	if (count > 0) {
		// Summed as integers, and turned into seconds once, so that many small times do not lose
		// digits in single precision.
		uint64_t self_total = 0;
		for (int i = 0; i < count; i++) {
			self_total += records[i].self_time;
		}
		script_time = (float)(self_total / 1000000.0);
	}
	print_text_line("FRAME: total: " + seconds(frame_time) + " script: " + seconds(script_time) + "/" + percentage(script_time, frame_time) + " %");
	for (int i = 0; i < count; i++) {
		print_text_line(decimal(i) + ":" + String(records[i].signature));
		const float total = (float)(records[i].total_time / 1000000.0);
		const float self = (float)(records[i].self_time / 1000000.0);
		print_text_line("\ttotal: " + seconds(total) + "/" + percentage(total, frame_time) + " % \tself: " + seconds(self) + "/" + percentage(self, frame_time) + " % \tcalls: " + decimal((int64_t)records[i].call_count));
	}
}

void ScriptDebuggerLocal::profiling_end() {
	// Gathers the accumulated records, not those of one frame, before the languages are told to
	// stop at the end.
	const int count = _collect(true);
	const ProfileRecord *records = pinfo.ptr();
	uint64_t self_total = 0;
	for (int i = 0; i < count; i++) {
		self_total += records[i].self_time;
	}
	// The summary has no frame time to compare with, so the summed self times of the collected
	// records are the whole for both percentages.
	const float total_time = (float)(self_total / 1000000.0);
	for (int i = 0; i < count; i++) {
		print_text_line(decimal(i) + ":" + String(records[i].signature));
		const float total = (float)(records[i].total_time / 1000000.0);
		const float self = (float)(records[i].self_time / 1000000.0);
		print_text_line("\ttotal_ms: " + seconds(total) + "\tself_ms: " + seconds(self) + "\ttotal%: " + percentage(total, total_time) + "\tself%: " + percentage(self, total_time) + "\tcalls: " + decimal((int64_t)records[i].call_count));
	}
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_stop();
	}
	profiling = false;
}
