/*
 * Exercises StreamPeer's typed reads and writes through StreamPeerBuffer, which keeps the bytes in
 * memory and moves one cursor for both directions. The tests write values, compare the raw bytes
 * or seek back to 0, and read them again. Because the cursor is shared, a read without that seek
 * would start behind the data just written. Calls made by name go through ClassDB bindings, which
 * is why the fixture registers the class first.
 */
#include "core/io/stream_peer.h"

#include "core/class_db.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

class StreamPeerBufferTest : public testing::Test {
protected:
	Ref<StreamPeerBuffer> buffer;

	void SetUp() override {
		ClassDB::register_class<StreamPeerBuffer>();
		buffer.instance();
	}

	// Copies the whole buffer, whatever the cursor position, into ints so that gtest prints
	// numbers on a mismatch.
	std::vector<int> bytes() const {
		PoolVector<uint8_t> data = buffer->get_data_array();
		std::vector<int> out;
		for (int i = 0; i < data.size(); i++) {
			out.push_back(data[i]);
		}
		return out;
	}
};

} // namespace

TEST_F(StreamPeerBufferTest, IntegersFollowTheByteOrder) {
	buffer->put_32(1);
	EXPECT_EQ(bytes(), (std::vector<int>{ 1, 0, 0, 0 }));
	buffer->seek(0);
	buffer->set_big_endian(true);
	// The bytes 1, 0, 0, 0 read with the highest byte first give 0x01000000, which is 16777216.
	EXPECT_EQ(buffer->get_32(), 16777216);
	buffer->clear();
	buffer->put_32(1);
	buffer->put_u16(0x0102);
	buffer->put_double(2.5);
	// Big endian puts the 1 of the 32-bit value last, at index 3. Index 4 is then the high byte of
	// 0x0102.
	EXPECT_EQ(bytes()[3], 1);
	EXPECT_EQ(bytes()[4], 1);
	buffer->seek(0);
	EXPECT_EQ(buffer->get_32(), 1);
	EXPECT_EQ(buffer->get_u16(), 0x0102);
	EXPECT_EQ(buffer->get_double(), 2.5);

	buffer->clear();
	buffer->set_big_endian(false);
	buffer->put_16(-2);
	buffer->put_64(-5);
	buffer->put_float(1.5f);
	buffer->seek(0);
	// The bits of -2 in 16 bits are 0xFFFE, read unsigned as 65534.
	EXPECT_EQ(buffer->get_u16(), 65534);
	EXPECT_EQ(buffer->get_64(), -5);
	EXPECT_EQ(buffer->get_float(), 1.5f);

	// Script integers are cut to the binder's width.
	buffer->clear();
	// 300 is 0x12C, and only the low byte 0x2C is written.
	buffer->call("put_8", 300);
	EXPECT_EQ(bytes(), (std::vector<int>{ 0x2C }));
}

TEST_F(StreamPeerBufferTest, StringsAndValues) {
	buffer->put_string("abc");
	EXPECT_EQ(bytes(), (std::vector<int>{ 3, 0, 0, 0, 0x61, 0x62, 0x63 }));
	buffer->clear();
	buffer->put_utf8_string(String::from_char(0xE9));
	// The prefix counts encoded bytes, not characters: one character here, two bytes in UTF-8.
	EXPECT_EQ(bytes(), (std::vector<int>{ 2, 0, 0, 0, 0xC3, 0xA9 }));
	buffer->seek(0);
	EXPECT_EQ(buffer->get_utf8_string(), String::from_char(0xE9));

	buffer->clear();
	// A count of 1 followed by a single zero byte: the zero ends the string, so it reads as empty.
	const uint8_t stopped[] = { 1, 0, 0, 0, 0 };
	buffer->put_data(stopped, 5);
	buffer->seek(0);
	EXPECT_EQ(buffer->get_string(), "");

	buffer->clear();
	buffer->set_big_endian(true);
	buffer->put_var(1);
	std::vector<int> encoded = bytes();
	ASSERT_GE(encoded.size(), 4u);
	EXPECT_EQ(encoded[0], 0);
	// The big-endian length prefix has its low byte at index 3 and counts what follows its own
	// four bytes.
	EXPECT_EQ(encoded[3], int(encoded.size()) - 4);
	buffer->seek(0);
	EXPECT_EQ(int(buffer->get_var()), 1);
}

TEST_F(StreamPeerBufferTest, CountsFromTheStreamAreBounded) {
	QuietReports quiet;
	ReportCapture capture;
	// A huge count with few bytes behind it fails without a huge allocation.
	buffer->put_32(0x7FFFFFF0);
	// Leaves just five bytes behind the huge count: a four-byte length and the letter.
	buffer->put_string("x");
	buffer->seek(0);
	EXPECT_EQ(buffer->get_string(), "");
	EXPECT_TRUE(capture.has_error("Condition \"err != OK\" is true. Returned: String()"));
	buffer->seek(0);
	EXPECT_EQ(buffer->get_var().get_type(), Variant::NIL);
	buffer->clear();
	buffer->put_32(-1);
	buffer->seek(0);
	EXPECT_EQ(buffer->get_string(), "");
	EXPECT_TRUE(capture.has_error("Condition \"p_bytes < 0\" is true. Returned: String()"));
}

TEST_F(StreamPeerBufferTest, ScriptForms) {
	QuietReports quiet;
	buffer->put_32(7);
	EXPECT_EQ(buffer->get_size(), 4);
	EXPECT_EQ(buffer->get_position(), 4);
	buffer->seek(0);
	Array got = buffer->call("get_data", 10);
	// Only 4 of the 10 bytes exist. The call reports the shortage, yet returns an array of the
	// full requested size and uses up what was there.
	EXPECT_EQ(int(got[0]), ERR_INVALID_PARAMETER);
	EXPECT_EQ(PoolVector<uint8_t>(got[1]).size(), 10);
	EXPECT_EQ(buffer->get_available_bytes(), 0);
	buffer->seek(0);
	got = buffer->call("get_partial_data", 10);
	EXPECT_EQ(int(got[0]), OK);
	EXPECT_EQ(PoolVector<uint8_t>(got[1]).size(), 4);
	got = buffer->call("get_data", -1);
	EXPECT_EQ(int(got[0]), ERR_OUT_OF_MEMORY);
	got = buffer->call("put_partial_data", PoolVector<uint8_t>());
	EXPECT_EQ(int(got[0]), OK);
	EXPECT_EQ(int(got[1]), 0);

	ReportCapture capture;
	// The end itself is a valid position, needed for appending; one past it is refused and the
	// cursor stays.
	buffer->seek(4);
	buffer->seek(5);
	EXPECT_EQ(buffer->get_position(), 4);
	EXPECT_TRUE(capture.has_error("Condition \"p_pos > data.size()\" is true."));
}

TEST_F(StreamPeerBufferTest, ResizeDuplicateAndSharing) {
	const uint8_t eight[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	buffer->put_data(eight, 8);
	buffer->seek(6);
	buffer->resize(2);
	// Shrinking does not pull the cursor back, so the available count becomes 2 - 6 = -4. A
	// partial read must turn that into 0 bytes received.
	EXPECT_EQ(buffer->get_position(), 6);
	EXPECT_EQ(buffer->get_available_bytes(), -4);
	uint8_t out[4];
	int received = 1;
	EXPECT_EQ(buffer->get_partial_data(out, 4, received), OK);
	EXPECT_EQ(received, 0);
	buffer->put_u8(9);
	// The write lands at index 6 and grows the buffer to 7 bytes.
	EXPECT_EQ(buffer->get_size(), 7);

	PoolVector<uint8_t> kept;
	kept.push_back(1);
	kept.push_back(2);
	buffer->set_data_array(kept);
	buffer->set_big_endian(true);
	buffer->put_u8(50);
	// The write went to index 0 of the buffer, but the caller's array must keep its own value.
	EXPECT_EQ(kept[0], 1);

	Ref<StreamPeerBuffer> copy = buffer->duplicate();
	// A duplicate takes the bytes but not the byte order or cursor, and later writes to it do not
	// reach the source.
	EXPECT_FALSE(copy->is_big_endian_enabled());
	EXPECT_EQ(copy->get_position(), 0);
	copy->put_u8(77);
	EXPECT_EQ(buffer->get_data_array()[0], 50);
}
