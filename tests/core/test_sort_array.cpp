/*
 * Checks sorting and nth-element selection against the standard algorithms, over input shapes and
 * sizes chosen to reach the different strategies inside the sorter. Some tests call the inner
 * routines with a spent budget to force the heap-based fallbacks. Others use comparisons that
 * break the ordering rules, where the order of the result is mostly left open but no element may
 * be lost and no access may leave the array.
 */
#include "core/sort_array.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// KeyLess ignores tag, so the tag shows where each of several equal keys came from.
struct Keyed {
	int key;
	int tag;
};

struct KeyLess {
	bool operator()(const Keyed &a, const Keyed &b) const { return a.key < b.key; }
};

// Claims that a is before b and b before a, even for equal values, so it is no strict weak order.
struct AlwaysTrue {
	bool operator()(int, int) const { return true; }
};

// The same kind, size and seed give the same data, which lets a test rebuild its input. Size 0
// gives an empty vector.
std::vector<int> make_input(const char *p_kind, int p_n, uint32_t p_seed) {
	std::mt19937 rng(p_seed);
	std::vector<int> v(p_n);
	for (int i = 0; i < p_n; i++) {
		std::string kind = p_kind;
		if (kind == "random") {
			v[i] = int(rng());
		} else if (kind == "sorted") {
			v[i] = i;
		} else if (kind == "reversed") {
			v[i] = p_n - i;
		} else if (kind == "equal") {
			v[i] = 7;
		} else if (kind == "few") {
			v[i] = int(rng() % 4);
		} else { // organ pipe
			// Rises, then falls: for 5 elements this gives 0, 1, 3, 2, 1.
			v[i] = i < p_n / 2 ? i : p_n - i;
		}
	}
	return v;
}

TEST(ArraySorter, SortsLikeStdSortForEveryShapeAndSize) {
	const char *kinds[] = { "random", "sorted", "reversed", "equal", "few", "pipe" };
	// Sizes crowd around 16 because ranges up to that length are handled by insertion sort alone.
	const int sizes[] = { 0, 1, 2, 3, 15, 16, 17, 18, 33, 100, 1000, 20000 };
	ArraySorter<int> sorter;
	for (const char *kind : kinds) {
		for (int n : sizes) {
			std::vector<int> v = make_input(kind, n, 1234 + n);
			std::vector<int> expected = v;
			std::sort(expected.begin(), expected.end());
			sorter.sort(v.data(), n);
			EXPECT_EQ(v, expected) << kind << " " << n;
		}
	}
}

TEST(ArraySorter, ShortRangesAreStable) {
	// 16 elements with many equal keys: the insertion sort keeps their order.
	std::mt19937 rng(5);
	for (int n = 2; n <= 16; n++) {
		std::vector<Keyed> v;
		for (int i = 0; i < n; i++) {
			// The tag is the starting position. With only three possible keys, four or more
			// elements must contain duplicates.
			v.push_back({ int(rng() % 3), i });
		}
		std::vector<Keyed> expected = v;
		std::stable_sort(expected.begin(), expected.end(), KeyLess());
		ArraySorter<Keyed, KeyLess>().sort(v.data(), n);
		for (int i = 0; i < n; i++) {
			EXPECT_EQ(v[i].key, expected[i].key);
			EXPECT_EQ(v[i].tag, expected[i].tag) << "n=" << n << " i=" << i;
		}
	}
}

TEST(ArraySorter, SortedInputOf17StaysUnchanged) {
	std::vector<Keyed> v;
	for (int i = 0; i < 17; i++) {
		v.push_back({ i, 100 + i });
	}
	ArraySorter<Keyed, KeyLess>().sort(v.data(), 17);
	for (int i = 0; i < 17; i++) {
		EXPECT_EQ(v[i].tag, 100 + i);
	}
}

TEST(ArraySorter, HeapSortFallbackSorts) {
	// A spent budget sends the whole range to the heap sort at once.
	ArraySorter<int> sorter;
	for (int n : { 17, 18, 64, 999 }) {
		std::vector<int> v = make_input("random", n, 77 + n);
		std::vector<int> expected = v;
		std::sort(expected.begin(), expected.end());
		// The last argument is the budget.
		sorter.introsort(0, n, v.data(), 0);
		EXPECT_EQ(v, expected) << n;
	}
}

TEST(ArraySorter, SortRangeLeavesOutsideAlone) {
	std::vector<int> v = { 9, 8, 5, 3, 4, 1, 0 };
	// The end is exclusive: positions 2 to 4 hold 5, 3, 4 and become 3, 4, 5.
	ArraySorter<int>().sort_range(2, 5, v.data());
	EXPECT_EQ(v, (std::vector<int>{ 9, 8, 3, 4, 5, 1, 0 }));
}

// Selection promises less than sorting: the nth value is right, nothing before it is larger and
// nothing after it is smaller. Either side may be unordered.
void expect_selected(const std::vector<int> &p_v, int p_nth) {
	std::vector<int> sorted = p_v;
	std::sort(sorted.begin(), sorted.end());
	ASSERT_EQ(p_v[p_nth], sorted[p_nth]);
	for (int i = 0; i < p_nth; i++) {
		ASSERT_FALSE(p_v[p_nth] < p_v[i]);
	}
	for (int i = p_nth + 1; i < int(p_v.size()); i++) {
		ASSERT_FALSE(p_v[i] < p_v[p_nth]);
	}
}

TEST(ArraySorter, SelectPutsTheNthElementInPlace) {
	std::vector<int> small = { 3, 1, 2 };
	ArraySorter<int>().select(0, 3, 1, small.data());
	EXPECT_EQ(small, (std::vector<int>{ 1, 2, 3 }));

	ArraySorter<int> sorter;
	for (const char *kind : { "random", "few", "sorted", "pipe" }) {
		for (int n : { 1, 4, 17, 100, 1001 }) {
			for (int nth : { 0, n / 3, n / 2, n - 1 }) {
				std::vector<int> v = make_input(kind, n, 9 + n);
				std::vector<int> original = v;
				sorter.select(0, n, nth, v.data());
				expect_selected(v, nth);
				// Sorting both copies shows that selection only rearranged the elements.
				std::sort(v.begin(), v.end());
				std::sort(original.begin(), original.end());
				EXPECT_EQ(v, original);

				// Heap-based selection, as once the budget is spent.
				v = make_input(kind, n, 9 + n);
				// Here nth comes before the end of the range, whereas select takes it last.
				sorter.introselect(0, nth, n, v.data(), 0);
				expect_selected(v, nth);
			}
		}
	}
}

TEST(ArraySorter, SelectOfEmptyRangeOrEndDoesNothing) {
	std::vector<int> v = { 3, 2, 1 };
	ArraySorter<int> sorter;
	sorter.select(0, 0, 0, v.data());
	// An nth equal to the end names no element, so nothing moves.
	sorter.select(0, 3, 3, v.data());
	EXPECT_EQ(v, (std::vector<int>{ 3, 2, 1 }));
}

TEST(ArraySorter, ValidatingSortReportsBrokenComparisonAndStaysInBounds) {
	QuietReports quiet;
	ReportCapture capture;
	std::vector<int> v(40);
	for (int i = 0; i < 40; i++) {
		v[i] = i;
	}
	// The third template argument turns on the reports about a bad comparison.
	ArraySorter<int, AlwaysTrue, true>().sort(v.data(), 40);
	ASSERT_GT(capture.count(), 0u);
	EXPECT_EQ(capture.reports[0].error, "bad comparison function; sorting will be broken");
	EXPECT_EQ(capture.reports[0].file, "core/sort_array");
	for (const ReportCapture::Report &r : capture.reports) {
		EXPECT_TRUE(r.function == "partitioner" || r.function == "unguarded_linear_insert") << r.function;
	}
	// The order is undefined after a broken comparison, but the values 0 to 39 must each still be
	// there once.
	std::sort(v.begin(), v.end());
	for (int i = 0; i < 40; i++) {
		EXPECT_EQ(v[i], i);
	}
}

TEST(ArraySorter, BrokenComparisonOnShortRangeReversesWithoutReport) {
	ReportCapture capture;
	std::vector<int> v = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	ArraySorter<int, AlwaysTrue, true>().sort(v.data(), 10);
	EXPECT_EQ(capture.count(), 0u);
	// Each new element counts as smaller than all before it and moves to the front: 0, then 1 0,
	// then 2 1 0.
	EXPECT_EQ(v, (std::vector<int>{ 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 }));
}

TEST(ArraySorter, NonValidatingSortSurvivesBrokenComparisonSilently) {
	ReportCapture capture;
	std::vector<int> v = make_input("random", 500, 3);
	std::vector<int> original = v;
	ArraySorter<int, AlwaysTrue>().sort(v.data(), 500);
	EXPECT_EQ(capture.count(), 0u);
	std::sort(v.begin(), v.end());
	std::sort(original.begin(), original.end());
	EXPECT_EQ(v, original);
}

TEST(ArraySorter, NaNAmongFloatsStaysInBounds) {
	// NaN breaks the strict weak order. NaNs near the pivot positions send
	// an unchecked insertion scan off the front of the array within the
	// first few trials; the scans must stop at the bounds (an overrun shows
	// under the address sanitizer).
	std::mt19937 rng(1);
	for (int trial = 0; trial < 200; trial++) {
		// Gives 17 to 76 elements, so the range is too long for insertion sort alone.
		int n = 17 + int(rng() % 60);
		std::vector<float> v(n);
		for (float &x : v) {
			x = float(rng() % 100);
		}
		int nan_count = 1 + int(rng() % 3);
		for (int k = 0; k < nan_count; k++) {
			// A third of the picks go to the front, the others to the middle or the last place.
			// One pick in four is then replaced by a random position.
			int pos = (rng() % 3 == 0) ? 0 : (rng() % 2 ? n / 2 : n - 1);
			if (rng() % 4 == 0) {
				pos = int(rng() % n);
			}
			v[pos] = std::nanf("");
		}
		std::vector<float> sorted_input = v;
		ArraySorter<float>().sort(v.data(), n);
		// Picks can coincide, so the NaNs are counted in the saved input instead of relying on
		// nan_count. isnan is needed because a NaN does not equal itself.
		EXPECT_EQ(std::count_if(v.begin(), v.end(), [](float f) { return std::isnan(f); }),
				std::count_if(sorted_input.begin(), sorted_input.end(), [](float f) { return std::isnan(f); }));
	}
}

} // namespace
