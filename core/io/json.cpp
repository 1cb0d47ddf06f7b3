/*
 * Turns JSON text into Variants and back, with a recursive reader and a recursive writer. parse()
 * fetches the first token and hands it to parse_value(), which calls _parse_object() or
 * _parse_array() for an opening bracket; these fetch more tokens and call parse_value() again.
 * Position, line count and error text travel by reference through these calls, so each one
 * continues where the last stopped, and an error code is passed straight up. Writing runs from
 * print() through print_value() to _print_var(), which calls itself for nested values.
 */
#include "core/io/json.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/sort_array.h"

// Indexed by TokenType for error messages, so the order must match the enum.
const char *JSON::tk_name[TK_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"identifier",
	"string",
	"number",
	"':'",
	"','",
	"EOF",
};

// Keys sort by type number first, then by value.
struct JSONKeyLess {
	_FORCE_INLINE_ bool operator()(const Variant &p_a, const Variant &p_b) const { return p_a < p_b; }
};

// An empty indent gives empty text at any level, which together with the empty line ending in
// _print_var() makes the compact form.
static String _make_indent(const String &p_indent, int p_size) {
	String indent_text;
	if (!p_indent.empty()) {
		for (int i = 0; i < p_size; i++) {
			indent_text += p_indent;
		}
	}
	return indent_text;
}

// Builds the text of one value. p_cur_indent is the level of the line the value starts on: its
// elements go one level deeper and its closing bracket returns to that level. The caller has
// already written the indent before the value itself.
String JSON::_print_var(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys, int p_depth) {
	String colon = ":";
	String end_statement = "";
	if (!p_indent.empty()) {
		colon += " ";
		end_statement += "\n";
	}

	switch (p_var.get_type()) {
		case Variant::NIL:
			return "null";
		case Variant::BOOL:
			return bool(p_var) ? "true" : "false";
		case Variant::INT:
			return int_to_string(int64_t(p_var));
		case Variant::REAL:
			return String::num(double(p_var));
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::ARRAY: {
			// A container holding itself would recurse for ever.
			if (unlikely(p_depth >= MAX_DEPTH)) {
				ERR_PRINT("Values are nested too deeply to print; written as null.");
				return "null";
			}
			String s = "[";
			s += end_statement;
			// Converting the pooled kinds to Array lets one loop serve all four types.
			Array a = p_var;
			for (int i = 0; i < a.size(); i++) {
				if (i > 0) {
					s += ",";
					s += end_statement;
				}
				s += _make_indent(p_indent, p_cur_indent + 1) + _print_var(a[i], p_indent, p_cur_indent + 1, p_sort_keys, p_depth + 1);
			}
			s += end_statement + _make_indent(p_indent, p_cur_indent) + "]";
			return s;
		}
		case Variant::DICTIONARY: {
			if (unlikely(p_depth >= MAX_DEPTH)) {
				ERR_PRINT("Values are nested too deeply to print; written as null.");
				return "null";
			}
			String s = "{";
			s += end_statement;
			Dictionary d = p_var;
			// Keys are gathered in a separate vector, so sorting them does not touch the
			// dictionary.
			Vector<Variant> keys;
			for (const Variant *k = d.next(); k; k = d.next(k)) {
				keys.push_back(*k);
			}
			if (p_sort_keys && keys.size() > 1) {
				ArraySorter<Variant, JSONKeyLess> sorter;
				sorter.sort(keys.ptrw(), keys.size());
			}
			for (int i = 0; i < keys.size(); i++) {
				if (i > 0) {
					s += ",";
					s += end_statement;
				}
				// The key is converted to String and so takes the default branch, which quotes and
				// escapes it: the integer key 5 is written as "5". The lookup below still needs
				// the original key, not its text.
				s += _make_indent(p_indent, p_cur_indent + 1) + _print_var(String(keys[i]), p_indent, p_cur_indent + 1, p_sort_keys, p_depth + 1);
				s += colon;
				s += _print_var(d[keys[i]], p_indent, p_cur_indent + 1, p_sort_keys, p_depth + 1);
			}
			s += end_statement + _make_indent(p_indent, p_cur_indent) + "}";
			return s;
		}
		default:
			// Strings and every type without a case above are written as quoted, escaped text.
			return "\"" + String(p_var).json_escape() + "\"";
	}
}

String JSON::print_value(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys) {
	return _print_var(p_var, p_indent, p_cur_indent, p_sort_keys, 0);
}

String JSON::print(const Variant &p_var, const String &p_indent, bool p_sort_keys) {
	return print_value(p_var, p_indent, 0, p_sort_keys);
}

static bool _is_hex(CharType c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads one token starting at index and leaves index just past it, except at the end of the text,
// where index stays on the zero. Whitespace is skipped by going round the loop. Bracket, colon and
// comma tokens leave r_token.value as it was, so it has meaning only for strings, numbers and
// identifiers.
Error JSON::_get_token(const CharType *p_str, int &index, int p_len, Token &r_token, int &line, String &r_err_str) {
	if (p_len < 1) {
		return ERR_PARSE_ERROR;
	}
	while (true) {
		// Every String ends in a zero character, so the index never passes it.
		const CharType c = p_str[index];
		switch (c) {
			case '\n': {
				line++;
				index++;
				break;
			}
			case 0: {
				r_token.type = TK_EOF;
				return OK;
			}
			case '{': {
				r_token.type = TK_CURLY_BRACKET_OPEN;
				index++;
				return OK;
			}
			case '}': {
				r_token.type = TK_CURLY_BRACKET_CLOSE;
				index++;
				return OK;
			}
			case '[': {
				r_token.type = TK_BRACKET_OPEN;
				index++;
				return OK;
			}
			case ']': {
				r_token.type = TK_BRACKET_CLOSE;
				index++;
				return OK;
			}
			case ':': {
				r_token.type = TK_COLON;
				index++;
				return OK;
			}
			case ',': {
				r_token.type = TK_COMMA;
				index++;
				return OK;
			}
			case '"': {
				index++;
				String str;
				while (true) {
					CharType ch = p_str[index];
					if (ch == 0) {
						r_err_str = "Unterminated String";
						return ERR_PARSE_ERROR;
					} else if (ch == '"') {
						// The closing quote is stepped over here because the break skips the
						// increment at the end of the loop.
						index++;
						break;
					} else if (ch == '\\') {
						index++;
						CharType next = p_str[index];
						if (next == 0) {
							r_err_str = "Unterminated String";
							return ERR_PARSE_ERROR;
						}
						CharType res = 0;
						switch (next) {
							case 'b':
								res = 8;
								break;
							case 't':
								res = 9;
								break;
							case 'n':
								res = 10;
								break;
							case 'f':
								res = 12;
								break;
							case 'r':
								res = 13;
								break;
							case 'u': {
								for (int j = 0; j < 4; j++) {
									CharType h = p_str[index + 1];
									if (h == 0) {
										r_err_str = "Unterminated String";
										return ERR_PARSE_ERROR;
									}
									if (!_is_hex(h)) {
										r_err_str = "Malformed hex constant in string";
										return ERR_PARSE_ERROR;
									}
									CharType v;
									if (h >= '0' && h <= '9') {
										v = h - '0';
									} else if (h >= 'a' && h <= 'f') {
										v = h - 'a' + 10;
									} else {
										v = h - 'A' + 10;
									}
									res = (res << 4) | v;
									index++;
								}
							} break;
							default: {
								// Covers the quote, the backslash and the slash, which stand for
								// themselves.
								res = next;
							} break;
						}
						str += res;
					} else {
						// Line breaks inside a string are kept in it and must be counted too, or
						// later errors would name too low a line.
						if (ch == '\n') {
							line++;
						}
						str += ch;
					}
					index++;
				}
				r_token.type = TK_STRING;
				r_token.value = str;
				return OK;
			}
			default: {
				// Newline and zero have their own cases above, so this skips the remaining control
				// characters and the space.
				if (c <= 32) {
					index++;
					break;
				}
				if (c == '-' || (c >= '0' && c <= '9')) {
					const CharType *begin = &p_str[index];
					const CharType *end = begin;
					double number = built_in_strtod(begin, &end);
					// end points at the first character not consumed: for "12.5," index moves by 4
					// and rests on the comma.
					index += int(end - begin);
					r_token.type = TK_NUMBER;
					r_token.value = number;
					return OK;
				}
				if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
					String id;
					// Takes letters of any kind; parse_value() decides whether the word is a known
					// one.
					while ((p_str[index] >= 'A' && p_str[index] <= 'Z') || (p_str[index] >= 'a' && p_str[index] <= 'z')) {
						id += p_str[index];
						index++;
					}
					r_token.type = TK_IDENTIFIER;
					r_token.value = id;
					return OK;
				}
				r_err_str = "Unexpected character.";
				return ERR_PARSE_ERROR;
			}
		}
	}
}

// Expects the value's first token to have been read by the caller. For a container that token is
// the opening bracket, and the rest is read from index onwards. value is assigned only on success.
Error JSON::parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	if (token.type == TK_CURLY_BRACKET_OPEN || token.type == TK_BRACKET_OPEN) {
		// Checked before descending, so the stack stays bounded. Unlike the writer, which puts
		// null in place, the reader gives up on the whole text.
		if (p_depth >= MAX_DEPTH) {
			r_err_str = "Values are nested too deeply.";
			return ERR_PARSE_ERROR;
		}
	}
	if (token.type == TK_CURLY_BRACKET_OPEN) {
		Dictionary d;
		Error err = _parse_object(d, p_str, index, p_len, line, r_err_str, p_depth + 1);
		if (err) {
			return err;
		}
		value = d;
	} else if (token.type == TK_BRACKET_OPEN) {
		Array a;
		Error err = _parse_array(a, p_str, index, p_len, line, r_err_str, p_depth + 1);
		if (err) {
			return err;
		}
		value = a;
	} else if (token.type == TK_IDENTIFIER) {
		String id = token.value;
		if (id == "true") {
			value = true;
		} else if (id == "false") {
			value = false;
		} else if (id == "null") {
			value.clear();
		} else {
			r_err_str = "Expected 'true','false' or 'null', got '" + id + "'.";
			return ERR_PARSE_ERROR;
		}
	} else if (token.type == TK_NUMBER || token.type == TK_STRING) {
		value = token.value;
	} else {
		// For "[,1]" this gives: Expected value, got ','.
		r_err_str = String("Expected value, got ") + tk_name[token.type] + ".";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// Starts after the opening bracket. need_comma alternates between expecting a value and expecting
// a separator.
Error JSON::_parse_array(Array &array, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	Token token;
	bool need_comma = false;
	while (index < p_len) {
		Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		// Tested before the comma rule, so the bracket may follow a value, a comma or nothing:
		// "[]", "[1]" and "[1,]" are all accepted.
		if (token.type == TK_BRACKET_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TK_COMMA) {
				r_err_str = "Expected ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}
		Variant v;
		err = parse_value(v, token, p_str, index, p_len, line, r_err_str, p_depth);
		if (err) {
			return err;
		}
		array.push_back(v);
		need_comma = true;
	}
	r_err_str = "Expected ']'";
	return ERR_PARSE_ERROR;
}

// Works like _parse_array(), but reads a string key and a colon before handing the value's first
// token to parse_value().
Error JSON::_parse_object(Dictionary &object, const CharType *p_str, int &index, int p_len, int &line, String &r_err_str, int p_depth) {
	bool need_comma = false;
	Token token;
	while (index < p_len) {
		Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		if (token.type == TK_CURLY_BRACKET_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TK_COMMA) {
				r_err_str = "Expected '}' or ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}
		if (token.type != TK_STRING) {
			r_err_str = "Expected key";
			return ERR_PARSE_ERROR;
		}
		String key = token.value;
		err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		if (token.type != TK_COLON) {
			r_err_str = "Expected ':'";
			return ERR_PARSE_ERROR;
		}
		// Text that ends right after the colon leaves the loop and is reported as a missing
		// bracket.
		if (index >= p_len) {
			break;
		}
		err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		Variant v;
		err = parse_value(v, token, p_str, index, p_len, line, r_err_str, p_depth);
		if (err) {
			return err;
		}
		// When a key appears twice, the later value replaces the earlier one.
		object[key] = v;
		need_comma = true;
	}
	r_err_str = "Expected '}'";
	return ERR_PARSE_ERROR;
}

// Reads one value and does not look at what follows it. r_ret keeps its old content on failure.
// r_err_line counts newlines passed, so the first line is 0.
Error JSON::parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line) {
	const CharType *str = p_json.ptr();
	int idx = 0;
	int len = p_json.length();
	Token token;
	r_err_line = 0;
	// An empty String may hold no characters at all.
	static const CharType empty_text[1] = { 0 };
	if (!str) {
		str = empty_text;
	}

	Error err = _get_token(str, idx, len, token, r_err_line, r_err_str);
	if (err) {
		return err;
	}
	Variant value;
	err = parse_value(value, token, str, idx, len, r_err_line, r_err_str, 0);
	if (err == OK) {
		r_ret = value;
	}
	return err;
}
