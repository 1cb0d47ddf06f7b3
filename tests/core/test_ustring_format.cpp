/*
 * Checks the two formatting methods of String: printf_format(), which follows printf-style
 * directives, and format(), which fills in placeholders. Values go in as an Array, or for format()
 * also as a Dictionary, and values_of() builds the arrays. printf_format() signals failure through
 * a flag and returns the message as its text, so both outcomes share one case type and differ in
 * the helper that checks them. format() instead leaves what it cannot fill in place and reports
 * bad values.
 */
#include "core/array.h"
#include "core/dictionary.h"
#include "core/ustring.h"
#include "core/variant.h"

#include "test_ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace {

// Each element becomes a Variant, so numbers, texts and nested arrays can be mixed in one list.
Array values_of(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

struct FormatCase {
	const char *format;
	Array values;
	const char *text;
};

// The format is added to the failure output because the line reported is the one in this helper,
// not the one of the case.
void expect_formats(const FormatCase &c) {
	bool error = false;
	String text = String(c.format).printf_format(c.values, &error);
	EXPECT_FALSE(error) << c.format;
	EXPECT_EQ(text, String(c.text)) << c.format;
}

void expect_error(const FormatCase &c) {
	// Starts as false, so a true afterwards can only come from the call.
	bool error = false;
	String text = String(c.format).printf_format(c.values, &error);
	EXPECT_TRUE(error) << c.format;
	// On an error the text is the message itself, so rewording a message breaks these cases.
	EXPECT_EQ(text, String(c.text)) << c.format;
}

TEST(StringPrintf, Integers) {
	// The width counts the sign, and zeros go between sign and digits: "%05d" of -42 is '-', two
	// zeros and 42. Fractions are cut toward zero, so -2.9 gives -2. In hex a negative value is a
	// sign and a magnitude, not its two's complement.
	const FormatCase cases[] = {
		{ "%d", values_of({ 5 }), "5" },
		{ "%5d", values_of({ -42 }), "  -42" },
		{ "%05d", values_of({ -42 }), "-0042" },
		{ "%+d", values_of({ 3 }), "+3" },
		{ "%+5d", values_of({ 3 }), "   +3" },
		{ "%+05d", values_of({ 3 }), "+0003" },
		{ "%-5d|", values_of({ -3 }), "-3   |" },
		{ "%x %X %o", values_of({ 255, 255, 8 }), "ff FF 10" },
		{ "%d", values_of({ 2.9 }), "2" },
		{ "%d", values_of({ -2.9 }), "-2" },
		{ "%d", values_of({ int64_t(INT64_MIN) }), "-9223372036854775808" },
		{ "%x", values_of({ int64_t(INT64_MIN) }), "-8000000000000000" },
		{ "%2d", values_of({ 12345 }), "12345" },
		// Zeros behind a left-justified number would change it: spaces.
		{ "%-05d|", values_of({ 42 }), "42   |" },
		{ "%-05d|", values_of({ -42 }), "-42  |" },
	};
	for (const FormatCase &c : cases) {
		expect_formats(c);
	}
}

TEST(StringPrintf, Fractions) {
	// 2.5 and 0.25 are exact in binary and lie halfway between two results, and the even digit
	// wins: "2" and "0.2". Without a precision there are six decimals. Infinity is padded to the
	// width like a number.
	const FormatCase cases[] = {
		{ "%f", values_of({ 1.5 }), "1.500000" },
		{ "%8.3f", values_of({ -1.5 }), "  -1.500" },
		{ "%08.3f", values_of({ -1.5 }), "-001.500" },
		{ "%-8.3f|", values_of({ -1.5 }), "-1.500  |" },
		{ "%+.2f", values_of({ 2 }), "+2.00" },
		{ "%.0f", values_of({ 2.5 }), "2" },
		{ "%.1f", values_of({ 0.25 }), "0.2" },
		{ "%.2f", values_of({ 10.0 }), "10.00" },
		{ "%.20f", values_of({ 0.5 }), "0.50000000000000000000" },
		{ "%f", values_of({ INFINITY }), "inf" },
		{ "%6f", values_of({ -INFINITY }), "  -inf" },
	};
	for (const FormatCase &c : cases) {
		expect_formats(c);
	}
}

TEST(StringPrintf, TextsCharactersAndStars) {
	// Each star takes a value of its own ahead of the one to print: "%*.*f" reads width 7,
	// precision 1, then 2.25. A negative star width gives no padding at all, where C would
	// left-justify. The zero flag pads texts with spaces.
	const FormatCase cases[] = {
		{ "%s!", values_of({ "hi" }), "hi!" },
		{ "%5s|%-5s|", values_of({ "ab", "cd" }), "   ab|cd   |" },
		{ "%05s", values_of({ "ab" }), "   ab" },
		{ "%s %s", values_of({ 1, 1.5 }), "1 1.5" },
		{ "%*d", values_of({ 5, 42 }), "   42" },
		{ "%.*f", values_of({ 2, 3.14159 }), "3.14" },
		{ "%*.*f", values_of({ 7, 1, 2.25 }), "    2.2" },
		{ "%*d|", values_of({ -4, 7 }), "7|" },
		{ "%%", values_of({}), "%" },
		{ "100%% of %d", values_of({ 3 }), "100% of 3" },
		{ "%c", values_of({ 65 }), "A" },
		{ "%c", values_of({ 66.7 }), "B" },
		{ "%3c", values_of({ "z" }), "  z" },
		{ "", values_of({}), "" },
		{ "plain", values_of({}), "plain" },
	};
	for (const FormatCase &c : cases) {
		expect_formats(c);
	}
}

TEST(StringPrintf, Errors) {
	// Too few and too many values are both errors. Left justification with zeros is refused for
	// %f, although %d accepts it and uses spaces. A bool does not count as a number, nor does a
	// text holding digits, not even for a star.
	const FormatCase cases[] = {
		{ "%-08.3f", values_of({ -1.5 }), "left justification cannot be used with zeros as the padding" },
		{ "%c", values_of({ 256 }), "unsigned byte integer is greater than maximum" },
		{ "%c", values_of({ -1 }), "unsigned byte integer is lower than maximum" },
		{ "%c", values_of({ "ab" }), "%c requires number or single-character string" },
		{ "%c", values_of({ "" }), "%c requires number or single-character string" },
		{ "%c", values_of({ Array() }), "%c requires number or single-character string" },
		{ "abc%", values_of({}), "incomplete format" },
		{ "%5", values_of({}), "incomplete format" },
		{ "%d %d", values_of({ 1 }), "not enough arguments for format string" },
		{ "%s", values_of({}), "not enough arguments for format string" },
		{ "%*d", values_of({}), "not enough arguments for format string" },
		{ "%d", values_of({ 1, 2 }), "not all arguments converted during string formatting" },
		{ "text", values_of({ 1 }), "not all arguments converted during string formatting" },
		{ "%q", values_of({ 1 }), "unsupported format character" },
		{ "%5.1.2f", values_of({ 1.0 }), "too many decimal points in format" },
		{ "%d", values_of({ "12" }), "a number is required" },
		{ "%f", values_of({ true }), "a number is required" },
		{ "%*d", values_of({ "5", 1 }), "* wants number" },
	};
	for (const FormatCase &c : cases) {
		expect_error(c);
	}
}

TEST(StringPrintf, HugeWidthsAreCapped) {
	// Starts as true, so the check below also shows that a successful call clears the flag.
	bool error = true;
	// Twelve nines do not fit in 32 bits, so the width has to be limited while its digits are
	// read. The cap is 2^20 characters.
	String text = String("%999999999999d").printf_format(values_of({ 1 }), &error);
	EXPECT_FALSE(error);
	EXPECT_EQ(text.length(), 1 << 20);
	EXPECT_EQ(text[text.length() - 1], '1');

	// A star's width comes from a value and not from digits. The low 32 bits of 2^40 are zero, so
	// narrowing it before capping would give width 0 and a length of 1.
	text = String("%*s").printf_format(values_of({ int64_t(1) << 40, "x" }), &error);
	EXPECT_FALSE(error);
	EXPECT_EQ(text.length(), 1 << 20);

	text = String("%.99999999999f").printf_format(values_of({ 0.5 }), &error);
	EXPECT_FALSE(error);
	// The cap applies to the decimals, and the 2 stands for the "0." before them.
	EXPECT_EQ(text.length(), 2 + (1 << 20));
}

TEST(StringPrintf, NullFlagIsRefused) {
	QuietReports quiet;
	ReportCapture capture;
	// Without a flag there is no way to signal an error, so the call is refused with one report
	// and an empty text.
	EXPECT_EQ(String("%d").printf_format(values_of({ 1 }), nullptr), String());
	EXPECT_EQ(capture.count(), 1u);
}

TEST(StringFormat, ArrayValues) {
	EXPECT_EQ(String("{0} and {1}").format(values_of({ "a", "b" })), String("a and b"));
	EXPECT_EQ(String("{1}{0}{1}").format(values_of({ "a", "b" })), String("bab"));
	// This pattern has no underscore for a key to go into, so the values are used up in order. One
	// without a value stays, as the next line shows.
	EXPECT_EQ(String("{} {}").format(values_of({ "a", "b" }), "{}"), String("a b"));
	EXPECT_EQ(String("{} {}").format(values_of({ "a" }), "{}"), String("a {}"));
	// A pair of quotes around a value is removed. In the next line a single quote is no pair and
	// stays, while two quotes become an empty text.
	EXPECT_EQ(String("{0}").format(values_of({ "\"quoted\"" })), String("quoted"));
	EXPECT_EQ(String("{0}|{1}").format(values_of({ "\"", "\"\"" })), String("\"|"));
	// An inner array of two elements is a key and its value, so it fills {x}, while the plain 7
	// goes by its index 0.
	EXPECT_EQ(String("{x}={0}").format(values_of({ 7, values_of({ "x", 1 }) })), String("1=7"));
	EXPECT_EQ(String("{x}").format(values_of({ values_of({ "\"x\"", "\"y\"" }) })), String("y"));
	// The underscore in the pattern marks where the key goes, so "$_" with key 0 looks for "$0".
	EXPECT_EQ(String("$0 $1").format(values_of({ 1.5, "b" }), "$_"), String("1.5 b"));
	EXPECT_EQ(String("no placeholders").format(values_of({ "a" })), String("no placeholders"));
	EXPECT_EQ(String("{0}").format(values_of({ "a" }), ""), String("{0}"));
}

TEST(StringFormat, DictionaryValues) {
	Dictionary d;
	d["name"] = "x";
	d["n"] = 3;
	// A key that is not a text is matched by its text form, so the integer 1 fills {1}.
	d[1] = "one";
	EXPECT_EQ(String("{name} {n} {1} {other}").format(d), String("x 3 one {other}"));
	EXPECT_EQ(String("").format(d), String());
}

// Substituted text is final: a value holding a placeholder is not replaced.
TEST(StringFormat, SubstitutesInOnePass) {
	// Replacing one key after another would turn the inserted "{1}" into "b" as well.
	EXPECT_EQ(String("{0} {1}").format(values_of({ "{1}", "b" })), String("{1} b"));
	EXPECT_EQ(String("{} {}").format(values_of({ "{}", "b" }), "{}"), String("{} b"));
	Dictionary d;
	d["a"] = "{b}";
	d["b"] = "{a}";
	// Each value names the other key, so replacing again after the first substitution would give a
	// different text.
	EXPECT_EQ(String("{a}{b}").format(d), String("{b}{a}"));
	// A value next to original text does not form a new placeholder.
	EXPECT_EQ(String("{0}1}").format(values_of({ "{", "x" })), String("{1}"));
}

TEST(StringFormat, BadValuesReport) {
	QuietReports quiet;
	{
		ReportCapture capture;
		// The inner array with one element is reported and skipped, and the valid pair after it is
		// still used. {0} stays because both values are arrays and neither fills an index.
		EXPECT_EQ(String("{0} {x}").format(values_of({ values_of({ "x" }), values_of({ "x", "y" }) })), String("{0} y"));
		ASSERT_EQ(capture.count(), 1u);
		// The space at the end belongs to the message and is compared too.
		EXPECT_EQ(capture.last().error, "STRING.format Inner Array size != 2 ");
		EXPECT_EQ(capture.last().function, "format");
		EXPECT_EQ(capture.last().file, "core/ustring");
	}
	{
		ReportCapture capture;
		// A value that is neither container leaves the text as it was, with one report.
		EXPECT_EQ(String("{0}").format(Variant(5)), String("{0}"));
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Invalid type: use Array or Dictionary.");
		EXPECT_EQ(capture.last().function, "format");
		EXPECT_EQ(capture.last().file, "core/ustring");
	}
}

} // namespace
