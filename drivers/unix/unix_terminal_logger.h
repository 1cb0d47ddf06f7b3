#pragma once

// The terminal logger of the Unix platforms: ordinary text as the standard
// logger writes it, error reports as two lines, coloured when standard
// output is a terminal.

#include "core/io/logger.h"

class UnixTerminalLogger : public StdLogger {
public:
	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorKind p_kind = ERROR_KIND_ERROR) override;
};
