// Variant equality, order, truth value, hashing and key equality.

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object.h"
#include "core/variant.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Pins down three different ideas of sameness. The operators == and < on Variant are strict about
// type, compare_equal and compare_less follow a table that can mix types and say whether the pair
// is valid, and hash_compare is equality for keys, where NaN matches itself. The hash tests fix
// exact numbers, and values equal as keys must also hash alike. This constant supplies the NaN
// that separates key equality from the operators.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Keeps the type of each value, so { 1 } and { 1.0 } build arrays that compare as different.
Array make_array(std::initializer_list<Variant> p_values) {
	Array array;
	for (const Variant &v : p_values) {
		array.push_back(v);
	}
	return array;
}

TEST(VariantCompare, EqualityAndOrderAcrossTypes) {
	EXPECT_FALSE(Variant(1) == Variant(1.0));
	EXPECT_TRUE(Variant(1) != Variant(1.0));
	// With different types the order goes by type, not by number: INT comes before REAL, and NIL
	// before BOOL. That is why 1 < 1.0 holds and the reverse does not.
	EXPECT_TRUE(Variant(1) < Variant(1.0));
	EXPECT_FALSE(Variant(1.0) < Variant(1));
	EXPECT_TRUE(Variant() < Variant(false));
	EXPECT_TRUE(Variant(nan_value) != Variant(nan_value));
	EXPECT_TRUE(Variant("ab") < Variant("abc"));
	EXPECT_TRUE(Variant(Vector2(1, 9)) < Variant(Vector2(2, 0)));
	// No order rule: false both ways.
	Dictionary a, b;
	EXPECT_FALSE(Variant(a) < Variant(b));
	EXPECT_FALSE(Variant(b) < Variant(a));
	EXPECT_FALSE(Variant(Transform()) < Variant(Transform()));
	// Dictionaries are equal by identity.
	a[1] = 2;
	b[1] = 2;
	EXPECT_FALSE(Variant(a) == Variant(b));
	// Copying a Dictionary shares its record, so the copy is the same dictionary, unlike b with
	// equal content.
	EXPECT_TRUE(Variant(a) == Variant(Dictionary(a)));
	// Arrays by elements, of the same types.
	EXPECT_TRUE(Variant(make_array({ 1, "x" })) == Variant(make_array({ 1, "x" })));
	EXPECT_FALSE(Variant(make_array({ 1 })) == Variant(make_array({ 1.0 })));
	EXPECT_FALSE(Variant(make_array({ 1, 2 })) == Variant(make_array({ 1 })));
}

TEST(VariantCompare, OperatorTableRules) {
	// Validity and result are listed apart for each operator, since a pair may have equality but
	// no order, as two NILs or two Transforms do. An invalid pair is expected to give false.
	struct Case {
		Variant a;
		Variant b;
		bool equal_valid;
		bool equal;
		bool less_valid;
		bool less;
	};
	// Must outlive the loop, as one case holds a pointer to it; it is freed at the end of the
	// test.
	Object *object = memnew(Object);
	const Case cases[] = {
		{ true, 1, false, false, false, false },
		{ 1, 1.0, true, true, true, false },
		{ 2, 2.5, true, false, true, true },
		{ Variant(), Variant(), true, true, false, false },
		{ Variant(), 0, true, false, false, false },
		{ Variant((Object *)nullptr), Variant(), true, true, false, false },
		{ Variant(object), Variant(), true, false, false, false },
		{ "abc", NodePath("abc"), true, true, true, false },
		{ NodePath("abc"), "abc", true, true, false, false },
		{ "b", NodePath("a"), true, false, true, false },
		{ false, true, true, false, true, true },
		{ Vector2(nan_value, 0), Vector2(nan_value, 0), true, false, true, false },
		{ Transform(), Transform(), true, true, false, false },
		{ Color(), 5, false, false, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.a).to_narrow().char_ptr());
		bool valid = false;
		bool result = Variant::compare_equal(c.a, c.b, valid);
		// Here 1 and 1.0 are equal, although Variant(1) == Variant(1.0) is false in the test
		// above.
		EXPECT_EQ(valid, c.equal_valid);
		EXPECT_EQ(result, c.equal);
		result = Variant::compare_less(c.a, c.b, valid);
		EXPECT_EQ(valid, c.less_valid);
		EXPECT_EQ(result, c.less);
	}
	bool valid = false;
	// Not the same as compare_less with the operands swapped: a String on the left accepts a
	// NodePath, but a NodePath on the left has no order with a String.
	EXPECT_TRUE(Variant::compare_greater(Variant("b"), Variant(NodePath("a")), valid));
	EXPECT_TRUE(valid);
	Variant::compare_greater(Variant(NodePath("a")), Variant("b"), valid);
	EXPECT_FALSE(valid);
	// The first two components tie, so the third decides: 3 > 2.
	EXPECT_TRUE(Variant::compare_greater(Variant(Vector3(1, 2, 3)), Variant(Vector3(1, 2, 2)), valid));
	memdelete(object);
}

TEST(VariantCompare, TruthValue) {
	// Value types are false at their neutral value, which is the identity for transforms and
	// rotations. For Color that is opaque black, so zero alpha makes it true.
	EXPECT_FALSE(Variant(Transform2D()).booleanize());
	EXPECT_FALSE(Variant(Quat()).booleanize());
	EXPECT_FALSE(Variant(Color(0, 0, 0, 1)).booleanize());
	EXPECT_TRUE(Variant(Color(0, 0, 0, 0)).booleanize());
	EXPECT_TRUE(Variant(nan_value).booleanize());
	EXPECT_FALSE(Variant(-0.0).booleanize());
	EXPECT_FALSE(Variant(String()).booleanize());
	EXPECT_FALSE(Variant(Array()).booleanize());
	// Only the size counts for an array; its single element is false by itself.
	EXPECT_TRUE(Variant(make_array({ 0 })).booleanize());
	EXPECT_FALSE(Variant(Basis()).booleanize());
	EXPECT_TRUE(Variant(Vector3(0, 0, nan_value)).booleanize());
	EXPECT_FALSE(Variant(NodePath()).booleanize());
	EXPECT_FALSE(Variant(PoolVector<String>()).booleanize());
	EXPECT_FALSE(Variant((Object *)nullptr).booleanize());
}

TEST(VariantCompare, Hashes) {
	// Numbers worked from the seed 5381 with a step of hash * 33 + value: "abc" gives ((5381 * 33
	// + 97) * 33 + 98) * 33 + 99 = 193485963. An Array first adds a zero step, 177573, so { 1 }
	// gives 177573 * 33 + 1 = 5859910. Integers keep their low 32 bits, and both zeros share a
	// hash because they are equal.
	struct Case {
		Variant value;
		uint32_t hash;
	};
	Dictionary empty_dictionary;
	const Case cases[] = {
		{ Variant(), 0 },
		{ true, 1 },
		{ 7, 7 },
		{ int64_t(0x100000007LL), 7 },
		{ 0.0, 720197712u },
		{ -0.0, 720197712u },
		{ nan_value, 891729828u },
		{ 1.0, 3895462170u },
		{ "abc", 193485963u },
		{ "", 5381 },
		{ Array(), 177573 },
		{ make_array({ 1 }), 5859910u },
		{ make_array({ 1, 2 }), uint32_t((177573u * 33 + 1) * 33 + 2) },
		{ empty_dictionary, 177591 },
		{ PoolVector<uint8_t>(), 177573 },
		{ PoolVector<int>(), 177573 },
		{ PoolVector<real_t>(), 720197712u },
		{ PoolVector<String>(), 5831 },
		{ PoolVector<Vector2>(), 5831 },
		{ PoolVector<Color>(), 5831 },
		{ RID(), 177573 },
		{ Variant((Object *)nullptr), 177573 },
		{ NodePath(), 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.value).to_narrow().char_ptr());
		EXPECT_EQ(c.value.hash(), c.hash);
	}
	PoolVector<uint8_t> bytes;
	bytes.push_back(1);
	// A filled byte pool has no extra first step: 5381 * 33 + 1 = 177574, not the 5859910 of the
	// Array { 1 }.
	EXPECT_EQ(Variant(bytes).hash(), 5381u * 33 + 1);
	EXPECT_EQ(Variant(Dictionary()).hash(), Dictionary().hash());
	// Different orders, the same NodePath hash.
	EXPECT_EQ(Variant(NodePath("a/b")).hash(), Variant(NodePath("b/a")).hash());
	// An equal hash is no proof of an equal key; the comparison has to tell colliding paths apart.
	EXPECT_FALSE(Variant(NodePath("a/b")).hash_compare(Variant(NodePath("b/a"))));
}

TEST(VariantCompare, HashCompare) {
	// NaN must match itself here, or a NaN key could be stored but not found again.
	EXPECT_TRUE(Variant(nan_value).hash_compare(Variant(nan_value)));
	EXPECT_TRUE(Variant(0.0).hash_compare(Variant(-0.0)));
	EXPECT_FALSE(Variant(1).hash_compare(Variant(1.0)));
	EXPECT_TRUE(Variant(Vector2(nan_value, 1)).hash_compare(Variant(Vector2(nan_value, 1))));
	EXPECT_FALSE(Variant(Vector2(nan_value, 1)).hash_compare(Variant(Vector2(nan_value, 2))));
	EXPECT_FALSE(Variant(Vector2(1, 2)).hash_compare(Variant(Vector3(1, 2, 0))));

	PoolVector<real_t> nans;
	nans.push_back(float(nan_value));
	PoolVector<real_t> other_nans;
	other_nans.push_back(float(nan_value));
	EXPECT_TRUE(Variant(nans).hash_compare(Variant(other_nans)));

	PoolVector<Vector2> a, b, c;
	a.push_back(Vector2(1, 2));
	b.push_back(Vector2(1, 2));
	c.push_back(Vector2(3, 2));
	EXPECT_TRUE(Variant(a).hash_compare(Variant(b)));
	EXPECT_FALSE(Variant(a).hash_compare(Variant(c)));

	Array nested_a = make_array({ 1, make_array({ 2 }) });
	Array nested_b = make_array({ 1, make_array({ 2 }) });
	EXPECT_TRUE(Variant(nested_a).hash_compare(Variant(nested_b)));
	EXPECT_EQ(Variant(nested_a).hash(), Variant(nested_b).hash());

	Dictionary d1, d2;
	d1[1] = 2;
	d2[1] = 2;
	// Equal content gives equal hashes, yet the keys differ because dictionaries are compared by
	// identity.
	EXPECT_EQ(Variant(d1).hash(), Variant(d2).hash());
	EXPECT_FALSE(Variant(d1).hash_compare(Variant(d2)));

	Transform t;
	t.origin.x = float(nan_value);
	// One NaN component is enough to make == fail on the very same value, while the key comparison
	// holds.
	EXPECT_TRUE(Variant(t).hash_compare(Variant(t)));
	EXPECT_FALSE(Variant(t) == Variant(t));
}

TEST(VariantCompare, ContainersThatContainThemselves) {
	Array a;
	a.push_back(1);
	// The array now holds itself as its second element, and b is built with the same shape.
	a.push_back(a);
	Array b;
	b.push_back(1);
	b.push_back(b);
	// Finite answers instead of endless recursion.
	EXPECT_EQ(Variant(a).hash(), Variant(b).hash());
	EXPECT_TRUE(Variant(a) == Variant(b));
	EXPECT_TRUE(Variant(a).hash_compare(Variant(b)));
	EXPECT_FALSE(Variant(a) < Variant(b));

	Dictionary d;
	d["self"] = d;
	EXPECT_EQ(d.hash(), Variant(d).hash());
	// Break the cycles so the records can go.
	a.clear();
	b.clear();
	d.clear();
}

TEST(VariantCompare, ArrayAndPoolOrder) {
	EXPECT_TRUE(Variant(make_array({ 1, 2 })) < Variant(make_array({ 1, 3 })));
	// Elements decide first, and if one array is the beginning of the other, the shorter comes
	// first.
	EXPECT_TRUE(Variant(make_array({ 1 })) < Variant(make_array({ 1, 0 })));
	EXPECT_FALSE(Variant(make_array({ 2 })) < Variant(make_array({ 1, 5 })));
	PoolVector<int> short_pool, long_pool;
	short_pool.push_back(5);
	long_pool.push_back(1);
	long_pool.push_back(1);
	// Pools follow the first differing element, not the length: 1 < 5 settles it.
	EXPECT_TRUE(Variant(long_pool) < Variant(short_pool));
	EXPECT_FALSE(Variant(short_pool) < Variant(long_pool));
}

} // namespace
