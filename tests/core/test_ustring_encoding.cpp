/*
 * Checks String's conversions to and from bytes: UTF-8 in both directions, percent and HTTP
 * escapes, digests and narrow strings. Decoding returns true on failure and prints one line with
 * the reason, so the tests check the result, the text left behind and the lines caught by
 * PrintedLines. Valid input is often copied into a vector of its exact size, so that a read past
 * the end can be noticed. The expected encodings are written out as bytes, and other tests then
 * build on them with round trips.
 */
#include "core/print_string.h"
#include "core/ustring.h"
#include "test_ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Records the lines printed while it lives and keeps them off the test log.
class PrintedLines {
	// Registered by address, so it must stay in place until the destructor removes it. Copying or
	// moving the object would break that link.
	PrintHandlerRecord record;

	// The callback is a plain function pointer, so it has to be static and gets its object back
	// through the user data. The line is copied into a std::string and so outlives p_string.
	// p_error is ignored, which means that ordinary and error lines are both recorded.
	static void handle(void *p_self, const String &p_string, bool p_error) {
		static_cast<PrintedLines *>(p_self)->lines.push_back(p_string.encode_utf8().char_ptr());
	}

public:
	std::vector<std::string> lines;

	PrintedLines() {
		// Both fields must be set before the record is registered, since a line may arrive from
		// then on.
		record.printfunc = &handle;
		record.userdata = this;
		add_print_handler(&record);
		// GoogleTest allows one stdout capture at a time, so two PrintedLines must not be alive
		// together.
		CaptureStdout();
	}
	~PrintedLines() {
		// Ends the capture. The returned text is dropped because the handler has already kept the
		// lines.
		GetCapturedStdout();
		remove_print_handler(&record);
	}
};

// Builds text from character codes, since a byte above 127 in a narrow literal would widen to a
// negative character.
String chars(std::initializer_list<CharType> p_chars) {
	String s;
	for (CharType c : p_chars) {
		s += c;
	}
	return s;
}

// A length of -1 means that the bytes run up to their NUL. The result flag is dropped, so this
// suits tests that look at the text alone.
String from_utf8(const char *p_bytes, int p_len = -1) {
	String s;
	s.decode_utf8(p_bytes, p_len);
	return s;
}

// Passes the length along instead of stopping at the first NUL, so a stray one would show up in
// the comparison.
std::string bytes_of(const NarrowString &p_str) {
	return std::string(p_str.char_ptr(), size_t(p_str.length()));
}

TEST(StringUtf8, DecodesValidText) {
	struct Case {
		std::string bytes;
		String expected;
	};
	// A leading byte order mark is dropped. EF BB BF before "a" is written as two literals because
	// the hex escape would otherwise take in the a as one more digit. 0xD7FF and 0xE000 are the
	// valid neighbours of the surrogate range.
	const Case cases[] = {
		{ "\xEF\xBB\xBF", String() },
		{ "\xEF\xBB\xBF"
		  "a",
				String("a") },
		{ "/", String("/") },
		{ "\xC3\xA9t\xC3\xA9", chars({ 0xE9, 't', 0xE9 }) },
		{ "\xE2\x82\xAC", chars({ 0x20AC }) },
		{ "\xF0\x9F\x98\x80", chars({ 0x1F600 }) },
		{ "\xF4\x8F\xBF\xBF", chars({ 0x10FFFF }) },
		{ "\xED\x9F\xBF\xEE\x80\x80", chars({ 0xD7FF, 0xE000 }) },
		// Long ASCII runs around multibyte characters cross the eight-byte
		// steps at every offset.
		{ "abcdefghijklmnop\xC3\xA9qrstuvwxyz0123456789", String("abcdefghijklmnop") + chars({ 0xE9 }) + String("qrstuvwxyz0123456789") },
		{ "1234567\xE2\x82\xAC"
		  "89abcdefgh",
				String("1234567") + chars({ 0x20AC }) + String("89abcdefgh") },
	};
	PrintedLines printed;
	for (const Case &c : cases) {
		// An exact-size copy, so reading past the length is caught.
		std::vector<char> exact(c.bytes.begin(), c.bytes.end());
		// Starts with other text to show that decoding replaces it and does not append.
		String s("old");
		EXPECT_FALSE(s.decode_utf8(exact.data(), int(exact.size()))) << c.bytes;
		EXPECT_EQ(s, c.expected);
		EXPECT_EQ(s.length(), c.expected.length());
		EXPECT_EQ(from_utf8(c.bytes.c_str()), c.expected);
	}
	EXPECT_TRUE(printed.lines.empty());
}

TEST(StringUtf8, LengthAndNulBoundTheText) {
	PrintedLines printed;
	String s("old");
	// A length of 0 is a valid empty text and clears the string, whereas the null pointer below is
	// a failure and keeps the old one.
	EXPECT_FALSE(s.decode_utf8("abc", 0));
	EXPECT_TRUE(s.empty());

	s = "old";
	EXPECT_TRUE(s.decode_utf8(nullptr, 4));
	EXPECT_EQ(s, "old");

	// The NUL ends the text although the length reaches past it, and this is no error.
	EXPECT_FALSE(s.decode_utf8("ab\0cd", 5));
	EXPECT_EQ(s, "ab");
	EXPECT_EQ(s.length(), 2);

	// A NUL in the first eight-byte step of a long text.
	EXPECT_FALSE(s.decode_utf8("abcde\0ghijklmnopq", 17));
	EXPECT_EQ(s, "abcde");

	EXPECT_FALSE(s.decode_utf8("abcdefgh", 3));
	EXPECT_EQ(s, "abc");
	EXPECT_TRUE(printed.lines.empty());
}

TEST(StringUtf8, RejectsMalformedText) {
	struct Case {
		std::string bytes;
		const char *reason;
	};
	// The overlong cases encode values that fit a shorter form: E0 9F BF is 0x7FF, which needs two
	// bytes, and F0 8F BF BF is 0xFFFF, which needs three. F4 90 80 80 is 0x110000, one past the
	// last code point. Lead bytes from F5 up are refused by themselves, before their value is
	// computed.
	const Case cases[] = {
		{ "\xC0\x80", "overlong rejected" },
		{ "\xC1\xBF", "overlong rejected" },
		{ "\xE0\x80\x80", "invalid utf8 overlong" },
		{ "\xE0\x80\xAF", "invalid utf8 overlong" },
		{ "\xE0\x9F\xBF", "invalid utf8 overlong" },
		{ "\xF0\x8F\xBF\xBF", "invalid utf8 overlong" },
		{ "\xED\xA0\x80", "invalid utf8 surrogate" },
		{ "\xED\xBF\xBF", "invalid utf8 surrogate" },
		{ "\xF4\x90\x80\x80", "invalid utf8 out of range" },
		{ "\xF5\x80\x80\x80", "invalid skip" },
		{ "\xF8\x88\x80\x80\x80", "invalid skip" },
		{ "\xFC\x84\x80\x80\x80\x80", "invalid skip" },
		{ "\x80", "invalid skip" },
		{ "\xFF", "invalid skip" },
		{ "\xFE", "invalid skip" },
		{ "\xC3", "no space left" },
		{ "\xE2\x82", "no space left" },
		{ "\xC3\x28", "invalid utf8" },
		{ "\xE2\x28\xA1", "invalid utf8" },
	};
	for (const Case &c : cases) {
		// Lives for one pass, so each case sees its own lines and the capture has ended before the
		// next one begins.
		PrintedLines printed;
		String s("old");
		EXPECT_TRUE(s.decode_utf8(c.bytes.data(), int(c.bytes.size()))) << c.reason;
		// Must stop the test on a mismatch, or the next line could read an element that does not
		// exist.
		ASSERT_EQ(printed.lines.size(), 1u) << c.reason;
		EXPECT_EQ(printed.lines[0], std::string("Unicode error: ") + c.reason);
		// Nothing was decoded before the bad sequence.
		EXPECT_TRUE(s == "old" || s.empty()) << c.reason;
	}

	// A NUL inside a sequence ends the text there.
	PrintedLines printed;
	String s;
	// C3 announces one more byte, but the text is over at the NUL, so the sequence counts as cut
	// off.
	EXPECT_TRUE(s.decode_utf8("\xC3\0\xA9", 3));
	EXPECT_EQ(printed.lines.back(), "Unicode error: no space left");
}

TEST(StringUtf8, RejectionKeepsTheTextOrTheDecodedPrefix) {
	PrintedLines printed;
	// Refused before anything is decoded: the text stays.
	String s("old");
	EXPECT_TRUE(s.decode_utf8("ab\x80"));
	EXPECT_EQ(s, "old");
	// Refused while decoding: the characters before the bad sequence remain.
	EXPECT_TRUE(s.decode_utf8("abcdefghij\xC3\x28"));
	// Ten characters came before C3, whose next byte 0x28 is no continuation byte. Unlike the case
	// above, the old text is gone by then.
	EXPECT_EQ(s, "abcdefghij");
	EXPECT_EQ(s.length(), 10);
	EXPECT_TRUE(s.decode_utf8("\xED\xA0\x80z"));
	// The surrogate comes first, so the decoded prefix is empty and even the z after it is not
	// taken.
	EXPECT_TRUE(s.empty());
}

TEST(StringUtf8, EncodesShortestForms) {
	struct Case {
		CharType c;
		std::string bytes;
	};
	// The first pairs sit on the borders where the form grows by a byte: 0x7F and 0x80, 0x7FF and
	// 0x800, 0xFFFF and 0x10000. A negative character is left out of the bytes altogether.
	const Case cases[] = {
		{ 0x7F, "\x7F" },
		{ 0x80, "\xC2\x80" },
		{ 0x7FF, "\xDF\xBF" },
		{ 0x800, "\xE0\xA0\x80" },
		{ 0xFFFF, "\xEF\xBF\xBF" },
		{ 0x10000, "\xF0\x90\x80\x80" },
		{ 0x10FFFF, "\xF4\x8F\xBF\xBF" },
		// Values no decoder accepts become U+FFFD, so the text reads back.
		{ 0xD800, "\xEF\xBF\xBD" },
		{ 0x110000, "\xEF\xBF\xBD" },
		{ 0x4000000, "\xEF\xBF\xBD" },
		{ -23, "" },
	};
	for (const Case &c : cases) {
		// The letters on both sides show that a replaced or dropped character does not disturb its
		// neighbours.
		EXPECT_EQ(bytes_of(chars({ 'a', c.c, 'b' }).encode_utf8()), "a" + c.bytes + "b") << std::hex << c.c;
	}
	EXPECT_EQ(String().encode_utf8().size(), 0);
	// When every character is dropped, the result has size 0, without even a terminator.
	EXPECT_EQ(chars({ -1, -2 }).encode_utf8().size(), 0);
	NarrowString n = String("abc").encode_utf8();
	// The size includes the terminator: 3 bytes and 1.
	EXPECT_EQ(n.size(), 4);
	EXPECT_EQ(n.get(3), 0);
}

TEST(StringUtf8, RoundTripsEveryScalarValueClass) {
	String text = String("plain ascii text, ") + chars({ 0xE9, 0x3B1, 0x4E2D, 0xFFFD, 0x1F600, 0x10FFFF, 0xD7FF, 0xE000 }) + String(" and the end");
	NarrowString utf8 = text.encode_utf8();
	String back;
	EXPECT_FALSE(back.decode_utf8(utf8.ptr(), utf8.length()));
	EXPECT_EQ(back, text);
}

TEST(StringUtf8, OtherCharactersAtEveryPositionOfTheAsciiSteps) {
	PrintedLines printed;
	// Encoded as two, three, four and no bytes, so the output falls behind or runs ahead of the
	// input by different amounts.
	const CharType others[] = { 0xE9, 0x20AC, 0x1F600, -5 };
	for (CharType other : others) {
		// Forty characters span five eight-byte steps, so the odd one visits each offset within a
		// step as well as the first and last positions.
		for (int pos = 0; pos < 40; pos++) {
			String text;
			std::string expected_bytes;
			for (int i = 0; i < 40; i++) {
				if (i == pos) {
					text += other;
					expected_bytes += bytes_of(chars({ other }).encode_utf8());
				} else {
					text += CharType('a' + i % 26);
					expected_bytes += char('a' + i % 26);
				}
			}
			NarrowString encoded = text.encode_utf8();
			ASSERT_EQ(bytes_of(encoded), expected_bytes) << pos;
			// A dropped character cannot be read back, so there is no round trip to check.
			if (other < 0) {
				continue;
			}
			std::vector<char> exact(expected_bytes.begin(), expected_bytes.end());
			String decoded;
			EXPECT_FALSE(decoded.decode_utf8(exact.data(), int(exact.size())));
			EXPECT_EQ(decoded, text) << pos;
		}
	}
	EXPECT_TRUE(printed.lines.empty());
}

TEST(StringEscape, PercentAndHttpEscapes) {
	// Both methods escape the UTF-8 bytes, not the characters, so 0xE9 gives two escapes. They
	// differ in the hex digits: lowercase here, uppercase in http_escape().
	EXPECT_EQ(String("a b~").percent_encode(), "a%20b~");
	EXPECT_EQ(chars({ 0xE9 }).percent_encode(), "%c3%a9");
	EXPECT_EQ(String("AZaz09-._~").percent_encode(), "AZaz09-._~");
	EXPECT_EQ(String("a b~").http_escape(), "a%20b~");
	EXPECT_EQ(chars({ 0xE9 }).http_escape(), "%C3%A9");
	EXPECT_EQ(String("/?&=").http_escape(), "%2F%3F%26%3D");
	EXPECT_EQ(String().percent_encode(), "");

	struct Case {
		const char *in;
		String out;
	};
	// An escape with a bad digit loses its percent sign and keeps the rest, while one cut short by
	// the end stays whole. The escapes are turned into bytes first and decoded as UTF-8
	// afterwards, so %00 ends the text.
	const Case percent[] = {
		{ "%41%4a%4A", "AJJ" },
		{ "%zz", "zz" },
		{ "%4z", "4z" },
		{ "100%", "100%" },
		{ "%4", "%4" },
		{ "%c3%a9", chars({ 0xE9 }) },
		{ "a%00b", "a" },
	};
	for (const Case &c : percent) {
		EXPECT_EQ(String(c.in).percent_decode(), c.out) << c.in;
	}
	// Differs from percent_decode() for a bad first digit: %z4 stays whole here. A bad second
	// digit still drops the percent sign, as in %4z.
	const Case http[] = {
		{ "%41", "A" },
		{ "%e9", "%e9" },
		{ "%4z", "4z" },
		{ "%z4", "%z4" },
		// Letters past F are no hex digits: the text stays.
		{ "%G1abc", "%G1abc" },
		{ "%4G", "4G" },
		{ "a%20b%", "a b%" },
		{ "%C3%A9", chars({ 0xE9 }) },
	};
	for (const Case &c : http) {
		EXPECT_EQ(String(c.in).http_unescape(), c.out) << c.in;
	}
	// Text outside the escapes keeps its characters.
	EXPECT_EQ((chars({ 0xE9 }) + String("%20") + chars({ 0x4E2D })).http_unescape(), chars({ 0xE9, ' ', 0x4E2D }));

	PrintedLines printed;
	// A lone FF byte is not valid UTF-8, so the decoding step fails and leaves an empty result.
	EXPECT_EQ(String("%ff").percent_decode(), "");
	ASSERT_EQ(printed.lines.size(), 1u);
	EXPECT_EQ(printed.lines[0], "Unicode error: invalid skip");
}

TEST(StringDigest, KnownVectors) {
	EXPECT_EQ(String().md5_text(), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(String("abc").md5_text(), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(String().sha256_text(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
	EXPECT_EQ(String("abc").sha256_text(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	// The digest is of the UTF-8 form.
	EXPECT_EQ(chars({ 0xE9 }).md5_text(), "66ddcd97cfdeabb2f6fb8a999b4bc76f");

	Vector<uint8_t> md5 = String("abc").md5_buffer();
	// Asserted before the elements are read, since a shorter buffer would put index 15 out of
	// range.
	ASSERT_EQ(md5.size(), 16);
	EXPECT_EQ(md5[0], 0x90);
	EXPECT_EQ(md5[15], 0x72);
	// Just a pointer is passed, so the method takes 16 bytes on trust, which come out as 32 hex
	// digits.
	EXPECT_EQ(String::hex_of_bytes(md5.ptr()), "900150983cd24fb0d6963f7d28e17f72");

	Vector<uint8_t> sha1 = String("abc").sha1_buffer();
	ASSERT_EQ(sha1.size(), 20);
	const uint8_t sha1_abc[20] = { 0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e, 0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d };
	EXPECT_EQ(memcmp(sha1.ptr(), sha1_abc, 20), 0);

	// An empty text still has a full digest of 32 bytes.
	Vector<uint8_t> sha256 = String().sha256_buffer();
	ASSERT_EQ(sha256.size(), 32);
	EXPECT_EQ(sha256[0], 0xe3);
	EXPECT_EQ(sha256[31], 0x55);
}

TEST(StringEncoding, CharRangeAndNarrowAppend) {
	const CharType text[] = { 'a', 'b', 0, 'c' };
	// The count is an upper limit, and the 0 at index 2 ends the text before it is reached.
	EXPECT_EQ(String::from_char_range(text, 4), "ab");
	EXPECT_EQ(String::from_char_range(text, 1), "a");
	EXPECT_EQ(String::from_char_range(text, 0), "");
	EXPECT_EQ(String::from_char_range(text, -3), "");
	EXPECT_EQ(String::from_char_range(nullptr, 3), "");
	// The range starts at the 0, so nothing is copied and no block with a lone terminator is made.
	EXPECT_EQ(String::from_char_range(text + 2, 2).size(), 0);

	NarrowString n;
	n += 'x';
	// Each append has to keep the terminator behind the new character, so one character gives size
	// 2.
	EXPECT_EQ(n.size(), 2);
	n += 'y';
	EXPECT_EQ(bytes_of(n), "xy");
	EXPECT_EQ(n.get(2), 0);
}

} // namespace
