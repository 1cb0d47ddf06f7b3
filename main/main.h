#pragma once

// Start-up, the frame loop's frame and shut-down of the program, with the
// process-wide state they share. The program entry drives it:
//
//     OS_Server os;
//     if (Main::setup(argv[0], argc - 1, &argv[1]) != OK) {
//         return 255;
//     }
//     if (Main::start()) {
//         os.run_loop(); // Main::run_frame() once per frame
//     }
//     Main::cleanup();
//     return os.get_exit_code();

#include "core/error_list.h"
#include "core/list.h"
#include "core/os/os.h"
#include "core/ustring.h"
#include "core/vector.h"

class Main {
public:
	// What the command line asks of set-up; parse_command_line fills it.
	struct CommandLine {
		String video_driver;
		String audio_driver;
		String project_path = ".";
		String main_pack;
		bool upwards = false;
		String debug_mode;
		String debug_host;
		Vector<String> breakpoints;
		bool skip_breakpoints = false;
		String remote_fs_address;
		String remote_fs_password;
		int render_thread_mode = -1;
		bool quiet_stdout = false;
		// Every argument that is not an option, for the start step.
		List<String> main_args;
	};

	// The arguments as set-up reads them: decoded from UTF-8, trimmed of
	// blanks and control characters at both ends, "%20" made a blank.
	static List<String> normalize_arguments(int p_argc, char *p_argv[]);
	// Reads the options into r_command_line and the process-wide values.
	// Fails with ERR_INVALID_PARAMETER for a missing option argument, an
	// unknown driver, a bad debug address, "--help" and "--version".
	static Error parse_command_line(const List<String> &p_args, CommandLine &r_command_line);

	// The first stage of set-up, followed by the second on success. Any
	// result but OK ends the program with status 255.
	static Error setup(const char *p_execpath, int p_argc, char *p_argv[]);
	static Error setup2();
	// Picks and installs the main loop; false skips the run loop.
	static bool start();
	// One frame: physics steps, the idle step, statistics and the frame
	// delay. True when the run loop must stop.
	static bool run_frame();
	static void cleanup();

	static void print_help(const char *p_binary);

	static bool is_start_success();
	static bool is_auto_quit();
	static int get_fixed_fps();
	static bool is_print_fps();
	static int get_frame_delay();
	static String get_locale();
	static bool is_help_requested();
	static int get_video_driver_index();
	static int get_audio_driver_index();
	static OS::VideoMode get_video_mode();
	// Restores the process-wide values parsing sets, for a second run in the
	// same process.
	static void reset_options();
};

// The engine name and version shown by "--version" and the banner.
String get_full_version_string();
