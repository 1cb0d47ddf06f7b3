/*
 * Sends a line of text to the OS output and then to a linked list of handler records that their
 * registrants own. Ordinary and error lines have a switch each, tested before either target is
 * reached. The String forms of report_error turn their message into UTF-8 and pass it to the form
 * that takes plain character pointers.
 */
#include "core/print_string.h"

#include "core/os/mutex.h"
#include "core/os/os.h"

static PrintHandlerRecord *print_handler_list = nullptr;

void add_print_handler(PrintHandlerRecord *p_handler) {
	ERR_FAIL_NULL(p_handler);
	global_mutex_lock();
	// The record is itself the list node, so it must not be added while still linked: its next
	// pointer would close a loop and the walks would not end.
	p_handler->next = print_handler_list;
	print_handler_list = p_handler;
	global_mutex_unlock();
}

void remove_print_handler(PrintHandlerRecord *p_handler) {
	global_mutex_lock();
	PrintHandlerRecord *prev = nullptr;
	PrintHandlerRecord *l = print_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				print_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}
	global_mutex_unlock();
	// Reported outside the lock, so handlers of reports may print freely.
	if (l == nullptr) {
		report_error("remove_print_handler", "core/print_string", __LINE__, "Condition \"l == __null\" is true.");
	}
}

static void call_print_handlers(const String &p_string, bool p_error) {
	global_mutex_lock();
	// The mutex stays held during the calls, so another thread that adds or removes a handler
	// waits until the last one returns.
	for (PrintHandlerRecord *l = print_handler_list; l; l = l->next) {
		l->printfunc(l->userdata, p_string, p_error);
	}
	global_mutex_unlock();
}

void print_text_line(const String &p_string) {
	if (!line_printing_enabled) {
		return;
	}
	// The text is passed as an argument, so a percent sign in it is not read as a format.
	OS::get_singleton()->print("%s\n", p_string.encode_utf8().char_ptr());
	call_print_handlers(p_string, false);
}

void print_error_text(const String &p_string) {
	if (!error_printing_enabled) {
		return;
	}
	OS::get_singleton()->printerr("%s\n", p_string.encode_utf8().char_ptr());
	call_print_handlers(p_string, true);
}

void print_verbose(const String &p_string) {
	if (OS::get_singleton()->is_stdout_verbose()) {
		print_text_line(p_string);
	}
}

// The report forms that take a String; declared with the others in
// core/error_macros.h.

void report_error(const char *p_function, const char *p_file, int p_line, const String &p_error, ErrorKind p_kind) {
	report_error(p_function, p_file, p_line, p_error.encode_utf8().char_ptr(), "", p_kind);
}

void report_error(const char *p_function, const char *p_file, int p_line, const String &p_error) {
	report_error(p_function, p_file, p_line, p_error, ERROR_KIND_ERROR);
}
