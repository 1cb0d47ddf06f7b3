/*
 * Compares the exact text UnixTerminalLogger writes to standard error with the expected two lines,
 * a titled message and a source location. log_error_text logs one fixed record, so the table
 * varies just the kind and the rationale.
 */
#include "drivers/unix/unix_terminal_logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Standard output is a pipe or file under the test runner, so the lines are
// plain.
std::string log_error_text(ErrorKind p_kind, const char *p_rationale) {
	UnixTerminalLogger logger;
	testing::internal::CaptureStderr();
	logger.log_error("func", "core/x.cpp", 12, "cond", p_rationale, p_kind);
	return testing::internal::GetCapturedStderr();
}

TEST(UnixTerminalLogger, PlainTwoLineFormsPerKind) {
	if (isatty(fileno(stdout))) {
		GTEST_SKIP() << "standard output is a terminal";
	}
	// An empty or null rationale falls back to the condition text, and an unknown kind such as 7
	// gets the plain ERROR title.
	struct Case {
		ErrorKind kind;
		const char *rationale;
		const char *expected;
	} cases[] = {
		{ ERROR_KIND_ERROR, "why", "ERROR: func: why\n   At: core/x.cpp:12.\n" },
		{ ERROR_KIND_WARNING, "", "WARNING: func: cond\n   At: core/x.cpp:12.\n" },
		{ ERROR_KIND_SCRIPT, nullptr, "SCRIPT ERROR: func: cond\n   At: core/x.cpp:12.\n" },
		{ ERROR_KIND_SHADER, "s", "SHADER ERROR: func: s\n   At: core/x.cpp:12.\n" },
		{ (ErrorKind)7, "w", "ERROR: func: w\n   At: core/x.cpp:12.\n" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(log_error_text(c.kind, c.rationale), c.expected);
	}
}

TEST(UnixTerminalLogger, SilentWhileErrorPrintingIsOff) {
	// The flag is process-wide, so it is put back before the check for the tests that follow.
	const bool saved = error_printing_enabled;
	error_printing_enabled = false;
	const std::string text = log_error_text(ERROR_KIND_ERROR, "why");
	error_printing_enabled = saved;
	EXPECT_EQ(text, "");
}

} // namespace
