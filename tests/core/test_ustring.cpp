/*
 * Checks the core of String: how it stores and shares its characters, widens bytes, hashes,
 * compares, appends and maps case. Contents are compared through equality, while ptr() comparisons
 * show whether two strings share a block or an empty one holds none, which equality cannot tell.
 * Tables of cases drive the comparison and case mapping tests, and each test builds its own
 * strings, so no order is needed between them. The printer in test_ustring.h makes a failing
 * String readable.
 */
#include "core/ustring.h"

#include "core/hashfuncs.h"

#include "test_ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Default, null, narrow and wide empty inputs must all end in the same state, with no block. 5381
// is the djb2 start value, which is what remains when no character is mixed in.
TEST(String, EmptyFormsHaveNoBlockAndHash5381) {
	const char *null_cstr = nullptr;
	const String forms[] = { String(), String(null_cstr), String(""), String(L"") };
	for (const String &s : forms) {
		EXPECT_EQ(s.ptr(), nullptr);
		EXPECT_EQ(s.length(), 0);
		EXPECT_TRUE(s.empty());
		EXPECT_EQ(s.hash(), 5381u);
		EXPECT_TRUE(s == "");
		// There is no block to point into here, yet char_ptr() and index 0 must still give a
		// readable terminator.
		EXPECT_EQ(*s.char_ptr(), 0);
		EXPECT_EQ(s[0], 0);
	}
}

TEST(String, TerminatorOnlyBlockActsAsEmpty) {
	String t;
	// A count of 0 leaves a block with just the terminator, so size() is 1 while length() is 0.
	// Comparisons and hashing therefore have to go by the length and not by whether ptr() is null.
	t.assign_wide(L"x", 0);
	ASSERT_NE(t.ptr(), nullptr);
	EXPECT_EQ(t.size(), 1);
	EXPECT_EQ(t.length(), 0);
	EXPECT_TRUE(t == String());
	EXPECT_TRUE(String() == t);
	EXPECT_EQ(t.hash(), 5381u);
	EXPECT_FALSE(t < String());
	EXPECT_TRUE(t < String("a"));
	EXPECT_EQ(t.nocasecmp_to(String()), 0);
	EXPECT_TRUE(t.to_narrow().empty());
}

TEST(String, BytesWidenAsSignedAndNarrowBack) {
	// 0xE9 is 233, which as a signed byte is 233 - 256 = -23, and that is the character value
	// expected below.
	const char bytes[] = { 0x41, char(0xE9), 0 };
	String s(bytes);
	ASSERT_EQ(s.length(), 2);
	EXPECT_EQ(s[0], 65);
	EXPECT_EQ(s[1], -23);
	EXPECT_TRUE(s == bytes);
	NarrowString n = s.to_narrow();
	EXPECT_EQ(n.length(), 2);
	EXPECT_STREQ(n.char_ptr(), bytes);
	// Characters above 255 keep only their low byte.
	EXPECT_EQ(String(L"\x20AC").to_narrow().get(0), char(0xAC));
	EXPECT_STREQ(NarrowString().char_ptr(), "");
}

TEST(String, ConstructionAndAssignment) {
	String a = "abc";
	String b = a;
	EXPECT_EQ(a.ptr(), b.ptr()); // shared
	// Both strings point at one block at this moment, so the assignment must give b another block
	// and leave a's text alone.
	b = "xy";
	EXPECT_TRUE(a == "abc");
	EXPECT_TRUE(b == "xy");
	b = "";
	// Assigning an empty text gives the block up instead of keeping one that holds a lone
	// terminator.
	EXPECT_EQ(b.ptr(), nullptr);
	EXPECT_TRUE(String::from_char(0).empty());
	EXPECT_TRUE(String::from_char(65) == "A");
	// A 0 among copied characters is kept and counted.
	String z;
	z.assign_wide(L"a\0b", 3);
	EXPECT_EQ(z.length(), 3);
	EXPECT_FALSE(z == String("a"));
	EXPECT_EQ(z.hash(), String("a").hash()); // the hash stops at the 0
	// Copying from the string's own characters.
	String self = "hello";
	// The source lies inside the block being replaced, so its characters must be copied before
	// that block is overwritten or released.
	self.assign_wide(self.ptr() + 1, 3);
	EXPECT_TRUE(self == "ell");
}

TEST(String, WritesCopyASharedBlock) {
	String a = "abc";
	String b = a;
	// The first write separates b from a. The later set() then works on a block b already owns,
	// and a must keep its text through both.
	b[0] = 'x';
	EXPECT_TRUE(a == "abc");
	EXPECT_TRUE(b == "xbc");
	b.set(1, 'y');
	EXPECT_TRUE(b == "xyc");
}

TEST(String, Hash) {
	// One djb2 step is hash * 33 + character: 5381 * 33 + 97 = 177670.
	EXPECT_EQ(String("a").hash(), 177670u);
	EXPECT_EQ(String("abc").hash(), String::hash("abc"));
	const char bytes[] = { 'n', char(0xE9), 0 };
	// The hash over raw bytes agrees with the String's hash only if it widens 0xE9 to -23 as the
	// constructor does.
	EXPECT_EQ(String(bytes).hash(), String::hash(bytes));
	EXPECT_EQ(String(L"ab").hash(), String::hash(L"ab"));
}

TEST(String, HashStepOfReals) {
	// The two zeros compare equal but differ in their sign bit, so the step has to bring them to
	// one form before mixing in bits.
	EXPECT_EQ(hash_djb2_step_real(5381, 0.0), hash_djb2_step_real(5381, -0.0));
	EXPECT_EQ(hash_djb2_step_real(0, 0.0), 720020139u);
	double nan_a = std::numeric_limits<double>::quiet_NaN();
	// This NaN differs from the first in sign and payload, yet both must hash alike.
	double nan_b = -std::nan("7");
	EXPECT_EQ(hash_djb2_step_real(0, nan_a), 891552255u);
	EXPECT_EQ(hash_djb2_step_real(9, nan_a), hash_djb2_step_real(9, nan_b));
	EXPECT_NE(hash_djb2_step_real(9, 1.0), hash_djb2_step_real(9, 2.0));
}

TEST(String, OrdinalOrder) {
	struct Case {
		const char *a;
		const char *b;
		bool less;
	};
	const Case cases[] = {
		{ "abc", "abd", true },
		{ "ab", "abc", true },
		{ "", "a", true },
		{ "abc", "abc", false },
		{ "b", "a", false },
		{ "abc", "ab", false },
		{ "", "", false },
		{ "\xE9", "a", true }, // negative characters sort before ASCII
	};
	for (const Case &c : cases) {
		// The \xE9 case holds because the byte becomes -23, which is below the 97 of 'a'.
		EXPECT_EQ(String(c.a) < String(c.b), c.less) << c.a << " < " << c.b;
	}
	EXPECT_TRUE(String("abc") <= String("abc"));
	EXPECT_FALSE(String("b") <= String("a"));
	EXPECT_TRUE(String("a") != String("b"));
	EXPECT_TRUE(String("a") != "ab");
}

TEST(String, CompareWithBytes) {
	EXPECT_TRUE(String("abc") == "abc");
	EXPECT_FALSE(String("abc") == "ab");
	EXPECT_FALSE(String("ab") == "abc");
	const char *null_cstr = nullptr;
	// A null C string counts as an empty text in comparisons, just as it does in construction.
	EXPECT_TRUE(String() == null_cstr);
	EXPECT_FALSE(String("a") == null_cstr);
}

TEST(String, NoCaseCompare) {
	struct Case {
		const char *a;
		const char *b;
		int result;
	};
	// The results are compared exactly, so the method has to return -1, 0 or 1 and not just a
	// value of the right sign.
	const Case cases[] = {
		{ "ABC", "abc", 0 },
		{ "abc", "abd", -1 },
		{ "", "", 0 },
		{ "", "a", -1 },
		{ "a", "", 1 },
		{ "ab", "a", 1 },
		{ "a", "ab", -1 },
		{ "b", "A", 1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.a).nocasecmp_to(String(c.b)), c.result) << c.a << " vs " << c.b;
	}
	EXPECT_EQ(String(L"\x0131").nocasecmp_to(String("I")), 0); // dotless i folds up to I
}

TEST(String, NaturalNoCaseCompare) {
	struct Case {
		const char *a;
		const char *b;
		int result;
	};
	// Runs of digits compare by their value: 2 is less than 10 although '2' sorts after '1', and
	// 010 equals 10. A result of 0 thus does not mean the texts are identical. Texts with more
	// leading dots come first, as "..a" before ".b" shows.
	const Case cases[] = {
		{ "file2", "file10", -1 },
		{ "file10", "file2", 1 },
		{ "file010", "file10", 0 },
		{ ".hidden", "visible", -1 },
		{ "a", ".a", 1 },
		{ "..a", ".b", -1 },
		{ "5", "a", -1 },
		{ "a", "5", 1 },
		{ "x", "X", 0 },
		{ "a00", "a0", 0 },
		{ "a1b", "a1c", -1 },
		{ "abc", "ab", 1 },
		{ "ab", "abc", -1 },
		{ "", "", 0 },
		{ ".", ".", 1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.a).naturalnocasecmp_to(String(c.b)), c.result) << c.a << " vs " << c.b;
	}
}

TEST(String, Concatenation) {
	String e;
	const char *null_cstr = nullptr;
	e += "";
	e += null_cstr;
	e += String();
	// Appending nothing to an empty string must not allocate a block.
	EXPECT_EQ(e.ptr(), nullptr);
	String other = "xyz";
	e += other;
	EXPECT_EQ(e.ptr(), other.ptr()); // shares instead of copying

	String s = "ab";
	// Source and target are the same string, so growing the block must not invalidate the
	// characters still to be read.
	s += s;
	EXPECT_TRUE(s == "abab");
	s += 'c';
	s += "\xE9";
	EXPECT_EQ(s.length(), 6);
	EXPECT_EQ(s[5], -23);
	s += CharType(0); // a 0 may stand inside the text
	EXPECT_EQ(s.length(), 7);

	String l = "left";
	EXPECT_TRUE(l + String("right") == "leftright");
	EXPECT_TRUE(l == "left");
	EXPECT_TRUE("pre" + l == "preleft");
}

TEST(String, AppendFailureKeepsText) {
	QuietReports quiet;
	ReportCapture capture;
	// Doubling a text of 2^28 characters needs a block above 2^31 bytes,
	// which the storage refuses. Only the terminator's page is touched.
	String big;
	// The size counts the terminator, hence the extra 1 over the 2^28 characters.
	ASSERT_EQ(big.resize((1 << 28) + 1), OK);
	big.ptrw()[1 << 28] = 0;
	const CharType *block = big.ptr();
	big += big;
	// The condition text is matched word for word, so renaming the variables in the storage code's
	// check makes this fail.
	EXPECT_TRUE(capture.has_error("Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returned: ERR_OUT_OF_MEMORY"));
	EXPECT_EQ(big.length(), 1 << 28);
	// The unchanged pointer shows that the old block was neither moved nor replaced when the
	// larger one was refused.
	EXPECT_EQ(big.ptr(), block);
}

TEST(CaseTables, Lookups) {
	struct Case {
		CharType c;
		CharType upper;
		CharType lower;
	};
	// Upper and lower mappings are separate, and neither needs to undo the other. 0x178 and 0xFF
	// form a pair whose lower form has the smaller code, and a negative character must come back
	// unchanged.
	const Case cases[] = {
		{ 0x41, 0x41, 0x61 },
		{ 0x61, 0x41, 0x61 },
		{ 0x131, 0x49, 0x131 }, // dotless i goes up to I
		{ 0x49, 0x49, 0x69 },	// but I comes down to i
		{ 0xDF, 0xDF, 0xDF },
		{ 0x3C2, 0x3C2, 0x3C2 },
		{ 0x17F, 0x17F, 0x17F },
		{ 0x1C5, 0x1C5, 0x1C5 },
		{ 0x178, 0x178, 0xFF },
		{ 0xFF, 0x178, 0xFF },
		{ 0x1F59, 0x1F59, 0x1F51 },
		{ 0xFF3A, 0xFF3A, 0xFF5A },
		{ 0x24CF, 0x24CF, 0x24E9 },
		{ -23, -23, -23 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String::char_uppercase(c.c), c.upper) << std::hex << int(c.c);
		EXPECT_EQ(String::char_lowercase(c.c), c.lower) << std::hex << int(c.c);
	}
}

// Only the way down and back up is checked. The reverse does not hold: 0x131 goes up to 0x49,
// which comes down to 0x69. The loop needs a CharType wider than 16 bits, or c could not reach its
// bound.
TEST(CaseTables, EveryPairRoundTrips) {
	for (CharType c = 0; c < 0x10000; c++) {
		CharType lower = String::char_lowercase(c);
		if (lower != c) {
			EXPECT_EQ(String::char_uppercase(lower), c) << std::hex << int(c);
		}
	}
}

} // namespace
