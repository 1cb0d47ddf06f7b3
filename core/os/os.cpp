#include "core/os/os.h"

#include "core/io/logger.h"
#include "core/os/memory.h"
#include "core/project_settings.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

static uint64_t monotonic_nsec() {
	return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

OS *OS::singleton = nullptr;

OS::OS() {
	previous_singleton = singleton;
	singleton = this;
	start_ticks_nsec = monotonic_nsec();
	Vector<Logger *> loggers;
	loggers.push_back(memnew(StdLogger));
	set_logger(memnew(CompositeLogger(loggers)));
}

OS::~OS() {
	memdelete(logger);
	logger = nullptr;
	singleton = previous_singleton;
}

void OS::set_logger(CompositeLogger *p_logger) {
	if (logger) {
		memdelete(logger);
	}
	logger = p_logger;
}

void OS::add_logger(Logger *p_logger) {
	logger->add_logger(p_logger);
}

void OS::print(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	logger->write_formatted(p_format, argp, false);
	va_end(argp);
}

void OS::printerr(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	logger->write_formatted(p_format, argp, true);
	va_end(argp);
}

uint64_t OS::get_ticks_usec() const {
	return (monotonic_nsec() - start_ticks_nsec) / 1000;
}

void OS::alert(const String &p_alert, const String &p_title) {
	fprintf(stderr, "ALERT: %s: %s\n", p_title.encode_utf8().char_ptr(), p_alert.encode_utf8().char_ptr());
}

NarrowString OS::read_stdin_line(bool p_block) {
	NarrowString line;
	char buffer[1024];
	if (!p_block || !fgets(buffer, sizeof(buffer), stdin)) {
		return line;
	}
	const int len = int(strlen(buffer));
	if (line.resize(len + 1) == OK) {
		memcpy(line.ptrw(), buffer, len + 1);
	}
	return line;
}

String OS::get_stdin_string(bool p_block) {
	String line;
	const NarrowString bytes = read_stdin_line(p_block);
	const int len = bytes.length();
	// Terminals and pipes give UTF-8; other bytes are kept one character
	// each, widened as unsigned values, rather than lost.
	if (len > 0 && line.decode_utf8(bytes.ptr(), len)) {
		const uint8_t *src = reinterpret_cast<const uint8_t *>(bytes.ptr());
		if (line.resize(len + 1) == OK) {
			CharType *dst = line.ptrw();
			for (int i = 0; i < len; i++) {
				dst[i] = CharType(src[i]);
			}
			dst[len] = 0;
		}
	}
	String result = pending_input + line;
	pending_input = String();
	return result;
}

Error OS::open_dynamic_library(const String &p_path, void *&r_library_handle, bool p_also_set_library_path) {
	return ERR_UNAVAILABLE;
}

Error OS::close_dynamic_library(void *p_library_handle) {
	return ERR_UNAVAILABLE;
}

Error OS::get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&r_symbol_handle, bool p_optional) {
	return ERR_UNAVAILABLE;
}

String OS::get_executable_path() const {
	return executable_path;
}

Error OS::execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id, String *r_pipe, int *r_exitcode, bool p_read_stderr, Mutex *p_pipe_mutex) {
	return ERR_UNAVAILABLE;
}

Error OS::kill(int64_t p_pid) {
	return ERR_UNAVAILABLE;
}

int OS::get_process_id() const {
	return -1;
}

Error OS::set_working_dir(const String &p_path) {
	return ERR_CANT_OPEN;
}

bool OS::has_environment(const String &p_var) const {
	return false;
}

String OS::get_environment(const String &p_var) const {
	return String();
}

bool OS::set_environment(const String &p_var, const String &p_value) const {
	return false;
}

String OS::get_name() const {
	return String();
}

OS::DateInfo OS::get_date(bool p_utc) const {
	return DateInfo();
}

OS::TimeInfo OS::get_time(bool p_utc) const {
	return TimeInfo();
}

OS::TimeZoneInfo OS::get_time_zone_info() const {
	return TimeZoneInfo();
}

uint64_t OS::get_unix_time() const {
	return 0;
}

uint64_t OS::get_system_time_secs() const {
	return 0;
}

uint64_t OS::get_system_time_msecs() const {
	return 0;
}

void OS::delay_usec(uint32_t p_usec) const {
	std::this_thread::sleep_for(std::chrono::microseconds(p_usec));
}

String OS::get_locale() const {
	return "en";
}

String OS::get_data_path() const {
	return ".";
}

String OS::get_user_data_dir() const {
	return ".";
}

String OS::get_engine_dir_name() const {
	return "orvik";
}

int OS::get_processor_count() const {
	return 1;
}

void OS::set_cmdline(const String &p_executable_path, const List<String> &p_args) {
	executable_path = p_executable_path;
	cmdline_args = p_args;
}

List<String> OS::get_cmdline_args() const {
	return cmdline_args;
}

// Platform base services

bool OS::has_feature(const String &p_feature) {
	if (p_feature == get_name()) {
		return true;
	}
	static const char *const build_features[] = { "release", "standalone", "64", "x86_64" };
	for (const char *feature : build_features) {
		if (p_feature == feature) {
			return true;
		}
	}
	if (_check_internal_feature_support(p_feature)) {
		return true;
	}
	if (server_feature_test && server_feature_test(p_feature)) {
		return true;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->has_custom_feature(p_feature);
}

void OS::store_command_line(const char *p_executable_path, const List<String> &p_args) {
	// One character per byte, taken as unsigned.
	String path;
	const int len = p_executable_path ? int(strlen(p_executable_path)) : 0;
	if (len > 0 && path.resize(len + 1) == OK) {
		CharType *dst = path.ptrw();
		for (int i = 0; i < len; i++) {
			dst[i] = CharType(uint8_t(p_executable_path[i]));
		}
		dst[len] = 0;
	}
	executable_path = path;
	cmdline_args.clear();
	for (const List<String>::Element *E = p_args.front(); E; E = E->next()) {
		cmdline_args.push_back(E->get());
	}
}

void OS::set_clipboard(const String &p_text) {
	clipboard = p_text;
}

String OS::get_clipboard() const {
	return clipboard;
}

String OS::resource_directory() const {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->get_resource_path() : String();
}

void OS::set_keep_screen_on(bool p_enabled) {
	keep_screen_on = p_enabled;
}

bool OS::is_keep_screen_on() const {
	return keep_screen_on;
}

void OS::set_low_processor_usage_mode(bool p_enabled) {
	low_processor_usage_mode = p_enabled;
}

bool OS::is_in_low_processor_usage_mode() const {
	return low_processor_usage_mode;
}

String make_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator) {
	String safe = p_dir_name.replace("\\", "/").strip_edges();
	static const char *const invalid[] = { ":", "*", "?", "\"", "<", ">", "|" };
	for (const char *c : invalid) {
		safe = safe.replace(c, "-");
	}
	// ".." goes whether or not separators may stay: alone it would name the
	// parent directory too.
	safe = safe.replace("..", "-");
	if (!p_allow_dir_separator) {
		safe = safe.replace("/", "-");
	}
	return safe;
}
