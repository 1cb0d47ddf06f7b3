/*
 * Checks the JSON reader and printer against tables of literal expectations. Text to be read goes
 * through parse, which fills the outputs with marker values before the call, and a successful
 * value then goes through canon, which flattens it into a short string that a table entry can
 * hold. Printing is checked by comparing the printed text directly. The two conformance tests feed
 * files from disk through the same helpers, and they skip when conformance_dir leads to no data.
 */
#include "core/io/json.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/vector2.h"
#include "core/print_string.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Holds all that one JSON::parse call gives back, so that a test can look at the value and the
// line after a failure as well as at the error code.
struct ParseResult {
	Error error;
	Variant value;
	String message;
	int line;
};

ParseResult parse(const String &p_text) {
	ParseResult r;
	// The marker lets ParseErrors prove that a failed read leaves the value alone. The line starts
	// at -1 for a like reason: the tables expect 0 or more, so a reader that never set it would be
	// noticed.
	r.value = "untouched";
	r.line = -1;
	r.error = JSON::parse(p_text, r.value, r.message, r.line);
	return r;
}

// The byte count is passed explicitly because file content may hold zero bytes, at which a C
// string would end. No decoding error is passed on: ill-formed bytes give whatever text the
// decoder leaves in s.
String from_utf8(const std::string &p_bytes) {
	String s;
	s.decode_utf8(p_bytes.data(), int(p_bytes.size()));
	return s;
}

// Copies by pointer and length, so that zero characters inside the text survive. The narrow string
// owns the bytes and has to live until the copy is made.
std::string narrow(const String &p_string) {
	NarrowString n = p_string.encode_utf8();
	return std::string(n.char_ptr(), size_t(n.length()));
}

// A compact text of a read value that a table can hold: numbers with 15
// digits (the number reader may be one unit in the last place off), strings with every non-printable or non-ASCII character as \u{X}.
std::string canon(const Variant &p_value) {
	// Containers recurse without a depth limit, so the value must not hold itself. Types without a
	// case, integers among them, give "?", which no table entry expects, so an unexpected type
	// shows up as a mismatch.
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "n";
		case Variant::BOOL:
			return bool(p_value) ? "t" : "f";
		case Variant::REAL: {
			double d = p_value;
			// Infinities are spelled out here because the C library may print them either as "inf"
			// or as "infinity".
			if (std::isinf(d)) {
				return d > 0 ? "inf" : "-inf";
			}
			// Negative zero equals zero and so ends here too; the format below would print it as
			// "-0". The minus zero entries of the conformance table rely on this.
			if (d == 0) {
				return "0";
			}
			char buf[64];
			// Trailing zeros are dropped and large or small magnitudes get an exponent: 200 gives
			// "200", 1e22 gives "1e+22". With 17 digits 0.1 would come out as 0.10000000000000001.
			snprintf(buf, sizeof(buf), "%.15g", d);
			return buf;
		}
		case Variant::STRING: {
			String s = p_value;
			std::string out = "\"";
			for (int i = 0; i < s.length(); i++) {
				CharType c = s[i];
				// Quotes and backslashes are escaped by number as well, so a bare quote in the
				// result can only open or close a string.
				if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
					out += char(c);
				} else {
					char buf[32];
					snprintf(buf, sizeof(buf), "\\u{%X}", unsigned(c));
					out += buf;
				}
			}
			return out + "\"";
		}
		case Variant::ARRAY: {
			Array a = p_value;
			std::string out = "[";
			for (int i = 0; i < a.size(); i++) {
				// The parentheses are needed because + binds tighter than the conditional, which
				// would otherwise choose between the comma alone and the element's text.
				out += (i ? "," : "") + canon(a[i]);
			}
			return out + "]";
		}
		case Variant::DICTIONARY: {
			Dictionary d = p_value;
			std::string out = "{";
			bool first = true;
			// Calling next without a key gives the first key, and a null result ends the walk.
			// Keys are written in the dictionary's own order, unsorted, so a comparison also
			// checks where each key was placed.
			for (const Variant *k = d.next(); k; k = d.next(k)) {
				out += (first ? "" : ",") + canon(*k) + ":" + canon(d[*k]);
				first = false;
			}
			return out + "}";
		}
		default:
			return "?";
	}
}

// The values a strict reader gives for the accepted files of the public
// conformance suite. Escaped surrogate pairs stay two characters here.
const struct {
	const char *file;
	const char *value;
} conformance_values[] = {
	{ "y_array_arraysWithSpaces.json", "[[]]" },
	{ "y_array_empty-string.json", "[\"\"]" },
	{ "y_array_empty.json", "[]" },
	{ "y_array_ending_with_newline.json", "[\"a\"]" },
	{ "y_array_false.json", "[f]" },
	{ "y_array_heterogeneous.json", "[n,1,\"1\",{}]" },
	{ "y_array_null.json", "[n]" },
	{ "y_array_with_1_and_newline.json", "[1]" },
	{ "y_array_with_leading_space.json", "[1]" },
	{ "y_array_with_several_null.json", "[1,n,n,n,2]" },
	{ "y_array_with_trailing_space.json", "[2]" },
	{ "y_number.json", "[1.23e+67]" },
	{ "y_number_0e+1.json", "[0]" },
	{ "y_number_0e1.json", "[0]" },
	{ "y_number_after_space.json", "[4]" },
	{ "y_number_double_close_to_zero.json", "[-1e-78]" },
	{ "y_number_int_with_exp.json", "[200]" },
	{ "y_number_minus_zero.json", "[0]" },
	{ "y_number_negative_int.json", "[-123]" },
	{ "y_number_negative_one.json", "[-1]" },
	{ "y_number_negative_zero.json", "[0]" },
	{ "y_number_real_capital_e.json", "[1e+22]" },
	{ "y_number_real_capital_e_neg_exp.json", "[0.01]" },
	{ "y_number_real_capital_e_pos_exp.json", "[100]" },
	{ "y_number_real_exponent.json", "[1.23e+47]" },
	{ "y_number_real_fraction_exponent.json", "[1.23456e+80]" },
	{ "y_number_real_neg_exp.json", "[0.01]" },
	{ "y_number_real_pos_exponent.json", "[100]" },
	{ "y_number_simple_int.json", "[123]" },
	{ "y_number_simple_real.json", "[123.456789]" },
	{ "y_object.json", "{\"asd\":\"sdf\",\"dfg\":\"fgh\"}" },
	{ "y_object_basic.json", "{\"asd\":\"sdf\"}" },
	{ "y_object_duplicated_key.json", "{\"a\":\"c\"}" },
	{ "y_object_duplicated_key_and_value.json", "{\"a\":\"b\"}" },
	{ "y_object_empty.json", "{}" },
	{ "y_object_empty_key.json", "{\"\":0}" },
	{ "y_object_escaped_null_in_key.json", "{\"foo\\u{0}bar\":42}" },
	{ "y_object_extreme_numbers.json", "{\"min\":-1e+28,\"max\":1e+28}" },
	{ "y_object_long_strings.json", "{\"x\":[{\"id\":\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"}],\"id\":\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"}" },
	{ "y_object_simple.json", "{\"a\":[]}" },
	{ "y_object_string_unicode.json", "{\"title\":\"\\u{41F}\\u{43E}\\u{43B}\\u{442}\\u{43E}\\u{440}\\u{430} \\u{417}\\u{435}\\u{43C}\\u{43B}\\u{435}\\u{43A}\\u{43E}\\u{43F}\\u{430}\"}" },
	{ "y_object_with_newlines.json", "{\"a\":\"b\"}" },
	{ "y_string_1_2_3_bytes_UTF-8_sequences.json", "[\"`\\u{12A}\\u{12AB}\"]" },
	{ "y_string_accepted_surrogate_pair.json", "[\"\\u{D801}\\u{DC37}\"]" },
	{ "y_string_accepted_surrogate_pairs.json", "[\"\\u{D83D}\\u{DE39}\\u{D83D}\\u{DC8D}\"]" },
	{ "y_string_allowed_escapes.json", "[\"\\u{22}\\u{5C}/\\u{8}\\u{C}\\u{A}\\u{D}\\u{9}\"]" },
	{ "y_string_backslash_and_u_escaped_zero.json", "[\"\\u{5C}u0000\"]" },
	{ "y_string_backslash_doublequotes.json", "[\"\\u{22}\"]" },
	{ "y_string_comments.json", "[\"a/*b*/c/*d//e\"]" },
	{ "y_string_double_escape_a.json", "[\"\\u{5C}a\"]" },
	{ "y_string_double_escape_n.json", "[\"\\u{5C}n\"]" },
	{ "y_string_escaped_control_character.json", "[\"\\u{12}\"]" },
	{ "y_string_escaped_noncharacter.json", "[\"\\u{FFFF}\"]" },
	{ "y_string_in_array.json", "[\"asd\"]" },
	{ "y_string_in_array_with_leading_space.json", "[\"asd\"]" },
	{ "y_string_last_surrogates_1_and_2.json", "[\"\\u{DBFF}\\u{DFFF}\"]" },
	{ "y_string_nbsp_uescaped.json", "[\"new\\u{A0}line\"]" },
	{ "y_string_nonCharacterInUTF-8_U+10FFFF.json", "[\"\\u{10FFFF}\"]" },
	{ "y_string_nonCharacterInUTF-8_U+FFFF.json", "[\"\\u{FFFF}\"]" },
	{ "y_string_null_escape.json", "[\"\\u{0}\"]" },
	{ "y_string_one-byte-utf-8.json", "[\",\"]" },
	{ "y_string_pi.json", "[\"\\u{3C0}\"]" },
	{ "y_string_reservedCharacterInUTF-8_U+1BFFF.json", "[\"\\u{1BFFF}\"]" },
	{ "y_string_simple_ascii.json", "[\"asd \"]" },
	{ "y_string_space.json", "\" \"" },
	{ "y_string_surrogates_U+1D11E_MUSICAL_SYMBOL_G_CLEF.json", "[\"\\u{D834}\\u{DD1E}\"]" },
	{ "y_string_three-byte-utf-8.json", "[\"\\u{821}\"]" },
	{ "y_string_two-byte-utf-8.json", "[\"\\u{123}\"]" },
	{ "y_string_u+2028_line_sep.json", "[\"\\u{2028}\"]" },
	{ "y_string_u+2029_par_sep.json", "[\"\\u{2029}\"]" },
	{ "y_string_uEscape.json", "[\"a\\u{30AF}\\u{30EA}\\u{30B9}\"]" },
	{ "y_string_uescaped_newline.json", "[\"new\\u{A}line\"]" },
	{ "y_string_unescaped_char_delete.json", "[\"\\u{7F}\"]" },
	{ "y_string_unicode.json", "[\"\\u{A66D}\"]" },
	{ "y_string_unicodeEscapedBackslash.json", "[\"\\u{5C}\"]" },
	{ "y_string_unicode_2.json", "[\"\\u{2342}\\u{3234}\\u{2342}\"]" },
	{ "y_string_unicode_U+10FFFE_nonchar.json", "[\"\\u{DBFF}\\u{DFFE}\"]" },
	{ "y_string_unicode_U+1FFFE_nonchar.json", "[\"\\u{D83F}\\u{DFFE}\"]" },
	{ "y_string_unicode_U+200B_ZERO_WIDTH_SPACE.json", "[\"\\u{200B}\"]" },
	{ "y_string_unicode_U+2064_invisible_plus.json", "[\"\\u{2064}\"]" },
	{ "y_string_unicode_U+FDD0_nonchar.json", "[\"\\u{FDD0}\"]" },
	{ "y_string_unicode_U+FFFE_nonchar.json", "[\"\\u{FFFE}\"]" },
	{ "y_string_unicode_escaped_double_quote.json", "[\"\\u{22}\"]" },
	{ "y_string_utf8.json", "[\"\\u{20AC}\\u{1D11E}\"]" },
	{ "y_string_with_del_character.json", "[\"a\\u{7F}a\"]" },
	{ "y_structure_lonely_false.json", "f" },
	{ "y_structure_lonely_int.json", "42" },
	{ "y_structure_lonely_negative_real.json", "-0.1" },
	{ "y_structure_lonely_null.json", "n" },
	{ "y_structure_lonely_string.json", "\"asd\"" },
	{ "y_structure_lonely_true.json", "t" },
	{ "y_structure_string_empty.json", "\"\"" },
	{ "y_structure_trailing_newline.json", "[\"a\"]" },
	{ "y_structure_true_in_array.json", "[t]" },
	{ "y_structure_whitespace_array.json", "[]" },
};

// The conformance files lie beside the source tree: found through
// ORVIK_SOURCE_DIR, or else as the nearest directory above the working one
// that holds the test sources.
std::string conformance_dir() {
	std::string source;
	// A set variable is used as given, without looking for the test sources below it. A wrong
	// directory therefore shows up as skipped tests, not as a failure.
	if (const char *env = getenv("ORVIK_SOURCE_DIR")) {
		source = env;
	} else {
		char cwd[4096];
		if (getcwd(cwd, sizeof(cwd))) {
			std::string dir = cwd;
			while (!dir.empty()) {
				if (access((dir + "/tests/test_main.cpp").c_str(), F_OK) == 0) {
					source = dir;
					break;
				}
				// Cuts off the last path component: "/a/b" becomes "/a", and "/a" becomes the
				// empty string, which ends the loop. A path with no slash also becomes empty, so
				// the search cannot run forever.
				size_t slash = dir.rfind('/');
				dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
			}
		}
	}
	// Callers append bare file names, so the trailing slash has to stay. If no source directory
	// was found, the path starts at the root and the callers skip when nothing opens there.
	return source + "/../shared/testdata/json-test-suite/test_parsing/";
}

} // namespace

// Each text must fail with the exact message and line and leave the value as it was. Small
// differences matter: {"a": with nothing after the colon asks for '}', while the same text with a
// space after it reports a missing value.
TEST(JSON, ParseErrors) {
	struct Case {
		const char *text;
		const char *message;
		// Counted from zero as the number of newlines passed, those inside strings included. In
		// the entry that stops at x, one newline lies in the string and two follow the comma,
		// which gives 3.
		int line;
	};
	const Case cases[] = {
		{ "", "", 0 },
		{ "   ", "Expected value, got EOF.", 0 },
		{ "[,1]", "Expected value, got ','.", 0 },
		{ "[1 2]", "Expected ','", 0 },
		{ "{\"a\" 1}", "Expected ':'", 0 },
		{ "{1:2}", "Expected key", 0 },
		{ "{\"a\":1 \"b\":2}", "Expected '}' or ','", 0 },
		{ "[1", "Expected ']'", 0 },
		{ "{\"a\":1", "Expected '}'", 0 },
		{ "{\"a\":", "Expected '}'", 0 },
		{ "{\"a\": ", "Expected value, got EOF.", 0 },
		{ "tru", "Expected 'true','false' or 'null', got 'tru'.", 0 },
		{ "+1", "Unexpected character.", 0 },
		{ ".5", "Unexpected character.", 0 },
		{ "@", "Unexpected character.", 0 },
		{ "\"\\u00G1\"", "Malformed hex constant in string", 0 },
		{ "\"\\u00", "Unterminated String", 0 },
		{ "\"abc", "Unterminated String", 0 },
		{ "\"abc\\", "Unterminated String", 0 },
		{ "[\"a\nb\",\n\n x]", "Expected 'true','false' or 'null', got 'x'.", 3 },
		{ "[1,\n2", "Expected ']'", 1 },
		{ "[1,\n2\n", "Expected ','", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ParseResult r = parse(c.text);
		EXPECT_EQ(r.error, ERR_PARSE_ERROR);
		EXPECT_EQ(narrow(r.message), c.message);
		EXPECT_EQ(r.line, c.line);
		EXPECT_TRUE(r.value == Variant("untouched"));
	}
}

// Covers input the reader accepts beyond strict JSON: a lone minus reads as 0, a comma may precede
// a closing bracket, text after the first complete value is ignored, and an unknown escape such as
// \q stands for its letter.
TEST(JSON, ParseValues) {
	struct Case {
		const char *text;
		const char *value;
	};
	// In the entry with "k" twice, the later value 3 replaces 1 but the key keeps its first place,
	// ahead of "j".
	const Case cases[] = {
		{ "5", "5" },
		{ "1e3", "1000" },
		{ "-", "0" },
		{ "-2.5", "-2.5" },
		{ "[1,2,]", "[1,2]" },
		{ "{\"a\":1,}", "{\"a\":1}" },
		{ "[1] trailing {", "[1]" },
		{ "\"\\u0041\\q\\/\\v\\b\\f\\n\\r\\t\"", "\"A\\u{71}/v\\u{8}\\u{C}\\u{A}\\u{D}\\u{9}\"" },
		{ "\"\\ud83d\\ude00\"", "\"\\u{D83D}\\u{DE00}\"" },
		{ "{\"k\":1,\"j\":2,\"k\":3}", "{\"k\":3,\"j\":2}" },
		{ " \t\r\n[true,false,null]", "[t,f,n]" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ParseResult r = parse(c.text);
		// Ends the whole test at the first refused text, since the value would then still be the
		// marker and comparing it would say nothing.
		ASSERT_EQ(r.error, OK) << narrow(r.message);
		std::string got = canon(r.value);
		// Letters in the table stand for themselves.
		std::string expected = c.value;
		size_t pos;
		while ((pos = expected.find("\\u{71}")) != std::string::npos) {
			expected.replace(pos, 6, "q");
		}
		EXPECT_EQ(got, expected);
	}
	// A whole number reads as a real, not as an integer. The number entries above depend on this,
	// since canon has no case for integers.
	EXPECT_EQ(parse("5").value.get_type(), Variant::REAL);
}

TEST(JSON, NestingDepthIsBounded) {
	std::string deep(100000, '[');
	ParseResult r = parse(deep.c_str());
	EXPECT_EQ(r.error, ERR_PARSE_ERROR);
	// The unclosed brackets would be a parse error anyway, with the same code. Only the message
	// shows that the depth limit stopped the reader.
	EXPECT_EQ(narrow(r.message), "Values are nested too deeply.");
	// Shows that the limit does not reject 200 levels, so it has to lie somewhere above that.
	std::string fine = std::string(200, '[') + std::string(200, ']');
	EXPECT_EQ(parse(fine.c_str()).error, OK);
}

TEST(JSON, Print) {
	Dictionary d;
	Array a;
	a.push_back(1);
	a.push_back(2);
	d["a"] = a;
	EXPECT_EQ(narrow(JSON::print(d)), "{\"a\":[1,2]}");
	// A non-empty indent also adds the line breaks and the space after the colon; without one the
	// output is fully compact.
	EXPECT_EQ(narrow(JSON::print(d, "\t")), "{\n\t\"a\": [\n\t\t1,\n\t\t2\n\t]\n}");
	// An empty array still gets both line breaks when an indent is given.
	EXPECT_EQ(narrow(JSON::print(Array(), "\t")), "[\n\n]");
	EXPECT_EQ(narrow(JSON::print(Array())), "[]");

	struct Case {
		Variant value;
		const char *text;
	};
	// JSON keys must be strings, so the integer key 1 is expected in quotes.
	Dictionary int_key;
	int_key[1] = true;
	// The keys go in as b, a, 2. By default they print sorted as 2, a, b; passing false as the
	// third argument keeps the order of insertion.
	Dictionary order;
	order["b"] = 1;
	order["a"] = Variant();
	order[2] = 3;
	// Reals are expected with at most six decimals, so 1e-7 prints as 0, and 5.0 prints just like
	// the integer 5. A vector has no JSON form and becomes its text in quotes.
	const Case cases[] = {
		{ Variant(), "null" },
		{ false, "false" },
		{ 5, "5" },
		{ 5.0, "5" },
		{ 0.1, "0.1" },
		{ 1.0 / 3.0, "0.333333" },
		{ 1e-7, "0" },
		{ String("a\"b\n"), "\"a\\\"b\\n\"" },
		{ Vector2(1, 2), "\"(1, 2)\"" },
		{ int_key, "{\"1\":true}" },
		{ order, "{\"2\":3,\"a\":null,\"b\":1}" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(narrow(JSON::print(c.value)), c.text);
	}
	EXPECT_EQ(narrow(JSON::print(order, "", false)), "{\"b\":1,\"a\":null,\"2\":3}");
	// An escaped v reads back as the letter.
	EXPECT_TRUE(parse("\"\\v\"").value == Variant("v"));

	// A container holding itself prints, cut off, instead of recursing.
	QuietReports quiet;
	Array self;
	self.push_back(self);
	EXPECT_FALSE(JSON::print(self).empty());
	// Breaks the cycle, so that the array no longer refers to itself when it goes out of scope.
	self.clear();
}

// Only the y_ files have to be accepted. The others just have to come back from the reader,
// because it is more lenient than the suite and may accept some that a strict reader refuses.
TEST(JSON, ConformanceSuiteNeverCrashes) {
	std::string dir = conformance_dir();
	DIR *handle = opendir(dir.c_str());
	if (!handle) {
		GTEST_SKIP() << "conformance data not found";
	}
	// The decoder's and number reader's complaints stay off the log.
	QuietReports quiet;
	// This switch is global and is put back after the loop. The checks in between use EXPECT and
	// not ASSERT, because an early return would leave printing off for later tests and the
	// directory open.
	bool saved_lines = line_printing_enabled;
	line_printing_enabled = false;
	int files = 0;
	while (dirent *entry = readdir(handle)) {
		std::string name = entry->d_name;
		// Suite files start with one letter and an underscore. The test also drops the "." and
		// ".." entries, the first by its length and the second by its second character.
		if (name.size() < 2 || name[1] != '_') {
			continue;
		}
		std::ifstream in(dir + name, std::ios::binary);
		// The extra parentheses around the first iterator keep the line from being read as a
		// function declaration.
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		ParseResult r = parse(from_utf8(bytes));
		if (name[0] == 'y') {
			EXPECT_EQ(r.error, OK) << name;
		}
		files++;
	}
	closedir(handle);
	line_printing_enabled = saved_lines;
	// Guards against an empty or partial directory, with which the loop would pass without having
	// tested much.
	EXPECT_GT(files, 300);
}

TEST(JSON, ConformanceSuite) {
	std::string dir = conformance_dir();
	// The first table entry stands for the whole suite: if it is absent the test skips, but once
	// it opens, a missing later file is a failure.
	if (!std::ifstream(dir + conformance_values[0].file)) {
		GTEST_SKIP() << "conformance data not found";
	}
	for (const auto &entry : conformance_values) {
		SCOPED_TRACE(entry.file);
		std::ifstream in(dir + entry.file, std::ios::binary);
		ASSERT_TRUE(in);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		ParseResult r = parse(from_utf8(bytes));
		ASSERT_EQ(r.error, OK) << narrow(r.message);
		EXPECT_EQ(canon(r.value), entry.value);
	}
}
