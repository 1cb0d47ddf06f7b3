// Array: sharing, element operations, searches, sorts and slices.

#include "core/array.h"
#include "core/object.h"
#include "core/string_name.h"
#include "core/variant.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

Array make_array(std::initializer_list<Variant> p_values) {
	Array array;
	for (const Variant &v : p_values) {
		array.push_back(v);
	}
	return array;
}

TEST(Array, HandlesShareOneRecord) {
	Array a;
	// Copying and assigning an Array only add another handle, so the push through b and the write
	// through c both show in a. Only duplicate() separates the elements.
	Array b = a;
	b.push_back(1);
	EXPECT_EQ(a.size(), 1);
	Array c;
	c = a;
	c[0] = 5;
	EXPECT_EQ(int(a[0]), 5);
	Array copy = a.duplicate();
	copy[0] = 6;
	EXPECT_EQ(int(a[0]), 5);
}

TEST(Array, DeepAndShallowDuplicates) {
	Array inner = make_array({ 1 });
	Dictionary dict;
	dict["k"] = inner;
	Array outer = make_array({ inner, dict });
	Array shallow = outer.duplicate(false);
	Array deep = outer.duplicate(true);
	// Changing inner after both copies were made tells them apart: the shallow copy still refers
	// to inner and sees 2 elements, while the deep one keeps 1, even for the array reached through
	// the dictionary.
	inner.push_back(2);
	EXPECT_EQ(Array(shallow[0]).size(), 2);
	EXPECT_EQ(Array(deep[0]).size(), 1);
	EXPECT_EQ(Array(Dictionary(deep[1])["k"]).size(), 1);
}

TEST(Array, FindAndCount) {
	Array a = make_array({ 1, 2, 1 });
	// The second argument is the starting index: from 1, the match at index 0 is skipped and the
	// one at 2 is found. A negative start finds nothing.
	EXPECT_EQ(a.find(1, 1), 2);
	EXPECT_EQ(a.find(1, -1), -1);
	// A backward search that starts at -1, past the end or far below zero gives the same answer as
	// one from the last element.
	EXPECT_EQ(a.rfind(1, -1), 2);
	EXPECT_EQ(a.rfind(1, 10), 2);
	EXPECT_EQ(a.rfind(1, -100), 2);
	EXPECT_EQ(a.rfind(5), -1);
	EXPECT_EQ(a.find_last(2), 1);
	EXPECT_EQ(Array().find(1), -1);
	EXPECT_EQ(Array().rfind(1), -1);
	// Searches compare type as well as value, so the integer 1 does not match 1.0, and the count
	// below is 2 and not 3. Sorting differs: there both kinds compare by value.
	EXPECT_FALSE(make_array({ 1 }).has(1.0));
	EXPECT_EQ(make_array({ 1, 1.0, 1 }).count(1), 2);
	EXPECT_TRUE(make_array({ "s", 1 }).has(1));
}

TEST(Array, InsertRemoveErase) {
	QuietReports quiet;
	ReportCapture capture;
	Array a = make_array({ 1, 2, 1 });
	// Only the first match goes: { 1, 2, 1 } becomes { 2, 1 }.
	a.erase(1);
	EXPECT_EQ(a.size(), 2);
	EXPECT_EQ(int(a[0]), 2);
	EXPECT_EQ(int(a[1]), 1);

	// Inserting at size() is allowed and appends. With 3 elements afterwards, 4 is one past the
	// last valid position.
	EXPECT_EQ(a.insert(2, 9), OK);
	EXPECT_EQ(int(a.back()), 9);
	EXPECT_EQ(a.insert(4, 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(a.insert(-1, 0), ERR_INVALID_PARAMETER);
	// Removal accepts 0 to size() - 1, so 3 is refused here although insert() would take it.
	a.remove(-1);
	a.remove(3);
	EXPECT_EQ(a.size(), 3);
	// Two refused inserts come first and two refused removals after them, which fixes the report
	// indices used below.
	ASSERT_EQ(capture.count(), 4u);
	EXPECT_EQ(capture.reports[0].function, "insert");
	EXPECT_EQ(capture.reports[0].error, "Index p_pos = 4 is out of bounds (size() + 1 = 4).");
	EXPECT_EQ(capture.reports[2].function, "remove");
	EXPECT_EQ(capture.reports[2].error, "Index p_index = -1 is out of bounds (size() = 3).");

	a.push_front("first");
	EXPECT_EQ(String(a.front()), "first");
	a.remove(0);
	EXPECT_EQ(int(a.front()), 2);
	a.invert();
	EXPECT_EQ(int(a.front()), 9);
	EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(a.resize(5), OK);
	// Growing from 3 to 5 fills the new places with nil.
	EXPECT_EQ(a[4].get_type(), Variant::NIL);
	a.clear();
	EXPECT_TRUE(a.empty());
}

TEST(Array, FrontBackAndPops) {
	QuietReports quiet;
	ReportCapture capture;
	Array a;
	EXPECT_EQ(a.front().get_type(), Variant::NIL);
	EXPECT_EQ(a.back().get_type(), Variant::NIL);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].function, "front");
	EXPECT_EQ(capture.reports[0].file, "core/array");
	EXPECT_EQ(capture.reports[0].error, "Condition \"_p->array.size() == 0\" is true. Returned: Variant()");
	EXPECT_EQ(capture.reports[1].function, "back");
	// Popping an empty array gives nil silently, unlike front() and back(), so the count of
	// reports stays at 2.
	EXPECT_EQ(a.pop_back().get_type(), Variant::NIL);
	EXPECT_EQ(a.pop_front().get_type(), Variant::NIL);
	EXPECT_EQ(capture.count(), 2u);

	a = make_array({ 1, 2, 3 });
	EXPECT_EQ(int(a.pop_front()), 1);
	EXPECT_EQ(int(a.pop_back()), 3);
	EXPECT_EQ(a.size(), 1);
}

TEST(Array, AppendArrayToItself) {
	Array a = make_array({ 1, 2 });
	// The source is also the destination and grows during the call; the result must be { 1, 2, 1,
	// 2 }, with no endless loop and no elements lost.
	a.append_array(a);
	ASSERT_EQ(a.size(), 4);
	EXPECT_EQ(int(a[2]), 1);
	EXPECT_EQ(int(a[3]), 2);
	Array b;
	b.append_array(Array());
	EXPECT_TRUE(b.empty());
}

TEST(Array, Slices) {
	QuietReports quiet;
	ReportCapture capture;
	Array a = make_array({ 0, 1, 2, 3, 4 });
	struct Case {
		int begin, end, step;
		std::vector<int> expected;
	};
	// Both ends are inclusive, and negative indices count from the end, so -2 to -1 gives { 3, 4
	// }. An end beyond the array is cut to it: 4 to -100 by -2 gives { 4, 2, 0 }. A range that
	// lies wholly outside, or that runs against the sign of the step, is empty. The largest int as
	// a step must yield just the first element.
	const Case cases[] = {
		{ 1, 3, 1, { 1, 2, 3 } },
		{ 3, 1, -1, { 3, 2, 1 } },
		{ -2, -1, 1, { 3, 4 } },
		{ 0, 4, 2, { 0, 2, 4 } },
		{ 5, 9, 1, {} },
		{ 0, -9, 1, {} },
		{ -9, 0, -1, {} },
		{ 4, 9, -1, {} },
		{ 3, 1, 1, {} },
		{ -100, 100, 1, { 0, 1, 2, 3, 4 } },
		{ 4, -100, -2, { 4, 2, 0 } },
		{ 0, 4, 2147483647, { 0 } },
	};
	for (const Case &c : cases) {
		Array s = a.slice(c.begin, c.end, c.step);
		// Stops the test on a wrong size, since the loop below indexes expected by the size of the
		// slice.
		ASSERT_EQ(s.size(), int(c.expected.size())) << c.begin << " " << c.end << " " << c.step;
		for (int i = 0; i < s.size(); i++) {
			EXPECT_EQ(int(s[i]), c.expected[i]);
		}
	}
	// Empty and cut ranges are ordinary results; only a step of zero is reported.
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_TRUE(a.slice(0, 4, 0).empty());
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"p_step == 0\" is true. Returned: new_arr");

	Array nested = make_array({ make_array({ 1 }) });
	// The fourth argument asks for a deep copy, so the later push into the nested array does not
	// reach the slice.
	Array deep = nested.slice(0, 0, 1, true);
	Array(nested[0]).push_back(2);
	EXPECT_EQ(Array(deep[0]).size(), 1);
}

TEST(Array, BinarySearch) {
	Array a = make_array({ 1, 2, 2, 3 });
	// With true the result is the place before equal elements, with false the place after them:
	// the 2s occupy indices 1 and 2, giving 1 and 3.
	EXPECT_EQ(a.bsearch(2, true), 1);
	EXPECT_EQ(a.bsearch(2, false), 3);
	Array empty;
	EXPECT_EQ(empty.bsearch(2, true), 0);
	EXPECT_EQ(empty.bsearch(2, false), 0);
}

TEST(Array, MinAndMax) {
	EXPECT_EQ(int(make_array({ 3, 1, 2 }).min()), 1);
	EXPECT_EQ(int(make_array({ 3, 1, 2 }).max()), 3);
	// An integer and a string have no order between them, so there is no maximum and the result is
	// nil, the same as for an empty array.
	EXPECT_EQ(make_array({ 1, "a" }).max().get_type(), Variant::NIL);
	EXPECT_EQ(Array().min().get_type(), Variant::NIL);
	// The first of equal extremes wins.
	EXPECT_EQ(make_array({ 2, 2.0 }).max().get_type(), Variant::INT);
	EXPECT_EQ(make_array({ 1.5, 1, 0.5 }).min().get_type(), Variant::REAL);
}

TEST(Array, Sort) {
	Array a = make_array({ 3, 1, 2 });
	Array &same = a.sort();
	EXPECT_EQ(&same, &a);
	EXPECT_TRUE(Variant(a) == Variant(make_array({ 1, 2, 3 })));

	// Numbers of both kinds compare by value.
	Array numbers = make_array({ 2.5, 1, 3, 0.5 });
	numbers.sort();
	EXPECT_EQ(double(numbers[0]), 0.5);
	EXPECT_EQ(int(numbers[1]), 1);

	// Values that do not compare stay a permutation of the input.
	Array mixed;
	for (int i = 0; i < 40; i++) {
		// Every third value is a string, 14 of the 40, and strings do not compare with the
		// integers around them.
		mixed.push_back(i % 3 == 0 ? Variant(String::from_int(i)) : Variant(40 - i));
	}
	Array before = mixed.duplicate();
	mixed.sort();
	ASSERT_EQ(mixed.size(), 40);
	for (int i = 0; i < before.size(); i++) {
		// No order can be expected here, so the test checks that each original value still occurs
		// as often as before.
		EXPECT_EQ(mixed.count(before[i]), before.count(before[i]));
	}
}

TEST(Array, ShuffleKeepsTheElements) {
	Array one = make_array({ 1 });
	one.shuffle();
	EXPECT_EQ(int(one[0]), 1);
	Array many;
	for (int i = 0; i < 50; i++) {
		many.push_back(i);
	}
	many.shuffle();
	int sum = 0;
	for (int i = 0; i < many.size(); i++) {
		sum += int(many[i]);
	}
	// A shuffle may produce any order, so only the sum of 0 to 49, which is 1225, is checked.
	EXPECT_EQ(sum, 49 * 50 / 2);
}

TEST(Array, Hash) {
	EXPECT_EQ(Array().hash(), 177573u);
	EXPECT_EQ(make_array({ 1, "x" }).hash(), make_array({ 1, "x" }).hash());
	// The hash starts at 177573 and takes in each element as hash * 33 + element hash, where a
	// small integer hashes to itself: 5859910 after the 1, then 193377032 after the 2. Order
	// therefore matters.
	EXPECT_EQ(make_array({ 1, 2 }).hash(), uint32_t((177573u * 33 + 1) * 33 + 2));
}

// Answers "less" by comparing two ints and "always" with true; every other
// method is missing.
class Comparer : public Object {
	OVCLASS(Comparer, Object);

public:
	int calls = 0;

	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		calls++;
		// Success is set first and replaced only when no branch below has returned, so an error
		// left over from an earlier call cannot survive.
		r_error.error = Variant::CallError::CALL_OK;
		if (p_method == StringName("less") && p_arg_count == 2) {
			return int(*p_args[0]) < int(*p_args[1]);
		}
		if (p_method == StringName("always")) {
			return true;
		}
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}
};

Array descending(int p_count) {
	Array array;
	for (int i = p_count; i > 0; i--) {
		array.push_back(i);
	}
	return array;
}

TEST(Array, SortCustom) {
	QuietReports quiet;
	ReportCapture capture;
	Comparer *comparer = memnew(Comparer);

	Array a = descending(40);
	a.sort_custom(comparer, "less");
	for (int i = 0; i < 40; i++) {
		EXPECT_EQ(int(a[i]), i + 1);
	}
	// The sorted array holds i + 1 at index i, so 10 sits at index 9 and the place after it is 10.
	EXPECT_EQ(a.bsearch_custom(10, comparer, "less", true), 9);
	EXPECT_EQ(a.bsearch_custom(10, comparer, "less", false), 10);
	EXPECT_EQ(capture.count(), 0u);

	// A missing method counts as not below: short arrays keep their order.
	Array short_array = descending(10);
	short_array.sort_custom(comparer, "missing");
	EXPECT_TRUE(Variant(short_array) == Variant(descending(10)));
	EXPECT_EQ(capture.count(), 0u);

	// Always below: short arrays are reversed silently, long ones report
	// and still hold the same elements.
	Array reversed = descending(10);
	reversed.sort_custom(comparer, "always");
	EXPECT_EQ(int(reversed[0]), 1);
	EXPECT_EQ(capture.count(), 0u);
	Array broken = descending(40);
	broken.sort_custom(comparer, "always");
	EXPECT_TRUE(capture.has_error("bad comparison function; sorting will be broken"));
	for (int i = 1; i <= 40; i++) {
		EXPECT_EQ(broken.count(i), 1);
	}

	// How many reports the broken comparison produced is not fixed, so the following checks count
	// from here.
	size_t before = capture.count();
	// A null comparer leaves the array unsorted but still returns it, so chained calls go on
	// working.
	EXPECT_EQ(&a.sort_custom(nullptr, "less"), &a);
	EXPECT_EQ(a.bsearch_custom(1, nullptr, "less"), 0);
	ASSERT_EQ(capture.count(), before + 2);
	EXPECT_EQ(capture.reports[before].function, "sort_custom");
	EXPECT_EQ(capture.reports[before].error, "Parameter \"p_obj\" is null.");
	EXPECT_EQ(capture.reports[before + 1].function, "bsearch_custom");
	memdelete(comparer);
}

Variant read_past_end(const Array &p_array) {
	// size() is the first index out of range. The array is const here, so this covers reading,
	// while the test also tries writing through operator[].
	return p_array.get(p_array.size());
}

TEST(ArrayDeathTest, OutOfRangeAccessIsFatal) {
	Array a = make_array({ 1 });
	// The statement runs in a child process, so the fatal error ends the child and the test goes
	// on.
	EXPECT_DEATH(read_past_end(a), "FATAL");
	EXPECT_DEATH(a[-1] = 2, "FATAL");
}

} // namespace
