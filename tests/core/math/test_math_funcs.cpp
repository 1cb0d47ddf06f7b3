/*
 * Pins the results of the scalar helpers in Math with literal inputs and outputs, mostly at
 * borders: zero steps, empty ranges, negative divisors and integer extremes. Results that can be
 * held exactly are compared exactly; decimal fractions get a small tolerance. Negative zero is
 * checked through its sign bit, because it compares equal to zero. The tests share one global
 * random generator, so the test that uses it seeds it first.
 */
#include "core/math/math_funcs.h"

#include "test_utils.h"

#include <climits>
#include <gtest/gtest.h>

TEST(MathFuncs, EaseCurve) {
	EXPECT_DOUBLE_EQ(Math::ease(0.5, -2.0), 0.5);
	// A negative curve eases in and out, mirrored about x = 0.5: (0.25 * 2)^2 / 2 = 0.125.
	EXPECT_DOUBLE_EQ(Math::ease(0.25, -2.0), 0.125);
	EXPECT_DOUBLE_EQ(Math::ease(0.5, 2.0), 0.25);
	// Curves between 0 and 1 flip the power: 1 - (1 - 0.5)^(1 / 0.5) = 0.75.
	EXPECT_DOUBLE_EQ(Math::ease(0.5, 0.5), 0.75);
	for (double x : { -1.0, 0.0, 0.3, 1.0, 2.0 }) {
		EXPECT_EQ(Math::ease(x, 0.0), 0.0);
	}
	// Outside [0, 1] the input is clamped first.
	EXPECT_DOUBLE_EQ(Math::ease(-3.0, 2.0), 0.0);
	EXPECT_DOUBLE_EQ(Math::ease(3.0, 2.0), 1.0);
}

TEST(MathFuncs, SnapToStep) {
	EXPECT_NEAR(Math::snap_to_step(1.26, 0.1), 1.3, 1e-12);
	EXPECT_EQ(Math::snap_to_step(1.26, 0.0), 1.26);
	// Halves snap upwards, not away from zero: floor(-1.25 / 0.5 + 0.5) = -2, and -2 * 0.5 = -1.
	EXPECT_EQ(Math::snap_to_step(-1.25, 0.5), -1.0);
}

TEST(MathFuncs, StepDecimals) {
	struct Case {
		double step;
		int decimals;
		int range_decimals;
	};
	// The two functions part on zero, negative and tiny steps, where the range form answers 16.
	// The count follows the size of the fraction, not its digits, so 0.25 gives 1.
	const Case cases[] = {
		{ 1.0, 0, 0 },
		{ 0.0, 0, 16 },
		{ 0.1, 1, 1 },
		{ 0.25, 1, 1 },
		{ 0.05, 2, 2 },
		{ 0.001, 3, 3 },
		{ 2.5, 1, 1 },
		{ -0.01, 2, 16 },
		{ 1e-14, 0, 16 },
		{ 1e12 + 0.5, 1, 1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Math::step_decimals(c.step), c.decimals) << c.step;
		EXPECT_EQ(Math::range_step_decimals(c.step), c.range_decimals) << c.step;
	}
}

TEST(MathFuncs, IsEqualApprox) {
	EXPECT_TRUE(Math::is_equal_approx(0.0f, 0.000009f));
	// The comparison is strict, and the tolerance never falls below 0.00001, so a difference of
	// exactly that much fails.
	EXPECT_FALSE(Math::is_equal_approx(0.0f, 0.00001f));
	EXPECT_TRUE(Math::is_equal_approx(100000.0f, 100000.9f));
	EXPECT_FALSE(Math::is_equal_approx(0.5f, 0.500011f));
	EXPECT_FALSE(Math::is_equal_approx(NAN, NAN));
	// The tolerance comes from the first argument.
	EXPECT_TRUE(Math::is_equal_approx(1000000.0f, 1000009.0f));
	EXPECT_FALSE(Math::is_equal_approx(1.0f, 1000009.0f));
}

TEST(MathFuncs, PosmodAndWrap) {
	EXPECT_EQ(Math::posmod(-1, 3), 2);
	EXPECT_EQ(Math::posmod(-7, 3), 2);
	// The result takes the divisor's sign: 7 % -3 is 1, and 1 + -3 = -2.
	EXPECT_EQ(Math::posmod(7, -3), -2);
	EXPECT_EQ(Math::fposmod(-1.0, 3.0), 2.0);
	EXPECT_EQ(Math::fposmod(-1.5, 1.0), 0.5);
	// fmod(-2, 1) is -0.0, so the sign has to be cleared from the result.
	EXPECT_FALSE(std::signbit(Math::fposmod(-2.0, 1.0)));
	EXPECT_EQ(Math::wrapi(-1, 0, 3), 2);
	// An empty range answers its minimum.
	EXPECT_EQ(Math::wrapi(5, 2, 2), 2);
	EXPECT_EQ(Math::wrapi(7, 3, 6), 4);
	EXPECT_EQ(Math::wrapf(1.5, 1.0, 1.0), 1.0);
	EXPECT_EQ(Math::wrapf(-0.5, 0.0, 1.0), 0.5);
}

TEST(MathFuncs, PosmodAndWrapNeverTrap) {
	// Zero divisors and remainder overflows answer a value instead of
	// stopping the program.
	EXPECT_EQ(Math::posmod(5, 0), 0);
	// The true remainder is 0, but the built-in % overflows here because the quotient 2^31 doesn't
	// fit.
	EXPECT_EQ(Math::posmod(INT32_MIN, -1), 0);
	EXPECT_EQ(Math::posmod(INT64_MIN, -1), 0);
	EXPECT_EQ(Math::abs((int64_t)INT64_MIN), INT64_MIN);
	EXPECT_EQ(Math::abs((int32_t)-5), 5);
	EXPECT_EQ(Math::wrapi(INT64_MIN, 0, -1), 0);
	EXPECT_EQ(Math::wrapi(INT64_MIN, INT64_MIN, INT64_MAX), INT64_MIN);
	// The width of this range, 2^64 - 1, doesn't fit in int64_t. The maximum is exclusive, so it
	// wraps to the minimum.
	int64_t w = Math::wrapi(INT64_MAX, INT64_MIN, INT64_MAX);
	EXPECT_EQ(w, INT64_MIN);
	// The range 2^63 itself wraps; the maximum still maps to the minimum.
	EXPECT_EQ(Math::wrapi(INT64_MAX, -1, INT64_MAX), -1);
	EXPECT_EQ(Math::wrapi(INT64_MAX - 1, -1, INT64_MAX), INT64_MAX - 1);
}

TEST(MathFuncs, RoundHalfAwayFromZero) {
	EXPECT_EQ(Math::round(-2.5), -3.0);
	EXPECT_EQ(Math::round(2.5), 3.0);
	EXPECT_TRUE(std::signbit(Math::round(-0.4)));
}

TEST(MathFuncs, LargerPrime) {
	EXPECT_EQ(Math::larger_prime(0), 5u);
	// Strictly larger: a prime from the table moves on to the next entry.
	EXPECT_EQ(Math::larger_prime(5), 13u);
	EXPECT_EQ(Math::larger_prime(1610612740), 1610612741u);

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(Math::larger_prime(1610612741), 0u);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"primes[idx] == 0\" is true. Returned: 0");
	EXPECT_EQ(capture.last().function, "larger_prime");
	EXPECT_EQ(capture.last().file, "core/math/math_funcs");
}

TEST(MathFuncs, RandFromSeed) {
	uint64_t seed = 5;
	EXPECT_EQ(Math::rand_from_seed(&seed), 3066015881u);
	EXPECT_EQ(seed, 5043351203278607731ULL);
	uint64_t again = 5;
	Math::rand_from_seed(&again);
	EXPECT_EQ(again, seed);
}

TEST(MathFuncs, GlobalGeneratorSeeding) {
	Math::seed(0);
	EXPECT_EQ(Math::rand(), 881477183u);
	EXPECT_EQ(Math::rand(), 1327520283u);
	Math::seed(0);
	EXPECT_EQ(Math::rand(), 881477183u);
	for (int i = 0; i < 100; i++) {
		// Both ends count as valid results.
		double r = Math::random(-2.0, 3.0);
		EXPECT_GE(r, -2.0);
		EXPECT_LE(r, 3.0);
	}
}
