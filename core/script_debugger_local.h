#pragma once

// The terminal debugger. When a script stops it prints where, then reads
// commands from standard input until one resumes the script: stack listing,
// frame selection, locals, members and globals, expression evaluation,
// stepping, breakpoints, options and quitting. It doubles as a text
// profiler that prints the script functions' times once a second and a
// summary when profiling ends.
//
//     ScriptDebuggerLocal *debugger = memnew(ScriptDebuggerLocal);
//     debugger->insert_breakpoint(12, "res://player.ovs");
//     ...                        // languages call debugger->debug(language)
//     memdelete(debugger);

#include "core/script_language.h"

class ScriptDebuggerLocal : public ScriptDebugger {
	bool profiling = false;
	float frame_time = 0;
	float idle_time = 0;
	float physics_time = 0;
	float physics_frame_time = 0;
	uint64_t idle_accum = 0;
	// The function "finish" waits for; empty when not finishing.
	String target_function;
	Map<String, String> options;
	Vector<ProfileRecord> pinfo;

	// Parses "source:line" from the second word of a command line; an
	// empty source means there was none.
	void _to_breakpoint(const String &p_line, String &r_source, int &r_line);
	// One stack level as a frame line, after the mark ("*" for the current).
	void _print_frame(ScriptLanguage *p_script, int p_level, const char *p_mark = "*");
	void _print_banner(ScriptLanguage *p_script, int p_level);
	// Fills pinfo from every language through the collector; returns the
	// record count, sorted by total time, largest first.
	int _collect(bool p_accumulated);

public:
	// Prints names with their values' text, one variable per line, or with
	// a prefix, the name on its own line and each line of the value text
	// after the prefix.
	static void print_variable_list(const List<String> &p_names, const List<Variant> &p_values, const String &p_variable_prefix);

	void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) override;
	void idle_poll() override;
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorKind p_kind, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override;

	bool is_profiling() const override { return profiling; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override;
	void profiling_end() override;
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override;

	ScriptDebuggerLocal();
	~ScriptDebuggerLocal() override;
};
