/*
 * Checks Variant::evaluate, mostly through tables of operator, operands and expected result. The
 * helper eval puts a marker text into the result before the call; expect_result and expect_invalid
 * then check both the valid flag and what became of that marker. A separate test runs every
 * operator over all pairs of one sample per type and compares the number of accepted pairs, so a
 * pair added or removed by mistake shows up even if no table names it. The rest covers aliasing of
 * result and operand, containers, names and text formatting.
 */
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/variant.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Evaluation {
	Variant result;
	bool valid = false;
};

// The right operand defaults to NIL for unary operators. The result starts as the text
// "untouched", so a caller can tell a refused operation that wrote nothing from one that cleared
// or replaced the result.
Evaluation eval(Variant::Operator p_op, const Variant &p_a, const Variant &p_b = Variant()) {
	Evaluation e;
	e.result = "untouched";
	Variant::evaluate(p_op, p_a, p_b, e.result, e.valid);
	return e;
}

// Expects a valid result of the same type that is equal to the expected one.
void expect_result(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, const Variant &p_expected) {
	Evaluation e = eval(p_op, p_a, p_b);
	// The table tests run many rows through this one line, so the trace names the operator and
	// both types to show which row failed.
	SCOPED_TRACE(String(Variant::get_operator_name(p_op) + " " + Variant::get_type_name(p_a.get_type()) + " " + Variant::get_type_name(p_b.get_type())).encode_utf8().char_ptr());
	EXPECT_TRUE(e.valid);
	// The type is checked apart from the value, so a row also fixes whether a result is an int or
	// a real, as in 7 / 2 giving the int 3 and 7.0 / 2 the real 3.5.
	EXPECT_EQ(e.result.get_type(), p_expected.get_type());
	EXPECT_TRUE(e.result == p_expected) << String(e.result).encode_utf8().char_ptr();
}

// Expects the pair refused with the result left as it was.
void expect_invalid(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	Evaluation e = eval(p_op, p_a, p_b);
	SCOPED_TRACE(String(Variant::get_operator_name(p_op) + " " + Variant::get_type_name(p_a.get_type()) + " " + Variant::get_type_name(p_b.get_type())).encode_utf8().char_ptr());
	EXPECT_FALSE(e.valid);
	// This does not suit operators that write a result even when they fail: OP_IN writes false and
	// a failed text format writes its message. Those cases call eval directly.
	EXPECT_TRUE(e.result == Variant("untouched"));
}

// One value of every type, none of them its type's zero.
Vector<Variant> sample_values() {
	Vector<Variant> values;
	Array array;
	array.push_back(1);
	Dictionary dictionary;
	dictionary[1] = 2;
	PoolByteArray bytes;
	bytes.push_back(1);
	PoolIntArray ints;
	ints.push_back(1);
	PoolRealArray reals;
	reals.push_back(1);
	PoolStringArray strings;
	strings.push_back("a");
	PoolVector2Array vectors2;
	vectors2.push_back(Vector2(1, 2));
	PoolVector3Array vectors3;
	vectors3.push_back(Vector3(1, 2, 3));
	PoolColorArray colors;
	colors.push_back(Color(1, 0, 0));
	values.push_back(Variant());
	values.push_back(true);
	// The values matter as right operands, not just their types: 2 is neither zero nor outside the
	// shift range, so integer division, modulo and shifts accept it.
	values.push_back(2);
	values.push_back(2.5);
	// A format that takes any one value, so that "%" accepts every right side.
	values.push_back("%s");
	values.push_back(Vector2(1, 2));
	values.push_back(Rect2(1, 2, 3, 4));
	values.push_back(Vector3(1, 2, 3));
	values.push_back(Transform2D(1, 0, 0, 1, 5, 6));
	values.push_back(Plane(0, 1, 0, 2));
	values.push_back(Quat(0, 0, 0, 1));
	values.push_back(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	values.push_back(Basis());
	values.push_back(Transform());
	values.push_back(Color(0.5, 0.5, 0.5));
	values.push_back(NodePath("a/b"));
	values.push_back(RID());
	// The cast selects the object type for the null pointer; the sample must count as OBJECT, not
	// NIL.
	values.push_back(Variant((Object *)nullptr));
	values.push_back(dictionary);
	values.push_back(array);
	values.push_back(bytes);
	values.push_back(ints);
	values.push_back(reals);
	values.push_back(strings);
	values.push_back(vectors2);
	values.push_back(vectors3);
	values.push_back(colors);
	return values;
}

} // namespace

TEST(VariantOp, ValidPairCountsPerOperator) {
	// 27 x 27 pairs per operator; the table must accept exactly these many.
	const int expected[Variant::OP_MAX] = { 83, 83, 19, 10, 19, 10, 18, 8, 26, 14, 189, 162, 28, 729, 1, 1, 1, 1, 1, 27, 729, 729, 729, 729, 92 };
	Vector<Variant> values = sample_values();
	// The counts hold only if there is one sample per type, so a new Variant type stops the test
	// here until it has a sample.
	ASSERT_EQ(values.size(), int(Variant::VARIANT_MAX));
	for (int op = 0; op < Variant::OP_MAX; op++) {
		int valid_count = 0;
		for (int i = 0; i < values.size(); i++) {
			for (int j = 0; j < values.size(); j++) {
				Variant result;
				// Reset for each pair, so an accepted pair cannot make the next one count.
				bool valid = false;
				Variant::evaluate(Variant::Operator(op), values[i], values[j], result, valid);
				valid_count += valid ? 1 : 0;
			}
		}
		EXPECT_EQ(valid_count, expected[op]) << Variant::get_operator_name(Variant::Operator(op)).encode_utf8().char_ptr();
	}
}

TEST(VariantOp, ComparisonTable) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case {
		Variant::Operator op;
		Variant a;
		Variant b;
		bool expected;
	};
	Array one_and_text;
	one_and_text.push_back(1);
	one_and_text.push_back("t");
	// A second array with equal contents, so that equality has to come from comparing elements and
	// not from sharing one array.
	Array one_and_text_again;
	one_and_text_again.push_back(1);
	one_and_text_again.push_back("t");
	// Inside arrays the element types count: [1] and [1.0] differ, although 1 and 1.0 compared
	// directly are equal.
	Array one_float;
	one_float.push_back(1.0);
	Array one;
	one.push_back(1);
	Array one_two;
	one_two.push_back(1);
	one_two.push_back(2);
	// Vectors are ordered by their first differing component, so (1,9) is less than (2,0). In the
	// (nan,5) and (nan,9) row the NaN decides; reaching y would give true. A null object equals
	// NIL but the number 0 does not. The logical operators work on truth values: 1 xor 2 is false
	// because both count as true, and an empty array or text counts as false.
	const Case cases[] = {
		{ Variant::OP_EQUAL, 1, 1.0, true },
		{ Variant::OP_EQUAL, 1.0, 1, true },
		{ Variant::OP_LESS, 2, 2.5, true },
		{ Variant::OP_GREATER_EQUAL, 3, 3.0, true },
		{ Variant::OP_EQUAL, nan, nan, false },
		{ Variant::OP_NOT_EQUAL, nan, nan, true },
		{ Variant::OP_LESS, nan, 1.0, false },
		{ Variant::OP_GREATER_EQUAL, nan, 1.0, false },
		{ Variant::OP_EQUAL, Vector2(nan, 0), Vector2(nan, 0), false },
		{ Variant::OP_EQUAL, Variant(), Variant(), true },
		{ Variant::OP_EQUAL, Variant(), 0, false },
		{ Variant::OP_EQUAL, 0, Variant(), false },
		{ Variant::OP_EQUAL, Variant((Object *)nullptr), Variant(), true },
		{ Variant::OP_EQUAL, Variant(), Variant((Object *)nullptr), true },
		{ Variant::OP_EQUAL, one_and_text, one_and_text_again, true },
		{ Variant::OP_EQUAL, one, one_float, false },
		{ Variant::OP_EQUAL, one_two, one, false },
		{ Variant::OP_EQUAL, "abc", NodePath("abc"), true },
		{ Variant::OP_EQUAL, NodePath("abc"), "abc", true },
		{ Variant::OP_GREATER, "b", NodePath("a"), true },
		{ Variant::OP_LESS, "ab", "abc", true },
		{ Variant::OP_LESS, "abc", "abd", true },
		{ Variant::OP_GREATER_EQUAL, "b", "b", true },
		{ Variant::OP_GREATER, "b", "b", false },
		{ Variant::OP_LESS, Vector2(1, 9), Vector2(2, 0), true },
		{ Variant::OP_LESS_EQUAL, Vector2(1, 0), Vector2(1, 0), true },
		{ Variant::OP_LESS_EQUAL, Vector2(1, 1), Vector2(1, 0), false },
		{ Variant::OP_GREATER, Vector3(1, 2, 3), Vector3(1, 2, 2), true },
		{ Variant::OP_GREATER_EQUAL, Vector3(1, 2, 2), Vector3(1, 2, 2), true },
		{ Variant::OP_LESS, Vector2(nan, 5), Vector2(nan, 9), false },
		{ Variant::OP_LESS, false, true, true },
		{ Variant::OP_GREATER, true, false, true },
		{ Variant::OP_LESS, 9223372036854775807LL, 9223372036854775806LL, false },
		{ Variant::OP_NOT, "", Variant(), true },
		{ Variant::OP_AND, Array(), 5, false },
		{ Variant::OP_OR, 0, Vector2(0, 1), true },
		{ Variant::OP_XOR, 1, 2, false },
		{ Variant::OP_XOR, 0, 2, true },
	};
	for (const Case &c : cases) {
		expect_result(c.op, c.a, c.b, c.expected);
	}
}

TEST(VariantOp, IdentityComparisons) {
	Dictionary first;
	first["k"] = 1;
	Dictionary second;
	second["k"] = 1;
	Variant held = first;
	// Copying a Variant shares the dictionary, so held and copy are the same one. first and second
	// have equal contents but are separate, and for dictionaries that makes them unequal.
	Variant copy = held;
	expect_result(Variant::OP_EQUAL, first, second, false);
	expect_result(Variant::OP_EQUAL, held, copy, true);
	expect_result(Variant::OP_NOT_EQUAL, held, copy, false);
}

TEST(VariantOp, InvalidPairsLeaveTheResult) {
	expect_invalid(Variant::OP_EQUAL, true, 1);
	// Booleans can be compared with less and greater, but the forms that include equality are
	// refused.
	expect_invalid(Variant::OP_LESS_EQUAL, false, true);
	expect_invalid(Variant::OP_LESS, Transform(), Transform());
	// Order matters: a text may stand left of a path in comparison and addition, but a path may
	// not stand left of a text.
	expect_invalid(Variant::OP_LESS, NodePath("a"), "b");
	expect_invalid(Variant::OP_ADD, Vector2(1, 1), 1);
	// The scale has to be a real on the right: a Quat times 2.0 is accepted in the arithmetic
	// table, while an int, or a real on the left, is not.
	expect_invalid(Variant::OP_MULTIPLY, Quat(), 2);
	expect_invalid(Variant::OP_MULTIPLY, 2.0, Quat());
	expect_invalid(Variant::OP_MULTIPLY, Vector3(), Basis());
	expect_invalid(Variant::OP_DIVIDE, Quat(), 2);
	expect_invalid(Variant::OP_MODULE, 7.5, 2);
	// Valid shift counts run from 0 to 63. In C++ a shift of a 64-bit value by 64 or by a negative
	// count is undefined, so these must be refused before the shift is done.
	expect_invalid(Variant::OP_SHIFT_LEFT, 1, 64);
	expect_invalid(Variant::OP_SHIFT_LEFT, 1, -1);
	expect_invalid(Variant::OP_SHIFT_RIGHT, 1, 64);
	expect_invalid(Variant::OP_POSITIVE, Color(), Variant());
	expect_invalid(Variant::OP_ADD, NodePath("a"), "b");
	expect_invalid(Variant::OP_ADD, PoolIntArray(), PoolRealArray());
	expect_invalid(Variant::OP_ADD, Array(), PoolIntArray());
	// Integer division has no result for these.
	expect_invalid(Variant::OP_DIVIDE, 1, 0);
	expect_invalid(Variant::OP_MODULE, 1, 0);
	// The quotient would be 2^63, one more than the largest 64-bit integer. C++ leaves both this
	// division and its remainder undefined, and some processors trap on them, so the divisor -1
	// needs its own check beside zero.
	expect_invalid(Variant::OP_DIVIDE, std::numeric_limits<int64_t>::min(), -1);
	expect_invalid(Variant::OP_MODULE, std::numeric_limits<int64_t>::min(), -1);
}

TEST(VariantOp, ArithmeticTable) {
	const int64_t int_min = std::numeric_limits<int64_t>::min();
	const int64_t int_max = std::numeric_limits<int64_t>::max();
	struct Case {
		Variant::Operator op;
		Variant a;
		Variant b;
		Variant expected;
	};
	// Integer results wrap in 64 bits: int_max * 2 is 2^64 - 2, which reads as -2. Division
	// truncates towards zero and the remainder takes the sign of the left operand, so -7 / 2 is -3
	// with remainder -1. Negating a colour gives 1 - c for each component, alpha included, and
	// scaling one does not clamp, so an alpha of 2 is kept. Quat(0, 1, 0, 0) is a half turn about
	// y, which sends (1,0,0) to (-1,0,0).
	const Case cases[] = {
		{ Variant::OP_DIVIDE, 7, 2, 3 },
		{ Variant::OP_DIVIDE, -7, 2, -3 },
		{ Variant::OP_MODULE, -7, 2, -1 },
		{ Variant::OP_MODULE, 7, -2, 1 },
		{ Variant::OP_DIVIDE, 7.0, 2, 3.5 },
		{ Variant::OP_DIVIDE, 1, 0.0, std::numeric_limits<double>::infinity() },
		{ Variant::OP_ADD, int_max, 1, int_min },
		{ Variant::OP_SUBTRACT, int_min, 1, int_max },
		{ Variant::OP_MULTIPLY, int_max, 2, -2 },
		{ Variant::OP_NEGATE, int_min, Variant(), int_min },
		{ Variant::OP_SHIFT_LEFT, 1, 63, int_min },
		{ Variant::OP_SHIFT_RIGHT, -8, 1, -4 },
		{ Variant::OP_BIT_AND, 12, 10, 8 },
		{ Variant::OP_BIT_OR, 12, 10, 14 },
		{ Variant::OP_BIT_XOR, 12, 10, 6 },
		{ Variant::OP_BIT_NEGATE, 0, "ignored", -1 },
		{ Variant::OP_ADD, 1, 0.5, 1.5 },
		{ Variant::OP_SUBTRACT, 0.5, 1, -0.5 },
		{ Variant::OP_MULTIPLY, 2, Vector2(1.5, 2), Vector2(3, 4) },
		{ Variant::OP_MULTIPLY, Vector2(1, 2), Vector2(3, 4), Vector2(3, 8) },
		{ Variant::OP_MULTIPLY, Vector3(1, 2, 3), 2.0, Vector3(2, 4, 6) },
		{ Variant::OP_DIVIDE, Vector3(2, 4, 6), 2, Vector3(1, 2, 3) },
		{ Variant::OP_ADD, Quat(1, 2, 3, 4), Quat(1, 1, 1, 1), Quat(2, 3, 4, 5) },
		{ Variant::OP_MULTIPLY, Quat(0, 0, 0, 1), Vector3(1, 2, 3), Vector3(1, 2, 3) },
		{ Variant::OP_MULTIPLY, Quat(0, 1, 0, 0), Vector3(1, 0, 0), Vector3(-1, 0, 0) },
		{ Variant::OP_MULTIPLY, Quat(1, 2, 3, 4), 2.0, Quat(2, 4, 6, 8) },
		{ Variant::OP_DIVIDE, Quat(2, 4, 6, 8), 2.0, Quat(1, 2, 3, 4) },
		{ Variant::OP_MULTIPLY, Transform2D(1, 0, 0, 1, 5, 6), Vector2(1, 2), Vector2(6, 8) },
		{ Variant::OP_MULTIPLY, Transform(Basis(), Vector3(1, 2, 3)), Vector3(1, 1, 1), Vector3(2, 3, 4) },
		{ Variant::OP_MULTIPLY, Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), Vector3(1, 1, 1), Vector3(2, 3, 4) },
		{ Variant::OP_NEGATE, Color(1, 0.25, 0, 1), Variant(), Color(0, 0.75, 1, 0) },
		{ Variant::OP_MULTIPLY, Color(0.5, 0.5, 0.5, 1), 2, Color(1, 1, 1, 2) },
		{ Variant::OP_SUBTRACT, Color(1, 1, 1, 1), Color(0.5, 0.5, 0.5, 0.5), Color(0.5, 0.5, 0.5, 0.5) },
		{ Variant::OP_NEGATE, Plane(1, 2, 3, 4), Variant(), Plane(-1, -2, -3, -4) },
		{ Variant::OP_POSITIVE, Vector3(1, 2, 3), 5, Vector3(1, 2, 3) },
		{ Variant::OP_ADD, "ab", "cd", "abcd" },
		{ Variant::OP_ADD, "x", NodePath("/root/A:pos"), "x/root/A:pos" },
		{ Variant::OP_STRING_CONCAT, 1, "a", "1a" },
		{ Variant::OP_STRING_CONCAT, Variant(), Vector2(1, 2), "Null(1, 2)" },
	};
	for (const Case &c : cases) {
		expect_result(c.op, c.a, c.b, c.expected);
	}
}

TEST(VariantOp, MatrixProductsCompose) {
	Transform2D moved(1, 0, 0, 1, 5, 6);
	Transform2D scaled(2, 0, 0, 2, 0, 0);
	Evaluation e = eval(Variant::OP_MULTIPLY, moved, scaled);
	ASSERT_TRUE(e.valid);
	// The point (1,1) is scaled to (2,2) and then moved by (5,6) to (7,8). The other order would
	// give (12,14).
	Transform2D composed = e.result;
	// The left transform is applied after the right one.
	EXPECT_TRUE(composed.xform(Vector2(1, 1)) == Vector2(7, 8));

	// Chosen so that the order of the factors shows: the first entry of a * b is 1*1 + 2*3 = 7,
	// while b * a would start with 1.
	Basis a(1, 2, 0, 0, 1, 0, 0, 0, 1);
	Basis b(1, 0, 0, 3, 1, 0, 0, 0, 1);
	e = eval(Variant::OP_MULTIPLY, a, b);
	ASSERT_TRUE(e.valid);
	Basis product = e.result;
	EXPECT_TRUE(product == Basis(7, 2, 0, 3, 1, 0, 0, 0, 1));
}

TEST(VariantOp, OperatorOutsideTheSetIsInvalid) {
	expect_invalid(Variant::OP_MAX, 1, 2);
	// The cast forms a value below the first operator, so the range check has to cover both ends
	// and not just OP_MAX.
	expect_invalid(Variant::Operator(-1), 1, 2);
}

TEST(VariantOp, ResultMayBeAnOperand) {
	Variant value = "ab";
	bool valid = false;
	// The same variable is left operand and result, so the sum must be complete before the result
	// is written. Clearing the result first would lose "ab".
	Variant::evaluate(Variant::OP_ADD, value, Variant("cd"), value, valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(value == Variant("abcd"));

	Variant number = 5;
	// Here the right operand is the result: 7 - 5 = 2 is right only if number is read before it is
	// overwritten.
	Variant::evaluate(Variant::OP_SUBTRACT, Variant(7), number, number, valid);
	EXPECT_TRUE(number == Variant(2));
}

TEST(VariantOp, ContainerAddition) {
	Array a;
	a.push_back(1);
	a.push_back(2);
	Array b;
	b.push_back(3);
	Evaluation e = eval(Variant::OP_ADD, a, b);
	ASSERT_TRUE(e.valid);
	Array sum = e.result;
	ASSERT_EQ(sum.size(), 3);
	EXPECT_TRUE(sum[2] == Variant(3));
	EXPECT_EQ(a.size(), 2);
	EXPECT_EQ(b.size(), 1);
	// Arrays share their contents when copied, so writing to the sum and looking at the source
	// shows that addition built a new array instead of extending the left one.
	sum[0] = 10;
	EXPECT_TRUE(a[0] == Variant(1));

	PoolIntArray pa;
	pa.push_back(1);
	PoolIntArray pb;
	pb.push_back(2);
	pb.push_back(3);
	// Pools of the same type join in order, and the unchanged sizes below show that neither
	// operand was appended to.
	e = eval(Variant::OP_ADD, pa, pb);
	ASSERT_TRUE(e.valid);
	PoolIntArray joined = e.result;
	ASSERT_EQ(joined.size(), 3);
	EXPECT_EQ(joined[0], 1);
	EXPECT_EQ(joined[2], 3);
	EXPECT_EQ(pa.size(), 1);
	EXPECT_EQ(pb.size(), 2);
}

TEST(VariantOp, Membership) {
	Array one_float;
	one_float.push_back(1.0);
	Array one;
	one.push_back(1);
	Array nil;
	nil.push_back(Variant());
	Dictionary dictionary;
	dictionary["key"] = 1;
	PoolByteArray bytes;
	bytes.push_back(3);
	PoolByteArray zero_byte;
	zero_byte.push_back(0);
	PoolRealArray reals;
	reals.push_back(1.5);
	PoolStringArray strings;
	strings.push_back("s");
	PoolVector3Array vectors;
	vectors.push_back(Vector3(1, 2, 3));
	struct Case {
		Variant a;
		Variant b;
		bool expected;
	};
	// 1 is found in [1.0] across number types, but true is not found in [1]. For a byte pool the
	// value is truncated, so 3.7 matches 3, yet it is not wrapped: 256 does not match 0. A
	// dictionary is searched by key. Empty text is not contained in other text, and a null object
	// on the right is a valid question with the answer false.
	const Case cases[] = {
		{ 1, one_float, true },
		{ true, one, false },
		{ Variant(), nil, true },
		{ 1, Array(), false },
		{ "key", dictionary, true },
		{ "other", dictionary, false },
		{ "", "abc", false },
		{ "abc", "abc", true },
		{ "bc", "abc", true },
		{ "a", "", false },
		{ 3.7, bytes, true },
		{ 256, zero_byte, false },
		{ 1.5, reals, true },
		{ "s", strings, true },
		{ Vector3(1, 2, 3), vectors, true },
		{ 1, Variant((Object *)nullptr), false },
		{ 1, PoolIntArray(), false },
	};
	for (const Case &c : cases) {
		expect_result(Variant::OP_IN, c.a, c.b, c.expected);
	}

	// An unknown pair writes false, unlike every other operator.
	Evaluation e = eval(Variant::OP_IN, 1, "abc");
	EXPECT_FALSE(e.valid);
	EXPECT_TRUE(e.result == Variant(false));
	// Text and an int pool are an unknown pair, unlike an int and an empty int pool, which is a
	// valid pair whose answer is false.
	e = eval(Variant::OP_IN, "s", PoolIntArray());
	EXPECT_FALSE(e.valid);
	EXPECT_TRUE(e.result == Variant(false));
}

TEST(VariantOp, OperatorNames) {
	EXPECT_EQ(Variant::get_operator_name(Variant::OP_NEGATE), String("- (negation)"));
	EXPECT_EQ(Variant::get_operator_name(Variant::OP_BIT_OR), String("|"));
	EXPECT_EQ(Variant::get_operator_name(Variant::OP_IN), String("in"));

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(Variant::get_operator_name(Variant::OP_MAX), String());
	EXPECT_EQ(Variant::get_operator_name(Variant::Operator(-1)), String());
	// Fatal, because the lines below index the reports; going on with an empty list would read
	// outside it.
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].function, "get_operator_name");
	EXPECT_EQ(capture.reports[0].file, "core/variant_op");
	// The message contains the number of operators, so adding one changes this text as well as the
	// list of pair counts.
	EXPECT_EQ(capture.reports[0].error, "Index p_op = 25 is out of bounds (OP_MAX = 25).");
}

TEST(VariantOp, StringFormat) {
	expect_result(Variant::OP_MODULE, "n=%d", 3, "n=3");
	Array values;
	values.push_back(1);
	values.push_back(2);
	// There are two values but one placeholder. The format fails, and its message takes the place
	// of the result instead of leaving it untouched.
	Evaluation e = eval(Variant::OP_MODULE, "%d", values);
	EXPECT_FALSE(e.valid);
	EXPECT_TRUE(e.result == Variant("not all arguments converted during string formatting"));
	// A single Array value gives its elements as the values.
	Array inner;
	inner.push_back(7);
	expect_result(Variant::OP_MODULE, "%d", inner, "7");
}
