#pragma once

// The OS of the headless build: no display, no window, no sound device. It
// cannot draw, offers one video and one audio driver, both "Dummy", keeps the
// main loop, answers the user directories from the XDG conventions and runs
// the frame loop.
//
//     OS_Server os;                     // the OS singleton for the whole run
//     if (Main::setup(argv[0], argc - 1, &argv[1]) == OK && Main::start()) {
//         os.run_loop();
//     }

#include "drivers/unix/os_unix.h"

class InputDefault;
class PowerX11;

class OS_Server : public OS_Unix {
	VideoMode current_video_mode;
	List<String> args;
	MainLoop *main_loop = nullptr;
	bool mouse_grab = false;
	bool force_quit = false;
	bool crash_handler_disabled = false;
	int current_video_driver = 0;
	InputDefault *input = nullptr;
	PowerX11 *power_reader = nullptr;

protected:
	// True only for "pc".
	bool _check_internal_feature_support(const String &p_feature) override;

public:
	void initialize_core() override;
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override;
	void set_main_loop(MainLoop *p_main_loop) override;
	// Deletes the main loop through the object deletion; null afterwards.
	void delete_main_loop() override;
	void finalize() override;

	Vector2 get_mouse_position() const override;
	int get_mouse_button_state() const override;
	void set_window_title(const String &p_title) override;
	void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override;
	VideoMode get_video_mode(int p_screen = 0) const override;
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override;

	int get_video_driver_count() const override;
	const char *get_video_driver_name(int p_driver) const override;
	int get_current_video_driver() const override;
	int get_audio_driver_count() const override;
	const char *get_audio_driver_name(int p_driver) const override;

	Vector2 get_window_size() const override;
	String get_name() const override;
	MainLoop *get_main_loop() const override;
	bool can_draw() const override;

	void disable_crash_handler() override;
	bool is_crash_handler_disabled() const override;

	// "XDG_DATA_HOME", else "HOME" with ".local/share", else the config path.
	String get_data_path() const override;
	// "XDG_CONFIG_HOME", else "HOME" with ".config", else ".".
	String get_config_path() const override;
	// "XDG_CACHE_HOME", else "HOME" with ".cache", else the config path.
	String get_cache_path() const override;
	// Asks the desktop's "xdg-user-dir" command.
	String get_system_dir(SystemDir p_dir) const override;

	void move_window_to_foreground() override;

	// Read from the system's power-supply files on every query.
	PowerState get_power_state() override;
	int get_power_seconds_left() override;
	int get_power_percent_left() override;

	virtual void set_mouse_show(bool p_show);
	virtual void set_mouse_grab(bool p_grab);
	virtual bool is_mouse_grab_enabled() const;

	// Runs the main loop frame by frame until a frame asks to quit.
	void run_loop();
	// Ends the run loop after the frame in progress.
	void request_quit() { force_quit = true; }

	// The name "xdg-user-dir" understands for a system directory; empty for
	// an unknown value.
	static String get_system_dir_name(SystemDir p_dir);

	OS_Server();
	~OS_Server() override;
};
