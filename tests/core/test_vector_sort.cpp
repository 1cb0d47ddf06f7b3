/*
 * Checks that sorting works on the vector's own copy, so another holder of the same block keeps
 * its order, and that an empty vector can be sorted.
 */
#include "core/vector.h"

#include <gtest/gtest.h>

namespace {

struct Greater {
	bool operator()(int a, int b) const { return a > b; }
};

TEST(VectorSort, SortsTheVectorsOwnCopy) {
	Vector<int> v;
	for (int i = 0; i < 40; i++) {
		// 17 and 40 have no common factor, so this gives each number from 0 to 39 once.
		v.push_back((i * 17) % 40);
	}
	Vector<int> shared = v;
	v.sort();
	for (int i = 0; i < 40; i++) {
		EXPECT_EQ(v[i], i);
	}
	EXPECT_EQ(shared[1], 17); // the other holder keeps its order
	v.sort_custom<Greater>();
	EXPECT_EQ(v[0], 39);
	EXPECT_EQ(v[39], 0);
	Vector<int> empty;
	empty.sort();
	EXPECT_EQ(empty.size(), 0);
}

} // namespace
