/*
 * Checks that a path prefix selects the access kind, and that the creator registered for that kind
 * builds the object. Creators are shared static state, so the test has to put them back.
 */
#include "core/os/dir_access.h"

#include "core/io/file_access_pack.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

TEST(DirAccessByPath, KindFollowsThePrefix) {
	{
		TestUnixOS os;
		// One creator serves every kind, so only the reported kind can differ.
		for (int i = 0; i < DirAccess::ACCESS_MAX; i++) {
			DirAccess::set_creator(DirAccess::AccessKind(i), &DirAccessPack::create);
		}
		struct Case {
			const char *path;
			DirAccess::AccessKind kind;
		};
		const Case cases[] = {
			{ "res://a", DirAccess::ACCESS_RESOURCES },
			{ "user://a", DirAccess::ACCESS_USERDATA },
			{ "/tmp/a", DirAccess::ACCESS_FILESYSTEM },
			{ "RES://a", DirAccess::ACCESS_FILESYSTEM },
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(c.path);
			DirAccess *da = DirAccess::create_for_path(c.path);
			ASSERT_NE(da, nullptr);
			EXPECT_EQ(da->get_access_kind(), c.kind);
			// The caller owns the returned object.
			memdelete(da);
		}
		DirAccess::set_creator(DirAccess::ACCESS_USERDATA, nullptr);
		EXPECT_EQ(DirAccess::create_for_path("user://a"), nullptr);
	}
	// A fresh Unix OS registers its creators again for the tests after this.
	TestUnixOS restore;
}
