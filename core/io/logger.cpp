#include "core/io/logger.h"

#include "core/os/memory.h"

#include <cstdio>

bool Logger::channel_enabled(bool p_err) const {
	return p_err ? error_printing_enabled : line_printing_enabled;
}

void Logger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorKind p_kind) {
	if (!error_printing_enabled) {
		return;
	}

	const char *label;
	switch (p_kind) {
		case ERROR_KIND_ERROR:
			label = "**ERROR**";
			break;
		case ERROR_KIND_WARNING:
			label = "**WARNING**";
			break;
		case ERROR_KIND_SCRIPT:
			label = "**SCRIPT ERROR**";
			break;
		case ERROR_KIND_SHADER:
			label = "**SHADER ERROR**";
			break;
		default:
			report_error("log_error", "core/io/logger", __LINE__, "Unknown error type");
			label = "**ERROR**";
			break;
	}

	const char *detail = (p_message && p_message[0]) ? p_message : p_error;

	print_formatted("%s: %s\n", label, detail);
	print_formatted("   At: %s:%i:%s() - %s\n", p_file, p_line, p_function, p_error);
}

void Logger::print_formatted(const char *p_format, ...) {
	if (!error_printing_enabled) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	write_formatted(p_format, argp, true);
	va_end(argp);
}

void StdLogger::write_formatted(const char *p_format, va_list p_list, bool p_err) {
	if (p_err) {
		if (error_printing_enabled) {
			vfprintf(stderr, p_format, p_list);
		}
	} else if (line_printing_enabled) {
		vfprintf(stdout, p_format, p_list);
		if (flush_stdout_on_print) {
			fflush(stdout);
		}
	}
}

CompositeLogger::CompositeLogger(const Vector<Logger *> &p_loggers) {
	for (int i = 0; i < p_loggers.size(); i++) {
		add_logger(p_loggers[i]);
	}
}

void CompositeLogger::write_formatted(const char *p_format, va_list p_list, bool p_err) {
	if (!channel_enabled(p_err)) {
		return;
	}
	const int count = loggers.size();
	Logger *const *children = loggers.ptr();
	for (int i = 0; i < count; i++) {
		va_list list_copy;
		va_copy(list_copy, p_list);
		children[i]->write_formatted(p_format, list_copy, p_err);
		va_end(list_copy);
	}
}

void CompositeLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorKind p_kind) {
	if (!error_printing_enabled) {
		return;
	}
	const int count = loggers.size();
	Logger *const *children = loggers.ptr();
	for (int i = 0; i < count; i++) {
		children[i]->log_error(p_function, p_file, p_line, p_error, p_message, p_kind);
	}
}

void CompositeLogger::add_logger(Logger *p_logger) {
	ERR_FAIL_NULL(p_logger);
	if (loggers.push_back(p_logger)) {
		// The chain owns the logger from here on; one it cannot hold would leak.
		memdelete(p_logger);
	}
}

CompositeLogger::~CompositeLogger() {
	for (int i = 0; i < loggers.size(); i++) {
		memdelete(loggers[i]);
	}
	loggers.clear();
}
