/*
 * Checks the conversions between String and numbers in both directions: parsing integers,
 * hexadecimal and reals, formatting them back, padding, validity tests and splitting into number
 * lists. Most tests walk a table of inputs and expected results. Where a conversion can overflow
 * or reject its input, the test holds a QuietReports and a ReportCapture while the call runs, then
 * reads how many reports arrived and what the last one said. The clamped return value and the
 * report are checked together, because callers get a plausible number even when the input did not
 * fit.
 */
#include "core/ustring.h"

#include "test_ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The whole text of the report is compared, including the condition and the returned expression
// with its parentheses. Rewording the failing check in the conversion breaks these tests even if
// the value returned stays the same.
const char *OVERFLOW_INT32 = "Condition \"overflow\" is true. Returned: sign == 1 ? (2147483647) : (-2147483647-1)";
const char *OVERFLOW_INT64 = "Condition \"overflow\" is true. Returned: sign == 1 ? (9223372036854775807L) : (-9223372036854775807L-1)";

TEST(StringNumber, ToInt) {
	struct Case {
		const char *text;
		int value;
		bool overflow;
	};
	// The limits come in pairs: 2147483647 fits and 2147483648 clamps with a report, while on the
	// negative side -2147483648 still fits. A point ends the reading, so 3.9 gives 3 and .5 gives
	// 0, but letters are passed over, so 12a34 gives 1234. A minus sign after a digit has no
	// effect, so 1-2 gives 12. Text without digits gives 0 and no report.
	const Case cases[] = {
		{ "2147483647", 2147483647, false },
		{ "2147483648", 2147483647, true },
		{ "-2147483648", -2147483647 - 1, false },
		{ "-2147483649", -2147483647 - 1, true },
		{ ".5", 0, false },
		{ "abc", 0, false },
		{ "", 0, false },
		{ "12a34", 1234, false },
		{ "--5", 5, false },
		{ "1-2", 12, false },
		{ "+7", 7, false },
		{ "3.9", 3, false },
	};
	QuietReports quiet;
	for (const Case &c : cases) {
		// A fresh capture for each row makes the count belong to that row alone. The count is
		// asserted before last() is read, since a row that reported nothing has no last report to
		// look at.
		ReportCapture capture;
		EXPECT_EQ(String(c.text).to_int(), c.value) << c.text;
		ASSERT_EQ(capture.count(), c.overflow ? 1u : 0u) << c.text;
		if (c.overflow) {
			EXPECT_EQ(capture.last().function, "to_int");
			EXPECT_EQ(capture.last().file, "core/ustring");
			EXPECT_EQ(capture.last().error, OVERFLOW_INT32);
			EXPECT_EQ(capture.last().kind, ERROR_KIND_ERROR);
		}
	}
}

TEST(StringNumber, ToInt64) {
	QuietReports quiet;
	// One capture serves the whole test, so the zero count further down proves that both exact
	// limits are read without a report. The order matters: the overflowing inputs must come after
	// that check.
	ReportCapture capture;
	EXPECT_EQ(String("9223372036854775807").to_int64(), INT64_MAX);
	EXPECT_EQ(String("-9223372036854775808").to_int64(), INT64_MIN);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(String("9223372036854775808").to_int64(), INT64_MAX);
	EXPECT_EQ(capture.last().function, "to_int64");
	EXPECT_EQ(capture.last().error, OVERFLOW_INT64);
	EXPECT_EQ(String("-99999999999999999999").to_int64(), INT64_MIN);
	EXPECT_EQ(String("12.7").to_int64(), 12);
}

// The static forms read a character range and follow other rules than the member to_int. The
// narrow form passes over a space but stops at a sign that follows a digit, so 5-3 gives 5 where
// the member would go on. It clamps to 32 bits, whereas the wide form clamps to 64.
TEST(StringNumber, ToIntOfRanges) {
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(String::to_int("12 34"), 1234);
	EXPECT_EQ(String::to_int("+5"), 0);
	EXPECT_EQ(String::to_int("5-3"), 5);
	EXPECT_EQ(String::to_int("-42.9"), -42);
	EXPECT_EQ(String::to_int(".5"), 0);
	// The second argument limits how many characters are read: 2 of 123 gives 12, and 0 gives 0.
	EXPECT_EQ(String::to_int("123", 2), 12);
	EXPECT_EQ(String::to_int("123", 0), 0);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(String::to_int("3000000000"), 2147483647);
	EXPECT_EQ(capture.last().error, OVERFLOW_INT32);

	// The wide form skips leading characters until a number starts and stops at the first
	// non-digit after it, so x-42y gives -42. A sign must be followed directly by a digit, which
	// is why the spaced minus gives 0.
	EXPECT_EQ(String::to_int(L"x-42y", 5), -42);
	EXPECT_EQ(String::to_int(L"- 5", 3), 0);
	EXPECT_EQ(String::to_int(L"+8", 2), 8);
	EXPECT_EQ(String::to_int(L"1234", 2), 12);
	// The terminator ends the reading even when the stated length is larger than the text.
	EXPECT_EQ(String::to_int(L"", 4), 0);
	EXPECT_EQ(String::to_int(L"77", 0), 0);
	// Twenty characters are the sign and 19 digits, which is exactly INT64_MIN. The count
	// therefore stays at 1, left over from the narrow overflow above, and moves to 2 only with the
	// positive value one past the maximum.
	EXPECT_EQ(String::to_int(L"-9223372036854775808", 20), INT64_MIN);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(String::to_int(L"9223372036854775808", 19), INT64_MAX);
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().function, "to_int");
	EXPECT_EQ(capture.last().error, "Method failed. Returning: sign == 1 ? (9223372036854775807L) : (-9223372036854775807L-1)");
}

TEST(StringNumber, HexToInt) {
	struct Case {
		const char *text;
		bool prefix;
		int value;
		bool overflow;
	};
	// With prefix set, 0x in lower case must follow the optional minus; without it, the x is an
	// invalid digit. A single invalid character turns the whole result into 0 instead of keeping
	// what was read, so fg gives 0 and not 15. Such input is not reported; only overflow is, as
	// with 80000000, one past 7fffffff.
	const Case cases[] = {
		{ "ff", false, 255, false },
		{ "-ff", false, -255, false },
		{ "0xff", true, 255, false },
		{ "0xff", false, 0, false },
		{ "-0xFf", true, -255, false },
		{ "0Xff", true, 0, false },
		{ "ff", true, 0, false },
		{ "0x", true, 0, false },
		{ "-", false, 0, false },
		{ "fg", false, 0, false },
		{ "+1", false, 0, false },
		{ "7fffffff", false, 2147483647, false },
		{ "80000000", false, 2147483647, true },
		{ "-80000000", false, -2147483647 - 1, false },
		{ "-80000001", false, -2147483647 - 1, true },
		{ "", false, 0, false },
	};
	QuietReports quiet;
	for (const Case &c : cases) {
		ReportCapture capture;
		EXPECT_EQ(String(c.text).hex_to_int(c.prefix), c.value) << c.text;
		ASSERT_EQ(capture.count(), c.overflow ? 1u : 0u) << c.text;
		if (c.overflow) {
			EXPECT_EQ(capture.last().function, "hex_to_int");
			EXPECT_EQ(capture.last().error, OVERFLOW_INT32);
		}
	}
	ReportCapture capture;
	EXPECT_EQ(String("7fffffffffffffff").hex_to_int64(false), INT64_MAX);
	EXPECT_EQ(String("-0x8000000000000000").hex_to_int64(true), INT64_MIN);
	EXPECT_EQ(String("").hex_to_int64(true), 0);
	EXPECT_EQ(capture.count(), 0u);
	// Seventeen hexadecimal digits make 2 to the power of 64, too large for 64 bits, so the result
	// clamps to the maximum.
	EXPECT_EQ(String("10000000000000000").hex_to_int64(false), INT64_MAX);
	EXPECT_EQ(capture.last().function, "hex_to_int64");
	EXPECT_EQ(capture.last().error, OVERFLOW_INT64);
}

TEST(StringNumber, BuiltInStrtod) {
	struct Case {
		const wchar_t *text;
		double value;
		int end;
	};
	// The last column is how many characters were consumed. An exponent without digits is given
	// back, so 1e ends after 1. If no digit is found at all, the end returns to the very start,
	// before any skipped spaces or sign. Digits dropped for precision still count as consumed,
	// hence 21 for the long integer.
	const Case cases[] = {
		{ L"  1.5e3", 1500.0, 7 },
		{ L"1e", 1.0, 1 },
		{ L".", 0.0, 0 },
		{ L"  -x", 0.0, 0 },
		{ L"-2.5x", -2.5, 4 },
		{ L"+.25", 0.25, 4 },
		{ L"\n\t7", 7.0, 3 },
		{ L"1E-2", 0.01, 4 },
		{ L"1e+2", 100.0, 4 },
		{ L"3.", 3.0, 2 },
		{ L"\r5", 0.0, 0 },										   // only tab, line feed and space are skipped
		{ L"123456789012345678999", 123456789012345678000.0, 21 }, // digits past 18 are dropped
		{ L"0", 0.0, 1 },
		{ L"0.", 0.0, 2 },
		{ L"0.0e5", 0.0, 5 },
		{ L"0.5", 0.5, 3 },
		{ L"00.005", 0.005, 6 },
		{ L"0100", 100.0, 4 },
		// Leading zeros are not among the 18 digits used.
		{ L"0.000000000000000000001234", 1.234e-21, 26 },
		{ L"-000.0000000000000000000000012345678901234567891", -1.2345678901234567e-24, 48 },
	};
	for (const Case &c : cases) {
		const CharType *end = nullptr;
		double v = built_in_strtod(c.text, &end);
		EXPECT_DOUBLE_EQ(v, c.value) << std::wstring(c.text).size();
		// The end pointer is turned into an offset from the start of the text, which also shows
		// that it points into the caller's buffer.
		EXPECT_EQ(end - c.text, c.end) << c.value;
	}
}

TEST(StringNumber, BuiltInStrtodClampsExponent) {
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_TRUE(std::isinf(built_in_strtod(L"1e600")));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "built_in_strtod");
	EXPECT_EQ(capture.last().file, "core/ustring");
	EXPECT_EQ(capture.last().error, "Exponent too high");
	EXPECT_EQ(capture.last().message, "");
	EXPECT_EQ(capture.last().kind, ERROR_KIND_WARNING);
	// Underflow gives zero but is reported like overflow. Together with the next input it accounts
	// for the count of 3 below: one report for each of the three exponents out of range.
	EXPECT_EQ(built_in_strtod(L"1e-600"), 0.0);
	// However many digits the exponent has.
	const CharType *end = nullptr;
	EXPECT_EQ(built_in_strtod(L"2e-99999999999999999999999", &end), 0.0);
	// Reaching the terminator shows that all the exponent digits were consumed, although the value
	// was clamped long before the last one.
	EXPECT_EQ(*end, 0);
	EXPECT_EQ(capture.count(), 3u);
	// Comparing the result with itself holds for infinity but fails for NaN, so this rules out a
	// NaN near the clamping limit.
	EXPECT_EQ(built_in_strtod(L"1e511"), built_in_strtod(L"1e511"));
}

TEST(StringNumber, ToDouble) {
	EXPECT_EQ(String().to_double(), 0.0);
	EXPECT_DOUBLE_EQ(String("3.25abc").to_double(), 3.25);
	EXPECT_DOUBLE_EQ(String("-1e3").to_double(), -1000.0);
}

TEST(StringNumber, FromInt) {
	EXPECT_EQ(String::from_int(255, 16), String("ff"));
	EXPECT_EQ(String::from_int(-255, 2), String("-11111111"));
	// The magnitude of INT64_MIN does not fit in a signed 64-bit integer, so a conversion that
	// simply negates its argument would go wrong here.
	EXPECT_EQ(String::from_int(INT64_MIN, 10), String("-9223372036854775808"));
	EXPECT_EQ(String::from_int(INT64_MAX), String("9223372036854775807"));
	EXPECT_EQ(String::from_int(0), String("0"));
	EXPECT_EQ(String::from_int(35, 36), String("z"));
	EXPECT_EQ(int_to_string(-7), String("-7"));
	EXPECT_EQ(String::from_uint(UINT64_MAX), String("18446744073709551615"));
	EXPECT_EQ(String::from_uint(0), String("0"));
	QuietReports quiet;
	ReportCapture capture;
	// Base 1 is refused with an empty string and one report. The capture starts just before this
	// call, so the count covers nothing else.
	EXPECT_EQ(String::from_int(5, 1), String());
	EXPECT_EQ(capture.count(), 1u);
}

TEST(StringNumber, FromReal) {
	// Trailing zeros of the decimals go, and the point with them, but zeros of the integer part
	// must stay: 2.0 becomes 2 and 100.0 remains 100. A value that rounds to zero keeps its sign,
	// which is why -0.0000001 becomes -0.
	EXPECT_EQ(String::num(1.5), String("1.5"));
	EXPECT_EQ(String::num(2.0), String("2"));
	EXPECT_EQ(String::num(100.0), String("100"));
	EXPECT_EQ(String::num(0.1), String("0.1"));
	EXPECT_EQ(String::num(-0.0000001), String("-0"));
	EXPECT_EQ(String::num(0.0), String("0"));
	EXPECT_EQ(String::from_real(1.23456789, 3), String("1.235"));
	EXPECT_EQ(String::from_real(3.14159, 2), String("3.14"));
	EXPECT_EQ(String::from_real(10, 0), String("10"));
	EXPECT_EQ(String::from_real(1.0 / 3.0, 40), String("0.3333333333333333")); // capped at 16
	EXPECT_EQ(String::num(INFINITY), String("inf"));
}

TEST(StringNumber, FromRealKeepsEveryDigitOfLargeValues) {
	// 1e300 has 301 integer digits: the whole text must survive.
	String big = String::num(1e300);
	EXPECT_EQ(big.length(), 301);
	EXPECT_EQ(big, String("1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"));
	String most = String::from_real(-1.7976931348623157e308, 16);
	// Before trimming, the text has a sign, 309 digits, a point and 16 decimals: 327 characters. A
	// buffer sized for ordinary values would cut it.
	EXPECT_EQ(most.length(), 310); // sign, 309 digits, the zeros of the decimals removed
	EXPECT_TRUE(most.begins_with("-17976931348623157"));
	EXPECT_DOUBLE_EQ(most.to_double(), -1.7976931348623157e308);
}

TEST(StringNumber, NumGeneral) {
	// Six significant digits are kept, so 1234567 is rounded to 1.23457 with an exponent.
	EXPECT_EQ(String::num_general(1234567.0), String("1.23457e+06"));
	EXPECT_EQ(String::num_general(0.5), String("0.5"));
}

TEST(StringNumber, Padding) {
	struct Case {
		const char *text;
		int digits;
		const char *decimals;
		const char *zeros;
	};
	// Both functions run on every row with the same digit count. Extra decimals are cut, not
	// rounded: 5.75 with 0 gives 5. pad_zeros counts the digits before the point and puts zeros
	// after the sign, so -7.5 with 2 gives -07.5. Text without leading digits, such as .5 or ab,
	// is left alone by pad_zeros, and a count of -1 changes nothing.
	const Case cases[] = {
		{ "1.23456", 2, "1.23", "01.23456" },
		{ "1.2", 3, "1.200", "001.2" },
		{ "5", 2, "5.00", "05" },
		{ "5.75", 0, "5", "5.75" },
		{ "7", 3, "7.000", "007" },
		{ "-7.5", 2, "-7.50", "-07.5" },
		{ "1234", 2, "1234.00", "1234" },
		{ "5", -1, "5", "5" },
		{ "", 2, ".00", "" },
		{ ".5", 2, ".50", ".5" },
		{ "ab", 3, "ab.000", "ab" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).pad_decimals(c.digits), String(c.decimals)) << c.text << " " << c.digits;
		EXPECT_EQ(String(c.text).pad_zeros(c.digits), String(c.zeros)) << c.text << " " << c.digits;
	}
}

TEST(StringNumber, ValidityTests) {
	struct Case {
		const char *text;
		bool integer;
		bool real;
		bool hex;
		bool hex_prefixed;
		bool identifier;
	};
	// The letter e is both an exponent mark and a hexadecimal digit, so -1e5 passes as real and as
	// hex, while 1e-5 is real only because of its inner sign. The exponent mark must be lower
	// case: 1E5 is not accepted as real. An identifier may contain digits but not start with one.
	const Case cases[] = {
		{ "+5", true, true, true, false, false },
		{ "-", false, false, false, false, false },
		{ "5a", false, false, true, false, false },
		{ "", false, false, false, false, false },
		{ "1.5", false, true, false, false, false },
		{ ".5", false, true, false, false, false },
		{ "5.", false, true, false, false, false },
		{ "-1e5", false, true, true, false, false },
		{ "1e-5", false, true, false, false, false },
		{ "1e", false, true, true, false, false },
		{ "1e+", false, true, false, false, false },
		{ "1E5", false, false, true, false, false },
		{ ".", false, false, false, false, false },
		{ "e5", false, false, true, false, true },
		{ "1.2.3", false, false, false, false, false },
		{ "1e5.0", false, false, false, false, false },
		{ "0xff", false, false, false, true, false },
		{ "-0x", false, false, false, true, false },
		{ "0x", false, false, false, false, false },
		{ "f", false, false, true, false, true },
		{ "_a1", false, false, false, false, true },
		{ "1a", false, false, true, false, false },
		{ "a-b", false, false, false, false, false },
	};
	for (const Case &c : cases) {
		String s(c.text);
		EXPECT_EQ(s.is_valid_integer(), c.integer) << c.text;
		EXPECT_EQ(s.is_valid_float(), c.real) << c.text;
		EXPECT_EQ(s.is_valid_hex_number(false), c.hex) << c.text;
		EXPECT_EQ(s.is_valid_hex_number(true), c.hex_prefixed) << c.text;
		EXPECT_EQ(s.is_valid_identifier(), c.identifier) << c.text;
	}
}

// Each number is read from the start of its piece through the rest of the text, not from a copy
// cut at the delimiter. For 1.5.2 split at the point, the pieces start at 0, 2 and 4, and reading
// there gives 1.5, 5.2 and 2.
TEST(StringNumber, SplitNumbers) {
	EXPECT_EQ(String("1.5,2,,-3").split_floats(String(","), false), (Vector<float>{ 1.5f, 2.0f, -3.0f }));
	EXPECT_EQ(String("1.5,2,,-3").split_floats(String(",")), (Vector<float>{ 1.5f, 2.0f, 0.0f, -3.0f }));
	// The reading may run past a delimiter that can be part of a number.
	EXPECT_EQ(String("1.5.2").split_floats(String(".")), (Vector<float>{ 1.5f, 5.2f, 2.0f }));
	EXPECT_EQ(String("10 20 x5").split_ints(String(" ")), (Vector<int>{ 10, 20, 5 }));
	EXPECT_EQ(String("1,23").split_ints(String(",")), (Vector<int>{ 1, 23 }));
	EXPECT_TRUE(String().split_ints(String(","), false).empty());

	Vector<String> delimiters = strings({ ",", ";" });
	EXPECT_EQ(String("1;2,3").split_ints_any(delimiters), (Vector<int>{ 1, 2, 3 }));
	// Two separators in a row and one at the end each enclose an empty piece. These are dropped
	// here and become 0 when empty pieces are allowed, as in the next check.
	EXPECT_EQ(String("1;;2,").split_floats_any(delimiters, false), (Vector<float>{ 1.0f, 2.0f }));
	EXPECT_EQ(String("1;;2,").split_floats_any(delimiters, true), (Vector<float>{ 1.0f, 0.0f, 2.0f, 0.0f }));
	// An empty delimiter separates nothing and does not stall the split.
	EXPECT_EQ(String("4,5").split_ints_any(strings({ "", "," })), (Vector<int>{ 4, 5 }));
	EXPECT_EQ(String("45").split_ints_any(strings({ "" })), (Vector<int>{ 45 }));
}

} // namespace
