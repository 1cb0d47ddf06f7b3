#include "core/os/os.h"

#include "core/test_ustring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(OSText, SafeDirName) {
	const struct {
		const char *in;
		bool separators;
		const char *out;
	} cases[] = {
		{ "My Game: Deluxe?", false, "My Game- Deluxe-" },
		{ "a\\b/../c", true, "a/b/-/c" },
		{ " a/b ", false, "a-b" },
		{ "*<\"|\">", false, "------" },
		// ".." would name the parent directory with or without separators.
		{ "..", false, "-" },
		{ "..", true, "-" },
		{ "../x", false, "--x" },
		{ "saves/slot", true, "saves/slot" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(make_safe_dir_name(c.in, c.separators), c.out) << c.in;
	}
}

// An OS whose pending input the test can fill.
class PendingInputOS : public OS {
public:
	void set_pending_input(const String &p_text) { pending_input = p_text; }
};

// Reads lines from a file put in place of standard input; runs in a child
// process, which may replace its standard input for good.
void read_lines_from(const char *p_contents) {
	const char *path = "stdin_lines.txt";
	FILE *f = fopen(path, "wb");
	fputs(p_contents, f);
	fclose(f);
	if (!freopen(path, "rb", stdin)) {
		exit(2);
	}
	remove(path);

	PendingInputOS os;
	os.set_pending_input("> ");
	String latin1;
	for (CharType c : std::initializer_list<CharType>{ 0xC3, 0xA9, 't', 0xC3, '\n' }) {
		latin1 += c;
	}
	String utf8;
	utf8.decode_utf8("\xC3\xA9t\n");
	bool ok = true;
	ok &= os.get_stdin_string() == "> first\n";
	ok &= os.get_stdin_string() == utf8;
	ok &= os.get_stdin_string() == latin1;
	String first_part = os.get_stdin_string();
	ok &= first_part.length() == 1023;
	ok &= os.get_stdin_string().length() == 1100 - 1023 + 1;
	ok &= os.get_stdin_string(false) == "";
	os.set_pending_input("left");
	ok &= os.get_stdin_string() == "leftlast";
	os.set_pending_input("only");
	ok &= os.get_stdin_string() == "only";
	ok &= os.get_stdin_string() == "";
	exit(ok ? 0 : 1);
}

TEST(OSTextDeathTest, StdinLinesComeAfterPendingInput) {
	// A valid UTF-8 line, one that is not UTF-8 (kept byte by byte), a line
	// longer than one read, then a last line without a line end.
	std::string input = "first\n\xC3\xA9t\n\xC3\xA9t\xC3\n" + std::string(1100, 'x') + "\nlast";
	EXPECT_EXIT(read_lines_from(input.c_str()), testing::ExitedWithCode(0), "");
}

} // namespace
