// The built-in methods of Array, Dictionary and the pooled arrays, called by
// name as scripts call them.

#include "core/class_db.h"
#include "core/object.h"
#include "core/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

// Calls built-in methods by name through Variant::call and compares the returned value, the
// container afterwards or the reports raised. The receiver is passed by reference, so edits land
// in the Variant the test holds, and the call itself is expected to give CALL_OK even where the
// arguments are bad. A refused argument therefore shows only in what ReportCapture collected and
// in the returned fallback value. array_of and numbers build the inputs, text_of turns results
// into comparable text, and CallComparer supplies the orders for the custom sorts and searches.
Variant call_method(Variant &p_self, const char *p_method, std::initializer_list<Variant> p_args) {
	// Eight slots limit the argument count, which the loop does not check; the longest lists in
	// these tests have four values, as in slice with a step and a deep flag.
	const Variant *args[8];
	int count = 0;
	for (const Variant &arg : p_args) {
		// Only addresses are stored. The values stay in the initializer list, which outlives the
		// call below.
		args[count++] = &arg;
	}
	Variant::CallError error;
	Variant result = p_self.call(p_method, args, count, error);
	// A failed expectation does not stop the test, so the caller still gets a result; the streamed
	// name tells which call went wrong.
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK) << p_method;
	return result;
}

Array array_of(std::initializer_list<Variant> p_values) {
	Array array;
	for (const Variant &value : p_values) {
		array.push_back(value);
	}
	return array;
}

// Counts up from 0, or down to 0 when p_descending is set: numbers(5, true) gives 4, 3, 2, 1, 0. A
// count of 0 gives an empty array.
Array numbers(int p_count, bool p_descending = false) {
	Array array;
	for (int i = 0; i < p_count; i++) {
		array.push_back(p_descending ? p_count - 1 - i : i);
	}
	return array;
}

// The std::string result copies the characters before the encoded temporary dies at the end of the
// statement; returning the raw pointer would leave it dangling.
std::string text_of(const Variant &p_value) {
	return String(p_value).encode_utf8().char_ptr();
}

// Compares by calling "less" (a < b), "always" (always true) or "reverse".
class CallComparer : public Object {
	OVCLASS(CallComparer, Object);

public:
	// Raised once for each comparison answered here, not for calls passed on to Object::call.
	// Sorting uses it to show that the comparer was consulted.
	int calls = 0;

	using Object::call;
	// Answers only two-argument calls under the three known names. Other calls go to the base
	// class, which is how the method "absent" in BrokenComparisons ends up missing.
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		if (p_arg_count == 2 && (p_method == StringName("less") || p_method == StringName("always") || p_method == StringName("reverse"))) {
			calls++;
			// Set here because the base class, which fills in r_error otherwise, is not reached on
			// this path.
			r_error.error = Variant::CallError::CALL_OK;
			// True for (a, b) as well as (b, a), and even for equal values, so this is no valid
			// ordering. BrokenComparisons depends on that.
			if (p_method == StringName("always")) {
				return true;
			}
			const bool less = int(*p_args[0]) < int(*p_args[1]);
			// "reverse" swaps the operands instead of negating "less": for 2 and 2 it must be
			// false, while a negation would give true and break the strict order.
			return p_method == StringName("less") ? less : int(*p_args[1]) < int(*p_args[0]);
		}
		return Object::call(p_method, p_args, p_arg_count, r_error);
	}
};

// Copying a Variant that holds an Array shares the array, so edits made through self must show in
// shared. The pooled arrays behave the other way, see EditingCopiesOnWrite.
TEST(VariantCallArray, EditingIsSeenByEveryHolder) {
	Variant self = Array();
	const Variant shared = self;
	call_method(self, "push_back", { 2 });
	call_method(self, "append", { 3 });
	call_method(self, "push_front", { 1 });
	// Position 3 equals the current size, which is allowed and appends the 4.
	call_method(self, "insert", { 3, 4 });
	EXPECT_EQ(text_of(shared), "[1, 2, 3, 4]");
	// remove takes a position, not a value: dropping position 0 leaves [2, 3, 4], which invert
	// turns into [4, 3, 2].
	call_method(self, "remove", { 0 });
	call_method(self, "invert", {});
	EXPECT_EQ(text_of(shared), "[4, 3, 2]");
	EXPECT_EQ(int(call_method(self, "pop_back", {})), 2);
	EXPECT_EQ(int(call_method(self, "pop_front", {})), 4);
	EXPECT_EQ(int(call_method(self, "size", {})), 1);
	// The remaining 3 keeps its place and the new slots hold Nil, which prints as Null.
	call_method(self, "resize", { 3 });
	EXPECT_EQ(text_of(shared), "[3, Null, Null]");
	call_method(self, "clear", {});
	EXPECT_TRUE(bool(call_method(self, "empty", {})));
	// Popping an empty array yields Nil and still counts as a successful call.
	EXPECT_EQ(call_method(self, "pop_back", {}).get_type(), Variant::NIL);
	EXPECT_EQ(call_method(self, "pop_front", {}).get_type(), Variant::NIL);
}

TEST(VariantCallArray, AppendArray) {
	Variant self = array_of({ 1, 2 });
	// Receiver and argument share one array here. The contents must be doubled once, not chased
	// while they grow.
	call_method(self, "append_array", { self });
	EXPECT_EQ(text_of(self), "[1, 2, 1, 2]");
	PoolIntArray pool;
	pool.push_back(7);
	// A pooled array converts to an Array and adds its 7, while the plain 5 in the next call
	// converts to no elements and adds nothing.
	call_method(self, "append_array", { pool });
	call_method(self, "append_array", { 5 });
	EXPECT_EQ(text_of(self), "[1, 2, 1, 2, 7]");
}

TEST(VariantCallArray, BadPositionsReportAndChangeNothing) {
	QuietReports quiet;
	ReportCapture capture;
	Variant self = array_of({ 1, 2 });
	call_method(self, "insert", { -1, 9 });
	EXPECT_EQ(capture.last().function, "insert");
	// The bound is size() + 1 because inserting at the end is legal: with two elements, positions
	// 0 to 2 are accepted and 3 is refused.
	EXPECT_EQ(capture.last().error, "Index p_pos = -1 is out of bounds (size() + 1 = 3).");
	call_method(self, "insert", { 3, 9 });
	call_method(self, "remove", { -1 });
	EXPECT_EQ(capture.last().function, "remove");
	EXPECT_EQ(capture.last().error, "Index p_index = -1 is out of bounds (size() = 2).");
	call_method(self, "resize", { -1 });
	// Two inserts, one remove and one resize were refused, with one report each.
	EXPECT_EQ(capture.count(), 4u);
	EXPECT_EQ(text_of(self), "[1, 2]");
	call_method(self, "insert", { 2, 3 });
	EXPECT_EQ(text_of(self), "[1, 2, 3]");

	Variant empty = Array();
	// Drops the four earlier reports so that the indices 0 and 1 below mean front and back.
	capture.reports.clear();
	EXPECT_EQ(call_method(empty, "front", {}).get_type(), Variant::NIL);
	EXPECT_EQ(call_method(empty, "back", {}).get_type(), Variant::NIL);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].function, "front");
	// The report quotes the failed condition as written in the implementation, so rewording that
	// check changes this text too.
	EXPECT_EQ(capture.reports[0].error, "Condition \"_p->array.size() == 0\" is true. Returned: Variant()");
	EXPECT_EQ(capture.reports[1].function, "back");
}

TEST(VariantCallArray, Searching) {
	// Integer 1 and real 1.0 are different values to the searches: counting 1 gives 2, and only
	// index 3 matches 1.0.
	Variant self = array_of({ 1, "x", 1, 1.0, 3 });
	struct Case {
		const char *method;
		std::initializer_list<Variant> args;
		Variant expected;
	};
	// find starts at its second argument and gives -1 for a start of -1 or one past the end. rfind
	// counts a negative start from the end, so -4 means index 1, and the search goes down to the 1
	// at index 0. Starts of 100 and -100 both fall back to the last element.
	const Case cases[] = {
		{ "find", { 1 }, 0 },
		{ "find", { 1, 1 }, 2 },
		{ "find", { 1, -1 }, -1 },
		{ "find", { 1, 9 }, -1 },
		{ "rfind", { 1 }, 2 },
		{ "rfind", { 3, 100 }, 4 },
		{ "rfind", { 3, -100 }, 4 },
		{ "rfind", { 1, -4 }, 0 },
		{ "find_last", { 1.0 }, 3 },
		{ "count", { 1 }, 2 },
		{ "has", { "x" }, true },
		{ "has", { 2 }, false },
		{ "front", {}, 1 },
		{ "back", {}, 3 },
	};
	for (const Case &c : cases) {
		const Variant result = call_method(self, c.method, c.args);
		EXPECT_TRUE(result == c.expected) << c.method << " gave " << text_of(result);
	}
	// erase removes by value and only the first match; the second 1 in the text is the real 1.0.
	call_method(self, "erase", { 1 });
	EXPECT_EQ(text_of(self), "[x, 1, 1, 3]");
}

TEST(VariantCallArray, HashIsUnsignedAndStructural) {
	Variant empty = Array();
	EXPECT_EQ(int64_t(call_method(empty, "hash", {})), 177573);
	// Two separate arrays with equal contents must hash alike, so the hash cannot depend on
	// identity.
	Variant a = array_of({ 1, "two", 3.5 });
	Variant b = array_of({ 1, "two", 3.5 });
	EXPECT_EQ(int64_t(call_method(a, "hash", {})), int64_t(call_method(b, "hash", {})));
	for (int i = 0; i < 20; i++) {
		Variant values = numbers(i * 7);
		// Arrays of 0 to 133 elements give varied hashes. One with its top bit set would turn
		// negative here if it were widened as a signed number.
		EXPECT_GE(int64_t(call_method(values, "hash", {})), 0);
		EXPECT_EQ(int64_t(call_method(values, "hash", {})), int64_t(values.hash()));
	}
}

TEST(VariantCallArray, OrderingQueries) {
	Variant sorted = array_of({ 1, 2, 2, 3 });
	// bsearch returns an insertion position: before the equal elements by default (1), after them
	// when the flag is false (3). An empty array therefore gives 0, not -1.
	EXPECT_EQ(int(call_method(sorted, "bsearch", { 2 })), 1);
	EXPECT_EQ(int(call_method(sorted, "bsearch", { 2, false })), 3);
	Variant empty = Array();
	EXPECT_EQ(int(call_method(empty, "bsearch", { 2 })), 0);
	EXPECT_EQ(int(call_method(empty, "bsearch", { 2, false })), 0);

	// Numbers and Strings have no common order, so max gives Nil instead of choosing one; an empty
	// array gives Nil as well.
	Variant mixed = array_of({ 1, "a" });
	EXPECT_EQ(call_method(mixed, "max", {}).get_type(), Variant::NIL);
	EXPECT_EQ(call_method(empty, "min", {}).get_type(), Variant::NIL);
	// On a tie the first element is kept, so the type of the result is INT, not REAL.
	Variant ties = array_of({ 2, 2.0 });
	EXPECT_EQ(call_method(ties, "max", {}).get_type(), Variant::INT);
	Variant values = array_of({ 3, 1.5, 7 });
	EXPECT_EQ(int(call_method(values, "max", {})), 7);
	EXPECT_EQ(double(call_method(values, "min", {})), 1.5);

	CallComparer comparer;
	EXPECT_EQ(int(call_method(sorted, "bsearch_custom", { 2, &comparer, "less" })), 1);
	EXPECT_EQ(int(call_method(sorted, "bsearch_custom", { 2, &comparer, "less", false })), 3);
	QuietReports quiet;
	ReportCapture capture;
	// A 5 is not an object, so the comparer counts as null: one report, and 0 is returned.
	EXPECT_EQ(int(call_method(sorted, "bsearch_custom", { 2, 5, "less" })), 0);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "bsearch_custom");
	EXPECT_EQ(capture.last().error, "Parameter \"p_obj\" is null.");
}

TEST(VariantCallArray, CopiesAndSlices) {
	Variant letters = array_of({ "a", "b", "c", "d", "e" });
	// Both ends are included, so 1 to 3 gives three elements. A negative step walks down from the
	// first position to the second.
	EXPECT_EQ(text_of(call_method(letters, "slice", { 1, 3 })), "[b, c, d]");
	EXPECT_EQ(text_of(call_method(letters, "slice", { 3, 1, -1 })), "[d, c, b]");
	EXPECT_EQ(text_of(call_method(letters, "slice", { 0, 4, 2 })), "[a, c, e]");

	Array inner = array_of({ 1 });
	Variant outer = array_of({ inner });
	// The plain duplicate copies only the outer array and goes on sharing inner; the deep one
	// copies inner as it is now, before the append below.
	Array shallow = call_method(outer, "duplicate", {});
	Array deep = call_method(outer, "duplicate", { true });
	inner.push_back(2);
	EXPECT_EQ(text_of(shallow), "[[1, 2]]");
	EXPECT_EQ(text_of(deep), "[[1]]");
	// Taken between the two appends, so the deep slice keeps [1, 2] and misses the 3.
	Array deep_slice = call_method(outer, "slice", { 0, 0, 1, true });
	inner.push_back(3);
	EXPECT_EQ(text_of(deep_slice), "[[1, 2]]");

	QuietReports quiet;
	ReportCapture capture;
	// A step of 0 would never reach the end, so it is refused and the still empty result is
	// returned.
	EXPECT_EQ(text_of(call_method(letters, "slice", { 0, 4, 0 })), "[]");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"p_step == 0\" is true. Returned: new_arr");
}

TEST(VariantCallArray, Sorting) {
	Variant mixed = array_of({ "b", 3, "a", 1, 2.5 });
	call_method(mixed, "sort", {});
	// Numbers order among numbers, Strings among Strings.
	const Array sorted = mixed;
	// -1 means no number seen yet. Strings are skipped, so they may stand before, between or after
	// the numbers.
	int last_number_index = -1;
	for (int i = 0; i < sorted.size(); i++) {
		if (sorted[i].get_type() != Variant::STRING) {
			if (last_number_index >= 0) {
				EXPECT_LT(double(sorted[last_number_index]), double(sorted[i]));
			}
			last_number_index = i;
		}
	}

	Variant many = numbers(100, true);
	call_method(many, "sort", {});
	EXPECT_TRUE(many == Variant(numbers(100)));

	CallComparer comparer;
	Variant custom = numbers(50);
	call_method(custom, "sort_custom", { &comparer, "reverse" });
	EXPECT_TRUE(custom == Variant(numbers(50, true)));
	// Without this check, a sort that never asked the comparer would go unnoticed.
	EXPECT_GT(comparer.calls, 0);

	// The shuffled order is random, so only the size is checked at once; sorting again shows that
	// no value was lost or doubled.
	call_method(custom, "shuffle", {});
	EXPECT_EQ(Array(custom).size(), 50);
	call_method(custom, "sort", {});
	EXPECT_TRUE(custom == Variant(numbers(50)));
}

TEST(VariantCallArray, BrokenComparisons) {
	CallComparer comparer;
	{
		// A missing method counts as not before: short arrays keep their
		// order, long ones are rearranged, and nothing is reported.
		ReportCapture capture;
		Variant short_array = numbers(10, true);
		call_method(short_array, "sort_custom", { &comparer, "absent" });
		EXPECT_TRUE(short_array == Variant(numbers(10, true)));
		Variant long_array = numbers(40, true);
		call_method(long_array, "sort_custom", { &comparer, "absent" });
		// Forty elements count as long here. Their final order is left open, and only the number
		// of elements is checked.
		EXPECT_EQ(Array(long_array).size(), 40);
		EXPECT_EQ(capture.count(), 0u);
	}
	{
		// Always "before": ten elements are reversed without a report.
		ReportCapture capture;
		Variant short_array = numbers(10);
		call_method(short_array, "sort_custom", { &comparer, "always" });
		EXPECT_TRUE(short_array == Variant(numbers(10, true)));
		EXPECT_EQ(capture.count(), 0u);
	}
	// Placed after the two blocks above because from here on the calls are meant to report.
	QuietReports quiet;
	ReportCapture capture;
	Variant long_array = numbers(40);
	call_method(long_array, "sort_custom", { &comparer, "always" });
	EXPECT_EQ(Array(long_array).size(), 40);
	EXPECT_TRUE(capture.has_error("bad comparison function; sorting will be broken"));

	// The broken sort may have reported more than once, so its reports are cleared before exactly
	// one is expected.
	capture.reports.clear();
	Variant unchanged = numbers(5, true);
	call_method(unchanged, "sort_custom", { Variant(), "less" });
	EXPECT_TRUE(unchanged == Variant(numbers(5, true)));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "sort_custom");
}

TEST(VariantCallArray, FreedObjectsCountAsNoObject) {
	QuietReports quiet;
	ReportCapture capture;
	CallComparer *comparer = memnew(CallComparer);
	// Made while the object still exists; after memdelete the Variant refers to an object that is
	// gone. The sort must notice this and treat it like Nil, leaving the array alone.
	const Variant stale = comparer;
	memdelete(comparer);
	Variant values = numbers(5, true);
	call_method(values, "sort_custom", { stale, "less" });
	EXPECT_TRUE(values == Variant(numbers(5, true)));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Parameter \"p_obj\" is null.");
}

TEST(VariantCallArray, Registration) {
	List<MethodDescriptor> methods;
	Variant(Array()).get_method_list(&methods);
	EXPECT_EQ(methods.size(), 31);
	int mutating = 0;
	for (const List<MethodDescriptor>::Element *e = methods.front(); e; e = e->next()) {
		// A missing METHOD_FLAG_CONST marks a mutating method. A change to the table of array
		// methods must be matched in the two counts.
		if (!(e->get().flags & METHOD_FLAG_CONST)) {
			mutating++;
		}
	}
	EXPECT_EQ(mutating, 15);
	bool has_return = false;
	// NIL together with has_return means a value of any type is returned; NIL alone would mean no
	// value.
	EXPECT_EQ(Variant::get_builtin_method_return_type(Variant::ARRAY, "pop_back", &has_return), Variant::NIL);
	EXPECT_TRUE(has_return);
	// Only the optional arguments appear: begin and end are required, the step is 1 by default and
	// the deep flag is a bool.
	const Vector<Variant> slice_defaults = Variant::get_builtin_method_defaults(Variant::ARRAY, "slice");
	ASSERT_EQ(slice_defaults.size(), 2);
	EXPECT_EQ(int(slice_defaults[0]), 1);
	EXPECT_EQ(slice_defaults[1].get_type(), Variant::BOOL);
}

TEST(VariantCallDictionary, LookupAndEditing) {
	Dictionary dictionary;
	dictionary[1] = "int";
	// Keys of different types stay apart, so 1 and 1.0 make two entries.
	dictionary[1.0] = "float";
	// NaN is not equal to itself in ordinary comparison, yet as a key it must be found again.
	dictionary[NAN] = "nan";
	Variant self = dictionary;
	EXPECT_EQ(int(call_method(self, "size", {})), 3);
	EXPECT_EQ(text_of(call_method(self, "get", { 1.0 })), "float");
	EXPECT_EQ(text_of(call_method(self, "get", { NAN })), "nan");
	EXPECT_EQ(call_method(self, "get", { "absent" }).get_type(), Variant::NIL);
	EXPECT_EQ(int(call_method(self, "get", { "absent", 5 })), 5);
	EXPECT_FALSE(bool(call_method(self, "has", { "absent" })));
	// Failed lookups must not add entries, unlike the index operator used to fill the dictionary.
	EXPECT_EQ(int(call_method(self, "size", {})), 3);

	EXPECT_TRUE(bool(call_method(self, "has_all", { array_of({ 1, 1.0 }) })));
	EXPECT_FALSE(bool(call_method(self, "has_all", { array_of({ 1, 2 }) })));
	// An empty list of keys is contained in any dictionary, even an empty one.
	EXPECT_TRUE(bool(call_method(self, "has_all", { Array() })));
	Variant empty = Dictionary();
	EXPECT_TRUE(bool(call_method(empty, "has_all", { Array() })));

	EXPECT_TRUE(bool(call_method(self, "erase", { 1.0 })));
	EXPECT_FALSE(bool(call_method(self, "erase", { 1.0 })));
	EXPECT_EQ(text_of(call_method(self, "keys", {})), "[1, nan]");
	// An erased key that is set again goes to the end and does not return to its old place.
	dictionary[1.0] = "again";
	EXPECT_EQ(text_of(call_method(self, "values", {})), "[int, nan, again]");
	call_method(self, "clear", {});
	EXPECT_TRUE(bool(call_method(self, "empty", {})));
	EXPECT_EQ(dictionary.size(), 0);
}

TEST(VariantCallDictionary, HashFollowsInsertionOrder) {
	Variant empty = Dictionary();
	// The hash of an empty dictionary is the bare starting value used in the sum below.
	EXPECT_EQ(int64_t(call_method(empty, "hash", {})), 177591);
	Dictionary a, b;
	a[1] = 2;
	a[3] = 4;
	b[3] = 4;
	b[1] = 2;
	Variant va = a, vb = b;
	const int64_t hash_a = call_method(va, "hash", {});
	// Each key and then its value is folded in as hash * 33 + x, in the order 1, 2, 3, 4. The
	// unsigned arithmetic wraps at 32 bits before it is widened. The other dictionary folds in 3,
	// 4, 1, 2 and so differs, although its entries are the same.
	EXPECT_EQ(hash_a, int64_t(((((177591u * 33 + 1) * 33 + 2) * 33 + 3) * 33) + 4));
	EXPECT_NE(hash_a, int64_t(call_method(vb, "hash", {})));
}

TEST(VariantCallDictionary, Duplicate) {
	Array nested = array_of({ 1 });
	Dictionary key;
	Dictionary dictionary;
	// A container serves both as key and as value, because duplicate treats the two differently.
	dictionary[key] = nested;
	Variant self = dictionary;
	Dictionary shallow = call_method(self, "duplicate", {});
	Dictionary deep = call_method(self, "duplicate", { true });
	nested.push_back(2);
	EXPECT_EQ(text_of(shallow.values()), "[[1, 2]]");
	EXPECT_EQ(text_of(deep.values()), "[[1]]");
	// Keys are copied, never duplicated: the same shared dictionary.
	EXPECT_TRUE(deep.has(key));
}

TEST(VariantCallDictionary, Registration) {
	List<MethodDescriptor> methods;
	Variant(Dictionary()).get_method_list(&methods);
	EXPECT_EQ(methods.size(), 11);
	const Vector<Variant> defaults = Variant::get_builtin_method_defaults(Variant::DICTIONARY, "get");
	ASSERT_EQ(defaults.size(), 1);
	EXPECT_EQ(defaults[0].get_type(), Variant::NIL);
}

TEST(VariantCallPoolArrays, ConversionsOfTheElements) {
	Variant ints = PoolIntArray();
	// Only the low 32 bits are kept, which leaves 5. The text "12" is parsed and 2.9 loses its
	// fraction.
	call_method(ints, "push_back", { int64_t(0x100000005LL) });
	call_method(ints, "push_back", { "12" });
	call_method(ints, "append", { 2.9 });
	EXPECT_EQ(text_of(ints), "[5, 12, 2]");

	Variant strings = PoolStringArray();
	call_method(strings, "push_back", { 7 });
	EXPECT_EQ(text_of(strings), "[7]");

	Variant vectors3 = PoolVector3Array();
	call_method(vectors3, "push_back", { Vector2(1, 2) });
	EXPECT_EQ(PoolVector3Array(vectors3)[0], Vector3(1, 2, 0));
	Variant vectors2 = PoolVector2Array();
	// set needs an existing element, so the array is resized first. The z of the Vector3 is
	// dropped.
	call_method(vectors2, "resize", { 1 });
	call_method(vectors2, "set", { 0, Vector3(3, 4, 5) });
	EXPECT_EQ(PoolVector2Array(vectors2)[0], Vector2(3, 4));

	Variant colors = PoolColorArray();
	call_method(colors, "push_back", { "#ff0000" });
	// As an integer the colour is read as red, green, blue, alpha from the top byte down: 00, ff,
	// 00, ff is opaque green.
	call_method(colors, "push_back", { int64_t(0x00ff00ff) });
	EXPECT_EQ(PoolColorArray(colors)[0], Color(1, 0, 0, 1));
	EXPECT_EQ(PoolColorArray(colors)[1], Color(0, 1, 0, 1));
}

TEST(VariantCallPoolArrays, GrowthGivesNeutralElements) {
	Variant colors = PoolColorArray();
	call_method(colors, "resize", { 2 });
	// New colours are opaque black, with alpha 1, not all zeros.
	EXPECT_EQ(PoolColorArray(colors)[1], Color(0, 0, 0, 1));
	Variant vectors = PoolVector3Array();
	call_method(vectors, "resize", { 2 });
	EXPECT_EQ(PoolVector3Array(vectors)[1], Vector3());
	Variant strings = PoolStringArray();
	call_method(strings, "resize", { 2 });
	EXPECT_EQ(PoolStringArray(strings)[1], String());
	Variant ints = PoolIntArray();
	call_method(ints, "resize", { 300 });
	const PoolIntArray grown = ints;
	for (int i = 0; i < grown.size(); i++) {
		// Stops at the first wrong element, so a failure is not repeated up to 300 times.
		ASSERT_EQ(grown[i], 0);
	}
	Variant reals = PoolRealArray();
	call_method(reals, "resize", { 0 });
	EXPECT_TRUE(bool(call_method(reals, "empty", {})));
}

TEST(VariantCallPoolArrays, EditingCopiesOnWrite) {
	PoolRealArray values;
	values.push_back(1);
	values.push_back(2);
	Variant self = values;
	// Unlike an Array, a pooled array separates on the first write, so shared must stay [1, 2]
	// throughout.
	const Variant shared = self;
	call_method(self, "push_back", { 3 });
	EXPECT_EQ(text_of(shared), "[1, 2]");
	// insert returns 0 on success and, further down, 31 for a position out of range.
	EXPECT_EQ(int(call_method(self, "insert", { 3, 4 })), 0);
	// [1, 2, 3, 4] becomes [4, 3, 2, 1], and removing position 0 leaves [3, 2, 1].
	call_method(self, "invert", {});
	call_method(self, "remove", { 0 });
	EXPECT_EQ(text_of(self), "[3, 2, 1]");
	call_method(self, "append_array", { self });
	EXPECT_EQ(text_of(self), "[3, 2, 1, 3, 2, 1]");
	call_method(self, "append_array", { array_of({ 9, "8" }) });
	EXPECT_EQ(text_of(self), "[3, 2, 1, 3, 2, 1, 9, 8]");
	EXPECT_EQ(int(call_method(self, "size", {})), 8);
	EXPECT_EQ(text_of(shared), "[1, 2]");

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(int(call_method(self, "insert", { -1, 0 })), 31);
	EXPECT_EQ(int(call_method(self, "insert", { 9, 0 })), 31);
	EXPECT_EQ(capture.last().error, "Index p_pos = 9 is out of bounds (s + 1 = 9).");
	call_method(self, "remove", { -1 });
	EXPECT_EQ(capture.last().error, "Index p_index = -1 is out of bounds (s = 8).");
	// set has the bound size(), not size() + 1: position 8 is refused here, though insert would
	// accept it.
	call_method(self, "set", { 8, 0 });
	EXPECT_EQ(capture.last().error, "Index p_index = 8 is out of bounds (size() = 8).");
	EXPECT_EQ(int(call_method(self, "size", {})), 8);
}

TEST(VariantCallPoolArrays, Join) {
	PoolStringArray parts;
	parts.push_back("a");
	parts.push_back("b");
	parts.push_back("c");
	Variant self = parts;
	EXPECT_EQ(text_of(call_method(self, "join", { ", " })), "a, b, c");
	EXPECT_EQ(text_of(call_method(self, "join", { "" })), "abc");
	Variant empty = PoolStringArray();
	EXPECT_EQ(text_of(call_method(empty, "join", { "," })), "");

	// Preset to true so that the expected false proves the lookup wrote it. The flag is false
	// although the type is STRING, so both must be read together.
	bool has_return = true;
	EXPECT_EQ(Variant::get_builtin_method_return_type(Variant::POOL_STRING_ARRAY, "join", &has_return), Variant::STRING);
	EXPECT_FALSE(has_return);
	const Variant::Type pools[] = { Variant::POOL_INT_ARRAY, Variant::POOL_REAL_ARRAY, Variant::POOL_STRING_ARRAY, Variant::POOL_VECTOR2_ARRAY, Variant::POOL_VECTOR3_ARRAY, Variant::POOL_COLOR_ARRAY, Variant::POOL_BYTE_ARRAY };
	// Matched to pools by index; a type moved in one list must move in the other.
	const int counts[] = { 10, 10, 11, 10, 10, 10, 16 };
	for (int i = 0; i < 7; i++) {
		List<MethodDescriptor> methods;
		Variant::CallError error;
		Variant::construct(pools[i], nullptr, 0, error).get_method_list(&methods);
		EXPECT_EQ(methods.size(), counts[i]) << pools[i];
		for (const List<MethodDescriptor>::Element *e = methods.front(); e; e = e->next()) {
			// The flag is set even on push_back and other editing methods, so for pooled arrays it
			// does not mean that the receiver stays unchanged.
			EXPECT_TRUE(e->get().flags & METHOD_FLAG_CONST) << e->get().name.encode_utf8().char_ptr();
		}
	}
}

} // namespace
