#pragma once

// The platform singleton. The base class owns the logger chain through which
// every report and printed line goes; the platform layers derive from it and
// override the services they can provide. The base answers are neutral.

#include "core/error_list.h"
#include "core/list.h"
#include "core/typedefs.h"
#include "core/ustring.h"

#include <cstdarg>

class CompositeLogger;
class Logger;
class Mutex;

class OS {
	static OS *singleton;
	// The singleton this object replaced; restored on destruction so a
	// short-lived platform object does not leave the process without one.
	OS *previous_singleton = nullptr;

	CompositeLogger *logger = nullptr;
	bool stdout_verbose = false;
	uint64_t start_ticks_nsec = 0;

	String executable_path;
	List<String> cmdline_args;

	// Platform base services.
	String clipboard;
	bool keep_screen_on = true;
	bool low_processor_usage_mode = false;
	bool (*server_feature_test)(const String &p_feature) = nullptr;

protected:
	// The platform's own feature tags ("pc" on the server platform).
	virtual bool _check_internal_feature_support(const String &p_feature) { return false; }

	// Text taken from standard input ahead of the next line read; that read
	// returns it in front of the line and clears it.
	String pending_input;

	// Replaces the logger chain, deleting the previous one.
	void set_logger(CompositeLogger *p_logger);

public:
	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY
	};

	enum Month {
		MONTH_JANUARY = 1,
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER
	};

	struct DateInfo {
		int year = 0;
		Month month = MONTH_JANUARY;
		int day = 0;
		Weekday weekday = DAY_SUNDAY;
		bool dst = false;
	};

	struct TimeInfo {
		int hour = 0;
		int min = 0;
		int sec = 0;
	};

	struct TimeZoneInfo {
		// Minutes east of UTC.
		int bias = 0;
		String name;
	};

	static OS *get_singleton() { return singleton; }

	CompositeLogger *get_logger() const { return logger; }
	// Appends a logger to the chain; the chain takes ownership.
	void add_logger(Logger *p_logger);

	// Formatted ordinary output and error-channel output through the chain.
	void print(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	void printerr(const char *p_format, ...) __attribute__((format(printf, 2, 3)));

	// Start-up and shut-down of the platform services files, sockets and
	// threads need.
	virtual void initialize_core() {}
	virtual void finalize_core() {}

	virtual void alert(const String &p_alert, const String &p_title = "ALERT!");
	// The platform reader behind get_stdin_string: one line of standard
	// input as raw bytes (at most 1023, its line end included when it
	// fits); empty without p_block or at the end of input.
	virtual NarrowString read_stdin_line(bool p_block = true);
	// The pending input followed by one line of standard input as UTF-8 (at
	// most 1023 bytes, its line end included when it fits). Blocks for the
	// line; without p_block, or at the end of input, only the pending input
	// is returned.
	String get_stdin_string(bool p_block = true);

	virtual Error open_dynamic_library(const String &p_path, void *&r_library_handle, bool p_also_set_library_path = false);
	virtual Error close_dynamic_library(void *p_library_handle);
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&r_symbol_handle, bool p_optional = false);

	// The path the program was started from, as the command line gave it
	// unless the platform knows better.
	virtual String get_executable_path() const;
	// Runs a program; see the platform layer for the piped and process modes.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool p_read_stderr = false, Mutex *p_pipe_mutex = nullptr);
	virtual Error kill(int64_t p_pid);
	virtual int get_process_id() const;
	virtual Error set_working_dir(const String &p_path);

	virtual bool has_environment(const String &p_var) const;
	virtual String get_environment(const String &p_var) const;
	virtual bool set_environment(const String &p_var, const String &p_value) const;

	virtual String get_name() const;

	virtual DateInfo get_date(bool p_utc = false) const;
	virtual TimeInfo get_time(bool p_utc = false) const;
	virtual TimeZoneInfo get_time_zone_info() const;
	virtual uint64_t get_unix_time() const;
	virtual uint64_t get_system_time_secs() const;
	virtual uint64_t get_system_time_msecs() const;

	// Sleeps the calling thread for the given microseconds.
	virtual void delay_usec(uint32_t p_usec) const;
	// Microseconds of the monotonic clock since the platform started its clock.
	virtual uint64_t get_ticks_usec() const;
	uint64_t get_ticks_msec() const { return get_ticks_usec() / 1000; }

	virtual String get_locale() const;

	// The directories behind the data paths; "." unless a platform knows them.
	virtual String get_data_path() const;
	virtual String get_user_data_dir() const;
	virtual String get_engine_dir_name() const;

	virtual int get_processor_count() const;

	// The program path and arguments, stored by start-up.
	void set_cmdline(const String &p_executable_path, const List<String> &p_args);
	List<String> get_cmdline_args() const;

	bool is_stdout_verbose() const { return stdout_verbose; }
	void set_stdout_verbose(bool p_verbose) { stdout_verbose = p_verbose; }

	// Platform base services.

	// Whether the feature tag is active: the platform name, "release",
	// "standalone", "64", "x86_64", the platform's own tags, the servers'
	// tags, then the project's custom features. Exact and case-sensitive.
	bool has_feature(const String &p_feature);
	// The servers' feature test, set by their registration; null for none.
	void set_server_feature_test(bool (*p_test)(const String &p_feature)) { server_feature_test = p_test; }

	// Stores the program path (8-bit text, byte by byte; null gives the
	// empty path) and replaces the stored arguments.
	void store_command_line(const char *p_executable_path, const List<String> &p_args);

	// The clipboard this process keeps for itself; empty at start.
	virtual void set_clipboard(const String &p_text);
	virtual String get_clipboard() const;

	// The directory "res://" stands for, from the project settings.
	virtual String resource_directory() const;

	// Destroys the current logger chain and keeps the new one.
	void replace_logger(CompositeLogger *p_logger) { set_logger(p_logger); }

	virtual void set_keep_screen_on(bool p_enabled);
	virtual bool is_keep_screen_on() const;
	virtual void set_low_processor_usage_mode(bool p_enabled);
	virtual bool is_in_low_processor_usage_mode() const;

	// Composes a CompositeLogger around one StdLogger and becomes the singleton.
	OS();
	virtual ~OS();
};

// The text made usable as one directory name (or as a relative path when
// separators are allowed): characters file systems refuse become "-", and so
// does "..", so the name can never climb out of its parent.
String make_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator = false);
