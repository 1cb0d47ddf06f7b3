/*
 * Declares the state that input queries read and the entry points that change it. Events enter
 * through parse_input_event(), or through accumulate_input_event() and flush_accumulated_events(),
 * while joypad drivers report raw buttons and axes to joy_button() and joy_axis(). Those raw
 * reports are matched with the bindings in map_db, which add_joy_mapping(), remove_joy_mapping()
 * and parse_mapping() maintain. Frame counts and time are reached through a replaceable Clock, so
 * the state does not depend on the engine directly. Main::setup2() sets the two emulation flags
 * from the project settings.
 */
#pragma once

// The one implementation of the input singleton: keeps the state of keys,
// mouse buttons, touches, actions, sensors and joypads, runs every event
// through one parser before handing it to the main loop, and translates raw
// joypad input through the game-controller mapping database.
//
//     InputDefault *input = memnew(InputDefault);
//     input->set_main_loop(main_loop);
//     input->parse_input_event(event);

#include "core/list.h"
#include "core/map.h"
#include "core/os/input.h"
#include "core/os/mutex.h"
#include "core/set.h"
#include "core/vector.h"

class MainLoop;

class InputDefault : public Input {
	OVCLASS(InputDefault, Input);

public:
	// Where the input state reads time and frame counts; replaceable so the
	// state can be driven without a running engine.
	class Clock {
	public:
		// The physics and idle counters are separate because they advance at different rates: one
		// Main::run_frame() adds a single idle frame but may add several physics frames or none.
		virtual uint64_t get_ticks_usec() const;
		virtual uint64_t get_physics_frames() const;
		virtual uint64_t get_idle_frames() const;
		virtual bool is_in_physics_frame() const;
		virtual ~Clock() {}
	};

	// Velocity of the mouse or a touch, smoothed over slices of time.
	struct SpeedTracker {
		uint64_t last_tick = 0;
		Vector2 velocity;
		Vector2 accumulated_motion;
		float accumulated_time = 0;
		float min_slice_time = 0.1f;
		float max_slice_time = 0.3f;

		void update(const Vector2 &p_delta_p, uint64_t p_tick);
		void reset(uint64_t p_tick);
	};

	enum HatMask {
		// Each direction is its own bit, so a diagonal is the sum of two: up and right give 1 | 2
		// = 3, down and left give 4 | 8 = 12. Centre is the absence of all bits and has to be
		// tested by equality, not with a mask.
		HAT_MASK_CENTER = 0,
		HAT_MASK_UP = 1,
		HAT_MASK_RIGHT = 2,
		HAT_MASK_DOWN = 4,
		HAT_MASK_LEFT = 8,
	};

	enum JoyKind {
		JOY_KIND_BUTTON,
		JOY_KIND_AXIS,
		JOY_KIND_HAT,
	};

	enum JoyAxisRange {
		AXIS_RANGE_NEGATIVE = -1,
		AXIS_RANGE_FULL = 0,
		AXIS_RANGE_POSITIVE = 1,
	};

	enum {
		// The two raw counts size the arrays in JoypadState, so a raw button index must lie in 0
		// to 34 and a raw axis index in 0 to 9. Raising a count enlarges the state of each joypad.
		JOYPADS_MAX = 16,
		JOY_RAW_BUTTONS = 35,
		JOY_RAW_AXES = 10,
	};

	struct JoyAxisValue {
		int min = 0;
		float value = 0;
	};

	struct JoypadBinding {
		// Kinds are kept as plain ints holding JoyKind values. A default binding is a valid one:
		// it ties input button 0 to output button 0, so the parser has to fill in every field that
		// differs.
		int input_kind = JOY_KIND_BUTTON;
		int input_index = 0;
		int input_range = 0;
		bool invert = false;
		int output_kind = JOY_KIND_BUTTON;
		int output_index = 0;
		int output_range = 0;
	};

	struct JoypadMapping {
		String identifier;
		String name;
		Vector<JoypadBinding> bindings;
	};

	struct JoypadState {
		StringName name;
		StringName identifier;
		// A fresh state is disconnected, with every button up and every axis at zero. The mapping
		// starts at -1, a value no element of a Vector can have as its index, so test it before
		// using it as one.
		bool connected = false;
		bool last_buttons[JOY_RAW_BUTTONS] = {};
		float last_axis[JOY_RAW_AXES] = {};
		int mapping = -1;
	};

	struct JoyVibration {
		float weak_magnitude = 0;
		float strong_magnitude = 0;
		float duration = 0;
		uint64_t ticks = 0;
	};

private:
	struct ActionState {
		// One stamp for each frame counter of Clock, since a single idle frame can span several
		// physics frames and one number could not serve both kinds of caller.
		uint64_t physics_frame = 0;
		uint64_t idle_frame = 0;
		bool pressed = false;
		float strength = 0;
	};

	// Mutable so that the const queries can take the lock as well.
	mutable Mutex _input_lock;
	int mouse_button_mask = 0;
	Set<int> pressed_keys;
	Set<int> pressed_joy_buttons;
	Map<int, float> joy_axis_values;
	Vector3 gravity;
	Vector3 accelerometer;
	Vector3 magnetometer;
	Vector3 gyroscope;
	Vector2 mouse_position;
	// The main loop by id, so events parsed after it is gone reach nothing.
	ObjectID main_loop_id = 0;
	Map<StringName, ActionState> action_state;
	bool emulate_touch_from_mouse = false;
	bool emulate_mouse_from_touch = false;
	// Starts at -1 rather than 0, because 0 is itself a usable touch index.
	int mouse_from_touch_index = -1;
	SpeedTracker mouse_speed_tracker;
	Map<int, SpeedTracker> touch_speed_trackers;
	// Holds the whole JoypadState of each device, not just its name.
	Map<int, JoypadState> joy_names;
	int fallback_mapping = -1;
	Vector<JoypadMapping> map_db;
	CursorShape default_shape = CURSOR_ARROW;
	List<Ref<InputEvent>> accumulated_events;
	bool use_accumulated_input = true;
	Map<int, JoyVibration> joy_vibration;

	Clock default_clock;
	// Points at the member above from the start, so the state has a usable clock before anyone
	// calls set_clock().
	const Clock *clock = &default_clock;

	void _parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated);
	void _deliver(const Ref<InputEvent> &p_event);
	void _update_action(const StringName &p_action, bool p_pressed, float p_strength);
	void _update_mouse_position(const Vector2 &p_pos);

	void _button_event(int p_device, int p_index, bool p_pressed);
	void _axis_event(int p_device, int p_axis, float p_value);
	int _find_mapping(const StringName &p_identifier) const;
	void _get_mapped_button_event(const JoypadMapping &p_mapping, int p_device, int p_button, bool p_pressed);
	void _get_mapped_axis_event(const JoypadMapping &p_mapping, int p_device, int p_axis, const JoyAxisValue &p_value, float p_val);

public:
	// Packs a device and a button or axis index into one int, with the index in the low 20 bits.
	// Device 2 with index 3 gives 2097152 + 3 = 2097155. The index must be non-negative and below
	// 1048576, or it would spill into the device bits. The shift is done unsigned to keep it well
	// defined for a negative device.
	static int combined_joy_key(int p_device, int p_index) { return int(uint32_t(p_device) << 20) | p_index; }

	bool is_key_pressed(int p_scancode) const override;
	bool is_mouse_button_pressed(int p_button) const override;
	bool is_joy_button_pressed(int p_device, int p_button) const override;
	bool is_action_pressed(const StringName &p_action) const override;
	bool is_action_just_pressed(const StringName &p_action) const override;
	bool is_action_just_released(const StringName &p_action) const override;
	float get_action_strength(const StringName &p_action) const override;

	float get_joy_axis(int p_device, int p_axis) const override;
	String get_joy_name(int p_device) override;
	Array get_connected_joypads() override;
	void joy_connection_changed(int p_device, bool p_connected, String p_name, String p_guid) override;
	void add_joy_mapping(String p_mapping, bool p_update_existing = false) override;
	void remove_joy_mapping(String p_guid) override;
	bool is_joy_known(int p_device) override;
	String get_joy_guid(int p_device) const override;
	Vector2 get_joy_vibration_strength(int p_device) override;
	float get_joy_vibration_duration(int p_device) override;
	uint64_t get_joy_vibration_ticks(int p_device) override;
	void start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration = 0) override;
	void stop_joy_vibration(int p_device) override;
	void vibrate_handheld(int p_duration_ms = 500) override;

	Vector2 get_mouse_position() const override { return mouse_position; }
	Vector2 get_last_mouse_speed() const override { return mouse_speed_tracker.velocity; }
	int get_mouse_button_mask() const override { return mouse_button_mask; }
	void warp_mouse_position(const Vector2 &p_to) override;
	Point2i warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) override;

	Vector3 get_gravity() const override;
	Vector3 get_accelerometer() const override;
	Vector3 get_magnetometer() const override;
	Vector3 get_gyroscope() const override;

	void action_press(const StringName &p_action, float p_strength = 1.0f) override;
	void action_release(const StringName &p_action) override;

	bool is_emulating_touch_from_mouse() const override { return emulate_touch_from_mouse; }
	bool is_emulating_mouse_from_touch() const override { return emulate_mouse_from_touch; }

	CursorShape get_default_cursor_shape() const override { return default_shape; }
	void set_default_cursor_shape(CursorShape p_shape) override;
	CursorShape get_current_cursor_shape() const override;
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape = CURSOR_ARROW, const Vector2 &p_hotspot = Vector2()) override;

	String get_joy_button_string(int p_button) override;
	String get_joy_axis_string(int p_axis) override;
	int get_joy_button_index_from_string(String p_button) override;
	int get_joy_axis_index_from_string(String p_axis) override;

	void parse_input_event(const Ref<InputEvent> &p_event) override;
	void accumulate_input_event(const Ref<InputEvent> &p_event) override;
	void flush_accumulated_events() override;
	// Flips the flag and nothing else: events already waiting in accumulated_events stay there
	// until they are flushed.
	void set_use_accumulated_input(bool p_enable) override { use_accumulated_input = p_enable; }
	void release_pressed_events() override;
	// Ends the mouse press that a touch drives, when one does.
	void release_touch_mouse();

	void set_main_loop(MainLoop *p_main_loop);
	// Both setters change just the flag. They do not end a press or touch that emulation has
	// already begun.
	void set_emulate_touch_from_mouse(bool p_emulate) { emulate_touch_from_mouse = p_emulate; }
	void set_emulate_mouse_from_touch(bool p_emulate) { emulate_mouse_from_touch = p_emulate; }
	void set_joy_axis_value(int p_device, int p_axis, float p_value);
	// Not owned; null returns to the engine's clock.
	void set_clock(const Clock *p_clock);

	// Joypad drivers report here.
	void joy_button(int p_device, int p_button, bool p_pressed);
	void joy_axis(int p_device, int p_axis, const JoyAxisValue &p_value);
	int find_free_joy_id();
	void parse_mapping(String p_mapping);
	int get_mapping_count() const { return map_db.size(); }
	// The index must be in 0 to get_mapping_count() - 1. The reference points into map_db, so do
	// not hold it across a call that adds or removes mappings.
	const JoypadMapping &get_mapping(int p_index) const { return map_db[p_index]; }

	InputDefault();
};
