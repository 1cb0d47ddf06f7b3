#pragma once

// The engine's permuted congruential generator (PCG32, XSH-RR output).
//
//     Pcg32Generator rng;
//     rng.seed(42);
//     int32_t die = rng.randi_range(1, 6);
//     float f = rng.randf();
//
// Every draw records the state it started from in the current seed, so
// get_seed() returns the seed only until the first draw after seeding.

#include "core/typedefs.h"

#define PCG_MULTIPLIER 6364136223846793005ULL
#define PCG_DEFAULT_SEED 12047754176567800795ULL
#define PCG_DEFAULT_INC 1442695040888963407ULL

class Pcg32Generator {
	uint64_t state = 0;
	uint64_t inc = 0;
	uint64_t current_seed = 0;
	uint64_t current_inc = 0;

	static _FORCE_INLINE_ uint32_t output(uint64_t p_old) {
		uint32_t xorshifted = (uint32_t)(((p_old >> 18u) ^ p_old) >> 27u);
		uint32_t rot = (uint32_t)(p_old >> 59u);
		return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
	}

public:
	// The next unsigned 32-bit number.
	_FORCE_INLINE_ uint32_t draw() {
		uint64_t old = state;
		current_seed = old;
		state = old * PCG_MULTIPLIER + (inc | 1);
		return output(old);
	}

	// Restarts the sequence from a seed on the current stream.
	_FORCE_INLINE_ void seed(uint64_t p_seed) {
		current_seed = p_seed;
		inc = current_inc * 2u + 1u;
		state = (p_seed + inc) * PCG_MULTIPLIER + inc;
	}
	// Reseeds from the clock mixed with the current state.
	void randomize();

	_FORCE_INLINE_ uint64_t get_seed() const { return current_seed; }
	// Writes the state alone; seed and stream stay as they are.
	_FORCE_INLINE_ void set_state(uint64_t p_state) { state = p_state; }
	_FORCE_INLINE_ uint64_t get_state() const { return state; }

	// Uniform values in [0, 1] with every representable value reachable.
	float randf();
	double randd();
	// Normal distribution (Box-Muller).
	float randfn(float p_mean = 0.0f, float p_deviation = 1.0f);
	// (to - from) * randf() + from, in single precision.
	float randf_range(float p_from, float p_to);
	// Uniform integer with both bounds included, in either order.
	int32_t randi_range(int32_t p_from, int32_t p_to);

	// The output of one draw from a given state, for stateless callers.
	static _FORCE_INLINE_ uint32_t output_of(uint64_t p_state) { return output(p_state); }

	explicit Pcg32Generator(uint64_t p_seed = PCG_DEFAULT_SEED, uint64_t p_inc = PCG_DEFAULT_INC) :
			current_inc(p_inc) {
		seed(p_seed);
	}
};
