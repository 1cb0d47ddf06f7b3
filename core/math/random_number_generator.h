#pragma once

// A script-side random generator with its own reproducible sequence.
//
//     Ref<RandomNumberGenerator> rng;
//     rng.instance();
//     rng->set_seed(42);
//     int die = rng->randi_range(1, 6);

#include "core/math/random_pcg.h"
#include "core/reference.h"

class RandomNumberGenerator : public Reference {
	OVCLASS(RandomNumberGenerator, Reference);

	Pcg32Generator randbase;

protected:
	static void register_bindings();

public:
	_FORCE_INLINE_ void set_seed(uint64_t p_seed) { randbase.seed(p_seed); }
	// The seed just set, or the state the last draw started from.
	_FORCE_INLINE_ uint64_t get_seed() { return randbase.get_seed(); }
	// Writes the state alone; the seed and the stream stay.
	_FORCE_INLINE_ void set_state(uint64_t p_state) { randbase.set_state(p_state); }
	_FORCE_INLINE_ uint64_t get_state() const { return randbase.get_state(); }

	// Reseeds from the clock mixed with the current state.
	_FORCE_INLINE_ void randomize() { randbase.randomize(); }

	_FORCE_INLINE_ uint32_t randi() { return randbase.draw(); }
	_FORCE_INLINE_ float randf() { return randbase.randf(); }
	_FORCE_INLINE_ float randf_range(float p_from, float p_to) { return randbase.randf_range(p_from, p_to); }
	_FORCE_INLINE_ float randfn(float p_mean = 0.0f, float p_deviation = 1.0f) { return randbase.randfn(p_mean, p_deviation); }
	// Both bounds included, in either order.
	_FORCE_INLINE_ int randi_range(int p_from, int p_to) { return randbase.randi_range(p_from, p_to); }

	RandomNumberGenerator() {}
};
