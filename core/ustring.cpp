/*
 * Builds, converts, hashes, compares and joins strings whose wide characters sit in a
 * copy-on-write block ending in a zero. Block sizes count that zero, so a text of n characters
 * needs n + 1 places. Narrow text enters through widen_bytes, and the 8-bit overloads of hash and
 * == widen the same way so that they agree with the stored characters. The three-way comparisons
 * return -1, 0 or 1 and differ in how they treat case and runs of digits.
 */
#include "core/ustring.h"

#include "core/ucaps.h"

const char NarrowString::_null = 0;
const CharType String::_null = 0;

// Bytes become characters as signed 8-bit values: 0xE9 is -23.
static _FORCE_INLINE_ void widen_bytes(CharType *p_dst, const char *p_src, int p_count) {
	const signed char *src = reinterpret_cast<const signed char *>(p_src);
	for (int i = 0; i < p_count; i++) {
		p_dst[i] = CharType(src[i]);
	}
}

// Byte count of a NUL-terminated text, refusing texts whose character
// count would not fit a block.
static _FORCE_INLINE_ int cstr_length(const char *p_cstr) {
	size_t len = strlen(p_cstr);
	// The longest accepted length is 2147483646, so that the caller's len + 1 still fits an int;
	// -1 tells the caller to refuse the text.
	return len >= size_t(INT32_MAX) ? -1 : int(len);
}

static _FORCE_INLINE_ int wstr_length(const CharType *p_wstr) {
	const CharType *p = p_wstr;
	while (*p) {
		p++;
	}
	size_t len = size_t(p - p_wstr);
	return len >= size_t(INT32_MAX) ? -1 : int(len);
}

void String::copy_from(const char *p_cstr) {
	if (!p_cstr || !*p_cstr) {
		_cowdata.clear();
		return;
	}
	int len = cstr_length(p_cstr);
	ERR_FAIL_COND_MSG(len < 0, "Text is too long for a string.");
	if (_cowdata.resize(len + 1) != OK) {
		return;
	}
	CharType *dst = _cowdata.ptrw();
	widen_bytes(dst, p_cstr, len);
	dst[len] = 0;
}

void String::copy_from(const CharType *p_wstr) {
	if (!p_wstr || !*p_wstr) {
		_cowdata.clear();
		return;
	}
	// The length is taken before assign_wide touches the block, since the text may be part of this
	// very string.
	int len = wstr_length(p_wstr);
	ERR_FAIL_COND_MSG(len < 0, "Text is too long for a string.");
	assign_wide(p_wstr, len);
}

void String::assign_cstr(const char *p_cstr) {
	copy_from(p_cstr);
}

// Takes exactly p_count characters, so the source needs no terminator. A count of 0 accepts a null
// pointer and leaves a block holding just the zero.
void String::assign_wide(const CharType *p_chars, int p_count) {
	ERR_FAIL_COND(p_count < 0);
	ERR_FAIL_COND(p_count > 0 && !p_chars);
	// The source may lie inside this string's own block: keep that block
	// alive while the characters are copied out of it.
	String keep;
	if (p_count > 0 && p_chars >= _cowdata.ptr() && p_chars < _cowdata.ptr() + size()) {
		keep = *this;
	}
	if (_cowdata.resize(p_count + 1) != OK) {
		return;
	}
	CharType *dst = _cowdata.ptrw();
	if (p_count) {
		memmove(dst, p_chars, size_t(p_count) * sizeof(CharType));
	}
	dst[p_count] = 0;
}

String String::from_char(CharType p_char) {
	String s;
	// A stored zero would read as the terminator, so it gives the empty string.
	if (p_char == 0) {
		return s;
	}
	if (s._cowdata.resize(2) != OK) {
		return s;
	}
	CharType *dst = s._cowdata.ptrw();
	dst[0] = p_char;
	dst[1] = 0;
	return s;
}

// Keeps the low 8 bits of each character: 0x141 turns into 0x41, while -23 turns back into the
// byte 0xE9, so text that came from bytes survives the round trip.
NarrowString String::to_narrow() const {
	NarrowString out;
	int s = size();
	if (s <= 1) {
		return out;
	}
	if (out.resize(s) != OK) {
		return out;
	}
	char *dst = out.ptrw();
	const CharType *src = ptr();
	// The count s includes the terminator, so the loop copies it too.
	for (int i = 0; i < s; i++) {
		dst[i] = char(src[i]);
	}
	return out;
}

// Multiplies by 33 and adds each character, wrapping at 32 bits: "a" gives 5381 * 33 + 97 =
// 177670.
uint32_t String::hash(const CharType *p_chars) {
	uint32_t hashv = 5381;
	uint32_t c;
	while ((c = uint32_t(*p_chars++))) {
		hashv = ((hashv << 5) + hashv) + c;
	}
	return hashv;
}

// Must match the wide version for the same text, hence the signed widening: byte 0xE9 is added as
// -23, just as it is stored. Null hashes like empty text.
uint32_t String::hash(const char *p_cstr) {
	uint32_t hashv = 5381;
	if (!p_cstr) {
		return hashv;
	}
	const signed char *p = reinterpret_cast<const signed char *>(p_cstr);
	uint32_t c;
	while ((c = uint32_t(CharType(*p++)))) {
		hashv = ((hashv << 5) + hashv) + c;
	}
	return hashv;
}

uint32_t String::hash() const {
	return hash(char_ptr());
}

bool String::operator==(const String &p_other) const {
	int len = length();
	if (len != p_other.length()) {
		return false;
	}
	if (len == 0) {
		return true;
	}
	const CharType *a = ptr();
	const CharType *b = p_other.ptr();
	// Copies can share a block, so equal pointers settle the matter without reading the text.
	if (a == b) {
		return true;
	}
	return memcmp(a, b, size_t(len) * sizeof(CharType)) == 0;
}

bool String::operator==(const char *p_cstr) const {
	int len = length();
	if (!p_cstr) {
		return len == 0;
	}
	const signed char *b = reinterpret_cast<const signed char *>(p_cstr);
	const CharType *a = char_ptr();
	// Walk both at once, so a long 8-bit text is never measured in full.
	for (int i = 0; i < len; i++) {
		// The zero test stops the walk at the end of the 8-bit text, before anything beyond it is
		// read.
		if (b[i] == 0 || a[i] != CharType(b[i])) {
			return false;
		}
	}
	// Catches a longer 8-bit text: "ab" against "abc" finds the c here instead of zero.
	return b[len] == 0;
}

// Orders by character value; a text that is a prefix of the other sorts first, so "ab" is below
// "abc".
bool String::operator<(const String &p_other) const {
	if (empty()) {
		return !p_other.empty();
	}
	const CharType *a = char_ptr();
	const CharType *b = p_other.char_ptr();
	while (true) {
		if (*a == 0) {
			return *b != 0;
		}
		if (*b == 0) {
			return false;
		}
		if (*a < *b) {
			return true;
		}
		if (*b < *a) {
			return false;
		}
		a++;
		b++;
	}
}

int String::casecmp_to(const String &p_other) const {
	if (empty() && p_other.empty()) {
		return 0;
	}
	if (empty()) {
		return -1;
	}
	if (p_other.empty()) {
		return 1;
	}
	const CharType *a = char_ptr();
	const CharType *b = p_other.char_ptr();
	while (true) {
		// Both ending together gives 0; if this text goes on, the other is its prefix and sorts
		// first.
		if (*b == 0) {
			return *a ? 1 : 0;
		}
		if (*a == 0) {
			return -1;
		}
		if (*a < *b) {
			return -1;
		}
		if (*a > *b) {
			return 1;
		}
		a++;
		b++;
	}
}

String String::repeat(int p_count) const {
	if (p_count < 0) {
		report_error("repeat", "core/ustring", __LINE__, "Condition \"p_count < 0\" is true. Returned: \"\"");
		return String();
	}
	const int len = length();
	if (p_count == 0 || len == 0) {
		return String();
	}
	// The result's length must fit the 32-bit count, terminator included.
	if (int64_t(len) * p_count >= INT32_MAX) {
		report_error("repeat", "core/ustring", __LINE__, "Condition \"length() * p_count >= INT32_MAX\" is true. Returned: \"\"");
		return String();
	}
	String result;
	// Cannot overflow after the test above: length 3 repeated 4 times gives 12 characters in a
	// block of 13.
	const int total = len * p_count;
	if (result.resize(total + 1) != OK) {
		return String();
	}
	CharType *dst = result.ptrw();
	const CharType *src = ptr();
	for (int i = 0; i < p_count; i++) {
		memcpy(dst + i * len, src, sizeof(CharType) * len);
	}
	dst[total] = 0;
	return result;
}

// Folds case one character at a time during the walk, so no folded copy of either string is made.
int String::nocasecmp_to(const String &p_other) const {
	if (empty() && p_other.empty()) {
		return 0;
	}
	if (empty()) {
		return -1;
	}
	if (p_other.empty()) {
		return 1;
	}
	const CharType *a = char_ptr();
	const CharType *b = p_other.char_ptr();
	while (true) {
		if (*b == 0) {
			return *a ? 1 : 0;
		}
		if (*a == 0) {
			return -1;
		}
		CharType ua = case_to_upper(*a);
		CharType ub = case_to_upper(*b);
		if (ua < ub) {
			return -1;
		}
		if (ua > ub) {
			return 1;
		}
		a++;
		b++;
	}
}

static _FORCE_INLINE_ bool is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

// Case is ignored and a run of digits counts as one number, so "file9" comes before "file10".
int String::naturalnocasecmp_to(const String &p_other) const {
	const CharType *a = char_ptr();
	const CharType *b = p_other.char_ptr();

	// More leading dots sort first.
	while (*a == '.') {
		if (*b != '.') {
			return -1;
		}
		a++;
		b++;
		if (*b == 0) {
			return 1;
		}
		if (*a == 0) {
			return -1;
		}
	}
	if (*b == '.') {
		return 1;
	}

	while (*a) {
		if (*b == 0) {
			return 1;
		}
		if (is_digit(*a)) {
			// A digit sorts before anything that is not one, even a character of lower value such
			// as a hyphen.
			if (!is_digit(*b)) {
				return -1;
			}
			const CharType *a_end = a;
			const CharType *b_end = b;
			while (is_digit(*a_end)) {
				a_end++;
			}
			while (is_digit(*b_end)) {
				b_end++;
			}
			// Leading zeros carry no weight: 007 and 7 compare equal, and the walk goes on after
			// both runs.
			while (a < a_end && *a == '0') {
				a++;
			}
			while (b < b_end && *b == '0') {
				b++;
			}
			// Without leading zeros the longer run is the larger number, so 10 beats 9 by two
			// digits to one. No run is converted to an integer, so a long one cannot overflow.
			if (a_end - a < b_end - b) {
				return -1;
			}
			if (a_end - a > b_end - b) {
				return 1;
			}
			while (a < a_end) {
				if (*a < *b) {
					return -1;
				}
				if (*a > *b) {
					return 1;
				}
				a++;
				b++;
			}
			continue;
		}
		if (is_digit(*b)) {
			return 1;
		}
		CharType ua = case_to_upper(*a);
		CharType ub = case_to_upper(*b);
		if (ua < ub) {
			return -1;
		}
		if (ua > ub) {
			return 1;
		}
		a++;
		b++;
	}
	// This text has ended; if the other goes on, this one sorts first.
	return *b == 0 ? 0 : -1;
}

String &String::operator+=(const String &p_other) {
	// Read before the resize, which changes this length too when a string is appended to itself.
	int other_len = p_other.length();
	if (other_len == 0) {
		return *this;
	}
	int len = length();
	if (len == 0) {
		*this = p_other;
		return *this;
	}
	// Read the other's characters only after the resize: when it is this
	// string they have moved with the block, and when it shares the block
	// the resize leaves that block to it.
	int64_t new_size = int64_t(len) + other_len + 1;
	ERR_FAIL_COND_V_MSG(new_size > INT32_MAX, *this, "Text is too long for a string.");
	CharType *dst = _cowdata.resize_for_write(int(new_size));
	if (!dst) {
		return *this;
	}
	dst[new_size - 1] = 0;
	// Appending "ab" to itself copies places 0 and 1 to 2 and 3 of a block of 5, so the ranges do
	// not overlap, as memcpy requires.
	memcpy(dst + len, p_other.ptr(), size_t(other_len) * sizeof(CharType));
	return *this;
}

String &String::operator+=(const char *p_cstr) {
	if (!p_cstr || !*p_cstr) {
		return *this;
	}
	size_t add = strlen(p_cstr);
	int len = length();
	// Subtracting avoids a sum that could overflow, and the bound leaves room for the terminator.
	ERR_FAIL_COND_V_MSG(add >= size_t(INT32_MAX - len), *this, "Text is too long for a string.");
	int new_size = len + int(add) + 1;
	if (_cowdata.resize(new_size) != OK) {
		return *this;
	}
	CharType *dst = _cowdata.ptrw();
	dst[new_size - 1] = 0;
	widen_bytes(dst + len, p_cstr, int(add));
	return *this;
}

String String::operator+(const String &p_other) const {
	String res = *this;
	res += p_other;
	return res;
}

String operator+(const char *p_cstr, const String &p_str) {
	String res(p_cstr);
	res += p_str;
	return res;
}

// One character in, one out: a mapping that needs two characters cannot be expressed here.
CharType String::char_uppercase(CharType p_char) {
	return case_to_upper(p_char);
}

CharType String::char_lowercase(CharType p_char) {
	return case_to_lower(p_char);
}
