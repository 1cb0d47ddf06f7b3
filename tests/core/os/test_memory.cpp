/*
 * Checks the static allocator, its padded blocks and the memnew and memdelete helpers built on it.
 * Most cases compare the allocation count before and after, and read the bytes in front of the
 * user pointer to see what the header holds. Failures are forced with sizes no machine can supply,
 * while QuietReports and ReportCapture surround the reports they cause, so both the null result
 * and the reporting function can be checked.
 */
#include "core/os/memory.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A padded block has a 16-byte header before the user pointer: the size in the first 8 bytes, the
// owner's area in the last 8. Valid only for blocks allocated with padding.
uint64_t header_size(void *p_user) {
	return *reinterpret_cast<uint64_t *>(static_cast<uint8_t *>(p_user) - 16);
}

// The last 8 header bytes, seen as two 32-bit slots. They belong to whoever owns the block, and
// the allocator has to carry them along on a resize.
uint32_t *owner_area(void *p_user) {
	return reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(p_user) - 8);
}

// Far beyond any machine's memory, yet small enough not to wrap with the
// header added.
constexpr size_t HUGE_SIZE = SIZE_MAX / 4;

// A size of 0 still yields a real block, since the header needs room, and it must be freed like
// the others. The padding flag given to free_static has to match the one used to allocate.
TEST(Memory, PaddedBlockRecordsSizeAndKeepsAlignment) {
	for (size_t size : { size_t(0), size_t(1), size_t(100) }) {
		uint64_t before = Memory::get_allocation_count();
		void *p = Memory::alloc_static(size, true);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(header_size(p), size);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
		EXPECT_EQ(Memory::get_allocation_count(), before + 1);
		Memory::free_static(p, true);
		EXPECT_EQ(Memory::get_allocation_count(), before);
	}
}

TEST(Memory, ReallocOfNullIsAFreshAllocation) {
	uint64_t before = Memory::get_allocation_count();
	void *p = Memory::realloc_static(nullptr, 32, true);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(header_size(p), 32u);
	EXPECT_EQ(Memory::get_allocation_count(), before + 1);
	Memory::free_static(p, true);

	// The report names alloc_static rather than realloc_static, which shows that a null pointer is
	// passed on to a fresh allocation. A failed one leaves the count alone.
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(Memory::realloc_static(nullptr, HUGE_SIZE, false), nullptr);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "alloc_static");
	EXPECT_EQ(capture.last().file, "core/os/memory");
	EXPECT_EQ(capture.last().error, "Condition \"!mem\" is true. Returned: __null");
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

TEST(Memory, PaddedReallocToZeroFreesWithoutCounting) {
	void *p = Memory::alloc_static(8, true);
	// Read after the allocation, so equality below means the resize to zero leaves the count as it
	// is. The null result is the normal answer here and makes no report.
	uint64_t before = Memory::get_allocation_count();
	ReportCapture capture;
	EXPECT_EQ(Memory::realloc_static(p, 0, true), nullptr);
	EXPECT_EQ(Memory::get_allocation_count(), before);
	EXPECT_EQ(capture.count(), 0u);
}

TEST(Memory, PaddedReallocKeepsOwnerArea) {
	uint8_t *p = static_cast<uint8_t *>(Memory::alloc_static(4, true));
	owner_area(p)[0] = 7; // reference count
	owner_area(p)[1] = 3; // element count
	// Four bytes take "abc" and its terminator, filling the block exactly.
	memcpy(p, "abc", 4);
	// Growing from 4 bytes to 1048576 gives the block good reason to move, so header and contents
	// must both come across. Only the recorded size may change.
	p = static_cast<uint8_t *>(Memory::realloc_static(p, 1 << 20, true));
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(header_size(p), uint64_t(1 << 20));
	EXPECT_EQ(owner_area(p)[0], 7u);
	EXPECT_EQ(owner_area(p)[1], 3u);
	EXPECT_STREQ(reinterpret_cast<char *>(p), "abc");
	Memory::free_static(p, true);
}

TEST(Memory, FailedReallocLeavesOldBlockIntact) {
	QuietReports quiet;
	for (bool pad : { true, false }) {
		char *p = static_cast<char *>(Memory::alloc_static(16, pad));
		strcpy(p, "still here");
		// Without padding there is no header, so touching the owner area would write outside the
		// block.
		if (pad) {
			owner_area(p)[0] = 42;
		}
		ReportCapture capture;
		// The result is not stored in p: on failure the old block stays allocated, and overwriting
		// the pointer would leak it. The header must still say 16, so the new size may be recorded
		// only once the resize has succeeded.
		EXPECT_EQ(Memory::realloc_static(p, HUGE_SIZE, pad), nullptr);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().function, "realloc_static");
		EXPECT_EQ(capture.last().error, pad ? "Condition \"!mem\" is true. Returned: __null" : "Condition \"mem == __null && p_bytes > 0\" is true. Returned: __null");
		EXPECT_STREQ(p, "still here");
		if (pad) {
			EXPECT_EQ(owner_area(p)[0], 42u);
			EXPECT_EQ(header_size(p), 16u);
		}
		Memory::free_static(p, pad);
	}
}

TEST(Memory, FreeOfNullIsReported) {
	QuietReports quiet;
	ReportCapture capture;
	// A null free must stop at the report; lowering the count for it would put later comparisons
	// out by one.
	uint64_t before = Memory::get_allocation_count();
	Memory::free_static(nullptr, false);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "free_static");
	EXPECT_EQ(capture.last().error, "Condition \"p_ptr == __null\" is true.");
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

// The counters are static and keep growing from test to test, so checks on them compare with a
// value read beforehand. The destructor is virtual so that a child can be deleted through a base
// pointer.
struct Tracked {
	static int constructed;
	static int destroyed;
	int value = 9;
	Tracked() { constructed++; }
	explicit Tracked(int p_value) :
			value(p_value) { constructed++; }
	virtual ~Tracked() { destroyed++; }
};
int Tracked::constructed = 0;
int Tracked::destroyed = 0;

struct TrackedChild : public Tracked {
	static int child_destroyed;
	~TrackedChild() override { child_destroyed++; }
};
int TrackedChild::child_destroyed = 0;

TEST(Memory, MemnewAndMemdeleteRunConstructorsAndVirtualDestructors) {
	uint64_t before = Memory::get_allocation_count();
	Tracked *t = memnew(Tracked(5));
	EXPECT_EQ(t->value, 5);
	EXPECT_EQ(Memory::get_allocation_count(), before + 1);
	memdelete(t);

	// Held through the base type on purpose: memdelete has to reach the child's destructor, which
	// then runs the base one, so both counters rise by one.
	Tracked *child = memnew(TrackedChild);
	int destroyed = Tracked::destroyed;
	memdelete(child);
	EXPECT_EQ(TrackedChild::child_destroyed, 1);
	EXPECT_EQ(Tracked::destroyed, destroyed + 1);
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

TEST(Memory, ArraysStoreTheirCountAndConstructEveryElement) {
	ReportCapture capture;
	// An array of zero elements is null without any report, so null alone does not mean failure.
	EXPECT_EQ(memnew_arr(int, 0), nullptr);
	EXPECT_EQ(capture.count(), 0u);

	int constructed = Tracked::constructed;
	int destroyed = Tracked::destroyed;
	Tracked *arr = memnew_arr(Tracked, 5);
	ASSERT_NE(arr, nullptr);
	// The element count sits as a 64-bit number in the 8 bytes before the first element.
	// memarr_len reads it, and memdelete_arr needs it to know how many destructors to run.
	EXPECT_EQ(*reinterpret_cast<uint64_t *>(reinterpret_cast<uint8_t *>(arr) - 8), 5u);
	EXPECT_EQ(memarr_len(arr), 5u);
	EXPECT_EQ(Tracked::constructed, constructed + 5);
	EXPECT_EQ(arr[4].value, 9);
	memdelete_arr(arr);
	EXPECT_EQ(Tracked::destroyed, destroyed + 5);
}

TEST(Memory, FailedArrayReportsAllocatorThenArray) {
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(memnew_arr(uint8_t, HUGE_SIZE), nullptr);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].function, "alloc_static");
	EXPECT_EQ(capture.reports[1].function, "memnew_arr_template");
	EXPECT_EQ(capture.reports[1].file, "./core/os/memory");
	EXPECT_EQ(capture.reports[1].error, "Condition \"!mem\" is true. Returned: failptr");

	// A count whose byte size would wrap is refused, not allocated short.
	capture.reports.clear();
	// With a 64-bit size_t this is (2^62 - 1) * 8 = 2^65 - 8 bytes, which does not fit.
	EXPECT_EQ(memnew_arr(uint64_t, SIZE_MAX / 4), nullptr);
	EXPECT_TRUE(capture.has_error("Condition \"!mem\" is true. Returned: failptr"));
}

} // namespace

namespace {

// Too large for any machine: memnew must answer null after the allocator's
// report and never run the constructor on a null block.
struct Enormous {
	// The constructor touches only this counter, so a wrongful run shows up as 1 instead of
	// depending on a write into the null block.
	static int constructed;
	uint8_t bytes[SIZE_MAX / 8];
	Enormous() { constructed++; }
};
int Enormous::constructed = 0;

TEST(Memory, FailedMemnewYieldsNullWithoutConstructing) {
	QuietReports quiet;
	ReportCapture capture;
	Enormous *e = memnew(Enormous);
	EXPECT_EQ(e, nullptr);
	EXPECT_EQ(Enormous::constructed, 0);
	EXPECT_TRUE(capture.has_error("Condition \"!mem\" is true. Returned: __null"));
}

} // namespace
