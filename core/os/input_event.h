/*
 * Carries one input occurrence in plain fields that a producer fills through setters and a
 * receiver reads through getters and the virtual queries of InputEvent. An event can play two
 * roles: a stored binding is the object on which action_match or shortcut_match is called, and the
 * incoming event is the argument. Positional events move to another coordinate frame through
 * xformed_by, while accumulate lets a queued event absorb a later one. The setters with inline
 * bodies store their argument unchecked and update no related field, so the producer has to set a
 * consistent group of fields before passing the event on.
 */
#pragma once

// The input event family: one small resource per input occurrence (a key, a
// mouse button or motion, a joypad button or axis, a touch or drag, a
// gesture, a MIDI message or a synthetic action). Events match themselves
// against input-map actions and shortcuts and print themselves as text.
//
//     Ref<InputEventKey> key;
//     key.instance();
//     key->set_scancode(KEY_ENTER);
//     key->set_pressed(true);
//     bool accept = key->is_action_pressed("ui_accept");

#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/os/keyboard.h"
#include "core/resource.h"
#include "core/string_name.h"

// Mouse buttons, their mask bits, joypad and MIDI numbers shared by the
// input classes.
enum ButtonList {
	// Numbering starts at 1, which leaves 0, the initial button_index of a mouse button event, as
	// a value that names no button.
	BUTTON_LEFT = 1,
	BUTTON_RIGHT = 2,
	BUTTON_MIDDLE = 3,
	BUTTON_WHEEL_UP = 4,
	BUTTON_WHEEL_DOWN = 5,
	BUTTON_WHEEL_LEFT = 6,
	BUTTON_WHEEL_RIGHT = 7,
	BUTTON_XBUTTON1 = 8,
	BUTTON_XBUTTON2 = 9,
	// A button's bit is its number minus one: BUTTON_MIDDLE is 3, so its mask is 1 << 2 = 4, and
	// BUTTON_XBUTTON1 is 8, giving 1 << 7 = 128. The wheel numbers 4 to 7 leave a gap at bits 3 to
	// 6.
	BUTTON_MASK_LEFT = (1 << (BUTTON_LEFT - 1)),
	BUTTON_MASK_RIGHT = (1 << (BUTTON_RIGHT - 1)),
	BUTTON_MASK_MIDDLE = (1 << (BUTTON_MIDDLE - 1)),
	BUTTON_MASK_XBUTTON1 = (1 << (BUTTON_XBUTTON1 - 1)),
	BUTTON_MASK_XBUTTON2 = (1 << (BUTTON_XBUTTON2 - 1)),
};

enum JoystickList {
	// Negative because both buttons and axes count from 0, so it collides with neither.
	JOY_INVALID_OPTION = -1,

	JOY_BUTTON_0 = 0,
	JOY_BUTTON_1 = 1,
	JOY_BUTTON_2 = 2,
	JOY_BUTTON_3 = 3,
	JOY_BUTTON_4 = 4,
	JOY_BUTTON_5 = 5,
	JOY_BUTTON_6 = 6,
	JOY_BUTTON_7 = 7,
	JOY_BUTTON_8 = 8,
	JOY_BUTTON_9 = 9,
	JOY_BUTTON_10 = 10,
	JOY_BUTTON_11 = 11,
	JOY_BUTTON_12 = 12,
	JOY_BUTTON_13 = 13,
	JOY_BUTTON_14 = 14,
	JOY_BUTTON_15 = 15,
	JOY_BUTTON_16 = 16,
	JOY_BUTTON_17 = 17,
	JOY_BUTTON_18 = 18,
	JOY_BUTTON_19 = 19,
	JOY_BUTTON_20 = 20,
	JOY_BUTTON_21 = 21,
	// One past the last button number, usable as an array size: valid buttons are 0 to 21. Adding
	// a button means raising it.
	JOY_BUTTON_MAX = 22,

	// Named aliases share the value of a numbered button, so one switch cannot have a case for
	// both JOY_L and JOY_BUTTON_4.
	JOY_L = JOY_BUTTON_4,
	JOY_R = JOY_BUTTON_5,
	JOY_L2 = JOY_BUTTON_6,
	JOY_R2 = JOY_BUTTON_7,
	JOY_L3 = JOY_BUTTON_8,
	JOY_R3 = JOY_BUTTON_9,
	JOY_SELECT = JOY_BUTTON_10,
	JOY_START = JOY_BUTTON_11,
	JOY_DPAD_UP = JOY_BUTTON_12,
	JOY_DPAD_DOWN = JOY_BUTTON_13,
	JOY_DPAD_LEFT = JOY_BUTTON_14,
	JOY_DPAD_RIGHT = JOY_BUTTON_15,
	JOY_MISC1 = JOY_BUTTON_16,
	JOY_PADDLE1 = JOY_BUTTON_17,
	JOY_PADDLE2 = JOY_BUTTON_18,
	JOY_PADDLE3 = JOY_BUTTON_19,
	JOY_PADDLE4 = JOY_BUTTON_20,
	JOY_TOUCHPAD = JOY_BUTTON_21,

	// Axes count from 0 again and overlap the buttons: 6 is both JOY_BUTTON_6 and JOY_AXIS_6. A
	// bare number therefore has to be kept together with its kind.
	JOY_AXIS_0 = 0,
	JOY_AXIS_1 = 1,
	JOY_AXIS_2 = 2,
	JOY_AXIS_3 = 3,
	JOY_AXIS_4 = 4,
	JOY_AXIS_5 = 5,
	JOY_AXIS_6 = 6,
	JOY_AXIS_7 = 7,
	JOY_AXIS_8 = 8,
	JOY_AXIS_9 = 9,
	JOY_AXIS_MAX = 10,

	JOY_ANALOG_LX = JOY_AXIS_0,
	JOY_ANALOG_LY = JOY_AXIS_1,
	JOY_ANALOG_RX = JOY_AXIS_2,
	JOY_ANALOG_RY = JOY_AXIS_3,
	// The aliases jump from axis 3 to 6; axes 4 and 5 have numbers only. L2 and R2 exist both as
	// buttons and as axes, under the same numbers 6 and 7.
	JOY_ANALOG_L2 = JOY_AXIS_6,
	JOY_ANALOG_R2 = JOY_AXIS_7,
};

// These are the upper four bits of a MIDI status byte, whose lower four bits hold the channel for
// these messages. Status 0x93 splits into message 0x93 >> 4 = 0x9, a note on, and channel 0x93 &
// 0xF = 3.
enum MidiMessageList {
	MIDI_MESSAGE_NOTE_OFF = 0x8,
	MIDI_MESSAGE_NOTE_ON = 0x9,
	MIDI_MESSAGE_AFTERTOUCH = 0xA,
	MIDI_MESSAGE_CONTROL_CHANGE = 0xB,
	MIDI_MESSAGE_PROGRAM_CHANGE = 0xC,
	MIDI_MESSAGE_CHANNEL_PRESSURE = 0xD,
	MIDI_MESSAGE_PITCH_BEND = 0xE,
};

// The base answers every virtual query with a neutral default, so a subclass overrides just those
// that apply to it.
class InputEvent : public Resource {
	OVCLASS(InputEvent, Resource);

	int device = 0;

protected:
	static void register_bindings();

public:
	void set_device(int p_device) { device = p_device; }
	int get_device() const { return device; }

	// Action queries, answered through the input map.
	bool is_action(const StringName &p_action) const;
	// These queries are not virtual: a call through Ref<InputEvent> runs the base version whatever
	// the concrete class. InputEventAction::is_action, for one, is reached only through the
	// InputEventAction type or a class derived from it.
	bool is_action_pressed(const StringName &p_action, bool p_allow_echo = false) const;
	bool is_action_released(const StringName &p_action) const;
	float get_action_strength(const StringName &p_action) const;

	// False does not imply a release. Mouse motion, drags, gestures and MIDI events have no
	// pressed state and inherit this answer.
	virtual bool is_pressed() const { return false; }
	virtual bool is_echo() const { return false; }
	virtual String as_text() const { return String(); }
	// The event in a local frame: a new event, or this one for classes
	// without positions.
	virtual Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const;
	// Whether the incoming event triggers this stored one; the outputs are
	// written only on a match.
	virtual bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const;
	// Overridden by keys, joypad buttons and actions. Mouse buttons can match actions but keep
	// this base version for shortcuts.
	virtual bool shortcut_match(const Ref<InputEvent> &p_event) const;
	// The classes that return true here are exactly those that override action_match; keep the two
	// in step when adding a class.
	virtual bool is_action_type() const { return false; }
	// Merges a newer event into this queued one; false when it cannot.
	virtual bool accumulate(const Ref<InputEvent> &p_event) { return false; }
};

// Keys, mouse events and gestures share these flags. Joypad, touch, drag, action and MIDI events
// derive from InputEvent directly, so a cast to this type fails for them.
class InputEventWithModifiers : public InputEvent {
	OVCLASS(InputEventWithModifiers, InputEvent);

	bool shift = false;
	bool alt = false;
	// Also the command modifier.
	bool control = false;
	bool meta = false;

protected:
	static void register_bindings();

public:
	void set_shift(bool p_enabled) { shift = p_enabled; }
	bool get_shift() const { return shift; }
	void set_alt(bool p_enabled) { alt = p_enabled; }
	bool get_alt() const { return alt; }
	void set_control(bool p_enabled) { control = p_enabled; }
	bool get_control() const { return control; }
	void set_metakey(bool p_enabled) { meta = p_enabled; }
	bool get_metakey() const { return meta; }
	// Writes the same field as set_control, so the last call wins: set_control(true) followed by
	// set_command(false) leaves both getters returning false.
	void set_command(bool p_enabled) { control = p_enabled; }
	bool get_command() const { return control; }

	// The parameter is the shared modifier base, so the source may be of another kind than the
	// target, such as a key event for a mouse event.
	void set_modifiers_from_event(const InputEventWithModifiers *p_event);
};

class InputEventKey : public InputEventWithModifiers {
	OVCLASS(InputEventKey, InputEventWithModifiers);

	bool pressed = false;
	// Holds the key apart from the modifier flags, which get_scancode_with_modifiers joins to it:
	// KEY_A (0x41) with shift held becomes 0x41 | (1 << 25) = 0x2000041. The initial 0 names no
	// key.
	uint32_t scancode = 0;
	// Set independently of scancode; neither setter derives one from the other.
	uint32_t unicode = 0;
	// Separate from pressed, so set_pressed(false) does not clear it. A reused event needs both
	// set.
	bool echo = false;

protected:
	static void register_bindings();

public:
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }
	void set_scancode(uint32_t p_scancode) { scancode = p_scancode; }
	uint32_t get_scancode() const { return scancode; }
	void set_unicode(uint32_t p_unicode) { unicode = p_unicode; }
	uint32_t get_unicode() const { return unicode; }
	void set_echo(bool p_echo) { echo = p_echo; }
	bool is_echo() const override { return echo; }

	// The scancode with the bits of the held modifiers added.
	uint32_t get_scancode_with_modifiers() const;

	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
	String as_text() const override;
};

// Adds positions without overriding xformed_by; the two subclasses do that. A new subclass that
// omits the override would be returned with its positions untransformed.
class InputEventMouse : public InputEventWithModifiers {
	OVCLASS(InputEventMouse, InputEventWithModifiers);

	// A combination of BUTTON_MASK bits, not a button number: left and right together are 1 | 2 =
	// 3, while 3 as a button_index means the middle button.
	int button_mask = 0;
	Vector2 pos;
	// Stored independently of pos; moving one leaves the other as it was, so a producer sets both.
	Vector2 global_pos;

protected:
	static void register_bindings();

public:
	void set_button_mask(int p_mask) { button_mask = p_mask; }
	int get_button_mask() const { return button_mask; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_global_position(const Vector2 &p_pos) { global_pos = p_pos; }
	Vector2 get_global_position() const { return global_pos; }
};

class InputEventMouseButton : public InputEventMouse {
	OVCLASS(InputEventMouseButton, InputEventMouse);

	// Starts at 1 so that a receiver multiplying by it gets an unchanged amount when the producer
	// sets nothing.
	float factor = 1.0f;
	int button_index = 0;
	bool pressed = false;
	bool doubleclick = false;

protected:
	static void register_bindings();

public:
	void set_factor(float p_factor) { factor = p_factor; }
	float get_factor() const { return factor; }
	void set_button_index(int p_index) { button_index = p_index; }
	int get_button_index() const { return button_index; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }
	void set_doubleclick(bool p_doubleclick) { doubleclick = p_doubleclick; }
	bool is_doubleclick() const { return doubleclick; }

	// Default arguments are chosen by the static type of the call, not by the override that runs.
	// Each override therefore has to repeat the same default offset as the base. The result is
	// typed as the base, so reading mouse fields from it takes a cast.
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool is_action_type() const override { return true; }
	String as_text() const override;
};

// Cannot be bound to an action, as is_action_type stays false. It also reports not pressed while a
// button is held; button_mask tells that.
class InputEventMouseMotion : public InputEventMouse {
	OVCLASS(InputEventMouseMotion, InputEventMouse);

	Vector2 tilt;
	float pressure = 0.0f;
	// Supplied by the producer; set_position does not compute it from the previous position.
	Vector2 relative;
	Vector2 speed;

protected:
	static void register_bindings();

public:
	void set_tilt(const Vector2 &p_tilt) { tilt = p_tilt; }
	Vector2 get_tilt() const { return tilt; }
	void set_pressure(float p_pressure) { pressure = p_pressure; }
	float get_pressure() const { return pressure; }
	void set_relative(const Vector2 &p_relative) { relative = p_relative; }
	Vector2 get_relative() const { return relative; }
	void set_speed(const Vector2 &p_speed) { speed = p_speed; }
	Vector2 get_speed() const { return speed; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
	// The one override in this family; other events keep the refusing base version. It changes
	// this event in place, so every holder of the same reference sees the merged values.
	bool accumulate(const Ref<InputEvent> &p_event) override;
};

class InputEventJoypadMotion : public InputEvent {
	OVCLASS(InputEventJoypadMotion, InputEvent);

	// The initial 0 is a real axis, JOY_AXIS_0, so an event whose axis was never set looks like
	// one for the left stick.
	int axis = 0;
	float axis_value = 0.0f;

protected:
	static void register_bindings();

public:
	void set_axis(int p_axis) { axis = p_axis; }
	int get_axis() const { return axis; }
	void set_axis_value(float p_value) { axis_value = p_value; }
	float get_axis_value() const { return axis_value; }

	// Pressed from half the axis range on.
	bool is_pressed() const override;
	// The deadzone comes with the call and is not stored in the event, so one event can be tested
	// against actions with different deadzones.
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool is_action_type() const override { return true; }
	String as_text() const override;
};

class InputEventJoypadButton : public InputEvent {
	OVCLASS(InputEventJoypadButton, InputEvent);

	// Unlike mouse buttons, 0 is a real button here, so there is no unset value.
	int button_index = 0;
	bool pressed = false;
	// Independent of pressed: after set_pressed(true) alone it is still 0.
	float pressure = 0.0f;

protected:
	static void register_bindings();

public:
	void set_button_index(int p_index) { button_index = p_index; }
	int get_button_index() const { return button_index; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }
	void set_pressure(float p_pressure) { pressure = p_pressure; }
	float get_pressure() const { return pressure; }

	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
	String as_text() const override;
};

// Not a mouse event, so it has neither button mask nor modifiers.
class InputEventScreenTouch : public InputEvent {
	OVCLASS(InputEventScreenTouch, InputEvent);

	int index = 0;
	Vector2 pos;
	bool pressed = false;

protected:
	static void register_bindings();

public:
	void set_index(int p_index) { index = p_index; }
	int get_index() const { return index; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
};

// A sibling of InputEventScreenTouch, not a subclass, so a cast between them fails. It has no
// pressed flag; index is what a receiver can use to pair it with a touch.
class InputEventScreenDrag : public InputEvent {
	OVCLASS(InputEventScreenDrag, InputEvent);

	int index = 0;
	Vector2 pos;
	Vector2 relative;
	Vector2 speed;

protected:
	static void register_bindings();

public:
	void set_index(int p_index) { index = p_index; }
	int get_index() const { return index; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_relative(const Vector2 &p_relative) { relative = p_relative; }
	Vector2 get_relative() const { return relative; }
	void set_speed(const Vector2 &p_speed) { speed = p_speed; }
	Vector2 get_speed() const { return speed; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
};

class InputEventAction : public InputEvent {
	OVCLASS(InputEventAction, InputEvent);

	StringName action;
	bool pressed = false;
	// Starts at full strength, so a producer that only sets pressed still sends 1. Releasing does
	// not reset it.
	float strength = 1.0f;

	// Converts between String and the interned name. Private, so just this class's own code can
	// use the pair.
	void _set_action_text(const String &p_action) { action = StringName(p_action); }
	String _get_action_text() const { return String(action); }

protected:
	static void register_bindings();

public:
	void set_action(const StringName &p_action) { action = p_action; }
	StringName get_action() const { return action; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }
	// Clamped to 0..1.
	void set_strength(float p_strength);
	float get_strength() const { return strength; }

	// Whether this event names the action; hides the input-map query of the
	// base on purpose.
	virtual bool is_action(const StringName &p_action) const;

	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
	String as_text() const override;
};

// Carries a position like InputEventMouse and likewise leaves xformed_by to its subclasses.
class InputEventGesture : public InputEventWithModifiers {
	OVCLASS(InputEventGesture, InputEventWithModifiers);

	Vector2 pos;

protected:
	static void register_bindings();

public:
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
};

class InputEventMagnifyGesture : public InputEventGesture {
	OVCLASS(InputEventMagnifyGesture, InputEventGesture);

	// Starts at 1, the factor that leaves a size unchanged.
	float factor = 1.0f;

protected:
	static void register_bindings();

public:
	void set_factor(float p_factor) { factor = p_factor; }
	float get_factor() const { return factor; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
};

class InputEventPanGesture : public InputEventGesture {
	OVCLASS(InputEventPanGesture, InputEventGesture);

	Vector2 delta;

protected:
	static void register_bindings();

public:
	void set_delta(const Vector2 &p_delta) { delta = p_delta; }
	Vector2 get_delta() const { return delta; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
};

// One flat set of fields serves every message kind, and message decides which ones matter: a note
// on uses pitch and velocity, a control change uses controller_number and controller_value. The
// rest keep their initial 0, so check message first.
class InputEventMIDI : public InputEvent {
	OVCLASS(InputEventMIDI, InputEvent);

	int channel = 0;
	// The initial 0 is none of the MidiMessageList values, which run from 0x8 to 0xE.
	int message = 0;
	int pitch = 0;
	int velocity = 0;
	int instrument = 0;
	int pressure = 0;
	int controller_number = 0;
	int controller_value = 0;

protected:
	static void register_bindings();

public:
	void set_channel(int p_value) { channel = p_value; }
	int get_channel() const { return channel; }
	void set_message(int p_value) { message = p_value; }
	int get_message() const { return message; }
	void set_pitch(int p_value) { pitch = p_value; }
	int get_pitch() const { return pitch; }
	void set_velocity(int p_value) { velocity = p_value; }
	int get_velocity() const { return velocity; }
	void set_instrument(int p_value) { instrument = p_value; }
	int get_instrument() const { return instrument; }
	void set_pressure(int p_value) { pressure = p_value; }
	int get_pressure() const { return pressure; }
	void set_controller_number(int p_value) { controller_number = p_value; }
	int get_controller_number() const { return controller_number; }
	void set_controller_value(int p_value) { controller_value = p_value; }
	int get_controller_value() const { return controller_value; }

	String as_text() const override;
};

// Registers the family with the class database, in tree order.
void register_input_event_classes();
