// Sets up the process-wide tables of the core for the whole test executable,
// in the order core registration uses, and releases them at the end.

#include "core/pool_vector.h"

#include <gtest/gtest.h>

namespace {

class CoreSetup : public testing::Environment {
public:
	void SetUp() override { MemoryPool::setup(); }
	void TearDown() override { MemoryPool::cleanup(); }
};

const testing::Environment *const core_setup = testing::AddGlobalTestEnvironment(new CoreSetup);

} // namespace
