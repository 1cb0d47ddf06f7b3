// The element an iteration state stands for.

#include "core/math/transform.h"
#include "core/object.h"
#include "core/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Iterates by calling "_iter_get" with the state, doubling it.
class IterDoubler : public Object {
	OVCLASS(IterDoubler, Object);

public:
	using Object::call;
	// Answers "_iter_get" only with exactly one argument, the state. Other calls go on to
	// Object::call, which keeps the behaviour of a plain object.
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		if (p_method == StringName("_iter_get") && p_arg_count == 1) {
			r_error.error = Variant::CallError::CALL_OK;
			// Doubling proves that the element came from this method: a state handed back
			// unchanged would give 21 instead of 42.
			return int(*p_args[0]) * 2;
		}
		return Object::call(p_method, p_args, p_arg_count, r_error);
	}
};

TEST(VariantIterGet, ElementsByType) {
	PoolByteArray bytes;
	bytes.push_back(200);
	PoolRealArray reals;
	reals.push_back(0.1f);
	PoolVector2Array vectors;
	vectors.push_back(Vector2(1, 2));
	Array array;
	array.push_back("first");
	struct Case {
		Variant container;
		Variant state;
		Variant expected;
	};
	// For numbers, a Vector3 range and a Dictionary the state is itself the element; the empty
	// dictionary shows that the key is not looked up. The others use it as an index. The real pool
	// stores single precision, so its element equals double(0.1f) and not 0.1.
	const Case cases[] = {
		{ "abc", 1, "b" },
		{ 5, 3, 3 },
		{ 2.5, 1, 1 },
		{ Vector3(0, 10, 2), 4, 4 },
		{ Dictionary(), "key", "key" },
		{ array, 0, "first" },
		{ bytes, 0, 200 },
		{ reals, 0, double(0.1f) },
		{ vectors, 0, Vector2(1, 2) },
	};
	for (const Case &c : cases) {
		bool valid = false;
		const Variant element = c.container.iter_get(c.state, valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(element.get_type(), c.expected.get_type());
		EXPECT_TRUE(element == c.expected) << String(element).encode_utf8().char_ptr();
	}
}

TEST(VariantIterGet, ValuesThatDoNotIterate) {
	const Variant values[] = { Variant(), Variant(true), Variant(Transform()), Variant(Color()), Variant(NodePath("a")), Variant(static_cast<Object *>(nullptr)) };
	for (const Variant &value : values) {
		// Starts as true so that the refusal has to be written by the call; the test above starts
		// from false for the opposite reason.
		bool valid = true;
		EXPECT_EQ(value.iter_get(0, valid).get_type(), Variant::NIL);
		EXPECT_FALSE(valid);
	}
}

TEST(VariantIterGet, ObjectsAnswerThroughTheirMethod) {
	IterDoubler doubler;
	bool valid = false;
	EXPECT_EQ(int(Variant(&doubler).iter_get(21, valid)), 42);
	EXPECT_TRUE(valid);

	Object plain;
	// valid is still true from the doubler, so the check below proves that the call clears it.
	EXPECT_EQ(Variant(&plain).iter_get(21, valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
}

TEST(VariantIterGet, StatesOutsideTheContainerReportWithoutReadingOutside) {
	QuietReports quiet;
	ReportCapture capture;
	PoolIntArray ints;
	ints.push_back(4);
	Array array;
	bool valid = false;
	// A numeric pool gives 0 for a state past its end and an Array gives NIL, with one report
	// each.
	EXPECT_EQ(int(Variant(ints).iter_get(3, valid)), 0);
	EXPECT_EQ(Variant(array).iter_get(0, valid).get_type(), Variant::NIL);
	EXPECT_EQ(capture.count(), 2u);
	// Comes after the count, so the test does not settle whether text reports; it fixes only the
	// empty result.
	EXPECT_EQ(String(Variant("abc").iter_get(7, valid)), "");
}

} // namespace
