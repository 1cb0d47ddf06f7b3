/*
 * Checks a ring sized by a power of two, where one slot stays empty and so 8 slots hold 7 items.
 * Items are written, then peeked at with copy, skipped with advance_read or taken with read,
 * across the wrap and across a resize.
 */
#include "core/ring_buffer.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RingBuffer, NewRingHasOneSlotAndHoldsNothing) {
	QuietReports quiet;
	ReportCapture capture;
	RingBuffer<int> ring;
	EXPECT_EQ(ring.size(), 1);
	EXPECT_EQ(ring.space_left(), 0);
	EXPECT_EQ(ring.write(5), FAILED);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"space_left() < 1\" is true. Returned: FAILED");
	EXPECT_EQ(capture.last().file, "./core/ring_buffer");
	EXPECT_EQ(capture.last().function, "write");
}

TEST(RingBuffer, WrapsAroundAndHoldsSizeMinusOne) {
	RingBuffer<int> ring(3); // 8 slots
	const int in[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	EXPECT_EQ(ring.write(in, 9), 7);
	EXPECT_EQ(ring.data_left(), 7);
	EXPECT_EQ(ring.space_left(), 0);
	int out[8] = {};
	EXPECT_EQ(ring.read(out, 5), 5);
	EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{ 1, 2, 3, 4, 5 }));
	EXPECT_EQ(ring.write(in, 5), 5); // wraps past the end
	EXPECT_EQ(ring.data_left(), 7);

	int peek[3] = {};
	// The ring now holds 6 7 1 2 3 4 5. Offset 1 skips the 6, and offset 7 lies just past the last
	// item, so nothing is copied. Copying consumes nothing.
	EXPECT_EQ(ring.copy(peek, 1, 3), 3);
	EXPECT_EQ(std::vector<int>(peek, peek + 3), (std::vector<int>{ 7, 1, 2 }));
	EXPECT_EQ(ring.copy(peek, 7, 1), 0);
	EXPECT_EQ(ring.data_left(), 7);

	EXPECT_EQ(ring.read(), 6);
	EXPECT_EQ(ring.advance_read(2), 2);
	// Passing false leaves the four items in place for advance_read to drop.
	EXPECT_EQ(ring.read(out, 8, false), 4);
	EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{ 2, 3, 4, 5 }));
	EXPECT_EQ(ring.advance_read(100), 4); // bounded by what is there
	EXPECT_EQ(ring.data_left(), 0);
	EXPECT_EQ(ring.read(out, 3), 0);
}

TEST(RingBuffer, GrowingKeepsWrappedContentsInOrder) {
	RingBuffer<int> ring(2); // 4 slots
	const int in[] = { 1, 2, 3 };
	ring.write(in, 3);
	int out[8];
	ring.read(out, 2);
	const int more[] = { 4, 5 };
	ring.write(more, 2); // read 2, write 1: wrapped
	ring.resize(3);
	EXPECT_EQ(ring.size(), 8);
	EXPECT_EQ(ring.data_left(), 3);
	EXPECT_EQ(ring.read(out, 8), 3);
	EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{ 3, 4, 5 }));
	// Filling the seven usable slots shows that the positions still agree after growing.
	const int six[] = { 6, 7, 8, 9, 10, 11, 12 };
	EXPECT_EQ(ring.write(six, 7), 7);
}

TEST(RingBuffer, BadPowerIsRefused) {
	QuietReports quiet;
	ReportCapture capture;
	RingBuffer<int> ring(2);
	ring.resize(-1);
	// 1 << 31 does not fit a signed 32-bit int; the ring keeps its 4 slots.
	ring.resize(31);
	EXPECT_EQ(ring.size(), 4);
	EXPECT_EQ(capture.count(), 2u);
}

} // namespace
