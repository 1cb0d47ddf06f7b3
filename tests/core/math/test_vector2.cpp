/*
 * Pins the numeric edge cases of the float vector and its integer counterpart: underflow, NaN,
 * negative zero, rounding ties, and degenerate lengths or directions. Many comparisons are exact,
 * so reordering arithmetic in the vector code can fail them even when the formula is
 * mathematically the same.
 */
#include "core/math/vector2.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

TEST(Vector2, NormalizeKeepsZeroAndTinyVectors) {
	EXPECT_EQ(Vector2(0, 0).normalized(), Vector2(0, 0));
	EXPECT_EQ(Vector2(3, 4).normalized(), Vector2(0.6f, 0.8f));
	// The squares underflow to 0, so the vector is returned as it is.
	EXPECT_EQ(Vector2(1e-30f, 0).normalized(), Vector2(1e-30f, 0));
	// The tolerance applies to the squared length: 0.9996 squared is about 0.9992 and passes,
	// 0.999 squared is about 0.998 and does not.
	EXPECT_TRUE(Vector2(0.9996f, 0).is_normalized());
	EXPECT_FALSE(Vector2(0.999f, 0).is_normalized());
}

TEST(Vector2, ApproximateEqualityIsRelativeToReceiver) {
	EXPECT_TRUE(Vector2(0, 0).is_equal_approx(Vector2(0.000009f, 0)));
	EXPECT_FALSE(Vector2(0, 0).is_equal_approx(Vector2(0.00001f, 0)));
	// The tolerance is 0.00001 times the receiver's component, here 1, but never below 0.00001, as
	// the next check shows.
	EXPECT_TRUE(Vector2(100000, 0).is_equal_approx(Vector2(100000.9f, 0)));
	EXPECT_FALSE(Vector2(0.5f, 0).is_equal_approx(Vector2(0.500011f, 0)));
	EXPECT_FALSE(Vector2(NAN, 0).is_equal_approx(Vector2(NAN, 0)));
}

TEST(Vector2, RoundingAndSnapping) {
	EXPECT_EQ(Vector2(-2.5f, 2.5f).round(), Vector2(-3, 3));
	Vector2 r = Vector2(-0.4f, 0.4f).round();
	// Rounding keeps the sign of zero, which an equality check could not reveal.
	EXPECT_TRUE(std::signbit(r.x));
	EXPECT_EQ(r.y, 0.0f);
	// Adding 0.5 to 0.49999997 in float gives exactly 1, so rounding that way would wrongly return
	// 1.
	EXPECT_EQ(Vector2(0.49999997f, -0.5f).round(), Vector2(0, -1));
	EXPECT_EQ(Vector2(1.25f, 7).snapped(Vector2(0.5f, 0)), Vector2(1.5f, 7));
	// As floats, 0.35 / 0.1 falls just below 3.5, so y snaps down to 0.3. A zero step, as above,
	// leaves the component alone.
	EXPECT_EQ(Vector2(-1.25f, 0.35f).snapped(Vector2(0.5f, 0.1f)), Vector2(-1.0f, 0.3f));
	EXPECT_EQ(Vector2(-1.5f, 2.5f).floor(), Vector2(-2, 2));
	EXPECT_EQ(Vector2(16777217.0f, -0.5f).floor(), Vector2(16777217.0f, -1));
}

TEST(Vector2, CubicInterpolationHitsEndpoints) {
	Vector2 a(1, 2), b(4, -3), pre(-2, 0), post(7, 7);
	EXPECT_EQ(a.cubic_interpolate(b, pre, post, 0), a);
	EXPECT_EQ(a.cubic_interpolate(b, pre, post, 1), b);
	Vector2 mid = a.cubic_interpolate(b, pre, post, 0.5f);
	// The terms are 2a, b - pre, 2pre - 5a + 4b - post and 3a - pre - 3b + post; the last two
	// vanish here, leaving 2.5.
	EXPECT_FLOAT_EQ(mid.x, 0.5f * (2 + 6 * 0.5f + (-4 - 5 + 16 - 7) * 0.25f + (3 + 2 - 12 + 7) * 0.125f));
}

TEST(Vector2, DirectionalHelpers) {
	EXPECT_EQ(Vector2(1, 2).tangent(), Vector2(2, -1));
	EXPECT_EQ(Vector2(0, -0.0f).sign(), Vector2(1, 1));
	EXPECT_EQ(Vector2(3, 4).clamped(10), Vector2(3, 4));
	EXPECT_EQ(Vector2(3, 4).clamped(2), Vector2(1.2f, 1.6f));
	// A length of 5 exceeds -2, so the vector is scaled by -2 / 5 and flips.
	EXPECT_EQ(Vector2(3, 4).clamped(-2), Vector2(-1.2f, -1.6f));
	EXPECT_EQ(Vector2(0, 0).move_toward(Vector2(3, 4), 10), Vector2(3, 4));
	Vector2 away = Vector2(0, 0).move_toward(Vector2(3, 4), -5);
	EXPECT_TRUE(away.is_equal_approx(Vector2(-3, -4)));
	Vector2 s = Vector2(2, 0).slerp(Vector2(0, 5), 0.5f);
	// The receiver's length is kept, whatever the length of the target.
	EXPECT_NEAR(s.length(), 2.0f, 1e-5f);
	EXPECT_NEAR(s.angle(), Math_PI / 4, 1e-6);
	Vector2 rot = Vector2(1, 0).rotated((real_t)(Math_PI / 2));
	EXPECT_NEAR(rot.x, 0.0f, 1e-6f);
	EXPECT_NEAR(rot.y, 1.0f, 1e-6f);
	EXPECT_EQ(Vector2(-1.5f, -0.0f).posmod(1), Vector2(0.5f, 0));
	Vector2 pm = Vector2(-0.0f, 3).posmodv(Vector2(1, -2));
	EXPECT_FALSE(std::signbit(pm.x));
	// The remainder takes the divisor's sign: 3 mod -2 leaves 1, and 1 - 2 = -1.
	EXPECT_EQ(pm, Vector2(0, -1));
	EXPECT_TRUE(std::isnan(Vector2(1, 1).project(Vector2(0, 0)).x));
}

TEST(Vector2, OrderingAndDistance) {
	EXPECT_TRUE(Vector2(1, 5) < Vector2(2, 0));
	EXPECT_TRUE(Vector2(1, 0) < Vector2(1, 1));
	EXPECT_FALSE(Vector2(1, 1) < Vector2(1, 1));
	EXPECT_EQ(Vector2(1, 1).distance_to(Vector2(4, 5)), 5.0f);
	EXPECT_EQ(Vector2(1, 1).distance_squared_to(Vector2(4, 5)), 25.0f);
}

TEST(Point2i, AdditionWrapsAround) {
	// Overflow is defined to wrap here, unlike plain signed addition.
	EXPECT_EQ(Point2i(INT32_MAX, 0) + Point2i(1, 0), Point2i(INT32_MIN, 0));
	EXPECT_EQ(Point2i(Vector2(-2.7f, 3.9f)), Point2i(-2, 3));
	EXPECT_TRUE(Point2i(1, 9) < Point2i(2, 0));
}
