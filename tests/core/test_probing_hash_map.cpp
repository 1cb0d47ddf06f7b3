/*
 * Checks ProbingHashMap's growth, slot placement, removal and reserve. Small integer keys make the
 * slots predictable: in these cases a key's home slot is the key modulo the capacity, and
 * entries() exposes the resulting order. A long random run then compares the map with std::map.
 */
#include "core/probing_hash_map.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using IntMap = ProbingHashMap<int, int>;

// Occupied slots as (key, value) in iteration order.
std::vector<std::pair<int, int>> entries(const IntMap &p_map) {
	std::vector<std::pair<int, int>> out;
	for (IntMap::Iterator it = p_map.iter(); it.valid; it = p_map.next_iter(it)) {
		out.push_back({ *it.key, *it.value });
	}
	return out;
}

TEST(ProbingHashMap, GrowsBeforeLoadPassesNineTenths) {
	IntMap small(4);
	for (int k = 0; k < 3; k++) {
		small.insert(k + 10, k);
	}
	EXPECT_EQ(small.get_capacity(), 4u);
	small.insert(13, 3); // 4 > 3.6
	EXPECT_EQ(small.get_capacity(), 8u);
	EXPECT_EQ(small.get_size(), 4u);

	// The limit is 64 * 0.9 = 57.6, so 57 entries fit and the 58th doubles the capacity.
	IntMap big(64);
	for (int k = 0; k < 57; k++) {
		big.insert(k, k);
	}
	EXPECT_EQ(big.get_capacity(), 64u);
	big.insert(57, 57); // the 58th
	EXPECT_EQ(big.get_capacity(), 128u);
	for (int k = 0; k < 58; k++) {
		int v = -1;
		EXPECT_TRUE(big.lookup(k, v));
		EXPECT_EQ(v, k);
	}
	big.clear();
	EXPECT_EQ(big.get_capacity(), 128u);
	EXPECT_EQ(big.get_size(), 0u);
	EXPECT_FALSE(big.has(3));
}

TEST(ProbingHashMap, RobinHoodPlacementIsObservableInSlotOrder) {
	IntMap map(4);
	map.insert(2, 20);
	map.insert(1, 10);
	// The home of 5 is 5 % 4 = 1, which is taken. At slot 2 it is one step from home while 2 is at
	// home, so 5 takes the slot.
	map.insert(5, 50); // takes slot 2 from 2, which moves on to slot 3
	EXPECT_EQ(entries(map), (std::vector<std::pair<int, int>>{ { 1, 10 }, { 5, 50 }, { 2, 20 } }));
}

TEST(ProbingHashMap, KeysZeroAndOneShareAHash) {
	IntMap map(8);
	map.insert(1, 10);
	map.insert(0, 0);
	EXPECT_EQ(entries(map), (std::vector<std::pair<int, int>>{ { 1, 10 }, { 0, 0 } }));
	EXPECT_TRUE(map.has(0));
	map.remove(1);
	EXPECT_EQ(entries(map), (std::vector<std::pair<int, int>>{ { 0, 0 } })); // back in the home slot 1
	int v = -1;
	EXPECT_TRUE(map.lookup(0, v));
	EXPECT_EQ(v, 0);
}

TEST(ProbingHashMap, RemovalPullsFollowersHome) {
	IntMap map(8);
	map.insert(3, 1);
	map.insert(11, 2); // home 3 too, lands in 4
	map.insert(4, 3);  // home 4, pushed to 5
	map.remove(3);
	// After the removal 11 moves from slot 4 to 3 and 4 moves from slot 5 to 4, so both sit in
	// their home slots.
	EXPECT_EQ(entries(map), (std::vector<std::pair<int, int>>{ { 11, 2 }, { 4, 3 } }));
	map.remove(99); // absent: ignored
	EXPECT_EQ(map.get_size(), 2u);
	EXPECT_EQ(*map.lookup_ptr(4), 3);
}

TEST(ProbingHashMap, SetReplacesInPlace) {
	IntMap map(8);
	map.set(5, 1);
	map.set(6, 2);
	std::vector<std::pair<int, int>> before = entries(map);
	map.set(5, 9);
	EXPECT_EQ(map.get_size(), 2u);
	before[0].second = 9;
	EXPECT_EQ(entries(map), before);
}

TEST(ProbingHashMap, ReserveRebuildsAtExactCapacity) {
	QuietReports quiet;
	ReportCapture capture;
	IntMap map(4);
	map.insert(1, 1);
	map.insert(2, 2);
	map.reserve(10);
	// The requested capacity is used as given, without rounding to a power of two.
	EXPECT_EQ(map.get_capacity(), 10u);
	EXPECT_EQ(map.get_size(), 2u);
	map.reserve(5); // below the current capacity: refused
	EXPECT_EQ(map.get_capacity(), 10u);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_TRUE(map.has(1) && map.has(2));
}

TEST(ProbingHashMap, RandomOperationsMatchReferenceWithOwnedValues) {
	// The fixed seed makes runs repeatable. Keys range from -350 to 349, so sets and removals
	// often meet existing entries.
	std::mt19937 rng(3);
	ProbingHashMap<int, std::string> map(4);
	std::map<int, std::string> ref;
	for (int step = 0; step < 20000; step++) {
		int key = int(rng() % 700) - 350;
		if (rng() % 3) {
			std::string value = "v" + std::to_string(step);
			map.set(key, value);
			ref[key] = value;
		} else {
			map.remove(key);
			ref.erase(key);
		}
	}
	ASSERT_EQ(map.get_size(), ref.size());
	size_t seen = 0;
	for (auto it = map.iter(); it.valid; it = map.next_iter(it)) {
		// at() throws for a key the reference lacks. With equal sizes and matching entries, the
		// two maps hold the same content.
		ASSERT_EQ(ref.at(*it.key), *it.value);
		seen++;
	}
	EXPECT_EQ(seen, ref.size());
}

} // namespace
