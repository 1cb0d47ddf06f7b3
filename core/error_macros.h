/*
 * Lets engine code test a condition, report it with its place in the source and leave in one
 * statement. A failed check pastes the text of the tested expression into a string literal at
 * compile time, passes it to a report function and then returns, continues, breaks or ends the
 * process. The suffixes combine: _V adds a return value and _MSG an extra message. A check that
 * passes costs only the test, since the report, the message and the return value are evaluated in
 * the failing branch.
 */
#pragma once

// The error-report routine, the error-handler list, the output switches and
// the check macros that every engine function uses to report and leave early.
//
//     Error Foo::set_size(int p_size) {
//         ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
//         ...
//     }

#include "core/typedefs.h"

// The ERR_ macros report as ERROR and WARN_PRINT as WARNING. No macro here uses SCRIPT or SHADER;
// such reports must name their kind in the call to report_error.
enum ErrorKind : uint32_t {
	ERROR_KIND_ERROR,
	ERROR_KIND_WARNING,
	ERROR_KIND_SCRIPT,
	ERROR_KIND_SHADER,
};

// Runs on the reporting thread with the global mutex held, so it should be brief. The texts are
// only lent for the call: report_index_error, for one, passes a buffer on its own stack, so a
// handler that keeps a text must copy it.
typedef void (*ErrorHandlerFunc)(void *p_userdata, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorKind p_kind);

// One registered error handler. Owned by whoever registers it; the list never
// copies or frees a record.
struct ErrorHandlerRecord {
	// Must be set before the record is registered, as report_error calls it without a null test.
	ErrorHandlerFunc errfunc = nullptr;
	// Handed back unchanged as the first argument, so one function can serve several records.
	void *userdata = nullptr;
	// Written by add_error_handler. A record may be in the list only once: adding the current head
	// again would make it point to itself, and the walk over the handlers would never end.
	ErrorHandlerRecord *next = nullptr;
};

// Links the record in front of the list, so it is called first.
void add_error_handler(ErrorHandlerRecord *p_handler);
// Unlinks the record; a record that is not registered is ignored.
void remove_error_handler(ErrorHandlerRecord *p_handler);

// Process-wide output switches, all on until start-up changes them once.
extern bool error_printing_enabled;
extern bool line_printing_enabled;
// Starts out false, unlike the two switches above.
extern bool flush_stdout_on_print;

// Hands a report to the OS logger, then to every error handler, newest first.
void report_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorKind p_kind);
// Reports with kind ERROR. p_error says what failed, and p_message adds the caller's explanation.
void report_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message);
// As above with an empty message, so loggers and handlers receive "" rather than null.
void report_error(const char *p_function, const char *p_file, int p_line, const char *p_error);

// String is used only by reference below, so a declaration is enough and this header need not
// include the string header.
class String;

// The forms with the error text as a String: it is passed on as UTF-8, with
// an empty message (defined with the print helpers in core/print_string.cpp).
void report_error(const char *p_function, const char *p_file, int p_line, const String &p_error, ErrorKind p_kind);
// A literal still picks the const char * form, because that needs no user-defined conversion.
// ERR_PRINT can therefore take either a literal or a String.
void report_error(const char *p_function, const char *p_file, int p_line, const String &p_error);

// Reports "Index <expr> = <index> is out of bounds (<expr> = <size>)."; the
// fatal form prefixes "FATAL: " and ends the process after the report.
void report_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, bool p_fatal = false);

// Reports a broken invariant (text beginning with "FATAL: ") and ends the
// process at once, without clean-up.
[[noreturn]] void report_fatal_error(const char *p_function, const char *p_file, int p_line, const char *p_error);

// Ends the process immediately and abnormally; used after a fatal report.
[[noreturn]] void engine_abort();

// These have to be macros: __FUNCTION__, __FILE__ and __LINE__ must expand at the failing check,
// whereas inside a function they would name that function.
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, __FILE__, __LINE__, m_text)
// The message must be a C string, since the overloads that take a String have no message
// parameter.
#define _ERR_REPORT_MSG(m_text, m_msg) report_error(__FUNCTION__, __FILE__, __LINE__, m_text, m_msg)

// Index checks: "Index p_index = 5 is out of bounds (size() = 3)."

#define ERR_FAIL_INDEX(m_index, m_size)                                                                         \
	do {                                                                                                        \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                 \
			report_index_error(__FUNCTION__, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
			return;                                                                                             \
		}                                                                                                       \
	} while (0)

// The index is evaluated twice when it is in range and again for the report, so it must have no
// side effects: with i = 0 and size 3, passing i++ leaves i at 2. An index equal to the size
// fails, so 3 of 3 returns m_retval. The do/while (0) makes the macro one statement that fits an
// if without braces.
#define ERR_FAIL_INDEX_V(m_index, m_size, m_retval)                                                             \
	do {                                                                                                        \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                 \
			report_index_error(__FUNCTION__, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
			return m_retval;                                                                                    \
		}                                                                                                       \
	} while (0)

// For unsigned indices, where "< 0" would warn.
#define ERR_FAIL_UNSIGNED_INDEX_V(m_index, m_size, m_retval)                                                    \
	do {                                                                                                        \
		if (unlikely((m_index) >= (m_size))) {                                                                  \
			report_index_error(__FUNCTION__, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
			return m_retval;                                                                                    \
		}                                                                                                       \
	} while (0)

// The fatal report already ends the process. The engine_abort() after it is marked noreturn, which
// report_index_error cannot be because its plain form returns, so the compiler knows that code
// below runs only with a valid index.
#define CRASH_BAD_INDEX(m_index, m_size)                                                                              \
	do {                                                                                                              \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                       \
			report_index_error(__FUNCTION__, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), true); \
			engine_abort();                                                                                           \
		}                                                                                                             \
	} while (0)

// One comparison is enough, since a negative number turned unsigned becomes huge: -1 as uint32_t
// is 4294967295 and fails against size 3. The report takes int64_t, so a 64-bit index above that
// range is printed as negative.
#define CRASH_BAD_UNSIGNED_INDEX(m_index, m_size)                                                                     \
	do {                                                                                                              \
		if (unlikely((m_index) >= (m_size))) {                                                                        \
			report_index_error(__FUNCTION__, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), true); \
			engine_abort();                                                                                           \
		}                                                                                                             \
	} while (0)

// Null checks: "Parameter \"p_obj\" is null."

#define ERR_FAIL_NULL(m_param)                                       \
	do {                                                             \
		if (unlikely(!(m_param))) {                                  \
			_ERR_REPORT("Parameter \"" _STR(m_param) "\" is null."); \
			return;                                                  \
		}                                                            \
	} while (0)

// Works for whatever can be tested with "!", and evaluates the parameter once. The report does not
// mention the returned value, unlike the condition checks below.
#define ERR_FAIL_NULL_V(m_param, m_retval)                           \
	do {                                                             \
		if (unlikely(!(m_param))) {                                  \
			_ERR_REPORT("Parameter \"" _STR(m_param) "\" is null."); \
			return m_retval;                                         \
		}                                                            \
	} while (0)

// The message travels as a separate argument, so the error text is the same as without it. Work
// done to build the message happens only on failure.
#define ERR_FAIL_NULL_MSG(m_param, m_msg)                                       \
	do {                                                                        \
		if (unlikely(!(m_param))) {                                             \
			_ERR_REPORT_MSG("Parameter \"" _STR(m_param) "\" is null.", m_msg); \
			return;                                                             \
		}                                                                       \
	} while (0)

// The return value comes before the message, as in the other _V_MSG forms.
#define ERR_FAIL_NULL_V_MSG(m_param, m_retval, m_msg)                           \
	do {                                                                        \
		if (unlikely(!(m_param))) {                                             \
			_ERR_REPORT_MSG("Parameter \"" _STR(m_param) "\" is null.", m_msg); \
			return m_retval;                                                    \
		}                                                                       \
	} while (0)

// Condition checks: "Condition \"x < 0\" is true." and, with a return value,
// " Returned: " and the value's text with macros expanded (NULL reads
// "__null").

#define ERR_FAIL_COND(m_cond)                                       \
	do {                                                            \
		if (unlikely(m_cond)) {                                     \
			_ERR_REPORT("Condition \"" _STR(m_cond) "\" is true."); \
			return;                                                 \
		}                                                           \
	} while (0)

// State the failing case, not the requirement: p_size < 0 reports and returns for -1, and lets 0
// pass.
#define ERR_FAIL_COND_MSG(m_cond, m_msg)                                       \
	do {                                                                       \
		if (unlikely(m_cond)) {                                                \
			_ERR_REPORT_MSG("Condition \"" _STR(m_cond) "\" is true.", m_msg); \
			return;                                                            \
		}                                                                      \
	} while (0)

// The report shows the source text of the return value, not what it evaluates to: with n = -1, a
// check of n < 0 returning n * 2 reports "Returned: n * 2" and returns -2. A comma outside
// parentheses, as in Pair<int, int>(), would be split into two macro arguments, so wrap such a
// value in parentheses.
#define ERR_FAIL_COND_V(m_cond, m_retval)                                                       \
	do {                                                                                        \
		if (unlikely(m_cond)) {                                                                 \
			_ERR_REPORT("Condition \"" _STR(m_cond) "\" is true. Returned: " _MKSTR(m_retval)); \
			return m_retval;                                                                    \
		}                                                                                       \
	} while (0)

// The report goes out before m_retval is evaluated, so anything that expression reports itself
// comes second.
#define ERR_FAIL_COND_V_MSG(m_cond, m_retval, m_msg)                                                       \
	do {                                                                                                   \
		if (unlikely(m_cond)) {                                                                            \
			_ERR_REPORT_MSG("Condition \"" _STR(m_cond) "\" is true. Returned: " _MKSTR(m_retval), m_msg); \
			return m_retval;                                                                               \
		}                                                                                                  \
	} while (0)

// Not wrapped in do/while (0) like the others, because continue would then act on that inner loop
// and execution would fall through to the code after the check. The closing else takes the
// caller's semicolon and keeps an else that follows in the caller paired with the caller's own if.
#define ERR_CONTINUE(m_cond)                                                \
	if (unlikely(m_cond)) {                                                 \
		_ERR_REPORT("Condition \"" _STR(m_cond) "\" is true. Continuing."); \
		continue;                                                           \
	} else                                                                  \
		((void)0)

// A for loop still runs its step expression, so it moves on to the next element. A while loop that
// advances at the end of its body would meet the same element again.
#define ERR_CONTINUE_MSG(m_cond, m_msg)                                                \
	if (unlikely(m_cond)) {                                                            \
		_ERR_REPORT_MSG("Condition \"" _STR(m_cond) "\" is true. Continuing.", m_msg); \
		continue;                                                                      \
	} else                                                                             \
		((void)0)

// Leaves the innermost loop or switch: inside a switch within a loop, only the switch ends and the
// loop goes on. ERR_CONTINUE in the same place would act on the loop.
#define ERR_BREAK(m_cond)                                                 \
	if (unlikely(m_cond)) {                                               \
		_ERR_REPORT("Condition \"" _STR(m_cond) "\" is true. Breaking."); \
		break;                                                            \
	} else                                                                \
		((void)0)

// Code after the loop still runs, so results gathered before the failure are kept; use a FAIL form
// where the whole function has to stop.
#define ERR_BREAK_MSG(m_cond, m_msg)                                                 \
	if (unlikely(m_cond)) {                                                          \
		_ERR_REPORT_MSG("Condition \"" _STR(m_cond) "\" is true. Breaking.", m_msg); \
		break;                                                                       \
	} else                                                                           \
		((void)0)

// Unconditional failures: "Method failed." and " Returning: " and the value.

#define ERR_FAIL()                     \
	do {                               \
		_ERR_REPORT("Method failed."); \
		return;                        \
	} while (0)

// Has no condition, so it suits a branch that is already known to be wrong, such as the default
// case of a switch. Statements after it in the same block are never reached.
#define ERR_FAIL_MSG(m_msg)                       \
	do {                                          \
		_ERR_REPORT_MSG("Method failed.", m_msg); \
		return;                                   \
	} while (0)

// Every path through it returns, so it can stand as the last statement of a function that returns
// a value.
#define ERR_FAIL_V(m_retval)                                        \
	do {                                                            \
		_ERR_REPORT("Method failed. Returning: " _MKSTR(m_retval)); \
		return m_retval;                                            \
	} while (0)

// The value's source text goes into the error text, while m_msg stays apart as the message.
#define ERR_FAIL_V_MSG(m_retval, m_msg)                                        \
	do {                                                                       \
		_ERR_REPORT_MSG("Method failed. Returning: " _MKSTR(m_retval), m_msg); \
		return m_retval;                                                       \
	} while (0)

// Plain reports that do not change control flow.

#define ERR_PRINT(m_text) _ERR_REPORT(m_text)

// Calls the full form with an empty message, because the shorter C string overloads fix the kind
// to ERROR. The text must be a C string; a String warning has to call report_error with the String
// and the kind.
#define WARN_PRINT(m_text) report_error(__FUNCTION__, __FILE__, __LINE__, m_text, "", ERROR_KIND_WARNING)

// Fatal checks of broken invariants: "FATAL: Condition \"!e\" is true." or
// "FATAL: Method failed.", then the process ends.

#define CRASH_COND(m_cond)                                                                                          \
	do {                                                                                                            \
		if (unlikely(m_cond)) {                                                                                     \
			report_fatal_error(__FUNCTION__, __FILE__, __LINE__, "FATAL: Condition \"" _STR(m_cond) "\" is true."); \
		}                                                                                                           \
	} while (0)

// A plain call is enough here, as nothing has to be tested. report_fatal_error is noreturn, so a
// function that returns a value may end with this and needs no return after it.
#define CRASH_NOW() report_fatal_error(__FUNCTION__, __FILE__, __LINE__, "FATAL: Method failed.")
