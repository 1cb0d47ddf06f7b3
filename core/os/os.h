#pragma once

// The platform singleton. The base class owns the logger chain through which
// every report and printed line goes; the platform layers derive from it.

#include "core/typedefs.h"

#include <cstdarg>

class CompositeLogger;
class Logger;

class OS {
	static OS *singleton;

	CompositeLogger *logger = nullptr;
	bool stdout_verbose = false;
	uint64_t start_ticks_nsec = 0;

protected:
	// Replaces the logger chain, deleting the previous one.
	void set_logger(CompositeLogger *p_logger);

public:
	static OS *get_singleton() { return singleton; }

	CompositeLogger *get_logger() const { return logger; }
	// Appends a logger to the chain; the chain takes ownership.
	void add_logger(Logger *p_logger);

	// Formatted ordinary output and error-channel output through the chain.
	void print(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	void printerr(const char *p_format, ...) __attribute__((format(printf, 2, 3)));

	// Microseconds since this object was made, from the monotonic clock.
	virtual uint64_t get_ticks_usec() const;

	bool is_stdout_verbose() const { return stdout_verbose; }
	void set_stdout_verbose(bool p_verbose) { stdout_verbose = p_verbose; }

	// Composes a CompositeLogger around one StdLogger and becomes the singleton.
	OS();
	virtual ~OS();
};
