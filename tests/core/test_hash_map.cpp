/*
 * Checks a hash table with chained buckets through what can be seen from outside: bucket counts,
 * iteration order, allocation counts and error reports. New entries go to the head of their chain
 * and a rehash rebuilds the chains, so the order depends on the insertion history as well as on
 * the keys, and several tests pin it exactly. TightMap lowers the growth threshold so that nine
 * keys force a rehash. The hash functions are held to fixed values, because another hash would
 * move keys to other buckets.
 */
#include "core/hash_map.h"

#include "core/string_name.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Chains of at most one entry per bucket on average, to see growth early.
template <class K, class V>
using TightMap = HashMap<K, V, HashMapHasherDefault, HashMapComparatorDefault<K>, 3, 1>;

// Copies the keys out while walking, so the result can still be compared after the map has
// changed.
template <class M>
std::vector<int> keys_in_order(const M &p_map) {
	std::vector<int> out;
	for (const int *k = p_map.next(nullptr); k; k = p_map.next(k)) {
		out.push_back(*k);
	}
	return out;
}

// The default table allows 8 entries per bucket on average: 8 buckets hold 64 entries and the 65th
// doubles them, 16 hold 128 and the 129th doubles again. On the way down 64 entries keep 16
// buckets, and 8 come back at 63. Thanks to this gap, an insert and an erase repeated at the
// border do not rehash each time.
TEST(HashMap, TableGrowsAndShrinksAtItsThresholds) {
	HashMap<int, int> map;
	EXPECT_EQ(map.get_bucket_count(), 0);
	map[0] = 0;
	EXPECT_EQ(map.get_bucket_count(), 8);
	for (int i = 1; i < 64; i++) {
		map[i] = i;
	}
	EXPECT_EQ(map.get_bucket_count(), 8);
	map[64] = 64; // the 65th entry
	EXPECT_EQ(map.get_bucket_count(), 16);
	for (int i = 65; i < 128; i++) {
		map[i] = i;
	}
	EXPECT_EQ(map.get_bucket_count(), 16);
	map[128] = 128;
	EXPECT_EQ(map.get_bucket_count(), 32);

	for (int i = 128; i >= 64; i--) {
		map.erase(i);
	}
	EXPECT_EQ(map.size(), 64);
	EXPECT_EQ(map.get_bucket_count(), 16);
	map.erase(63);
	EXPECT_EQ(map.get_bucket_count(), 8);
	for (int i = 0; i < 63; i++) {
		EXPECT_EQ(map.get(i), i);
	}
}

TEST(HashMap, LastEraseFreesTheTable) {
	// Taken before the map exists, so equality later on shows that the entries and the bucket
	// array have both been released.
	uint64_t before = Memory::get_allocation_count();
	HashMap<int, int> map;
	map[1] = 1;
	map[2] = 2;
	EXPECT_TRUE(map.erase(1));
	EXPECT_FALSE(map.erase(1));
	EXPECT_TRUE(map.erase(2));
	EXPECT_EQ(map.get_bucket_count(), 0);
	EXPECT_EQ(Memory::get_allocation_count(), before);
	EXPECT_EQ(map.next(nullptr), nullptr);
	// The emptied map has no table, so this insert must build one again at the smallest size.
	map[3] = 3;
	EXPECT_EQ(map.get_bucket_count(), 8);
	map.clear();
	EXPECT_EQ(Memory::get_allocation_count(), before);
	EXPECT_FALSE(map.has(3));
}

TEST(HashMap, IterationFollowsBucketsAndChainsThroughRehash) {
	TightMap<int, int> map;
	// All share bucket 0 in both the 8- and the 16-bucket table.
	for (int k = 0; k < 128; k += 16) {
		map[k] = k;
	}
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 112, 96, 80, 64, 48, 32, 16, 0 }));
	map[1] = 1; // the 9th entry grows the table, which reverses each chain
	EXPECT_EQ(map.get_bucket_count(), 16);
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 0, 16, 32, 48, 64, 80, 96, 112, 1 }));
	List<int> keys;
	map.get_key_list(&keys);
	std::vector<int> listed;
	for (List<int>::Element *e = keys.front(); e; e = e->next()) {
		listed.push_back(e->get());
	}
	EXPECT_EQ(listed, keys_in_order(map));

	// A copy keeps the bucket count and reverses each chain again.
	TightMap<int, int> copy(map);
	EXPECT_EQ(copy.get_bucket_count(), 16);
	EXPECT_EQ(keys_in_order(copy), (std::vector<int>{ 112, 96, 80, 64, 48, 32, 16, 0, 1 }));
	// Self-assignment must not clear the map before copying from it: all 9 entries survive.
	copy = copy;
	EXPECT_EQ(copy.size(), 9);
	TightMap<int, int> empty;
	copy = empty;
	EXPECT_EQ(copy.get_bucket_count(), 0);
}

// Multiplying by 8 pushes the top three bits of a key out of the 32-bit result, so keys that
// differ only there get equal hashes.
struct LowBitsHasher {
	static uint32_t hash(int p_key) { return uint32_t(p_key) * 8 + 1; }
};

TEST(HashMap, KeysSharingABucketAreTeasedApartByGrowth) {
	// Hashes 1 and 9 share bucket 1 of 8.
	HashMap<int, int, HashMapHasherDefault, HashMapComparatorDefault<int>, 3, 1> map;
	map[1] = 10;
	map[9] = 90;
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 9, 1 }));
	EXPECT_EQ(*map.getptr(1), 10);
	EXPECT_EQ(*map.getptr(9), 90);
	// With 1 and 9 already present these seven keys make 9 entries, one too many for 8 buckets.
	// Among 16 buckets 9 has its own and no longer shares with 1.
	for (int k : { 2, 3, 4, 5, 6, 7, 8 }) {
		map[k] = k;
	}
	EXPECT_EQ(map.get_bucket_count(), 16);
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));

	// Equal stored hashes, different keys: the comparator tells them apart.
	HashMap<int, int, LowBitsHasher> collide;
	collide[0] = 1;
	// 2^29 * 8 is 2^32, which wraps to 0, so the hash is 1, the same as for key 0.
	collide[1 << 29] = 2; // same hash after the multiplication wraps
	EXPECT_EQ(collide.size(), 2);
	EXPECT_EQ(collide.get(0), 1);
	EXPECT_EQ(collide.get(1 << 29), 2);
}

TEST(HashMap, NextOfMissingKeyReportsAndEnds) {
	QuietReports quiet;
	ReportCapture capture;
	HashMap<int, int> map;
	map[1] = 1;
	map[2] = 2;
	int gone = 3;
	EXPECT_EQ(map.next(&gone), nullptr);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "next");
	EXPECT_EQ(capture.last().file, "./core/hash_map");
	// __null is what NULL expands to in GCC and Clang, so the expected text depends on the
	// compiler.
	EXPECT_EQ(capture.last().error, "Condition \"!e\" is true. Returned: __null");
}

TEST(HashMap, RandomOperationsMatchReference) {
	// The fixed seed makes a failure repeatable. Keys below 3000 and about two writes per erase
	// give many overwrites, hits and misses, and the step stored as the value shows whether the
	// latest write won.
	std::mt19937_64 rng(11);
	HashMap<uint64_t, int> map;
	std::unordered_map<uint64_t, int> ref;
	for (int step = 0; step < 30000; step++) {
		uint64_t key = rng() % 3000;
		if (rng() % 3) {
			map.set(key, step);
			ref[key] = step;
		} else {
			ASSERT_EQ(map.erase(key), ref.erase(key) == 1);
		}
	}
	ASSERT_EQ(map.size(), int(ref.size()));
	int visited = 0;
	for (const uint64_t *k = map.next(nullptr); k; k = map.next(k)) {
		ASSERT_EQ(map.get(*k), ref.at(*k));
		visited++;
	}
	EXPECT_EQ(visited, int(ref.size()));
}

// NaN is unequal to itself, so a plain == would not find the key again. The comparator has to
// match NaN with NaN, and 0.0 and -0.0, which compare equal, must also hash alike.
TEST(HashMap, NaNKeyCanBeFoundAgain) {
	HashMap<double, int> map;
	map[std::nan("")] = 1;
	map[0.0] = 2;
	EXPECT_EQ(map.get(-0.0), 2);
	EXPECT_EQ(map.get(std::nan("")), 1);
	EXPECT_EQ(map.size(), 2);
}

// djb2 starts at 5381 and computes h * 33 + byte with unsigned bytes: 0xff adds 255, where a
// signed char would subtract 1. A real is first reduced to a 64-bit pattern and hashed: 5381 * 33
// = 177573, plus 720020139 for zero, gives 720197712. Both zeros share one pattern, and the
// negated NaN counts as 0x7FF8000000000000: 177573 + 891552255 = 891729828.
TEST(HashFuncs, KnownValues) {
	EXPECT_EQ(hash_djb2(""), 5381u);
	EXPECT_EQ(hash_djb2("a"), 5381u * 33 + 'a');
	EXPECT_EQ(hash_djb2("\xff"), 5381u * 33 + 0xff);
	const uint8_t bytes[] = { 'a', 0xff };
	EXPECT_EQ(hash_djb2_buffer(bytes, 2), (5381u * 33 + 'a') * 33 + 0xff);
	EXPECT_EQ(hash_one_uint64(0), 720020139u);
	EXPECT_EQ(hash_one_uint64(0x7FF8000000000000ULL), 891552255u);
	EXPECT_EQ(hash_djb2_step_real(5381, 0.0), 720197712u);
	EXPECT_EQ(hash_djb2_step_real(5381, -0.0), 720197712u);
	EXPECT_EQ(hash_djb2_step_real(5381, -std::nan("")), 891729828u);
	EXPECT_EQ(HashMapHasherDefault::hash(int32_t(-1)), 0xFFFFFFFFu);
	EXPECT_EQ(HashMapHasherDefault::hash(uint64_t(0)), 720020139u);
}

TEST(HashMap, StringKeysHashByDjb2) {
	HashMap<String, int> map;
	map["alpha"] = 1;
	map[String("beta")] = 2;
	// operator[] returns the stored value by reference, so this adds to the existing 1 and inserts
	// nothing.
	map["alpha"] += 10;
	EXPECT_EQ(map.size(), 2);
	EXPECT_EQ(map.get("alpha"), 11);
	EXPECT_EQ(HashMapHasherDefault::hash(String("beta")), hash_djb2("beta"));
	EXPECT_FALSE(map.has("gamma"));
	EXPECT_TRUE(map.erase("beta"));
	EXPECT_EQ(*map.next(nullptr), String("alpha"));
}

TEST(HashMap, StringNameKeysUseTheStoredHash) {
	HashMap<StringName, int> map;
	StringName name("hash_map_key");
	map[name] = 1;
	map[StringName()] = 2; // the empty name hashes to 0
	EXPECT_EQ(HashMapHasherDefault::hash(name), name.hash());
	EXPECT_EQ(HashMapHasherDefault::hash(StringName()), 0u);
	// A second StringName made from the same text must reach the entry stored under name.
	EXPECT_EQ(map.get(StringName("hash_map_key")), 1);
	EXPECT_EQ(map.get(StringName()), 2);
}

int get_absent(const HashMap<int, int> &p_map) {
	return p_map.get(5);
}

TEST(HashMapDeathTest, GetOfAbsentKeyIsFatal) {
	HashMap<int, int> map;
	map[1] = 1;
	// gtest runs the statement in a child process, so the abort ends there and the parent matches
	// its error output against the pattern.
	EXPECT_DEATH(get_absent(map), "FATAL: Condition \"!res\" is true\\.");
}

} // namespace
