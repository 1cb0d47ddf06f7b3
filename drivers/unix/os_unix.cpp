/*
 * Implements the OS layer directly on POSIX and Linux calls, with little state of its own beyond
 * the start value of the monotonic clock. The constructor installs the logger; initialize_core
 * then registers the thread, file, directory, socket and address implementations and reads the
 * clock, after which tick counts run from that moment. Child processes take one of two routes,
 * through a shell when output is collected or by fork and exec otherwise. Strings are converted to
 * UTF-8 at each system call.
 */
#include "drivers/unix/os_unix.h"

#include "drivers/unix/ip_unix.h"
#include "drivers/unix/net_socket_posix.h"

#include "core/error_macros.h"
#include "core/io/logger.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/unix_terminal_logger.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

// Microseconds of the raw monotonic clock at initialize_core.
static uint64_t clock_start = 0;

// Names the calling thread. Linux accepts at most 15 bytes plus the terminator, so a longer UTF-8
// name fails and comes back as ERR_INVALID_PARAMETER.
static Error unix_set_thread_name(const String &p_name) {
	return pthread_setname_np(pthread_self(), p_name.encode_utf8().char_ptr()) == 0 ? OK : ERR_INVALID_PARAMETER;
}

static void _setup_clock() {
	struct timespec tv_now = {};
	// The raw clock is not moved by changes to the calendar time. If reading it fails, clock_start
	// stays 0 and ticks count from the clock's own origin.
	if (clock_gettime(CLOCK_MONOTONIC_RAW, &tv_now) != 0) {
		report_error("_setup_clock", "drivers/unix/os_unix.cpp", __LINE__, "Condition \"clock_gettime(4, &tv_now) != 0\" is true.");
		return;
	}
	// Whole microseconds, the rest dropped: 12 s and 345678901 ns give 12345678. get_ticks_usec
	// must use the same conversion for its difference to hold.
	clock_start = (uint64_t)tv_now.tv_sec * 1000000 + (uint64_t)tv_now.tv_nsec / 1000;
}

OS_Unix::OS_Unix() {
	Vector<Logger *> loggers;
	loggers.push_back(memnew(UnixTerminalLogger));
	set_logger(memnew(CompositeLogger(loggers)));
}

void OS_Unix::initialize_core() {
	Thread::name_hook = &unix_set_thread_name;
	Thread::priority_hook = nullptr;
	Thread::init_hook = nullptr;
	Thread::term_hook = nullptr;

	FileAccess::set_creator(FileAccess::ACCESS_RESOURCES, &FileAccessUnix::create_unix);
	FileAccess::set_creator(FileAccess::ACCESS_USERDATA, &FileAccessUnix::create_unix);
	FileAccess::set_creator(FileAccess::ACCESS_FILESYSTEM, &FileAccessUnix::create_unix);

	DirAccess::set_creator(DirAccess::ACCESS_RESOURCES, &DirAccessUnix::create_unix);
	DirAccess::set_creator(DirAccess::ACCESS_USERDATA, &DirAccessUnix::create_unix);
	DirAccess::set_creator(DirAccess::ACCESS_FILESYSTEM, &DirAccessUnix::create_unix);

	NetSocketPosix::make_default();
	IP_Unix::make_default();

	// Read last, so the time spent installing the creators is not part of the ticks.
	_setup_clock();
}

void OS_Unix::finalize_core() {
}

void OS_Unix::alert(const String &p_alert, const String &p_title) {
	fprintf(stderr, "ALERT: %s: %s\n", p_title.encode_utf8().char_ptr(), p_alert.encode_utf8().char_ptr());
}

Error OS_Unix::open_dynamic_library(const String &p_path, void *&r_library_handle, bool p_also_set_library_path) {
	String path = p_path;
	// Without a slash rfind gives -1, so the substring starts at 0 and the whole path is the file
	// name.
	const String file_name = p_path.substr(p_path.rfind("/") + 1);

	if (FileAccess::exists(path) && !path.is_abs_path()) {
		// Relative to the working directory, not the loader's search path.
		path = "./" + path;
	}
	// With the executable at /opt/game/bin/game, a missing "mods/libfoo.so" is tried as
	// /opt/game/bin/libfoo.so and then as /opt/game/bin/../lib/libfoo.so. The last candidate is
	// not checked here; dlopen decides.
	if (!FileAccess::exists(path)) {
		String exe_dir = get_executable_path();
		// The executable path may come from argv[0] and hold no slash; MAX turns the -1 into an
		// empty directory.
		exe_dir = exe_dir.substr(0, MAX(exe_dir.rfind("/"), 0));
		path = exe_dir.plus_file(file_name);
		if (!FileAccess::exists(path)) {
			path = exe_dir.plus_file("../lib").plus_file(file_name);
		}
	}

	// RTLD_NOW resolves undefined functions while loading, so a library with missing symbols fails
	// here and not at a later call.
	void *p_library_handle = dlopen(path.encode_utf8().char_ptr(), RTLD_NOW);
	// Stored before the check, so the caller gets a null handle on failure.
	r_library_handle = p_library_handle;
	ERR_FAIL_COND_V(!p_library_handle, ERR_CANT_OPEN);
	return OK;
}

Error OS_Unix::close_dynamic_library(void *p_library_handle) {
	return dlclose(p_library_handle) != 0 ? FAILED : OK;
}

Error OS_Unix::get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&r_symbol_handle, bool p_optional) {
	// A symbol's value may itself be null, so the error text decides success. This first call
	// clears an older error that would otherwise be taken for this lookup's.
	dlerror();
	r_symbol_handle = dlsym(p_library_handle, p_name.encode_utf8().char_ptr());
	const char *error = dlerror();
	if (error != nullptr) {
		// p_optional only silences the report; a missing symbol returns ERR_CANT_RESOLVE either
		// way.
		ERR_FAIL_COND_V(!p_optional, ERR_CANT_RESOLVE);
		return ERR_CANT_RESOLVE;
	}
	return OK;
}

String OS_Unix::get_executable_path() const {
	// Room for any path the system allows, so long paths are not cut.
	char buffer[4096] = {};
	// readlink adds no terminator and returns the byte count, or -1 on failure, which leaves the
	// path empty and leads to the argv[0] fallback.
	const ssize_t len = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	String path;
	if (len > 0) {
		path.decode_utf8(buffer, (int)len);
	}
	if (path.empty()) {
		WARN_PRINT("Couldn't get executable path from /proc/self/exe, using argv[0]");
		return OS::get_executable_path();
	}
	return path;
}

// The argument inside double quotes, with the characters the shell treats
// specially there escaped, so it reaches the program unchanged.
static String shell_quote(const String &p_arg) {
	// For example, the argument a "b" $c becomes "a \"b\" \$c". Spaces and wildcards need no
	// escape inside double quotes, and an empty argument still arrives as one because the quotes
	// remain.
	String quoted = "\"";
	const CharType *chars = p_arg.ptr();
	for (int i = 0; i < p_arg.length(); i++) {
		const CharType c = chars[i];
		if (c == '"' || c == '\\' || c == '$' || c == '`') {
			quoted += '\\';
		}
		quoted += c;
	}
	quoted += '"';
	return quoted;
}

// The pipe route returns OK once the shell has started, even when the shell cannot find the
// program. r_child_id is written only by the non-blocking route.
Error OS_Unix::execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id, String *r_pipe, int *r_exitcode, bool p_read_stderr, Mutex *p_pipe_mutex) {
	if (p_blocking && r_pipe) {
		String command = shell_quote(p_path);
		for (const List<String>::Element *e = p_arguments.front(); e; e = e->next()) {
			command += " " + shell_quote(e->get());
		}
		// Without p_read_stderr the error output is discarded, so it does not mix into the
		// collected text.
		command += p_read_stderr ? " 2>&1" : " 2>/dev/null";

		FILE *f = popen(command.encode_utf8().char_ptr(), "re");
		ERR_FAIL_COND_V(!f, ERR_CANT_OPEN);

		// Lines longer than the buffer arrive in several pieces.
		char *buffer = (char *)memalloc(65535);
		ERR_FAIL_COND_V(!buffer, ERR_OUT_OF_MEMORY);
		while (fgets(buffer, 65535, f)) {
			String piece;
			piece.decode_utf8(buffer);
			// The lock is held only around the append, so another thread using the same mutex can
			// read the text while the command still runs.
			if (p_pipe_mutex) {
				p_pipe_mutex->lock();
			}
			*r_pipe += piece;
			if (p_pipe_mutex) {
				p_pipe_mutex->unlock();
			}
		}
		memfree(buffer);

		// pclose waits for the shell to end, which is why it comes after the output has been read
		// to its end.
		const int status = pclose(f);
		if (r_exitcode) {
			*r_exitcode = WEXITSTATUS(status);
		}
		return OK;
	}

	// The argument vector is built before forking: the child only calls
	// async-signal-safe functions.
	Vector<NarrowString> utf8_args;
	utf8_args.push_back(p_path.encode_utf8());
	for (const List<String>::Element *e = p_arguments.front(); e; e = e->next()) {
		utf8_args.push_back(e->get().encode_utf8());
	}
	// argv points into the strings held by utf8_args, so utf8_args must not change from here until
	// the exec.
	Vector<char *> argv;
	for (int i = 0; i < utf8_args.size(); i++) {
		argv.push_back(const_cast<char *>(utf8_args[i].char_ptr()));
	}
	// execvp finds the end of the arguments by this null pointer.
	argv.push_back(nullptr);
	char message[4096];
	// Formatted before the fork because snprintf is not async-signal-safe; a very long path is cut
	// to fit.
	snprintf(message, sizeof(message), "**ERROR** OS_Unix::execute - Could not create child process while executing: %s\n", utf8_args[0].char_ptr());

	pid_t pid = fork();
	ERR_FAIL_COND_V(pid < 0, ERR_CANT_FORK);

	if (pid == 0) {
		if (!p_blocking) {
			// Detached from this process's terminal and process group.
			setsid();
		}
		// A program name without a slash is searched for in PATH.
		execvp(argv[0], argv.ptrw());
		// Only reached when the program could not be started.
		const ssize_t written = write(STDERR_FILENO, message, strlen(message));
		(void)written;
		// Ends the child at once, without exit handlers or a second flush of the stdio buffers
		// copied from the parent. A blocking caller then sees no normal exit and gets the raw
		// status, 9.
		raise(SIGKILL);
	}

	if (p_blocking) {
		int status = 0;
		// Blocks until the child ends. An exit with code 3 gives the status 768, from which
		// WEXITSTATUS takes 3.
		waitpid(pid, &status, 0);
		if (r_exitcode) {
			*r_exitcode = WIFEXITED(status) ? WEXITSTATUS(status) : status;
		}
	} else if (r_child_id) {
		*r_child_id = pid;
	}
	return OK;
}

Error OS_Unix::kill(int64_t p_pid) {
	if (::kill((pid_t)p_pid, SIGKILL) != 0) {
		return ERR_INVALID_PARAMETER;
	}
	// Reaped, so a child does not stay as a zombie.
	int status;
	// Waits until the killed child is gone. For a process that is not a child, waitpid fails at
	// once and the result is ignored.
	waitpid((pid_t)p_pid, &status, 0);
	return OK;
}

int OS_Unix::get_process_id() const {
	return getpid();
}

Error OS_Unix::set_working_dir(const String &p_path) {
	return chdir(p_path.encode_utf8().char_ptr()) == 0 ? OK : ERR_CANT_OPEN;
}

bool OS_Unix::has_environment(const String &p_var) const {
	return getenv(p_var.encode_utf8().char_ptr()) != nullptr;
}

String OS_Unix::get_environment(const String &p_var) const {
	// A variable set to nothing and an unset one both give an empty string here; has_environment
	// tells them apart.
	const char *value = getenv(p_var.encode_utf8().char_ptr());
	return value ? String(value) : String();
}

bool OS_Unix::set_environment(const String &p_var, const String &p_value) const {
	// The final 1 makes setenv replace an existing value.
	return setenv(p_var.encode_utf8().char_ptr(), p_value.encode_utf8().char_ptr(), 1) == 0;
}

String OS_Unix::get_name() const {
	return "Unix";
}

static struct tm broken_down_now(bool p_utc) {
	const time_t now = time(nullptr);
	struct tm lt = {};
	if (p_utc) {
		gmtime_r(&now, &lt);
	} else {
		localtime_r(&now, &lt);
	}
	return lt;
}

OS::DateInfo OS_Unix::get_date(bool p_utc) const {
	const struct tm lt = broken_down_now(p_utc);
	DateInfo date;
	// The C library counts years from 1900 and months from 0, so January 2024 arrives as 124 and
	// 0.
	date.year = lt.tm_year + 1900;
	date.month = (Month)(lt.tm_mon + 1);
	date.day = lt.tm_mday;
	date.weekday = (Weekday)lt.tm_wday;
	date.dst = lt.tm_isdst != 0;
	return date;
}

OS::TimeInfo OS_Unix::get_time(bool p_utc) const {
	// Reads the clock anew, so a date and a time fetched by two calls can fall on either side of
	// midnight.
	const struct tm lt = broken_down_now(p_utc);
	TimeInfo time_info;
	time_info.hour = lt.tm_hour;
	time_info.min = lt.tm_min;
	time_info.sec = lt.tm_sec;
	return time_info;
}

OS::TimeZoneInfo OS_Unix::get_time_zone_info() const {
	const struct tm lt = broken_down_now(false);
	char name[16];
	char offset[16];
	TimeZoneInfo info;
	if (strftime(name, sizeof(name), "%Z", &lt) > 0) {
		info.name = String(name);
	}
	if (strftime(offset, sizeof(offset), "%z", &lt) > 0) {
		// "+hhmm" or "-hhmm".
		const int value = atoi(offset);
		const int magnitude = ABS(value);
		// Turns hours and minutes into minutes: "-0330" parses as -330, giving 3 * 60 + 30 = 210
		// and a bias of -210; "+0530" gives 330.
		const int bias = (magnitude / 100) * 60 + magnitude % 100;
		info.bias = value < 0 ? -bias : bias;
	}
	return info;
}

uint64_t OS_Unix::get_unix_time() const {
	return time(nullptr);
}

uint64_t OS_Unix::get_system_time_secs() const {
	struct timeval tv_now = {};
	gettimeofday(&tv_now, nullptr);
	return tv_now.tv_sec;
}

uint64_t OS_Unix::get_system_time_msecs() const {
	struct timeval tv_now = {};
	gettimeofday(&tv_now, nullptr);
	// Widened before multiplying, so the product does not overflow where time_t has 32 bits.
	return (uint64_t)tv_now.tv_sec * 1000 + tv_now.tv_usec / 1000;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	// Split because tv_nsec must stay below one second: 2500000 becomes 2 s and 500000000 ns.
	struct timespec requested = { static_cast<time_t>(p_usec / 1000000), static_cast<long>((p_usec % 1000000) * 1000) };
	struct timespec remaining;
	while (nanosleep(&requested, &remaining) == -1 && errno == EINTR) {
		requested = remaining;
	}
}

uint64_t OS_Unix::get_ticks_usec() const {
	struct timespec tv_now = {};
	clock_gettime(CLOCK_MONOTONIC_RAW, &tv_now);
	const uint64_t now = (uint64_t)tv_now.tv_sec * 1000000 + (uint64_t)tv_now.tv_nsec / 1000;
	return now - clock_start;
}

String OS_Unix::get_locale() const {
	if (!has_environment("LANG")) {
		return "en";
	}
	String locale = get_environment("LANG");
	// "de_DE.UTF-8" becomes "de_DE"; a value without a dot is returned whole.
	const int dot = locale.find(".");
	if (dot != -1) {
		locale = locale.substr(0, dot);
	}
	return locale;
}

String OS_Unix::compose_user_data_dir(const String &p_app_name, bool p_use_custom_dir, const String &p_custom_dir_name, const String &p_resource_path) const {
	const String app_name = make_safe_dir_name(p_app_name);
	// Checked first, so without an application name even a requested custom directory is not used.
	if (app_name.empty()) {
		return p_resource_path;
	}
	if (!p_use_custom_dir) {
		return get_data_path().plus_file(get_engine_dir_name()).plus_file("app_userdata").plus_file(app_name);
	}
	String custom_dir = make_safe_dir_name(p_custom_dir_name, true);
	if (custom_dir.empty()) {
		custom_dir = app_name;
	}
	return get_data_path().plus_file(custom_dir);
}

String OS_Unix::get_user_data_dir() const {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		// The empty name makes compose_user_data_dir return the resource directory.
		return compose_user_data_dir(String(), false, String(), resource_directory());
	}
	const String app_name = settings->get(StringName("application/config/name"));
	const bool use_custom_dir = settings->get(StringName("application/config/use_custom_user_dir")).booleanize();
	const String custom_dir_name = settings->get(StringName("application/config/custom_user_dir_name"));
	return compose_user_data_dir(app_name, use_custom_dir, custom_dir_name, resource_directory());
}

int OS_Unix::get_processor_count() const {
	// Counts configured processors, which can include ones that are offline.
	return (int)sysconf(_SC_NPROCESSORS_CONF);
}
