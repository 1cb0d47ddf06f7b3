/*
 * Checks FileAccessEncrypted's file format, its refusal of wrong keys and damaged headers, and
 * seeking in both directions of use. The 32-byte header holds the magic, a mode word, the MD5 of
 * the plain text and a 64-bit length, and is followed by data in 16-byte blocks. An encrypted file
 * wraps an already open base FileAccess and owns it once open_and_parse succeeds; after a failure
 * the base remains the caller's. Writers must be deleted before their file is examined or
 * reopened.
 */
#include "core/io/file_access_encrypted.h"

#include "core/crypto/crypto_core.h"
#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string read_raw(const std::string &p_path) {
	std::string bytes;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return "<missing>";
	}
	int c;
	while ((c = fgetc(f)) != EOF) {
		bytes += char(c);
	}
	fclose(f);
	return bytes;
}

void write_raw(const std::string &p_path, const std::string &p_bytes) {
	FILE *f = fopen(p_path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(p_bytes.data(), 1, p_bytes.size(), f);
	fclose(f);
}

// The seed yields different keys of the same length: seed 1 starts 1, 8, 15 and seed 9 starts 9,
// 16, 23.
Vector<uint8_t> make_key(int p_size, uint8_t p_seed = 1) {
	Vector<uint8_t> key;
	for (int i = 0; i < p_size; i++) {
		key.push_back(uint8_t(p_seed + i * 7));
	}
	return key;
}

class FileAccessEncryptedTest : public testing::Test {
protected:
	TestUnixOS os;

	void write_file(const char *p_name, const std::string &p_plain, const Vector<uint8_t> &p_key) {
		FileAccess *base = FileAccess::open(String("user://") + p_name, FileAccess::WRITE);
		ASSERT_NE(base, nullptr);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		ASSERT_EQ(fae->open_and_parse(base, p_key, FileAccessEncrypted::MODE_WRITE_AES256), OK);
		fae->store_buffer(reinterpret_cast<const uint8_t *>(p_plain.data()), int(p_plain.size()));
		// Deletes the base as well, since ownership passed to fae on opening, and completes the
		// file for the read that follows.
		memdelete(fae);
	}

	// Opens for reading; the file owns the base on success.
	Error open_read(const char *p_name, const Vector<uint8_t> &p_key, FileAccessEncrypted *&r_file) {
		FileAccess *base = FileAccess::open(String("user://") + p_name, FileAccess::READ);
		EXPECT_NE(base, nullptr);
		r_file = memnew(FileAccessEncrypted);
		Error err = r_file->open_and_parse(base, p_key, FileAccessEncrypted::MODE_READ);
		if (err) {
			// A failed parse does not take the base, so both objects are freed here. The null
			// result keeps callers from using a dead pointer.
			memdelete(base);
			memdelete(r_file);
			r_file = nullptr;
		}
		return err;
	}
};

} // namespace

TEST_F(FileAccessEncryptedTest, SizesFollowTheBlocks) {
	const Vector<uint8_t> key = make_key(32);
	write_file("empty.bin", "", key);
	const std::string empty = read_raw(os.path("empty.bin"));
	// With no content the file is the header alone.
	ASSERT_EQ(empty.size(), 32u);
	EXPECT_EQ(empty.substr(0, 4), "OVEC");
	uint8_t md5_empty[16];
	ASSERT_EQ(CryptoCore::md5(nullptr, 0, md5_empty), OK);
	// The known MD5 of empty input confirms the digest routine before its result is compared with
	// bytes 8 to 23 of the file.
	EXPECT_EQ(String::hex_of_bytes(md5_empty), String("d41d8cd98f00b204e9800998ecf8427e"));
	EXPECT_EQ(empty.substr(8, 16), std::string(reinterpret_cast<const char *>(md5_empty), 16));

	write_file("16.bin", std::string(16, 'a'), key);
	// Sixteen bytes fill one block with no extra padding block, giving 32 + 16. Seventeen round up
	// to two blocks, giving 32 + 32.
	EXPECT_EQ(read_raw(os.path("16.bin")).size(), 48u);
	write_file("17.bin", std::string(17, 'a'), key);
	EXPECT_EQ(read_raw(os.path("17.bin")).size(), 64u);
}

TEST_F(FileAccessEncryptedTest, ReadsBackWithTheSameKeyOnly) {
	const std::string plain = "The quick brown fox jumps over the lazy dog";
	write_file("fox.bin", plain, make_key(32));

	FileAccessEncrypted *f = nullptr;
	ASSERT_EQ(open_read("fox.bin", make_key(32), f), OK);
	EXPECT_EQ(f->get_len(), plain.size());
	std::string got(plain.size(), '\0');
	// Asks for five bytes more than the buffer holds, so the read has to stop at the stored length
	// or it would write past the string.
	EXPECT_EQ(f->get_buffer(reinterpret_cast<uint8_t *>(&got[0]), int(plain.size()) + 5), int(plain.size()));
	EXPECT_EQ(got, plain);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	// Seeking clears the end flag; position 4 is just past "The ".
	f->seek(4);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 'q');
	{
		QuietReports quiet;
		ReportCapture capture;
		f->store_8('x');
		EXPECT_EQ(capture.last().error, "Condition \"!writing\" is true.");
		// A second open while holding a base.
		FileAccess *other = FileAccess::open("user://fox.bin", FileAccess::READ);
		// The refusal leaves other with the caller, hence the memdelete below, and f goes on
		// holding its first base.
		EXPECT_EQ(f->open_and_parse(other, make_key(32), FileAccessEncrypted::MODE_READ), ERR_ALREADY_IN_USE);
		// The condition is turned into text after macro expansion, and __null is what NULL becomes
		// under GCC and Clang.
		EXPECT_EQ(capture.last().error, "Condition \"file != __null\" is true. Returned: ERR_ALREADY_IN_USE");
		memdelete(other);
	}
	memdelete(f);

	QuietReports quiet;
	ReportCapture capture;
	// A wrong key still decrypts to something; the mismatch with the stored MD5 is what exposes
	// it.
	EXPECT_EQ(open_read("fox.bin", make_key(32, 9), f), ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.last().error, "Condition \"String::md5(hash) != String::md5(md5d)\" is true. Returned: ERR_FILE_CORRUPT");
	EXPECT_EQ(open_read("fox.bin", make_key(31), f), ERR_INVALID_PARAMETER);
	EXPECT_EQ(open_read("fox.bin", make_key(33), f), ERR_INVALID_PARAMETER);
}

TEST_F(FileAccessEncryptedTest, DamagedHeadersAreRefused) {
	write_file("good.bin", "hello", make_key(32));
	const std::string good = read_raw(os.path("good.bin"));
	struct Case {
		const char *name;
		std::string bytes;
		Error err;
	};
	std::string bad_magic = good;
	bad_magic[0] = 'X';
	std::string mode0 = good;
	// Byte 4 is the low byte of the mode word. Both 0 and 2 have to be rejected.
	mode0[4] = 0;
	std::string mode2 = good;
	mode2[4] = 2;
	std::string too_long = good;
	// Byte 24 is the low byte of the length, so 5 becomes 255 while a single 16-byte block
	// follows.
	too_long[24] = char(0xff);
	std::string huge = good;
	// Sets the length to 2^64 - 1. Rounding that up to a multiple of 16 wraps to 0 in 64 bits, so
	// a size check made after rounding would not notice it.
	for (int i = 24; i < 32; i++) {
		huge[i] = char(0xff);
	}
	// Each case alters one thing in a valid file, so the expected error can be traced to that
	// field. The 20-byte cut ends inside the MD5.
	const Case cases[] = {
		{ "magic.bin", bad_magic, ERR_FILE_UNRECOGNIZED },
		{ "mode0.bin", mode0, ERR_FILE_CORRUPT },
		{ "mode2.bin", mode2, ERR_FILE_CORRUPT },
		{ "long.bin", too_long, ERR_FILE_CORRUPT },
		{ "huge.bin", huge, ERR_FILE_CORRUPT },
		{ "short.bin", good.substr(0, 20), ERR_FILE_CORRUPT },
	};
	QuietReports quiet;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_raw(os.path(c.name), c.bytes);
		FileAccessEncrypted *f = nullptr;
		EXPECT_EQ(open_read(c.name, make_key(32), f), c.err);
	}
}

TEST_F(FileAccessEncryptedTest, WritingSeeksBackAndOverwrites) {
	FileAccess *base = FileAccess::open("user://w.bin", FileAccess::WRITE);
	ASSERT_NE(base, nullptr);
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	ASSERT_EQ(fae->open_and_parse_password(base, "secret", FileAccessEncrypted::MODE_WRITE_AES256), OK);
	fae->store_buffer(reinterpret_cast<const uint8_t *>("abcdef"), 6);
	// Overwriting at 2 turns abcdef into abXdef without shortening it, and seek_end returns to
	// position 6, so the last store makes the length 7.
	fae->seek(2);
	fae->store_8('X');
	fae->seek_end();
	fae->store_8('!');
	EXPECT_EQ(fae->get_len(), 7u);
	{
		QuietReports quiet;
		ReportCapture capture;
		EXPECT_EQ(fae->get_8(), 0);
		uint8_t buf[2];
		EXPECT_EQ(fae->get_buffer(buf, 2), -1);
		// Reading from a file opened for writing yields 0 or -1, with one report for each of the
		// two calls.
		EXPECT_EQ(capture.count(), 2u);
	}
	memdelete(fae);

	base = FileAccess::open("user://w.bin", FileAccess::READ);
	fae = memnew(FileAccessEncrypted);
	ASSERT_EQ(fae->open_and_parse_password(base, "secret", FileAccessEncrypted::MODE_READ), OK);
	std::string got;
	for (int i = 0; i < 7; i++) {
		got += char(fae->get_8());
	}
	EXPECT_EQ(got, "abXdef!");
	memdelete(fae);
}
