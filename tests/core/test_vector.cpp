/*
 * Checks a vector that is a single pointer to a shared, counted block. Copies share the block
 * until one of them writes through the write proxy, which then gets its own copy, while moves hand
 * the block over and leave the source empty. The tests read block addresses and reference counts
 * to tell sharing from copying. A failing push_back returns true and leaves the vector as it was,
 * and a write out of bounds ends the process.
 */
#include "core/vector.h"

#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

// Four floats make 16 bytes, so capacities in bytes are easy to work out.
struct Vec4 {
	float x, y, z, w;
	bool operator==(const Vec4 &p_o) const { return x == p_o.x && y == p_o.y && z == p_o.z && w == p_o.w; }
};

TEST(Vector, IsOnePointerAndWritesThroughProxy) {
	EXPECT_EQ(sizeof(Vector<int>), sizeof(void *));
	Vector<int> v;
	EXPECT_FALSE(v.push_back(1));
	EXPECT_FALSE(v.push_back(2));
	Vector<int> copy = v;
	copy.write[0] = 9;
	EXPECT_EQ(v[0], 1);
	EXPECT_EQ(copy[0], 9);
	EXPECT_EQ(v.get_refcount(), 1u);
	EXPECT_EQ(copy.get_refcount(), 1u);
}

TEST(Vector, MoveHandsOverTheBlock) {
	Vector<int> a = { 1, 2, 3 };
	const int *block = a.ptr();
	Vector<int> b(static_cast<Vector<int> &&>(a));
	EXPECT_EQ(b.ptr(), block);
	EXPECT_EQ(b.get_refcount(), 1u);
	EXPECT_TRUE(a.empty());
	Vector<int> c = { 9 };
	c = static_cast<Vector<int> &&>(b);
	EXPECT_EQ(c.ptr(), block);
	EXPECT_TRUE(b.empty());
	// Moving a vector onto itself must not release the block it is about to take.
	c = static_cast<Vector<int> &&>(c);
	EXPECT_EQ(c.ptr(), block);
}

TEST(Vector, PushBackAllocatesPowerOfTwoCapacity) {
	Vector<Vec4> v;
	EXPECT_FALSE(v.push_back(Vec4{ 1, 2, 3, 4 }));
	EXPECT_EQ(v.size(), 1);
	EXPECT_EQ(v.get_capacity(), 16u);
	EXPECT_EQ(v.get_refcount(), 1u);
	EXPECT_FALSE(v.push_back(Vec4{ 5, 6, 7, 8 }));
	// Capacity counts bytes: two elements of 16 bytes need 32.
	EXPECT_EQ(v.get_capacity(), 32u);
}

TEST(Vector, PushBackOfOwnElement) {
	Vector<int> v = { 1, 2, 3, 4 };
	for (int i = 0; i < 20; i++) {
		v.push_back(v[0]); // may reallocate under the reference
	}
	EXPECT_EQ(v.size(), 24);
	EXPECT_EQ(v[23], 1);
}

TEST(Vector, SearchEditAndReverse) {
	Vector<int> v = { 5, 6, 7, 6 };
	EXPECT_EQ(v.find(6), 1);
	EXPECT_EQ(v.find(6, 2), 3);
	EXPECT_EQ(v.find(8), -1);
	EXPECT_EQ(Vector<int>().find(0), -1);
	EXPECT_TRUE(v.has(7));
	// Only the first match goes: the 6 at index 1 is removed and the one at the end stays.
	v.erase(6);
	EXPECT_EQ(v, (Vector<int>{ 5, 7, 6 }));
	v.invert();
	EXPECT_EQ(v, (Vector<int>{ 6, 7, 5 }));
	EXPECT_EQ(v.insert(1, 0), OK);
	v.remove(0);
	EXPECT_EQ(v, (Vector<int>{ 0, 7, 5 }));
	// Source and target are the same vector, so the length to copy must be fixed before it grows.
	v.append_array(v);
	EXPECT_EQ(v, (Vector<int>{ 0, 7, 5, 0, 7, 5 }));
	v.clear();
	EXPECT_TRUE(v.empty());
	EXPECT_EQ(v.ptr(), nullptr);
}

TEST(Vector, ElementsWithOwnStorage) {
	Vector<Vector<int>> outer;
	Vector<int> inner = { 1, 2 };
	outer.push_back(inner);
	outer.push_back(inner);
	EXPECT_EQ(inner.get_refcount(), 3u);
	Vector<Vector<int>> shared = outer;
	// Two copies happen here: write[1] detaches the outer block, then write[0] detaches the inner
	// one. outer keeps both of its original elements.
	shared.write[1].write[0] = 5;
	EXPECT_EQ(outer[1][0], 1);
	EXPECT_EQ(shared[1][0], 5);
	outer.clear();
	// The holders left are inner itself and shared[0]; shared[1] got a block of its own above.
	EXPECT_EQ(inner.get_refcount(), 2u);
}

TEST(Vector, FailedPushBackReportsAndKeepsElements) {
	// One 1 GiB element: a second one would need a 2^31-byte block. The
	// block is never touched, so no memory is committed.
	struct Huge {
		char bytes[1 << 30];
	};
	QuietReports quiet;
	ReportCapture capture;
	Vector<Huge> v;
	ASSERT_EQ(v.resize(1), OK);
	const Huge *block = v.ptr();
	EXPECT_TRUE(v.push_back(v[0]));
	// Two reports come from one failure, the inner resize first and then push_back, which passes
	// it on.
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].function, "resize");
	EXPECT_EQ(capture.reports[1].function, "push_back");
	EXPECT_EQ(capture.reports[1].file, "./core/vector");
	EXPECT_EQ(capture.reports[1].error, "Condition \"err\" is true. Returned: true");
	EXPECT_EQ(v.size(), 1);
	EXPECT_EQ(v.ptr(), block);
}

int write_out_of_bounds(Vector<int> &p_v) {
	return p_v.write[3] = 1;
}

TEST(VectorDeathTest, WriteOutOfBoundsIsFatal) {
	Vector<int> v = { 1, 2, 3 };
	EXPECT_DEATH(write_out_of_bounds(v), "FATAL: Index p_index = 3 is out of bounds \\(\\(\\(Vector<T> \\*\\)\\(this\\)\\)->_cowdata.size\\(\\) = 3\\)\\.");
}

} // namespace
