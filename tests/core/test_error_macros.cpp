/*
 * Checks the path of an error from the reporting macros through the logger and the registered
 * handlers to the output streams. A macro builds the text, report_error() prints it and passes it
 * to the handlers, and the macro then returns, continues, breaks or ends the process. Texts are
 * compared in full, because they contain the source expressions and variable names of the small
 * functions defined here. The last tests cover a logger that forwards to several others, and the
 * split between standard output and standard error.
 */
#include "core/error_macros.h"

#include "core/io/logger.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <string>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

TEST(ErrorReport, StdLoggerPrintsLabelDetailAndLocation) {
	struct Case {
		ErrorKind kind;
		const char *message;
		const char *expected;
	};
	// The headline shows the message, or the error text when the message is empty. The location
	// line carries the error text in both cases.
	const Case cases[] = {
		{ ERROR_KIND_ERROR, "", "**ERROR**: Condition \"x\" is true.\n   At: a/b.cpp:12:func() - Condition \"x\" is true.\n" },
		{ ERROR_KIND_ERROR, "Details.", "**ERROR**: Details.\n   At: a/b.cpp:12:func() - Condition \"x\" is true.\n" },
		{ ERROR_KIND_WARNING, "", "**WARNING**: Condition \"x\" is true.\n   At: a/b.cpp:12:func() - Condition \"x\" is true.\n" },
		{ ERROR_KIND_SCRIPT, "", "**SCRIPT ERROR**: Condition \"x\" is true.\n   At: a/b.cpp:12:func() - Condition \"x\" is true.\n" },
		{ ERROR_KIND_SHADER, "m", "**SHADER ERROR**: m\n   At: a/b.cpp:12:func() - Condition \"x\" is true.\n" },
	};
	for (const Case &c : cases) {
		CaptureStderr();
		report_error("func", "a/b.cpp", 12, "Condition \"x\" is true.", c.message, c.kind);
		EXPECT_EQ(GetCapturedStderr(), c.expected);
	}
}

TEST(ErrorReport, UnknownKindIsReportedThenPrintedAsError) {
	ReportCapture capture;
	CaptureStderr();
	report_error("func", "f.cpp", 3, "text", "", ErrorKind(7));
	std::string out = GetCapturedStderr();
	// Finding the text at position 0 means the output begins with it. The line number inside the
	// logger is left out, so edits there do not break the test.
	EXPECT_EQ(out.find("**ERROR**: Unknown error type\n   At: core/io/logger:"), 0u) << out;
	EXPECT_NE(out.find(":log_error() - Unknown error type\n**ERROR**: text\n   At: f.cpp:3:func() - text\n"), std::string::npos) << out;
	// The logger runs before the handlers of the outer report, so the nested report from log_error
	// arrives first.
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].function, "log_error");
	EXPECT_EQ(capture.reports[0].file, "core/io/logger");
	EXPECT_EQ(capture.reports[1].kind, ErrorKind(7));
}

TEST(ErrorReport, HandlersRunNewestFirstEvenWhenPrintingIsOff) {
	std::vector<int> order;
	// A lambda without captures converts to the plain function pointer the record needs, so its
	// state comes in through p_ud.
	auto handler = [](void *p_ud, const char *, const char *, int, const char *, const char *, ErrorKind) {
		auto *pair = static_cast<std::pair<std::vector<int> *, int> *>(p_ud);
		pair->first->push_back(pair->second);
	};
	std::pair<std::vector<int> *, int> ud1{ &order, 1 }, ud2{ &order, 2 };
	// The records live in this stack frame and are registered by address, so both must be removed
	// before the test ends.
	ErrorHandlerRecord first{ handler, &ud1, nullptr };
	ErrorHandlerRecord second{ handler, &ud2, nullptr };
	add_error_handler(&first);
	add_error_handler(&second);

	{
		QuietReports quiet;
		CaptureStderr();
		report_error("f", "f.cpp", 1, "e");
		EXPECT_EQ(GetCapturedStderr(), "");
	}
	EXPECT_EQ(order, (std::vector<int>{ 2, 1 }));

	remove_error_handler(&second);
	ErrorHandlerRecord never_added{ handler, &ud2, nullptr };
	// Removing a record that was never added must leave the list as it is; the next check shows
	// that first still runs.
	remove_error_handler(&never_added);
	order.clear();
	{
		QuietReports quiet;
		report_error("f", "f.cpp", 1, "e");
	}
	EXPECT_EQ(order, (std::vector<int>{ 1 }));
	remove_error_handler(&first);
}

TEST(ErrorReport, IndexReportText) {
	QuietReports quiet;
	ReportCapture capture;
	report_index_error("get", "core/x.cpp", 9, 5, 3, "p_index", "size()");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Index p_index = 5 is out of bounds (size() = 3).");
	EXPECT_EQ(capture.last().message, "");
	EXPECT_EQ(capture.last().kind, ERROR_KIND_ERROR);
}

int fail_index(int p_index) {
	const int size = 3;
	// The size expression is quoted in the report, so renaming this local variable changes the
	// text expected below.
	ERR_FAIL_INDEX_V(p_index, size, -1);
	return p_index;
}

const char *fail_cond_null(bool p_fail) {
	ERR_FAIL_COND_V(p_fail, NULL);
	return "ok";
}

int fail_cond_msg(int p_value) {
	ERR_FAIL_COND_V_MSG(p_value > 2, 0, "Too big.");
	return 1;
}

void fail_null(const int *p_obj) {
	ERR_FAIL_NULL(p_obj);
}

Error fail_method() {
	ERR_FAIL_V(ERR_OUT_OF_MEMORY);
}

int loop_checks() {
	int passed = 0;
	// Passes 0 and 2 are counted, 1 is skipped and 3 ends the loop, so the result is 2.
	for (int i = 0; i < 4; i++) {
		ERR_CONTINUE(i == 1);
		ERR_BREAK(i == 3);
		passed++;
	}
	return passed;
}

TEST(ErrorMacros, ReportTextsAndEarlyReturns) {
	QuietReports quiet;
	ReportCapture capture;

	EXPECT_EQ(fail_index(-1), -1);
	EXPECT_EQ(capture.last().error, "Index p_index = -1 is out of bounds (size = 3).");
	EXPECT_EQ(capture.last().function, "fail_index");
	// The file is the path as it was given to the compiler, so the test expects the build to run
	// from the project root.
	EXPECT_EQ(capture.last().file, "tests/core/test_error_macros.cpp");
	EXPECT_EQ(fail_index(2), 2);

	EXPECT_EQ(fail_cond_null(true), nullptr);
	EXPECT_EQ(capture.last().error, "Condition \"p_fail\" is true. Returned: __null");

	EXPECT_EQ(fail_cond_msg(3), 0);
	EXPECT_EQ(capture.last().error, "Condition \"p_value > 2\" is true. Returned: 0");
	EXPECT_EQ(capture.last().message, "Too big.");

	fail_null(nullptr);
	EXPECT_EQ(capture.last().error, "Parameter \"p_obj\" is null.");

	EXPECT_EQ(fail_method(), ERR_OUT_OF_MEMORY);
	// The return value appears as written in the source, by name and not by number.
	EXPECT_EQ(capture.last().error, "Method failed. Returning: ERR_OUT_OF_MEMORY");

	// Earlier reports are still in the capture, so the two from the loop are found relative to
	// this count.
	size_t before = capture.count();
	EXPECT_EQ(loop_checks(), 2);
	ASSERT_EQ(capture.count(), before + 2);
	EXPECT_EQ(capture.reports[before].error, "Condition \"i == 1\" is true. Continuing.");
	EXPECT_EQ(capture.reports[before + 1].error, "Condition \"i == 3\" is true. Breaking.");

	WARN_PRINT("careful");
	EXPECT_EQ(capture.last().kind, ERROR_KIND_WARNING);
	// A warning's text lands in the error field, not in the message field.
	EXPECT_EQ(capture.last().error, "careful");
}

void crash_bad_index(int p_index) {
	const int count = 3;
	CRASH_BAD_INDEX(p_index, count);
}

// The parameter name is part of the expected text, which quotes the condition as "!e".
void crash_cond(bool e) {
	CRASH_COND(!e);
}

void print_report(void *, const char *, const char *, int, const char *p_error, const char *, ErrorKind) {
	// Written to stderr because that is the stream a death test matches against.
	fprintf(stderr, "handler saw <%s>\n", p_error);
}

void crash_with_handler() {
	// Static storage keeps the record valid for as long as the process may still report.
	static ErrorHandlerRecord rec{ print_report, nullptr, nullptr };
	add_error_handler(&rec);
	crash_bad_index(4);
}

TEST(ErrorMacrosDeathTest, FatalFormsReportThenEndTheProcess) {
	// The last argument makes the report fatal: the text gains the "FATAL: " prefix and the
	// process ends after reporting.
	EXPECT_DEATH(report_index_error("get", "x.cpp", 1, 5, 3, "p_index", "size()", true),
			"\\*\\*ERROR\\*\\*: FATAL: Index p_index = 5 is out of bounds \\(size\\(\\) = 3\\)\\.");
	EXPECT_DEATH(crash_bad_index(7), "FATAL: Index p_index = 7 is out of bounds \\(count = 3\\)\\.");
	EXPECT_DEATH(crash_cond(false), "FATAL: Condition \"!e\" is true\\.");
	EXPECT_DEATH(CRASH_NOW(), "FATAL: Method failed\\.");
	// The fatal report reaches the handlers before the process ends.
	EXPECT_DEATH(crash_with_handler(), "handler saw <FATAL: Index p_index = 4");
}

// A logger that records what reaches it.
class RecordingLogger : public Logger {
public:
	// Not owned: several loggers append to the same string, which is how their order becomes
	// visible.
	std::string *out;
	std::string tag;
	RecordingLogger(std::string *p_out, const char *p_tag) :
			out(p_out), tag(p_tag) {}
	void write_formatted(const char *p_format, va_list p_list, bool p_err) override {
		// Output longer than 255 characters is cut off, which is ample for the lines used here.
		char buf[256];
		vsnprintf(buf, sizeof(buf), p_format, p_list);
		*out += tag + (p_err ? "!" : ":") + buf;
	}
};

// Turns ordinary arguments into the va_list that write_formatted() expects.
void print_through(Logger *p_logger, bool p_err, const char *p_format, ...) {
	va_list list;
	va_start(list, p_format);
	p_logger->write_formatted(p_format, list, p_err);
	va_end(list);
}

TEST(CompositeLogger, ForwardsToChildrenInOrderAndOwnsThem) {
	std::string out;
	// Taken before anything is allocated, so that the last check can show that nothing is left
	// over.
	uint64_t before = Memory::get_allocation_count();
	CompositeLogger *composite = memnew(CompositeLogger);
	composite->add_logger(memnew(RecordingLogger(&out, "a")));
	composite->add_logger(memnew(RecordingLogger(&out, "b")));

	// Reading a va_list uses it up, so the composite must give each child its own copy. Real
	// arguments in the format show this: with a shared list the second child would not reliably
	// print x=4.
	print_through(composite, false, "%s=%d\n", "x", 4);
	EXPECT_EQ(out, "a:x=4\nb:x=4\n");

	out.clear();
	composite->log_error("fn", "f.cpp", 2, "err", "", ERROR_KIND_WARNING);
	// The first child gets both lines before the second gets any, so the whole report is forwarded
	// and not its single lines.
	EXPECT_EQ(out, "a!**WARNING**: err\na!   At: f.cpp:2:fn() - err\nb!**WARNING**: err\nb!   At: f.cpp:2:fn() - err\n");

	out.clear();
	// A global switch, so it has to be turned back on before anything later expects output.
	line_printing_enabled = false;
	print_through(composite, false, "hidden\n");
	line_printing_enabled = true;
	EXPECT_EQ(out, "");

	// Deletes the two children as well, which is why they were created with memnew and are not
	// freed here.
	memdelete(composite);
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

TEST(OS, PrintGoesToStdoutAndPrinterrToStderr) {
	CaptureStdout();
	CaptureStderr();
	OS::get_singleton()->print("%s %d\n", "frame", 3);
	OS::get_singleton()->printerr("%s\n", "oops");
	// Each captured stream holds only its own text, so a line sent to the wrong one fails both
	// checks.
	EXPECT_EQ(GetCapturedStderr(), "oops\n");
	EXPECT_EQ(GetCapturedStdout(), "frame 3\n");

	CaptureStdout();
	line_printing_enabled = false;
	// Ordinary printing obeys the same global switch as the loggers.
	OS::get_singleton()->print("quiet\n");
	line_printing_enabled = true;
	EXPECT_EQ(GetCapturedStdout(), "");
}

} // namespace
