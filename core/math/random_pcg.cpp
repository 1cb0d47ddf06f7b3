#include "core/math/random_pcg.h"

#include "core/math/math_funcs.h"
#include "core/os/os.h"

#include <cstring>

// 2^exponent for the exponents the unit draws use (-32 to -95): normal
// numbers, so scaling by them is exact and equals ldexp without its call.
static _FORCE_INLINE_ float pow2f(int p_exponent) {
	uint32_t bits = (uint32_t)(127 + p_exponent) << 23;
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

static _FORCE_INLINE_ double pow2d(int p_exponent) {
	uint64_t bits = (uint64_t)(1023 + p_exponent) << 52;
	double d;
	memcpy(&d, &bits, sizeof(d));
	return d;
}

void Pcg32Generator::randomize() {
	seed(OS::get_singleton()->get_ticks_usec() * state + PCG_DEFAULT_INC);
}

float Pcg32Generator::randf() {
	uint32_t e = draw();
	if (e == 0) {
		return 0.0f;
	}
	// The leading zeros of the first draw pick the binary exponent, so small
	// values keep a full mantissa.
	float m = (float)(draw() | 0x80000001u);
	return m * pow2f(-32 - __builtin_clz(e));
}

double Pcg32Generator::randd() {
	uint32_t e = draw();
	if (e == 0) {
		return 0.0;
	}
	uint64_t hi = draw();
	uint64_t lo = draw();
	double m = (double)((hi << 32) | lo | 0x8000000000000001ULL);
	return m * pow2d(-64 - __builtin_clz(e));
}

float Pcg32Generator::randfn(float p_mean, float p_deviation) {
	float u1 = randf();
	double c = Math::cos((double)u1 * Math_TAU);
	// A zero second draw would take log(0) and make the result infinite;
	// draw again instead (one chance in 2^32 per draw).
	float u2 = randf();
	while (u2 == 0.0f) {
		u2 = randf();
	}
	double r = -2.0 * (double)Math::log(u2);
	return (float)(c * Math::sqrt(r) * (double)p_deviation + (double)p_mean);
}

float Pcg32Generator::randf_range(float p_from, float p_to) {
	return (p_to - p_from) * randf() + p_from;
}

int32_t Pcg32Generator::randi_range(int32_t p_from, int32_t p_to) {
	uint32_t d = draw();
	uint32_t low = (uint32_t)p_from;
	uint32_t high = (uint32_t)p_to;
	if (p_to < p_from) {
		SWAP(low, high);
	}
	uint32_t width = high - low + 1u;
	if (width == 0) {
		// The whole 32-bit range: every draw is already uniform over it.
		return (int32_t)d;
	}
	return (int32_t)(low + d % width);
}
