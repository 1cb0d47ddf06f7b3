#include "core/math/math_funcs.h"

#include "core/error_macros.h"
#include "core/math/random_pcg.h"

// The global generator. It has no lock: callers on several threads may
// interleave their updates.
static Pcg32Generator default_rand;

int64_t Math::wrapi(int64_t p_value, int64_t p_min, int64_t p_max) {
	// Taken in 128 bits so extreme bounds neither overflow nor trap in the
	// remainder; the result lies between the bounds and fits again.
	__int128 range = (__int128)p_max - p_min;
	if (range == 0) {
		return p_min;
	}
	__int128 rem = ((__int128)p_value - p_min) % range;
	rem = (rem + range) % range;
	return (int64_t)(p_min + rem);
}

double Math::ease(double p_x, double p_c) {
	if (p_x < 0) {
		p_x = 0;
	} else if (p_x > 1.0) {
		p_x = 1.0;
	}
	if (p_c > 0) {
		if (p_c < 1.0) {
			return 1.0 - Math::pow(1.0 - p_x, 1.0 / p_c);
		}
		return Math::pow(p_x, p_c);
	}
	if (p_c < 0) {
		if (p_x < 0.5) {
			return Math::pow(p_x * 2.0, -p_c) * 0.5;
		}
		return (1.0 - Math::pow(1.0 - (p_x - 0.5) * 2.0, -p_c)) * 0.5 + 0.5;
	}
	return 0;
}

double Math::snap_to_step(double p_value, double p_step) {
	if (p_step != 0) {
		p_value = Math::floor(p_value / p_step + 0.5) * p_step;
	}
	return p_value;
}

int Math::step_decimals(double p_step) {
	static const int maxn = 10;
	static const double thresholds[maxn] = {
		0.9999,
		0.09999,
		0.009999,
		0.0009999,
		0.00009999,
		0.000009999,
		0.0000009999,
		0.00000009999,
		0.000000009999,
		0.0000000009999
	};

	double abs_step = Math::abs(p_step);
	// The integer part goes through a 32-bit integer; beyond its range the
	// fraction is taken from the double itself so the conversion stays defined.
	double integer_part = abs_step < 2147483648.0 ? (double)(int32_t)abs_step : Math::floor(abs_step);
	double fraction = abs_step - integer_part;
	for (int i = 0; i < maxn; i++) {
		if (fraction >= thresholds[i]) {
			return i;
		}
	}
	return 0;
}

int Math::range_step_decimals(double p_step) {
	if (p_step < 0.0000000000001) {
		return 16;
	}
	return step_decimals(p_step);
}

uint32_t Math::larger_prime(uint32_t p_val) {
	static const uint32_t primes[] = {
		5,
		13,
		23,
		47,
		97,
		193,
		389,
		769,
		1543,
		3079,
		6151,
		12289,
		24593,
		49157,
		98317,
		196613,
		393241,
		786433,
		1572869,
		3145739,
		6291469,
		12582917,
		25165843,
		50331653,
		100663319,
		201326611,
		402653189,
		805306457,
		1610612741,
		0,
	};

	int idx = 0;
	while (true) {
		if (primes[idx] == 0) {
			report_error("larger_prime", "core/math/math_funcs", __LINE__, "Condition \"primes[idx] == 0\" is true. Returned: 0");
			return 0;
		}
		if (primes[idx] > p_val) {
			return primes[idx];
		}
		idx++;
	}
}

uint32_t Math::rand() {
	return default_rand.draw();
}

void Math::seed(uint64_t p_seed) {
	default_rand.seed(p_seed);
}

void Math::randomize() {
	default_rand.randomize();
}

float Math::randf() {
	return default_rand.randf();
}

double Math::randd() {
	return default_rand.randd();
}

double Math::random(double p_from, double p_to) {
	return (p_to - p_from) * default_rand.randd() + p_from;
}

float Math::random(float p_from, float p_to) {
	return (float)Math::random((double)p_from, (double)p_to);
}

uint32_t Math::rand_from_seed(uint64_t *p_seed) {
	// The freshly seeded state becomes the new seed; the draw starts from it.
	Pcg32Generator rng(*p_seed, PCG_DEFAULT_INC);
	uint32_t r = rng.draw();
	*p_seed = rng.get_seed();
	return r;
}
