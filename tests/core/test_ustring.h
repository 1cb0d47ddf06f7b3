#pragma once

// Test helpers for String: readable failure output and a short way to build
// expected vectors.

#include "core/ustring.h"

#include <ostream>

inline void PrintTo(const String &p_str, std::ostream *p_os) {
	*p_os << '"';
	for (const CharType *c = p_str.char_ptr(); *c; c++) {
		if (*c >= 32 && *c < 127) {
			*p_os << char(*c);
		} else {
			*p_os << "\\u{" << std::hex << int(*c) << std::dec << "}";
		}
	}
	*p_os << '"';
}

inline Vector<String> strings(std::initializer_list<const char *> p_list) {
	Vector<String> v;
	for (const char *s : p_list) {
		v.push_back(String(s));
	}
	return v;
}
