// Integer digits, padding and case conversion of String.

#include "core/error_macros.h"
#include "core/ucaps.h"
#include "core/ustring.h"

#include <cstdint>

// Appends p_count characters to r_text with one resize; false when the
// text would grow past what a string can hold.
static bool append_chars(String &r_text, const CharType *p_chars, int p_count) {
	// An empty or negative count succeeds and leaves r_text alone, so callers can pass slices of
	// zero length.
	if (p_count <= 0) {
		return true;
	}
	int len = r_text.length();
	// The sum is taken in 64 bits because two int lengths could overflow. The limit of 536870911
	// characters, terminator included, keeps the block below 2^31 bytes.
	ERR_FAIL_COND_V_MSG(int64_t(len) + p_count >= INT32_MAX / int(sizeof(CharType)), false, "Text is too long for a string.");
	if (r_text.resize(len + p_count + 1) != OK) {
		return false;
	}
	CharType *w = r_text.ptrw();
	memcpy(w + len, p_chars, size_t(p_count) * sizeof(CharType));
	w[len + p_count] = 0;
	return true;
}

String String::from_int64(int64_t p_num, int p_base, bool p_capitalize) {
	ERR_FAIL_COND_V_MSG(p_base < 2 || p_base > 36, String(), "The base must lie between 2 and 36.");
	int64_t n = p_num;
	int chars = 0;
	// The body runs once even for 0, which therefore still gets one digit.
	do {
		n /= p_base;
		chars++;
	} while (n);
	if (p_num < 0) {
		chars++;
	}
	String s;
	if (s.resize(chars + 1) != OK) {
		return s;
	}
	CharType *c = s.ptrw();
	c[chars] = 0;
	const CharType letter = p_capitalize ? 'A' : 'a';
	// Remainders are taken digit by digit, so the most negative value is
	// never negated.
	n = p_num;
	do {
		// In C++ the remainder takes the sign of the dividend, hence the ABS. In base 16, -255
		// gives -15 and then -15 again, written from the back as "ff" behind the "-".
		int digit = int(ABS(n % p_base));
		c[--chars] = digit < 10 ? CharType('0' + digit) : CharType(letter + digit - 10);
		n /= p_base;
	} while (n);
	// The sign was counted in chars, so the digit loop stops at index 1 and leaves slot 0 free.
	if (p_num < 0) {
		c[0] = '-';
	}
	return s;
}

// The text with p_pad repeated p_times, in front or behind.
static String padded(const String &p_text, const String &p_pad, int p_times, bool p_in_front) {
	int pad_len = p_pad.length();
	if (p_times <= 0 || pad_len == 0) {
		return p_text;
	}
	int len = p_text.length();
	// Worked out in 64 bits, since pad length times count can exceed an int before the limit
	// check.
	int64_t total = int64_t(len) + int64_t(pad_len) * p_times;
	ERR_FAIL_COND_V_MSG(total >= INT32_MAX / int(sizeof(CharType)), p_text, "Text is too long for a string.");
	String s;
	if (s.resize(int(total) + 1) != OK) {
		return p_text;
	}
	CharType *w = s.ptrw();
	CharType *pad_at = p_in_front ? w : w + len;
	memcpy(p_in_front ? w + int64_t(pad_len) * p_times : w, p_text.char_ptr(), size_t(len) * sizeof(CharType));
	const CharType *pad = p_pad.ptr();
	if (pad_len == 1) {
		for (int i = 0; i < p_times; i++) {
			pad_at[i] = pad[0];
		}
	} else {
		for (int i = 0; i < p_times; i++) {
			memcpy(pad_at + int64_t(i) * pad_len, pad, size_t(pad_len) * sizeof(CharType));
		}
	}
	w[total] = 0;
	return s;
}

// The shortfall counts copies of p_pad, not characters: "ab" with a minimum of 5 and the pad "xy"
// gives "xyxyxyab". A text that is already long enough comes back unchanged.
String String::pad_left(int p_min_length, const String &p_pad) const {
	return padded(*this, p_pad, p_min_length - length(), true);
}

String String::pad_right(int p_min_length, const String &p_pad) const {
	return padded(*this, p_pad, p_min_length - length(), false);
}

String String::enclose(const String &p_wrapper) const {
	String s = p_wrapper;
	s += *this;
	s += p_wrapper;
	return s;
}

// A copy with every character mapped; the text itself (sharing its block)
// when nothing changes.
template <typename F>
static String map_chars(const String &p_text, F p_map) {
	int len = p_text.length();
	const CharType *src = p_text.char_ptr();
	// Looking for the first character that changes before asking for write access avoids copying
	// the block of a text already in the wanted case.
	int first = 0;
	while (first < len && CharType(p_map(src[first])) == src[first]) {
		first++;
	}
	if (first == len) {
		return p_text;
	}
	String s = p_text;
	CharType *w = s.ptrw();
	for (int i = first; i < len; i++) {
		w[i] = CharType(p_map(w[i]));
	}
	return s;
}

String String::to_lower() const {
	return map_chars(*this, case_to_lower);
}

String String::to_upper() const {
	return map_chars(*this, case_to_upper);
}

static _FORCE_INLINE_ bool is_ascii_upper(CharType c) {
	return c >= 'A' && c <= 'Z';
}

static _FORCE_INLINE_ bool is_ascii_lower(CharType c) {
	return c >= 'a' && c <= 'z';
}

static _FORCE_INLINE_ bool is_ascii_digit(CharType c) {
	return c >= '0' && c <= '9';
}

String String::camelcase_to_underscore(bool p_lowercase) const {
	const CharType *cstr = char_ptr();
	int len = length();
	String result;
	int start = 0;
	// Position len is the terminator; the characters after it are never read.
	for (int i = 1; i <= len; i++) {
		CharType p = cstr[i - 1];
		CharType c = cstr[i];
		CharType d = i + 1 <= len ? cstr[i + 1] : 0;
		CharType e = i + 2 <= len ? cstr[i + 2] : 0;

		// The four cases, in order, with c starting the new word: a capital after anything but a
		// capital or digit ("nodeName" to "node_Name"); the last capital of a run when two small
		// letters follow ("HTTPServer" to "HTTP_Server"); the first digit of a run ("node2" to
		// "node_2"); and the first character after digits if a small letter or digit follows it,
		// so "2nd" becomes "2_nd" but "2D" stays whole.
		bool boundary = (is_ascii_upper(c) && !is_ascii_upper(p) && !is_ascii_digit(p)) ||
						(is_ascii_upper(p) && is_ascii_upper(c) && is_ascii_lower(d) && is_ascii_lower(e)) ||
						(is_ascii_digit(c) && !is_ascii_digit(p)) ||
						(!is_ascii_digit(c) && is_ascii_digit(p) && (is_ascii_lower(d) || is_ascii_digit(d)));
		if (boundary) {
			append_chars(result, cstr + start, i - start);
			result += CharType('_');
			start = i;
		}
	}
	// The loop begins at 1, so a start of 0 means no boundary was found.
	if (start == 0) {
		result = *this;
	} else {
		append_chars(result, cstr + start, len - start);
	}
	return p_lowercase ? result.to_lower() : result;
}

String String::capitalize() const {
	// For example, "move_toLeft" becomes "move_to_left", then "move to left", and the loop below
	// makes it "Move To Left".
	String words = camelcase_to_underscore(true).replace("_", " ").strip_edges();
	int len = words.length();
	if (len == 0) {
		return String();
	}
	// Words are the slices between single spaces; empty slices add nothing,
	// so runs of spaces become one.
	String s;
	// The words' own length is enough: each space written stands for at least one space in the
	// source.
	if (s.resize(len + 1) != OK) {
		return String();
	}
	const CharType *src = words.ptr();
	CharType *w = s.ptrw();
	int out = 0;
	int i = 0;
	while (i < len) {
		if (src[i] == ' ') {
			i++;
			continue;
		}
		if (out > 0) {
			w[out++] = ' ';
		}
		w[out++] = CharType(case_to_upper(src[i++]));
		while (i < len && src[i] != ' ') {
			w[out++] = src[i++];
		}
	}
	w[out] = 0;
	// Dropped spaces leave the block too large, and length() is derived from its size.
	s.resize(out + 1);
	return s;
}

String String::replacen(const String &p_key, const String &p_with) const {
	int key_len = p_key.length();
	if (key_len == 0) {
		return *this;
	}
	int pos = findn(p_key, 0);
	if (pos == -1) {
		return *this;
	}
	const CharType *src = ptr();
	String result;
	int search_from = 0;
	while (pos != -1) {
		append_chars(result, src + search_from, pos - search_from);
		result += p_with;
		// The search resumes behind the match in the source text, so matches never overlap and
		// inserted text is not searched: replacing "aa" in "aAa" with "b" gives "ba".
		search_from = pos + key_len;
		pos = findn(p_key, search_from);
	}
	append_chars(result, src + search_from, length() - search_from);
	return result;
}
