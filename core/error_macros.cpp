/*
 * Carries each report to the OS logger and then to a linked list of handlers. The shorter
 * overloads and the index and fatal forms build their arguments and funnel into the full
 * report_error. The list is changed and walked under the global mutex, and the fatal forms abort
 * only after the report has been delivered.
 */
#include "core/error_macros.h"

#include "core/io/logger.h"
#include "core/os/mutex.h"
#include "core/os/os.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

bool error_printing_enabled = true;
bool line_printing_enabled = true;
bool flush_stdout_on_print = false;

static ErrorHandlerRecord *error_handler_list = nullptr;

void add_error_handler(ErrorHandlerRecord *p_handler) {
	global_mutex_lock();
	p_handler->next = error_handler_list;
	error_handler_list = p_handler;
	global_mutex_unlock();
}

// Keeps the previous record while walking, because the list is singly linked; with no previous
// record the head itself moves on.
void remove_error_handler(ErrorHandlerRecord *p_handler) {
	global_mutex_lock();
	ErrorHandlerRecord *prev = nullptr;
	ErrorHandlerRecord *l = error_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				error_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}
	global_mutex_unlock();
}

void report_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorKind p_kind) {
	OS::get_singleton()->get_logger()->log_error(p_function, p_file, p_line, p_error, p_message, p_kind);

	// The lock is held during the calls, so another thread cannot unlink a record while it is in
	// use. Once remove_error_handler returns, no other thread is still calling that handler, and
	// its owner may free it.
	global_mutex_lock();
	for (ErrorHandlerRecord *l = error_handler_list; l; l = l->next) {
		l->errfunc(l->userdata, p_function, p_file, p_line, p_error, p_message, p_kind);
	}
	global_mutex_unlock();
}

void report_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message) {
	report_error(p_function, p_file, p_line, p_error, p_message, ERROR_KIND_ERROR);
}

void report_error(const char *p_function, const char *p_file, int p_line, const char *p_error) {
	report_error(p_function, p_file, p_line, p_error, "", ERROR_KIND_ERROR);
}

void report_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, bool p_fatal) {
	// The expression texts are source text, so their length is bounded by the
	// code; the buffer still truncates rather than overflows.
	char text[1024];
	// PRId64 supplies the right format for int64_t on each platform, where long or long long may
	// be the underlying type.
	snprintf(text, sizeof(text), "%sIndex %s = %" PRId64 " is out of bounds (%s = %" PRId64 ").", p_fatal ? "FATAL: " : "", p_index_str, p_index, p_size_str, p_size);
	report_error(p_function, p_file, p_line, text, "", ERROR_KIND_ERROR);
	if (p_fatal) {
		engine_abort();
	}
}

void report_fatal_error(const char *p_function, const char *p_file, int p_line, const char *p_error) {
	report_error(p_function, p_file, p_line, p_error, "", ERROR_KIND_ERROR);
	engine_abort();
}

void engine_abort() {
	// Buffered standard output would otherwise be lost with the process.
	fflush(stdout);
	abort();
}
