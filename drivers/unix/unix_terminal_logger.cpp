/*
 * Prints an error report as a headline with its kind, function and message, then a line with the
 * source position in the matching colour. The kind selects the label and colours, and nothing is
 * printed while error printing is disabled.
 */
#include "drivers/unix/unix_terminal_logger.h"

#include <cstdio>
#include <unistd.h>

void UnixTerminalLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorKind p_kind) {
	if (!error_printing_enabled) {
		return;
	}

	// The explanation is preferred; a null or empty one falls back to the failed code's text.
	const char *detail = (p_rationale && p_rationale[0]) ? p_rationale : p_code;

	// Asked on every report: standard output may be redirected at any time.
	const bool colored = isatty(fileno(stdout));
	// Without a terminal each colour is an empty string, so the same formats below write plain
	// text with no escape codes.
	const char *red = colored ? "\033[0;31m" : "";
	const char *red_bold = colored ? "\033[1;31m" : "";
	const char *yellow = colored ? "\033[0;33m" : "";
	const char *yellow_bold = colored ? "\033[1;33m" : "";
	const char *magenta = colored ? "\033[0;35m" : "";
	const char *magenta_bold = colored ? "\033[1;35m" : "";
	const char *cyan = colored ? "\033[0;36m" : "";
	const char *cyan_bold = colored ? "\033[1;36m" : "";
	const char *reset = colored ? "\033[0m" : "";
	const char *bold = colored ? "\033[1m" : "";

	const char *line_color;
	switch (p_kind) {
		case ERROR_KIND_WARNING:
			print_formatted("%sWARNING: %s: %s%s%s\n", yellow_bold, p_function, reset, bold, detail);
			line_color = yellow;
			break;
		case ERROR_KIND_SCRIPT:
			print_formatted("%sSCRIPT ERROR: %s: %s%s%s\n", magenta_bold, p_function, reset, bold, detail);
			line_color = magenta;
			break;
		case ERROR_KIND_SHADER:
			print_formatted("%sSHADER ERROR: %s: %s%s%s\n", cyan_bold, p_function, reset, bold, detail);
			line_color = cyan;
			break;
		case ERROR_KIND_ERROR:
		// An unknown kind is printed as an ordinary error, which also guarantees that line_color
		// is set.
		default:
			print_formatted("%sERROR: %s: %s%s%s\n", red_bold, p_function, reset, bold, detail);
			line_color = red;
			break;
	}
	print_formatted("%s   At: %s:%i.%s\n", line_color, p_file, p_line, reset);
}
