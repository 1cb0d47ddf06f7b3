// Sets up the process-wide tables of the core for the start-up layer's test
// executable, as core registration does, and releases them at the end.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "core/variant.h"

#include <gtest/gtest.h>

namespace {

class MainLayerSetup : public testing::Environment {
public:
	void SetUp() override {
		MemoryPool::setup();
		StringName::setup();
		CoreStringNames::create();
		register_variant_methods();
	}
	void TearDown() override {
		ClassDB::cleanup();
		unregister_variant_methods();
		if (CoreStringNames::get_singleton()) {
			CoreStringNames::destroy();
		}
		StringName::cleanup();
		MemoryPool::cleanup();
	}
};

const testing::Environment *const main_layer_setup = testing::AddGlobalTestEnvironment(new MainLayerSetup);

} // namespace
