/*
 * Carries the engine process from set-up through its frames to teardown. setup() creates the core
 * objects, parses the arguments, loads the project and copies its settings to the OS and the
 * engine, then calls setup2() to start the OS and the remaining services. start() chooses a main
 * loop and hands it to the OS, run_frame() advances that loop by one frame, and cleanup() releases
 * everything. The steps must run in that order and share the variables of the unnamed namespace.
 * Among these, start_success is raised at the end of setup2() and is required by start() and
 * cleanup().
 */
#include "main/main.h"

#include "core/class_db.h"
#include "core/color.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/io/compression.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/io/image_loader.h"
#include "core/io/logger.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/message_queue.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/main_loop.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "core/version.h"
#include "drivers/png/image_loader_png.h"
#include "main/input_default.h"
#include "main/main_timer_sync.h"
#include "main/performance.h"
#include "platform/server/api_placeholders.h"

#include <cmath>

// Process-wide state written by set-up and read by the later steps.
namespace {

const char *const VERSION_WEBSITE = "https://orvik.example.org";
const char *const ISSUE_TRACKER = "https://orvik.example.org/issues";

// More physics steps than this in one frame are dropped when no fixed frame
// rate is forced, so a long stall does not snowball.
constexpr int PHYSICS_STEP_LIMIT = 8;

// These objects are released by hand in setup_failed() and cleanup(), which reset each pointer to
// null afterwards. The order of release matters, so a new object needs a place in both functions.
Engine *engine = nullptr;
ProjectSettings *globals = nullptr;
InputMap *input_map = nullptr;
Performance *performance = nullptr;
MessageQueue *message_queue = nullptr;
ImageLoaderPNG *png_image_loader = nullptr;
// The program path as the entry gave it, for the usage text.
const char *setup_execpath = "";

bool start_success = false;
bool show_help = false;
TranslationServer *translation_server = nullptr;
PackIndex *pack_index = nullptr;
// Holds the --language value until setup2() has passed it to the translation server, and is
// emptied there.
String locale;
// Milliseconds. Zero counts as not given, in which case setup() takes the project setting.
int frame_delay = 0;
// Frames per second to force, or -1 for real time. run_frame() applies its physics step limit and
// its frame delay only while this is -1.
int fixed_fps = -1;
bool print_fps = false;
bool auto_quit = false;
bool disable_render_loop = false;
bool use_debug_profiler = false;
int64_t allow_focus_steal_pid = 0;
OS::VideoMode video_mode;
// Both indices stay at -1 until setup() has turned the driver names into positions in the OS's
// lists.
int video_driver_index = -1;
int audio_driver_index = -1;

FrameStepTimer frame_step_timer;
// Microseconds and frames gathered since the last report in run_frame(), which fires once more
// than a second has built up.
uint32_t frame_usec_accumulator = 0;
uint32_t frames_this_second = 0;
uint64_t previous_frame_start = 0;
// The worst idle and physics step times since the last report, in microseconds. They go to
// Performance as seconds and then start again from zero.
uint64_t longest_idle_usec = 0;
uint64_t longest_physics_step_usec = 0;

// The names of the OS's drivers in the "'A', 'B' and 'C'" form.
String quoted_driver_list(int p_count, const char *(OS::*p_name)(int) const, bool p_with_and) {
	OS *os = OS::get_singleton();
	String list;
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			// The word is used for the last gap alone. Three drivers give 'A', 'B' and 'C' with
			// p_with_and, and 'A', 'B', 'C' without it. A single driver gets no separator, and a
			// count of zero gives an empty string.
			list += (p_with_and && i == p_count - 1) ? " and " : ", ";
		}
		list += "'" + String((os->*p_name)(i)) + "'";
	}
	return list;
}

bool has_driver(int p_count, const char *(OS::*p_name)(int) const, const String &p_driver) {
	// The parser uses this to turn down an unknown name from the command line. Names from the
	// project settings do not pass through here; setup() falls back to driver 0 for those.
	OS *os = OS::get_singleton();
	for (int i = 0; i < p_count; i++) {
		if (p_driver == (os->*p_name)(i)) {
			return true;
		}
	}
	return false;
}

// Defines a setting with an editor hint.
Variant define_hinted(const String &p_key, const Variant &p_default, PropertyHint p_hint, const String &p_hint_string, bool p_restart = false) {
	// The setting is defined before the hint is attached to its key. The hint takes its type from
	// the default, so the default must have the type the setting is meant to have: 30 describes an
	// integer, 30.0 a real number. This needs globals, so it cannot be called before setup() has
	// created the project settings.
	const Variant value = global_def(p_key, p_default, p_restart);
	globals->set_custom_property_info(p_key, PropertyInfo(p_default.get_type(), p_key, p_hint, p_hint_string));
	return value;
}

Variant setting(const String &p_key) {
	// Returns a Variant, and the variable it is assigned to decides the conversion. Callers that
	// need a particular type in an expression convert explicitly, as with bool(setting(...)).
	return globals->get(StringName(p_key));
}

// The main state parsing and set-up change, back to its start values.
void clear_setup_state() {
	// Options only: the object pointers, start_success and the frame counters keep their values,
	// so this does not undo a set-up.
	show_help = false;
	locale = String();
	frame_delay = 0;
	fixed_fps = -1;
	print_fps = false;
	auto_quit = false;
	disable_render_loop = false;
	use_debug_profiler = false;
	allow_focus_steal_pid = 0;
	video_mode = OS::VideoMode();
	video_driver_index = -1;
	audio_driver_index = -1;
}

// The PNG image loader; its creation installs the PNG hooks of Image.
void register_core_driver_types() {
	png_image_loader = memnew(ImageLoaderPNG);
	ImageLoader::add_format_loader(png_image_loader);
	// The PNG resource saver does not exist yet.
}

void unregister_core_driver_types() {
	// Both teardown paths call ImageLoader::cleanup() before this. Keep that order, since
	// add_format_loader() was given this very pointer.
	if (png_image_loader) {
		memdelete(png_image_loader);
		png_image_loader = nullptr;
	}
}

// The failure exit of set-up: everything made so far is released.
Error setup_failed(Main::CommandLine &r_command_line, List<String> &r_args) {
	// The caller's strings and lists are emptied first, while the core types they belong to are
	// still registered.
	r_command_line = Main::CommandLine();
	r_args.clear();
	// The help text is printed before anything is torn down, because it asks the OS for its driver
	// names and builds strings.
	if (show_help) {
		Main::print_help(setup_execpath);
	}
	// Each pointer is tested because set-up can fail at different points. Performance goes before
	// the engine, which was given a pointer to it as a singleton.
	if (performance) {
		delete_object(performance);
		performance = nullptr;
	}
	if (input_map) {
		delete_object(input_map);
		input_map = nullptr;
	}
	if (translation_server) {
		delete_object(translation_server);
		translation_server = nullptr;
	}
	// From here on setting() and define_hinted() must not be called, as both go through globals.
	if (globals) {
		delete_object(globals);
		globals = nullptr;
	}
	if (engine) {
		memdelete(engine);
		engine = nullptr;
	}
	if (pack_index) {
		memdelete(pack_index);
		pack_index = nullptr;
	}
	// The script debugger and the remote file system client do not exist
	// yet.
	ImageLoader::cleanup();
	unregister_core_driver_types();
	unregister_core_types();
	OS::get_singleton()->set_cmdline(String(), List<String>());
	// setup() creates the queue after the last of its own failure exits, so on those paths this is
	// still null.
	if (message_queue) {
		memdelete(message_queue);
		message_queue = nullptr;
	}
	OS::get_singleton()->finalize_core();
	locale = String();
	// The same error is returned for every cause, which lets setup() write its failure exits as
	// one return statement. A request for help also ends this way; is_help_requested() tells it
	// apart.
	return ERR_INVALID_PARAMETER;
}

} // namespace

// Builds major.minor, then the patch number if it is not zero, the status, the build name and up
// to nine characters of the hash if there is one. For example 3, 2, patch 0, "stable" and "custom"
// without a hash give "3.2.stable.custom", while patch 1 gives "3.2.1.stable.custom".
String get_full_version_string() {
	String version = String::from_int(VERSION_MAJOR) + "." + String::from_int(VERSION_MINOR);
	if (VERSION_PATCH) {
		version += "." + String::from_int(VERSION_PATCH);
	}
	version += String(".") + VERSION_STATUS + "." + VERSION_BUILD;
	const String hash = VERSION_HASH;
	if (!hash.empty()) {
		version += "." + hash.substr(0, 9);
	}
	return version;
}

// Every entry counts as an argument, index 0 included, so the array must not start with the
// program path; setup() receives that separately. An entry such as "my%20game/main.tscn" becomes
// "my game/main.tscn", which lets blanks through where the shell or a launcher would split them.
List<String> Main::normalize_arguments(int p_argc, char *p_argv[]) {
	List<String> args;
	for (int i = 0; i < p_argc; i++) {
		String arg;
		arg.decode_utf8(p_argv[i]);
		// Trimming comes first, so a "%20" at either end stays a blank.
		args.push_back(arg.strip_edges().replace("%20", " "));
	}
	return args;
}

// Walks the list once. N is the node to continue with, so an option that takes a value moves N
// past that value. Results go to r_command_line or to the variables of the unnamed namespace, and
// a few options act on the OS or the engine at once. The first bad option ends the walk with
// ERR_INVALID_PARAMETER, and whatever was stored before it stays stored; reset_options() clears
// the shared part.
Error Main::parse_command_line(const List<String> &p_args, CommandLine &r_command_line) {
	OS *os = OS::get_singleton();
	CommandLine &c = r_command_line;

	const List<String>::Element *I = p_args.front();
	while (I) {
		const String &arg = I->get();
		const List<String>::Element *N = I->next();
		// The argument of an option that takes one; null when it is last.
		auto take_value = [&](const char *p_missing, String &r_value) -> bool {
			if (!N) {
				os->print("%s", p_missing);
				return false;
			}
			// The next argument is taken whatever it looks like: "--language --quit" makes
			// "--quit" the locale and does not set auto_quit.
			r_value = N->get();
			N = N->next();
			return true;
		};
		String value;

		if (arg == "-h" || arg == "--help" || arg == "/?") {
			// The error return stops set-up, and this flag makes setup_failed() print the help
			// text on the way out.
			show_help = true;
			return ERR_INVALID_PARAMETER;
		} else if (arg == "--version") {
			// Ends set-up through the error return as well, but with show_help still false, so
			// just the version is printed.
			print_text_line(get_full_version_string());
			return ERR_INVALID_PARAMETER;
		} else if (arg == "-v" || arg == "--verbose") {
			os->set_stdout_verbose(true);
		} else if (arg == "--quiet") {
			c.quiet_stdout = true;
		} else if (arg == "--audio-driver") {
			if (!take_value("Missing audio driver argument, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			c.audio_driver = value;
			// Checked against the OS's list right away, so that a misspelt name stops the program
			// and shows the valid ones.
			if (!has_driver(os->get_audio_driver_count(), &OS::get_audio_driver_name, value)) {
				os->print("Unknown audio driver '%s', aborting.\nValid options are %s.\n", value.encode_utf8().char_ptr(), quoted_driver_list(os->get_audio_driver_count(), &OS::get_audio_driver_name, true).encode_utf8().char_ptr());
				return ERR_INVALID_PARAMETER;
			}
		} else if (arg == "--video-driver") {
			if (!take_value("Missing video driver argument, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			c.video_driver = value;
			if (!has_driver(os->get_video_driver_count(), &OS::get_video_driver_name, value)) {
				os->print("Unknown video driver '%s', aborting.\nValid options are %s.\n", value.encode_utf8().char_ptr(), quoted_driver_list(os->get_video_driver_count(), &OS::get_video_driver_name, true).encode_utf8().char_ptr());
				return ERR_INVALID_PARAMETER;
			}
		} else if (arg == "--profiling") {
			use_debug_profiler = true;
		} else if (arg == "-l" || arg == "--language") {
			if (!take_value("Missing language argument, aborting.\n", locale)) {
				return ERR_INVALID_PARAMETER;
			}
		} else if (arg == "--remote-fs") {
			if (!take_value("Missing remote filesystem address, aborting.\n", c.remote_fs_address)) {
				return ERR_INVALID_PARAMETER;
			}
		} else if (arg == "--remote-fs-password") {
			if (!take_value("Missing remote filesystem password, aborting.\n", c.remote_fs_password)) {
				return ERR_INVALID_PARAMETER;
			}
		} else if (arg == "--render-thread") {
			if (!take_value("Missing render thread mode argument, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			// A word other than these three leaves the mode unchanged, and setup() then reads the
			// project setting if it is still -1.
			if (value == "safe") {
				c.render_thread_mode = OS::RENDER_THREAD_SAFE;
			} else if (value == "unsafe") {
				c.render_thread_mode = OS::RENDER_THREAD_UNSAFE;
			} else if (value == "separate") {
				c.render_thread_mode = OS::RENDER_SEPARATE_THREAD;
			}
		} else if (arg == "--path") {
			if (!take_value("Missing relative or absolute path, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			// The directory change is tried first. If it succeeds the project is looked for from
			// the new working directory; if not, the path is left for load_project() to try.
			if (os->set_working_dir(value) != OK) {
				c.project_path = value;
			}
		} else if (arg == "-u" || arg == "--upwards") {
			c.upwards = true;
		} else if (arg == "-q" || arg == "--quit") {
			auto_quit = true;
		} else if (arg.ends_with("project.orvik")) {
			// Takes the last separator of either style. "games/demo/project.orvik" has it at index
			// 10, which gives the directory "games/demo"; a bare "project.orvik" has none and
			// gives ".".
			const int sep = MAX(arg.find_last("/"), arg.find_last("\\"));
			const String dir = sep == -1 ? String(".") : arg.substr(0, sep);
			if (os->set_working_dir(dir) != OK) {
				c.project_path = dir;
			}
		} else if (arg == "-b" || arg == "--breakpoints") {
			if (!take_value("Missing list of breakpoints, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			c.breakpoints = value.split(",");
		} else if (arg == "--frame-delay") {
			if (!take_value("Missing frame delay argument, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			frame_delay = value.to_int();
		} else if (arg == "--time-scale") {
			if (!take_value("Missing time scale argument, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			// setup() creates the engine before it parses, so the scale takes effect there. When
			// the parser runs without an engine the value is dropped.
			if (Engine::get_singleton()) {
				Engine::get_singleton()->set_time_scale(float(value.to_double()));
			}
		} else if (arg == "--main-pack") {
			if (!take_value("Missing path to main pack file, aborting.\n", c.main_pack)) {
				return ERR_INVALID_PARAMETER;
			}
		} else if (arg == "-d" || arg == "--debug") {
			c.debug_mode = "local";
			os->set_stdout_debug_enabled(true);
		} else if (arg == "--remote-debug") {
			if (!take_value("Missing remote debug host address, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			c.debug_mode = "remote";
			c.debug_host = value;
			// Tests just for a colon. "localhost:6007" passes, while "localhost" alone is turned
			// down for lack of a port.
			if (value.find(":") == -1) {
				os->print("Invalid debug host address, it should be of the form <host/IP>:<port>.\n");
				return ERR_INVALID_PARAMETER;
			}
		} else if (arg == "--allow_focus_steal_pid") {
			if (!take_value("Missing editor PID argument, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			allow_focus_steal_pid = value.to_int64();
		} else if (arg == "--disable-render-loop") {
			disable_render_loop = true;
		} else if (arg == "--fixed-fps") {
			if (!take_value("Missing fixed-fps argument, aborting.\n", value)) {
				return ERR_INVALID_PARAMETER;
			}
			fixed_fps = value.to_int();
		} else if (arg == "--print-fps") {
			print_fps = true;
		} else if (arg == "--disable-crash-handler") {
			os->disable_crash_handler();
		} else if (arg == "--skip-breakpoints") {
			c.skip_breakpoints = true;
		} else {
			// Anything not recognised is kept in order for start(), which reads it back from the
			// OS's command line. That covers scene paths as well as --script, --check-only and
			// --test. The value after --script normally arrives here too, on the next turn, as an
			// argument of its own.
			c.main_args.push_back(arg);
		}
		I = N;
	}
	return OK;
}

void Main::print_help(const char *p_binary) {
	OS *os = OS::get_singleton();
	print_text_line(String(VERSION_NAME) + " v" + get_full_version_string() + " - " + VERSION_WEBSITE);
	os->print("Free and open source software under the terms of the MIT license.\n");
	os->print("(c) The Orvik Engine contributors.\n");
	os->print("Headless server build.\n");
	os->print("\n");
	os->print("Usage: %s [options] [path to scene or 'project.orvik' file]\n", p_binary);
	os->print("\n");

	// Two blanks, the option padded to the description column, the text.
	auto line = [os](const String &p_option, const String &p_description) {
		// "--version" makes 11 characters with its indent and gets 24 blanks, so the description
		// starts at column 35, counting from zero. An option of 33 characters or more would get no
		// gap; the longest in use has 31.
		String text = "  " + p_option;
		while (text.length() < 35) {
			text += " ";
		}
		// Both texts are passed as arguments to the format, so a percent sign in a description is
		// printed as it stands.
		os->print("%s%s\n", text.encode_utf8().char_ptr(), p_description.encode_utf8().char_ptr());
	};
	const String audio_drivers = quoted_driver_list(os->get_audio_driver_count(), &OS::get_audio_driver_name, false);
	const String video_drivers = quoted_driver_list(os->get_video_driver_count(), &OS::get_video_driver_name, false);

	os->print("General options:\n");
	line("-h, --help", "Display this help message.");
	line("--version", "Display the version string.");
	line("-v, --verbose", "Use verbose stdout mode.");
	line("--quiet", "Quiet mode, silences stdout messages. Errors are still displayed.");
	os->print("\n");

	os->print("Run options:\n");
	line("-q, --quit", "Quit after the first iteration.");
	line("-l, --language <locale>", "Use a specific locale (<locale> being a two-letter code).");
	line("--path <directory>", "Path to a project (<directory> must contain a 'project.orvik' file).");
	line("-u, --upwards", "Scan folders upwards for project.orvik file.");
	line("--main-pack <file>", "Path to a pack (.pck) file to load.");
	line("--render-thread <mode>", "Render thread mode ('unsafe', 'safe', 'separate').");
	line("--remote-fs <address>", "Remote filesystem (<host/IP>[:<port>] address).");
	line("--remote-fs-password <password>", "Password for remote filesystem.");
	line("--audio-driver <driver>", "Audio driver (" + audio_drivers + ").");
	line("--video-driver <driver>", "Video driver (" + video_drivers + ").");
	os->print("\n");

	os->print("Debug options:\n");
	line("-d, --debug", "Debug (local stdout debugger).");
	// The text goes through a formatted print of its own in the usage text,
	// so its "%%20" shows as "%20".
	line("-b, --breakpoints", "Breakpoint list as source::line comma-separated pairs, no spaces (use %20 instead).");
	line("--profiling", "Enable profiling in the script debugger.");
	line("--remote-debug <address>", "Remote debug (<host/IP>:<port> address).");
	line("--frame-delay <ms>", "Simulate high CPU load (delay each frame by <ms> milliseconds).");
	line("--time-scale <scale>", "Force time scale (higher values are faster, 1.0 is normal speed).");
	line("--disable-render-loop", "Disable render loop so rendering only occurs when called explicitly from script.");
	line("--disable-crash-handler", "Disable crash handler when supported by the platform code.");
	line("--fixed-fps <fps>", "Force a fixed number of frames per second. This setting disables real-time synchronization.");
	line("--print-fps", "Print the frames per second to the stdout.");
	os->print("\n");

	os->print("Standalone tools:\n");
	// These two are not known to parse_command_line(). They pass through it as leftover arguments
	// and are handled in start().
	line("-s, --script <script>", "Run a script.");
	line("--check-only", "Only parse for errors and quit (use with --script).");
}

// The order is what makes this work: the core must be up before strings and settings are used, the
// arguments must be parsed before the project can be located, and the project must be loaded
// before its settings are read. A step that reads a setting belongs after load_project().
Error Main::setup(const char *p_execpath, int p_argc, char *p_argv[]) {
	OS *os = OS::get_singleton();
	setup_execpath = p_execpath ? p_execpath : "";

	RID_OwnerBase::init_rid();
	os->initialize_core();

	// The engine has to exist before the arguments are parsed, because --time-scale writes to it
	// directly.
	engine = memnew(Engine);
	register_core_types();
	register_core_driver_types();

	globals = memnew(ProjectSettings);
	input_map = memnew(InputMap);

	define_hinted("network/limits/tcp/connect_timeout_seconds", 30, PROPERTY_HINT_RANGE, "1,1800,1");
	define_hinted("network/limits/packet_peer_stream/max_buffer_po2", 16, PROPERTY_HINT_RANGE, "0,64,1,or_greater", true);
	define_hinted("network/ssl/certificates", "", PROPERTY_HINT_FILE, "*.crt");

	translation_server = memnew(TranslationServer);
	performance = memnew(Performance);
	ClassDB::register_class<Performance>();
	// The default input lives in the server OS; scripts see its class.
	ClassDB::register_virtual_class<InputDefault>();
	// The engine receives a pointer to the object, which this file goes on to delete itself,
	// before the engine, in both teardown paths.
	engine->add_singleton(Engine::Singleton("Performance", performance));

	global_def("debug/settings/crash_handler/message", String("Please include this when reporting the bug on ") + ISSUE_TRACKER);

	List<String> args = normalize_arguments(p_argc, p_argv);
	CommandLine command_line;
	// Packs mount through the index: its own pack reader, then zip archives.
	pack_index = PackIndex::get_singleton();
	// An index that already exists is reused, otherwise one is made. Either way pack_index is
	// deleted by setup_failed() or cleanup(). It must be ready before load_project(), which may
	// have to open a pack.
	if (!pack_index) {
		pack_index = memnew(PackIndex);
	}
	pack_index->add_pack_source(ZipArchive::get_singleton());

	if (parse_command_line(args, command_line) != OK) {
		return setup_failed(command_line, args);
	}

	define_hinted("network/remote_fs/page_size", 65536, PROPERTY_HINT_RANGE, "1,65536,1,or_greater");
	define_hinted("network/remote_fs/page_read_ahead", 4, PROPERTY_HINT_RANGE, "0,8,1,or_greater");

	if (!command_line.remote_fs_address.empty()) {
		String host = command_line.remote_fs_address;
		int port = 6010;
		// With "host:7000" the port becomes 7000 and the host "host"; without a colon the port
		// stays 6010. The port has to be read first, since the next line overwrites the string it
		// is cut from.
		if (host.find(":") != -1) {
			port = host.get_slice(":", 1).to_int();
			host = host.get_slice(":", 0);
		}
		// The remote file system client does not exist yet, so no connection
		// can be made.
		os->printerr("Could not connect to remotefs: %s:%i.\n", host.encode_utf8().char_ptr(), port);
		return setup_failed(command_line, args);
	}

	// The result is kept and tested further down, after the compression settings have been
	// applied.
	const Error project_err = globals->load_project(command_line.project_path, command_line.main_pack, command_line.upwards);

	// Pairs each setting with the variable it fills, so that a new level needs one more row and no
	// new code.
	const struct {
		const char *key;
		int *level;
	} compression_levels[] = {
		{ "compression/formats/zstd/compression_level", &Compression::zstd_level },
		{ "compression/formats/zstd/window_log_size", &Compression::zstd_window_log_size },
		{ "compression/formats/zlib/compression_level", &Compression::zlib_level },
		{ "compression/formats/gzip/compression_level", &Compression::gzip_level },
	};
	if (globals->has_setting("compression/formats/zstd/long_distance_matching")) {
		Compression::zstd_long_distance_matching = setting("compression/formats/zstd/long_distance_matching");
	}
	for (const auto &level : compression_levels) {
		// A project that does not define the key leaves the built-in level of Compression in
		// place.
		if (globals->has_setting(level.key)) {
			*level.level = setting(level.key);
		}
	}

	if (project_err != OK) {
		const String message = "Error: Couldn't load project data at path \"" + command_line.project_path + "\". Is the .pck file missing?\nIf you've renamed the executable, the associated .pck file should also be renamed to match the executable's name (without the extension).\n";
		os->print("%s", message.to_narrow().char_ptr());
		os->alert(message, "ALERT!");
		return setup_failed(command_line, args);
	}

	os->ensure_user_data_dir();

	define_hinted("memory/limits/multithreaded_server/rid_pool_prealloc", 60, PROPERTY_HINT_RANGE, "0,500,1");
	define_hinted("network/limits/debugger_stdout/max_chars_per_second", 2048, PROPERTY_HINT_RANGE, "0, 4096, 1, or_greater");
	define_hinted("network/limits/debugger_stdout/max_messages_per_frame", 10, PROPERTY_HINT_RANGE, "0, 20, 1, or_greater");
	define_hinted("network/limits/debugger_stdout/max_errors_per_second", 100, PROPERTY_HINT_RANGE, "0, 200, 1, or_greater");
	define_hinted("network/limits/debugger_stdout/max_warnings_per_second", 100, PROPERTY_HINT_RANGE, "0, 200, 1, or_greater");

	// The local and remote script debuggers do not exist yet; "-d" only
	// switches the OS's debug output on, and breakpoints have no debugger to
	// go to.

	global_def("application/run/flush_stdout_on_print", false, true);
	// The keys ending in .debug, .pc and .mobile carry a separate default for one kind of build or
	// platform. The code here reads settings by the plain key.
	global_def("application/run/flush_stdout_on_print.debug", true, true);
	global_def("logging/file_logging/enable_file_logging", false);
	global_def("logging/file_logging/enable_file_logging.pc", true);
	global_def("logging/file_logging/log_path", "user://logs/orvik.log");
	define_hinted("logging/file_logging/max_log_files", 5, PROPERTY_HINT_RANGE, "0,20,1,or_greater");
	// The core start-up has installed the user-data file kind, which the log
	// file needs.
	if (bool(setting("logging/file_logging/enable_file_logging"))) {
		const String log_path = setting("logging/file_logging/log_path");
		const int max_files = setting("logging/file_logging/max_log_files");
		// The logger is handed to the OS, and nothing in this file deletes it.
		os->add_logger(memnew(RotatedFileLogger(log_path, max_files)));
	}

	// A main scene is required only when no argument was left over. One leftover argument is
	// enough to go on, as it may name a scene or a script for start().
	if (command_line.main_args.empty() && String(global_def("application/run/main_scene", "")).empty()) {
		os->print("Error: Can't run project: no main scene defined.\n");
		return setup_failed(command_line, args);
	}

	// Has to follow load_project(), since the input actions are read from the loaded settings.
	input_map->load_from_globals();

	if (bool(setting("application/run/disable_stdout"))) {
		command_line.quiet_stdout = true;
	}
	if (bool(setting("application/run/disable_stderr"))) {
		error_printing_enabled = false;
	}
	// Set by --quiet or by the project setting, whichever asks for it. Printing is switched off
	// here but not on again, so neither source can overrule the other.
	if (command_line.quiet_stdout) {
		line_printing_enabled = false;
	}
	flush_stdout_on_print = setting("application/run/flush_stdout_on_print");

	String execpath;
	execpath.decode_utf8(p_execpath ? p_execpath : "");
	// Passes on the leftover arguments only. The options consumed by the parser are not in this
	// list, so start() does not see them.
	os->set_cmdline(execpath, command_line.main_args);

	define_hinted("rendering/quality/driver/driver_name", "GLES3", PROPERTY_HINT_ENUM, "GLES2,GLES3");
	// A name from the command line wins; the project setting fills in when there was none. The
	// name is turned into an index further down.
	if (command_line.video_driver.empty()) {
		command_line.video_driver = setting("rendering/quality/driver/driver_name");
	}
	global_def("rendering/quality/driver/fallback_to_gles2", false);
	global_def("rendering/2d/options/use_nvidia_rect_flicker_workaround", false);

	// The initial values of video_mode serve as the defaults of these settings, and the same
	// fields are then overwritten with whatever the project chose.
	define_hinted("display/window/size/width", video_mode.width, PROPERTY_HINT_RANGE, "0,7680,or_greater");
	define_hinted("display/window/size/height", video_mode.height, PROPERTY_HINT_RANGE, "0,4320,or_greater");
	global_def("display/window/size/resizable", video_mode.resizable);
	global_def("display/window/size/borderless", video_mode.borderless_window);
	global_def("display/window/size/fullscreen", video_mode.fullscreen);
	global_def("display/window/size/always_on_top", video_mode.always_on_top);
	define_hinted("display/window/size/test_width", 0, PROPERTY_HINT_RANGE, "0,7680,or_greater");
	define_hinted("display/window/size/test_height", 0, PROPERTY_HINT_RANGE, "0,4320,or_greater");
	video_mode.width = setting("display/window/size/width");
	video_mode.height = setting("display/window/size/height");
	if (globals->has_setting("display/window/size/test_width") && globals->has_setting("display/window/size/test_height")) {
		const int test_width = setting("display/window/size/test_width");
		const int test_height = setting("display/window/size/test_height");
		// Each dimension is replaced on its own, and zero means no override. A 1920x1080 project
		// with a test width of 960 and a test height of 0 opens at 960x1080.
		if (test_width > 0) {
			video_mode.width = test_width;
		}
		if (test_height > 0) {
			video_mode.height = test_height;
		}
	}
	video_mode.resizable = setting("display/window/size/resizable");
	video_mode.borderless_window = setting("display/window/size/borderless");
	video_mode.fullscreen = setting("display/window/size/fullscreen");
	video_mode.always_on_top = setting("display/window/size/always_on_top");

	os->set_hidpi_allowed(global_def("display/window/dpi/allow_hidpi", false));
	video_mode.use_vsync = global_def("display/window/vsync/use_vsync", true, true);
	os->set_use_vsync(video_mode.use_vsync);
	video_mode.vsync_via_compositor = global_def("display/window/vsync/vsync_via_compositor", false);
	os->set_vsync_via_compositor(video_mode.vsync_via_compositor);

	const String first_tablet_driver = os->get_tablet_driver_count() > 0 ? os->get_tablet_driver_name(0) : String();
	const String tablet_driver = global_def("display/window/tablet_driver", first_tablet_driver, true);
	bool tablet_driver_set = false;
	for (int i = 0; i < os->get_tablet_driver_count(); i++) {
		if (tablet_driver == os->get_tablet_driver_name(i)) {
			os->set_current_tablet_driver(os->get_tablet_driver_name(i));
			tablet_driver_set = true;
			break;
		}
	}
	// An empty name falls back to the OS's first driver, which is itself an empty string when the
	// OS has none. A non-empty name that matched nothing leaves the current driver as it is.
	if (!tablet_driver_set && tablet_driver.empty()) {
		os->set_current_tablet_driver(first_tablet_driver);
	}

	os->set_layered_allowed(global_def("display/window/per_pixel_transparency/allowed", false));
	video_mode.layered = global_def("display/window/per_pixel_transparency/enabled", false);

	global_def("rendering/quality/intended_usage/framebuffer_allocation", 2);
	global_def("rendering/quality/intended_usage/framebuffer_allocation.mobile", 3);

	// Carries the value of the older key over to the newer one, but not over a value the project
	// already has there. This must come before the global_def() below, which defines the newer key
	// and would make the test fail.
	if (!globals->has_setting("rendering/2d/snapping/use_gpu_pixel_snap") && globals->has_setting("rendering/quality/2d/use_pixel_snap")) {
		globals->set_setting("rendering/2d/snapping/use_gpu_pixel_snap", setting("rendering/quality/2d/use_pixel_snap"));
	}
	engine->_pixel_snap = global_def("rendering/2d/snapping/use_gpu_pixel_snap", false);
	os->set_keep_screen_on(global_def("display/window/energy_saving/keep_screen_on", true));

	// -1 means the command line gave no mode.
	if (command_line.render_thread_mode == -1) {
		command_line.render_thread_mode = global_def("rendering/threads/thread_model", OS::RENDER_THREAD_SAFE);
	}
	// The project setting can hold any integer, so the range is checked before the value is cast
	// to the enum. Outside 0 to 2 the OS keeps its own mode.
	if (command_line.render_thread_mode >= 0 && command_line.render_thread_mode <= 2) {
		os->set_render_thread_mode(OS::RenderThreadMode(command_line.render_thread_mode));
	}

	// A name that matches no driver leaves index 0. Since the parser has already turned down
	// unknown names from the command line, this fallback serves names from the settings.
	video_driver_index = 0;
	for (int i = 0; i < os->get_video_driver_count(); i++) {
		if (command_line.video_driver == os->get_video_driver_name(i)) {
			video_driver_index = i;
			break;
		}
	}

	if (command_line.audio_driver.empty()) {
		command_line.audio_driver = global_def("audio/driver", os->get_audio_driver_name(0), true);
	}
	audio_driver_index = 0;
	for (int i = 0; i < os->get_audio_driver_count(); i++) {
		if (command_line.audio_driver == os->get_audio_driver_name(i)) {
			audio_driver_index = i;
			break;
		}
	}

	const String orientation = global_def("display/window/handheld/orientation", "landscape");
	// The position in this table plus one is the enum value: "portrait" at 0 becomes 1, "sensor"
	// at 5 becomes 6. The table must therefore follow the order of the enum. "landscape" is absent
	// because it is the starting value, which an unknown name also ends up with.
	static const char *const orientations[] = { "portrait", "reverse_landscape", "reverse_portrait", "sensor_landscape", "sensor_portrait", "sensor" };
	OS::ScreenOrientation screen_orientation = OS::SCREEN_LANDSCAPE;
	for (int i = 0; i < 6; i++) {
		if (orientation == orientations[i]) {
			screen_orientation = OS::ScreenOrientation(i + 1);
		}
	}
	os->set_screen_orientation(screen_orientation);

	engine->set_iterations_per_second(define_hinted("physics/common/physics_fps", 60, PROPERTY_HINT_RANGE, "1,120,1,or_greater"));
	// A negative jitter fix is raised to zero.
	engine->set_physics_jitter_fix(MAX(0.0f, float(global_def("physics/common/physics_jitter_fix", 0.5))));
	engine->set_target_fps(define_hinted("debug/settings/fps/force_fps", 0, PROPERTY_HINT_RANGE, "0,120,1,or_greater"));
	global_def("physics/common/enable_pause_aware_picking", false);
	global_def("debug/settings/stdout/print_fps", false);
	const bool verbose_setting = global_def("debug/settings/stdout/verbose_stdout", false);
	// The setting is applied only if verbose output is still off, so a project cannot undo
	// --verbose.
	if (!os->is_stdout_verbose()) {
		os->set_stdout_verbose(verbose_setting);
	}

	if (frame_delay == 0) {
		frame_delay = define_hinted("application/run/frame_delay_msec", 0, PROPERTY_HINT_RANGE, "0,100,1,or_greater");
	}
	os->set_low_processor_usage_mode(global_def("application/run/low_processor_mode", false));
	os->set_low_processor_usage_mode_sleep_usec(define_hinted("application/run/low_processor_mode_sleep_usec", 6900, PROPERTY_HINT_RANGE, "0,33200,1,or_greater"));
	global_def("display/window/ios/hide_home_indicator", true);
	global_def("input_devices/pointing/ios/touch_delay", 0.15);

	// Clamped before the cast, because a negative delay would wrap around: -5 would become a delay
	// of 4294967291 milliseconds.
	engine->_frame_delay = uint32_t(MAX(frame_delay, 0));

	// run_frame() and cleanup() use the queue without testing it, so it has to exist before set-up
	// can succeed.
	message_queue = memnew(MessageQueue);

	return setup2();
}

// Relies on setup() having filled video_mode and both driver indices. It brings up the OS first,
// then the services and settings that need it, and raises start_success as one of its last acts.
Error Main::setup2() {
	OS *os = OS::get_singleton();

	print_text_line(String(VERSION_NAME) + " v" + get_full_version_string() + " - " + VERSION_WEBSITE);

	const Error err = os->initialize(video_mode, video_driver_index, audio_driver_index);
	if (err != OK) {
		return err;
	}
	print_text_line(" ");

	// The audio server and the AR/VR server do not exist yet, nor does the
	// visual server whose render loop "--disable-render-loop" turns off.

	register_core_singletons();

	// The server classes do not exist yet.

	global_def("rendering/environment/default_clear_color", Color(0.3, 0.3, 0.3));

	define_hinted("application/boot_splash/image", "", PROPERTY_HINT_FILE, "*.png");
	global_def("application/boot_splash/fullsize", true);
	global_def("application/boot_splash/use_filter", true);
	const String boot_splash_path = String(setting("application/boot_splash/image")).strip_edges();
	Ref<Image> boot_splash;
	if (!boot_splash_path.empty()) {
		boot_splash.instance();
		if (ImageLoader::load_image(boot_splash_path, boot_splash) != OK) {
			report_error("setup2", "main/main.cpp", __LINE__, "Non-existing or invalid boot splash at '" + boot_splash_path + "'. Loading default splash.");
			// Dropping the reference makes the is_valid() test below fail, so a broken image is
			// treated like no image at all and does not stop set-up.
			boot_splash.unref();
		}
	}
	global_def("application/boot_splash/bg_color", Color(0.14, 0.14, 0.14));
	if (boot_splash.is_valid()) {
		// The time is recorded only when the project's own splash image was loaded.
		os->set_splash_tick_msec(os->get_ticks_msec());
	}
	// The visual server that would show the splash and take the clear
	// colour does not exist yet.

	define_hinted("application/config/icon", "", PROPERTY_HINT_FILE, "*.png,*.webp,*.svg,*.svgz");
	define_hinted("application/config/macos_native_icon", "", PROPERTY_HINT_FILE, "*.icns");
	define_hinted("application/config/windows_native_icon", "", PROPERTY_HINT_FILE, "*.ico");

	// The emulation flags belong to InputDefault and not to the Input interface, hence the cast.
	// With another kind of input object the whole block is skipped.
	if (InputDefault *input = object_cast<InputDefault>(Input::get_singleton())) {
		const bool emulate_touch = global_def("input_devices/pointing/emulate_touch_from_mouse", false);
		// Touch emulation stays off on a device that reports a touchscreen, whatever the setting
		// says. The opposite direction below follows its setting alone.
		if (emulate_touch && !os->has_touchscreen_ui_hint()) {
			input->set_emulate_touch_from_mouse(true);
		}
		input->set_emulate_mouse_from_touch(global_def("input_devices/pointing/emulate_mouse_from_touch", true));
	}

	if (translation_server) {
		const String locale_test = String(global_def("locale/test", "")).strip_edges();
		if (!locale_test.empty()) {
			translation_server->set_locale(locale_test);
		} else {
			translation_server->set_locale(os->get_locale());
		}
		translation_server->set_fallback_locale(global_def("locale/fallback", "en"));
		// Later choices replace earlier ones: the OS locale is used unless locale/test is set, and
		// --language replaces both. With an OS locale of "en", a test locale of "fr" and
		// "--language de" the result is "de". This is settled before load_translations(), so the
		// translations are loaded with the final locale in place.
		if (!locale.empty()) {
			translation_server->set_locale(locale);
		}
		translation_server->load_translations();
	}
	ResourceLoader::load_translation_remap_table();
	ResourceLoader::load_path_remaps();
	// The scene classes do not exist yet.

	register_javascript_api();
	register_java_bridge_api();

	// No module exists yet.

	global_def("display/mouse_cursor/custom_image", "");
	global_def("display/mouse_cursor/custom_image_hotspot", Vector2());
	global_def("display/mouse_cursor/tooltip_position_offset", Vector2(10, 10));
	define_hinted("display/mouse_cursor/custom_image", "", PROPERTY_HINT_FILE, "*.png,*.webp");

	// The camera server does not exist yet.
	global_def("physics/3d/orvik_physics/use_bvh", true);
	// The physics servers, their registries and the server singletons do not
	// exist yet.

	ScriptServer::global_classes_clear();
	if (globals->has_setting("_global_script_classes")) {
		const Array script_classes = setting("_global_script_classes");
		for (int i = 0; i < script_classes.size(); i++) {
			Dictionary entry = script_classes[i];
			// An entry that lacks one of the four keys is passed over, and the remaining entries
			// are still registered.
			if (!entry.has("class") || !entry.has("language") || !entry.has("path") || !entry.has("base")) {
				continue;
			}
			// The arguments run class, base, language, path, which differs from the order of the
			// test above.
			ScriptServer::add_global_class(entry["class"], entry["base"], entry["language"], entry["path"]);
		}
	}
	// The script languages' initialisation waits for their interface; the
	// audio bus layout for the audio server.
	if (use_debug_profiler && ScriptDebugger::get_singleton()) {
		ScriptDebugger::get_singleton()->profiling_start();
	}

	// From here on start() and cleanup() accept being called.
	start_success = true;
	// The translation server has the value by now, so the shared string is released well before
	// the core is shut down.
	locale = String();

	// Neither core (0) nor editor (1): later registrations count as neither.
	ClassDB::set_current_registration_api(2);

	if (os->is_stdout_verbose()) {
		// No method-debug data is kept, so both hashes are 0.
		print_text_line("CORE API HASH: 0");
		print_text_line("EDITOR API HASH: 0");
	}
	return OK;
}

// Chooses the main loop and gives it to the OS. A test name leads to the default loop, a script
// comes next, and otherwise the main_loop_type setting decides. False means that there is nothing
// to run, which includes a --check-only run whose script loaded; the caller should not enter the
// frame loop then. On success the loop belongs to the OS until cleanup() has it deleted.
bool Main::start() {
	if (!start_success) {
		report_error("start", "main/main.cpp", __LINE__, "Condition \"!_start_success\" is true. Returned: false");
		return false;
	}

	OS *os = OS::get_singleton();
	frame_step_timer.start(os->get_ticks_usec());

	bool check_only = false;
	String positional;
	String scene_path;
	String script_path;
	String test_name;

	const List<String> args = os->get_cmdline_args();
	Vector<String> arg_list;
	for (const List<String>::Element *E = args.front(); E; E = E->next()) {
		arg_list.push_back(E->get());
	}
	// The index lets an option step over its value. For "--script a.gd b.tscn" the first turn
	// stores "a.gd" and skips it, so "b.tscn" is the argument recorded as positional and as the
	// scene.
	for (int i = 0; i < arg_list.size(); i++) {
		const String &arg = arg_list[i];
		if (arg == "--check-only") {
			check_only = true;
		} else if (!arg.empty() && arg[0] != '-' && positional.empty()) {
			// The first argument without a leading dash is the one that counts. A later one is
			// ignored, even when it ends in a scene extension and the first did not.
			positional = arg;
			static const char *const scene_extensions[] = { ".scn", ".tscn", ".escn", ".res", ".tres" };
			for (const char *ext : scene_extensions) {
				if (arg.ends_with(ext)) {
					scene_path = arg;
					break;
				}
			}
		} else if (i < arg_list.size() - 1) {
			if (arg == "-s" || arg == "--script") {
				script_path = arg_list[i + 1];
				i++;
			} else if (arg == "--test") {
				test_name = arg_list[i + 1];
				i++;
			}
		}
	}

	const String main_scene = global_def("application/run/main_scene", "");
	// The project's main scene is used when the arguments named neither a script nor a scene.
	if (script_path.empty() && scene_path.empty() && !main_scene.empty()) {
		scene_path = main_scene;
	}

	MainLoop *main_loop = nullptr;
	String main_loop_type;
	if (!test_name.empty()) {
		// No test code exists, so a test runs the default main loop.
	} else if (!script_path.empty()) {
		const Ref<Resource> loaded = ResourceLoader::load(script_path);
		Ref<Script> script_res;
		script_res = loaded;
		if (script_res.is_null()) {
			report_error("start", "main/main.cpp", __LINE__, "Condition \"script_res.is_null()\" is true. Returned: false");
			return false;
		}
		if (check_only) {
			// Scripts have no validity test yet: one that loads counts as
			// valid.
			return false;
		}
		if (!script_res->can_instance()) {
			return false;
		}
		// What gets created is an object of the native class the script extends; the script is
		// attached to it further down. That class therefore has to be MainLoop or one derived from
		// it.
		Object *obj = ClassDB::instance(script_res->get_instance_base_type());
		MainLoop *script_loop = object_cast<MainLoop>(obj);
		if (!script_loop) {
			// An object that is no main loop has no other owner, so it is deleted before giving
			// up. A null result goes straight to the error.
			if (obj) {
				delete_object(obj);
			}
			report_error("start", "main/main.cpp", __LINE__, "Method failed. Returning: false");
			return false;
		}
		script_loop->set_init_script(script_res.get_ref_ptr());
		main_loop = script_loop;
	} else {
		main_loop_type = global_def("application/run/main_loop_type", "");
	}

	if (!main_loop) {
		// Reached with an empty type both by a test run and by a project that leaves the setting
		// blank.
		if (main_loop_type.empty()) {
			main_loop_type = "SceneTree";
		}
		// Checked before instancing, so that a wrong name in the project is reported together with
		// the name.
		if (!ClassDB::class_exists(main_loop_type)) {
			os->alert("Error: MainLoop type doesn't exist: " + main_loop_type, "ALERT!");
			return false;
		}
		Object *ml = ClassDB::instance(main_loop_type);
		if (!ml) {
			report_error("start", "main/main.cpp", __LINE__, "Condition \"!ml\" is true. Returned: false");
			return false;
		}
		main_loop = object_cast<MainLoop>(ml);
		if (!main_loop) {
			delete_object(ml);
			report_error("start", "main/main.cpp", __LINE__, "Method failed. Returning: false");
			return false;
		}
	}

	// The scene tree and its preparation (custom resource formats,
	// autoloads, stretch, root viewport, main scene) do not exist yet, so
	// no main loop here is a scene tree.
	// The image type for the built-in icon does not exist yet; the server
	// OS would ignore it.

	os->set_main_loop(main_loop);
	return true;
}

// Runs one frame: it measures time, runs the due physics steps, then one idle step, then updates
// the statistics and waits if needed. True tells the caller to stop. A successful set-up is
// required, since the engine, the queue and the settings are used without a test; a missing main
// loop is tolerated and its steps are skipped.
bool Main::run_frame() {
	OS *os = OS::get_singleton();

	const uint64_t ticks = os->get_ticks_usec();
	const uint64_t ticks_elapsed = ticks - previous_frame_start;
	// The timer needs this frame's start and the forced rate before next_frame_steps() can work
	// out the steps.
	frame_step_timer.set_frame_start(ticks);
	frame_step_timer.set_fixed_step_rate(fixed_fps);
	engine->_frame_ticks = ticks;

	const int physics_fps = engine->get_iterations_per_second();
	// Seconds per physics step: 60 steps a second give about 0.0167.
	const float physics_step = float(1.0 / physics_fps);
	const float time_scale = engine->get_time_scale();

	FrameSteps steps = frame_step_timer.next_frame_steps(physics_step, physics_fps, engine->get_physics_jitter_fix());
	engine->_frame_step = steps.idle_step;
	engine->_physics_interpolation_fraction = steps.interpolation_fraction;

	frame_usec_accumulator += uint32_t(ticks_elapsed);
	previous_frame_start = ticks;

	double step = steps.idle_step;
	// The time of the dropped steps is taken off the idle step as well, so that physics and idle
	// time stay together. With 12 steps due at 60 per second, 4 are dropped and the idle step
	// shrinks by 4/60, from 0.2 to about 0.133 seconds. A forced rate runs every step that is due.
	if (fixed_fps == -1 && steps.physics_steps > PHYSICS_STEP_LIMIT) {
		step -= double(float(steps.physics_steps - PHYSICS_STEP_LIMIT) * physics_step);
		steps.physics_steps = PHYSICS_STEP_LIMIT;
	}

	MainLoop *main_loop = os->get_main_loop();
	bool exit = false;

	// Marks the time in which the main loop runs physics. The break inside the loop still leads to
	// the line that clears it.
	engine->_in_physics = true;
	uint64_t physics_ticks = 0;
	for (int iteration = 0; iteration < steps.physics_steps; iteration++) {
		const uint64_t physics_begin = os->get_ticks_usec();
		// The physics servers that would flush their queries and sync do not
		// exist yet.
		if (main_loop && main_loop->iteration(physics_step * time_scale)) {
			exit = true;
			// Leaves the physics loop without counting this step, and the remaining steps are
			// dropped. The idle step below still runs, and its flush delivers the calls this step
			// had queued.
			break;
		}
		message_queue->flush();
		// The physics servers that would end their sync and step do not
		// exist yet.
		message_queue->flush();

		const uint64_t physics_usec = os->get_ticks_usec() - physics_begin;
		// The first maximum covers this frame and goes to the debugger; the second covers the
		// whole reporting period and goes to Performance.
		physics_ticks = MAX(physics_ticks, physics_usec);
		longest_physics_step_usec = MAX(physics_usec, longest_physics_step_usec);
		engine->_physics_frames++;
	}
	engine->_in_physics = false;

	const uint64_t idle_begin = os->get_ticks_usec();
	// Gets the idle step after any cut made above. The time scale stretches the step passed to the
	// loop, here as in physics, and does not change the number of steps.
	if (main_loop && main_loop->idle(float(step * time_scale))) {
		exit = true;
	}
	message_queue->flush();
	// The visual server that would sync and draw does not exist yet; this
	// platform never draws.

	const uint64_t idle_ticks = os->get_ticks_usec() - idle_begin;
	longest_idle_usec = MAX(longest_idle_usec, idle_ticks);
	// Covers the physics and idle work since the start of the frame, but not the delay added at
	// the end.
	const uint64_t frame_time = os->get_ticks_usec() - ticks;

	// The script languages' frame hooks and the audio server's update wait
	// for those services.
	if (ScriptDebugger *debugger = ScriptDebugger::get_singleton()) {
		if (debugger->is_profiling()) {
			// Microseconds become seconds here; the physics step is in seconds already.
			debugger->profiling_set_frame_times(float(frame_time / 1000000.0), float(idle_ticks / 1000000.0), float(physics_ticks / 1000000.0), physics_step);
		}
		debugger->idle_poll();
	}

	frames_this_second++;
	engine->_idle_frames++;

	if (frame_usec_accumulator > 1000000) {
		const Variant print_setting = globals->get(StringName("debug/settings/stdout/print_fps"));
		// The setting is looked up at each report, so it can be switched while the engine runs.
		// Either it or --print-fps is enough.
		if (print_setting.booleanize() || print_fps) {
			// One decimal digit, excess digits dropped.
			const double mspf = 1000.0 / frames_this_second;
			// With 60 frames this is 16.666..., the dot is at index 2, and substr(0, 4) keeps
			// "16.6". With 125 frames it is 8, and a text without a dot gets ".0" added.
			String text = String::num(mspf);
			const int dot = text.find(".");
			text = dot == -1 ? text + ".0" : text.substr(0, dot + 2);
			print_text_line("Project FPS: " + String::from_int(frames_this_second) + " (" + text + " mspf)");
		}
		engine->_fps = float(frames_this_second);
		// The figures reported are the slowest idle step and the slowest physics step of the
		// period, not averages.
		performance->set_process_time(float(longest_idle_usec / 1000000.0));
		performance->set_physics_process_time(float(longest_physics_step_usec / 1000000.0));
		longest_idle_usec = 0;
		longest_physics_step_usec = 0;
		frames_this_second = 0;
		// The part beyond whole seconds is carried over: 1016000 leaves 16000, so reports do not
		// drift later and later.
		frame_usec_accumulator %= 1000000;
	}

	// A forced rate is not tied to real time, so no delay is added and frames follow each other as
	// fast as they can.
	if (fixed_fps != -1) {
		return exit;
	}
	os->add_frame_delay(os->can_draw(), engine->_frame_delay, engine->get_target_fps());
	return exit || auto_quit;
}

// Releases things from the outside in: the main loop and the resource hooks, then the OS services,
// then the objects created in setup(), and the core last. It refuses to run without a completed
// set-up, and clearing start_success at the end makes a second call refuse too.
void Main::cleanup() {
	if (!start_success) {
		report_error("cleanup", "main/main.cpp", __LINE__, "Condition \"!_start_success\" is true.");
		return;
	}

	OS *os = OS::get_singleton();
	if (ScriptDebugger::get_singleton()) {
		ScriptDebugger::get_singleton()->idle_poll();
	}
	ResourceLoader::remove_script_defined_loaders();
	ResourceSaver::remove_script_defined_savers();
	// Delivers the calls still queued while the main loop and the settings exist, since these are
	// about to be deleted.
	message_queue->flush();
	if (ScriptDebugger *debugger = ScriptDebugger::get_singleton()) {
		// Matches the profiling_start() in setup2(), which depends on the same flag.
		if (use_debug_profiler) {
			debugger->profiling_end();
		}
		memdelete(debugger);
	}
	// The loop that start() handed over is deleted here, ahead of the registries and services its
	// code may still use.
	os->delete_main_loop();

	// Empties the strings the OS holds while the core can still release them.
	os->set_cmdline(String(), List<String>());
	os->set_clipboard(String());
	ResourceLoader::clear_translation_remaps();
	ResourceLoader::clear_path_remaps();
	// The script languages have no finishing step in their interface yet.
	ScriptServer::global_classes_clear();
	ScriptServer::set_languages_finished(true);
	// The visual server and the AR/VR server do not exist yet.
	ImageLoader::cleanup();
	// No module and no scene class exists yet.

	unregister_platform_api_placeholders();

	// The server classes, the audio server and the camera server do not
	// exist yet.
	os->finalize();
	// The physics servers and the remote file system client do not exist
	// yet.
	if (pack_index) {
		memdelete(pack_index);
		pack_index = nullptr;
	}
	if (translation_server) {
		delete_object(translation_server);
		translation_server = nullptr;
	}
	if (performance) {
		delete_object(performance);
		performance = nullptr;
	}
	if (input_map) {
		delete_object(input_map);
		input_map = nullptr;
	}

	// No setting can be read after this point.
	if (globals) {
		delete_object(globals);
		globals = nullptr;
	}
	if (engine) {
		memdelete(engine);
		engine = nullptr;
	}

	// Teardown itself may have queued further calls, so the queue is emptied once more before it
	// is deleted.
	message_queue->flush();
	memdelete(message_queue);
	message_queue = nullptr;

	unregister_core_driver_types();
	unregister_core_types();

	// Comes last because the steps above still use the OS's core services.
	os->finalize_core();
	start_success = false;
}

bool Main::is_start_success() {
	return start_success;
}

bool Main::is_auto_quit() {
	return auto_quit;
}

int Main::get_fixed_fps() {
	return fixed_fps;
}

bool Main::is_print_fps() {
	return print_fps;
}

// In milliseconds. After setup() this includes the project setting when the command line gave no
// delay; the clamped copy that run_frame() uses is held by the engine.
int Main::get_frame_delay() {
	return frame_delay;
}

// Useful between parsing and setup2(), which empties the string once it has been applied.
String Main::get_locale() {
	return locale;
}

// Lets a caller tell a request for help from a real error, as both make set-up return the same
// code.
bool Main::is_help_requested() {
	return show_help;
}

int Main::get_video_driver_index() {
	return video_driver_index;
}

int Main::get_audio_driver_index() {
	return audio_driver_index;
}

// Returns a copy, so changing it does not affect the mode held here.
OS::VideoMode Main::get_video_mode() {
	return video_mode;
}

// The options outlive a call to parse_command_line(), so parsing a second list without this would
// add to the results of the first.
void Main::reset_options() {
	clear_setup_state();
}
