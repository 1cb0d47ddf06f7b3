/*
 * Checks searching, slicing, splitting, trimming, replacing, similarity scoring and word lookup on
 * String. Results are compared as text or positions, with -1 for a search that finds nothing.
 * Several checks compare ptr() instead, which proves that an operation with nothing to change
 * hands back the same buffer rather than a copy. Calls that reject an index are run under
 * QuietReports and ReportCapture, so that the fallback value and the number of reports are checked
 * together.
 */
#include "core/ustring.h"

#include "test_ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(StringSearch, Find) {
	// The String and C string overloads differ on an empty key. An empty String is not found,
	// while an empty C string is found at any start from 0 up to the length, so 3 works for abc
	// and 4 does not. In an empty text even that fails.
	String abc = "abc";
	EXPECT_EQ(abc.find(String()), -1);
	EXPECT_EQ(abc.find("", 2), 2);
	EXPECT_EQ(abc.find("", 3), 3);
	EXPECT_EQ(abc.find("", 4), -1);
	EXPECT_EQ(String().find(""), -1);
	EXPECT_EQ(String().find(String("a")), -1);
	EXPECT_EQ(abc.find(String("b"), -1), -1);
	EXPECT_EQ(abc.find("b", -1), -1);
	EXPECT_EQ(abc.find(String("bc")), 1);
	EXPECT_EQ(abc.find("bc"), 1);
	EXPECT_EQ(abc.find("c", 2), 2);
	EXPECT_EQ(abc.find("c", 3), -1);
	EXPECT_EQ(abc.find("cd"), -1);
	EXPECT_EQ(abc.find(String("abcd")), -1);
	// The first a matches and the second does not match b, so the search must resume at index 1,
	// not after the characters already compared.
	EXPECT_EQ(String("aab").find("ab"), 1);
	// A byte above 127 can be negative where char is signed, so text and key must be widened in
	// the same way to match.
	EXPECT_EQ(String("x\xE9y").find("\xE9"), 1);
	EXPECT_EQ(String("Hello").findn(String("LL")), 2);
	EXPECT_EQ(String("Hello").find(String("LL")), -1);
}

TEST(StringSearch, ReverseFindLastAndCount) {
	String aba = "aba";
	// The optional argument is the last index at which a match may start. Starting from 1 skips
	// the a at 2 and finds the one at 0; a start beyond the end is pulled back.
	EXPECT_EQ(aba.rfind(String("a")), 2);
	EXPECT_EQ(aba.rfind(String("a"), 1), 0);
	EXPECT_EQ(aba.rfind(String("a"), 5), 2);
	EXPECT_EQ(aba.rfind(String("abab")), -1);
	EXPECT_EQ(aba.rfind(String()), -1);
	EXPECT_EQ(String("ABA").rfindn(String("a")), 2);
	// Overlapping occurrences count for find_last, so the pair starting at 1 is found although it
	// shares a letter with the one at 0.
	EXPECT_EQ(String("aaa").find_last(String("aa")), 1);
	EXPECT_EQ(String("abc").find_last(String("x")), -1);

	String aaaa = "aaaa";
	// Matches do not overlap in count: aaaa holds aa at 0 and 2. The further arguments are a start
	// and an exclusive end, so 0 to 3 leaves room for one match.
	EXPECT_EQ(aaaa.count(String("aa")), 2);
	EXPECT_EQ(aaaa.count(String("aa"), 1), 1);
	EXPECT_EQ(aaaa.count(String("aa"), 0, 3), 1);
	EXPECT_EQ(aaaa.count(String("aa"), 2, 2), 0);
	EXPECT_EQ(aaaa.count(String("aa"), -1), 0);
	EXPECT_EQ(aaaa.count(String()), 0);
	EXPECT_EQ(String("aAaA").countn(String("aa")), 2);
}

TEST(StringSearch, FindAny) {
	String text = "one, two; three";
	Vector<String> keys = strings({ ";", "," });
	int key = -1;
	// The earliest position wins, not the first key in the list: the comma at 3 comes before the
	// semicolon at 8. The key output receives the index into the list, here 1.
	EXPECT_EQ(text.find_any(keys, 0, &key), 3);
	EXPECT_EQ(key, 1);
	EXPECT_EQ(text.find_any(keys, 4, &key), 8);
	EXPECT_EQ(key, 0);
	EXPECT_EQ(text.find_any(keys, 9), -1);
	EXPECT_EQ(text.find_any(keys, -1), -1);
	EXPECT_EQ(text.find_any(Vector<String>()), -1);
	EXPECT_EQ(text.find_any(strings({ "x", "" }), 2, &key), 2); // an empty key occurs everywhere
	EXPECT_EQ(key, 1);
}

TEST(StringSearch, PrefixSuffixAndQuotes) {
	// The typed null pointer selects the C string overload. Null is no prefix, unlike the empty C
	// string, which is a prefix of a text that is not empty.
	const char *null_cstr = nullptr;
	EXPECT_TRUE(String().begins_with(String()));
	EXPECT_FALSE(String().begins_with(""));
	EXPECT_TRUE(String("a").begins_with(""));
	EXPECT_FALSE(String("a").begins_with(null_cstr));
	EXPECT_TRUE(String("abc").begins_with("ab"));
	EXPECT_FALSE(String("ab").begins_with("abc"));
	EXPECT_TRUE(String("abc").begins_with(String("ab")));
	EXPECT_FALSE(String("ab").begins_with(String("abc")));
	EXPECT_TRUE(String("abc").ends_with(String("bc")));
	EXPECT_TRUE(String().ends_with(String()));
	EXPECT_FALSE(String("c").ends_with(String("bc")));
	EXPECT_TRUE(String("\"x\"").is_enclosed_in_quotes());
	EXPECT_TRUE(String("'x'").is_enclosed_in_quotes());
	// A single quote character is both the first and the last one, so it counts as enclosed. Code
	// that strips both ends must check the length itself.
	EXPECT_TRUE(String("\"").is_enclosed_in_quotes());
	EXPECT_FALSE(String("\"x'").is_enclosed_in_quotes());
	EXPECT_FALSE(String().is_enclosed_in_quotes());
}

TEST(StringSearch, SubsequenceAndWildcards) {
	// The letters must appear in the same order but need not be adjacent; the optional flag makes
	// the comparison ignore case.
	EXPECT_TRUE(String("ace").is_subsequence_of(String("abcde")));
	EXPECT_FALSE(String("aec").is_subsequence_of(String("abcde")));
	EXPECT_FALSE(String("ACE").is_subsequence_of(String("abcde")));
	EXPECT_TRUE(String("ACE").is_subsequence_of(String("abcde"), true));
	EXPECT_TRUE(String().is_subsequence_of(String()));
	EXPECT_FALSE(String("a").is_subsequence_of(String()));

	struct Case {
		const char *pattern;
		const char *text;
		bool match;
		bool matchn;
	};
	// A question mark stands for exactly one character but not for a dot, while a star also takes
	// dots. Empty text matches none of the patterns tried here, not even two stars. The pattern
	// must cover the text to its end, so ab does not match abc.
	const Case cases[] = {
		{ "a?c", "abc", true, true },
		{ "a?c", "a.c", false, false },
		{ "*", "x.y", true, true },
		{ "a*", "", false, false },
		{ "", "a", false, false },
		{ "*.txt", "notes.TXT", false, true },
		{ "a*b*c", "aXbYbZc", true, true },
		{ "a*b*c", "aXbYbZ", false, false },
		{ "*a", "aaab", false, false },
		{ "**", "", false, false },
		{ "?", "", false, false },
		{ "ab", "abc", false, false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).match(String(c.pattern)), c.match) << c.pattern << " / " << c.text;
		EXPECT_EQ(String(c.text).matchn(String(c.pattern)), c.matchn) << c.pattern << " / " << c.text;
	}
	// Long runs of stars neither recurse deeply nor take exponential time.
	String stars;
	// Each star can take nothing and each a one letter, so 2000 pairs cover the 2000 letters. The
	// added b occurs nowhere in the text, which forces the matcher to run out of possibilities
	// before it fails.
	String text;
	for (int i = 0; i < 2000; i++) {
		stars += "*a";
		text += "a";
	}
	EXPECT_FALSE(text.match(stars + String("b")));
	EXPECT_TRUE(text.match(stars));
}

TEST(StringSearch, OrdAt) {
	QuietReports quiet;
	ReportCapture capture;
	String s = "AB";
	EXPECT_EQ(s.ord_at(1), 66);
	// One index lies before the text and the other equals the length, the first position past the
	// end. Both give 0 and one report, whose text carries the index and the length.
	for (int idx : { -1, 2 }) {
		EXPECT_EQ(s.ord_at(idx), 0);
		EXPECT_EQ(capture.last().function, "ord_at");
		EXPECT_EQ(capture.last().file, "core/ustring");
		EXPECT_EQ(capture.last().error, "Index p_idx = " + std::to_string(idx) + " is out of bounds (length() = 2).");
	}
	EXPECT_EQ(capture.count(), 2u);
}

TEST(StringSlice, SubstrLeftRightInsertErase) {
	String hello = "hello";
	// right() takes the number of characters to drop from the front, not the number to keep:
	// right(2) of hello gives three letters.
	EXPECT_EQ(hello.right(2), String("llo"));
	EXPECT_EQ(hello.right(0), hello);
	EXPECT_EQ(hello.right(5), String());
	EXPECT_EQ(hello.left(10), hello);
	EXPECT_EQ(hello.left(0), String());
	EXPECT_EQ(hello.left(2), String("he"));
	// A length of -1 means up to the end of the text, but -2 gives nothing, so negative lengths
	// are not interchangeable.
	EXPECT_EQ(hello.substr(3, -2), String());
	EXPECT_EQ(hello.substr(3, -1), String("lo"));
	EXPECT_EQ(hello.substr(3, 10), String("lo"));
	EXPECT_EQ(hello.substr(5, 1), String());
	EXPECT_EQ(hello.substr(-1, 1), String());
	EXPECT_EQ(hello.substr(0, 5).ptr(), hello.ptr()); // the whole text is shared
	EXPECT_EQ(hello.left(9).ptr(), hello.ptr());

	EXPECT_EQ(hello.insert(0, String(">")), String(">hello"));
	EXPECT_EQ(hello.insert(2, String("--")), String("he--llo"));
	// A position past the end appends, whereas a negative one leaves the text unchanged.
	EXPECT_EQ(hello.insert(99, String("!")), String("hello!"));
	EXPECT_EQ(hello.insert(-1, String("!")), hello);
	EXPECT_EQ(String().insert(3, String("x")), String("x"));

	String e = "hello";
	// The arguments are a position and a count, so 1 and 3 remove ell. A count reaching past the
	// end is cut to what remains.
	e.erase(1, 3);
	EXPECT_EQ(e, String("ho"));
	e.erase(1, 10);
	EXPECT_EQ(e, String("h"));
	{
		QuietReports quiet;
		ReportCapture capture;
		String keep = "hello";
		// A negative position or count changes nothing and is reported, unlike insert, where the
		// same mistake is checked only for its result.
		keep.erase(-1, 2);
		keep.erase(1, -1);
		EXPECT_EQ(keep, String("hello"));
		EXPECT_EQ(capture.count(), 2u);
	}
}

TEST(StringSlice, Slices) {
	String abc = "a/b/c";
	EXPECT_EQ(abc.get_slice(String("/"), 1), String("b"));
	EXPECT_EQ(abc.get_slice(String("/"), 2), String("c"));
	EXPECT_EQ(abc.get_slice(String("/"), 3), String());
	EXPECT_EQ(abc.get_slice(String("/"), -1), String());
	EXPECT_EQ(abc.get_slice(String(), 0), String());
	// Without the delimiter in the text, get_slice returns the whole text even for index 5.
	// get_slice_by_char differs: index 1 gives an empty string there.
	EXPECT_EQ(String("abc").get_slice(String("/"), 5), String("abc"));
	EXPECT_EQ(String("a//b").get_slice(String("/"), 1), String());
	EXPECT_EQ(String("a//b").get_slice(String("/"), 2), String("b"));

	EXPECT_EQ(abc.get_slice_by_char('/', 0), String("a"));
	EXPECT_EQ(abc.get_slice_by_char('/', 2), String("c"));
	EXPECT_EQ(abc.get_slice_by_char('/', 3), String());
	EXPECT_EQ(String("abc").get_slice_by_char('/', 1), String());
	EXPECT_EQ(String().get_slice_by_char('/', 0), String());

	EXPECT_EQ(abc.get_slice_count(String("/")), 3);
	EXPECT_EQ(String("abc").get_slice_count(String("/")), 1);
	EXPECT_EQ(String().get_slice_count(String("/")), 0);
	EXPECT_EQ(abc.get_slice_count(String()), 0);

	EXPECT_EQ(String("abc").bigrams(), strings({ "ab", "bc" }));
	EXPECT_TRUE(String("a").bigrams().empty());
}

TEST(StringSplit, Split) {
	// The second argument keeps or drops empty pieces and the third limits the number of cuts,
	// with the rest left whole: one cut of a,b,c gives a and b,c. Empty text gives one empty piece
	// or none, depending on the second argument.
	String s = "a,,b";
	EXPECT_EQ(s.split(String(","), true), strings({ "a", "", "b" }));
	EXPECT_EQ(s.split(String(","), false), strings({ "a", "b" }));
	EXPECT_TRUE(String().split(String(","), false).empty());
	EXPECT_EQ(String().split(String(","), true), strings({ "" }));
	EXPECT_EQ(String("a,b,c").split(String(","), true, 1), strings({ "a", "b,c" }));
	EXPECT_EQ(String("a,b,c").split(String(","), true, 5), strings({ "a", "b", "c" }));
	EXPECT_EQ(String("a,").split(String(","), true), strings({ "a", "" }));
	EXPECT_EQ(String("a,").split(String(","), false), strings({ "a" }));
	EXPECT_EQ(String("a::b").split(String("::")), strings({ "a", "b" }));
	EXPECT_EQ(String("a,b").split(String()), strings({ "a,b" }));

	// The cuts are made from the right, so a limit of 1 separates c and leaves a,b whole. The
	// pieces still come back in text order.
	EXPECT_EQ(String("a,b,c").rsplit(String(","), true, 1), strings({ "a,b", "c" }));
	EXPECT_EQ(String("a,b,c").rsplit(String(",")), strings({ "a", "b", "c" }));
	EXPECT_EQ(String(",a,,b").rsplit(String(","), false), strings({ "a", "b" }));
	EXPECT_EQ(String(",a,,b").rsplit(String(","), true), strings({ "", "a", "", "b" }));
	// An empty delimiter returns the whole text as one piece, even when that piece is empty and
	// empty pieces are to be dropped.
	EXPECT_EQ(String().rsplit(String(), false), strings({ "" }));
	EXPECT_TRUE(String().rsplit(String(","), false).empty());

	EXPECT_EQ(String("  one\ttwo\n three ").split_at_whitespace(), strings({ "one", "two", "three" }));
	EXPECT_TRUE(String(" \t ").split_at_whitespace().empty());
}

TEST(StringTrim, EdgesEscapesPrefixes) {
	EXPECT_EQ(String(" \t \n").strip_edges(), String());
	EXPECT_EQ(String("  a b  ").strip_edges(), String("a b"));
	EXPECT_EQ(String("  a b  ").strip_edges(true, false), String("a b  "));
	EXPECT_EQ(String("  a b  ").strip_edges(false, true), String("  a b"));
	String plain = "ab";
	EXPECT_EQ(plain.strip_edges().ptr(), plain.ptr());
	EXPECT_EQ(String("a\tb").strip_escapes(), String("ab"));
	EXPECT_EQ(String("\n\t").strip_escapes(), String());
	EXPECT_EQ(String("path///").rstrip(String("/")), String("path"));
	// The argument is a set of characters, not a suffix, so their order does not matter.
	// trim_suffix below removes one exact ending instead.
	EXPECT_EQ(String("x.,;").rstrip(String(";,.")), String("x"));
	EXPECT_EQ(String("xy").rstrip(String()), String("xy"));
	EXPECT_EQ(String("res://a").trim_prefix(String("res://")), String("a"));
	EXPECT_EQ(String("res://a").trim_prefix(String("user://")), String("res://a"));
	EXPECT_EQ(String("a.txt").trim_suffix(String(".txt")), String("a"));
	EXPECT_EQ(String("a.txt").trim_suffix(String(".png")), String("a.txt"));
}

TEST(StringTrim, Dedent) {
	// The indent of the first line that has text sets what is removed from the others: 4 spaces
	// here, leaving 2 of the 6 before b. Lines with less indent lose what they have, a tab is not
	// taken for spaces, and lines of blanks alone become empty.
	EXPECT_EQ(String("    a\n      b").dedent(), String("a\n  b"));
	EXPECT_EQ(String("\n  a\n    \n  b\n").dedent(), String("\na\n\nb\n"));
	EXPECT_EQ(String("    a\n  b").dedent(), String("a\nb"));
	EXPECT_EQ(String("  a\n\tb").dedent(), String("a\n\tb"));
	EXPECT_EQ(String("  a\n   ").dedent(), String("a\n"));
	EXPECT_EQ(String().dedent(), String());
}

TEST(StringTrim, ValidateNodeName) {
	EXPECT_EQ(String("a.b:c/d\"e").validate_node_name(), String("abcde"));
	EXPECT_EQ(String("a@b c").validate_node_name(), String("ab c"));
	String clean = "Node_2";
	EXPECT_EQ(clean.validate_node_name().ptr(), clean.ptr());
}

TEST(StringReplace, Replace) {
	String s = "a-b-c";
	EXPECT_EQ(s.replace(String("-"), String("+")), String("a+b+c"));
	EXPECT_EQ(s.replace(String("-"), String()), String("abc"));
	EXPECT_EQ(s.replace(String(), String("x")), s);
	EXPECT_EQ(s.replace(String("x"), String("y")).ptr(), s.ptr());
	// Matches are taken from the left without overlap: the first two letters become b and the last
	// a remains.
	EXPECT_EQ(String("aaa").replace(String("aa"), String("b")), String("ba"));
	EXPECT_EQ(s.replace("-", "::"), String("a::b::c"));
	const char *null_cstr = nullptr;
	// A null replacement acts as an empty one and removes the key, while a null key leaves the
	// text as it is.
	EXPECT_EQ(s.replace("-", null_cstr), String("abc"));
	EXPECT_EQ(s.replace(null_cstr, "x"), s);
	EXPECT_EQ(s.replace_first(String("-"), String("+")), String("a+b-c"));
	EXPECT_EQ(s.replace_first(String("x"), String("+")), s);
}

TEST(StringSimilarity, Bigrams) {
	// The score is twice the shared bigrams divided by the bigrams of both words. These two words
	// share only ht out of 4 and 4, giving 2 * 1 / 8 = 0.25. Single letters have no bigrams, so
	// equal texts must be settled before that division.
	EXPECT_FLOAT_EQ(String("night").similarity(String("nacht")), 0.25f);
	EXPECT_FLOAT_EQ(String("a").similarity(String("a")), 1.0f);
	EXPECT_FLOAT_EQ(String("a").similarity(String("b")), 0.0f);
	EXPECT_FLOAT_EQ(String().similarity(String()), 1.0f);
	// "aa" of this string is counted for each occurrence.
	EXPECT_FLOAT_EQ(String("aaa").similarity(String("aab")), 2.0f * 2 / 4);
}

TEST(StringWords, SymbolCharsAndWordBounds) {
	EXPECT_TRUE(is_symbol_char('\t'));
	EXPECT_TRUE(is_symbol_char(' '));
	EXPECT_TRUE(is_symbol_char('.'));
	EXPECT_TRUE(is_symbol_char('~'));
	EXPECT_FALSE(is_symbol_char('_'));
	EXPECT_FALSE(is_symbol_char('a'));
	EXPECT_FALSE(is_symbol_char('5'));
	EXPECT_FALSE(is_symbol_char('\n'));

	struct Case {
		const char *line;
		int column;
		bool found;
		int start;
		int end;
	};
	// Bounds are half open, with the column first limited to the length of the line, so 99 and 7
	// both find bar at 4 to 7. Runs of symbols form their own words: column 4 of the last row
	// finds the two equals signs. A blank between words finds nothing, but an empty line succeeds
	// with empty bounds.
	const Case cases[] = {
		{ "foo.bar", 1, true, 0, 3 },
		{ "foo.bar", 3, true, 3, 4 },
		{ "foo.bar", 7, true, 4, 7 },
		{ "foo.bar", 99, true, 4, 7 },
		{ "foo.bar", -5, true, 0, 3 },
		{ "a b", 1, false, 0, 0 },
		{ "", 3, true, 0, 0 },
		{ "x_1 ==", 4, true, 4, 6 },
	};
	for (const Case &c : cases) {
		// The starting values of -1 cannot be valid bounds, so outputs left unset would show up.
		// They are compared only when a word is expected.
		int start = -1;
		int end = -1;
		bool found = find_word_bounds(String(c.line), c.column, start, end);
		EXPECT_EQ(found, c.found) << c.line << " @" << c.column;
		if (c.found) {
			EXPECT_EQ(start, c.start) << c.line << " @" << c.column;
			EXPECT_EQ(end, c.end) << c.line << " @" << c.column;
		}
	}
}

} // namespace
