/*
 * Checks that FileAccessMemory reads and writes directly in a caller's fixed block. The position
 * may move beyond the end, but bytes outside the block must stay untouched, and short transfers
 * raise a warning.
 */
#include "core/io/file_access_memory.h"

#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(FileAccessMemory, ReadsInsideTheBlock) {
	uint8_t block[4] = { 1, 2, 3, 4 };
	FileAccessMemory f;
	EXPECT_FALSE(f.is_open());
	ASSERT_EQ(f.open_buffer(block, 4), OK);
	EXPECT_EQ(f.get_32(), 0x04030201u);
	// At the end get_error already answers EOF, while eof_reached waits for a read that fails.
	EXPECT_EQ(f.get_error(), ERR_FILE_EOF);
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());

	QuietReports quiet;
	ReportCapture capture;
	f.seek(2);
	uint8_t out[10] = {};
	EXPECT_EQ(f.get_buffer(out, 10), 2);
	EXPECT_EQ(out[0], 3);
	// The position advances by the ten bytes requested, not the two delivered: 2 + 10.
	EXPECT_EQ(f.get_position(), 12u);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Reading less data than requested");
	EXPECT_EQ(capture.last().kind, ERROR_KIND_WARNING);
	EXPECT_EQ(capture.last().file, "core/io/file_access_memory");

	// Far beyond the block or before it, nothing is read.
	f.seek(1ull << 40);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_EQ(f.get_buffer(out, 4), 0);
	// An offset that would land before the start is clamped to 0.
	f.seek_end(-100);
	EXPECT_EQ(f.get_position(), 0u);
	EXPECT_EQ(f.get_8(), 1);
}

TEST(FileAccessMemory, WritesNeverGrowTheBlock) {
	// The fifth byte is a guard: open_buffer is told of four, so any change to 0xEE reveals a
	// write past the end.
	uint8_t block[5] = { 0, 0, 0, 0, 0xEE };
	FileAccessMemory f;
	ASSERT_EQ(f.open_buffer(block, 4), OK);
	QuietReports quiet;
	ReportCapture capture;
	f.seek(2);
	const uint8_t src[3] = { 7, 8, 9 };
	f.store_buffer(src, 3);
	EXPECT_EQ(block[2], 7);
	EXPECT_EQ(block[3], 8);
	EXPECT_EQ(block[4], 0xEE);
	EXPECT_EQ(f.get_position(), 5u);
	EXPECT_EQ(capture.last().error, "Writing less data than requested");

	f.seek(4);
	f.store_8(1);
	EXPECT_EQ(block[4], 0xEE);
	EXPECT_EQ(capture.last().error, "Condition \"pos >= length\" is true.");
	// With the position past the end, length minus position would be negative; nothing may be
	// copied.
	f.seek(100);
	f.store_buffer(src, 3);
	EXPECT_EQ(block[4], 0xEE);
}

TEST(FileAccessMemory, NoPathsAndClosedAnswers) {
	uint8_t block[1] = {};
	FileAccessMemory f;
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(f._open("anything", FileAccess::READ), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(capture.last().error, "Condition \"!files\" is true. Returned: ERR_FILE_NOT_FOUND");
	EXPECT_FALSE(f.file_exists("anything"));

	f.open_buffer(block, 1);
	f.close();
	EXPECT_FALSE(f.is_open());
	// After close there is no block, so the calls below must return without touching memory.
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(capture.last().error, "Condition \"!data\" is true. Returned: 0");
	EXPECT_EQ(f.get_8(), 0);
	f.store_buffer(block, 1);
}

} // namespace
