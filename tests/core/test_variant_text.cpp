// The text form of values.

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/variant.h"

#include <gtest/gtest.h>

namespace {

// This is the String conversion for display, which differs from the parser's text form: strings
// have no quotes, booleans start with a capital, and 2.0 loses its point.
TEST(VariantText, Table) {
	PoolVector<String> texts;
	texts.push_back("a");
	texts.push_back("b");
	PoolVector<Vector2> points;
	points.push_back(Vector2(1, 2));
	PoolVector<int> ints;
	ints.push_back(-1);
	ints.push_back(2);
	PoolVector<real_t> reals;
	reals.push_back(0.5f);
	PoolVector<uint8_t> bytes;
	bytes.push_back(1);
	PoolVector<Color> colors;
	colors.push_back(Color());
	PoolVector<Vector3> vectors;
	vectors.push_back(Vector3(1, 2, 3));

	struct Case {
		Variant value;
		const char *text;
	};
	// Byte and colour arrays give just their type name, while the other pooled arrays list their
	// elements. 1e-7 comes out as 0 because it is smaller than the decimals that are kept.
	const Case cases[] = {
		{ Variant(), "Null" },
		{ true, "True" },
		{ false, "False" },
		{ -5, "-5" },
		{ 2.0, "2" },
		{ 0.1, "0.1" },
		{ 1e-7, "0" },
		{ "plain", "plain" },
		{ Vector2(1.5, 2), "(1.5, 2)" },
		{ Vector3(1, 2, 3), "(1, 2, 3)" },
		{ Rect2(1, 2, 3, 4), "(1, 2, 3, 4)" },
		{ Color(1, 0.5, 0, 1), "1,0.5,0,1" },
		{ Quat(), "(0, 0, 0, 1)" },
		{ Transform2D(), "((1, 0), (0, 1), (0, 0))" },
		{ Basis(), "((1, 0, 0), (0, 1, 0), (0, 0, 1))" },
		{ Transform(), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0" },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "1, 2, 3 - 4, 5, 6" },
		{ Plane(Vector3(0, 1, 0), 5), "0, 1, 0, 5" },
		{ NodePath("/root/a:b"), "/root/a:b" },
		{ RID(), "[RID]" },
		{ bytes, "[PoolByteArray]" },
		{ colors, "[PoolColorArray]" },
		{ texts, "[a, b]" },
		{ points, "[(1, 2)]" },
		{ vectors, "[(1, 2, 3)]" },
		{ ints, "[-1, 2]" },
		{ reals, "[0.5]" },
		{ Array(), "[]" },
		{ Dictionary(), "{}" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.value), c.text);
	}
}

TEST(VariantText, ContainersAndTheirRepeats) {
	Array self;
	self.push_back(1);
	self.push_back(self);
	EXPECT_EQ(String(Variant(self)), "[1, [...]]");
	// Ends the cycle, since an array that holds itself would never be freed.
	self.clear();

	// Every empty container has the same identity within one call.
	Array two_empty;
	two_empty.push_back(Array());
	two_empty.push_back(Array());
	EXPECT_EQ(String(Variant(two_empty)), "[[], [...]]");
	Array mixed_empty;
	mixed_empty.push_back(Array());
	mixed_empty.push_back(Dictionary());
	EXPECT_EQ(String(Variant(mixed_empty)), "[[], {...}]");

	Array inner;
	inner.push_back(7);
	Array twice;
	twice.push_back(inner);
	twice.push_back(inner);
	// A container is written out once per call, and a later meeting gives [...] even without a
	// cycle. Both elements here are the same array, so the second is cut short.
	EXPECT_EQ(String(Variant(twice)), "[[7], [...]]");

	Dictionary d;
	d[2] = "b";
	d[1] = "a";
	EXPECT_EQ(String(Variant(d)), "{1:a, 2:b}");
	Dictionary by_text;
	by_text[9] = 0;
	by_text[10] = 0;
	// Entries are ordered by the text of their keys and not by number: "10" comes before "9"
	// because '1' sorts before '9'.
	EXPECT_EQ(String(Variant(by_text)), "{10:0, 9:0}");

	Dictionary loop;
	loop["me"] = loop;
	EXPECT_EQ(String(Variant(loop)), "{me:{...}}");
	loop.clear();
}

} // namespace
