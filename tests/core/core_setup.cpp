// Sets up the process-wide tables of the core for the whole test executable,
// in the order core registration uses, and releases them at the end in the
// reverse order.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "core/variant.h"

#include <gtest/gtest.h>

namespace {

class CoreSetup : public testing::Environment {
public:
	void SetUp() override {
		MemoryPool::setup();
		StringName::setup();
		CoreStringNames::create();
		register_variant_methods();
	}
	void TearDown() override {
		// The class records hold binders and names: they go first.
		ClassDB::cleanup();
		unregister_variant_methods();
		if (CoreStringNames::get_singleton()) {
			CoreStringNames::destroy();
		}
		StringName::cleanup();
		MemoryPool::cleanup();
	}
};

const testing::Environment *const core_setup = testing::AddGlobalTestEnvironment(new CoreSetup);

} // namespace
