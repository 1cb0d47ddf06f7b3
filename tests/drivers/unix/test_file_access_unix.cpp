#include "drivers/unix/file_access_unix.h"

#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void write_raw(const std::string &p_path, const std::string &p_bytes) {
	FILE *f = fopen(p_path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(p_bytes.data(), 1, p_bytes.size(), f);
	fclose(f);
}

// A missing file gives a marker text instead of a failure, which lets tests assert absence and
// tell it from an empty file.
std::string read_raw(const std::string &p_path) {
	std::string bytes;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return "<missing>";
	}
	int c;
	while ((c = fgetc(f)) != EOF) {
		bytes += (char)c;
	}
	fclose(f);
	return bytes;
}

std::string utf8(const String &p_text) {
	return p_text.encode_utf8().char_ptr();
}

class FileAccessUnixTest : public testing::Test {
protected:
	TestUnixOS os;

	// Replaces data.bin and opens it for reading; the caller frees the result. The file stays on
	// disk after that, with the content of the latest call.
	FileAccess *open_bytes(const std::string &p_bytes) {
		write_raw(os.path("data.bin"), p_bytes);
		Error err;
		FileAccess *f = FileAccess::open("user://data.bin", FileAccess::READ, &err);
		EXPECT_EQ(err, OK);
		return f;
	}
};

TEST_F(FileAccessUnixTest, MultiByteValuesFollowTheEndianSwap) {
	FileAccess *f = FileAccess::open("user://out.bin", FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	f->store_32(0x11223344);
	f->set_endian_swap(true);
	f->store_32(0x11223344);
	f->store_64(0x0102030405060708ull);
	f->set_endian_swap(false);
	f->store_double(1.5);
	memdelete(f);
	// Unswapped values have their low byte first, swapped ones their high byte first. The double
	// 1.5 is 0x3FF8000000000000, so it ends in F8 3F. The explicit lengths keep the zero bytes,
	// which would otherwise end the text.
	EXPECT_EQ(read_raw(os.path("out.bin")), std::string("\x44\x33\x22\x11\x11\x22\x33\x44\x01\x02\x03\x04\x05\x06\x07\x08", 16) + std::string("\0\0\0\0\0\0\xF8\x3F", 8));

	f = open_bytes(std::string("\x01\x02\x01\x02", 4));
	ASSERT_NE(f, nullptr);
	// The bytes 01 02 read as 0x0201 = 513, and after the swap as 0x0102 = 258.
	EXPECT_EQ(f->get_16(), 513);
	f->set_endian_swap(true);
	EXPECT_EQ(f->get_16(), 258);
	memdelete(f);
}

TEST_F(FileAccessUnixTest, LinesTokensAndEnd) {
	// The length of 9 carries the zero byte into the file. A line ends at a newline or at a zero
	// byte, and the carriage return is dropped.
	FileAccess *f = open_bytes(std::string("ab\r\ncd\0ef", 9));
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(utf8(f->get_line()), "ab");
	EXPECT_EQ(utf8(f->get_line()), "cd");
	EXPECT_EQ(utf8(f->get_line()), "ef");
	// The last line has no terminator, so reading it runs into the end of the file.
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	memdelete(f);

	// Longer than the stack buffer of one line.
	std::string long_line(1000, 'x');
	f = open_bytes(long_line + "\nend");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(utf8(f->get_line()), long_line);
	EXPECT_EQ(utf8(f->get_line()), "end");
	memdelete(f);

	f = open_bytes("  ab\tc");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(utf8(f->get_token()), "ab");
	EXPECT_EQ(utf8(f->get_token()), "c");
	memdelete(f);
}

TEST_F(FileAccessUnixTest, CsvReadsQuotedFieldsAcrossLines) {
	// Inside quotes, a comma and a newline are plain content and a doubled quote stands for one
	// quote, so the second field is b,"c and the second record spans two lines.
	FileAccess *f = open_bytes("a,\"b,\"\"c\",d\n\"x\ny\",z\n");
	ASSERT_NE(f, nullptr);
	Vector<String> fields = f->get_csv_line();
	ASSERT_EQ(fields.size(), 3);
	EXPECT_EQ(utf8(fields[0]), "a");
	EXPECT_EQ(utf8(fields[1]), "b,\"c");
	EXPECT_EQ(utf8(fields[2]), "d");
	fields = f->get_csv_line();
	ASSERT_EQ(fields.size(), 2);
	EXPECT_EQ(utf8(fields[0]), "x\ny");
	// Reading after the last record gives one empty field, not an empty list.
	fields = f->get_csv_line();
	ASSERT_EQ(fields.size(), 1);
	EXPECT_TRUE(fields[0].empty());

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(f->get_csv_line(";;").size(), 0);
	EXPECT_TRUE(capture.has_error("Condition \"p_delim.length() != 1\" is true. Returned: Vector<String>()"));
	EXPECT_EQ(capture.last().file, "core/os/file_access");
	memdelete(f);
}

TEST_F(FileAccessUnixTest, CsvWritesQuotesOnlyWhereNeeded) {
	FileAccess *f = FileAccess::open("user://out.csv", FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	Vector<String> values;
	values.push_back("a,b");
	values.push_back("say \"hi\"");
	values.push_back("plain\r");
	f->store_csv_line(values);
	{
		QuietReports quiet;
		f->store_csv_line(values, "||");
	}
	f->store_string("");
	f->store_line("");
	memdelete(f);
	// The comma and the quotes force quoting, while the carriage return does not. The call with a
	// two-character delimiter and the empty store_string add nothing, so the last newline comes
	// from store_line.
	EXPECT_EQ(read_raw(os.path("out.csv")), "\"a,b\",\"say \"\"hi\"\"\",plain\r\n\n");
}

TEST_F(FileAccessUnixTest, OpenFailuresTellWhy) {
	mkdir(os.path("dir").c_str(), 0755);
	struct Case {
		const char *path;
		int flags;
		Error expected;
	} cases[] = {
		{ "user://dir", FileAccess::READ, ERR_FILE_CANT_OPEN },
		{ "user://missing", FileAccess::READ, ERR_FILE_NOT_FOUND },
		{ "user://x", 5, ERR_INVALID_PARAMETER },
		{ "user://../outside", FileAccess::WRITE, ERR_FILE_CANT_OPEN },
		{ "user://a/../../outside", FileAccess::READ, ERR_FILE_CANT_OPEN },
	};
	// The error starts as OK so that a failure which forgets to set it is caught. The last path
	// goes down one level and up two, so it leaves the root despite its harmless start.
	for (const Case &c : cases) {
		Error err = OK;
		EXPECT_EQ(FileAccess::open(c.path, c.flags, &err), nullptr) << c.path;
		EXPECT_EQ(err, c.expected) << c.path;
	}

	FileAccess *f = FileAccess::create(FileAccess::ACCESS_USERDATA);
	// Calling _open directly keeps the object after a failure, so the error can also be asked from
	// it later; the static open gives only null and the error.
	EXPECT_EQ(f->_open("user://missing", FileAccess::READ), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(f->get_error(), ERR_FILE_NOT_FOUND);
	EXPECT_FALSE(f->is_open());
	memdelete(f);
	EXPECT_FALSE(FileAccess::exists("user://dir"));
}

TEST_F(FileAccessUnixTest, SaveAndSwapKeepsTheOldContentUntilClose) {
	write_raw(os.path("a.cfg"), "old");
	// The switch matters only while the file is opened. It is off again long before the close,
	// which must still move the temporary file over the target.
	FileAccessUnix::save_and_swap_enabled = true;
	FileAccess *f = FileAccess::open("user://a.cfg", FileAccess::WRITE);
	FileAccessUnix::save_and_swap_enabled = false;
	ASSERT_NE(f, nullptr);
	f->store_string("new");
	// Without the flush, the new bytes could still sit in a buffer and be missing from a.cfg.tmp.
	f->flush();
	EXPECT_EQ(read_raw(os.path("a.cfg")), "old");
	EXPECT_EQ(read_raw(os.path("a.cfg.tmp")), "new");
	EXPECT_EQ(utf8(f->get_path()), "user://a.cfg");
	EXPECT_EQ(utf8(f->get_path_absolute()), os.path("a.cfg.tmp"));
	memdelete(f);
	EXPECT_EQ(read_raw(os.path("a.cfg")), "new");
	EXPECT_EQ(read_raw(os.path("a.cfg.tmp")), "<missing>");

	// Reading and writing at once goes straight to the target.
	FileAccessUnix::save_and_swap_enabled = true;
	f = FileAccess::open("user://a.cfg", FileAccess::WRITE_READ);
	FileAccessUnix::save_and_swap_enabled = false;
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(read_raw(os.path("a.cfg.tmp")), "<missing>");
	memdelete(f);
}

TEST_F(FileAccessUnixTest, ReadingPastTheEnd) {
	FileAccess *f = open_bytes("abcd");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->get_len(), 4u);
	uint8_t buffer[10];
	EXPECT_EQ(f->get_buffer(buffer, 10), 4);
	EXPECT_TRUE(f->eof_reached());
	// Moving to the end does not clear the end flag, but seek does, even to position 4 = length.
	// The flag then returns only when a read fails.
	f->seek_end(0);
	EXPECT_TRUE(f->eof_reached());
	f->seek(0);
	EXPECT_FALSE(f->eof_reached());
	f->seek(4);
	// A zero from get_8 may also be a stored byte; only eof_reached tells the two apart.
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(f->get_buffer(nullptr, 3), -1);
	EXPECT_EQ(f->get_buffer(buffer, -1), -1);
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].error, "Condition \"!p_dst && p_length > 0\" is true. Returned: -1");
	EXPECT_EQ(capture.reports[0].file, "drivers/unix/file_access_unix.cpp");
	memdelete(f);
}

TEST_F(FileAccessUnixTest, ClosedFileReportsAndAnswersZero) {
	// The object is created but never opened. Getters report and answer zero, and store_8 has no
	// result, so its report names none.
	FileAccess *f = FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_EQ(f->get_len(), 0u);
	f->store_8(1);
	EXPECT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.reports[1].error, "Condition \"!f\" is true. Returned: 0");
	EXPECT_EQ(capture.reports[2].error, "Condition \"!f\" is true.");
	memdelete(f);
}

TEST_F(FileAccessUnixTest, PermissionsKeepSetGroupButNotSetUser) {
	write_raw(os.path("p"), "x");
	chmod(os.path("p").c_str(), 04755);
	FileAccess *f = FileAccess::create(FileAccess::ACCESS_USERDATA);
	// Mode 04755 loses its set-user bit and reads as 0755, whereas 02755 comes back whole.
	EXPECT_EQ(f->_get_unix_permissions("user://p"), 0755u);
	EXPECT_EQ(FileAccess::set_unix_permissions("user://p", 02755), OK);
	EXPECT_EQ(f->_get_unix_permissions("user://p"), 02755u);
	EXPECT_GT(FileAccess::get_modified_time("user://p"), 0u);
	EXPECT_TRUE(f->file_exists("user://p"));
	EXPECT_FALSE(f->file_exists("user://"));
	// Queries cannot reach outside the user data directory either.
	EXPECT_EQ(f->_set_unix_permissions("user://../p", 0777), FAILED);
	EXPECT_FALSE(f->file_exists("user://x/../../p"));
	memdelete(f);
}

TEST_F(FileAccessUnixTest, StringsRoundTripAndBadCountsAreRefused) {
	FileAccess *f = FileAccess::open("user://s.bin", FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	// These 3 characters take 2 + 1 + 3 = 6 bytes in UTF-8, so mixing up the two counts would show
	// in the length.
	f->store_pascal_string(String::from_char(0x00E9) + "t" + String::from_char(0x4E2D));
	memdelete(f);

	f = FileAccess::open("user://s.bin", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	String s = f->get_pascal_string();
	ASSERT_EQ(s.length(), 3);
	EXPECT_EQ(s[2], 0x4E2D);
	memdelete(f);

	QuietReports quiet;
	// The first four bytes are a length of 0x7FFFFFFF with only three bytes behind it. The literal
	// is split because abc would otherwise be read as more hex digits.
	f = open_bytes(std::string("\xFF\xFF\xFF\x7F"
							   "abc",
			7));
	ASSERT_NE(f, nullptr);
	EXPECT_TRUE(f->get_pascal_string().empty());
	memdelete(f);

	f = open_bytes("ok \xC3\xA9");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->get_as_utf8_string().length(), 4);
	memdelete(f);
	// C3 opens a two-byte sequence that never ends, and the whole text is refused, not just its
	// tail.
	f = open_bytes("bad \xC3");
	ASSERT_NE(f, nullptr);
	EXPECT_TRUE(f->get_as_utf8_string().empty());
	memdelete(f);

	// data.bin still holds the 5 bytes written by the last open_bytes call.
	Vector<uint8_t> whole = FileAccess::get_file_as_array("user://data.bin");
	EXPECT_EQ(whole.size(), 5);
	EXPECT_EQ(FileAccess::get_file_as_array("user://none").size(), 0);
}

} // namespace
