/*
 * Checks the byte layout that FileAccessCompressed writes, and its reads, seeks and overwrites
 * across 4096-byte blocks in four compression modes. The fixture writes c.bin, deletes the writer
 * so that the file is complete, and reopens it with a new object or examines the raw bytes.
 * Opening needs a configured magic, while the reader learns mode, block size and length from the
 * header. The last test feeds hand-made headers to one object, which has to stay usable after each
 * refusal.
 */
#include "core/io/file_access_compressed.h"

#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string read_raw(const std::string &p_path) {
	std::string bytes;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return "";
	}
	int c;
	while ((c = fgetc(f)) != EOF) {
		bytes += (char)c;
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

uint32_t word_at(const std::string &p_bytes, size_t p_offset) {
	// Builds a little-endian word from its highest byte down: bytes 02 00 00 00 give 2. The cast
	// to uint8_t stops bytes above 0x7f from being sign-extended into the upper bits.
	uint32_t v = 0;
	for (int i = 3; i >= 0; i--) {
		v = (v << 8) | (uint8_t)p_bytes[p_offset + i];
	}
	return v;
}

class FileAccessCompressedTest : public testing::Test {
protected:
	TestUnixOS os;

	void write_file(const std::vector<uint8_t> &p_content, Compression::Mode p_mode = Compression::MODE_ZSTD) {
		FileAccessCompressed *fc = memnew(FileAccessCompressed);
		fc->configure("OCMP", p_mode);
		ASSERT_EQ(fc->_open("user://c.bin", FileAccess::WRITE), OK);
		// The data pointer of an empty vector may be null, so nothing is stored and the file is
		// just opened and closed.
		if (!p_content.empty()) {
			fc->store_buffer(p_content.data(), (int)p_content.size());
		}
		// Deleting the object is the sole close here; callers read the file right afterwards, so
		// all output must be on disk by then.
		memdelete(fc);
	}

	FileAccessCompressed *open_file() {
		FileAccessCompressed *fc = memnew(FileAccessCompressed);
		// No mode is passed, yet files of all four modes are read through this helper, so the mode
		// has to come from the header. The caller must memdelete the result.
		fc->configure("OCMP");
		EXPECT_EQ(fc->_open("user://c.bin", FileAccess::READ), OK);
		return fc;
	}
};

std::vector<uint8_t> pattern(size_t p_size) {
	std::vector<uint8_t> bytes(p_size);
	for (size_t i = 0; i < p_size; i++) {
		// The product alone would repeat after 256 bytes; the shifted term varies it. Byte 0 is 0,
		// byte 256 is 8 and byte 4096 is 128, so mixing up the first two blocks shows.
		bytes[i] = (uint8_t)((i * 7) ^ (i >> 5));
	}
	return bytes;
}

TEST_F(FileAccessCompressedTest, TenBytesMakeOneBlockBetweenTwoMagics) {
	write_file(pattern(10));
	const std::string raw = read_raw(os.path("c.bin"));
	ASSERT_GT(raw.size(), 24u);
	EXPECT_EQ(raw.substr(0, 4), "OCMP");
	// After the magic come the mode, the block size, the total length and one compressed size per
	// block.
	EXPECT_EQ(word_at(raw, 4), 2u);
	EXPECT_EQ(word_at(raw, 8), 4096u);
	EXPECT_EQ(word_at(raw, 12), 10u);
	// The 24 bytes beside the compressed data are 16 of header, 4 for the single block size and 4
	// for the closing magic.
	EXPECT_EQ(word_at(raw, 16) + 24, raw.size());
	EXPECT_EQ(raw.substr(raw.size() - 4), "OCMP");

	FileAccessCompressed *fc = open_file();
	uint8_t out[10];
	EXPECT_EQ(fc->get_buffer(out, 10), 10);
	// Reading exactly to the end does not raise the end flag; the next read does, and it returns
	// 0.
	EXPECT_FALSE(fc->eof_reached());
	EXPECT_EQ(std::vector<uint8_t>(out, out + 10), pattern(10));
	EXPECT_EQ(fc->get_8(), 0);
	EXPECT_TRUE(fc->eof_reached());
	memdelete(fc);
}

TEST_F(FileAccessCompressedTest, WholeBlocksEndWithAnEmptyOne) {
	write_file(pattern(4096));
	FileAccessCompressed *fc = open_file();
	std::vector<uint8_t> out(4096);
	// The content fills one block exactly, so the end of the data falls on a block boundary and
	// must still not count as end of file.
	EXPECT_EQ(fc->get_buffer(out.data(), 4096), 4096);
	EXPECT_FALSE(fc->eof_reached());
	EXPECT_EQ(out, pattern(4096));
	EXPECT_EQ(fc->get_8(), 0);
	EXPECT_TRUE(fc->eof_reached());
	memdelete(fc);

	write_file({});
	fc = open_file();
	EXPECT_EQ(fc->get_len(), 0u);
	EXPECT_EQ(fc->get_position(), 0u);
	EXPECT_EQ(fc->get_8(), 0);
	EXPECT_TRUE(fc->eof_reached());
	memdelete(fc);

	write_file(pattern(7));
	fc = open_file();
	uint8_t small[10];
	EXPECT_EQ(fc->get_buffer(small, 10), 7);
	EXPECT_TRUE(fc->eof_reached());
	// A short read raised the flag, and seeking has to clear it before the data can be read again.
	fc->seek(0);
	EXPECT_EQ(fc->get_buffer(small, 7), 7);
	EXPECT_FALSE(fc->eof_reached());
	memdelete(fc);
}

TEST_F(FileAccessCompressedTest, SeeksAcrossBlocksInEveryMode) {
	// This makes 12388 bytes: three full blocks and a fourth of 100.
	const std::vector<uint8_t> content = pattern(3 * 4096 + 100);
	for (Compression::Mode mode : { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP }) {
		write_file(content, mode);
		FileAccessCompressed *fc = open_file();
		EXPECT_EQ(fc->get_len(), content.size());
		// The jumps go to block 1, back to block 0, on to block 3 (12300 is its byte 12), then to
		// the last byte of block 0 and the first of block 1.
		for (size_t pos : { (size_t)5000, (size_t)10, (size_t)12300, (size_t)4095, (size_t)4096 }) {
			fc->seek(pos);
			EXPECT_EQ(fc->get_position(), pos);
			EXPECT_EQ(fc->get_8(), content[pos]) << "mode " << mode << " at " << pos;
		}
		// The length itself is a valid position; one byte more is reported as an error.
		fc->seek(content.size());
		EXPECT_EQ(fc->get_position(), content.size());
		EXPECT_EQ(fc->get_8(), 0);
		EXPECT_TRUE(fc->eof_reached());
		fc->seek(0);
		EXPECT_FALSE(fc->eof_reached());
		std::vector<uint8_t> all(content.size());
		EXPECT_EQ(fc->get_buffer(all.data(), (int)all.size()), (int)all.size());
		EXPECT_EQ(all, content);

		QuietReports quiet;
		ReportCapture capture;
		fc->seek(content.size() + 1);
		EXPECT_EQ(capture.last().error, "Condition \"p_position > read_total\" is true.");
		EXPECT_EQ(capture.last().file, "core/io/file_access_compressed");
		memdelete(fc);
	}
}

TEST_F(FileAccessCompressedTest, WritingSeeksBackAndOverwrites) {
	FileAccessCompressed *fc = memnew(FileAccessCompressed);
	fc->configure("OCPF", Compression::MODE_DEFLATE);
	ASSERT_EQ(fc->_open("user://c.bin", FileAccess::WRITE), OK);
	fc->store_32(0x11111111);
	fc->store_32(0x22222222);
	fc->seek(0);
	// Replaces the lowest byte of the first little-endian word, giving 0x111111AA. The length
	// stays 8 because it follows the furthest byte written, not the position.
	fc->store_8(0xAA);
	EXPECT_EQ(fc->get_len(), 8u);
	{
		QuietReports quiet;
		ReportCapture capture;
		fc->seek(9);
		EXPECT_EQ(capture.last().error, "Condition \"p_position > write_max\" is true.");
		EXPECT_EQ(fc->get_8(), 0);
	}
	memdelete(fc);

	fc = memnew(FileAccessCompressed);
	fc->configure("OCPF");
	ASSERT_EQ(fc->_open("user://c.bin", FileAccess::READ), OK);
	EXPECT_EQ(fc->get_32(), 0x111111AAu);
	EXPECT_EQ(fc->get_32(), 0x22222222u);
	memdelete(fc);
}

TEST_F(FileAccessCompressedTest, BadFilesAreRefused) {
	FileAccessCompressed fc;
	fc.configure("OC");
	EXPECT_EQ(fc._open("user://none", FileAccess::READ), ERR_FILE_NOT_FOUND);
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(fc._open("user://c.bin", FileAccess::READ_WRITE), ERR_UNAVAILABLE);

	write_raw(os.path("c.bin"), "XXXX0000");
	fc.configure("OCMP");
	EXPECT_EQ(fc._open("user://c.bin", FileAccess::READ), ERR_FILE_UNRECOGNIZED);

	// The strings are built with explicit lengths because they contain zero bytes, at which a
	// plain literal would end. Block size 1 with total 0x7fffffff calls for about two billion
	// table entries, and size 0xff promises 255 bytes where the file already ends.
	struct Case {
		const char *what;
		std::string bytes;
	} cases[] = {
		{ "zero block size", std::string("OCMP\2\0\0\0\0\0\0\0\x0a\0\0\0", 16) },
		{ "table past the end", std::string("OCMP\2\0\0\0\1\0\0\0\xff\xff\xff\x7f", 16) },
		{ "block past the end", std::string("OCMP\2\0\0\0\0\x10\0\0\x0a\0\0\0\xff\0\0\0", 20) },
		{ "negative block size", std::string("OCMP\2\0\0\0\0\x10\0\0\x0a\0\0\0\xff\xff\xff\xff", 20) },
		{ "unknown mode", std::string("OCMP\7\0\0\0\0\x10\0\0\x0a\0\0\0\x0a\0\0\0", 20) },
	};
	for (const Case &c : cases) {
		write_raw(os.path("c.bin"), c.bytes);
		// Clears earlier reports so that has_error can match this case's alone.
		capture.reports.clear();
		EXPECT_EQ(fc._open("user://c.bin", FileAccess::READ), ERR_FILE_UNRECOGNIZED) << c.what;
		// The inner failure is reported as corrupt, while _open itself returns unrecognized.
		EXPECT_TRUE(capture.has_error("Method failed. Returning: ERR_FILE_CORRUPT")) << c.what;
		EXPECT_FALSE(fc.is_open());
	}

	// Two characters are padded with spaces.
	ASSERT_EQ(fc._open("user://pad.bin", FileAccess::WRITE), OK);
	// Changing the magic after opening still decides the first four bytes, so the header is
	// written later than this call.
	fc.configure("AB");
	fc.close();
	EXPECT_EQ(read_raw(os.path("pad.bin")).substr(0, 4), "AB  ");
}

} // namespace
