/*
 * Supplies the default behaviour of the platform singleton. Many queries answer with fixed neutral
 * values or error codes, while the shared logic calls virtual methods, so a derived platform
 * changes its results by overriding the small queries. Construction installs the object as the
 * singleton and gives it a logger chain, which print and printerr write through; destruction
 * undoes both. The parts with real work are the terminal dialogs, which read standard input and
 * post answers to the message queue, the frame pacing around a process-wide target tick, the
 * resource listing, the feature lookup and the command-line storage.
 */
#include "core/os/os.h"

#include "core/io/logger.h"
#include "core/message_queue.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/input.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/resource.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// The steady clock does not jump when the wall clock is changed. Its epoch is arbitrary, so only
// differences between two readings mean anything.
static uint64_t monotonic_nsec() {
	return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

OS *OS::singleton = nullptr;

// The new object takes over as singleton at once, but its logger stays null until the last line,
// so nothing may print through it before then.
OS::OS() {
	previous_singleton = singleton;
	singleton = this;
	start_ticks_nsec = monotonic_nsec();
	Vector<Logger *> loggers;
	loggers.push_back(memnew(StdLogger));
	set_logger(memnew(CompositeLogger(loggers)));
}

// The previous singleton is restored unconditionally, so nested platform objects must be destroyed
// in the reverse order of their construction. The composite logger is deleted while this object is
// still the singleton.
OS::~OS() {
	memdelete(logger);
	logger = nullptr;
	singleton = previous_singleton;
}

// The old chain is deleted before the new pointer is stored, so the argument must not be the chain
// already in use. In the constructor there is no old chain and the deletion is skipped.
void OS::set_logger(CompositeLogger *p_logger) {
	if (logger) {
		memdelete(logger);
	}
	logger = p_logger;
}

void OS::add_logger(Logger *p_logger) {
	logger->add_logger(p_logger);
}

void OS::print(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	// The last argument picks the channel: false for ordinary output, true for errors as in
	// printerr.
	logger->write_formatted(p_format, argp, false);
	va_end(argp);
}

void OS::printerr(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	logger->write_formatted(p_format, argp, true);
	va_end(argp);
}

// Counts from the construction of this object, not from process start, and rounds down: 2500 ns
// gives 2.
uint64_t OS::get_ticks_usec() const {
	return (monotonic_nsec() - start_ticks_nsec) / 1000;
}

void OS::alert(const String &p_alert, const String &p_title) {
	fprintf(stderr, "ALERT: %s: %s\n", p_title.encode_utf8().char_ptr(), p_alert.encode_utf8().char_ptr());
}

NarrowString OS::read_stdin_line(bool p_block) {
	NarrowString line;
	char buffer[1024];
	// fgets stores at most 1023 bytes and a terminator. The rest of a longer line stays in the
	// stream and comes back from the next call, so one call need not return a whole line.
	if (!p_block || !fgets(buffer, sizeof(buffer), stdin)) {
		return line;
	}
	const int len = int(strlen(buffer));
	// The extra element holds the terminating zero, which the copy brings along from the buffer.
	// If the resize fails the result is empty, which callers cannot tell from the end of input.
	if (line.resize(len + 1) == OK) {
		memcpy(line.ptrw(), buffer, len + 1);
	}
	return line;
}

// The platform supplies raw bytes through read_stdin_line, and this method turns them into text
// and joins them to the pending input. With "ab" pending and "cd" typed, the result is "abcd" plus
// the line end, and the pending text is then empty.
String OS::get_stdin_string(bool p_block) {
	String line;
	const NarrowString bytes = read_stdin_line(p_block);
	const int len = bytes.length();
	// Terminals and pipes give UTF-8; other bytes are kept one character
	// each, widened as unsigned values, rather than lost.
	if (len > 0 && line.decode_utf8(bytes.ptr(), len)) {
		// Reading through an unsigned pointer keeps a byte such as 0xE9 at 233; as a signed char
		// it would be widened to a negative value.
		const uint8_t *src = reinterpret_cast<const uint8_t *>(bytes.ptr());
		if (line.resize(len + 1) == OK) {
			CharType *dst = line.ptrw();
			for (int i = 0; i < len; i++) {
				dst[i] = CharType(src[i]);
			}
			dst[len] = 0;
		}
	}
	String result = pending_input + line;
	pending_input = String();
	return result;
}

// The default fails without touching the output handle, so callers must check the returned error
// before using it.
Error OS::open_dynamic_library(const String &p_path, void *&r_library_handle, bool p_also_set_library_path) {
	return ERR_UNAVAILABLE;
}

Error OS::close_dynamic_library(void *p_library_handle) {
	return ERR_UNAVAILABLE;
}

Error OS::get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&r_symbol_handle, bool p_optional) {
	return ERR_UNAVAILABLE;
}

String OS::get_executable_path() const {
	return executable_path;
}

// None of the output pointers is written here, so child id, pipe text and exit code keep whatever
// the caller put there.
Error OS::execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id, String *r_pipe, int *r_exitcode, bool p_read_stderr, Mutex *p_pipe_mutex) {
	return ERR_UNAVAILABLE;
}

Error OS::kill(int64_t p_pid) {
	return ERR_UNAVAILABLE;
}

int OS::get_process_id() const {
	return -1;
}

Error OS::set_working_dir(const String &p_path) {
	return ERR_CANT_OPEN;
}

bool OS::has_environment(const String &p_var) const {
	return false;
}

String OS::get_environment(const String &p_var) const {
	return String();
}

bool OS::set_environment(const String &p_var, const String &p_value) const {
	return false;
}

String OS::get_name() const {
	return String();
}

OS::DateInfo OS::get_date(bool p_utc) const {
	return DateInfo();
}

OS::TimeInfo OS::get_time(bool p_utc) const {
	return TimeInfo();
}

OS::TimeZoneInfo OS::get_time_zone_info() const {
	return TimeZoneInfo();
}

uint64_t OS::get_unix_time() const {
	return 0;
}

uint64_t OS::get_system_time_secs() const {
	return 0;
}

uint64_t OS::get_system_time_msecs() const {
	return 0;
}

// The sleep lasts at least the requested time and may run longer, which add_frame_delay allows for
// by reading the clock again afterwards.
void OS::delay_usec(uint32_t p_usec) const {
	std::this_thread::sleep_for(std::chrono::microseconds(p_usec));
}

String OS::get_locale() const {
	return "en";
}

String OS::get_data_path() const {
	return ".";
}

String OS::get_user_data_dir() const {
	return ".";
}

String OS::get_engine_dir_name() const {
	return "orvik";
}

int OS::get_processor_count() const {
	return 1;
}

// Takes a path that is already decoded text, unlike store_command_line, which widens raw bytes.
// Both write the same two fields, so the later call wins.
void OS::set_cmdline(const String &p_executable_path, const List<String> &p_args) {
	executable_path = p_executable_path;
	cmdline_args = p_args;
}

List<String> OS::get_cmdline_args() const {
	return cmdline_args;
}

// ---- Display, drivers, main loop and the platform's neutral defaults ----

namespace {

// The target tick of the frame delay, shared by every frame of the process.
uint64_t frame_delay_target_tick = 0;

} // namespace

// Succeeds without building anything.
Error OS::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	return OK;
}

void OS::finalize() {}

void OS::set_main_loop(MainLoop *p_main_loop) {}

MainLoop *OS::get_main_loop() const {
	return nullptr;
}

void OS::delete_main_loop() {}

bool OS::can_draw() const {
	return true;
}

void OS::set_mouse_mode(MouseMode p_mode) {}

OS::MouseMode OS::get_mouse_mode() const {
	return MOUSE_MODE_VISIBLE;
}

Vector2 OS::get_mouse_position() const {
	return Vector2();
}

int OS::get_mouse_button_state() const {
	return 0;
}

void OS::set_window_title(const String &p_title) {}

void OS::set_video_mode(const VideoMode &p_video_mode, int p_screen) {}

OS::VideoMode OS::get_video_mode(int p_screen) const {
	return VideoMode();
}

void OS::get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const {}

Vector2 OS::get_window_size() const {
	return Vector2();
}

// Falls back on the virtual get_window_size, so a platform that overrides only that one also gets
// a matching answer here and in center_window.
Vector2 OS::get_real_window_size() const {
	return get_window_size();
}

bool OS::is_window_fullscreen() const {
	return false;
}

int OS::get_current_screen() const {
	return 0;
}

Vector2 OS::get_screen_position(int p_screen) const {
	return Vector2();
}

Vector2 OS::get_screen_size(int p_screen) const {
	return Vector2();
}

void OS::set_window_position(const Vector2 &p_position) {}

void OS::center_window() {
	if (is_window_fullscreen()) {
		return;
	}
	const int screen = get_current_screen();
	const Vector2 position = get_screen_position(screen);
	const Vector2 size = get_screen_size(screen);
	const Vector2 window = get_real_window_size();
	// Half of the free space is added to the screen's origin, and the cast drops any fraction. A
	// 1024x600 window on a 1920x1080 screen at (1920, 0) goes to (2368, 240). A window larger than
	// the screen gets a negative offset.
	const int x = int(position.x + (size.x - window.x) * 0.5);
	const int y = int(position.y + (size.y - window.y) * 0.5);
	set_window_position(Vector2(x, y));
}

void OS::move_window_to_foreground() {}

int OS::get_video_driver_count() const {
	return 2;
}

// Any index other than that of GLES2, out-of-range ones included, is answered with "GLES3".
const char *OS::get_video_driver_name(int p_driver) const {
	return p_driver == VIDEO_DRIVER_GLES2 ? "GLES2" : "GLES3";
}

int OS::get_current_video_driver() const {
	return VIDEO_DRIVER_GLES3;
}

int OS::get_audio_driver_count() const {
	// The dummy driver is the one audio driver of this system.
	return 1;
}

const char *OS::get_audio_driver_name(int p_driver) const {
	// Only the dummy driver exists; any other index names no driver.
	if (p_driver < 0 || p_driver >= 1) {
		// A bad index is reported twice, first as an index error and then as a missing driver, and
		// the caller gets an empty string rather than null.
		report_index_error("get_driver", "servers/audio_server", __LINE__, p_driver, 1, "p_driver", "driver_count");
		report_error("get_audio_driver_name", __FILE__, __LINE__, "Condition \"!driver\" is true. Returned: \"\"");
		return "";
	}
	return "Dummy";
}

int OS::get_tablet_driver_count() const {
	return 0;
}

String OS::get_tablet_driver_name(int p_driver) const {
	return String();
}

void OS::set_current_tablet_driver(const String &p_driver) {}

PoolVector<String> OS::get_connected_midi_inputs() {
	PoolVector<String> list;
	ERR_FAIL_V(list);
}

void OS::open_midi_inputs() {
	report_error("open_midi_inputs", __FILE__, __LINE__, "MIDI input isn't supported on " + get_name() + ".");
}

void OS::close_midi_inputs() {
	report_error("close_midi_inputs", __FILE__, __LINE__, "MIDI input isn't supported on " + get_name() + ".");
}

void OS::set_low_processor_usage_mode_sleep_usec(int p_usec) {
	low_processor_usage_mode_sleep_usec = p_usec;
}

int OS::get_low_processor_usage_mode_sleep_usec() const {
	return low_processor_usage_mode_sleep_usec;
}

String OS::get_model_name() const {
	return "GenericDevice";
}

String OS::get_iso_datetime_text(bool p_utc) const {
	const DateInfo date = get_date(p_utc);
	const TimeInfo time = get_time(p_utc);
	String text = String::from_int(date.year).pad_zeros(2) + "-" + String::from_int(date.month).pad_zeros(2) + "-" + String::from_int(date.day).pad_zeros(2) + "T" + String::from_int(time.hour).pad_zeros(2) + ":" + String::from_int(time.min).pad_zeros(2) + ":" + String::from_int(time.sec).pad_zeros(2);
	if (p_utc) {
		return text + "Z";
	}
	// The offset is in minutes and its sign is split off first, so that division and remainder
	// work on a positive number. A bias of -330 gives magnitude 330, then 5 hours and 30 minutes,
	// written "-0530"; zero is written "+0000".
	const int bias = get_time_zone_info().bias;
	const int magnitude = bias < 0 ? -bias : bias;
	text += bias >= 0 ? "+" : "-";
	return text + String::from_int(magnitude / 60).pad_zeros(2) + String::from_int(magnitude % 60).pad_zeros(2);
}

void OS::add_frame_delay(bool p_can_draw, uint32_t p_fixed_delay_msec, int p_target_fps) {
	// The fixed delay is slept in full before the clock is read below, so it counts towards the
	// frame's time and shortens the paced sleep.
	if (p_fixed_delay_msec) {
		delay_usec(p_fixed_delay_msec * 1000);
	}
	uint64_t dynamic_delay = 0;
	if (is_in_low_processor_usage_mode() || !p_can_draw) {
		dynamic_delay = uint64_t(get_low_processor_usage_mode_sleep_usec());
	}
	if (p_target_fps > 0) {
		// The longer delay wins. At 60 frames per second the interval is 16666 usec, which beats
		// the default low-processor sleep of 10000; at 144 it is 6944, so in low-processor mode
		// the 10000 stays.
		dynamic_delay = MAX(dynamic_delay, uint64_t(1000000 / p_target_fps));
	}
	// With neither a frame rate nor a low-processor sleep in force, the target tick is left as it
	// was.
	if (!dynamic_delay) {
		return;
	}
	// Advancing the old target instead of starting from the current time makes small oversleeps
	// cancel out: a frame that woke late gets a shorter sleep next time.
	frame_delay_target_tick += dynamic_delay;
	const uint64_t ticks = get_ticks_usec();
	if (ticks < frame_delay_target_tick) {
		delay_usec(uint32_t(frame_delay_target_tick - ticks));
	}
	// The target is clamped so a long frame does not make the next ones
	// skip their delay to catch up, nor a short one sleep twice.
	const uint64_t now = get_ticks_usec();
	// At most one interval of lag is carried over. With a delay of 16666 and now at 200000, a
	// target of 100000 is raised to 183334, so the next target is 200000. The unsigned subtraction
	// relies on the sleep above having reached the target, which is at least dynamic_delay;
	// otherwise it would wrap.
	frame_delay_target_tick = MIN(MAX(frame_delay_target_tick, now - dynamic_delay), now + dynamic_delay);
}

uint64_t OS::get_frame_delay_target_tick() {
	return frame_delay_target_tick;
}

void OS::show_virtual_keyboard(const String &p_existing_text, const Rect2 &p_screen_rect, int p_max_input_length) {}

void OS::hide_virtual_keyboard() {}

void OS::set_cursor_shape(int p_shape) {}

int OS::get_cursor_shape() const {
	return 0;
}

void OS::set_custom_mouse_cursor(const Ref<Resource> &p_cursor, int p_shape, const Vector2 &p_hotspot) {}

void OS::dump_memory_to_file(const char *p_file) {}

void OS::dump_resources_to_file(const char *p_file) {}

void OS::print_resources_in_use(bool p_short) {}

// The open file of print_all_resources, null when none.
static FileAccess *_OSPRF = nullptr;

// Handed to ObjectDB as a plain function, so it finds the output file in the static pointer rather
// than in its arguments. Objects that are not resources are skipped. Id and class are joined
// without a separator: id 42 of class Image named "icon" starts the line as "42Image:icon - ".
static void _OS_printres(Object *p_object, void *p_userdata) {
	Resource *resource = object_cast<Resource>(p_object);
	if (!resource) {
		return;
	}
	const String line = String::from_int(int64_t(resource->get_instance_id())) + String(resource->get_class()) + ":" + resource->get_name() + " - " + resource->get_path();
	if (_OSPRF) {
		_OSPRF->store_line(line);
	} else {
		print_text_line(line);
	}
}

void OS::print_all_resources(const String &p_to_file) {
	// The single static pointer can serve one file at a time, so a second listing to a file is
	// refused while one is open.
	if (unlikely(p_to_file != "" && _OSPRF)) {
		report_error("print_all_resources", "core/os/os.cpp", __LINE__, "Condition \"p_to_file != \"\" && _OSPRF\" is true.");
		return;
	}
	if (p_to_file != "") {
		Error err;
		_OSPRF = FileAccess::open(p_to_file, FileAccess::WRITE, &err);
		if (err != OK) {
			_OSPRF = nullptr;
			report_error("print_all_resources", "core/os/os.cpp", __LINE__, "Method failed.");
			return;
		}
	}
	ObjectDB::debug_objects(_OS_printres, nullptr);
	if (p_to_file != "") {
		if (_OSPRF) {
			memdelete(_OSPRF);
		}
		// Resetting the pointer lets the next listing to a file pass the check at the top, and
		// sends later listings without a file to the printed output.
		_OSPRF = nullptr;
	}
}

uint64_t OS::get_static_memory_usage() const {
	return 0;
}

uint64_t OS::get_static_memory_peak_usage() const {
	return 0;
}

uint64_t OS::get_dynamic_memory_usage() const {
	return 0;
}

void OS::ensure_user_data_dir() {
	const String dir = get_user_data_dir();
	// Opening the directory serves only as a test of its existence; the object returned is deleted
	// at once.
	DirAccess *da = DirAccess::open(dir);
	if (da) {
		memdelete(da);
		return;
	}
	da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ERR_FAIL_COND(!da);
	const Error err = da->make_dir_recursive(dir);
	// Deleted before the error check, because that check returns early and would leak the object.
	memdelete(da);
	ERR_FAIL_COND(err != OK);
}

String OS::get_config_path() const {
	return ".";
}

String OS::get_cache_path() const {
	return ".";
}

String OS::get_system_dir(SystemDir p_dir) const {
	return ".";
}

bool OS::has_touchscreen_ui_hint() const {
	// Input may not exist yet or any more, in which case the answer is false.
	return Input::get_singleton() && Input::get_singleton()->is_emulating_touch_from_mouse();
}

void OS::set_screen_orientation(ScreenOrientation p_orientation) {
	screen_orientation = p_orientation;
}

OS::ScreenOrientation OS::get_screen_orientation() const {
	return ScreenOrientation(screen_orientation);
}

void OS::set_native_icon(const String &p_filename) {}

void OS::set_icon(const Ref<Image> &p_icon) {}

int OS::get_exit_code() const {
	return exit_code;
}

// The flag is set even for code 0, so a zero chosen by the project can be told from the default
// zero.
void OS::set_exit_code(int p_code) {
	exit_code = p_code;
	custom_exit_code = true;
}

bool OS::is_custom_exit_code() const {
	return custom_exit_code;
}

String OS::get_unique_id() const {
	ERR_FAIL_V("");
}

Error OS::native_video_play(const String &p_path, float p_volume, const String &p_audio_track, const String &p_subtitle_track) {
	return FAILED;
}

bool OS::native_video_is_playing() const {
	return false;
}

void OS::native_video_pause() {}

void OS::native_video_unpause() {}

void OS::native_video_stop() {}

bool OS::can_use_threads() const {
	return true;
}

namespace {

// An answer counts as a number when it is an optional "-" followed only by
// decimal digits.
bool is_dialog_number(const String &p_answer) {
	const int len = p_answer.length();
	int i = (len > 0 && p_answer[0] == '-') ? 1 : 0;
	// Catches both the empty answer and a lone "-", neither of which has a digit.
	if (i == len) {
		return false;
	}
	for (; i < len; i++) {
		if (p_answer[i] < '0' || p_answer[i] > '9') {
			return false;
		}
	}
	return true;
}

} // namespace

// Prints the dialog and reads an answer, starting over after each one that names no button.
// Without buttons no answer can match, so it then ends only when input runs out. The callback is
// queued rather than called here, and OK is returned even when there is no object, callback or
// queue to deliver to.
Error OS::dialog_show(const String &p_title, const String &p_description, const Vector<String> &p_buttons, Object *p_obj, const StringName &p_callback) {
	while (true) {
		print("%ls\n--------\n%ls\n", p_title.char_ptr(), p_description.char_ptr());
		for (int i = 0; i < p_buttons.size(); i++) {
			if (i > 0) {
				print(", ");
			}
			print("%i=%ls", i + 1, p_buttons[i].char_ptr());
		}
		print("\n");
		const String line = get_stdin_string(true);
		// Without input the dialog cannot be answered: give up rather than
		// ask forever. A line read always holds at least its line end.
		if (line.empty()) {
			// The test uses the unstripped line: pressing Enter alone gives a line end and asks
			// again, while the end of input gives nothing and leaves the loop.
			return ERR_UNAVAILABLE;
		}
		const String answer = line.strip_edges();
		if (is_dialog_number(answer)) {
			const int64_t choice = answer.to_int64();
			// The number test lets negative values through, so the range check has to refuse them.
			// With three buttons, "2" sends index 1, while "0", "4" and "-1" bring the dialog up
			// again.
			if (choice >= 1 && choice <= p_buttons.size()) {
				if (p_obj && p_callback != StringName() && MessageQueue::get_singleton()) {
					MessageQueue::get_singleton()->push_call(p_obj, p_callback, int(choice - 1));
				}
				return OK;
			}
		}
	}
}

// Unlike dialog_show, this asks once and requires an object and a callback name. Stripping removes
// spaces around the answer, so a line of blanks, a bare Enter and the end of input all keep the
// partial text.
Error OS::dialog_input_text(const String &p_title, const String &p_description, const String &p_partial, Object *p_obj, const StringName &p_callback) {
	ERR_FAIL_COND_V(!p_obj, FAILED);
	ERR_FAIL_COND_V(p_callback == "", FAILED);
	print("%ls\n---------\n%ls\n[%ls]:\n", p_title.char_ptr(), p_description.char_ptr(), p_partial.char_ptr());
	String answer = get_stdin_string(true).strip_edges();
	if (answer.empty()) {
		answer = p_partial;
	}
	// Without a message queue the answer is dropped, yet the result is still OK.
	if (MessageQueue::get_singleton()) {
		MessageQueue::get_singleton()->push_call(p_obj, p_callback, true, answer);
	}
	return OK;
}

int OS::get_latin_keyboard_variant() const {
	return 0;
}

int OS::keyboard_get_layout_count() const {
	return 0;
}

int OS::keyboard_get_current_layout() const {
	return -1;
}

void OS::keyboard_set_current_layout(int p_index) {}

String OS::keyboard_get_layout_language(int p_index) const {
	return String();
}

String OS::keyboard_get_layout_name(int p_index) const {
	return String();
}

bool OS::is_joy_known(int p_device) {
	return true;
}

String OS::get_joy_guid(int p_device) const {
	return "Default Joypad";
}

void OS::set_run_context(int p_context) {}

PowerState OS::get_power_state() {
	return POWERSTATE_UNKNOWN;
}

// Here and in the percentage below, -1 stands for an unknown value, in line with the unknown power
// state.
int OS::get_power_seconds_left() {
	return -1;
}

int OS::get_power_percent_left() {
	return -1;
}

void OS::vibrate_handheld(int p_duration_ms) {
	WARN_PRINT("vibrate_handheld() only works with Android and iOS");
}

// Platform base services

bool OS::has_feature(const String &p_feature) {
	// The name comes from the virtual get_name, so each platform answers to its own tag. The tests
	// run from fixed names to project settings and the first match ends the search; a later source
	// can add a tag but cannot turn one off.
	if (p_feature == get_name()) {
		return true;
	}
	static const char *const build_features[] = { "release", "standalone", "64", "x86_64" };
	for (const char *feature : build_features) {
		if (p_feature == feature) {
			return true;
		}
	}
	if (_check_internal_feature_support(p_feature)) {
		return true;
	}
	// The function pointer stays null until the servers register their test, so it is checked
	// before the call.
	if (server_feature_test && server_feature_test(p_feature)) {
		return true;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Before the project settings exist, custom features count as absent.
	return settings && settings->has_custom_feature(p_feature);
}

void OS::store_command_line(const char *p_executable_path, const List<String> &p_args) {
	// One character per byte, taken as unsigned.
	String path;
	const int len = p_executable_path ? int(strlen(p_executable_path)) : 0;
	// One extra element is reserved for the terminator written after the loop. If the resize
	// fails, the empty path is stored instead.
	if (len > 0 && path.resize(len + 1) == OK) {
		CharType *dst = path.ptrw();
		for (int i = 0; i < len; i++) {
			// The cast to uint8_t stops bytes above 127 from being sign-extended where char is
			// signed: 0xC3 becomes 195.
			dst[i] = CharType(uint8_t(p_executable_path[i]));
		}
		dst[len] = 0;
	}
	executable_path = path;
	cmdline_args.clear();
	for (const List<String>::Element *E = p_args.front(); E; E = E->next()) {
		cmdline_args.push_back(E->get());
	}
}

void OS::set_clipboard(const String &p_text) {
	clipboard = p_text;
}

String OS::get_clipboard() const {
	return clipboard;
}

// Gives an empty string while no project settings exist.
String OS::resource_directory() const {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->get_resource_path() : String();
}

void OS::set_keep_screen_on(bool p_enabled) {
	keep_screen_on = p_enabled;
}

bool OS::is_keep_screen_on() const {
	return keep_screen_on;
}

void OS::set_low_processor_usage_mode(bool p_enabled) {
	low_processor_usage_mode = p_enabled;
}

bool OS::is_in_low_processor_usage_mode() const {
	return low_processor_usage_mode;
}

// Backslashes become "/" first, so the later steps deal with one kind of separator. "a\b:c" turns
// into "a/b:c", then "a/b-c", and finally "a-b-c" unless separators are allowed.
String make_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator) {
	String safe = p_dir_name.replace("\\", "/").strip_edges();
	static const char *const invalid[] = { ":", "*", "?", "\"", "<", ">", "|" };
	for (const char *c : invalid) {
		safe = safe.replace(c, "-");
	}
	// ".." goes whether or not separators may stay: alone it would name the
	// parent directory too.
	safe = safe.replace("..", "-");
	// Runs after the ".." replacement, so "../x" becomes "-/x" and then "--x".
	if (!p_allow_dir_separator) {
		safe = safe.replace("/", "-");
	}
	return safe;
}
