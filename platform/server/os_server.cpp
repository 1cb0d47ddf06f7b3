/*
 * Implements the operating system layer for a run without display or sound: window calls do
 * nothing or return the stored video mode, and driver queries describe a single dummy driver.
 * initialize creates the input object and the power reader, set_main_loop hands the loop to both
 * this object and the input, and run_loop drives Main::run_frame until a frame or a quit request
 * ends it. finalize releases the main loop first and the helpers after it.
 */
#include "platform/server/os_server.h"

#include "core/object.h"
#include "core/os/main_loop.h"
#include "core/project_settings.h"
#include "main/input_default.h"
#include "main/main.h"
#include "platform/server/power_x11.h"

void OS_Server::initialize_core() {
	OS_Unix::initialize_core();
}

Error OS_Server::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	// The arguments are copied into this object; finalize and the destructor clear them.
	args = get_cmdline_args();
	main_loop = nullptr;
	current_video_driver = p_video_driver;
	current_video_mode = p_desired;
	// The visual server over the dummy rasterizer does not exist yet.
	if (ProjectSettings::get_singleton()) {
		// Project defaults can only be declared once the settings object exists; without it
		// initialization goes on and still succeeds.
		global_def("audio/enable_audio_input", false, true);
		global_def("audio/mix_rate", 44100, true);
		global_def("audio/output_latency", 15, true);
		global_def("audio/output_latency.web", 50, true);
	}
	// The dummy audio driver waits for the audio server.
	input = memnew(InputDefault);
	power_reader = memnew(PowerX11);
	// The dummy texture loader waits for the resource loader.
	return OK;
}

// The input object is given the same pointer, so both refer to one loop. A loop set earlier is not
// deleted here; delete_main_loop does that.
void OS_Server::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
	if (input) {
		input->set_main_loop(p_main_loop);
	}
}

void OS_Server::delete_main_loop() {
	if (main_loop) {
		delete_object(main_loop);
	}
	main_loop = nullptr;
}

// The main loop goes while the input object still exists. Each pointer is set to null after
// deletion, so the destructor does not delete anything twice.
void OS_Server::finalize() {
	if (main_loop) {
		delete_object(main_loop);
	}
	main_loop = nullptr;
	// The visual server does not exist yet.
	if (input) {
		delete_object(input);
		input = nullptr;
	}
	if (power_reader) {
		memdelete(power_reader);
		power_reader = nullptr;
	}
	args.clear();
}

bool OS_Server::_check_internal_feature_support(const String &p_feature) {
	return p_feature == "pc";
}

Vector2 OS_Server::get_mouse_position() const {
	return Vector2();
}

int OS_Server::get_mouse_button_state() const {
	return 0;
}

void OS_Server::set_window_title(const String &p_title) {}

void OS_Server::set_video_mode(const VideoMode &p_video_mode, int p_screen) {}

// Gives the mode passed to initialize, or the constructor's 1024 by 600 before that, for every
// screen. set_video_mode does not change it.
OS::VideoMode OS_Server::get_video_mode(int p_screen) const {
	return current_video_mode;
}

void OS_Server::get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const {}

int OS_Server::get_video_driver_count() const {
	return 1;
}

const char *OS_Server::get_video_driver_name(int p_driver) const {
	return "Dummy";
}

int OS_Server::get_current_video_driver() const {
	return current_video_driver;
}

int OS_Server::get_audio_driver_count() const {
	return 1;
}

// The index is ignored: with a count of 1, only 0 is a valid driver.
const char *OS_Server::get_audio_driver_name(int p_driver) const {
	return "Dummy";
}

Vector2 OS_Server::get_window_size() const {
	return Vector2(current_video_mode.width, current_video_mode.height);
}

String OS_Server::get_name() const {
	return "Server";
}

MainLoop *OS_Server::get_main_loop() const {
	return main_loop;
}

bool OS_Server::can_draw() const {
	return false;
}

void OS_Server::disable_crash_handler() {
	// No crash signal handlers are installed here; the flag is only kept.
	crash_handler_disabled = true;
}

bool OS_Server::is_crash_handler_disabled() const {
	return crash_handler_disabled;
}

String OS_Server::get_config_path() const {
	if (has_environment("XDG_CONFIG_HOME")) {
		return get_environment("XDG_CONFIG_HOME");
	}
	if (has_environment("HOME")) {
		return get_environment("HOME").plus_file(".config");
	}
	return ".";
}

String OS_Server::get_data_path() const {
	if (has_environment("XDG_DATA_HOME")) {
		return get_environment("XDG_DATA_HOME");
	}
	if (has_environment("HOME")) {
		return get_environment("HOME").plus_file(".local/share");
	}
	// Reached when neither variable is set, so the result is "XDG_CONFIG_HOME" if that exists and
	// "." otherwise.
	return get_config_path();
}

String OS_Server::get_cache_path() const {
	if (has_environment("XDG_CACHE_HOME")) {
		return get_environment("XDG_CACHE_HOME");
	}
	if (has_environment("HOME")) {
		return get_environment("HOME").plus_file(".cache");
	}
	return get_config_path();
}

// The command knows no camera or ringtone directory, so these two share the names for pictures and
// music. "DOWNLOAD" in the singular and "VIDEOS" are the command's own spellings.
String OS_Server::get_system_dir_name(SystemDir p_dir) {
	switch (p_dir) {
		case SYSTEM_DIR_DESKTOP:
			return "DESKTOP";
		case SYSTEM_DIR_DCIM:
			return "PICTURES";
		case SYSTEM_DIR_DOCUMENTS:
			return "DOCUMENTS";
		case SYSTEM_DIR_DOWNLOADS:
			return "DOWNLOAD";
		case SYSTEM_DIR_MOVIES:
			return "VIDEOS";
		case SYSTEM_DIR_MUSIC:
			return "MUSIC";
		case SYSTEM_DIR_PICTURES:
			return "PICTURES";
		case SYSTEM_DIR_RINGTONES:
			return "MUSIC";
	}
	return String();
}

String OS_Server::get_system_dir(SystemDir p_dir) const {
	// Runs the command and waits for its output, so a call costs a process start. If it cannot be
	// run or fails, the answer is the current directory.
	List<String> arguments;
	arguments.push_back(get_system_dir_name(p_dir));
	String pipe;
	// The const query runs the command through the Unix layer's piped mode.
	if (const_cast<OS_Server *>(this)->execute("xdg-user-dir", arguments, true, nullptr, &pipe) != OK) {
		return ".";
	}
	// The command ends its output with a newline, which must not become part of the path.
	return pipe.strip_edges();
}

void OS_Server::move_window_to_foreground() {}

PowerState OS_Server::get_power_state() {
	// The reader exists only between initialize and finalize; outside that span the state is
	// unknown and the two numbers are -1.
	return power_reader ? power_reader->get_power_state() : POWERSTATE_UNKNOWN;
}

int OS_Server::get_power_seconds_left() {
	return power_reader ? power_reader->get_power_seconds_left() : -1;
}

int OS_Server::get_power_percent_left() {
	return power_reader ? power_reader->get_power_percent_left() : -1;
}

void OS_Server::set_mouse_show(bool p_show) {}

void OS_Server::set_mouse_grab(bool p_grab) {
	mouse_grab = p_grab;
}

bool OS_Server::is_mouse_grab_enabled() const {
	return mouse_grab;
}

void OS_Server::run_loop() {
	// Cleared on entry, so a quit request made before the call has no effect. One made in the
	// loop's init() ends the run before the first frame.
	force_quit = false;
	if (!main_loop) {
		return;
	}
	main_loop->init();
	while (!force_quit) {
		if (Main::run_frame()) {
			break;
		}
	}
	// Runs after both ways out, a true result from the frame and a quit request. The main loop
	// must therefore stay alive until the last frame is over.
	main_loop->finish();
}

OS_Server::OS_Server() {
	current_video_mode.width = 1024;
	current_video_mode.height = 600;
	current_video_mode.fullscreen = false;
	current_video_mode.resizable = true;
}

OS_Server::~OS_Server() {
	// Covers a run that never reached finalize; after finalize both pointers are null and nothing
	// is left to delete.
	if (input) {
		delete_object(input);
	}
	if (power_reader) {
		memdelete(power_reader);
	}
	args.clear();
}
