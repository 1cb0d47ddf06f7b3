/*
 * Checks the escaping methods for XML, JSON and C text and the quoting of keys. Tables pair an
 * input with its exact output, and the C escapes are also checked by a round trip. Malformed
 * escapes must pass through as text instead of failing. Where nothing needs escaping, comparing
 * ptr() shows that the same block is returned.
 */
#include "core/ustring.h"
#include "test_ustring.h"

#include <gtest/gtest.h>

namespace {

// Appending code by code also lets a 0 stand inside the text, which a C string could not hold.
String chars(std::initializer_list<CharType> p_chars) {
	String s;
	for (CharType c : p_chars) {
		s += c;
	}
	return s;
}

// Both sides are String and not const char *, because some cases contain the character 0 or codes
// above 127.
struct Case {
	String in;
	String out;
};

TEST(StringEscape, XmlEscape) {
	EXPECT_EQ(String("a<b&c").xml_escape(), "a&lt;b&amp;c");
	// An ampersand is escaped even where it already starts a reference, so escaping a text twice
	// changes it twice.
	EXPECT_EQ(String("&lt;").xml_escape(), "&amp;lt;");
	EXPECT_EQ(String("'q\" >").xml_escape(), "'q\" &gt;");
	EXPECT_EQ(String("'q\" >").xml_escape(true), "&apos;q&quot; &gt;");
	EXPECT_EQ(String().xml_escape(true), "");
	// Nothing to escape: the same block comes back.
	String plain("plain text");
	EXPECT_EQ(plain.xml_escape().ptr(), plain.ptr());
}

TEST(StringEscape, XmlUnescape) {
	// The semicolon is optional after a numeric reference, but at least one digit is required, or
	// the text stays. Replacement is a single pass: "&amp;lt;" gives "&lt;" and not "<".
	const Case cases[] = {
		{ "&lt;&gt;&amp;", "<>&" },
		{ "&quot;&apos;", "\"'" },
		{ "&#x41;", "A" },
		{ "&#X41;", "A" },
		{ "&#x41", "A" },
		{ "&#65;", "A" },
		{ "&#233;t&#xe9;", chars({ 0xE9, 't', 0xE9 }) },
		{ "&#0;", chars({ 0 }) },
		{ "&foo;", "&foo;" },
		{ "&am", "&am" },
		{ "&#;", "&#;" },
		{ "&#;x", "&#;x" },
		{ "&#x;", "&#x;" },
		{ "&", "&" },
		{ "a & b", "a & b" },
		// A reference ends at its first non-digit, which stays text.
		{ "&#38 and more", "& and more" },
		{ "&#x26z;", "&z;" },
		{ "&amp;lt;", "&lt;" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.in.xml_unescape(), c.out) << c.in.encode_utf8().char_ptr();
	}
	EXPECT_EQ(String("&#0;").xml_unescape().length(), 1);
	// Values wrap in 32 bits rather than overflow.
	EXPECT_EQ(String("&#x100000041;").xml_unescape(), "A");
}

TEST(StringEscape, JsonEscape) {
	// A vertical tab has no short form in JSON, so it takes the four-digit form like other control
	// characters. Codes from 0x7F up are left alone.
	const Case cases[] = {
		{ "a\\b\"c", "a\\\\b\\\"c" },
		{ "\b\f\n\r\t", "\\b\\f\\n\\r\\t" },
		{ "\v", "\\u000b" },
		{ chars({ 0x01, 0x1F, 0 }), "\\u0001\\u001f\\u0000" },
		{ chars({ '/', 0x7F, 0xE9 }), chars({ '/', 0x7F, 0xE9 }) },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.in.json_escape(), c.out);
	}
}

TEST(StringEscape, CEscapeAndUnescape) {
	EXPECT_EQ(String("\\\a\b\f\n\r\t\v'?\"").c_escape(), "\\\\\\a\\b\\f\\n\\r\\t\\v\\'\\?\\\"");
	const String texts[] = {
		"plain",
		"line\nnext\ttab \"quoted\" 'single' why?",
		"\a\b\f\r\v",
		// Backslashes before the escape letters come back too.
		"C:\\new\\table",
		"\\\\n\\",
		"\\",
	};
	for (const String &text : texts) {
		// "C:\new" is escaped to "C:\\new". Unescaping must read the two backslashes as a pair
		// first, since joining the second with the n would produce a newline.
		EXPECT_EQ(text.c_escape().c_unescape(), text);
	}
	// An unknown escape such as \x and a lone backslash at the end are both kept.
	const Case unescapes[] = {
		{ "\\n\\t\\\\", "\n\t\\" },
		{ "\\\\n", "\\n" },
		{ "\\x\\", "\\x\\" },
		{ "\\'\\\"\\?", "'\"?" },
	};
	for (const Case &c : unescapes) {
		EXPECT_EQ(c.in.c_unescape(), c.out);
	}
}

TEST(StringEscape, QuoteIfNeeded) {
	// Spaces, equals signs, quotes and codes from 0x7F up call for quoting, but a backslash alone
	// does not.
	const Case cases[] = {
		{ "key_1", "key_1" },
		{ "", "" },
		{ "my key", "\"my key\"" },
		{ "a=b", "\"a=b\"" },
		{ "say \"hi\"", "\"say \\\"hi\\\"\"" },
		{ "back\\slash", "back\\slash" },
		{ chars({ 'e', 0xE9 }), String("\"e") + chars({ 0xE9 }) + String("\"") },
		{ chars({ 'a', 0x7F }), String("\"a") + chars({ 0x7F }) + String("\"") },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.in.quote_if_needed(), c.out);
	}
	EXPECT_EQ(String("a\\\"b").escape_backslash_quote(), "a\\\\\\\"b");
}

} // namespace
