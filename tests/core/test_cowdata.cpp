/*
 * Checks the copy-on-write buffer: how capacity is rounded, when holders share a block and when a
 * write gives one its own copy. A holder is a single pointer, with the reference count and element
 * count stored just before the elements. Most tests therefore compare ptr() and get_refcount()
 * before and after an operation. A type that counts its live instances shows whether constructors
 * and destructors balance, also when several threads take and drop references.
 */
#include "core/cowdata.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Counts live instances so construction and destruction can be checked.
struct Tracked {
	static int live;
	int value = 0;
	Tracked() { live++; }
	Tracked(const Tracked &p_other) :
			value(p_other.value) { live++; }
	// Assignment leaves the count alone, because both objects already exist.
	Tracked &operator=(const Tracked &) = default;
	~Tracked() { live--; }
	bool operator==(const Tracked &p_other) const { return value == p_other.value; }
};
int Tracked::live = 0;

struct Vec4 {
	float x, y, z, w;
};

TEST(CowData, EmptyHolderOwnsNothing) {
	CowData<int> c;
	EXPECT_EQ(c.size(), 0);
	EXPECT_EQ(c.ptr(), nullptr);
	EXPECT_EQ(c.get_refcount(), 0u);
	EXPECT_EQ(sizeof(c), sizeof(void *));
}

TEST(CowData, CapacityFollowsPowerOfTwoOfBytes) {
	CowData<int32_t> c;
	ASSERT_EQ(c.resize(3), OK);
	// 3 elements of 4 bytes make 12 bytes, rounded up to 16.
	EXPECT_EQ(c.get_capacity(), 16u);
	const int32_t *block = c.ptr();
	ASSERT_EQ(c.resize(4), OK);
	EXPECT_EQ(c.ptr(), block); // 12 and 16 bytes both round to 16
	EXPECT_EQ(c.get_capacity(), 16u);
	ASSERT_EQ(c.resize(5), OK);
	// 20 bytes round up to 32, and going back to 4 elements below returns to 16.
	EXPECT_EQ(c.get_capacity(), 32u);
	ASSERT_EQ(c.resize(4), OK);
	EXPECT_EQ(c.get_capacity(), 16u);
	EXPECT_EQ(c.size(), 4);
}

TEST(CowData, CopyOnWriteKeepsOtherHolderIntact) {
	CowData<int> a;
	ASSERT_EQ(a.resize(2), OK);
	a.set(0, 1);
	a.set(1, 2);
	CowData<int> b(a);
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ(a.get_refcount(), 2u);
	// The write finds two references, so b moves to its own copy first and a drops back to one.
	b.set(0, 10);
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(a.get(0), 1);
	EXPECT_EQ(b.get(0), 10);
	EXPECT_EQ(b.get(1), 2);
	EXPECT_EQ(a.get_refcount(), 1u);
	EXPECT_EQ(b.get_refcount(), 1u);
}

TEST(CowData, ResizeOfSharedBuffer) {
	CowData<int> a;
	ASSERT_EQ(a.resize(3), OK);
	a.set(2, 7);
	CowData<int> b(a);
	// Same size: no copy.
	EXPECT_EQ(b.resize(3), OK);
	EXPECT_EQ(a.ptr(), b.ptr());
	// Size 0 drops only this holder's reference.
	EXPECT_EQ(b.resize(0), OK);
	EXPECT_EQ(b.ptr(), nullptr);
	EXPECT_EQ(a.get_refcount(), 1u);
	EXPECT_EQ(a.get(2), 7);
}

TEST(CowData, NegativeSizeIsRefused) {
	QuietReports quiet;
	ReportCapture capture;
	CowData<int> c;
	ASSERT_EQ(c.resize(2), OK);
	EXPECT_EQ(c.resize(-1), ERR_INVALID_PARAMETER);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "resize");
	EXPECT_EQ(capture.last().file, "./core/cowdata");
	EXPECT_EQ(capture.last().error, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(c.size(), 2);
}

TEST(CowData, ByteSizeBeyondRoundingKeepsData) {
	QuietReports quiet;
	ReportCapture capture;
	CowData<Vec4> c;
	ASSERT_EQ(c.resize(2), OK);
	// Puts a known value in place to show below that a refused resize leaves the contents alone.
	c.set(1, Vec4{ 1, 2, 3, 4 });
	// 2^27 elements of 16 bytes is 2^31 bytes: too large for the rounding.
	EXPECT_EQ(c.resize(1 << 27), ERR_OUT_OF_MEMORY);
	// This would be close to 2^35 bytes, which does not fit in 32 bits, so the size must be
	// checked before it is used.
	EXPECT_EQ(c.resize(0x7fffffff), ERR_OUT_OF_MEMORY);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().error, "Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returned: ERR_OUT_OF_MEMORY");
	ASSERT_EQ(c.size(), 2);
	EXPECT_EQ(c.get(1).w, 4.0f);
}

TEST(CowData, ConstructorsAndDestructorsRunOncePerElement) {
	{
		CowData<Tracked> a;
		ASSERT_EQ(a.resize(5), OK);
		EXPECT_EQ(Tracked::live, 5);
		CowData<Tracked> b(a);
		EXPECT_EQ(Tracked::live, 5);
		// Asking for a mutable element detaches the whole buffer, even though only one element is
		// written.
		b.get_m(0).value = 3; // copy constructs 5 more
		EXPECT_EQ(Tracked::live, 10);
		// Three of b's five elements are destroyed, 10 - 3 = 7; clear() then destroys the last
		// two.
		ASSERT_EQ(b.resize(2), OK);
		EXPECT_EQ(Tracked::live, 7);
		b.clear();
		EXPECT_EQ(Tracked::live, 5);
	}
	EXPECT_EQ(Tracked::live, 0);
}

TEST(CowData, RemoveAndInsert) {
	QuietReports quiet;
	ReportCapture capture;
	CowData<int> c;
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(c.insert(c.size(), i), OK); // inserting at the size appends
	}
	// One index below the range and one equal to the size. remove() returns nothing, so the report
	// is the only sign of refusal.
	for (int idx : { -1, 3 }) {
		c.remove(idx);
		EXPECT_EQ(capture.last().function, "remove");
		EXPECT_EQ(capture.last().error, "Index p_index = " + std::to_string(idx) + " is out of bounds (size() = 3).");
	}
	EXPECT_EQ(c.size(), 3);
	// With 3 elements, positions 0 to 3 are accepted because inserting at the size appends; 4 is
	// the first one refused.
	EXPECT_EQ(c.insert(4, 9), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().function, "insert");
	EXPECT_EQ(capture.last().error, "Index p_pos = 4 is out of bounds (size() + 1 = 4).");
	EXPECT_EQ(c.size(), 3);

	// The contents become 5, 0, 1, 2, and removing index 2 leaves 5, 0, 2.
	ASSERT_EQ(c.insert(0, 5), OK);
	c.remove(2);
	ASSERT_EQ(c.size(), 3);
	EXPECT_EQ(c.get(0), 5);
	EXPECT_EQ(c.get(1), 0);
	EXPECT_EQ(c.get(2), 2);
}

TEST(CowData, InsertOfOwnElementSurvivesReallocation) {
	CowData<int> c;
	ASSERT_EQ(c.resize(4), OK);
	for (int i = 0; i < 4; i++) {
		c.set(i, i + 1);
	}
	// The argument may refer into the very block that is being replaced, so insert() must take the
	// value before it resizes. The result is 4, 1, 2, 3, 4.
	ASSERT_EQ(c.insert(0, c.get(3)), OK); // grows from 16 to 32 bytes
	EXPECT_EQ(c.get(0), 4);
	EXPECT_EQ(c.get(4), 4);
}

TEST(CowData, SharedBufferReleasedAcrossThreadsExactlyOnce) {
	{
		CowData<Tracked> source;
		ASSERT_EQ(source.resize(3), OK);
		std::atomic<bool> go{ false };
		std::vector<std::thread> threads;
		for (int t = 0; t < 4; t++) {
			threads.emplace_back([&]() {
				// Holds the threads back until the last one has been created, so that their loops
				// overlap.
				while (!go) {
				}
				for (int i = 0; i < 2000; i++) {
					CowData<Tracked> copy;
					// Each pass takes one reference and drops it at the end of the scope. A lost
					// decrement would leave the final count above 1, and an extra one would free
					// the block too early.
					copy.ref_from(source);
					EXPECT_EQ(copy.size(), 3);
				}
			});
		}
		go = true;
		for (std::thread &t : threads) {
			t.join();
		}
		EXPECT_EQ(source.get_refcount(), 1u);
		EXPECT_EQ(Tracked::live, 3);
	}
	EXPECT_EQ(Tracked::live, 0);
}

TEST(CowData, HeaderHoldsCountsAndDyingBlockIsNotShared) {
	CowData<int> dying;
	ASSERT_EQ(dying.resize(3), OK);
	// The two 32-bit counts sit in the 8 bytes directly before the first element.
	uint32_t *header = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(const_cast<int *>(dying.ptr())) - 8);
	EXPECT_EQ(header[0], 1u); // reference count
	EXPECT_EQ(header[1], 3u); // element count
	// A count of 0 is a block in the middle of its last release.
	header[0] = 0;
	CowData<int> other;
	// Gives other a block of its own, to show that it is released even though nothing is taken
	// over from dying.
	ASSERT_EQ(other.resize(1), OK);
	other.ref_from(dying);
	EXPECT_EQ(other.ptr(), nullptr);
	// Restores the single reference so that dying can release its block normally.
	header[0] = 1;
}

const int &read_out_of_bounds(const CowData<int> &p_c) {
	return p_c.get(2);
}

void set_out_of_bounds(CowData<int> &p_c) {
	p_c.set(-1, 0);
}

TEST(CowDataDeathTest, OutOfBoundsAccessIsFatal) {
	CowData<int> c;
	ASSERT_EQ(c.resize(2), OK);
	// The statement runs in a child process, so c is still usable here for the next checks.
	EXPECT_DEATH(read_out_of_bounds(c), "FATAL: Index p_index = 2 is out of bounds \\(size\\(\\) = 2\\)\\.");
	EXPECT_DEATH(set_out_of_bounds(c), "FATAL: Index p_index = -1 is out of bounds");
	EXPECT_DEATH(c.get_m(5), "FATAL: Index p_index = 5");
}

} // namespace
