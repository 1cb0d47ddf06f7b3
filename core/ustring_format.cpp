// The printf-like formatter and placeholder substitution of String: the two
// String operations that read Variant values.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <cmath>
#include <cstdint>

// Widths and precisions above this are capped, so a format text cannot ask
// for gigabytes of padding.
static const int FORMAT_MAX_FIELD = 1 << 20;

// True just for INT and REAL, so a bool or a numeric text such as "5" is refused by the
// conversions that need a number.
static _FORCE_INLINE_ bool is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL;
}

// Clamps while the value is still 64 bits wide, because narrowing first could wrap: 4294967296
// becomes 1048576 here, not 0.
static _FORCE_INLINE_ int capped_field(int64_t p_value) {
	return int(CLAMP(p_value, int64_t(0), int64_t(FORMAT_MAX_FIELD)));
}

// Pad texts made once, not for every conversion.
static const String &space_text() {
	static const String space(" ");
	return space;
}

static const String &zero_text() {
	static const String zero("0");
	return zero;
}

// Pads to the width with spaces, behind when left-justified.
static String pad_text(const String &p_text, int p_width, bool p_left_justified) {
	return p_left_justified ? p_text.pad_right(p_width, space_text()) : p_text.pad_left(p_width, space_text());
}

// Walks the text once as a two-state machine: plain characters are copied until a "%", then flags,
// width and precision are gathered until a conversion letter ends the field. r_error starts as
// true and is cleared just before the final return, so each early return hands back an error
// message in place of the formatted text.
String String::printf_format(const Array &p_values, bool *r_error) const {
	ERR_FAIL_NULL_V(r_error, String());
	*r_error = true;

	String formatted;
	const CharType *src = char_ptr();
	const int value_count = p_values.size();

	// State of the field being read. value_index runs on over the whole text, while the others are
	// set anew at each "%", so no flag leaks from one field into the next.
	bool in_format = false;
	int value_index = 0;
	int min_chars = 0;
	int min_decimals = 0;
	bool in_decimals = false;
	bool pad_with_zeros = false;
	bool left_justified = false;
	bool show_sign = false;

	for (; *src; src++) {
		const CharType c = *src;
		if (!in_format) {
			if (c == '%') {
				in_format = true;
				min_chars = 0;
				// Precision used when the field has no ".", as in C's printf.
				min_decimals = 6;
				pad_with_zeros = false;
				in_decimals = false;
				left_justified = false;
				show_sign = false;
			} else {
				formatted += c;
			}
			continue;
		}

		switch (c) {
			case '%': {
				// "%%" takes no value, and flags or a width read before the second "%" are
				// dropped.
				formatted += CharType('%');
				in_format = false;
			} break;
			case 'd':
			case 'o':
			case 'x':
			case 'X': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				if (!is_number(value)) {
					return "a number is required";
				}
				int64_t number = value;
				int base = c == 'd' ? 10 : (c == 'o' ? 8 : 16);
				bool negative = number < 0;
				// Digits of the absolute value; the most negative value has
				// no positive counterpart, so the sign is cut from its text.
				String str = String::from_int64(number, base, c == 'X');
				// The minus is taken off here and put back after padding, so that zeros can go
				// between the sign and the digits.
				if (negative) {
					str = str.substr(1, str.length() - 1);
				}
				// Length before padding, needed below to find where the digits begin.
				int digits = str.length();
				// One column of the width is kept for the sign, which is inserted after padding.
				int pad_count = (negative || show_sign) ? min_chars - 1 : min_chars;
				// Zeros behind the digits would change the number, so a
				// left-justified number is padded with spaces.
				if (left_justified) {
					str = str.pad_right(pad_count, space_text());
				} else {
					str = str.pad_left(pad_count, pad_with_zeros ? zero_text() : space_text());
				}
				if (negative || show_sign) {
					String sign = negative ? "-" : "+";
					// With zeros or left justification the sign goes to the very front, otherwise
					// right before the first digit. "%+5d" with 42 pads to "  42" and inserts at 4
					// - 2 = 2, giving "  +42"; "%05d" with -42 pads to "0042" and inserts at 0,
					// giving "-0042".
					int at = (pad_with_zeros || left_justified) ? 0 : str.length() - digits;
					str = str.insert(at, sign);
				}
				formatted += str;
				value_index++;
				in_format = false;
			} break;
			case 'f': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				if (!is_number(value)) {
					return "a number is required";
				}
				double number = value;
				bool negative = number < 0;
				String str = String::from_real(ABS(number), min_decimals);
				// from_real drops trailing zeros; put exactly the precision
				// back. "inf" and "nan" take no decimals.
				if (std::isfinite(number)) {
					str = str.pad_decimals(min_decimals);
				}
				// Same role as the digit count of the integer case, but it includes the point and
				// decimals: "%+8.2f" with 3.5 has "3.50", length 4, padded to 7, so the sign goes
				// in at 3 and the result is 8 wide.
				int number_len = str.length();
				int pad_count = (negative || show_sign) ? min_chars - 1 : min_chars;
				if (left_justified) {
					// Stricter than the integer conversions, which fall back to spaces for this
					// pair of flags.
					if (pad_with_zeros) {
						return "left justification cannot be used with zeros as the padding";
					}
					str = str.pad_right(pad_count, space_text());
				} else {
					str = str.pad_left(pad_count, pad_with_zeros ? zero_text() : space_text());
				}
				if (negative || show_sign) {
					String sign = negative ? "-" : "+";
					int at = (pad_with_zeros || left_justified) ? 0 : str.length() - number_len;
					str = str.insert(at, sign);
				}
				formatted += str;
				value_index++;
				in_format = false;
			} break;
			case 's': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				// Takes a value of any type through its conversion to String. Only the width and
				// "-" matter here: padding is with spaces even after a "0" flag, and a precision
				// does not cut the text.
				formatted += pad_text(p_values[value_index], min_chars, left_justified);
				value_index++;
				in_format = false;
			} break;
			case 'c': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				String str;
				if (is_number(value)) {
					int64_t code = value;
					if (code < 0) {
						return "unsigned byte integer is lower than maximum";
					}
					if (code > 255) {
						return "unsigned byte integer is greater than maximum";
					}
					str = String::from_char(CharType(code));
				} else if (value.get_type() == Variant::STRING) {
					str = value;
					// The empty string is refused as well as longer ones.
					if (str.length() != 1) {
						return "%c requires number or single-character string";
					}
				} else {
					return "%c requires number or single-character string";
				}
				formatted += pad_text(str, min_chars, left_justified);
				value_index++;
				in_format = false;
			} break;
			case '0':
			case '1':
			case '2':
			case '3':
			case '4':
			case '5':
			case '6':
			case '7':
			case '8':
			case '9': {
				int digit = c - '0';
				// The meaning of a digit depends on what came before it. In "%08.3f" the "0" sets
				// zero padding, "8" is the width and "3" the precision; in "%10d" the "0" follows
				// a nonzero width and so makes it 10. Capping after every digit also keeps the
				// multiplication by 10 within int.
				if (in_decimals) {
					min_decimals = MIN(min_decimals * 10 + digit, FORMAT_MAX_FIELD);
				} else if (c == '0' && min_chars == 0) {
					pad_with_zeros = true;
				} else {
					min_chars = MIN(min_chars * 10 + digit, FORMAT_MAX_FIELD);
				}
			} break;
			case '.': {
				if (in_decimals) {
					return "too many decimal points in format";
				}
				in_decimals = true;
				// Drops the default of 6, so "%.f" means no decimals.
				min_decimals = 0;
			} break;
			case '-': {
				left_justified = true;
			} break;
			case '+': {
				show_sign = true;
			} break;
			// Takes the width or precision from the values, ahead of the value to convert: "%*d"
			// with [5, 42] reads 5 as the width, then prints 42 behind three spaces.
			case '*': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				if (!is_number(value)) {
					return "* wants number";
				}
				// A negative width or precision counts as 0.
				int size = capped_field(int64_t(value));
				if (in_decimals) {
					min_decimals = size;
				} else {
					min_chars = size;
				}
				value_index++;
			} break;
			default: {
				return "unsupported format character";
			}
		}
	}

	// The text ended inside a field, as in "50%".
	if (in_format) {
		return "incomplete format";
	}
	// Leftover values are an error too, so the fields must use up the array exactly.
	if (value_index != value_count) {
		return "not all arguments converted during string formatting";
	}
	*r_error = false;
	return formatted;
}

// The text between the quotes of a text in double quotes.
static String unquoted(const String &p_text) {
	int len = p_text.length();
	// The length check keeps a lone quote from counting as both the opening and the closing one.
	// Just one pair is removed, and escapes inside stay as they are.
	if (len >= 2 && p_text[0] == '"' && p_text[len - 1] == '"') {
		return p_text.substr(1, len - 2);
	}
	return p_text;
}

namespace {

// The text being substituted, as pieces that are either a range of the
// original text or a whole replacement value. Only original pieces are
// searched, so a value is never substituted into again.
class SubstitutionText {
	struct Piece {
		int start; // into the source, or -1 for a value
		int length;
		int value; // into values when start is -1
	};

	// A growable array of pieces, kept between replacements so a format
	// call allocates only when the piece count grows.
	struct PieceList {
		// Owned by the list and freed in its destructor, which is why copying is disabled. Pieces
		// are plain integers, so the block can be moved by memrealloc.
		Piece *data = nullptr;
		int count = 0;
		int capacity = 0;

		PieceList() = default;
		PieceList(const PieceList &) = delete;
		PieceList &operator=(const PieceList &) = delete;
		~PieceList() {
			if (data) {
				memfree(data);
			}
		}
		// Exchanges the buffers without copying pieces; the old one is then reused as scratch by
		// the next replacement.
		void swap(PieceList &p_other) {
			Piece *other_data = p_other.data;
			int other_count = p_other.count;
			int other_capacity = p_other.capacity;
			p_other.data = data;
			p_other.count = count;
			p_other.capacity = capacity;
			data = other_data;
			count = other_count;
			capacity = other_capacity;
		}
		bool push_back(const Piece &p_piece) {
			if (count == capacity) {
				int new_capacity = capacity ? capacity * 2 : 8;
				// Bounds the byte size to what an int holds. Since capacity passed the same check
				// earlier, doubling it cannot overflow.
				ERR_FAIL_COND_V(new_capacity > INT32_MAX / int(sizeof(Piece)), false);
				void *grown = data ? memrealloc(data, size_t(new_capacity) * sizeof(Piece)) : memalloc(size_t(new_capacity) * sizeof(Piece));
				// data is overwritten only after this check, so on failure the list still owns its
				// old block and pieces.
				ERR_FAIL_NULL_V(grown, false);
				data = static_cast<Piece *>(grown);
				capacity = new_capacity;
			}
			data[count++] = p_piece;
			return true;
		}
	};

	// Held by reference, so the source must outlive this object and stay unchanged, as pieces are
	// offsets into it.
	const String &source;
	PieceList pieces;
	PieceList scratch;
	// Sized once by the constructor; the first value_count entries are in use.
	Vector<String> values;
	int value_count = 0;
	// Set when a piece could not be stored. From then on replace() does nothing and join() returns
	// the source.
	bool failed = false;

	// First match of p_pattern in the source range, or -1.
	int find_in(const CharType *p_pattern, int p_pattern_len, int p_from, int p_end) const {
		const CharType *src = source.ptr();
		const CharType first = p_pattern[0];
		// A match must lie wholly inside the range, so a pattern is never found across a value
		// that was already put in. The pattern must not be empty, which replace() ensures.
		for (int i = p_from; i + p_pattern_len <= p_end; i++) {
			if (src[i] != first) {
				continue;
			}
			int k = 1;
			while (k < p_pattern_len && src[i + k] == p_pattern[k]) {
				k++;
			}
			if (k == p_pattern_len) {
				return i;
			}
		}
		return -1;
	}

	void push(const Piece &p_piece) {
		if (!scratch.push_back(p_piece)) {
			failed = true;
		}
	}

public:
	SubstitutionText(const String &p_source, int p_max_values) :
			source(p_source) {
		if (!p_source.empty()) {
			// The whole source starts as one original piece; an empty source has none.
			pieces.push_back({ 0, p_source.length(), -1 });
		}
		values.resize(p_max_values);
	}

	// Replaces every match (or only the first) of the pattern in the
	// original text that is left.
	void replace(const String &p_pattern, const String &p_value, bool p_all) {
		int pattern_len = p_pattern.length();
		// The last test keeps the write into values in bounds, so the constructor's maximum must
		// cover every replacement that matches.
		if (pattern_len == 0 || failed || value_count >= values.size()) {
			return;
		}
		const CharType *pattern = p_pattern.ptr();
		scratch.count = 0;
		bool matched = false;
		for (int p = 0; p < pieces.count; p++) {
			const Piece piece = pieces.data[p];
			// Values pass through unsearched, and so does everything after the first match when
			// only one is wanted.
			if (piece.start < 0 || (matched && !p_all)) {
				push(piece);
				continue;
			}
			int end = piece.start + piece.length;
			int from = piece.start;
			int match = find_in(pattern, pattern_len, from, end);
			// Splits the piece around each match. For "a{0}b{0}" and the pattern "{0}", matches at
			// 1 and 5 give the range 0..1, the value, the range 4..5 and the value again; nothing
			// is left behind the last match.
			while (match >= 0) {
				matched = true;
				if (match > from) {
					push({ from, match - from, -1 });
				}
				// An empty value needs no piece: leaving the match out deletes it. Otherwise the
				// piece refers to the slot that is filled after the loop.
				if (!p_value.empty()) {
					push({ -1, p_value.length(), value_count });
				}
				from = match + pattern_len;
				match = p_all ? find_in(pattern, pattern_len, from, end) : -1;
			}
			if (from < end) {
				push({ from, end - from, -1 });
			}
		}
		// Without a match the scratch list equals the current one, so no value slot is used up.
		// After a failure the incomplete scratch list is not taken over.
		if (matched && !failed) {
			values.write[value_count++] = p_value;
			pieces.swap(scratch);
		}
	}

	String join() const {
		if (failed) {
			return source;
		}
		// Nothing was replaced, so the source is returned without building a new text.
		if (pieces.count == 1 && pieces.data[0].start == 0 && pieces.data[0].length == source.length()) {
			return source;
		}
		int64_t total = 0;
		for (int p = 0; p < pieces.count; p++) {
			total += pieces.data[p].length;
		}
		ERR_FAIL_COND_V_MSG(total >= INT32_MAX / int(sizeof(CharType)), source, "Text is too long for a string.");
		String s;
		// A total of 0 arises from an empty source or when empty values removed all of the text.
		if (total == 0 || s.resize(int(total) + 1) != OK) {
			return s;
		}
		CharType *w = s.ptrw();
		const CharType *src = source.ptr();
		const String *value_texts = values.ptr();
		for (int p = 0; p < pieces.count; p++) {
			const Piece &piece = pieces.data[p];
			const CharType *from = piece.start >= 0 ? src + piece.start : value_texts[piece.value].ptr();
			memcpy(w, from, size_t(piece.length) * sizeof(CharType));
			w += piece.length;
		}
		*w = 0;
		return s;
	}
};

} // namespace

// The placeholder with each "_" replaced by the key, built in one step.
static String placeholder_with_key(const String &p_placeholder, const String &p_key) {
	const CharType *src = p_placeholder.char_ptr();
	int len = p_placeholder.length();
	int underscores = 0;
	for (int i = 0; i < len; i++) {
		underscores += src[i] == '_';
	}
	int key_len = p_key.length();
	// Each "_" gives way to key_len characters: "{_}" with the key "name" needs 3 + 1 * (4 - 1) =
	// 6 for "{name}", and an empty key shortens it to "{}".
	int64_t total = int64_t(len) + int64_t(underscores) * (key_len - 1);
	ERR_FAIL_COND_V_MSG(total >= INT32_MAX / int(sizeof(CharType)), String(), "Text is too long for a string.");
	String s;
	// An empty result, here or from the length check, is a pattern that replace() ignores.
	if (total == 0 || s.resize(int(total) + 1) != OK) {
		return s;
	}
	CharType *w = s.ptrw();
	const CharType *key = p_key.char_ptr();
	for (int i = 0; i < len; i++) {
		if (src[i] == '_') {
			memcpy(w, key, size_t(key_len) * sizeof(CharType));
			w += key_len;
		} else {
			*w++ = src[i];
		}
	}
	*w = 0;
	return s;
}

String String::format(const Variant &p_values, const String &p_placeholder) const {
	// Decides how plain array elements are matched: by their index when the placeholder has a "_",
	// otherwise by order of appearance.
	const bool keyed = p_placeholder.find("_") >= 0;

	if (p_values.get_type() == Variant::ARRAY) {
		Array values = p_values;
		// Each element leads to at most one replace() call, so the array size is enough room for
		// values.
		SubstitutionText text(*this, values.size());
		for (int i = 0; i < values.size(); i++) {
			const Variant &element = values[i];
			if (element.get_type() == Variant::ARRAY) {
				Array pair = element;
				// A malformed pair is reported and skipped; the other elements are still
				// substituted.
				if (pair.size() != 2) {
					report_error("format", "core/ustring", __LINE__, "STRING.format Inner Array size != 2 ");
					continue;
				}
				String key = unquoted(pair[0]);
				text.replace(placeholder_with_key(p_placeholder, key), unquoted(pair[1]), true);
			} else if (keyed) {
				// The index is the key: with the placeholder "{_}", element 1 replaces every
				// "{1}".
				text.replace(placeholder_with_key(p_placeholder, String::from_int64(i)), unquoted(element), true);
			} else {
				// Each element takes the first placeholder still left in the original text. With
				// "?" as the placeholder, "? and ?" and ["a", "b"] give "a and b", and a "?"
				// inside a value is not matched by later elements.
				text.replace(p_placeholder, unquoted(element), false);
			}
		}
		return text.join();
	}
	if (p_values.get_type() == Variant::DICTIONARY) {
		Dictionary values = p_values;
		SubstitutionText text(*this, values.size());
		// Keys are applied in the order the dictionary yields them, each to the original text that
		// earlier keys left over.
		for (const Variant *key = values.next(); key; key = values.next(key)) {
			const Variant *value = values.getptr(*key);
			text.replace(placeholder_with_key(p_placeholder, unquoted(*key)), unquoted(*value), true);
		}
		return text.join();
	}
	report_error("format", "core/ustring", __LINE__, "Invalid type: use Array or Dictionary.");
	// Any other type leaves the text as it was, after the error is reported.
	return *this;
}
