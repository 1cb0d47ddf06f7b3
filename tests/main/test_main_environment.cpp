// Sets up the process-wide tables of the core for the start-up layer's test
// executable, as the core registration does, and releases them at the end.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <gtest/gtest.h>

namespace {

class MainLayerSetup : public testing::Environment {
public:
	void SetUp() override {
		MemoryPool::setup();
		StringName::setup();
		CoreStringNames::create();
	}
	void TearDown() override {
		ClassDB::cleanup();
		if (CoreStringNames::get_singleton()) {
			CoreStringNames::destroy();
		}
		StringName::cleanup();
		MemoryPool::cleanup();
	}
};

const testing::Environment *const main_layer_setup = testing::AddGlobalTestEnvironment(new MainLayerSetup);

} // namespace
