/*
 * Exposes the random generator to scripts by registering its methods and its two properties with
 * ClassDB. The numbers themselves come from the Pcg32Generator that each object holds.
 */
#include "core/math/random_number_generator.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"

void RandomNumberGenerator::register_bindings() {
	ClassDB::bind_native_method("set_seed", &RandomNumberGenerator::set_seed);
	ClassDB::bind_native_method("get_seed", &RandomNumberGenerator::get_seed);
	ClassDB::bind_native_method("set_state", &RandomNumberGenerator::set_state);
	ClassDB::bind_native_method("get_state", &RandomNumberGenerator::get_state);
	ClassDB::bind_native_method("randi", &RandomNumberGenerator::randi);
	ClassDB::bind_native_method("randf", &RandomNumberGenerator::randf);
	// The trailing values are the script-side defaults for mean and deviation; they repeat those
	// in the header, so change both together.
	ClassDB::bind_native_method("randfn", &RandomNumberGenerator::randfn, 0.0, 1.0);
	ClassDB::bind_native_method("randf_range", &RandomNumberGenerator::randf_range);
	ClassDB::bind_native_method("randi_range", &RandomNumberGenerator::randi_range);
	ClassDB::bind_native_method("randomize", &RandomNumberGenerator::randomize);

	ClassDB::add_property("RandomNumberGenerator", PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");
	// Writing back a saved state resumes the sequence at that point, while writing seed starts a
	// new one.
	ClassDB::add_property("RandomNumberGenerator", PropertyInfo(Variant::INT, "state"), "set_state", "get_state");
	// Both change with every draw, so documentation shows no real default.
	ClassDB::set_property_default_value("RandomNumberGenerator", "seed", 0);
	ClassDB::set_property_default_value("RandomNumberGenerator", "state", 0);
}
