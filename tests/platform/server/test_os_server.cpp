/*
 * Pins down what the server OS answers without drawing anything: user directories taken from
 * environment variables, a single dummy driver per kind, and the life of the window size, input
 * singleton and main loop. Tests that need an instance build their own on the stack, so its state
 * does not carry over, while the process-wide environment is put back by a scope object.
 */
#include "core/os/main_loop.h"
#include "main/input_default.h"
#include "platform/server/os_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets or unsets the user-directory variables for one test and restores
// them afterwards.
class EnvironmentScope {
	static constexpr const char *NAMES[4] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" };
	std::string saved[4];
	bool was_set[4] = {};

public:
	EnvironmentScope() {
		for (int i = 0; i < 4; i++) {
			const char *value = getenv(NAMES[i]);
			// Kept apart from the saved text because an unset variable and an empty one both save
			// as "", yet must be restored differently.
			was_set[i] = value != nullptr;
			// Copied into a string because later setenv or unsetenv calls may invalidate the
			// pointer getenv returned.
			saved[i] = value ? value : "";
			unsetenv(NAMES[i]);
		}
	}
	~EnvironmentScope() {
		for (int i = 0; i < 4; i++) {
			if (was_set[i]) {
				setenv(NAMES[i], saved[i].c_str(), 1);
			} else {
				unsetenv(NAMES[i]);
			}
		}
	}
};

TEST(OSServerTest, UserDirectoriesFollowTheXdgRules) {
	OS_Server os;
	{
		EnvironmentScope env;
		EXPECT_EQ(os.get_data_path(), ".");
		EXPECT_EQ(os.get_config_path(), ".");
		EXPECT_EQ(os.get_cache_path(), ".");
	}
	{
		EnvironmentScope env;
		setenv("XDG_CONFIG_HOME", "/cfg", 1);
		// With neither its own variable nor HOME set, the data path falls back to XDG_CONFIG_HOME,
		// and so does the cache path.
		EXPECT_EQ(os.get_data_path(), "/cfg");
		EXPECT_EQ(os.get_cache_path(), "/cfg");
	}
	// A trailing slash on HOME must not lead to a doubled one in the results.
	for (const char *home : { "/home/u", "/home/u/" }) {
		EnvironmentScope env;
		setenv("HOME", home, 1);
		EXPECT_EQ(os.get_data_path(), "/home/u/.local/share");
		EXPECT_EQ(os.get_config_path(), "/home/u/.config");
		EXPECT_EQ(os.get_cache_path(), "/home/u/.cache");
	}
	{
		// Set but empty still counts: no fall-back to HOME.
		EnvironmentScope env;
		setenv("HOME", "/home/u", 1);
		setenv("XDG_DATA_HOME", "", 1);
		EXPECT_EQ(os.get_data_path(), "");
	}
}

TEST(OSServerTest, SystemDirectoryNames) {
	EXPECT_EQ(OS_Server::get_system_dir_name(OS::SYSTEM_DIR_RINGTONES), "MUSIC");
	EXPECT_EQ(OS_Server::get_system_dir_name(OS::SYSTEM_DIR_DCIM), "PICTURES");
	EXPECT_EQ(OS_Server::get_system_dir_name(OS::SYSTEM_DIR_DOWNLOADS), "DOWNLOAD");
	EXPECT_EQ(OS_Server::get_system_dir_name(OS::SystemDir(8)), "");
}

TEST(OSServerTest, OneDummyDriverOfEachKindAndNoDrawing) {
	OS_Server os;
	EXPECT_EQ(os.get_video_driver_count(), 1);
	EXPECT_EQ(os.get_audio_driver_count(), 1);
	// Indices outside the one-entry range still give the dummy name.
	EXPECT_STREQ(os.get_video_driver_name(5), "Dummy");
	EXPECT_STREQ(os.get_audio_driver_name(-1), "Dummy");
	EXPECT_EQ(os.get_name(), "Server");
	EXPECT_FALSE(os.can_draw());
	EXPECT_TRUE(os.has_feature("Server"));
	EXPECT_TRUE(os.has_feature("pc"));
	EXPECT_FALSE(os.has_feature("PC"));
}

TEST(OSServerTest, InitializeTakesTheVideoModeAndTheArguments) {
	OS_Server os;
	EXPECT_EQ(os.get_window_size(), Vector2(1024, 600));
	List<String> args;
	args.push_back("--x");
	os.set_cmdline("orvik", args);
	OS::VideoMode mode;
	mode.width = 1280;
	mode.height = 720;
	EXPECT_EQ(os.initialize(mode, 0, 3), OK);
	EXPECT_EQ(os.get_window_size(), Vector2(1280, 720));
	EXPECT_EQ(os.get_video_mode().width, 1280);
	// Initializing brings up the input singleton but leaves the main loop unset; finalize() takes
	// the singleton down again.
	EXPECT_EQ(os.get_main_loop(), nullptr);
	EXPECT_NE(object_cast<InputDefault>(Input::get_singleton()), nullptr);
	os.finalize();
	EXPECT_EQ(Input::get_singleton(), nullptr);
}

TEST(OSServerTest, DeleteMainLoopDeletesOnce) {
	OS_Server os;
	os.delete_main_loop();
	EXPECT_EQ(os.get_main_loop(), nullptr);
	os.set_main_loop(memnew(MainLoop));
	EXPECT_NE(os.get_main_loop(), nullptr);
	// The first call frees the loop and clears the stored pointer, so the second finds null and
	// does not free it twice.
	os.delete_main_loop();
	os.delete_main_loop();
	EXPECT_EQ(os.get_main_loop(), nullptr);
}

TEST(OSServerTest, MouseGrabAndCrashHandlerFlags) {
	OS_Server os;
	EXPECT_FALSE(os.is_mouse_grab_enabled());
	os.set_mouse_grab(true);
	EXPECT_TRUE(os.is_mouse_grab_enabled());
	EXPECT_FALSE(os.is_crash_handler_disabled());
	os.disable_crash_handler();
	EXPECT_TRUE(os.is_crash_handler_disabled());
}

} // namespace
