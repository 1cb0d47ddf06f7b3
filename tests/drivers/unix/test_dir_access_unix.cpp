#include "drivers/unix/dir_access_unix.h"

#include "core/os/file_access.h"
#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string utf8(const String &p_text) {
	return p_text.encode_utf8().char_ptr();
}

// A fatal assertion can only stand in a function returning void, and it leaves just this helper:
// the calling test records the failure and runs on.
void touch(const std::string &p_path, const char *p_content = "x") {
	FILE *f = fopen(p_path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fputs(p_content, f);
	fclose(f);
}

// stat follows symbolic links, so a link to a directory counts as one; a path that does not exist
// gives false.
bool is_dir(const std::string &p_path) {
	struct stat status = {};
	return stat(p_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

class DirAccessUnixTest : public testing::Test {
protected:
	TestUnixOS os;
};

TEST_F(DirAccessUnixTest, MakeDirAnswersWhy) {
	DirAccess *da = DirAccess::open("user://");
	ASSERT_NE(da, nullptr);
	EXPECT_EQ(da->make_dir("a"), OK);
	EXPECT_EQ(da->make_dir("a"), ERR_ALREADY_EXISTS);
	// make_dir adds a single level, so a parent that does not exist is an error. Climbing above
	// the root gets the same answer.
	EXPECT_EQ(da->make_dir("missing/child"), ERR_CANT_CREATE);
	EXPECT_EQ(da->make_dir("user://../escaped"), ERR_CANT_CREATE);
	EXPECT_TRUE(da->dir_exists("a"));
	EXPECT_FALSE(da->file_exists("a"));

	// An empty path asks for nothing and succeeds. Levels that already exist, like a here, are no
	// error either, unlike in make_dir.
	EXPECT_EQ(da->make_dir_recursive(""), OK);
	EXPECT_EQ(da->make_dir_recursive("user://a/b/c"), OK);
	EXPECT_TRUE(is_dir(os.path("a/b/c")));
	// The path is reduced to x/z before anything is created, so y must never appear on disk.
	EXPECT_EQ(da->make_dir_recursive("x/./y/../z"), OK);
	EXPECT_TRUE(is_dir(os.path("x/z")));
	EXPECT_FALSE(is_dir(os.path("x/y")));
	memdelete(da);
}

TEST_F(DirAccessUnixTest, UserDirectoryObjectsStayInsideTheirRoot) {
	mkdir(os.path("sub").c_str(), 0755);
	// A sibling whose name extends the root's must not count as inside it.
	mkdir((os.root + "evil").c_str(), 0755);
	symlink(os.root.c_str(), os.path("sub/back").c_str());

	DirAccess *da = DirAccess::open("user://");
	ASSERT_NE(da, nullptr);
	EXPECT_EQ(utf8(da->get_current_dir()), "user://");
	// Trying to leave the root answers OK but does not move. A caller can notice this only by
	// comparing get_current_dir.
	EXPECT_EQ(da->change_dir(".."), OK);
	EXPECT_EQ(utf8(da->get_current_dir()), "user://");
	EXPECT_EQ(da->change_dir("/"), OK);
	EXPECT_EQ(utf8(da->get_current_dir()), "user://");
	// For a root /tmp/t1 this gives ../t1evil, whose full path starts with the root's text without
	// lying inside it.
	std::string sibling = "../" + os.root.substr(os.root.rfind('/') + 1) + "evil";
	EXPECT_EQ(da->change_dir(sibling.c_str()), OK);
	EXPECT_EQ(utf8(da->get_current_dir()), "user://");
	// A directory that does not exist is an error, in contrast to the silent stay at the root.
	EXPECT_EQ(da->change_dir("nothing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(da->change_dir("sub"), OK);
	EXPECT_EQ(utf8(da->get_current_dir()), "user://sub");
	// A link whose real place is inside the root may be followed.
	EXPECT_EQ(da->change_dir("back"), OK);
	EXPECT_EQ(utf8(da->get_current_dir()), "user://sub/back");
	memdelete(da);
	// This directory lies beside the root, not in it, so the test removes it itself.
	rmdir((os.root + "evil").c_str());

	// A filesystem object keeps its current directory to itself. The working directory belongs to
	// the whole process, so change_dir must leave it as it was.
	char cwd_before[2048];
	ASSERT_NE(getcwd(cwd_before, sizeof(cwd_before)), nullptr);
	da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	EXPECT_EQ(da->change_dir(os.root.c_str()), OK);
	EXPECT_EQ(utf8(da->get_current_dir()), os.root);
	char cwd_after[2048];
	ASSERT_NE(getcwd(cwd_after, sizeof(cwd_after)), nullptr);
	EXPECT_STREQ(cwd_before, cwd_after);
	memdelete(da);
}

TEST_F(DirAccessUnixTest, ListingShowsEveryEntryWithItsKind) {
	touch(os.path("file"));
	touch(os.path(".hidden"));
	mkdir(os.path("dir").c_str(), 0755);
	symlink(os.path("dir").c_str(), os.path("link").c_str());

	DirAccess *da = DirAccess::open("user://");
	ASSERT_NE(da, nullptr);
	ASSERT_EQ(da->list_dir_begin(), OK);
	std::set<std::string> dirs, files, hidden;
	// An empty name ends the listing. The current_is_ queries describe the entry returned last, so
	// they must be asked before the next get_next.
	for (String n = da->get_next(); !n.empty(); n = da->get_next()) {
		(da->current_is_dir() ? dirs : files).insert(utf8(n));
		if (da->current_is_hidden()) {
			hidden.insert(utf8(n));
		}
	}
	da->list_dir_end();
	// A link is listed by the kind of its target, and the dot entries count as directories but not
	// as hidden.
	EXPECT_EQ(dirs, (std::set<std::string>{ ".", "..", "dir", "link" }));
	EXPECT_EQ(files, (std::set<std::string>{ "file", ".hidden" }));
	EXPECT_EQ(hidden, (std::set<std::string>{ ".hidden" }));
	EXPECT_TRUE(da->get_next().empty());
	EXPECT_TRUE(da->drive_flag());
	EXPECT_GT(da->get_space_left(), 0u);
	memdelete(da);
}

TEST_F(DirAccessUnixTest, CopyRenameRemoveAndErase) {
	touch(os.path("src"), "content");
	DirAccess *da = DirAccess::open("user://");
	ASSERT_NE(da, nullptr);
	EXPECT_EQ(da->copy("user://src", "user://dst", 0600), OK);
	struct stat status = {};
	ASSERT_EQ(stat(os.path("dst").c_str(), &status), 0);
	// The mask drops the file type bits, leaving the permissions passed to copy. The size is 7 for
	// the letters of content.
	EXPECT_EQ(status.st_mode & 0777, 0600u);
	EXPECT_EQ(status.st_size, 7);

	{
		QuietReports quiet;
		ReportCapture capture;
		// A missing source gives exactly one report and must not leave an empty dst2 behind.
		EXPECT_EQ(da->copy("user://none", "user://dst2"), ERR_FILE_NOT_FOUND);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Failed to open user://none");
		EXPECT_EQ(capture.last().file, "core/os/dir_access");
		EXPECT_FALSE(da->file_exists("dst2"));
	}

	EXPECT_EQ(da->rename("dst", "moved"), OK);
	EXPECT_TRUE(da->file_exists("moved"));
	EXPECT_EQ(da->rename("dst", "again"), FAILED);
	EXPECT_EQ(da->remove("moved"), OK);
	EXPECT_EQ(da->remove("moved"), FAILED);
	EXPECT_EQ(da->remove("user://../" + String(os.root.substr(os.root.rfind('/') + 1).c_str())), FAILED);

	ASSERT_EQ(da->make_dir_recursive("tree/a/b"), OK);
	touch(os.path("tree/a/b/leaf"));
	touch(os.path("tree/top"));
	// erase_contents_recursive empties the current directory but keeps it, so this move decides
	// what is lost.
	ASSERT_EQ(da->change_dir("tree"), OK);
	EXPECT_EQ(da->erase_contents_recursive(), OK);
	EXPECT_TRUE(is_dir(os.path("tree")));
	EXPECT_FALSE(is_dir(os.path("tree/a")));
	EXPECT_EQ(access(os.path("tree/top").c_str(), F_OK), -1);
	memdelete(da);
}

TEST_F(DirAccessUnixTest, DrivesComeFromHomeAndBookmarks) {
	const char *saved = getenv("HOME");
	// The text is copied because setenv may invalidate the pointer that getenv returned.
	std::string saved_home = saved ? saved : "";
	mkdir(os.path(".config").c_str(), 0755);
	mkdir(os.path(".config/gtk-3.0").c_str(), 0755);
	// Two of the four lines give a drive: the first loses its label after the space and has %20
	// decoded, the blank path and the sftp address are skipped, and the last names the same
	// directory as HOME, yet os.root is listed once.
	std::string bookmarks = "file:///data/My%20Files Data\nfile://    \nsftp://host/x\nfile://" + os.root + "\n";
	touch(os.path(".config/gtk-3.0/bookmarks"), bookmarks.c_str());
	setenv("HOME", os.root.c_str(), 1);

	DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ASSERT_EQ(da->get_drive_count(), 2);
	EXPECT_EQ(utf8(da->get_drive(0)), "/data/My Files");
	EXPECT_EQ(utf8(da->get_drive(1)), os.root);
	{
		QuietReports quiet;
		ReportCapture capture;
		EXPECT_TRUE(da->get_drive(2).empty());
		EXPECT_EQ(capture.last().error, "Index p_drive = 2 is out of bounds (list.size() = 2).");
	}
	memdelete(da);

	if (saved) {
		setenv("HOME", saved_home.c_str(), 1);
	} else {
		unsetenv("HOME");
	}
}

TEST(DirAccess, PathTextHelpers) {
	struct Case {
		const char *path;
		const char *simplified;
	} cases[] = {
		{ "/a/./b/../c", "/a/c" },
		{ "user://a//b/..", "user://a" },
		{ "res://../x", "res://../x" },
		{ "C:\\dir\\.\\f", "C:/dir/f" },
		{ "a/b/../../..", ".." },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(utf8(path_simplify(c.path)), c.simplified) << c.path;
	}
	EXPECT_EQ(utf8(String("").plus_file("f")), "f");
	EXPECT_EQ(utf8(String("a/").plus_file("f")), "a/f");
	EXPECT_EQ(utf8(String("a").plus_file("/f")), "a/f");
	EXPECT_EQ(utf8(String("a").plus_file("f")), "a/f");
	EXPECT_TRUE(String("/x").is_abs_path());
	EXPECT_TRUE(String("user://x").is_abs_path());
	EXPECT_FALSE(String("x/y").is_abs_path());
	EXPECT_FALSE(String("").is_abs_path());
	EXPECT_TRUE(path_is_inside("/r/a", "/r"));
	// Sharing leading letters is not enough; the match must end at a path separator. The next path
	// starts with /r/ but simplifies to /x.
	EXPECT_FALSE(path_is_inside("/rx", "/r"));
	EXPECT_FALSE(path_is_inside("/r/../x", "/r"));
}

TEST(DirAccess, CreateWithoutCreatorGivesNull) {
	EXPECT_EQ(DirAccess::create((DirAccess::AccessKind)7), nullptr);
}

} // namespace
