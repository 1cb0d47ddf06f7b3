/*
 * Exercises OS_Unix against the real system: signals, child processes, the environment, the clock
 * and a loaded library. The two death tests run their work in a child process, because one
 * installs a signal handler and the other replaces standard input; the child reports its result
 * only through its exit code. The other tests run in the test process itself, so ScopedEnv puts
 * back the variables they change.
 */
#include "drivers/unix/os_unix.h"

#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "test_utils.h"

namespace {

// Written by the handler on the signalled thread and read by the main thread, hence atomic.
std::atomic<int> interruptions{ 0 };

void count_interruption(int) {
	interruptions.fetch_add(1);
}

// Shared by the main thread and the sleeping one. The fields os and usec must be set before the
// thread starts, and native may be read only after started has been waited for.
struct Sleeper {
	const OS_Unix *os = nullptr;
	uint32_t usec = 0;
	pthread_t native;
	Semaphore started;
	std::atomic<bool> done{ false };
};

void sleep_on_thread(void *p_sleeper) {
	Sleeper *sleeper = static_cast<Sleeper *>(p_sleeper);
	sleeper->native = pthread_self();
	// Posted only after native is stored, since the waiting thread passes native to pthread_kill.
	sleeper->started.post();
	sleeper->os->delay_usec(sleeper->usec);
	sleeper->done = true;
}

// Runs in a child process, which may make the Unix OS its singleton.
void check_delay_across_signals() {
	OS_Unix os;
	// Without SA_RESTART each signal interrupts the sleep.
	struct sigaction action = {};
	action.sa_handler = &count_interruption;
	sigemptyset(&action.sa_mask);
	if (sigaction(SIGUSR1, &action, nullptr) != 0) {
		exit(2);
	}

	Sleeper sleeper;
	sleeper.os = &os;
	sleeper.usec = 1200000; // one second and 200,000,000 nanoseconds
	auto begin = std::chrono::steady_clock::now();
	Thread thread;
	thread.start(&sleep_on_thread, &sleeper);
	sleeper.started.wait();
	// The signals go out roughly 150, 300 and 450 milliseconds after the thread has started, well
	// inside its 1.2 seconds, so a sleep that gave up at an interruption would end far too early.
	for (int i = 0; i < 3; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
		if (!sleeper.done) {
			pthread_kill(sleeper.native, SIGUSR1);
		}
	}
	thread.wait_to_finish();
	int64_t elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count();
	// Without a single interruption the elapsed time would prove nothing, so this gets an exit
	// code of its own: 2 is a failed setup, 3 no signal, 4 a sleep cut short.
	if (interruptions.load() == 0) {
		exit(3);
	}
	exit(elapsed >= 1200000 ? 0 : 4);
}

TEST(OS_UnixDeathTest, DelaySleepsTheWholeTimeAcrossSignals) {
	EXPECT_EXIT(check_delay_across_signals(), testing::ExitedWithCode(0), "");
}

// Non-UTF-8 bytes above 0x7F on standard input come back as the same code
// points, never as negative values; runs in a child that replaces stdin.
void read_high_bytes_from_stdin() {
	const char *path = "os_unix_stdin.txt";
	FILE *f = fopen(path, "wb");
	// The first line is not valid UTF-8, as 0xFF never occurs in it, so its bytes are expected
	// back one by one: 0xE9, 0xFF and the newline make length 3. The second is valid, and 0xC3
	// 0xA9 decodes to the single code point 0xE9, giving length 2 with the newline.
	fputs("\xE9\xFF\n\xC3\xA9\n", f);
	fclose(f);
	if (!freopen(path, "rb", stdin)) {
		exit(2);
	}
	// The name can go at once; the open stream keeps the file's contents readable until it is
	// closed.
	remove(path);
	OS_Unix os;
	const String latin1 = os.get_stdin_string();
	const String decoded = os.get_stdin_string();
	bool ok = latin1.length() == 3 && latin1[0] == 0xE9 && latin1[1] == 0xFF && latin1[2] == '\n';
	ok &= decoded.length() == 2 && decoded[0] == 0xE9 && decoded[1] == '\n';
	exit(ok ? 0 : 1);
}

TEST(OS_UnixDeathTest, StdinBytesAboveAsciiKeepTheirValue) {
	QuietReports quiet;
	EXPECT_EXIT(read_high_bytes_from_stdin(), testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

std::string utf8(const String &p_text) {
	// The returned std::string copies the bytes before the temporary encoded string is destroyed.
	return p_text.encode_utf8().char_ptr();
}

// Sets an environment variable for the scope and restores it afterwards.
class ScopedEnv {
	std::string name;
	// Tells a variable that was unset from one set to the empty string; value is empty in both
	// cases.
	bool had = false;
	std::string value;

public:
	ScopedEnv(const char *p_name, const char *p_value) :
			name(p_name) {
		// The old value is copied into a string before setenv or unsetenv runs, because either may
		// invalidate the pointer from getenv.
		const char *old = getenv(p_name);
		had = old != nullptr;
		value = old ? old : "";
		if (p_value) {
			setenv(p_name, p_value, 1);
		} else {
			unsetenv(p_name);
		}
	}
	~ScopedEnv() {
		if (had) {
			setenv(name.c_str(), value.c_str(), 1);
		} else {
			unsetenv(name.c_str());
		}
	}
};

// The encoding after the dot is dropped. An empty LANG gives an empty locale, while an unset one
// falls back to "en".
TEST(OS_Unix, LocaleIsTheLanguagePartOfLang) {
	OS_Unix os;
	struct Case {
		const char *lang;
		const char *locale;
	} cases[] = { { "en_US.UTF-8", "en_US" }, { "C", "C" }, { "de_DE", "de_DE" }, { "", "" }, { nullptr, "en" } };
	for (const Case &c : cases) {
		ScopedEnv env("LANG", c.lang);
		EXPECT_EQ(utf8(os.get_locale()), c.locale) << (c.lang ? c.lang : "unset");
	}
}

TEST(OS_Unix, EnvironmentRoundTrip) {
	OS_Unix os;
	// The null value removes the variable for the test, so the first check starts from a known
	// state.
	ScopedEnv env("ORVIK_TEST_VAR", nullptr);
	EXPECT_FALSE(os.has_environment("ORVIK_TEST_VAR"));
	EXPECT_TRUE(os.set_environment("ORVIK_TEST_VAR", ""));
	EXPECT_TRUE(os.has_environment("ORVIK_TEST_VAR"));
	EXPECT_TRUE(os.set_environment("ORVIK_TEST_VAR", "value"));
	EXPECT_EQ(utf8(os.get_environment("ORVIK_TEST_VAR")), "value");
	EXPECT_FALSE(os.set_environment("", "x"));
}

// The bias is in minutes, positive to the east: "NPT-5:45" gives 5 * 60 + 45 = 345 and "NST+3:30"
// gives -(3 * 60 + 30) = -210.
TEST(OS_Unix, TimeZoneBiasFromTheOffset) {
	OS_Unix os;
	// POSIX zone strings count west positive: "X-5:45" is +0545.
	struct Case {
		const char *tz;
		int bias;
	} cases[] = { { "UTC0", 0 }, { "NPT-5:45", 345 }, { "NST+3:30", -210 }, { "HST+10", -600 } };
	for (const Case &c : cases) {
		ScopedEnv env("TZ", c.tz);
		tzset();
		OS::TimeZoneInfo info = os.get_time_zone_info();
		EXPECT_EQ(info.bias, c.bias) << c.tz;
		EXPECT_FALSE(info.name.empty()) << c.tz;
	}
	// By now ScopedEnv has restored TZ, but the C library keeps the last zone it read until tzset
	// runs again.
	tzset();
}

TEST(OS_Unix, DateAndTimeMatchTheCalendarClock) {
	OS_Unix os;
	const time_t now = time(nullptr);
	struct tm utc = {};
	gmtime_r(&now, &utc);
	OS::DateInfo date = os.get_date(true);
	EXPECT_EQ(date.year, utc.tm_year + 1900);
	EXPECT_EQ((int)date.month, utc.tm_mon + 1);
	EXPECT_EQ((int)date.weekday, utc.tm_wday);
	EXPECT_FALSE(date.dst);
	OS::TimeInfo t = os.get_time(true);
	EXPECT_GE(t.hour, 0);
	EXPECT_LT(t.hour, 24);
	EXPECT_NEAR((double)os.get_unix_time(), (double)now, 2.0);
	EXPECT_NEAR((double)os.get_system_time_msecs() / 1000.0, (double)now, 2.0);
}

TEST(OS_Unix, PipedExecuteHandsArgumentsUnchanged) {
	OS_Unix os;
	List<String> args;
	// Quotes, a variable, backquotes and a backslash are all things a shell would rewrite. The
	// echoed line matches only if the arguments reach the program untouched.
	args.push_back("a \"quoted\" $HOME `id` \\n");
	args.push_back("second");
	String output;
	int exit_code = -1;
	ASSERT_EQ(os.execute("/bin/echo", args, true, nullptr, &output, &exit_code), OK);
	EXPECT_EQ(utf8(output), "a \"quoted\" $HOME `id` \\n second\n");
	EXPECT_EQ(exit_code, 0);

	List<String> fail_args;
	fail_args.push_back("-c");
	// The message goes to standard error. The last argument of execute decides whether it lands in
	// the output: true yields "oops", false leaves the string empty.
	fail_args.push_back("echo oops >&2; exit 3");
	output = String();
	ASSERT_EQ(os.execute("/bin/sh", fail_args, true, nullptr, &output, &exit_code, true), OK);
	EXPECT_EQ(utf8(output), "oops\n");
	EXPECT_EQ(exit_code, 3);
	output = String();
	ASSERT_EQ(os.execute("/bin/sh", fail_args, true, nullptr, &output, &exit_code, false), OK);
	EXPECT_TRUE(output.empty());
}

TEST(OS_Unix, ProcessExecuteWaitsOrDetaches) {
	OS_Unix os;
	List<String> args;
	args.push_back("-c");
	args.push_back("exit 4");
	int exit_code = -1;
	ASSERT_EQ(os.execute("/bin/sh", args, true, nullptr, nullptr, &exit_code), OK);
	EXPECT_EQ(exit_code, 4);

	// A program that cannot start: the child reports and kills itself.
	exit_code = -1;
	ASSERT_EQ(os.execute("/nonexistent/program", List<String>(), true, nullptr, nullptr, &exit_code), OK);
	// A child ended by a signal yields the bare signal number as its exit code. The call itself
	// still returns OK, because a child was started.
	EXPECT_EQ(exit_code, SIGKILL);

	List<String> sleep_args;
	sleep_args.push_back("30");
	int64_t pid = 0;
	ASSERT_EQ(os.execute("sleep", sleep_args, false, &pid), OK);
	ASSERT_GT(pid, 0);
	EXPECT_EQ(os.kill(pid), OK);
	// A killed child that has not been waited for can still be signalled, so this error relies on
	// the first call having collected it.
	EXPECT_EQ(os.kill(pid), ERR_INVALID_PARAMETER);
}

TEST(OS_Unix, DynamicLibrariesAndSymbols) {
	OS_Unix os;
	os.initialize_core();
	// The zlib the engine links, found by one of its symbols.
	Dl_info info = {};
	ASSERT_NE(dladdr((void *)&zlibVersion, &info), 0);
	void *handle = nullptr;
	ASSERT_EQ(os.open_dynamic_library(info.dli_fname, handle), OK);
	ASSERT_NE(handle, nullptr);
	void *symbol = nullptr;
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "zlibVersion", symbol), OK);
	EXPECT_NE(symbol, nullptr);

	QuietReports quiet;
	ReportCapture capture;
	// With the optional flag set, the missing symbol gives the same error code but no report; the
	// next call without the flag adds exactly one.
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "no_such_symbol", symbol, true), ERR_CANT_RESOLVE);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "no_such_symbol", symbol), ERR_CANT_RESOLVE);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!p_optional\" is true. Returned: ERR_CANT_RESOLVE");
	EXPECT_EQ(capture.last().file, "drivers/unix/os_unix.cpp");
	EXPECT_EQ(os.close_dynamic_library(handle), OK);

	// Starts out non-null so that the reset to null on failure can be seen.
	void *missing = &symbol;
	EXPECT_EQ(os.open_dynamic_library("libdoes_not_exist.so", missing), ERR_CANT_OPEN);
	EXPECT_EQ(missing, nullptr);
	EXPECT_EQ(capture.last().error, "Condition \"!p_library_handle\" is true. Returned: ERR_CANT_OPEN");
}

// Covers the choice of directory: a custom one if asked for, the project name if that is empty,
// and the resource path if the name is blank. Unsafe characters become dashes, and so does a ".."
// component, even where slashes are allowed to stay.
TEST(OS_Unix, UserDataDirectoryFromTheSettings) {
	OS_Unix os;
	EXPECT_EQ(utf8(os.compose_user_data_dir("My: Game", false, "", "/res")), "./orvik/app_userdata/My- Game");
	EXPECT_EQ(utf8(os.compose_user_data_dir("Game", true, "../x", "/res")), "./-/x");
	EXPECT_EQ(utf8(os.compose_user_data_dir("Game", true, "", "/res")), "./Game");
	EXPECT_EQ(utf8(os.compose_user_data_dir("  ", false, "", "/res")), "/res");
	EXPECT_EQ(utf8(make_safe_dir_name(" a\\b/c:*?\"<>|d ")), "a-b-c-------d");
	EXPECT_EQ(utf8(make_safe_dir_name("a/../b", true)), "a/-/b");
}

TEST(OS_Unix, ClockThreadNamesAndSmallQueries) {
	OS_Unix os;
	os.initialize_core();
	const uint64_t before = os.get_ticks_usec();
	os.delay_usec(0);
	os.delay_usec(2000);
	EXPECT_GE(os.get_ticks_usec() - before, 2000u);
	// The counter starts near initialize_core, not at system boot, so an early reading stays well
	// below a minute.
	EXPECT_LT(before, 60u * 1000000u);

	EXPECT_EQ(Thread::set_name("short"), OK);
	// Linux limits a thread name to 15 bytes plus the terminator, and a longer one is refused, not
	// cut.
	EXPECT_EQ(Thread::set_name("a name longer than fifteen bytes"), ERR_INVALID_PARAMETER);

	EXPECT_TRUE(os.read_stdin_line(false).empty());
	EXPECT_EQ(os.get_process_id(), getpid());
	EXPECT_GE(os.get_processor_count(), 1);
	EXPECT_EQ(utf8(os.get_name()), "Unix");
	EXPECT_FALSE(os.get_executable_path().empty());
	EXPECT_EQ(os.set_working_dir("/nonexistent/dir"), ERR_CANT_OPEN);
}

} // namespace
