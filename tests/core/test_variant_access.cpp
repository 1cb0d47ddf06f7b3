/*
 * Checks what can be done with a Variant's contents: reading and writing parts by key or name,
 * iterating, duplicating, interpolating and listing properties. Most tests run tables of cases
 * through the small helpers at the top. The outcome is reported in a validity flag next to the
 * value, and the table checks start that flag at the opposite of the expected answer, so a call
 * that leaves it alone fails. Arrays and dictionaries share their storage between Variants,
 * whereas pools and plain values do not, and several tests depend on that difference.
 */
#include "core/core_string_names.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object.h"
#include "core/variant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Reads a key and expects a valid value of the same type equal to the
// expected one.
void expect_get(const Variant &p_self, const Variant &p_key, const Variant &p_expected) {
	bool valid = false;
	Variant value = p_self.get(p_key, &valid);
	SCOPED_TRACE(String(String(p_self) + " [" + String(p_key) + "]").encode_utf8().char_ptr());
	EXPECT_TRUE(valid);
	// The type is compared on its own, so the result does not depend on whether == treats INT 1
	// and REAL 1.0 as equal.
	EXPECT_EQ(value.get_type(), p_expected.get_type());
	EXPECT_TRUE(value == p_expected) << String(value).encode_utf8().char_ptr();
}

// Expects a refused read, which has to clear the flag and also return Nil, not a leftover or
// default value.
void expect_get_invalid(const Variant &p_self, const Variant &p_key) {
	bool valid = true;
	Variant value = p_self.get(p_key, &valid);
	SCOPED_TRACE(String(String(p_self) + " [" + String(p_key) + "]").encode_utf8().char_ptr());
	EXPECT_FALSE(valid);
	EXPECT_EQ(value.get_type(), Variant::NIL);
}

// Writes a key into a copy and gives the copy, with the validity flag.
Variant written(const Variant &p_self, const Variant &p_key, const Variant &p_value, bool &r_valid) {
	// The copy protects the original only for types held by value. An Array or Dictionary passed
	// here would be changed for the caller too.
	Variant copy = p_self;
	copy.set(p_key, p_value, &r_valid);
	return copy;
}

// Collects the states of a whole iteration.
Vector<Variant> iterate(const Variant &p_container, bool &r_valid) {
	Vector<Variant> states;
	Variant state;
	// The state is a position or key, not the element: "abc" yields 0, 1, 2. iter_init sets the
	// first state and tells whether there is one, and iter_next advances the same Variant in
	// place.
	bool more = p_container.iter_init(state, r_valid);
	// The cap of 100 states ends a range that would otherwise run forever, and the text comparison
	// then fails.
	while (more && states.size() < 100) {
		states.push_back(state);
		more = p_container.iter_next(state, r_valid);
	}
	return states;
}

String states_text(const Vector<Variant> &p_states) {
	String text;
	for (int i = 0; i < p_states.size(); i++) {
		text += (i ? String(",") : String()) + String(p_states[i]);
	}
	return text;
}

} // namespace

TEST(VariantAccess, KeyedReads) {
	Array array;
	array.push_back(1);
	array.push_back(2);
	array.push_back(3);
	PoolByteArray bytes;
	bytes.push_back(200);
	Basis basis(1, 2, 3, 4, 5, 6, 7, 8, 9);
	Transform transform(basis, Vector3(10, 11, 12));
	expect_get(Vector2(1, 2), "x", 1.0);
	// Negative keys count from the end: -1 + 2 components is index 1, the y value.
	expect_get(Vector2(1, 2), -1, 2.0);
	// A REAL key is cut to an integer, so 1.9 also reads index 1.
	expect_get(Vector2(1, 2), 1.9, 2.0);
	expect_get(Color(1, 0.5, 0, 1), 1, 0.5);
	expect_get(Color(1, 0.5, 0, 1), "r8", 255);
	// 0.5 * 255 is 127.5, which is rounded up to 128, not cut to 127.
	expect_get(Color(1, 0.5, 0, 1), "g8", 128);
	expect_get(Color(1, 0.5, 0, 1), "b8", 0);
	expect_get(Color(1, 0, 0, 1), "h", 0.0);
	expect_get(Color(1, 0, 0, 1), "s", 1.0);
	expect_get(Color(1, 0, 0, 1), "v", 1.0);
	// Black has a largest channel of 0, by which saturation would normally be divided; it must
	// come out as 0.
	expect_get(Color(0, 0, 0, 1), "s", 0.0);
	// The end is derived from position plus size: (1 + 3, 2 + 4).
	expect_get(Rect2(1, 2, 3, 4), "end", Vector2(4, 6));
	// The basis is given row by row, but its keys select columns, so "x" collects the first number
	// of each row: 1, 4, 7.
	expect_get(basis, "x", Vector3(1, 4, 7));
	expect_get(basis, 2, Vector3(3, 6, 9));
	// Indexes 0 to 2 of a Transform are the basis columns and 3 is the origin, which makes 4 and
	// -5 the first keys out of range below.
	expect_get(transform, 3, Vector3(10, 11, 12));
	expect_get(transform, "basis", basis);
	expect_get(Transform2D(1, 2, 3, 4, 5, 6), "origin", Vector2(5, 6));
	expect_get(Plane(1, 2, 3, 4), "normal", Vector3(1, 2, 3));
	expect_get(Plane(1, 2, 3, 4), "d", 4.0);
	expect_get(Quat(1, 2, 3, 4), "w", 4.0);
	expect_get("abc", -1, "c");
	expect_get(array, -1, 3);
	expect_get(bytes, 0, 200);

	expect_get_invalid(Vector2(1, 2), 2);
	// -3 + 2 is still -1, so one wrap from the end does not bring it into range.
	expect_get_invalid(Vector2(1, 2), -3);
	expect_get_invalid(Vector2(1, 2), "z");
	// Color takes an INT index but refuses a REAL one, unlike Vector2 above, which accepts 1.9.
	expect_get_invalid(Color(1, 0.5, 0, 1), 1.0);
	expect_get_invalid(transform, 4);
	expect_get_invalid(transform, -5);
	expect_get_invalid(Rect2(), 0);
	expect_get_invalid("abc", 3);
	expect_get_invalid("", 0);
	expect_get_invalid(5, "x");
	expect_get_invalid(NodePath("a"), "x");
	expect_get_invalid(Variant((Object *)nullptr), "x");
	expect_get_invalid(array, "x");
	expect_get_invalid(array, 3);
}

TEST(VariantAccess, KeyedWrites) {
	struct Case {
		Variant self;
		Variant key;
		Variant value;
		Variant expected;
	};
	// Writing "end" keeps the position and changes the size: for the Rect2, (10 - 2, 10 - 3) is
	// (8, 7). Writing "y" of a Basis fills its second column, one number in each row. A string
	// element can be replaced by a character code, where 100 is "d" and 0 removes the character,
	// or by a whole string, which may lengthen the text, as "aXYc" shows.
	const Case cases[] = {
		{ Vector2(1, 2), "y", 5, Vector2(1, 5) },
		{ Vector2(1, 2), -2, 3.5, Vector2(3.5, 2) },
		{ Rect2(2, 3, 1, 1), "end", Vector2(10, 10), Rect2(2, 3, 8, 7) },
		{ ::AABB(Vector3(1, 1, 1), Vector3()), "end", Vector3(2, 3, 4), ::AABB(Vector3(1, 1, 1), Vector3(1, 2, 3)) },
		{ Plane(0, 1, 0, 0), "d", 5, Plane(0, 1, 0, 5) },
		{ Basis(), "y", Vector3(1, 2, 3), Basis(1, 1, 0, 0, 2, 0, 0, 3, 1) },
		{ Transform(), 3, Vector3(1, 2, 3), Transform(Basis(), Vector3(1, 2, 3)) },
		{ Color(0, 0, 0, 1), "r8", 255, Color(1, 0, 0, 1) },
		{ Color(0, 0, 0, 1), 3, 0.5, Color(0, 0, 0, 0.5) },
		{ "abc", 1, 0, "ac" },
		{ "abc", 1, "XY", "aXYc" },
		{ "abc", -1, 100, "abd" },
	};
	for (const Case &c : cases) {
		bool valid = false;
		Variant result = written(c.self, c.key, c.value, valid);
		SCOPED_TRACE(String(String(c.self) + " [" + String(c.key) + "]").encode_utf8().char_ptr());
		EXPECT_TRUE(valid);
		EXPECT_TRUE(result == c.expected) << String(result).encode_utf8().char_ptr();
	}

	// A refused write must leave the value as it was. Refusals come from a value of the wrong type
	// (a String or a bool where a number or character is needed), an index past the end, a REAL
	// index into a Color, and a target that has no such key.
	const Case refused[] = {
		{ Plane(), "d", "5", Plane() },
		{ Plane(), "x", "5", Plane() },
		{ "abc", 1, true, "abc" },
		{ "abc", 3, "x", "abc" },
		{ Vector2(), "y", Vector3(), Vector2() },
		{ Color(), 0.0, 1, Color() },
		{ Transform(), 4, Vector3(), Transform() },
		{ 5, "x", 1, 5 },
		{ Variant((Object *)nullptr), "x", 1, Variant((Object *)nullptr) },
	};
	for (const Case &c : refused) {
		bool valid = true;
		Variant result = written(c.self, c.key, c.value, valid);
		SCOPED_TRACE(String(String(c.self) + " [" + String(c.key) + "]").encode_utf8().char_ptr());
		EXPECT_FALSE(valid);
		EXPECT_TRUE(result == c.expected);
	}
}

TEST(VariantAccess, ColorHueWriteKeepsSaturationValueAndAlpha) {
	Variant color = Color(1, 0, 0, 0.25);
	bool valid = false;
	// A third of a turn from red is green. The color passes through hue, saturation and value,
	// hence the small tolerance on the channels, while alpha takes no part and must stay 0.25.
	color.set("h", 1.0 / 3.0, &valid);
	ASSERT_TRUE(valid);
	Color c = color;
	EXPECT_NEAR(c.r, 0, 1e-5);
	EXPECT_NEAR(c.g, 1, 1e-5);
	EXPECT_NEAR(c.b, 0, 1e-5);
	EXPECT_FLOAT_EQ(c.a, 0.25f);
}

TEST(VariantAccess, SharedAndCopiedContainers) {
	Array array;
	array.push_back(1);
	Variant first = array;
	Variant second = first;
	bool valid = false;
	// The element changes its type from INT to STRING, and second sees it because both Variants
	// refer to one array.
	first.set(0, "new", &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(second.get(0) == Variant("new"));

	PoolIntArray pool;
	pool.push_back(1);
	Variant a = pool;
	Variant b = a;
	// The write gives a its own pool, so b still reads 1.
	a.set(0, 7, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(a.get(0) == Variant(7));
	EXPECT_TRUE(b.get(0) == Variant(1));

	Variant dictionary = Dictionary();
	dictionary.set(Vector2(1, 1), "any key", &valid);
	EXPECT_TRUE(valid);
	dictionary.set("foo", 3, &valid);
	// The key was written as a String and is looked up by StringName; both are held as STRING, so
	// they meet.
	EXPECT_TRUE(dictionary.get_named(StringName("foo"), &valid) == Variant(3));
	EXPECT_TRUE(valid);
	dictionary.get("missing", &valid);
	EXPECT_FALSE(valid);
}

TEST(VariantAccess, NamedAccess) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	bool valid = false;
	Variant vector = Vector3(1, 2, 3);
	EXPECT_TRUE(vector.get_named(names->z, &valid) == Variant(3.0));
	EXPECT_TRUE(valid);
	vector.set_named(names->x, 9, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(vector == Variant(Vector3(9, 2, 3)));
	// w is a known name, yet a Vector3 has no such component, so the read is refused.
	vector.get_named(names->w, &valid);
	EXPECT_FALSE(valid);

	// The 8-bit channels divide in double precision by name.
	Variant color = Color();
	color.set_named(names->g8, 51, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Color(color).g, float(51 / 255.0));

	Variant number = 5;
	number.get_named(names->x, &valid);
	EXPECT_FALSE(valid);
	number.set_named(names->x, 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(number == Variant(5));
	// A null flag is allowed.
	EXPECT_TRUE(Variant(Vector2(4, 5)).get_named(names->y) == Variant(5.0));
}

TEST(VariantIteration, Ranges) {
	struct Case {
		Variant container;
		const char *states;
	};
	Dictionary dictionary;
	dictionary["b"] = 1;
	dictionary["a"] = 2;
	// A number is an exclusive upper limit, so 2.5 still yields 2 and 0.5 yields 0. Vector2 and
	// Vector3 bounds are first cut toward zero: (1.9, 3.9) runs from 1 to below 3, and -2.7 starts
	// at -2. A step of 0 or one pointing away from the end gives no states. Dictionaries yield
	// keys in insertion order. Empty ranges are still valid.
	const Case cases[] = {
		{ 3, "0,1,2" },
		{ 0, "" },
		{ -2, "" },
		{ 2.5, "0,1,2" },
		{ 0.5, "0" },
		{ 0.0, "" },
		{ Vector2(2, 5), "2,3,4" },
		{ Vector2(1.9, 3.9), "1,2" },
		{ Vector2(5, 2), "" },
		{ Vector3(0, 10, 3), "0,3,6,9" },
		{ Vector3(10, 0, -3), "10,7,4,1" },
		{ Vector3(-2.7, 0, 1), "-2,-1" },
		{ Vector3(0, 10, 0), "" },
		{ Vector3(0, 10, -1), "" },
		{ "abc", "0,1,2" },
		{ "", "" },
		{ dictionary, "b,a" },
		{ Dictionary(), "" },
		{ PoolIntArray(), "" },
	};
	for (const Case &c : cases) {
		bool valid = false;
		Vector<Variant> states = iterate(c.container, valid);
		SCOPED_TRACE(String(c.container).encode_utf8().char_ptr());
		EXPECT_TRUE(valid);
		EXPECT_EQ(states_text(states), String(c.states));
	}

	const Variant refused[] = { true, Color(), Transform(), Variant(), NodePath("a"), Variant((Object *)nullptr) };
	for (const Variant &container : refused) {
		bool valid = true;
		Variant state;
		EXPECT_FALSE(container.iter_init(state, valid));
		EXPECT_FALSE(valid);
		// Set again because iter_init has just cleared it; iter_next has to refuse by itself.
		valid = true;
		EXPECT_FALSE(container.iter_next(state, valid));
		EXPECT_FALSE(valid);
	}
}

TEST(VariantIteration, ContainersChangingOnTheWay) {
	Array array;
	array.push_back(1);
	array.push_back(2);
	array.push_back(3);
	Variant container = array;
	Variant state;
	bool valid = false;
	ASSERT_TRUE(container.iter_init(state, valid));
	// The array is shared with container, so the next index, 1, is now past the end. That ends the
	// loop normally, without clearing the flag.
	array.resize(1);
	EXPECT_FALSE(container.iter_next(state, valid));
	EXPECT_TRUE(valid);

	Dictionary dictionary;
	dictionary["a"] = 1;
	dictionary["b"] = 2;
	Variant keyed = dictionary;
	ASSERT_TRUE(keyed.iter_init(state, valid));
	// The state still holds "a", which can no longer be found. The iteration stops there even
	// though "b" remains, and this is not reported as invalid.
	dictionary.erase("a");
	EXPECT_FALSE(keyed.iter_next(state, valid));
	EXPECT_TRUE(valid);
}

TEST(VariantDuplicate, ArraysAndPools) {
	Array inner;
	inner.push_back(1);
	Array outer;
	outer.push_back(inner);
	Array shallow = Variant(outer).duplicate(false);
	Array deep = Variant(outer).duplicate(true);
	// A shallow copy still refers to inner, so this push grows it to 2. The deep copy has its own
	// nested array, and the push of 3 leaves inner at 2.
	Array(shallow[0]).push_back(2);
	EXPECT_EQ(inner.size(), 2);
	Array(deep[0]).push_back(3);
	EXPECT_EQ(inner.size(), 2);

	PoolIntArray pool;
	pool.push_back(1);
	Variant original = pool;
	Variant copy = original.duplicate(true);
	copy.set(0, 5);
	EXPECT_TRUE(original.get(0) == Variant(1));
}

TEST(VariantInterpolate, Table) {
	struct Case {
		Variant a;
		Variant b;
		float weight;
		Variant expected;
	};
	PoolIntArray ints_a;
	ints_a.push_back(0);
	ints_a.push_back(10);
	PoolIntArray ints_b;
	ints_b.push_back(10);
	ints_b.push_back(20);
	PoolIntArray ints_mid;
	ints_mid.push_back(5);
	ints_mid.push_back(15);
	PoolIntArray ints_short;
	ints_short.push_back(1);
	Array array;
	array.push_back(1);
	// INT results are cut, not rounded: 10 + 10 * 0.25 is 12.5 and gives 12, and a weight of -0.26
	// gives 7.4 and then 7. INT with REAL blends as REAL. Strings blend their length too: half way
	// from "" to "hello" is 2.5, so two characters. Pools of unequal size and types that do not
	// blend, such as Plane and Array, return the first value.
	const Case cases[] = {
		{ 10, 20, 0.5f, 15 },
		{ 10, 20, 0.25f, 12 },
		{ 10, 20, -0.26f, 7 },
		{ 1, 2.0, 0.5f, 1.5 },
		{ 1, "text", 0.5f, 1 },
		{ 1.0, 3.0, 0.25f, 1.5 },
		{ "abc", "xyz", 0.5f, "ayz" },
		{ "", "hello", 0.5f, "he" },
		{ "abc", "", 1.0f, "" },
		{ "abc", "", 2.0f, "" },
		{ Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.5f, Color(0.5, 0.5, 0.5, 0.5) },
		{ Vector2(0, 0), Vector2(2, 4), 0.5f, Vector2(1, 2) },
		{ Rect2(0, 0, 2, 2), Rect2(2, 2, 4, 4), 0.5f, Rect2(1, 1, 3, 3) },
		{ ints_a, ints_b, 0.5f, ints_mid },
		{ ints_a, ints_short, 0.5f, ints_a },
		{ array, Array(), 0.5f, array },
		{ Plane(1, 0, 0, 1), Plane(0, 1, 0, 2), 0.5f, Plane(1, 0, 0, 1) },
		{ Variant(), Variant(), 0.5f, Variant() },
	};
	for (const Case &c : cases) {
		Variant result;
		Variant::interpolate(c.a, c.b, c.weight, result);
		SCOPED_TRACE(String(String(c.a) + " -> " + String(c.b)).encode_utf8().char_ptr());
		EXPECT_EQ(result.get_type(), c.expected.get_type());
		EXPECT_TRUE(result == c.expected) << String(result).encode_utf8().char_ptr();
	}

	Variant untouched = "keep";
	// For dictionaries the result is not written at all, unlike Array or Plane, which yield the
	// first value.
	Variant::interpolate(Dictionary(), Dictionary(), 0.5f, untouched);
	EXPECT_TRUE(untouched == Variant("keep"));

	Quat q(0, 0.6f, 0, 0.8f);
	for (float weight : { 0.0f, 0.5f, 1.0f }) {
		Variant result;
		// A quaternion and its negation are the same rotation. The blend must stay on the first
		// one's side for every weight, even at 1, instead of passing through zero.
		Variant::interpolate(q, Quat(-q.x, -q.y, -q.z, -q.w), weight, result);
		Quat blended = result;
		EXPECT_NEAR(blended.y, 0.6f, 1e-5f);
		EXPECT_NEAR(blended.w, 0.8f, 1e-5f);
	}
}

TEST(VariantAccess, ObjectsAndPropertyLists) {
	Object *object = memnew(Object);
	Variant held = object;
	bool valid = true;
	held.get(1, &valid);
	EXPECT_FALSE(valid);
	held.get_named(StringName("no_such_property"), &valid);
	EXPECT_FALSE(valid);
	Variant state;
	valid = true;
	// No "_iter_init" method: the iteration is refused.
	EXPECT_FALSE(held.iter_init(state, valid));
	EXPECT_FALSE(valid);
	Variant found;
	// Searching an object is a valid question even without a match: the flag is true and the
	// answer is false.
	Variant::evaluate(Variant::OP_IN, 1, held, found, valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(found == Variant(false));
	memdelete(object);
	// A deleted object is treated as none.
	held.get("x", &valid);
	EXPECT_FALSE(valid);

	Dictionary dictionary;
	dictionary["a"] = 1;
	dictionary[2] = 3;
	List<PropertyInfo> list;
	Variant(dictionary).get_property_list(&list);
	// Only the String key is listed; the integer key 2 has no entry.
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(list.front()->get().name, String("a"));
	EXPECT_EQ(list.front()->get().type, Variant::STRING);
	list.clear();
	Variant(5).get_property_list(&list);
	EXPECT_EQ(list.size(), 0);
	Variant(Color()).get_property_list(&list);
	ASSERT_EQ(list.size(), 11);
	EXPECT_EQ(list.back()->get().name, String("a8"));
	EXPECT_EQ(list.back()->get().type, Variant::INT);
}
