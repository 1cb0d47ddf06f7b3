#pragma once

// The OS layer shared by the Unix platforms: clocks and calendar time,
// sleeping, child processes, the environment, dynamic libraries, the locale,
// the user data directory and the terminal logger. It installs the Unix file
// and directory kinds at core start-up. The server platform derives from it.

#include "core/os/os.h"

class OS_Unix : public OS {
public:
	// Installs the Unix file and directory kinds and the thread naming hook,
	// then starts the monotonic clock.
	void initialize_core() override;
	void finalize_core() override;

	void alert(const String &p_alert, const String &p_title = "ALERT!") override;

	// Tries the path (relative ones made explicit), then the executable's
	// directory, then "../lib" beside it.
	Error open_dynamic_library(const String &p_path, void *&r_library_handle, bool p_also_set_library_path = false) override;
	Error close_dynamic_library(void *p_library_handle) override;
	Error get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&r_symbol_handle, bool p_optional = false) override;

	String get_executable_path() const override;
	// Blocking with a pipe text: one shell command with every argument
	// quoted, its output collected. Otherwise fork and exec without a shell.
	Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool p_read_stderr = false, Mutex *p_pipe_mutex = nullptr) override;
	// Kills the process and reaps it.
	Error kill(int64_t p_pid) override;
	int get_process_id() const override;
	Error set_working_dir(const String &p_path) override;

	bool has_environment(const String &p_var) const override;
	String get_environment(const String &p_var) const override;
	bool set_environment(const String &p_var, const String &p_value) const override;

	String get_name() const override;

	DateInfo get_date(bool p_utc = false) const override;
	TimeInfo get_time(bool p_utc = false) const override;
	TimeZoneInfo get_time_zone_info() const override;
	uint64_t get_unix_time() const override;
	uint64_t get_system_time_secs() const override;
	uint64_t get_system_time_msecs() const override;

	// Sleeps the whole time, also when signals interrupt the sleep.
	void delay_usec(uint32_t p_usec) const override;
	// Microseconds of the raw monotonic clock since initialize_core.
	uint64_t get_ticks_usec() const override;

	// The language part of LANG (before any "."), "en" when LANG is unset.
	String get_locale() const override;
	String get_user_data_dir() const override;

	int get_processor_count() const override;

	// The user data directory from the project's settings: the application
	// name (empty: the resource path), then either the data path joined with
	// the engine name, "app_userdata" and the name, or the data path joined
	// with the custom directory name.
	String compose_user_data_dir(const String &p_app_name, bool p_use_custom_dir, const String &p_custom_dir_name, const String &p_resource_path) const;

	// Makes a composite logger around one terminal logger the OS logger.
	OS_Unix();
};
