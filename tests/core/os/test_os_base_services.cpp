/*
 * Exercises the services the base OS class supplies by itself, through a subclass that adds only a
 * name and one feature tag. Feature lookups combine the platform name, build tags, the subclass,
 * an optional callback and the project settings. The second test sets simple values such as the
 * clipboard and command line and reads them back.
 */
#include "core/os/os.h"

#include "core/os/mutex.h"
#include "core/project_settings.h"

#include <gtest/gtest.h>

namespace {

// The base services as the server platform keeps them: its name and its one
// own feature tag.
class ServerLikeOS : public OS {
protected:
	bool _check_internal_feature_support(const String &p_feature) override { return p_feature == "pc"; }

public:
	String get_name() const override { return "Server"; }
};

bool accepts_gles(const String &p_feature) {
	return p_feature == "gles3";
}

TEST(OSBaseServices, FeatureTags) {
	ServerLikeOS os;
	// "release", "64" and "x86_64" describe the build, so this list holds only for a 64-bit x86
	// release build.
	for (const char *tag : { "Server", "release", "standalone", "64", "x86_64", "pc" }) {
		EXPECT_TRUE(os.has_feature(tag)) << tag;
	}
	// Matching is case-sensitive: "PC" fails where "pc" passes. "gles3" and "mine" fail only until
	// the callback and the settings below supply them.
	for (const char *tag : { "PC", "debug", "32", "Windows", "", "gles3", "mine" }) {
		EXPECT_FALSE(os.has_feature(tag)) << tag;
	}
	os.set_server_feature_test(&accepts_gles);
	EXPECT_TRUE(os.has_feature("gles3"));

	ProjectSettings *settings = memnew(ProjectSettings);
	settings->set("_custom_features", "mine");
	EXPECT_TRUE(os.has_feature("mine"));
	// The tag goes away with the settings object, so the answer is looked up each time and not
	// remembered.
	memdelete(settings);
	EXPECT_FALSE(os.has_feature("mine"));
}

TEST(OSBaseServices, CommandLineClipboardAndFlags) {
	ServerLikeOS os;
	EXPECT_EQ(os.get_clipboard(), "");
	os.set_clipboard("copied");
	EXPECT_EQ(os.get_clipboard(), "copied");

	List<String> first;
	first.push_back("a");
	first.push_back("b");
	os.store_command_line("/bin/game\xE9", first);
	List<String> second;
	second.push_back("c");
	// A null path gives an empty executable path, and the new list replaces the old one instead of
	// adding to it.
	os.store_command_line(nullptr, second);
	EXPECT_EQ(os.get_executable_path(), "");
	const List<String> args = os.get_cmdline_args();
	ASSERT_EQ(args.size(), 1);
	EXPECT_EQ(args.front()->get(), "c");
	os.store_command_line("/bin/game\xE9", first);
	// The byte 0xE9 alone is not valid UTF-8, so it is kept as one character: 9 for "/bin/game"
	// plus 1 makes 10, with the odd one at index 9.
	EXPECT_EQ(os.get_executable_path().length(), 10);
	EXPECT_EQ(os.get_executable_path()[9], CharType(0xE9));

	os.set_low_processor_usage_mode(true);
	EXPECT_TRUE(os.is_in_low_processor_usage_mode());
	os.set_keep_screen_on(false);
	EXPECT_FALSE(os.is_keep_screen_on());
	EXPECT_EQ(os.resource_directory(), "");

	// Milliseconds are read first, so the later microsecond reading divided by 1000 cannot be
	// smaller.
	const uint64_t before = os.get_ticks_msec();
	EXPECT_LE(before, os.get_ticks_usec() / 1000);
	EXPECT_GE(os.get_ticks_msec(), before);

	global_mutex_lock();
	global_mutex_unlock();
}

} // namespace
