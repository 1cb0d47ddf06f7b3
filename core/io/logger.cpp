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

CompositeLogger::CompositeLogger(Logger *const *p_loggers, int p_count) {
	for (int i = 0; i < p_count; i++) {
		add_logger(p_loggers[i]);
	}
}

void CompositeLogger::write_formatted(const char *p_format, va_list p_list, bool p_err) {
	if (!channel_enabled(p_err)) {
		return;
	}
	for (int i = 0; i < logger_count; i++) {
		va_list list_copy;
		va_copy(list_copy, p_list);
		loggers[i]->write_formatted(p_format, list_copy, p_err);
		va_end(list_copy);
	}
}

void CompositeLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorKind p_kind) {
	if (!error_printing_enabled) {
		return;
	}
	for (int i = 0; i < logger_count; i++) {
		loggers[i]->log_error(p_function, p_file, p_line, p_error, p_message, p_kind);
	}
}

void CompositeLogger::add_logger(Logger *p_logger) {
	ERR_FAIL_NULL(p_logger);
	Logger **grown = static_cast<Logger **>(Memory::realloc_static(loggers, sizeof(Logger *) * (logger_count + 1)));
	ERR_FAIL_NULL_MSG(grown, "Could not add a logger: out of memory.");
	loggers = grown;
	loggers[logger_count++] = p_logger;
}

CompositeLogger::~CompositeLogger() {
	for (int i = 0; i < logger_count; i++) {
		memdelete(loggers[i]);
	}
	if (loggers) {
		Memory::free_static(loggers);
	}
}
