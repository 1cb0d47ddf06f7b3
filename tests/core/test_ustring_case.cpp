/*
 * Checks the String methods that build or rewrite text: integers to text, padding, enclosing, case
 * conversion, splitting of names into words and replacement that ignores case. Most tests compare
 * a returned string with the expected one, often from a table of cases. Refused input is checked
 * twice, by the value returned and by the number of reports a ReportCapture counted. Source
 * strings must stay as they were, since their blocks can be shared.
 */
#include "core/ustring.h"

#include "test_ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Characters above 127 have to be given as codes, because a byte such as 0xE9 in a narrow literal
// would widen to -23 and find no case pair.
String from_codes(std::initializer_list<CharType> p_codes) {
	String s;
	for (CharType c : p_codes) {
		s += c;
	}
	return s;
}

TEST(StringCase, FromInt64) {
	struct Case {
		int64_t value;
		int base;
		bool capitalize;
		const char *text;
	};
	// INT64_MIN is the hard case, since its magnitude 2^63 does not fit in an int64_t and cannot
	// be had by plain negation. In base 2 it also gives the longest result: 64 digits and the
	// sign, 65 characters.
	const Case cases[] = {
		{ 0, 10, false, "0" },
		{ 5, 10, false, "5" },
		{ -255, 16, false, "-ff" },
		{ -255, 16, true, "-FF" },
		{ 255, 2, false, "11111111" },
		{ 35, 36, true, "Z" },
		{ INT64_MAX, 10, false, "9223372036854775807" },
		{ INT64_MIN, 10, false, "-9223372036854775808" },
		{ INT64_MIN, 16, false, "-8000000000000000" },
		{ INT64_MIN, 2, false, "-1000000000000000000000000000000000000000000000000000000000000000" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String::from_int64(c.value, c.base, c.capitalize), String(c.text)) << c.text;
	}
}

TEST(StringCase, FromInt64RefusesBadBase) {
	QuietReports quiet;
	// Bases 2 to 36 are valid, 36 being the last with enough digits and letters, so 1 and 37 probe
	// just outside both ends.
	for (int base : { -1, 0, 1, 37 }) {
		// A new capture in each pass makes the expected count 1 for every base instead of a
		// running total.
		ReportCapture capture;
		EXPECT_EQ(String::from_int64(10, base), String()) << base;
		EXPECT_EQ(capture.count(), 1u) << base;
	}
}

TEST(StringCase, Padding) {
	EXPECT_EQ(String("42").pad_left(5, "0"), String("00042"));
	EXPECT_EQ(String("42").pad_right(5), String("42   "));
	// The pad text is added whole once per missing character.
	EXPECT_EQ(String("a").pad_left(3, "xy"), String("xyxya"));
	// Two characters are missing, so "xy" is added twice and the result has 5 characters, more
	// than the 3 asked for.
	EXPECT_EQ(String("a").pad_right(3, "xy"), String("axyxy"));
	EXPECT_EQ(String("").pad_left(2, "-"), String("--"));
	// Long enough, empty pad, negative length: unchanged.
	EXPECT_EQ(String("abcdef").pad_left(3, "0"), String("abcdef"));
	// An empty pad can never close the gap, so it has to be caught before any repeating.
	EXPECT_EQ(String("ab").pad_right(5, ""), String("ab"));
	EXPECT_EQ(String("ab").pad_left(-4, "0"), String("ab"));
}

TEST(StringCase, PaddingPastTheLimitIsRefused) {
	QuietReports quiet;
	ReportCapture capture;
	String s("ab");
	// 2147483645 missing characters times 10 exceeds a 32-bit int, so the final length must be
	// worked out in a wider type before anything is allocated. Each call returns the text
	// unchanged and makes one report.
	EXPECT_EQ(s.pad_left(INT32_MAX, "0123456789"), s);
	EXPECT_EQ(s.pad_right(INT32_MAX, "0123456789"), s);
	EXPECT_EQ(capture.count(), 2u);
}

TEST(StringCase, Enclose) {
	EXPECT_EQ(String("x").enclose("\""), String("\"x\""));
	EXPECT_EQ(String("").enclose("ab"), String("abab"));
	EXPECT_EQ(String("x").enclose(""), String("x"));
}

TEST(StringCase, UpperAndLower) {
	EXPECT_EQ(String("Hello, World 1").to_upper(), String("HELLO, WORLD 1"));
	EXPECT_EQ(String("Hello, World 1").to_lower(), String("hello, world 1"));
	EXPECT_EQ(String().to_upper(), String());
	// 0xE9 and 0xC9 are a pair outside ASCII, so the conversion has to use the case tables and not
	// an ASCII offset.
	EXPECT_EQ(from_codes({ 0x00E9, 'a' }).to_upper(), from_codes({ 0x00C9, 'A' }));
	EXPECT_EQ(from_codes({ 0x00C9, 0x0391 }).to_lower(), from_codes({ 0x00E9, 0x03B1 }));
	// No single-character pair: unchanged.
	EXPECT_EQ(from_codes({ 0x00DF }).to_upper(), from_codes({ 0x00DF }));
	EXPECT_EQ(from_codes({ 0x0130 }).to_lower(), from_codes({ 0x0130 }));
}

TEST(StringCase, ConversionLeavesTheSourceAlone) {
	String source("MiXeD");
	// A second owner of the block: a conversion that wrote in place would change this string too.
	String shared = source;
	String lower = source.to_lower();
	String upper = source.to_upper();
	EXPECT_EQ(lower, String("mixed"));
	EXPECT_EQ(upper, String("MIXED"));
	EXPECT_EQ(source, String("MiXeD"));
	EXPECT_EQ(shared, String("MiXeD"));
	// A text already in the target case is returned as is.
	EXPECT_EQ(lower.to_lower().ptr(), lower.ptr());
}

TEST(StringCase, CamelcaseToUnderscore) {
	struct Case {
		const char *text;
		const char *lower;
		const char *kept;
	};
	// A word starts at a capital after a lowercase letter, at a number after a letter, and at the
	// last capital of a run when a lowercase letter follows, as the S in HTTPServer. A letter
	// after a digit starts one in "abc1def", where another lowercase letter follows, but not in
	// "2dPosition" or "3D".
	const Case cases[] = {
		{ "CamelCase", "camel_case", "Camel_Case" },
		{ "HTTPServer", "http_server", "HTTP_Server" },
		{ "Vector3D", "vector_3d", "Vector_3D" },
		{ "get2dPosition", "get_2d_position", "get_2d_Position" },
		{ "abc1def", "abc_1_def", "abc_1_def" },
		{ "_private", "_private", "_private" },
		{ "already_snake", "already_snake", "already_snake" },
		{ "A", "a", "A" },
		{ "ABC", "abc", "ABC" },
		{ "x12", "x_12", "x_12" },
		{ "", "", "" },
	};
	for (const Case &c : cases) {
		// The flag affects just the case of the result. The underscores must fall in the same
		// places either way.
		EXPECT_EQ(String(c.text).camelcase_to_underscore(true), String(c.lower)) << c.text;
		EXPECT_EQ(String(c.text).camelcase_to_underscore(false), String(c.kept)) << c.text;
	}
}

TEST(StringCase, Capitalize) {
	struct Case {
		const char *text;
		const char *words;
	};
	// Words are split as in camelcase_to_underscore and lowercased before their first letter is
	// raised, so HTTP becomes Http and 3D becomes 3d. Runs of spaces or underscores count as one
	// break, and those at the ends vanish.
	const Case cases[] = {
		{ "camelCase", "Camel Case" },
		{ "snake_case_name", "Snake Case Name" },
		{ "HTTPServer", "Http Server" },
		{ "a__b", "A B" },
		{ "  spaced  out ", "Spaced Out" },
		{ "_leading_and_trailing_", "Leading And Trailing" },
		{ "vector3D", "Vector 3d" },
		{ "", "" },
		{ "___", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).capitalize(), String(c.words)) << c.text;
	}
}

TEST(StringCase, Replacen) {
	EXPECT_EQ(String("Hello hello").replacen("HELLO", "bye"), String("bye bye"));
	// Matches do not overlap: they are taken at 0 and 2, which gives two replacements and not
	// three.
	EXPECT_EQ(String("aAaA").replacen("aa", "b"), String("bb"));
	EXPECT_EQ(String("xyz").replacen("q", "b"), String("xyz"));
	// An empty search text would match everywhere, so it has to leave the text alone.
	EXPECT_EQ(String("xyz").replacen("", "b"), String("xyz"));
	EXPECT_EQ(String("XyZ").replacen("xyz", ""), String());
	// The replacement is not searched again.
	EXPECT_EQ(String("ab").replacen("A", "aa"), String("aab"));
	EXPECT_EQ(from_codes({ 0x00C9, 'x' }).replacen(from_codes({ 0x00E9 }), "e"), String("ex"));
}

} // namespace
