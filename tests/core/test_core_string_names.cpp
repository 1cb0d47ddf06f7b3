#include "core/core_string_names.h"

#include "core/os/memory.h"
#include "core/variant.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreStringNames, MembersAreTheInternedNames) {
	CoreStringNames *names = CoreStringNames::get_singleton();
	ASSERT_NE(names, nullptr);
	EXPECT_EQ(StringName("position"), names->position);
	EXPECT_EQ(StringName(String("__meta__")), names->meta);
	EXPECT_TRUE(names->iter_init == "_iter_init");
	EXPECT_TRUE(names->pdcdata == "___pdcdata");
	EXPECT_TRUE(names->free == "free");
	EXPECT_TRUE(names->a8 == "a8");
}

TEST(CoreStringNames, DestroyReleasesEveryName) {
	// The built-in method table holds some of the same names: without it
	// every name gets its own record.
	unregister_variant_methods();
	CoreStringNames::destroy();
	EXPECT_EQ(CoreStringNames::get_singleton(), nullptr);
	uint64_t before = Memory::get_allocation_count();
	CoreStringNames::create();
	ASSERT_NE(CoreStringNames::get_singleton(), nullptr);
	// The object and one record per name, no copies of the texts.
	EXPECT_EQ(Memory::get_allocation_count(), before + 1 + 35);
	CoreStringNames::destroy();
	EXPECT_EQ(Memory::get_allocation_count(), before);
	CoreStringNames::create();
	register_variant_methods();
}

} // namespace
