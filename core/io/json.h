#pragma once

// Reads JSON text into values and writes values as JSON text. Reading is
// lenient: trailing commas, any escaped character and text after the first
// value are accepted, and every number reads as a float.

#include "core/error_list.h"
#include "core/ustring.h"
#include "core/variant.h"

class JSON {
	enum TokenType {
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_IDENTIFIER,
		TK_STRING,
		TK_NUMBER,
		TK_COLON,
		TK_COMMA,
		TK_EOF,
		TK_MAX
	};

	struct Token {
		TokenType type = TK_EOF;
		Variant value;
	};

	// Deepest nesting read or written; deeper input would exhaust the stack.
	static const int MAX_DEPTH = 512;

	static const char *tk_name[TK_MAX];

	static String _print_var(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys, int p_depth);

	static Error _get_token(const CharType *p_str, int &index, int p_len, Token &r_token, int &line, String &r_err_str);
	static Error parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth);
	static Error _parse_array(Array &array, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth);
	static Error _parse_object(Dictionary &object, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth);

public:
	static String print(const Variant &p_var, const String &p_indent = "", bool p_sort_keys = true);
	static String print_value(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys);
	static Error parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line);
};
