#pragma once

// The platform singleton. The base class owns the logger chain through which
// every report and printed line goes; the platform layers derive from it and
// override the services they can provide. The base answers are neutral.

#include "core/error_list.h"
#include "core/list.h"
#include "core/math/rect2.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <cstdarg>

class CompositeLogger;
class Logger;
class MainLoop;
class Mutex;
class Object;
class Image;
class Resource;
template <class T>
class Ref;

// Battery state reported by the power queries.
enum PowerState {
	POWERSTATE_UNKNOWN,
	POWERSTATE_ON_BATTERY,
	POWERSTATE_NO_BATTERY,
	POWERSTATE_CHARGING,
	POWERSTATE_CHARGED
};

class OS {
	static OS *singleton;
	// The singleton this object replaced; restored on destruction so a
	// short-lived platform object does not leave the process without one.
	OS *previous_singleton = nullptr;

	CompositeLogger *logger = nullptr;
	bool stdout_verbose = false;
	uint64_t start_ticks_nsec = 0;

	String executable_path;
	List<String> cmdline_args;

	// Platform defaults: display, drivers and frame pacing.
	int low_processor_usage_mode_sleep_usec = 10000;
	int exit_code = 0;
	bool custom_exit_code = false;
	int screen_orientation = 0;
	bool debug_stdout = false;
	bool allow_hidpi = false;
	bool use_vsync = false;
	bool vsync_via_compositor = false;
	bool allow_layered = false;
	int render_thread_mode = RENDER_THREAD_SAFE;
	uint64_t splash_tick_msec = 0;

	// Platform base services.
	String clipboard;
	bool keep_screen_on = true;
	bool low_processor_usage_mode = false;
	bool (*server_feature_test)(const String &p_feature) = nullptr;

protected:
	// The platform's own feature tags ("pc" on the server platform).
	virtual bool _check_internal_feature_support(const String &p_feature) { return false; }

	// Text taken from standard input ahead of the next line read; that read
	// returns it in front of the line and clears it.
	String pending_input;

	// Replaces the logger chain, deleting the previous one.
	void set_logger(CompositeLogger *p_logger);

public:
	enum RenderThreadMode {
		RENDER_THREAD_UNSAFE,
		RENDER_THREAD_SAFE,
		RENDER_SEPARATE_THREAD
	};

	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY
	};

	enum Month {
		MONTH_JANUARY = 1,
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER
	};

	struct DateInfo {
		int year = 0;
		Month month = MONTH_JANUARY;
		int day = 0;
		Weekday weekday = DAY_SUNDAY;
		bool dst = false;
	};

	struct TimeInfo {
		int hour = 0;
		int min = 0;
		int sec = 0;
	};

	struct TimeZoneInfo {
		// Minutes east of UTC.
		int bias = 0;
		String name;
	};

	// The window record handed to the platform's initialisation.
	struct VideoMode {
		int width = 1024;
		int height = 600;
		bool fullscreen = false;
		bool resizable = true;
		bool borderless_window = false;
		bool maximized = false;
		bool always_on_top = false;
		bool use_vsync = false;
		bool vsync_via_compositor = false;
		bool layered = false;

		VideoMode() {}
		VideoMode(int p_width, int p_height, bool p_fullscreen, bool p_resizable = true, bool p_borderless_window = false, bool p_maximized = false, bool p_always_on_top = false, bool p_use_vsync = false, bool p_vsync_via_compositor = false) :
				width(p_width), height(p_height), fullscreen(p_fullscreen), resizable(p_resizable), borderless_window(p_borderless_window), maximized(p_maximized), always_on_top(p_always_on_top), use_vsync(p_use_vsync), vsync_via_compositor(p_vsync_via_compositor) {}
	};

	enum VideoDriver {
		VIDEO_DRIVER_GLES3,
		VIDEO_DRIVER_GLES2
	};

	enum MouseMode {
		MOUSE_MODE_VISIBLE,
		MOUSE_MODE_HIDDEN,
		MOUSE_MODE_CAPTURED,
		MOUSE_MODE_CONFINED
	};

	enum ScreenOrientation {
		SCREEN_LANDSCAPE,
		SCREEN_PORTRAIT,
		SCREEN_REVERSE_LANDSCAPE,
		SCREEN_REVERSE_PORTRAIT,
		SCREEN_SENSOR_LANDSCAPE,
		SCREEN_SENSOR_PORTRAIT,
		SCREEN_SENSOR
	};

	enum SystemDir {
		SYSTEM_DIR_DESKTOP,
		SYSTEM_DIR_DCIM,
		SYSTEM_DIR_DOCUMENTS,
		SYSTEM_DIR_DOWNLOADS,
		SYSTEM_DIR_MOVIES,
		SYSTEM_DIR_MUSIC,
		SYSTEM_DIR_PICTURES,
		SYSTEM_DIR_RINGTONES
	};

	static OS *get_singleton() { return singleton; }

	CompositeLogger *get_logger() const { return logger; }
	// Appends a logger to the chain; the chain takes ownership.
	void add_logger(Logger *p_logger);

	// Formatted ordinary output and error-channel output through the chain.
	void print(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	void printerr(const char *p_format, ...) __attribute__((format(printf, 2, 3)));

	// Start-up and shut-down of the platform services files, sockets and
	// threads need.
	virtual void initialize_core() {}
	virtual void finalize_core() {}

	virtual void alert(const String &p_alert, const String &p_title = "ALERT!");
	// The platform reader behind get_stdin_string: one line of standard
	// input as raw bytes (at most 1023, its line end included when it
	// fits); empty without p_block or at the end of input.
	virtual NarrowString read_stdin_line(bool p_block = true);
	// The pending input followed by one line of standard input as UTF-8 (at
	// most 1023 bytes, its line end included when it fits). Blocks for the
	// line; without p_block, or at the end of input, only the pending input
	// is returned.
	String get_stdin_string(bool p_block = true);

	virtual Error open_dynamic_library(const String &p_path, void *&r_library_handle, bool p_also_set_library_path = false);
	virtual Error close_dynamic_library(void *p_library_handle);
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String &p_name, void *&r_symbol_handle, bool p_optional = false);

	// The path the program was started from, as the command line gave it
	// unless the platform knows better.
	virtual String get_executable_path() const;
	// Runs a program; see the platform layer for the piped and process modes.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool p_read_stderr = false, Mutex *p_pipe_mutex = nullptr);
	virtual Error kill(int64_t p_pid);
	virtual int get_process_id() const;
	virtual Error set_working_dir(const String &p_path);

	virtual bool has_environment(const String &p_var) const;
	virtual String get_environment(const String &p_var) const;
	virtual bool set_environment(const String &p_var, const String &p_value) const;

	virtual String get_name() const;

	virtual DateInfo get_date(bool p_utc = false) const;
	virtual TimeInfo get_time(bool p_utc = false) const;
	virtual TimeZoneInfo get_time_zone_info() const;
	virtual uint64_t get_unix_time() const;
	virtual uint64_t get_system_time_secs() const;
	virtual uint64_t get_system_time_msecs() const;

	// Sleeps the calling thread for the given microseconds.
	virtual void delay_usec(uint32_t p_usec) const;
	// Microseconds of the monotonic clock since the platform started its clock.
	virtual uint64_t get_ticks_usec() const;
	uint64_t get_ticks_msec() const { return get_ticks_usec() / 1000; }

	virtual String get_locale() const;

	// The directories behind the data paths; "." unless a platform knows them.
	virtual String get_data_path() const;
	virtual String get_user_data_dir() const;
	virtual String get_engine_dir_name() const;

	virtual int get_processor_count() const;

	// The program path and arguments, stored by start-up.
	void set_cmdline(const String &p_executable_path, const List<String> &p_args);
	List<String> get_cmdline_args() const;

	bool is_stdout_verbose() const { return stdout_verbose; }
	void set_stdout_verbose(bool p_verbose) { stdout_verbose = p_verbose; }

	// ---- Display, drivers, main loop and the platform's neutral defaults ----

	// Builds the platform's servers once set-up has read the settings.
	virtual Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver);
	virtual void finalize();

	virtual void set_main_loop(MainLoop *p_main_loop);
	virtual MainLoop *get_main_loop() const;
	virtual void delete_main_loop();

	// Whether frames are drawn; a platform that cannot draw still paces its
	// frames with the dynamic frame delay.
	virtual bool can_draw() const;

	virtual void set_mouse_mode(MouseMode p_mode);
	virtual MouseMode get_mouse_mode() const;
	virtual Vector2 get_mouse_position() const;
	virtual int get_mouse_button_state() const;

	virtual void set_window_title(const String &p_title);
	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0);
	virtual VideoMode get_video_mode(int p_screen = 0) const;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const;
	virtual Vector2 get_window_size() const;
	virtual Vector2 get_real_window_size() const;
	virtual bool is_window_fullscreen() const;
	virtual int get_current_screen() const;
	virtual Vector2 get_screen_position(int p_screen = -1) const;
	virtual Vector2 get_screen_size(int p_screen = -1) const;
	virtual void set_window_position(const Vector2 &p_position);
	// Centres the window on its screen unless it is fullscreen.
	virtual void center_window();
	virtual void move_window_to_foreground();

	virtual int get_video_driver_count() const;
	virtual const char *get_video_driver_name(int p_driver) const;
	virtual int get_current_video_driver() const;
	virtual int get_audio_driver_count() const;
	virtual const char *get_audio_driver_name(int p_driver) const;
	virtual int get_tablet_driver_count() const;
	virtual String get_tablet_driver_name(int p_driver) const;
	virtual void set_current_tablet_driver(const String &p_driver);

	virtual PoolVector<String> get_connected_midi_inputs();
	virtual void open_midi_inputs();
	virtual void close_midi_inputs();

	virtual void set_low_processor_usage_mode_sleep_usec(int p_usec);
	virtual int get_low_processor_usage_mode_sleep_usec() const;

	virtual String get_model_name() const;
	// Called between the steps of the scene class registration.
	virtual void startup_progress_hook() {}
	// "YYYY-MM-DDTHH:MM:SS" with "Z" in UTC, else the zone offset as +HHMM.
	virtual String get_iso_datetime_text(bool p_utc = false) const;

	// Sleeps at the end of a frame: the fixed frame delay, then enough to
	// hold the target frame rate (or the low-processor sleep when the frame
	// is not drawn), measured against a target tick so that the pace holds
	// across frames without catching up after a stall.
	void add_frame_delay(bool p_can_draw, uint32_t p_fixed_delay_msec, int p_target_fps);
	// The target tick of the frame delay; 0 before the first delayed frame.
	static uint64_t get_frame_delay_target_tick();

	virtual void show_virtual_keyboard(const String &p_existing_text, const Rect2 &p_screen_rect = Rect2(), int p_max_input_length = -1);
	virtual void hide_virtual_keyboard();
	virtual void set_cursor_shape(int p_shape);
	virtual int get_cursor_shape() const;
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, int p_shape = 0, const Vector2 &p_hotspot = Vector2());

	virtual void dump_memory_to_file(const char *p_file);
	virtual void dump_resources_to_file(const char *p_file);
	virtual void print_resources_in_use(bool p_short = false);
	// One line per live resource: id, class, name and path; to the file
	// when one is given, else printed.
	virtual void print_all_resources(const String &p_to_file = "");
	virtual uint64_t get_static_memory_usage() const;
	virtual uint64_t get_static_memory_peak_usage() const;
	virtual uint64_t get_dynamic_memory_usage() const;

	// Creates the user data directory with its missing parents when it
	// does not exist yet.
	void ensure_user_data_dir();
	virtual String get_config_path() const;
	virtual String get_cache_path() const;
	virtual String get_system_dir(SystemDir p_dir) const;

	virtual bool has_touchscreen_ui_hint() const;
	virtual void set_screen_orientation(ScreenOrientation p_orientation);
	virtual ScreenOrientation get_screen_orientation() const;
	virtual void set_native_icon(const String &p_filename);
	virtual void set_icon(const Ref<Image> &p_icon);

	virtual int get_exit_code() const;
	// Also marks the code as set by the project.
	virtual void set_exit_code(int p_code);
	virtual bool is_custom_exit_code() const;

	virtual String get_unique_id() const;
	virtual Error native_video_play(const String &p_path, float p_volume, const String &p_audio_track, const String &p_subtitle_track);
	virtual bool native_video_is_playing() const;
	virtual void native_video_pause();
	virtual void native_video_unpause();
	virtual void native_video_stop();
	virtual bool can_use_threads() const;

	// A dialog on the terminal: the buttons are numbered from 1 on screen
	// and the callback gets the chosen button's index from 0.
	virtual Error dialog_show(const String &p_title, const String &p_description, const Vector<String> &p_buttons, Object *p_obj, const StringName &p_callback);
	// Reads one line; an empty answer keeps the partial text. The callback
	// gets true and the text.
	virtual Error dialog_input_text(const String &p_title, const String &p_description, const String &p_partial, Object *p_obj, const StringName &p_callback);

	virtual int get_latin_keyboard_variant() const;
	virtual int keyboard_get_layout_count() const;
	virtual int keyboard_get_current_layout() const;
	virtual void keyboard_set_current_layout(int p_index);
	virtual String keyboard_get_layout_language(int p_index) const;
	virtual String keyboard_get_layout_name(int p_index) const;

	virtual bool is_joy_known(int p_device);
	virtual String get_joy_guid(int p_device) const;
	// Tells the platform what runs (2: a project).
	virtual void set_run_context(int p_context);

	virtual PowerState get_power_state();
	virtual int get_power_seconds_left();
	virtual int get_power_percent_left();

	virtual void disable_crash_handler() {}
	virtual bool is_crash_handler_disabled() const { return false; }
	virtual void vibrate_handheld(int p_duration_ms = 500);

	// Switches set-up takes from options and settings.
	bool is_stdout_debug_enabled() const { return debug_stdout; }
	void set_stdout_debug_enabled(bool p_enabled) { debug_stdout = p_enabled; }
	bool is_hidpi_allowed() const { return allow_hidpi; }
	void set_hidpi_allowed(bool p_allowed) { allow_hidpi = p_allowed; }
	bool is_vsync_enabled() const { return use_vsync; }
	void set_use_vsync(bool p_enabled) { use_vsync = p_enabled; }
	bool is_vsync_via_compositor_enabled() const { return vsync_via_compositor; }
	void set_vsync_via_compositor(bool p_enabled) { vsync_via_compositor = p_enabled; }
	bool is_layered_allowed() const { return allow_layered; }
	void set_layered_allowed(bool p_allowed) { allow_layered = p_allowed; }
	RenderThreadMode get_render_thread_mode() const { return RenderThreadMode(render_thread_mode); }
	void set_render_thread_mode(RenderThreadMode p_mode) { render_thread_mode = p_mode; }
	uint64_t get_splash_tick_msec() const { return splash_tick_msec; }
	void set_splash_tick_msec(uint64_t p_msec) { splash_tick_msec = p_msec; }

	// Platform base services.

	// Whether the feature tag is active: the platform name, "release",
	// "standalone", "64", "x86_64", the platform's own tags, the servers'
	// tags, then the project's custom features. Exact and case-sensitive.
	bool has_feature(const String &p_feature);
	// The servers' feature test, set by their registration; null for none.
	void set_server_feature_test(bool (*p_test)(const String &p_feature)) { server_feature_test = p_test; }

	// Stores the program path (8-bit text, byte by byte; null gives the
	// empty path) and replaces the stored arguments.
	void store_command_line(const char *p_executable_path, const List<String> &p_args);

	// The clipboard this process keeps for itself; empty at start.
	virtual void set_clipboard(const String &p_text);
	virtual String get_clipboard() const;

	// The directory "res://" stands for, from the project settings.
	virtual String resource_directory() const;

	// Destroys the current logger chain and keeps the new one.
	void replace_logger(CompositeLogger *p_logger) { set_logger(p_logger); }

	virtual void set_keep_screen_on(bool p_enabled);
	virtual bool is_keep_screen_on() const;
	virtual void set_low_processor_usage_mode(bool p_enabled);
	virtual bool is_in_low_processor_usage_mode() const;

	// Composes a CompositeLogger around one StdLogger and becomes the singleton.
	OS();
	virtual ~OS();
};

// The text made usable as one directory name (or as a relative path when
// separators are allowed): characters file systems refuse become "-", and so
// does "..", so the name can never climb out of its parent.
String make_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator = false);
