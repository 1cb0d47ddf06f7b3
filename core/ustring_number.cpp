// Conversion between String and numbers: the lenient parsers, the real
// number reader, the formatters and the validity tests.

#include "core/ustring.h"

#include <cstdio>

// Reads integers and reals from text, writes them back as text, and tests whether a text has the
// form of a number or identifier. The integer readers gather an unsigned magnitude, keep the sign
// apart, test for overflow before taking each digit and join the two in apply_sign; an overflow is
// reported and answered with the nearest limit. Reals go through built_in_strtod, which stops by
// itself at the first character it cannot use, so the split functions can point it into the middle
// of a string. The parsers do not call the validity tests, so a caller that needs strict input has
// to run the test first.
static _FORCE_INLINE_ bool is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

static _FORCE_INLINE_ bool is_hex_digit(CharType c) {
	return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Applies the sign to a magnitude that may be one past the positive limit.
static _FORCE_INLINE_ int64_t apply_sign(uint64_t p_value, int p_sign) {
	// The subtraction is done unsigned because the magnitude 9223372036854775808 has no positive
	// int64_t form; wrapping it gives the bit pattern of INT64_MIN without signed overflow.
	return p_sign == 1 ? int64_t(p_value) : int64_t(uint64_t(0) - p_value);
}

static constexpr const char *OVERFLOW_INT32 = "Condition \"overflow\" is true. Returned: sign == 1 ? (2147483647) : (-2147483647-1)";
static constexpr const char *OVERFLOW_INT64 = "Condition \"overflow\" is true. Returned: sign == 1 ? (9223372036854775807L) : (-9223372036854775807L-1)";

// Whether one more decimal digit overflows the limit of the sign.
static _FORCE_INLINE_ bool decimal_overflows(uint64_t p_value, CharType p_digit, int p_sign, uint64_t p_tenth) {
	// p_tenth is the limit divided by 10. Both the 32-bit and the 64-bit limit end in 7 on the
	// positive side and 8 on the negative one, so the last digit decides. With 214748364 gathered,
	// a further "8" overflows for a positive number but gives exactly INT32_MIN for a negative
	// one.
	return p_value > p_tenth || (p_value == p_tenth && ((p_sign == 1 && p_digit > '7') || (p_sign == -1 && p_digit > '8')));
}

// Drops everything from the first "." and skips characters that are not digits instead of stopping
// at them: "12.9" gives 12 and "a1b2" also gives 12.
int String::to_int() const {
	if (length() == 0) {
		return 0;
	}
	int end = find(".", 0);
	if (end == -1) {
		end = length();
	}
	// Text that starts with "." has no integer part, so ".5" gives 0.
	if (end <= 0) {
		return 0;
	}
	const CharType *src = ptr();
	uint64_t value = 0;
	int sign = 1;
	for (int i = 0; i < end; i++) {
		CharType c = src[i];
		if (is_digit(c)) {
			// Tested before the multiplication, with the sign seen so far. The sign can no longer
			// change once the value is above 0, so the limit chosen here stays the right one.
			if (decimal_overflows(value, c, sign, 214748364)) {
				report_error("to_int", "core/ustring", __LINE__, OVERFLOW_INT32);
				return sign == 1 ? INT32_MAX : INT32_MIN;
			}
			value = value * 10 + uint64_t(c - '0');
		} else if (c == '-' && value == 0) {
			// Each "-" met while the value is still 0 flips the sign, so "--5" gives 5.
			sign = -sign;
		}
	}
	return int(apply_sign(value, sign));
}

// Works like to_int with the 64-bit limits; the overflow test gets INT64_MAX / 10.
int64_t String::to_int64() const {
	if (length() == 0) {
		return 0;
	}
	int end = find(".", 0);
	if (end == -1) {
		end = length();
	}
	if (end <= 0) {
		return 0;
	}
	const CharType *src = ptr();
	uint64_t value = 0;
	int sign = 1;
	for (int i = 0; i < end; i++) {
		CharType c = src[i];
		if (is_digit(c)) {
			if (decimal_overflows(value, c, sign, 922337203685477580ULL)) {
				report_error("to_int64", "core/ustring", __LINE__, OVERFLOW_INT64);
				return sign == 1 ? INT64_MAX : INT64_MIN;
			}
			value = value * 10 + uint64_t(c - '0');
		} else if (c == '-' && value == 0) {
			sign = -sign;
		}
	}
	return apply_sign(value, sign);
}

// Stricter than the member to_int: spaces are skipped, but another character that is neither a
// digit nor a leading "-" ends the number. "12 34" gives 1234, "12a4" gives 12.
int String::to_int(const char *p_str, int p_len) {
	if (!p_str || p_len == 0) {
		return 0;
	}
	int to = p_len;
	// A negative length means the text is measured here, up to its terminating 0 or the first ".".
	if (p_len < 0) {
		to = 0;
		while (p_str[to] != 0 && p_str[to] != '.') {
			to++;
		}
		if (to == 0) {
			return 0;
		}
	}
	uint64_t value = 0;
	int sign = 1;
	for (int i = 0; i < to; i++) {
		char c = p_str[i];
		if (c >= '0' && c <= '9') {
			if (decimal_overflows(value, c, sign, 214748364)) {
				report_error("to_int", "core/ustring", __LINE__, OVERFLOW_INT32);
				return sign == 1 ? INT32_MAX : INT32_MIN;
			}
			value = value * 10 + uint64_t(c - '0');
		} else if (c == '-' && value == 0) {
			sign = -sign;
		} else if (c != ' ') {
			// With an explicit length, this is also where a "." or a terminating 0 inside that
			// length ends the number.
			break;
		}
	}
	return int(apply_sign(value, sign));
}

// Skips ahead to the first digit or sign, then reads digits until something else follows:
// "ab-12px" gives -12. split_ints relies on p_len to keep the reading inside one piece, and a
// length of 0 gives 0.
int64_t String::to_int(const CharType *p_str, int p_len) {
	if (!p_str || p_len == 0 || p_str[0] == 0) {
		return 0;
	}
	// A negative length reads up to the terminating 0.
	int64_t limit = p_len < 0 ? INT64_MAX : p_len;
	int64_t i = 0;
	int sign = 1;
	while (i < limit && p_str[i] != 0) {
		CharType c = p_str[i];
		if (is_digit(c)) {
			break;
		}
		if (c == '-' || c == '+') {
			sign = c == '-' ? -1 : 1;
			i++;
			// A sign must touch its digit. "- 5" gives 0, and no later digit is looked for.
			if (i >= limit || !is_digit(p_str[i])) {
				return 0;
			}
			break;
		}
		i++;
	}
	uint64_t value = 0;
	// The terminating 0 is not a digit, so it ends this loop without a test of its own.
	while (i < limit && is_digit(p_str[i])) {
		CharType c = p_str[i];
		if (decimal_overflows(value, c, sign, 922337203685477580ULL)) {
			report_error("to_int", "core/ustring", __LINE__, "Method failed. Returning: sign == 1 ? (9223372036854775807L) : (-9223372036854775807L-1)");
			return sign == 1 ? INT64_MAX : INT64_MIN;
		}
		value = value * 10 + uint64_t(c - '0');
		i++;
	}
	return apply_sign(value, sign);
}

// Shared hexadecimal reader; p_bound is the largest value that may take
// another digit.
static int64_t parse_hex(const String &p_text, bool p_with_prefix, uint64_t p_bound, const char *p_function, const char *p_overflow, int64_t p_max, int64_t p_min) {
	int len = p_text.length();
	// The shortest prefixed number, such as "0x1", has three characters.
	if (len == 0 || (p_with_prefix && len < 3)) {
		return 0;
	}
	const CharType *s = p_text.ptr();
	int i = 0;
	int sign = 1;
	if (s[i] == '-') {
		sign = -1;
		i++;
	}
	if (p_with_prefix) {
		// Only a lower case "x" is taken as the prefix; the sign, if there is one, stands before
		// it.
		if (i + 1 >= len || s[i] != '0' || s[i + 1] != 'x') {
			return 0;
		}
		i += 2;
	}
	if (i >= len) {
		return 0;
	}
	uint64_t value = 0;
	for (; i < len; i++) {
		int digit = hex_digit_value(s[i]);
		// Unlike the decimal readers, one bad character makes the whole result 0 and drops the
		// digits already read.
		if (digit < 0) {
			return 0;
		}
		// The most negative value is one digit 0 past the bound.
		bool most_negative = sign == -1 && value == p_bound + 1 && digit == 0;
		// p_bound is the limit divided by 16. In 32 bits, 0x7FFFFFF may still take an F and become
		// 0x7FFFFFFF. For "-80000000" the value is 0x8000000, one past the bound, and the last 0
		// is let through to reach INT32_MIN; another digit after that is an overflow.
		if (value > p_bound && !most_negative) {
			report_error(p_function, "core/ustring", __LINE__, p_overflow);
			return sign == 1 ? p_max : p_min;
		}
		value = value * 16 + uint64_t(digit);
	}
	return apply_sign(value, sign);
}

// The 32-bit bound keeps the result within int, so the cast loses nothing.
int String::hex_to_int(bool p_with_prefix) const {
	return int(parse_hex(*this, p_with_prefix, 0x7FFFFFF, "hex_to_int", OVERFLOW_INT32, INT32_MAX, INT32_MIN));
}

int64_t String::hex_to_int64(bool p_with_prefix) const {
	return parse_hex(*this, p_with_prefix, 0x7FFFFFFFFFFFFFFULL, "hex_to_int64", OVERFLOW_INT64, INT64_MAX, INT64_MIN);
}

// Collects up to 18 digits as a whole number and then scales it by a power of ten. For "12.5e1"
// the digits are 125, the point contributes exponent -1 and the text +1, so the result is 125. The
// text must end in a 0 or another character that stops the reading. r_end, when given, receives
// the place where reading stopped.
double built_in_strtod(const CharType *p_string, const CharType **r_end) {
	static const int MAX_EXPONENT = 511;
	// Entry i is 10 to the power 2^i.
	static const double powers_of_10[] = { 10.0, 100.0, 1.0e4, 1.0e8, 1.0e16, 1.0e32, 1.0e64, 1.0e128, 1.0e256 };

	const CharType *p = p_string;
	while (*p == ' ' || *p == '\t' || *p == '\n') {
		p++;
	}
	bool negative = false;
	if (*p == '-') {
		negative = true;
		p++;
	} else if (*p == '+') {
		p++;
	}

	// Leading zeros carry no value: skip them, together with a "." that
	// only has zeros before the first significant digit, so that the 18
	// digits used are all significant.
	int skipped_zeros = 0;
	// Keeps the weight of the zeros skipped behind the ".". "0.0025" skips two of them, leaves the
	// digits 25 and gets the exponent 0 - 2 - 2 = -4.
	int64_t zero_shift = 0;
	bool point_skipped = false;
	while (*p == '0') {
		p++;
		skipped_zeros++;
	}
	if (*p == '.') {
		const CharType *q = p + 1;
		int zeros = 0;
		while (*q == '0') {
			q++;
			zeros++;
		}
		// Without a significant digit after the zeros, as in "0." or "0.00", the point is left for
		// the mantissa loop to consume.
		if (is_digit(*q)) {
			p = q;
			zero_shift = -int64_t(zeros);
			skipped_zeros += zeros;
			point_skipped = true;
		}
	}

	// Mantissa: digits with at most one "." among them.
	int decimal_point = point_skipped ? 0 : -1;
	int mantissa_size = 0;
	// The size counts the "." as well for now, because stepping back by it below must land on the
	// first character of the mantissa. It may be corrected only after that step.
	for (;; mantissa_size++) {
		CharType c = *p;
		if (!is_digit(c)) {
			if (c != '.' || decimal_point >= 0) {
				break;
			}
			decimal_point = mantissa_size;
		}
		p++;
	}
	const CharType *exponent_at = p;
	p -= mantissa_size;
	if (decimal_point < 0) {
		decimal_point = mantissa_size;
	} else if (!point_skipped) {
		mantissa_size -= 1; // the "." is not a digit
	}

	int64_t fraction_exponent;
	// Digits past the 18th are not read, but still count in the exponent: 22 digits without a
	// point give 22 - 18 = 4.
	if (mantissa_size > 18) {
		fraction_exponent = int64_t(decimal_point) - 18 + zero_shift;
		mantissa_size = 18;
	} else {
		fraction_exponent = int64_t(decimal_point) - mantissa_size + zero_shift;
	}

	// A lone "0" also has an empty mantissa, so the skipped zeros tell it from text without a
	// number. In the latter case r_end goes back to the very start, before blanks and sign.
	if (mantissa_size == 0 && skipped_zeros == 0) {
		if (r_end) {
			*r_end = p_string;
		}
		return negative ? -0.0 : 0.0;
	}

	// The digits are split over two ints because nine decimal digits fit in one. The last nine go
	// to low and those before them to high: 12345678901 becomes 12 and 345678901.
	int high = 0;
	for (; mantissa_size > 9; mantissa_size--) {
		CharType c = *p++;
		// There is at most one "." in the mantissa, so skipping once is enough.
		if (c == '.') {
			c = *p++;
		}
		high = 10 * high + (c - '0');
	}
	int low = 0;
	for (; mantissa_size > 0; mantissa_size--) {
		CharType c = *p++;
		if (c == '.') {
			c = *p++;
		}
		low = 10 * low + (c - '0');
	}
	double fraction = (1.0e9 * high) + low;

	p = exponent_at;
	int64_t exponent = 0;
	bool exponent_negative = false;
	if (*p == 'E' || *p == 'e') {
		p++;
		if (*p == '-') {
			exponent_negative = true;
			p++;
		} else if (*p == '+') {
			p++;
		}
		// An "e" without digits after it is not part of the number: "5em" gives 5 and r_end points
		// at the "e".
		if (!is_digit(*p)) {
			p = exponent_at;
		} else {
			while (is_digit(*p)) {
				// Past the clamp the value no longer matters; stop it growing
				// so any number of digits stays in range.
				if (exponent < 100000000) {
					exponent = exponent * 10 + (*p - '0');
				}
				p++;
			}
		}
	}
	exponent = exponent_negative ? fraction_exponent - exponent : fraction_exponent + exponent;
	// The scale is built from a positive exponent and divided by when the exponent was negative,
	// since 10 is exact in a double and 0.1 is not.
	if (exponent < 0) {
		exponent_negative = true;
		exponent = -exponent;
	} else {
		exponent_negative = false;
	}
	// 511 has nine bits, one for each entry of powers_of_10; a larger exponent would run past the
	// end of the table.
	if (exponent > MAX_EXPONENT) {
		exponent = MAX_EXPONENT;
		report_error("built_in_strtod", "core/ustring", __LINE__, "Exponent too high", "", ERROR_KIND_WARNING);
	}
	double scale = 1.0;
	// Each set bit of the exponent picks one entry. 5 is binary 101, so it takes 10 and 1.0e4 for
	// a scale of 1.0e5.
	for (const double *d = powers_of_10; exponent != 0; exponent >>= 1, d++) {
		if (exponent & 1) {
			scale *= *d;
		}
	}
	if (exponent_negative) {
		fraction /= scale;
	} else {
		fraction *= scale;
	}

	if (r_end) {
		*r_end = p;
	}
	return negative ? -fraction : fraction;
}

// Text after the number is ignored: "3.5px" gives 3.5.
double String::to_double() const {
	if (empty()) {
		return 0.0;
	}
	return built_in_strtod(char_ptr());
}

// Counts the digits first so that the string gets its exact size, then fills it from the end. The
// base limit comes from the digits 0-9 and a-z.
String String::from_int(int64_t p_num, int p_base) {
	ERR_FAIL_COND_V_MSG(p_base < 2 || p_base > 36, String(), "The base must lie between 2 and 36.");
	bool negative = p_num < 0;
	int64_t n = p_num;
	int chars = 0;
	// Runs at least once, so that 0 gets a digit.
	do {
		n /= p_base;
		chars++;
	} while (n);
	if (negative) {
		chars++;
	}
	String s;
	if (s.resize(chars + 1) != OK) {
		return s;
	}
	CharType *c = s.ptrw();
	c[chars] = 0;
	n = p_num;
	do {
		// n stays negative and only the remainder loses its sign, because INT64_MIN cannot be
		// negated. -255 in base 16 yields the remainders -15 and -15, written as "-ff".
		int digit = int(ABS(n % p_base));
		c[--chars] = CharType(digit < 10 ? '0' + digit : 'a' + digit - 10);
		n /= p_base;
	} while (n);
	if (negative) {
		c[0] = '-';
	}
	return s;
}

// Has its own loop because values above INT64_MAX would not survive the trip through from_int.
String String::from_uint(uint64_t p_num) {
	uint64_t n = p_num;
	int chars = 0;
	do {
		n /= 10;
		chars++;
	} while (n);
	String s;
	if (s.resize(chars + 1) != OK) {
		return s;
	}
	CharType *c = s.ptrw();
	c[chars] = 0;
	n = p_num;
	do {
		c[--chars] = CharType('0' + int(n % 10));
		n /= 10;
	} while (n);
	return s;
}

String int_to_string(int64_t p_num) {
	return String::from_int(p_num, 10);
}

String String::from_real(double p_num, int p_decimals) {
	char format[16];
	// A negative count selects the default of printf, six decimals.
	if (p_decimals < 0) {
		snprintf(format, sizeof(format), "%%lf");
	} else {
		// The doubled "%" leaves one behind, so 3 decimals build the format "%.3lf".
		snprintf(format, sizeof(format), "%%.%dlf", MIN(p_decimals, int(MAX_DECIMALS)));
	}
	// Large magnitudes print every integer digit (up to 309 of them) before
	// the decimals; the buffer holds the longest such text, so nothing is cut.
	char buf[512];
	int printed = snprintf(buf, sizeof(buf), format, p_num);
	if (printed < 0) {
		return String();
	}
	int len = MIN(printed, int(sizeof(buf)) - 1);
	// Zeros are cut only behind a point: "2.500000" becomes "2.5" and "3.000000" becomes "3",
	// while "100" must keep its zeros.
	if (memchr(buf, '.', size_t(len))) {
		while (len > 1 && buf[len - 1] == '0') {
			len--;
		}
		if (len > 1 && buf[len - 1] == '.') {
			len--;
		}
	}
	buf[len] = 0;
	return String(buf);
}

// Prints six significant digits and switches to an exponent when needed: 1234567 gives
// "1.23457e+06".
String String::num_general(double p_num) {
	char buf[256];
	snprintf(buf, sizeof(buf), "%lg", p_num);
	return String(buf);
}

// Gives the text exactly p_digits decimals by cutting or by adding zeros, without rounding. With
// 2, "1.239" becomes "1.23" and "5" becomes "5.00"; 0 or less removes the point too.
String String::pad_decimals(int p_digits) const {
	String s = *this;
	int c = s.find(".", 0);
	if (c == -1) {
		if (p_digits <= 0) {
			return s;
		}
		s += ".";
		c = s.length() - 1;
	} else if (p_digits <= 0) {
		return s.substr(0, c);
	}
	int decimals = s.length() - (c + 1);
	if (decimals > p_digits) {
		return s.substr(0, c + 1 + p_digits);
	}
	int missing = p_digits - decimals;
	if (missing == 0) {
		return s;
	}
	int len = s.length();
	// Added in 64 bits, as the int sum itself could overflow.
	ERR_FAIL_COND_V_MSG(int64_t(len) + missing >= INT32_MAX, s, "Text is too long for a string.");
	if (s.resize(len + missing + 1) != OK) {
		return *this;
	}
	CharType *w = s.ptrw();
	for (int i = 0; i < missing; i++) {
		w[len + i] = '0';
	}
	w[len + missing] = 0;
	return s;
}

// Pads the integer part only, between the sign and the first digit: "-7.5" with 3 becomes
// "-007.5". Text without a digit before the "." comes back as it is.
String String::pad_zeros(int p_digits) const {
	int end = find(".", 0);
	if (end == -1) {
		end = length();
	}
	if (end == 0) {
		return *this; // empty, or "." first
	}
	const CharType *src = ptr();
	int begin = 0;
	while (begin < end && !is_digit(src[begin])) {
		begin++;
	}
	if (begin >= end) {
		return *this;
	}
	int missing = p_digits - (end - begin);
	if (missing <= 0) {
		return *this;
	}
	int len = length();
	ERR_FAIL_COND_V_MSG(int64_t(len) + missing >= INT32_MAX, *this, "Text is too long for a string.");
	String s;
	if (s.resize(len + missing + 1) != OK) {
		return *this;
	}
	CharType *w = s.ptrw();
	memcpy(w, src, size_t(begin) * sizeof(CharType));
	for (int i = 0; i < missing; i++) {
		w[begin + i] = '0';
	}
	memcpy(w + begin + missing, src + begin, size_t(len - begin) * sizeof(CharType));
	w[len + missing] = 0;
	return s;
}

// Tests the form and not the range, so a text that passes can still overflow in to_int.
bool String::is_valid_integer() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *src = ptr();
	int from = (src[0] == '+' || src[0] == '-') ? 1 : 0;
	if (from == len) {
		return false;
	}
	for (int i = from; i < len; i++) {
		if (!is_digit(src[i])) {
			return false;
		}
	}
	return true;
}

// One pass with flags for what has been seen. Digits are needed before the "e", and either side of
// the point may be empty, so "1." and ".5" pass. Only a lower case "e" is accepted.
bool String::is_valid_float() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *src = ptr();
	int from = (src[0] == '+' || src[0] == '-') ? 1 : 0;
	if (from == len) {
		return false;
	}
	bool exponent = false;
	bool period = false;
	bool exponent_sign = false;
	bool exponent_digits = false;
	bool mantissa_digits = false;
	for (int i = from; i < len; i++) {
		CharType c = src[i];
		if (is_digit(c)) {
			if (exponent) {
				exponent_digits = true;
			} else {
				mantissa_digits = true;
			}
		} else if (c == 'e') {
			if (!mantissa_digits || exponent) {
				return false;
			}
			exponent = true;
		} else if (c == '.') {
			if (exponent || period) {
				return false;
			}
			period = true;
		} else if (c == '+' || c == '-') {
			// Behind the first character, a sign may stand only once, between the "e" and the
			// exponent's digits.
			if (!exponent || exponent_sign || exponent_digits) {
				return false;
			}
			exponent_sign = true;
		} else {
			return false;
		}
	}
	// Turns down text such as "." that has passed each check without a digit.
	return mantissa_digits;
}

bool String::is_valid_hex_number(bool p_with_prefix) const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *src = ptr();
	// A single character has to be a digit itself, since a lone sign is no number and a prefix
	// does not fit.
	if (len == 1) {
		return is_hex_digit(src[0]) && !p_with_prefix;
	}
	int from = (src[0] == '+' || src[0] == '-') ? 1 : 0;
	if (p_with_prefix) {
		if (len <= 2 || from + 1 >= len || src[from] != '0' || src[from + 1] != 'x') {
			return false;
		}
		from += 2;
	}
	for (int i = from; i < len; i++) {
		if (!is_hex_digit(src[i])) {
			return false;
		}
	}
	return true;
}

// Accepts ASCII letters, digits and "_" only, with no digit in front.
bool String::is_valid_identifier() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *src = ptr();
	if (is_digit(src[0])) {
		return false;
	}
	for (int i = 0; i < len; i++) {
		CharType c = src[i];
		bool valid = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_';
		if (!valid) {
			return false;
		}
	}
	return true;
}

// Walks the pieces between delimiters the way split does and hands each
// piece's bounds to p_read.
template <class F>
static void for_each_piece(const String &p_text, const String &p_delimiter, bool p_allow_empty, F p_read) {
	int len = p_text.length();
	int delimiter_len = p_delimiter.length();
	int from = 0;
	while (true) {
		// find gives -1 for an empty delimiter, so such a call sees the whole text as one piece.
		int end = p_text.find(p_delimiter, from);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			if (!p_read(from, end)) {
				return;
			}
		}
		// A delimiter that was found starts before len, so this is true only for the last piece.
		// Text ending in a delimiter gets one more round with an empty piece: "a," gives [0, 1)
		// and [2, 2).
		if (end == len) {
			return;
		}
		from = end + delimiter_len;
	}
}

// Like for_each_piece, but any of several delimiters ends a piece. Where two match at the same
// place, find_any picks the one listed first, and its length decides where the next piece starts.
template <class F>
static void for_each_piece_any(const String &p_text, const Vector<String> &p_delimiters, bool p_allow_empty, F p_read) {
	// An empty delimiter would be found again at the same place forever, so
	// it never separates anything.
	Vector<String> delimiters;
	for (int i = 0; i < p_delimiters.size(); i++) {
		if (!p_delimiters[i].empty()) {
			delimiters.push_back(p_delimiters[i]);
		}
	}
	int len = p_text.length();
	int from = 0;
	while (true) {
		int key = -1;
		int end = p_text.find_any(delimiters, from, &key);
		int delimiter_len = 0;
		if (end < 0) {
			end = len;
		} else {
			delimiter_len = delimiters[key].length();
		}
		if (p_allow_empty || end > from) {
			if (!p_read(from, end)) {
				return;
			}
		}
		if (end == len) {
			return;
		}
		from = end + delimiter_len;
	}
}

// The end of a piece is not passed on, as the real reader stops at the delimiter when that cannot
// belong to a number: "1.5,2" with "," gives 1.5 and 2.
Vector<float> String::split_floats(const String &p_delimiter, bool p_allow_empty) const {
	Vector<float> ret;
	const CharType *src = char_ptr();
	for_each_piece(*this, p_delimiter, p_allow_empty, [&](int p_from, int) {
		// push_back returns nonzero on failure, which turns into false here and ends the walk with
		// the values gathered so far.
		return !ret.push_back(float(built_in_strtod(src + p_from)));
	});
	return ret;
}

// Passes each piece's length, so an empty or wordy piece counts as 0: "1,a,3" gives 1, 0, 3.
Vector<int> String::split_ints(const String &p_delimiter, bool p_allow_empty) const {
	Vector<int> ret;
	const CharType *src = char_ptr();
	for_each_piece(*this, p_delimiter, p_allow_empty, [&](int p_from, int p_end) {
		return !ret.push_back(int(to_int(src + p_from, p_end - p_from)));
	});
	return ret;
}

Vector<float> String::split_floats_any(const Vector<String> &p_delimiters, bool p_allow_empty) const {
	Vector<float> ret;
	const CharType *src = char_ptr();
	for_each_piece_any(*this, p_delimiters, p_allow_empty, [&](int p_from, int) {
		return !ret.push_back(float(built_in_strtod(src + p_from)));
	});
	return ret;
}

Vector<int> String::split_ints_any(const Vector<String> &p_delimiters, bool p_allow_empty) const {
	Vector<int> ret;
	const CharType *src = char_ptr();
	for_each_piece_any(*this, p_delimiters, p_allow_empty, [&](int p_from, int p_end) {
		return !ret.push_back(int(to_int(src + p_from, p_end - p_from)));
	});
	return ret;
}
