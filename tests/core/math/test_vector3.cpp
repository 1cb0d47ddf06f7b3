/*
 * Covers 3D vector behaviour at its edges: tiny lengths, tied axes, rotation about unusual axes,
 * interpolation, and the matrices built from vectors. Some rules differ from those of the 2D type,
 * so changes should not simply be carried across.
 */
#include "core/math/basis.h"
#include "core/math/vector3.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Vector3, NormalizeZeroesUnderflow) {
	EXPECT_EQ(Vector3().normalized(), Vector3());
	// The squared length underflows to 0 and the result is zero, whereas Vector2 returns such a
	// vector unchanged.
	EXPECT_EQ(Vector3(1e-30f, 0, 0).normalized(), Vector3());
	EXPECT_EQ(Vector3(0, 3, 4).normalized(), Vector3(0, 0.6f, 0.8f));
}

TEST(Vector3, AxisQueriesAndTies) {
	// On a tie, min_axis picks the last axis and max_axis the first.
	EXPECT_EQ(Vector3(1, 1, 1).min_axis(), 2);
	EXPECT_EQ(Vector3(1, 1, 1).max_axis(), 0);
	EXPECT_EQ(Vector3(2, 1, 1).min_axis(), 2);
	EXPECT_EQ(Vector3(1, 2, 2).max_axis(), 1);
}

TEST(Vector3, ApproximateEqualityStopsAtFirstMismatch) {
	EXPECT_TRUE(Vector3(100000, 0, 1).is_equal_approx(Vector3(100000.9f, 0.000009f, 1)));
	EXPECT_FALSE(Vector3(0, 0, 0).is_equal_approx(Vector3(0, 0, 0.00001f)));
	EXPECT_FALSE(Vector3(NAN, 0, 0).is_equal_approx(Vector3(NAN, 0, 0)));
}

TEST(Vector3, RotationUsesAxisUnnormalised) {
	Vector3 r = Vector3(1, 0, 0).rotated(Vector3(0, 0, 1), (real_t)(Math_PI / 2));
	EXPECT_TRUE(r.is_equal_approx(Vector3(0, 1, 0))) << r.x << " " << r.y;
	// A long axis scales instead of rotating: (1, 0, 0) about (2, 0, 0).
	Vector3 s = Vector3(1, 0, 0).rotated(Vector3(2, 0, 0), (real_t)(Math_PI / 2));
	// At a quarter turn the cosine is 0, leaving the squared axis component, 2 * 2 = 4. Callers
	// must pass a unit axis to get a pure rotation.
	EXPECT_NEAR(s.x, 4.0f, 1e-5f);
}

TEST(Vector3, SlerpKeepsLengthAndHandlesParallel) {
	Vector3 s = Vector3(1, 0, 0).slerp(Vector3(0, 2, 0), 0.5f);
	EXPECT_TRUE(s.is_equal_approx(Vector3((real_t)Math_SQRT12, (real_t)Math_SQRT12, 0)));
	Vector3 opposite = Vector3(1, 0, 0).slerp(Vector3(-1, 0, 0), 0.5f);
	// Opposite vectors have a zero cross product, so there is no axis; what remains is the vector
	// times cos(90 degrees).
	EXPECT_NEAR(opposite.length(), 0.0f, 1e-6f);
	EXPECT_EQ(Vector3(1, 0, 0).slerp(Vector3(3, 0, 0), 0.5f), Vector3(1, 0, 0));
}

TEST(Vector3, CubicInterpolationAndMatrices) {
	Vector3 a(1, 2, 3), b(-4, 5, 0), pre(0, 0, 0), post(9, 9, 9);
	EXPECT_EQ(a.cubic_interpolate(b, pre, post, 0), a);
	EXPECT_EQ(a.cubic_interpolate(b, pre, post, 1), b);
	Basis outer = Vector3(1, 2, 3).outer(Vector3(4, 5, 6));
	// Row i is component i of the receiver times the argument, so row 1 is 2 * (4, 5, 6).
	EXPECT_EQ(outer, Basis(4, 5, 6, 8, 10, 12, 12, 15, 18));
	EXPECT_EQ(Vector3(1, 2, 3).to_diagonal_matrix(), Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));
	EXPECT_EQ(Vector3(1.25f, 2.6f, 7).snapped(Vector3(0.5f, 1, 0)), Vector3(1.5f, 3, 7));
	EXPECT_TRUE(std::isinf(Vector3(0, 1, 1).inverse().x));
}

TEST(Vector3, Ordering) {
	EXPECT_TRUE(Vector3(1, 9, 9) < Vector3(2, 0, 0));
	EXPECT_TRUE(Vector3(1, 1, 0) < Vector3(1, 1, 1));
	EXPECT_FALSE(Vector3(1, 1, 1) < Vector3(1, 1, 1));
	EXPECT_TRUE(Vector3(1, 1, 1) <= Vector3(1, 1, 1));
}
