/*
 * Checks that printed lines reach the standard streams and the chain of registered print handlers,
 * and that reports given as String arrive as UTF-8. Handlers append tagged entries to a log, so
 * one comparison covers order, text and the error flag. The printing switches and verbose mode are
 * global state, so the cases that change them put them back.
 */
#include "core/print_string.h"

#include "core/os/os.h"
#include "test_ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

struct Seen {
	std::vector<std::string> *log;
	const char *tag;
};

// Writes one entry per call: the tag, then "!" for errors or ":" for plain lines, then the text,
// as in "b!bad".
void record_print(void *p_userdata, const String &p_string, bool p_error) {
	Seen *seen = static_cast<Seen *>(p_userdata);
	seen->log->push_back(std::string(seen->tag) + (p_error ? "!" : ":") + p_string.encode_utf8().char_ptr());
}

// Two handlers registered for the scope, "b" added last.
struct TwoHandlers {
	std::vector<std::string> log;
	Seen seen_a{ &log, "a" };
	Seen seen_b{ &log, "b" };
	PrintHandlerRecord a{ record_print, &seen_a, nullptr };
	PrintHandlerRecord b{ record_print, &seen_b, nullptr };
	// The records are registered by address, so the destructor must unlink both before the members
	// go away.
	TwoHandlers() {
		add_print_handler(&a);
		add_print_handler(&b);
	}
	~TwoHandlers() {
		remove_print_handler(&b);
		remove_print_handler(&a);
	}
};

// The accented letter is appended as code point 0xE9, which becomes the two bytes C3 A9 in UTF-8.
String e_acute_text() {
	String s("caf");
	s += CharType(0xE9);
	return s;
}

TEST(PrintString, LinesGoToTheLoggerThenToHandlersNewestFirst) {
	TwoHandlers handlers;
	CaptureStdout();
	CaptureStderr();
	print_text_line(e_acute_text());
	print_error_text("bad");
	EXPECT_EQ(GetCapturedStdout(), "caf\xC3\xA9\n");
	EXPECT_EQ(GetCapturedStderr(), "bad\n");
	EXPECT_EQ(handlers.log, (std::vector<std::string>{ "b:caf\xC3\xA9", "a:caf\xC3\xA9", "b!bad", "a!bad" }));
}

TEST(PrintString, SwitchesSilenceBothLoggerAndHandlers) {
	TwoHandlers handlers;
	CaptureStdout();
	CaptureStderr();
	line_printing_enabled = false;
	print_text_line("hidden");
	// Each switch is turned on again right after its call; left off, it would silence the cases
	// that run later.
	line_printing_enabled = true;
	error_printing_enabled = false;
	print_error_text("hidden");
	error_printing_enabled = true;
	EXPECT_EQ(GetCapturedStdout(), "");
	EXPECT_EQ(GetCapturedStderr(), "");
	EXPECT_TRUE(handlers.log.empty());
}

TEST(PrintString, VerboseLinesOnlyInVerboseMode) {
	TwoHandlers handlers;
	OS *os = OS::get_singleton();
	bool saved = os->is_stdout_verbose();
	CaptureStdout();
	os->set_stdout_verbose(false);
	print_verbose("quiet");
	os->set_stdout_verbose(true);
	print_verbose("loud");
	os->set_stdout_verbose(saved);
	EXPECT_EQ(GetCapturedStdout(), "loud\n");
	EXPECT_EQ(handlers.log, (std::vector<std::string>{ "b:loud", "a:loud" }));
}

TEST(PrintString, RemovingAnUnknownHandlerIsReported) {
	std::vector<std::string> log;
	Seen seen{ &log, "x" };
	PrintHandlerRecord record{ record_print, &seen, nullptr };
	add_print_handler(&record);
	ReportCapture capture;
	QuietReports quiet;
	remove_print_handler(&record);
	EXPECT_EQ(capture.count(), 0u);
	// The first removal unlinked the record silently. This one no longer finds it and gives the
	// single report.
	remove_print_handler(&record);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "remove_print_handler");
	EXPECT_EQ(capture.last().file, "core/print_string");
	EXPECT_EQ(capture.last().error, "Condition \"l == __null\" is true.");

	CaptureStdout();
	print_text_line("after");
	GetCapturedStdout();
	// The handler was unlinked before the line was printed, so its log stayed empty.
	EXPECT_TRUE(log.empty());
}

TEST(PrintString, StringReportsPassUtf8WithEmptyMessage) {
	ReportCapture capture;
	QuietReports quiet;
	report_error("fn", "f.cpp", 4, e_acute_text());
	report_error("fn", "f.cpp", 5, String("w"), ERROR_KIND_WARNING);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].error, "caf\xC3\xA9");
	EXPECT_EQ(capture.reports[0].message, "");
	// No kind was passed in the first call, so it defaults to an error.
	EXPECT_EQ(capture.reports[0].kind, ERROR_KIND_ERROR);
	EXPECT_EQ(capture.reports[1].error, "w");
	EXPECT_EQ(capture.reports[1].kind, ERROR_KIND_WARNING);
}

} // namespace
