// The built-in methods of String, called by name as scripts call them.

#include "core/class_db.h"
#include "core/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Checks the String methods through the same by-name call that takes any Variant arguments, mostly
// with tables of text, method, arguments and expected value that check_cases feeds to call_string.
// Without r_error a failed call fails the test; with it, the caller gets the error to inspect. The
// receiver is a local copy, so changes to it are lost on return. Tests that need the edited
// receiver, or a result slot of their own, therefore use call_ptr directly.
Variant call_string(const String &p_text, const char *p_method, std::initializer_list<Variant> p_args, Variant::CallError *r_error = nullptr) {
	Variant self = p_text;
	const Variant *args[8];
	int count = 0;
	for (const Variant &arg : p_args) {
		args[count++] = &arg;
	}
	Variant::CallError error;
	Variant result = self.call(p_method, args, count, error);
	if (r_error) {
		*r_error = error;
	} else {
		EXPECT_EQ(error.error, Variant::CallError::CALL_OK) << p_method;
	}
	return result;
}

// The list in args does not own its values: they live in the caller's braces until the check_cases
// call ends, so a case must not be stored for later use.
struct StringCase {
	const char *text;
	const char *method;
	std::initializer_list<Variant> args;
	Variant expected;
};

void check_cases(std::initializer_list<StringCase> p_cases) {
	for (const StringCase &c : p_cases) {
		const Variant result = call_string(c.text, c.method, c.args);
		// The type is checked on its own because a failed comparison would not say whether the
		// type or the value was wrong; an INT 0 and a REAL 0.0 are different results here.
		EXPECT_EQ(result.get_type(), c.expected.get_type()) << c.method << "('" << c.text << "')";
		EXPECT_TRUE(result == c.expected) << c.method << "('" << c.text << "') gave " << String(result).encode_utf8().char_ptr();
	}
}

TEST(VariantCallString, ComparisonsAndSearches) {
	// Case-sensitive order follows character codes, so "B" (66) sorts before "a" (97), while
	// nocasecmp_to puts it after. Matches may overlap: the last "aa" in "aaa" starts at 1. In
	// match, "?" does not stand for a dot though "*" does, and an empty text or an empty pattern
	// gives false.
	check_cases({
			{ "", "casecmp_to", { "" }, 0 },
			{ "", "casecmp_to", { "a" }, -1 },
			{ "a", "casecmp_to", { "" }, 1 },
			{ "ab", "casecmp_to", { "abc" }, -1 },
			{ "b", "casecmp_to", { "a" }, 1 },
			{ "B", "casecmp_to", { "a" }, -1 },
			{ "B", "nocasecmp_to", { "a" }, 1 },
			{ "", "length", {}, 0 },
			{ "abc", "length", {}, 3 },
			{ "aaa", "find_last", { "aa" }, 1 },
			{ "aaa", "find_last", { "" }, -1 },
			{ "aaa", "find_last", { "b" }, -1 },
			{ "", "match", { "*" }, false },
			{ "abc", "match", { "" }, false },
			{ "a.b", "match", { "a?b" }, false },
			{ "a.b", "match", { "a*b" }, true },
			{ "ABC", "matchn", { "a*" }, true },
			{ "ABC", "match", { "a*" }, false },
			{ "abcabc", "find", { "c" }, 2 },
			{ "abcabc", "rfind", { "c" }, 5 },
			{ "abcABC", "count", { "b" }, 1 },
			{ "abcABC", "countn", { "b" }, 2 },
			{ "abc", "is_subsequence_ofi", { "xAxBxC" }, true },
	});
}

TEST(VariantCallString, DefaultsAreCompleted) {
	// A missing length makes substr run to the end of the text, and strip_edges with a single
	// false trims only the right side.
	check_cases({
			{ "hello", "substr", { 1 }, "ello" },
			{ "hello", "substr", { 1, 2 }, "el" },
			{ "a,a,a", "count", { "a" }, 3 },
			{ "x", "format", { Array() }, "x" },
			{ "  x  ", "strip_edges", {}, "x" },
			{ "  x  ", "strip_edges", { false }, "  x" },
	});
	Variant::CallError error;
	call_string("hello", "substr", {}, &error);
	// One argument is enough for substr, as the table above shows, so none is too few; the
	// argument field then carries the 1 that was needed.
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(error.argument, 1);
}

TEST(VariantCallString, RepeatAndStrip) {
	// Zero repeats are valid and give an empty text without a failure. Stripping with an empty set
	// of characters leaves the text alone, and a text made only of stripped characters becomes
	// empty.
	check_cases({
			{ "ab", "repeat", { 3 }, "ababab" },
			{ "ab", "repeat", { 0 }, "" },
			{ "", "repeat", { 5 }, "" },
			{ "xxabc", "lstrip", { "x" }, "abc" },
			{ "xxx", "lstrip", { "x" }, "" },
			{ "abc", "lstrip", { "" }, "abc" },
			{ "", "lstrip", { "x" }, "" },
			{ "abcxx", "rstrip", { "x" }, "abc" },
	});
	QuietReports quiet;
	ReportCapture capture;
	// A negative count is still a successful call: the method itself reports and returns an empty
	// text.
	EXPECT_EQ(String(call_string("ab", "repeat", { -1 })), "");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "repeat");
	EXPECT_EQ(capture.last().file, "core/ustring");
	EXPECT_EQ(capture.last().error, "Condition \"p_count < 0\" is true. Returned: \"\"");
	// A result whose length does not fit is refused, not wrapped around.
	EXPECT_EQ(String(call_string("abcd", "repeat", { 1 << 30 })), "");
	// Four characters times 1 << 30 is 4294967296, which is 0 in 32 bits. A wrapped length would
	// also give an empty text, so only the second report proves the refusal.
	EXPECT_EQ(capture.count(), 2u);
}

TEST(VariantCallString, EraseChangesTheReceiverAndStoresNothing) {
	Variant self = "hello";
	const Variant position = 1, chars = 2;
	const Variant *args[] = { &position, &chars };
	Variant::CallError error;
	// Starts with a text so that the NIL found afterwards must have been written by the call.
	Variant result = "untouched";
	self.call_ptr("erase", args, 2, &result, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	// Two characters go from position 1: "h", then "el" removed, then "lo".
	EXPECT_EQ(String(self), "hlo");
	EXPECT_EQ(result.get_type(), Variant::NIL);

	// Another holder of the same text keeps its copy.
	Variant other = "hello";
	Variant shared = other;
	// A null result pointer is accepted when the caller does not want the value.
	other.call_ptr("erase", args, 2, nullptr, error);
	EXPECT_EQ(String(shared), "hello");
}

TEST(VariantCallString, TheResultMayReplaceTheReceiver) {
	Variant self = "abc";
	Variant::CallError error;
	// The receiver is also the result slot, so the length must be computed before the slot is
	// overwritten and its text released.
	self.call_ptr("length", nullptr, 0, &self, error);
	EXPECT_EQ(self.get_type(), Variant::INT);
	EXPECT_EQ(int(self), 3);

	Variant text = "hello";
	const Variant *args[] = { &text };
	// Here one Variant is receiver, argument and result at once; both texts must be read before
	// the result is stored.
	text.call_ptr("plus_file", args, 1, &text, error);
	EXPECT_EQ(String(text), "hello/hello");
}

TEST(VariantCallString, HashesAndDigests) {
	// An empty text hashes to the starting value 5381. The digests are lower-case hex.
	check_cases({
			{ "", "hash", {}, int64_t(5381) },
			{ "", "sha1_text", {}, "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
			{ "abc", "sha1_text", {}, "a9993e364706816aba3e25717850c26c9cd0d89d" },
			{ "abc", "md5_text", {}, "900150983cd24fb0d6963f7d28e17f72" },
	});
	// The unsigned 32-bit hash widens without sign.
	for (const char *text : { "abcdefgh", "zzzzzzzzzzzz", "hello world" }) {
		const int64_t value = call_string(text, "hash", {});
		// A hash of 2^31 or more would turn negative if it passed through a signed 32-bit integer.
		EXPECT_GE(value, 0);
		EXPECT_EQ(value, int64_t(String(text).hash()));
	}
	const Variant buffer = call_string("abc", "sha256_buffer", {});
	EXPECT_EQ(buffer.get_type(), Variant::POOL_BYTE_ARRAY);
	// The buffer methods return raw bytes: 32 for SHA-256 and 20 for SHA-1, half the length of the
	// hex form.
	EXPECT_EQ(PoolByteArray(buffer).size(), 32);
	EXPECT_EQ(PoolByteArray(call_string("abc", "sha1_buffer", {})).size(), 20);
}

TEST(VariantCallString, Validation) {
	// A colour takes six or eight hex digits with an optional "#", so the short "#fff" fails. The
	// empty text counts as a relative path but not as a file name, and a "0x" prefix is valid hex
	// only when the argument allows it.
	check_cases({
			{ "#ff0000", "is_valid_html_color", {}, true },
			{ "FF0000", "is_valid_html_color", {}, true },
			{ "#80ff0000", "is_valid_html_color", {}, true },
			{ "#fff", "is_valid_html_color", {}, false },
			{ "#gg0000", "is_valid_html_color", {}, false },
			{ "", "is_valid_html_color", {}, false },
			{ "a.txt", "is_valid_filename", {}, true },
			{ " a.txt", "is_valid_filename", {}, false },
			{ "a:b", "is_valid_filename", {}, false },
			{ "a%b", "is_valid_filename", {}, false },
			{ "a\"b", "is_valid_filename", {}, false },
			{ "", "is_valid_filename", {}, false },
			{ "", "is_rel_path", {}, true },
			{ "", "is_abs_path", {}, false },
			{ "/a", "is_rel_path", {}, false },
			{ "\\a", "is_rel_path", {}, false },
			{ "c:/x", "is_rel_path", {}, false },
			{ "a/b", "is_rel_path", {}, true },
			{ "", "empty", {}, true },
			{ "x", "empty", {}, false },
			{ "0x1F", "is_valid_hex_number", {}, false },
			{ "0x1F", "is_valid_hex_number", { true }, true },
	});
}

TEST(VariantCallString, NumbersAndBytes) {
	// The fraction is cut off, not rounded: "12.7" gives 12. The value of "0.1" passes through
	// single precision, hence double(0.1f). Without the "0x" prefix hex_to_int gives 0.
	check_cases({
			{ "12.7", "to_int", {}, 12 },
			{ "-12", "to_int", {}, -12 },
			{ "", "to_int", {}, 0 },
			{ "", "to_float", {}, 0.0 },
			{ "0.1", "to_float", {}, double(0.1f) },
			{ "ff", "hex_to_int", {}, 0 },
			{ "0xff", "hex_to_int", {}, 255 },
			{ "-0x10", "hex_to_int", {}, -16 },
			{ "", "to_ascii", {}, PoolByteArray() },
			{ "", "to_utf8", {}, PoolByteArray() },
	});
	// Character 233 needs two bytes in UTF-8: 233 = 3 * 64 + 41, so 192 + 3 = 195 and 128 + 41 =
	// 169. The to_wchar row expects four bytes per character, lowest byte first.
	const CharType e_acute[] = { 233, 0 };
	const String text(e_acute);
	struct Case {
		const char *method;
		std::initializer_list<int> bytes;
	};
	const Case cases[] = {
		{ "to_ascii", { 233 } },
		{ "to_utf8", { 195, 169 } },
		{ "to_wchar", { 233, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		const PoolByteArray bytes = call_string(text, c.method, {});
		// Stops before the loop below could index past the end of a shorter result.
		ASSERT_EQ(bytes.size(), int(c.bytes.size())) << c.method;
		int i = 0;
		for (int b : c.bytes) {
			EXPECT_EQ(bytes[i++], b) << c.method;
		}
	}

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(int(call_string("abc", "ord_at", { 3 })), 0);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Index p_idx = 3 is out of bounds (length() = 3).");
}

TEST(VariantCallString, Splitting) {
	auto strings = [](std::initializer_list<const char *> p_parts) {
		PoolStringArray parts;
		for (const char *part : p_parts) {
			parts.push_back(part);
		}
		return Variant(parts);
	};
	// The limit counts cuts, so 2 gives at most three parts; split cuts from the left and rsplit
	// from the right, and both return parts in text order. Dropped empty parts do not use up the
	// limit: "a,,b,c" with limit 1 gives "a" and "b,c". The uncut rest is kept as it is, so rsplit
	// with limit 2 leaves "a,". The text "false" counts as true, whereas 0 counts as false.
	check_cases({
			{ "a,b,,c", "split", { "," }, strings({ "a", "b", "", "c" }) },
			{ "a,b,,c", "split", { ",", false }, strings({ "a", "b", "c" }) },
			{ "a,b,,c", "rsplit", { "," }, strings({ "a", "b", "", "c" }) },
			{ "a,b,,c", "rsplit", { ",", false }, strings({ "a", "b", "c" }) },
			{ "a,b,c,d", "split", { ",", true, 2 }, strings({ "a", "b", "c,d" }) },
			{ "a,b,c,d", "rsplit", { ",", true, 2 }, strings({ "a,b", "c", "d" }) },
			{ "abc", "split", { "" }, strings({ "abc" }) },
			{ "abc", "rsplit", { "" }, strings({ "abc" }) },
			{ "a,b,c", "split", { ",", true, 1 }, strings({ "a", "b,c" }) },
			{ "a,b,c", "rsplit", { ",", true, 1 }, strings({ "a,b", "c" }) },
			{ "a,,b,c", "split", { ",", false, 1 }, strings({ "a", "b,c" }) },
			{ "c,b,,a", "split", { ",", false, 2 }, strings({ "c", "b", "a" }) },
			{ "a,,b,c", "rsplit", { ",", false, 2 }, strings({ "a,", "b", "c" }) },
			{ "", "split", { "," }, strings({ "" }) },
			{ "", "rsplit", { ",", false }, strings({}) },
			{ "a,,b", "split", { ",", 0 }, strings({ "a", "b" }) },
			{ "a,,b", "split", { ",", "false" }, strings({ "a", "", "b" }) },
			{ "abc", "bigrams", {}, strings({ "ab", "bc" }) },
			{ "a", "bigrams", {}, strings({}) },
	});
	// Any value's text form is the delimiter.
	check_cases({ { "a1b1c", "split", { 1 }, strings({ "a", "b", "c" }) } });

	const PoolRealArray numbers = call_string("1.5,x,,2", "split_floats", { "," });
	// Text that is no number becomes 0 and still takes a place; only empty parts are dropped when
	// the second argument is false, which leaves three.
	ASSERT_EQ(numbers.size(), 4);
	EXPECT_EQ(numbers[0], 1.5f);
	EXPECT_EQ(numbers[1], 0.0f);
	EXPECT_EQ(numbers[3], 2.0f);
	EXPECT_EQ(PoolRealArray(call_string("1.5,x,,2", "split_floats", { ",", false })).size(), 3);
	EXPECT_EQ(call_string("1", "split_floats", { "," }).get_type(), Variant::POOL_REAL_ARRAY);
	EXPECT_EQ(PoolRealArray(call_string("", "split_floats", { "," })).size(), 1);
	EXPECT_EQ(PoolRealArray(call_string("", "split_floats", { ",", false })).size(), 0);
	// Parts start after each delimiter, but number parsing reads on past the next one: "1.5.2" is
	// read from "1.5", "5.2" and "2".
	const PoolRealArray runs_on = call_string("1.5.2", "split_floats", { "." });
	ASSERT_EQ(runs_on.size(), 3);
	EXPECT_EQ(runs_on[0], 1.5f);
	EXPECT_EQ(runs_on[1], 5.2f);
	EXPECT_EQ(runs_on[2], 2.0f);
	const PoolRealArray spaced = call_string(" 1.5e3, -2", "split_floats", { "," });
	ASSERT_EQ(spaced.size(), 2);
	EXPECT_EQ(spaced[0], 1500.0f);
	EXPECT_EQ(spaced[1], -2.0f);
}

TEST(VariantCallString, EveryMethodIsRegisteredConst) {
	List<MethodDescriptor> methods;
	Variant(String()).get_method_list(&methods);
	// Adding or removing a String method changes this count, so update it together with the method
	// table.
	EXPECT_EQ(methods.size(), 83);
	// Starts at the opposite of the expected answer, so that the false below must come from the
	// call.
	bool has_return = true;
	EXPECT_EQ(Variant::get_builtin_method_return_type(Variant::STRING, "erase", &has_return), Variant::NIL);
	EXPECT_FALSE(has_return);
	EXPECT_EQ(Variant::get_builtin_method_return_type(Variant::STRING, "format", &has_return), Variant::STRING);
	EXPECT_TRUE(has_return);
	const Vector<Variant> defaults = Variant::get_builtin_method_defaults(Variant::STRING, "format");
	ASSERT_EQ(defaults.size(), 1);
	EXPECT_EQ(defaults[0].get_type(), Variant::STRING);
	EXPECT_EQ(String(defaults[0]), "{_}");
}

} // namespace
