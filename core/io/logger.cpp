/*
 * Formats log messages and passes them to the console, a file or several other loggers.
 * log_error() builds its lines with print_formatted(), which wraps the arguments in a va_list and
 * calls the virtual write_formatted() of the concrete logger. Separate switches for errors and
 * ordinary lines are checked along the way. The composite owns its children and hands every call
 * on to them, while the file logger backs up the previous log before it opens a new one.
 */
#include "core/io/logger.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/set.h"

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

	// The message is preferred when there is one; p_error still appears at the end of the second
	// line.
	const char *detail = (p_message && p_message[0]) ? p_message : p_error;

	print_formatted("%s: %s\n", label, detail);
	print_formatted("   At: %s:%i:%s() - %s\n", p_file, p_line, p_function, p_error);
}

// Writes to the error channel in all cases, hence the single switch tested here.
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
		// Flushing each line costs time but makes it visible at once when stdout is buffered, as
		// it is for a pipe or file.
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
		// Formatting consumes a va_list, so every child needs a fresh copy; sharing one would be
		// undefined from the second child on.
		va_copy(list_copy, p_list);
		children[i]->write_formatted(p_format, list_copy, p_err);
		va_end(list_copy);
	}
}

// Forwards the separate arguments instead of formatted text, so a child with its own log_error()
// still receives them whole.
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

// Deletes one object per entry, so a logger must not be added twice or deleted elsewhere.
CompositeLogger::~CompositeLogger() {
	for (int i = 0; i < loggers.size(); i++) {
		memdelete(loggers[i]);
	}
	loggers.clear();
}

namespace {

// The path without the extension of its file part; a path whose file part
// ends in a bare "." keeps it.
String without_extension(const String &p_path) {
	const String extension = p_path.get_extension();
	if (extension.empty()) {
		return p_path;
	}
	// The extra 1 is the dot: "logs/game.log" has 13 characters, and 13 - 3 - 1 keeps the 9 of
	// "logs/game".
	return p_path.substr(0, p_path.length() - extension.length() - 1);
}

} // namespace

RotatedFileLogger::RotatedFileLogger(const String &p_base_path, int p_max_files) :
		base_path(path_simplify(p_base_path)),
		max_files(p_max_files > 0 ? p_max_files : 1) {
	rotate_file();
}

// The live log counts towards max_files: with 5 allowed, 4 backups may stay, so 7 found means the
// 3 oldest are removed.
void RotatedFileLogger::clear_old_backups() {
	const int max_backups = max_files - 1;
	const String base_file = base_path.get_file();
	const String basename = without_extension(base_file);
	const String extension = base_path.get_extension();

	DirAccess *da = DirAccess::open(base_path.get_base_dir());
	if (!da) {
		return;
	}

	// The timestamp form makes the smallest names the oldest backups.
	Set<String> backups;
	if (da->list_dir_begin() == OK) {
		for (String name = da->get_next(); !name.empty(); name = da->get_next()) {
			if (!da->current_is_dir() && name.begins_with(basename) && name.get_extension() == extension && name != base_file) {
				// Names are collected first and removed after the listing has ended, so the
				// directory does not change while it is being read.
				backups.insert(name);
			}
		}
		da->list_dir_end();
	}

	int surplus = backups.size() - max_backups;
	for (Set<String>::Element *e = backups.front(); e && surplus > 0; e = e->next(), surplus--) {
		da->remove(e->get());
	}
	memdelete(da);
}

// Closes the current log, keeps a copy of it if backups are wanted, and opens the base path anew.
void RotatedFileLogger::rotate_file() {
	if (file) {
		memdelete(file);
		file = nullptr;
	}

	if (FileAccess::exists(base_path)) {
		if (max_files > 1) {
			const OS::DateInfo date = OS::get_singleton()->get_date();
			const OS::TimeInfo time = OS::get_singleton()->get_time();
			// Holds 20 characters and the closing zero, as in "_2024-01-02_03.04.05". The
			// zero-padded fields, largest unit first, make name order equal time order.
			char timestamp[21];
			snprintf(timestamp, sizeof(timestamp), "_%04d-%02d-%02d_%02d.%02d.%02d", date.year, (int)date.month, date.day, time.hour, time.min, time.sec);

			// "logs/game.log" becomes "logs/game_2024-01-02_03.04.05.log".
			String backup_name = without_extension(base_path) + timestamp;
			const String extension = base_path.get_extension();
			if (!extension.empty()) {
				backup_name += "." + extension;
			}

			DirAccess *da = DirAccess::open(base_path.get_base_dir());
			if (da) {
				// The copy has to be made before the base path is opened for writing below.
				da->copy(base_path, backup_name);
				memdelete(da);
			}
			// Runs after the copy so that the new backup is counted as well.
			clear_old_backups();
		}
	} else {
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_USERDATA);
		if (da) {
			da->make_dir_recursive(base_path.get_base_dir());
			memdelete(da);
		}
	}

	// If the open fails, file is null and write_formatted() drops its messages.
	file = FileAccess::open(base_path, FileAccess::WRITE);
}

void RotatedFileLogger::write_formatted(const char *p_format, va_list p_list, bool p_err) {
	if (!channel_enabled(p_err) || !file) {
		return;
	}

	// Most lines fit the stack buffer; longer ones are formatted again into
	// a block of their size.
	char buf[512];
	va_list list_copy;
	// Taken before the first vsnprintf, which uses up p_list; the long path needs the arguments a
	// second time.
	va_copy(list_copy, p_list);
	const int len = vsnprintf(buf, sizeof(buf), p_format, p_list);
	if (len < 0) {
		va_end(list_copy);
		return;
	}
	// len excludes the closing zero, so 511 characters still fit the buffer, while 512 would be
	// cut and take the long path.
	if (len < (int)sizeof(buf)) {
		file->store_buffer((const uint8_t *)buf, len);
	} else {
		char *long_buf = (char *)Memory::alloc_static(len + 1);
		if (long_buf) {
			vsnprintf(long_buf, len + 1, p_format, list_copy);
			file->store_buffer((const uint8_t *)long_buf, len);
			Memory::free_static(long_buf);
		}
	}
	va_end(list_copy);

	// Errors are flushed at once, so they reach the file even if the program stops soon after.
	if (p_err || flush_stdout_on_print) {
		file->flush();
	}
}

RotatedFileLogger::~RotatedFileLogger() {
	if (file) {
		memdelete(file);
	}
}
