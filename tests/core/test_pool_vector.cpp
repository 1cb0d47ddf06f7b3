/*
 * Checks PoolVector through its public calls together with the static MemoryPool table that
 * supplies its records. Cases build arrays with make(), act on them and read them back with
 * contents(). The counter allocs_used is shared by the whole process, so record counts are
 * compared with a value taken at the start of the case or with the pool's limit. Refused
 * operations are observed through ReportCapture, after which the data is read again to show it is
 * unchanged. The two death tests run in child processes, because one aborts and the other exits.
 */
#include "core/pool_vector.h"

#include "core/os/thread.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

// The Read object lives through the loop, so a resize would be refused meanwhile, and it is
// released on return, so callers may resize right afterwards. For an empty array the loop body
// does not run and the null pointer is not touched.
std::vector<int> contents(const PoolVector<int> &p_vector) {
	std::vector<int> out;
	PoolVector<int>::Read r = p_vector.read();
	for (int i = 0; i < p_vector.size(); i++) {
		out.push_back(r[i]);
	}
	return out;
}

PoolVector<int> make(std::initializer_list<int> p_values) {
	PoolVector<int> v;
	for (int value : p_values) {
		v.push_back(value);
	}
	return v;
}

TEST(PoolVector, RecordsAreTakenOnlyForNonEmptyArrays) {
	int used = MemoryPool::allocs_used;
	PoolVector<int> v;
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(MemoryPool::allocs_used, used);
	EXPECT_EQ(v.read().ptr(), nullptr);

	EXPECT_EQ(v.resize(4), OK);
	EXPECT_EQ(v.size(), 4);
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);
	// Asking for the current size succeeds without taking another record, and shrinking to zero
	// gives the record back, which returns the counter to its starting value.
	EXPECT_EQ(v.resize(4), OK);
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(MemoryPool::allocs_used, used);
}

TEST(PoolVector, SecondSetUpIsRefused) {
	QuietReports quiet;
	ReportCapture capture;
	PoolVector<int> live = make({ 1 });
	// The table address is kept so that the comparison below shows the refused call did not
	// replace the table that holds the record of the live array.
	MemoryPool::Alloc *table = MemoryPool::allocs;
	MemoryPool::setup();
	EXPECT_EQ(MemoryPool::allocs, table);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"allocs != nullptr\" is true.");
	EXPECT_EQ(live[0], 1);
}

TEST(PoolVector, EditingOperations) {
	PoolVector<int> v = make({ 1, 2, 3 });
	EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(v.insert(0, 0), OK);
	// The size is 4 after the first insert, so position 4 is the end and the value is appended.
	EXPECT_EQ(v.insert(4, 4), OK);
	EXPECT_EQ(contents(v), (std::vector<int>{ 0, 1, 2, 3, 4 }));
	v.remove(2);
	EXPECT_EQ(contents(v), (std::vector<int>{ 0, 1, 3, 4 }));
	v.set(1, 7);
	EXPECT_EQ(v[1], 7);
	// Both ends of subarray() are inclusive: from {0, 7, 3, 4}, the range 1 to 2 gives {7, 3}, and
	// 3 to 3 gives one element.
	EXPECT_EQ(contents(v.subarray(1, 2)), (std::vector<int>{ 7, 3 }));
	EXPECT_EQ(contents(v.subarray(3, 3)), (std::vector<int>{ 4 }));
	v.invert();
	EXPECT_EQ(contents(v), (std::vector<int>{ 4, 3, 7, 0 }));
	EXPECT_EQ(v.resize(2), OK);
	EXPECT_EQ(contents(v), (std::vector<int>{ 4, 3 }));
	v.remove(0);
	v.remove(0);
	EXPECT_TRUE(v.empty());
}

TEST(PoolVector, BadIndicesAreReportedAndChangeNothing) {
	struct Case {
		const char *function;
		const char *error;
	};
	// Rows follow the order of the calls below, since reports are matched by position. A new call
	// needs its row at the same place.
	const Case cases[] = {
		{ "set", "Index p_index = -1 is out of bounds (size() = 3)." },
		{ "set", "Index p_index = 3 is out of bounds (size() = 3)." },
		{ "remove", "Index p_index = 3 is out of bounds (s = 3)." },
		{ "insert", "Index p_pos = 4 is out of bounds (s + 1 = 4)." },
		{ "subarray", "Index p_from = -1 is out of bounds (size() = 3)." },
		{ "subarray", "Index p_to = 3 is out of bounds (size() = 3)." },
		{ "subarray", "Condition \"p_to < p_from\" is true. Returned: PoolVector<T>()" },
		{ "resize", "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER" },
	};
	QuietReports quiet;
	ReportCapture capture;
	PoolVector<int> v = make({ 1, 2, 3 });
	v.set(-1, 9);
	v.set(3, 9);
	v.remove(3);
	// insert() allows one position more than remove(): with three elements, 3 is already refused
	// by remove(), while here the first refused position is 4.
	EXPECT_EQ(v.insert(4, 9), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(v.subarray(-1, 1).empty());
	EXPECT_TRUE(v.subarray(0, 3).empty());
	EXPECT_TRUE(v.subarray(2, 1).empty());
	EXPECT_EQ(v.resize(-1), ERR_INVALID_PARAMETER);

	ASSERT_EQ(capture.count(), std::size(cases));
	for (size_t i = 0; i < std::size(cases); i++) {
		EXPECT_EQ(capture.reports[i].function, cases[i].function) << i;
		EXPECT_EQ(capture.reports[i].file, "./core/pool_vector") << i;
		EXPECT_EQ(capture.reports[i].error, cases[i].error) << i;
	}
	EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2, 3 }));
}

TEST(PoolVector, LiveAccessObjectsLockTheSize) {
	QuietReports quiet;
	ReportCapture capture;
	PoolVector<int> v = make({ 1, 2 });
	{
		PoolVector<int>::Read r = v.read();
		// The copy holds its own lock on the record, so releasing r alone does not unlock the
		// array.
		PoolVector<int>::Read r2 = r;
		EXPECT_EQ(v.resize(5), ERR_LOCKED);
		EXPECT_EQ(v.size(), 2);
		r.release();
		EXPECT_EQ(v.resize(5), ERR_LOCKED); // r2 still reads
	}
	{
		PoolVector<int>::Write w = v.write();
		EXPECT_EQ(v.resize(0), ERR_LOCKED);
	}
	// Two refusals came while r2 was reading and one while w was writing. Both scopes have ended
	// here, so the resize below goes through.
	EXPECT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.last().function, "resize");
	EXPECT_EQ(capture.last().error, "Condition \"alloc->lock.get() > 0\" is true. Returned: ERR_LOCKED");
	EXPECT_EQ(v.resize(5), OK);
	EXPECT_EQ(v.size(), 5);
}

TEST(PoolVector, WritingASharedArrayCopiesItFirst) {
	int used = MemoryPool::allocs_used;
	PoolVector<int> a = make({ 1, 2, 3 });
	PoolVector<int> b;
	b.assign(a);
	// assign() shares the record instead of copying elements, hence one record for two arrays and
	// equal read pointers.
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);
	EXPECT_EQ(a.read().ptr(), b.read().ptr());
	{
		// write() finds the record shared and moves b to a copy in a second record first, so a
		// keeps its 1 when w[0] becomes 10.
		PoolVector<int>::Write w = b.write();
		w[0] = 10;
	}
	EXPECT_EQ(MemoryPool::allocs_used, used + 2);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 10, 2, 3 }));

	// Assigning to itself or to a sharer keeps the record alive.
	PoolVector<int> &self = a;
	a = self;
	PoolVector<int> c = a;
	c = a;
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	a.drop_ref();
	EXPECT_EQ(contents(c), (std::vector<int>{ 1, 2, 3 }));
}

// Counts live instances, so leaks and double destruction show.
struct Tracked {
	static int live;
	int value = 5;
	Tracked() { live++; }
	Tracked(const Tracked &p_other) :
			value(p_other.value) { live++; }
	// Assignment creates no instance, so the counter is left alone.
	Tracked &operator=(const Tracked &) = default;
	~Tracked() { live--; }
};
int Tracked::live = 0;

TEST(PoolVector, ElementsAreConstructedCopiedAndDestroyedOnce) {
	{
		PoolVector<Tracked> a;
		a.resize(3);
		EXPECT_EQ(Tracked::live, 3);
		EXPECT_EQ(a[2].value, 5);
		PoolVector<Tracked> b = a;
		b.write()[0].value = 1; // copies the three elements
		EXPECT_EQ(Tracked::live, 6);
		// The temporary Write above ended with its statement, so no lock blocks this resize. Two
		// of the six instances go, leaving 4.
		b.resize(1);
		EXPECT_EQ(Tracked::live, 4);
		a.remove(0);
		EXPECT_EQ(Tracked::live, 3);
	}
	// Leaving the scope destroyed the last three instances, two in a and one in b.
	EXPECT_EQ(Tracked::live, 0);
}

TEST(PoolVector, ExhaustedPoolRefusesNewArraysAndWritesToSharedOnes) {
	QuietReports quiet;
	PoolVector<int> shared = make({ 1, 2 });
	PoolVector<int> sharer = shared;
	// Each filler array takes one record when it is resized to one element, so this many of them
	// use up the pool exactly.
	int free_records = int(MemoryPool::allocs_available) - MemoryPool::allocs_used;
	PoolVector<int> *filler = memnew_arr(PoolVector<int>, free_records);
	for (int i = 0; i < free_records; i++) {
		ASSERT_EQ(filler[i].resize(1), OK);
	}
	EXPECT_EQ(uint32_t(MemoryPool::allocs_used), MemoryPool::allocs_available);

	ReportCapture capture;
	PoolVector<int> extra;
	EXPECT_EQ(extra.resize(1), ERR_OUT_OF_MEMORY);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "resize");
	EXPECT_EQ(capture.last().error, "Method failed. Returning: ERR_OUT_OF_MEMORY");

	// The shared array cannot be made private, so nothing writes into the
	// memory its sharer sees.
	capture.reports.clear();
	// Writing needs a private copy and no record is left for it, so the access object holds a null
	// pointer.
	EXPECT_EQ(sharer.write().ptr(), nullptr);
	sharer.set(0, 9);
	sharer.push_back(9);
	sharer.remove(0);
	EXPECT_EQ(sharer.insert(0, 9), ERR_OUT_OF_MEMORY);
	sharer.invert();
	EXPECT_EQ(sharer.resize(5), ERR_OUT_OF_MEMORY);
	EXPECT_TRUE(capture.has_error("Method failed."));
	EXPECT_EQ(capture.reports[0].function, "_copy_on_write");
	EXPECT_EQ(contents(shared), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(contents(sharer), (std::vector<int>{ 1, 2 }));

	// Deleting the fillers returns their records. The same set() that had no effect above can now
	// copy, and the two arrays diverge.
	memdelete_arr(filler);
	sharer.set(0, 9);
	EXPECT_EQ(contents(shared), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(contents(sharer), (std::vector<int>{ 9, 2 }));
}

// State shared by the worker threads. They only copy from source and do not write to it;
// mismatches is atomic because several threads may increment it at once.
struct Sharing {
	PoolVector<int> source;
	std::atomic<int> mismatches{ 0 };
};

// Thread body: every pass takes two more references to the source's record and drops them at the
// end of the pass. Failed checks are counted and judged by the main thread after the join.
void copy_and_release(void *p_sharing) {
	Sharing *sharing = static_cast<Sharing *>(p_sharing);
	for (int i = 0; i < 2000; i++) {
		PoolVector<int> copy = sharing->source;
		PoolVector<int> other;
		other.assign(copy);
		if (other.size() != 64 || other[63] != 63) {
			sharing->mismatches++;
		}
		// True for i = 0, 100, up to 1900, so 20 of the 2000 passes also take and return a record
		// of their own.
		if (i % 100 == 0) {
			other.set(0, -1); // a private copy, never seen by the others
		}
	}
}

TEST(PoolVector, CopiedAndReleasedFromEightThreads) {
	int used = MemoryPool::allocs_used;
	Sharing sharing;
	sharing.source.resize(64);
	{
		PoolVector<int>::Write w = sharing.source.write();
		for (int i = 0; i < 64; i++) {
			w[i] = i;
		}
	}
	Thread threads[8];
	for (Thread &thread : threads) {
		thread.start(&copy_and_release, &sharing);
	}
	// The threads use a local of this test, so all must be joined before it is read or destroyed.
	for (Thread &thread : threads) {
		thread.wait_to_finish();
	}
	EXPECT_EQ(sharing.mismatches.load(), 0);
	EXPECT_EQ(sharing.source[0], 0);
	// Only the source's record remains, which shows that every reference taken by the threads was
	// given back.
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);
	sharing.source.drop_ref();
	EXPECT_EQ(MemoryPool::allocs_used, used);
}

// Reads one past the last element through the const operator.
int read_out_of_range(const PoolVector<int> &p_vector) {
	return p_vector[p_vector.size()];
}

TEST(PoolVectorDeathTest, ElementAccessOutOfRangeIsFatal) {
	PoolVector<int> v = make({ 1 });
	EXPECT_DEATH(read_out_of_range(v), "FATAL: Index p_index = 1 is out of bounds \\(size\\(\\) = 1\\)\\.");
}

// Runs in the child process of EXPECT_EXIT and passes its verdict through the exit code, 0 when
// every check held and 1 otherwise.
void cleanup_with_live_array() {
	PoolVector<int> live = make({ 1 });
	ReportCapture capture;
	MemoryPool::cleanup();
	bool reported = capture.count() == 1 && capture.last().function == "cleanup" && capture.last().file == "core/pool_vector" && capture.last().error == "Condition \"allocs_used > 0\" is true.";
	// The live array can still be read and released.
	bool intact = live[0] == 1;
	// exit() does not run destructors of locals, so the array is released explicitly to exercise
	// that path.
	live.drop_ref();
	exit(reported && intact ? 0 : 1);
}

TEST(PoolVectorDeathTest, CleanupWithLiveArraysReportsAndKeepsThemValid) {
	EXPECT_EXIT(cleanup_with_live_array(), testing::ExitedWithCode(0), "");
}

} // namespace
