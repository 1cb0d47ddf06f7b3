/*
 * Checks a map kept as an array sorted by key, where lookups return a position or -1. Writing
 * through [] adds a missing key, but on a const map a missing key is fatal. Copies share the array
 * until one of them is written.
 */
#include "core/vmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> keys(const VMap<int, int> &p_map) {
	std::vector<int> out;
	for (int i = 0; i < p_map.size(); i++) {
		out.push_back(p_map.getk(i));
	}
	return out;
}

TEST(VMap, KeepsKeysSortedAndFindsByBisection) {
	VMap<int, int> map;
	for (int k : { 5, 1, 9, 3, 7, 3 }) {
		// A new key starts at 0, so the 3 that comes twice ends with the value 2.
		map[k] += 1;
	}
	EXPECT_EQ(keys(map), (std::vector<int>{ 1, 3, 5, 7, 9 }));
	EXPECT_EQ(map[3], 2);
	EXPECT_TRUE(map.has(9));
	EXPECT_FALSE(map.has(4));
	EXPECT_EQ(map.find(7), 3);
	EXPECT_EQ(map.find(8), -1);
	EXPECT_EQ(map.insert(0, 10), 0);
	// Inserting a key that exists replaces its value and returns the same position.
	EXPECT_EQ(map.insert(0, 11), 0);
	EXPECT_EQ(map.getv(0), 11);
	map.erase(5);
	// Erasing an absent key changes nothing.
	map.erase(6);
	EXPECT_EQ(keys(map), (std::vector<int>{ 0, 1, 3, 7, 9 }));
}

TEST(VMap, CopiesShareUntilWritten) {
	VMap<int, int> a;
	a[1] = 1;
	using IntVMap = VMap<int, int>;
	VMap<int, int> b = a;
	const IntVMap &ca = a;
	const IntVMap &cb = b;
	EXPECT_EQ(ca.get_array(), cb.get_array());
	b[2] = 2;
	b[1] = 5;
	EXPECT_EQ(keys(a), (std::vector<int>{ 1 }));
	EXPECT_EQ(ca[1], 1);
	EXPECT_EQ(keys(b), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(b[1], 5);
}

int read_missing(const VMap<int, int> &p_map) {
	return p_map[4];
}

TEST(VMapDeathTest, ReadOnlyIndexOfAbsentKeyIsFatal) {
	VMap<int, int> map;
	map[1] = 1;
	EXPECT_DEATH(read_missing(map), "FATAL: Condition \"pos < 0\" is true\\.");
}

} // namespace
