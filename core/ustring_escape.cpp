// Escaping of String for XML, JSON, C-like literals and the engine's text
// files. Each escape is one scan that measures the result first, so the
// result is allocated once; text with nothing to escape is shared, not
// copied.

#include "core/ustring.h"

namespace {

// Escape rules: the replacement text of a character, or null when it stays.
// A rule may write its text into the given buffer of 8 characters.

struct XmlRule {
	bool quotes;
	const char *operator()(CharType p_char, char *) const {
		switch (p_char) {
			case '&':
				return "&amp;";
			case '<':
				return "&lt;";
			case '>':
				return "&gt;";
			case '\'':
				return quotes ? "&apos;" : nullptr;
			case '"':
				return quotes ? "&quot;" : nullptr;
			default:
				return nullptr;
		}
	}
};

struct JsonRule {
	const char *operator()(CharType p_char, char *r_buffer) const {
		switch (p_char) {
			case '\\':
				return "\\\\";
			case '"':
				return "\\\"";
			case '\b':
				return "\\b";
			case '\f':
				return "\\f";
			case '\n':
				return "\\n";
			case '\r':
				return "\\r";
			case '\t':
				return "\\t";
			default:
				break;
		}
		// JSON allows no raw control character and knows no "\v".
		if (p_char >= 0 && p_char < 0x20) {
			static const char digits[] = "0123456789abcdef";
			memcpy(r_buffer, "\\u00", 4);
			r_buffer[4] = digits[p_char >> 4];
			r_buffer[5] = digits[p_char & 0xF];
			r_buffer[6] = 0;
			return r_buffer;
		}
		return nullptr;
	}
};

struct CRule {
	const char *operator()(CharType p_char, char *) const {
		switch (p_char) {
			case '\\':
				return "\\\\";
			case '\a':
				return "\\a";
			case '\b':
				return "\\b";
			case '\f':
				return "\\f";
			case '\n':
				return "\\n";
			case '\r':
				return "\\r";
			case '\t':
				return "\\t";
			case '\v':
				return "\\v";
			case '\'':
				return "\\'";
			case '?':
				return "\\?";
			case '"':
				return "\\\"";
			default:
				return nullptr;
		}
	}
};

struct BackslashQuoteRule {
	const char *operator()(CharType p_char, char *) const {
		switch (p_char) {
			case '\\':
				return "\\\\";
			case '"':
				return "\\\"";
			default:
				return nullptr;
		}
	}
};

template <class Rule>
String escape_with(const String &p_text, const Rule &p_rule) {
	const int len = p_text.length();
	const CharType *src = p_text.ptr();
	char buffer[8];

	int64_t out_len = 0;
	bool changed = false;
	for (int i = 0; i < len; i++) {
		const char *replacement = p_rule(src[i], buffer);
		if (replacement) {
			out_len += int64_t(strlen(replacement));
			changed = true;
		} else {
			out_len++;
		}
	}
	if (!changed) {
		return p_text;
	}
	ERR_FAIL_COND_V_MSG(out_len >= INT32_MAX, p_text, "Text is too long to escape.");

	String out;
	if (out.resize(int(out_len) + 1) != OK) {
		return String();
	}
	CharType *dst = out.ptrw();
	for (int i = 0; i < len; i++) {
		const char *replacement = p_rule(src[i], buffer);
		if (replacement) {
			while (*replacement) {
				*dst++ = CharType(*replacement++);
			}
		} else {
			*dst++ = src[i];
		}
	}
	*dst = 0;
	return out;
}

_FORCE_INLINE_ bool is_decimal_digit(CharType p_char) {
	return p_char >= '0' && p_char <= '9';
}

_FORCE_INLINE_ bool starts_with(const CharType *p_text, int p_available, const char *p_word) {
	int i = 0;
	for (; p_word[i]; i++) {
		if (i >= p_available || p_text[i] != CharType(p_word[i])) {
			return false;
		}
	}
	return true;
}

// Reads one unescape step of the XML text at p_src (p_available characters
// left, the first of them "&"): the character it stands for and how many
// characters it takes.
CharType read_xml_entity(const CharType *p_src, int p_available, int &r_consumed) {
	if (p_available >= 4 && p_src[1] == '#') {
		// A character reference: "&#" then decimal digits, or "&#x" then
		// hex digits, ended by ";" or by the first other character, which
		// is then kept as text.
		int pos = 2;
		bool hex = p_src[pos] == 'x' || p_src[pos] == 'X';
		if (hex) {
			pos++;
		}
		uint32_t value = 0;
		int digits = 0;
		while (pos < p_available) {
			int digit = hex ? hex_digit_value(p_src[pos]) : (is_decimal_digit(p_src[pos]) ? p_src[pos] - '0' : -1);
			if (digit < 0) {
				break;
			}
			value = value * (hex ? 16 : 10) + uint32_t(digit);
			digits++;
			pos++;
		}
		if (digits > 0) {
			if (pos < p_available && p_src[pos] == ';') {
				pos++;
			}
			r_consumed = pos;
			return CharType(value);
		}
	}
	struct Entity {
		const char *name;
		CharType value;
	};
	static const Entity entities[] = {
		{ "&gt;", '>' },
		{ "&lt;", '<' },
		{ "&amp;", '&' },
		{ "&quot;", '"' },
		{ "&apos;", '\'' },
	};
	for (const Entity &e : entities) {
		if (starts_with(p_src, p_available, e.name)) {
			r_consumed = int(strlen(e.name));
			return e.value;
		}
	}
	r_consumed = 1;
	return '&';
}

} // namespace

String String::xml_escape(bool p_escape_quotes) const {
	return escape_with(*this, XmlRule{ p_escape_quotes });
}

String String::json_escape() const {
	return escape_with(*this, JsonRule{});
}

String String::c_escape() const {
	return escape_with(*this, CRule{});
}

String String::escape_backslash_quote() const {
	return escape_with(*this, BackslashQuoteRule{});
}

String String::xml_unescape() const {
	const int len = length();
	const CharType *src = ptr();

	int out_len = 0;
	bool changed = false;
	for (int i = 0; i < len;) {
		if (src[i] == '&') {
			int consumed = 1;
			read_xml_entity(src + i, len - i, consumed);
			changed |= consumed > 1;
			i += consumed;
		} else {
			i++;
		}
		out_len++;
	}
	if (!changed) {
		return *this;
	}

	String out;
	if (out.resize(out_len + 1) != OK) {
		return String();
	}
	CharType *dst = out.ptrw();
	for (int i = 0; i < len;) {
		if (src[i] == '&') {
			int consumed = 1;
			*dst++ = read_xml_entity(src + i, len - i, consumed);
			i += consumed;
		} else {
			*dst++ = src[i++];
		}
	}
	*dst = 0;
	return out;
}

// The character a backslash and p_char stand for, or 0 when that is no
// escape.
static _FORCE_INLINE_ CharType c_unescaped(CharType p_char) {
	switch (p_char) {
		case 'a':
			return '\a';
		case 'b':
			return '\b';
		case 'f':
			return '\f';
		case 'n':
			return '\n';
		case 'r':
			return '\r';
		case 't':
			return '\t';
		case 'v':
			return '\v';
		case '\'':
		case '"':
		case '?':
		case '\\':
			return p_char;
		default:
			return 0;
	}
}

String String::c_unescape() const {
	const int len = length();
	const CharType *src = ptr();

	// Escapes are read left to right, so an escaped backslash never joins
	// the character after it: "\\n" gives a backslash and "n".
	int out_len = 0;
	for (int i = 0; i < len; i++) {
		if (src[i] == '\\' && i + 1 < len && c_unescaped(src[i + 1])) {
			i++;
		}
		out_len++;
	}
	if (out_len == len) {
		return *this;
	}

	String out;
	if (out.resize(out_len + 1) != OK) {
		return String();
	}
	CharType *dst = out.ptrw();
	for (int i = 0; i < len; i++) {
		CharType c = src[i];
		if (c == '\\' && i + 1 < len) {
			CharType unescaped = c_unescaped(src[i + 1]);
			if (unescaped) {
				c = unescaped;
				i++;
			}
		}
		*dst++ = c;
	}
	*dst = 0;
	return out;
}

String String::quote_if_needed() const {
	for (const CharType *c = char_ptr(); *c; c++) {
		if (*c == '=' || *c == '"' || *c <= 32 || *c > 126) {
			return "\"" + escape_backslash_quote() + "\"";
		}
	}
	return *this;
}
