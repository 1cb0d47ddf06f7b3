// Dictionary and the insertion-ordered hash map behind it.

#include "core/dictionary.h"
#include "core/ordered_hash_map.h"
#include "core/variant.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

Array keys_of(const Dictionary &p_dictionary) {
	return p_dictionary.keys();
}

TEST(Dictionary, NewAndShared) {
	Dictionary a;
	EXPECT_EQ(a.size(), 0);
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.hash(), 177591u);
	Dictionary b = a;
	b["k"] = 1;
	EXPECT_EQ(int(a["k"]), 1);
	// Unlike a plain copy, which shares its contents, duplicate() detaches: the next write through
	// b does not reach it.
	Dictionary copy = a.duplicate();
	b["k"] = 2;
	EXPECT_EQ(int(copy["k"]), 1);
	Dictionary c;
	c = a;
	// Self-assignment must not let go of the shared contents before taking them again.
	c = c;
	EXPECT_EQ(int(c["k"]), 2);
}

TEST(Dictionary, InsertionOrder) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	d["c"] = 3;
	d["b"] = 4; // keeps its place
	EXPECT_TRUE(Variant(keys_of(d)) == Variant(Variant(d.keys())));
	Array keys = d.keys();
	ASSERT_EQ(keys.size(), 3);
	EXPECT_EQ(String(keys[0]), "b");
	EXPECT_EQ(String(keys[2]), "c");
	Array values = d.values();
	EXPECT_EQ(int(values[0]), 4);

	EXPECT_TRUE(d.erase("a"));
	d["a"] = 5; // moves to the end
	keys = d.keys();
	EXPECT_EQ(String(keys[1]), "c");
	EXPECT_EQ(String(keys[2]), "a");

	// Without an argument next() gives the first key, and with a key it gives the one after it.
	// Null means the end, or a key that is not present.
	const Variant *k = d.next();
	ASSERT_NE(k, nullptr);
	EXPECT_EQ(String(*k), "b");
	k = d.next(k);
	EXPECT_EQ(String(*k), "c");
	k = d.next(k);
	EXPECT_EQ(d.next(k), nullptr);
	Variant absent = "zzz";
	EXPECT_EQ(d.next(&absent), nullptr);

	List<Variant> collected;
	d.collect_keys(&collected);
	EXPECT_EQ(collected.size(), 3);
	EXPECT_EQ(String(collected.back()->get()), "a");
}

TEST(Dictionary, KeysByTypeAndValue) {
	Dictionary d;
	d[1] = "int";
	// The type is part of the key, so the integer 1 and the float 1.0 are separate entries.
	d[1.0] = "float";
	EXPECT_EQ(d.size(), 2);
	EXPECT_EQ(String(d.get(1, Variant())), "int");
	EXPECT_EQ(String(d.get(1.0, Variant())), "float");
	Dictionary only_int;
	only_int[1] = "x";
	EXPECT_FALSE(only_int.has(1.0));

	const double nan = std::numeric_limits<double>::quiet_NaN();
	// NaN does not equal itself under ==, so the lookup works only because keys are compared with
	// a rule that treats two NaNs as the same.
	d[nan] = "nan";
	EXPECT_EQ(String(d.get(nan, Variant())), "nan");
	d[-0.0] = "zero";
	// The two zeros have different bit patterns, yet must hash alike to reach the same entry.
	EXPECT_EQ(String(d.get(0.0, Variant())), "zero");

	// Arrays are keys by content.
	Array key;
	key.push_back(1);
	d[key] = "array";
	Array same;
	same.push_back(1);
	EXPECT_TRUE(d.has(same));
}

TEST(Dictionary, MissingKeys) {
	Dictionary d;
	d["x"] = 1;
	EXPECT_EQ(d.get("y", Variant()).get_type(), Variant::NIL);
	EXPECT_EQ(int(d.get("y", 5)), 5);
	EXPECT_EQ(d.get_valid("y").get_type(), Variant::NIL);
	EXPECT_EQ(d.getptr("y"), nullptr);
	// None of the reads above adds the key; operator[] below does, with a nil value, and the size
	// becomes 2.
	EXPECT_EQ(d.size(), 1);
	EXPECT_FALSE(d.erase("y"));
	EXPECT_EQ(d["y"].get_type(), Variant::NIL);
	EXPECT_EQ(d.size(), 2);
	EXPECT_TRUE(d.erase("x"));
	EXPECT_FALSE(d.erase("x"));
}

TEST(Dictionary, HasAll) {
	Dictionary empty;
	// An empty list of keys is satisfied by any dictionary, even an empty one.
	EXPECT_TRUE(empty.has_all(Array()));
	Array keys;
	keys.push_back(1);
	EXPECT_FALSE(empty.has_all(keys));
	Dictionary d;
	d[1] = 0;
	d[2] = 0;
	EXPECT_TRUE(d.has_all(keys));
	keys.push_back(3);
	EXPECT_FALSE(d.has_all(keys));
}

TEST(Dictionary, DuplicateDepth) {
	Array value;
	value.push_back(1);
	Dictionary key_dict;
	Dictionary d;
	d["v"] = value;
	d[key_dict] = 1;
	Dictionary shallow = d.duplicate();
	Dictionary deep = d.duplicate(true);
	// Changed only after both copies were made: the shallow copy still shares this array, while
	// the deep one has its own with one element.
	value.push_back(2);
	EXPECT_EQ(Array(shallow["v"]).size(), 2);
	EXPECT_EQ(Array(deep["v"]).size(), 1);
	// Keys are copied, never duplicated: the same dictionary key.
	EXPECT_TRUE(deep.has(key_dict));
	EXPECT_TRUE(Variant(deep.keys()[0]) == Variant("v"));
}

TEST(Dictionary, HashFollowsInsertionOrder) {
	Dictionary a, b, c;
	a[1] = 2;
	a[3] = 4;
	b[1] = 2;
	b[3] = 4;
	c[3] = 4;
	c[1] = 2;
	EXPECT_EQ(a.hash(), b.hash());
	EXPECT_NE(a.hash(), c.hash());
	// Small integers hash to themselves here, so the sum can be written out: start at 177591, then
	// multiply by 33 and add each key and value in order. For c the order would be 3, 4, 1, 2,
	// which gives another result.
	uint32_t h = 177591;
	h = h * 33 + 1;
	h = h * 33 + 2;
	h = h * 33 + 3;
	h = h * 33 + 4;
	EXPECT_EQ(a.hash(), h);
}

TEST(Dictionary, ClearEmptiesEveryHolder) {
	Dictionary a;
	Dictionary b = a;
	for (int i = 0; i < 100; i++) {
		a[i] = i;
	}
	b.clear();
	EXPECT_TRUE(a.empty());
	// The handles still share their contents after clear(), so b sees the new entry.
	a["again"] = 1;
	EXPECT_EQ(b.size(), 1);
}

// Hash and comparison must agree: keys that compare equal need equal hashes, or the lookup
// searches the wrong bucket.
struct VariantHasher {
	static uint32_t hash(const Variant &p_key) { return p_key.hash(); }
};
struct VariantComparator {
	static bool compare(const Variant &p_a, const Variant &p_b) { return p_a.hash_compare(p_b); }
};
typedef OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator> VariantMap;

TEST(OrderedHashMap, BucketsGrowAndShrink) {
	VariantMap map;
	EXPECT_EQ(map.get_bucket_count(), 0);
	for (int i = 0; i < 64; i++) {
		map[i] = i;
	}
	// A bucket count of 8 serves up to 64 elements, eight per bucket on average, and the 65th
	// doubles it.
	EXPECT_EQ(map.get_bucket_count(), 8);
	map[64] = 64;
	EXPECT_EQ(map.get_bucket_count(), 16);
	EXPECT_TRUE(map.erase(64));
	// Back at 64 elements the table stays at 16 buckets; it halves only when the count falls to
	// 63. The gap avoids resizing back and forth at the boundary.
	EXPECT_EQ(map.get_bucket_count(), 16);
	EXPECT_TRUE(map.erase(63));
	EXPECT_EQ(map.get_bucket_count(), 8);
	// Keys 63 and 64 are already gone, so this removes the remaining 63, and the last removal
	// frees the buckets.
	for (int i = 0; i < 63; i++) {
		EXPECT_TRUE(map.erase(i));
	}
	EXPECT_EQ(map.get_bucket_count(), 0);
	EXPECT_TRUE(map.empty());
	EXPECT_EQ(map.front(), nullptr);
}

TEST(OrderedHashMap, ShrinksStepByStepAndKeepsKeysFindable) {
	OrderedHashMap<int, int> map;
	for (int i = 0; i < 200; i++) {
		map.insert(i, i * 2);
	}
	// 16 buckets serve 128 elements and 32 serve 256, so 200 elements need 32.
	EXPECT_EQ(map.get_bucket_count(), 32);
	int previous = map.get_bucket_count();
	for (int i = 0; i < 199; i++) {
		ASSERT_TRUE(map.erase(i));
		int buckets = map.get_bucket_count();
		EXPECT_LE(buckets, previous);
		EXPECT_GE(buckets, 8);
		previous = buckets;
		// Looks up each surviving key now and then, because an entry misplaced while shrinking
		// would still be in the list but not findable.
		if (i % 37 == 0) {
			for (int j = i + 1; j < 200; j++) {
				const int *v = map.getptr(j);
				ASSERT_NE(v, nullptr);
				EXPECT_EQ(*v, j * 2);
			}
		}
	}
	EXPECT_EQ(map.get_bucket_count(), 8);
	EXPECT_EQ(map.front()->key(), 199);
}

TEST(OrderedHashMap, CopiesKeepOrder) {
	OrderedHashMap<int, int> map;
	map.insert(3, 0);
	map.insert(1, 0);
	map.insert(2, 0);
	OrderedHashMap<int, int> copy = map;
	map.erase(1);
	const OrderedHashMap<int, int>::Element *e = copy.front();
	EXPECT_EQ(e->key(), 3);
	e = e->next();
	EXPECT_EQ(e->key(), 1);
	EXPECT_EQ(e->next()->key(), 2);
	EXPECT_EQ(copy.back()->prev()->key(), 1);
	// Assignment replaces the old contents, leaving 3 and 2 in their original order.
	copy = map;
	EXPECT_EQ(copy.size(), 2);
	EXPECT_EQ(copy.front()->next()->key(), 2);
}

} // namespace
