#pragma once

// The engine's text output: lines go through the OS logger chain and then to
// every registered print handler, newest first.
//
//     print_text_line("Loading " + path);
//     print_error_text("Cannot open " + path);
//     print_verbose("Scanned " + String::from_int(count) + " files.");

#include "core/ustring.h"

typedef void (*PrintHandlerFunc)(void *p_userdata, const String &p_string, bool p_error);

// One registered print handler. Owned by whoever registers it; the list never
// copies or frees a record.
struct PrintHandlerRecord {
	PrintHandlerFunc printfunc = nullptr;
	void *userdata = nullptr;
	PrintHandlerRecord *next = nullptr;
};

// Links the record in front of the list, so it is called first.
void add_print_handler(PrintHandlerRecord *p_handler);
// Unlinks the record; one that is not registered is reported.
void remove_print_handler(PrintHandlerRecord *p_handler);

// An ordinary line (a line end is added), unless line printing is off.
void print_text_line(const String &p_string);
// A line on the error channel, unless error printing is off.
void print_error_text(const String &p_string);
// An ordinary line, in verbose mode only.
void print_verbose(const String &p_string);
