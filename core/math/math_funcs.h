#pragma once

// Scalar math: constants, thin wrappers over the C library in both
// precisions, the engine's rounding and wrapping helpers and the global
// random generator.
//
//     real_t t = Math::ease(0.25, -2.0);
//     int64_t cell = Math::wrapi(x, 0, width);
//     uint32_t r = Math::rand();

#include "core/typedefs.h"

#include <cmath>

#define Math_PI 3.1415926535897932384626433833
#define Math_TAU 6.2831853071795864769252867666
#define Math_SQRT2 1.4142135623730950488016887242
#define Math_SQRT12 0.7071067811865475244008443621048490
#define Math_LN2 0.6931471805599453094172321215
#define Math_E 2.7182818284590452353602874714
#define Math_INF INFINITY
#define Math_NAN NAN

// Comparison epsilon of the math types.
#define CMP_EPSILON 0.00001
#define CMP_EPSILON2 (CMP_EPSILON * CMP_EPSILON)
#define CMP_NORMALIZE_TOLERANCE 0.000001
#define CMP_POINT_IN_PLANE_EPSILON 0.00001
#define UNIT_EPSILON 0.001

class Math {
public:
	Math() = delete;

	static _FORCE_INLINE_ double sin(double p_x) { return ::sin(p_x); }
	static _FORCE_INLINE_ float sin(float p_x) { return ::sinf(p_x); }
	static _FORCE_INLINE_ double cos(double p_x) { return ::cos(p_x); }
	static _FORCE_INLINE_ float cos(float p_x) { return ::cosf(p_x); }
	static _FORCE_INLINE_ double tan(double p_x) { return ::tan(p_x); }
	static _FORCE_INLINE_ float tan(float p_x) { return ::tanf(p_x); }
	static _FORCE_INLINE_ double sinh(double p_x) { return ::sinh(p_x); }
	static _FORCE_INLINE_ float sinh(float p_x) { return ::sinhf(p_x); }
	static _FORCE_INLINE_ double cosh(double p_x) { return ::cosh(p_x); }
	static _FORCE_INLINE_ float cosh(float p_x) { return ::coshf(p_x); }
	static _FORCE_INLINE_ double tanh(double p_x) { return ::tanh(p_x); }
	static _FORCE_INLINE_ float tanh(float p_x) { return ::tanhf(p_x); }
	static _FORCE_INLINE_ double asin(double p_x) { return ::asin(p_x); }
	static _FORCE_INLINE_ float asin(float p_x) { return ::asinf(p_x); }
	static _FORCE_INLINE_ double acos(double p_x) { return ::acos(p_x); }
	static _FORCE_INLINE_ float acos(float p_x) { return ::acosf(p_x); }
	static _FORCE_INLINE_ double atan(double p_x) { return ::atan(p_x); }
	static _FORCE_INLINE_ float atan(float p_x) { return ::atanf(p_x); }
	static _FORCE_INLINE_ double atan2(double p_y, double p_x) { return ::atan2(p_y, p_x); }
	static _FORCE_INLINE_ float atan2(float p_y, float p_x) { return ::atan2f(p_y, p_x); }
	static _FORCE_INLINE_ double sqrt(double p_x) { return ::sqrt(p_x); }
	static _FORCE_INLINE_ float sqrt(float p_x) { return ::sqrtf(p_x); }
	static _FORCE_INLINE_ double fmod(double p_x, double p_y) { return ::fmod(p_x, p_y); }
	static _FORCE_INLINE_ float fmod(float p_x, float p_y) { return ::fmodf(p_x, p_y); }
	static _FORCE_INLINE_ double floor(double p_x) { return ::floor(p_x); }
	static _FORCE_INLINE_ float floor(float p_x) { return ::floorf(p_x); }
	static _FORCE_INLINE_ double ceil(double p_x) { return ::ceil(p_x); }
	static _FORCE_INLINE_ float ceil(float p_x) { return ::ceilf(p_x); }
	static _FORCE_INLINE_ double pow(double p_x, double p_y) { return ::pow(p_x, p_y); }
	static _FORCE_INLINE_ float pow(float p_x, float p_y) { return ::powf(p_x, p_y); }
	static _FORCE_INLINE_ double log(double p_x) { return ::log(p_x); }
	static _FORCE_INLINE_ float log(float p_x) { return ::logf(p_x); }
	static _FORCE_INLINE_ double exp(double p_x) { return ::exp(p_x); }
	static _FORCE_INLINE_ float exp(float p_x) { return ::expf(p_x); }

	static _FORCE_INLINE_ bool is_nan(double p_x) { return std::isnan(p_x); }
	static _FORCE_INLINE_ bool is_nan(float p_x) { return std::isnan(p_x); }
	static _FORCE_INLINE_ bool is_inf(double p_x) { return std::isinf(p_x); }
	static _FORCE_INLINE_ bool is_inf(float p_x) { return std::isinf(p_x); }

	static _FORCE_INLINE_ double abs(double p_x) { return ::fabs(p_x); }
	static _FORCE_INLINE_ float abs(float p_x) { return ::fabsf(p_x); }
	// The most negative integer has no positive counterpart and stays as it is.
	static _FORCE_INLINE_ int64_t abs(int64_t p_x) { return p_x < 0 ? (int64_t)(0 - (uint64_t)p_x) : p_x; }
	static _FORCE_INLINE_ int32_t abs(int32_t p_x) { return p_x < 0 ? (int32_t)(0 - (uint32_t)p_x) : p_x; }

	// Remainder with the sign of the divisor; a negative zero comes out as +0.
	static _FORCE_INLINE_ double fposmod(double p_x, double p_y) {
		double value = Math::fmod(p_x, p_y);
		if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
			value += p_y;
		}
		return value + 0.0;
	}
	static _FORCE_INLINE_ float fposmod(float p_x, float p_y) {
		float value = Math::fmod(p_x, p_y);
		if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
			value += p_y;
		}
		return value + 0.0f;
	}
	// Integer remainder with the sign of the divisor. A zero divisor answers 0
	// instead of trapping; the most negative value by -1 answers its exact
	// remainder, 0.
	static _FORCE_INLINE_ int64_t posmod(int64_t p_x, int64_t p_y) {
		if (p_y == 0 || p_y == -1) {
			return 0;
		}
		int64_t value = p_x % p_y;
		if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
			value += p_y;
		}
		return value;
	}

	static _FORCE_INLINE_ double deg2rad(double p_y) { return p_y * Math_PI / 180.0; }
	static _FORCE_INLINE_ float deg2rad(float p_y) { return p_y * (float)(Math_PI / 180.0); }
	static _FORCE_INLINE_ double rad2deg(double p_y) { return p_y * 180.0 / Math_PI; }
	static _FORCE_INLINE_ float rad2deg(float p_y) { return p_y * (float)(180.0 / Math_PI); }

	static _FORCE_INLINE_ double lerp(double p_from, double p_to, double p_weight) { return p_from + (p_to - p_from) * p_weight; }
	static _FORCE_INLINE_ float lerp(float p_from, float p_to, float p_weight) { return p_from + (p_to - p_from) * p_weight; }
	static _FORCE_INLINE_ double inverse_lerp(double p_from, double p_to, double p_value) { return (p_value - p_from) / (p_to - p_from); }
	static _FORCE_INLINE_ float inverse_lerp(float p_from, float p_to, float p_value) { return (p_value - p_from) / (p_to - p_from); }
	static _FORCE_INLINE_ double range_lerp(double p_value, double p_istart, double p_istop, double p_ostart, double p_ostop) { return Math::lerp(p_ostart, p_ostop, Math::inverse_lerp(p_istart, p_istop, p_value)); }
	static _FORCE_INLINE_ float range_lerp(float p_value, float p_istart, float p_istop, float p_ostart, float p_ostop) { return Math::lerp(p_ostart, p_ostop, Math::inverse_lerp(p_istart, p_istop, p_value)); }

	// Wraps value into [min, max). A zero range answers min; the arithmetic
	// wraps around in 64 bits instead of overflowing.
	static int64_t wrapi(int64_t p_value, int64_t p_min, int64_t p_max);
	// Wraps value into [min, max); a range below the epsilon answers min.
	static _FORCE_INLINE_ double wrapf(double p_value, double p_min, double p_max) {
		double range = p_max - p_min;
		return is_zero_approx(range) ? p_min : p_value - (range * Math::floor((p_value - p_min) / range));
	}
	static _FORCE_INLINE_ float wrapf(float p_value, float p_min, float p_max) {
		float range = p_max - p_min;
		return is_zero_approx(range) ? p_min : p_value - (range * Math::floor((p_value - p_min) / range));
	}

	// Equal, or closer than 0.00001 or 0.00001 times |a|, whichever is larger.
	// The tolerance comes from the first argument only.
	static _FORCE_INLINE_ bool is_equal_approx(real_t p_a, real_t p_b) {
		if (p_a == p_b) {
			return true;
		}
		real_t tolerance = (real_t)(CMP_EPSILON * abs(p_a));
		if (tolerance < CMP_EPSILON) {
			tolerance = (real_t)CMP_EPSILON;
		}
		return abs(p_a - p_b) < tolerance;
	}
	static _FORCE_INLINE_ bool is_equal_approx(real_t p_a, real_t p_b, real_t p_tolerance) {
		if (p_a == p_b) {
			return true;
		}
		return abs(p_a - p_b) < p_tolerance;
	}
	static _FORCE_INLINE_ bool is_zero_approx(real_t p_value) { return abs(p_value) < (real_t)CMP_EPSILON; }

	// Rounds half away from zero.
	static _FORCE_INLINE_ double round(double p_val) { return (p_val >= 0) ? Math::floor(p_val + 0.5) : -Math::floor(-p_val + 0.5); }
	static _FORCE_INLINE_ float round(float p_val) { return (p_val >= 0) ? Math::floor(p_val + 0.5f) : -Math::floor(-p_val + 0.5f); }

	// The easing curve used by animations and controls.
	static double ease(double p_x, double p_c);
	// floor(value / step + 0.5) * step; a step of exactly 0 keeps the value.
	static double snap_to_step(double p_value, double p_step);
	// Number of decimals a step shows, 0 to 9.
	static int step_decimals(double p_step);
	// As step_decimals, but 16 for steps below 1e-13 (negative ones included).
	static int range_step_decimals(double p_step);
	// First prime of the engine's growth table above the value; 0 (reported)
	// past the end of the table.
	static uint32_t larger_prime(uint32_t p_val);

	// The global random generator.
	static uint32_t rand();
	static void seed(uint64_t p_seed);
	static void randomize();
	// Uniform float and double in [0, 1].
	static float randf();
	static double randd();
	// (to - from) * randd() + from.
	static double random(double p_from, double p_to);
	static float random(float p_from, float p_to);
	// One draw of a generator seeded with *seed and the default stream; the
	// seed is advanced in place. The global generator is untouched.
	static uint32_t rand_from_seed(uint64_t *p_seed);
};
