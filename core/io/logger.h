#pragma once

// The logger chain: the abstract Logger with the base error formatting,
// StdLogger on the standard streams, and CompositeLogger, the one logger the
// OS owns, which forwards to each child in order.

#include "core/error_macros.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <cstdarg>

class Logger {
protected:
	// error_printing_enabled for the error channel, line_printing_enabled
	// otherwise.
	bool channel_enabled(bool p_err) const;

public:
	virtual void write_formatted(const char *p_format, va_list p_list, bool p_err) = 0;
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorKind p_kind = ERROR_KIND_ERROR);

	// Formats onto the error channel when error printing is on.
	void print_formatted(const char *p_format, ...) __attribute__((format(printf, 2, 3)));

	virtual ~Logger() {}
};

// Writes errors to standard error and other text to standard output.
class StdLogger : public Logger {
public:
	void write_formatted(const char *p_format, va_list p_list, bool p_err) override;
};

// Fans every line and report out to its child loggers, in the order they were
// added. Owns its children.
class CompositeLogger : public Logger {
	Vector<Logger *> loggers;

public:
	CompositeLogger() {}
	// Takes ownership of the given loggers.
	explicit CompositeLogger(const Vector<Logger *> &p_loggers);

	void write_formatted(const char *p_format, va_list p_list, bool p_err) override;
	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorKind p_kind = ERROR_KIND_ERROR) override;

	// Appends a logger and takes ownership of it.
	void add_logger(Logger *p_logger);

	int get_logger_count() const { return loggers.size(); }

	~CompositeLogger() override;
};

class FileAccess;

// Writes every line to a log file. On construction the previous log is
// copied to a time-stamped backup beside it and the oldest backups beyond
// the maximum file count (the current log included) are removed.
class RotatedFileLogger : public Logger {
	String base_path;
	int max_files = 1;
	FileAccess *file = nullptr;

	void rotate_file();
	void clear_old_backups();

public:
	// The path is simplified; a count below 1 counts as 1.
	RotatedFileLogger(const String &p_base_path, int p_max_files = 10);

	void write_formatted(const char *p_format, va_list p_list, bool p_err) override;

	~RotatedFileLogger() override;
};
