/*
 * Pins the exact output of the 32-bit generator and the values derived from it. Fixed seeds make
 * the expected draws repeatable, and several tests run two generators in step so that one predicts
 * the other. That works only while both consume the same number of draws in the same order.
 * Changing how many draws a method takes therefore breaks these tests even if its values remain
 * well distributed.
 */
#include "core/math/random_pcg.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Pcg32Generator, DefaultStateAndSequence) {
	Pcg32Generator rng;
	EXPECT_EQ(rng.get_state(), 0xa81d966e14d85c11ULL);
	EXPECT_EQ(rng.get_seed(), PCG_DEFAULT_SEED);
	EXPECT_EQ(rng.draw(), 3161026589u);
	EXPECT_EQ(rng.draw(), 2668139190u);
	EXPECT_EQ(rng.draw(), 4134715227u);
}

TEST(Pcg32Generator, SeedAndStateRoundTrip) {
	Pcg32Generator a, b;
	a.seed(0);
	b.seed(0);
	EXPECT_EQ(a.get_seed(), 0u);
	EXPECT_EQ(a.draw(), 881477183u);
	// Taken after one draw, so this is the state from which the three expected values below are
	// produced.
	uint64_t started = a.get_state();
	EXPECT_EQ(b.draw(), 881477183u);
	// After a draw the seed reads as the state that draw started from.
	Pcg32Generator c;
	c.seed(0);
	uint64_t before = c.get_state();
	c.draw();
	EXPECT_EQ(c.get_seed(), before);

	// A braced list is evaluated from left to right, so the three draws are stored in sequence
	// order.
	uint32_t expected[3] = { a.draw(), a.draw(), a.draw() };
	Pcg32Generator d;
	d.set_state(started);
	d.seed(0);
	// Seeding replaced the state set two lines above, so it has to be set again to bring d to the
	// saved position.
	d.set_state(started);
	for (uint32_t e : expected) {
		EXPECT_EQ(d.draw(), e);
	}
}

TEST(Pcg32Generator, UniformRanges) {
	Pcg32Generator rng;
	rng.seed(1234);
	for (int i = 0; i < 2000; i++) {
		float f = rng.randf();
		EXPECT_GE(f, 0.0f);
		EXPECT_LE(f, 1.0f);
		double d = rng.randd();
		EXPECT_GE(d, 0.0);
		EXPECT_LE(d, 1.0);
	}
	EXPECT_EQ(rng.randf_range(2.5f, 2.5f), 2.5f);
}

TEST(Pcg32Generator, RandiRangeEitherOrder) {
	Pcg32Generator forward, backward;
	forward.seed(99);
	backward.seed(99);
	bool seen[6] = {};
	for (int i = 0; i < 500; i++) {
		int32_t f = forward.randi_range(1, 5);
		int32_t b = backward.randi_range(5, 1);
		EXPECT_EQ(f, b);
		// These two checks must stop the test on failure, since f indexes seen in the next step.
		// The array has six slots so that 1 to 5 can be used directly.
		ASSERT_GE(f, 1);
		ASSERT_LE(f, 5);
		seen[f] = true;
	}
	for (int v = 1; v <= 5; v++) {
		EXPECT_TRUE(seen[v]) << v;
	}
	EXPECT_EQ(forward.randi_range(7, 7), 7);
	EXPECT_EQ(forward.randi_range(-3, -3), -3);
	int32_t n = forward.randi_range(-10, -8);
	EXPECT_GE(n, -10);
	EXPECT_LE(n, -8);
}

TEST(Pcg32Generator, RandiRangeFullWidthIsRawDraw) {
	Pcg32Generator a, b;
	a.seed(7);
	b.seed(7);
	// The width is 2^32, which wraps to 0 in 32 bits, so no modulo can be taken. One draw is used
	// in either bound order.
	EXPECT_EQ(a.randi_range(INT32_MIN, INT32_MAX), (int32_t)b.draw());
	EXPECT_EQ(a.randi_range(INT32_MAX, INT32_MIN), (int32_t)b.draw());
}

TEST(Pcg32Generator, RandfnIsFiniteAndCentred) {
	Pcg32Generator rng;
	rng.seed(5);
	EXPECT_EQ(rng.randfn(3.0f, 0.0f), 3.0f);
	double sum = 0;
	for (int i = 0; i < 4000; i++) {
		float v = rng.randfn(10.0f, 2.0f);
		ASSERT_TRUE(std::isfinite(v));
		sum += v;
	}
	// The standard error of the mean is 2 / sqrt(4000), about 0.03, so 0.2 leaves a wide margin.
	EXPECT_NEAR(sum / 4000, 10.0, 0.2);
}

TEST(Pcg32Generator, RandfnSkipsZeroDraw) {
	// From this state the first draws run 0x26fedfbe7640483e -> ... -> 0, so
	// u1 takes two non-zero draws and u2 would start from the state whose
	// draw is 0, making randf answer 0 and the logarithm infinite.
	const uint64_t two_before_zero = 0x26fedfbe7640483eULL;
	ASSERT_EQ(Pcg32Generator::output_of(0), 0u);
	Pcg32Generator probe;
	probe.set_state(two_before_zero);
	probe.draw();
	probe.draw();
	ASSERT_EQ(probe.get_state(), 0u);
	EXPECT_EQ(probe.randf(), 0.0f);

	Pcg32Generator rng;
	rng.set_state(two_before_zero);
	float v = rng.randfn(0.0f, 1.0f);
	EXPECT_TRUE(std::isfinite(v));
}

TEST(Pcg32Generator, RandomizeReseedsFromClockAndState) {
	Pcg32Generator rng;
	uint64_t state = rng.get_state();
	rng.randomize();
	// The new seed mixes the clock with the old state, on the same stream.
	EXPECT_NE(rng.get_seed(), PCG_DEFAULT_SEED);
	EXPECT_NE(rng.get_state(), state);
	Pcg32Generator copy;
	// This works because rng has not drawn since randomize; after a draw, get_seed would return a
	// different value.
	copy.seed(rng.get_seed());
	EXPECT_EQ(copy.draw(), rng.draw());
}

TEST(Pcg32Generator, UnitValuesFollowTheirDraws) {
	// randf: m = second draw | 0x80000001 as float, times 2^(-32 - clz(first)).
	Pcg32Generator rng, raw;
	rng.seed(2024);
	raw.seed(2024);
	for (int i = 0; i < 200; i++) {
		uint32_t e = raw.draw();
		float m = (float)(raw.draw() | 0x80000001u);
		// Setting the top bit keeps m at 2^31 or more. If the first draw is 0x80000000, clz is 0
		// and the result is m / 2^32, at least 0.5; each further leading zero halves it.
		EXPECT_EQ(rng.randf(), std::ldexp(m, -32 - __builtin_clz(e)));

		e = raw.draw();
		uint64_t hi = raw.draw();
		uint64_t lo = raw.draw();
		double md = (double)((hi << 32) | lo | 0x8000000000000001ULL);
		EXPECT_EQ(rng.randd(), std::ldexp(md, -64 - __builtin_clz(e)));
	}
}
