/*
 * Checks the reference-counted generator that scripts use: its default seed and state, replay from
 * a saved state, the limits of its range methods, and calls made by name through ClassDB. The
 * tests build their own generators, so draws in one cannot shift a sequence expected in another.
 */
#include "core/math/random_number_generator.h"

#include <gtest/gtest.h>

#include "core/class_db.h"

TEST(RandomNumberGenerator, NewGeneratorsShareTheDefaultSequence) {
	Ref<RandomNumberGenerator> a;
	a.instance();
	Ref<RandomNumberGenerator> b;
	b.instance();
	EXPECT_EQ(a->get_seed(), 12047754176567800795ULL);
	EXPECT_EQ(a->get_state(), 0xa81d966e14d85c11ULL);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(a->randi(), b->randi());
	}
}

TEST(RandomNumberGenerator, SeedAndStateReproduceSequences) {
	Ref<RandomNumberGenerator> rng;
	rng.instance();
	rng->set_seed(0);
	EXPECT_EQ(rng->get_seed(), 0u);
	// Saved before the first draw, because randi moves the state on. Restoring it later therefore
	// replays both first and second.
	uint64_t state = rng->get_state();
	uint32_t first = rng->randi();
	// After a draw the seed reads as the state that draw started from.
	EXPECT_EQ(rng->get_seed(), state);
	uint32_t second = rng->randi();
	rng->set_state(state);
	EXPECT_EQ(rng->randi(), first);
	EXPECT_EQ(rng->randi(), second);
}

TEST(RandomNumberGenerator, RangesStayInsideTheirBounds) {
	Ref<RandomNumberGenerator> rng;
	rng.instance();
	rng->set_seed(99);
	for (int i = 0; i < 200; i++) {
		// Reversed bounds are accepted, and the result still lies from 1 to 5 inclusive.
		int v = rng->randi_range(5, 1);
		EXPECT_GE(v, 1);
		EXPECT_LE(v, 5);
		float f = rng->randf();
		EXPECT_GE(f, 0.0f);
		EXPECT_LE(f, 1.0f);
	}
	EXPECT_EQ(rng->randi_range(7, 7), 7);
	EXPECT_EQ(rng->randf_range(2.5f, 2.5f), 2.5f);
	EXPECT_EQ(rng->randfn(3.0f, 0.0f), 3.0f);
	// The whole 32-bit range must not divide by a zero width.
	rng->randi_range(-2147483647 - 1, 2147483647);
}

TEST(RandomNumberGenerator, ScriptInterfaceIsRegistered) {
	// Creation by name needs the class registered first.
	ClassDB::register_class<RandomNumberGenerator>();
	Object *object = ClassDB::instance("RandomNumberGenerator");
	ASSERT_NE(object, nullptr);
	// The Ref takes over the raw object, which stays usable below for as long as rng holds it.
	Ref<RandomNumberGenerator> rng = Ref<RandomNumberGenerator>(object_cast<RandomNumberGenerator>(object));
	object->set("seed", 1234);
	EXPECT_EQ(rng->get_seed(), 1234u);
	Variant::CallError ce;
	Variant low = 3, high = 4;
	const Variant *args[] = { &low, &high };
	Variant v = object->call("randi_range", args, 2, ce);
	ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(v == Variant(3) || v == Variant(4));
	// With no arguments passed, the binding has to supply both parameters itself.
	v = object->call("randfn", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(v.get_type(), Variant::REAL);
}
