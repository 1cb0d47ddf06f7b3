// Text forms of the math types.

#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/ustring.h"

#include <gtest/gtest.h>

// Narrows each character to one byte, which is enough for the ASCII digits and punctuation
// expected here.
static std::string utf8(const String &p_str) {
	std::string out;
	for (int i = 0; i < p_str.length(); i++) {
		out += (char)p_str[i];
	}
	return out;
}

TEST(MathText, VectorsAndComposites) {
	EXPECT_EQ(utf8(String(Vector2(1, -2.5f))), "1, -2.5");
	// Whole numbers print without a decimal point, and negative zero keeps its sign.
	EXPECT_EQ(utf8(String(Vector3(0.25f, 3, -0.0f))), "0.25, 3, -0");
	EXPECT_EQ(utf8(String(Rect2(1, 2, 3, 4))), "1, 2, 3, 4");
	EXPECT_EQ(utf8(String(Quat(0, 0, 0, 1))), "0, 0, 0, 1");
	EXPECT_EQ(utf8(String(Plane(0, 1, 0, 5))), "0, 1, 0, 5");
	EXPECT_EQ(utf8(String(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)))), "1, 2, 3 - 4, 5, 6");
	EXPECT_EQ(utf8(String(Basis())), "1, 0, 0, 0, 1, 0, 0, 0, 1");
	EXPECT_EQ(utf8(String(Transform(Basis(), Vector3(7, 8, 9)))), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 7, 8, 9");
	// The nine basis values come out in the order the constructor takes them, then the origin
	// after " - ". The asymmetric matrix would expose a transposed order, which the identity
	// can't.
	EXPECT_EQ(utf8(String(Transform(Basis(2, 0.5f, 0, 0, 1, 0, -1, 0, 1), Vector3(1.5f, -2, 0)))), "2, 0.5, 0, 0, 1, 0, -1, 0, 1 - 1.5, -2, 0");
	// Single-precision values print through their widened double.
	EXPECT_EQ(utf8(String(Vector2(0.94f, 0.1f))), "0.94, 0.1");
}
