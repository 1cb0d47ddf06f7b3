/*
 * Keeps the global pointer to the input object and describes that object to scripts; the key,
 * joypad, sensor and cursor queries are pure virtual and answered by a derived class. Constructing
 * an Input publishes it through get_singleton(), which gives null until then. Mouse mode is not
 * stored here: both of its methods go straight to the OS singleton, which must therefore exist
 * before they are called. register_bindings needs no instance and hands ClassDB the methods, their
 * default arguments, the integer constants and one signal.
 */
#include "core/os/input.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"
#include "core/os/os.h"

Input *Input::singleton = nullptr;

// A later Input replaces an earlier one without any check, so the newest object is the one handed
// out. The pointer does not own the object and nothing is deleted here.
Input::Input() {
	singleton = this;
}

// The comparison matters when two objects overlap: if A is built and then B, destroying A leaves
// the pointer on B, while destroying B clears it and does not bring A back.
Input::~Input() {
	// No one may reach a destroyed input object through the singleton.
	if (singleton == this) {
		singleton = nullptr;
	}
}

void Input::set_mouse_mode(MouseMode p_mode) {
	// A script can pass any integer as the mode, so the range is checked before the cast: 0 to 3
	// pass, while -1 or 4 reports an error and leaves the mode as it was. A fifth mode would need
	// this bound raised too.
	ERR_FAIL_INDEX((int)p_mode, 4);
	// The cast carries over the number and not the name, so both MouseMode enums must list their
	// modes in the same order.
	OS::get_singleton()->set_mouse_mode((OS::MouseMode)p_mode);
}

Input::MouseMode Input::get_mouse_mode() const {
	return (MouseMode)OS::get_singleton()->get_mouse_mode();
}

void Input::register_bindings() {
	ClassDB::bind_native_method("is_key_pressed", &Input::is_key_pressed);
	ClassDB::bind_native_method("is_mouse_button_pressed", &Input::is_mouse_button_pressed);
	ClassDB::bind_native_method("is_joy_button_pressed", &Input::is_joy_button_pressed);
	ClassDB::bind_native_method("is_action_pressed", &Input::is_action_pressed);
	ClassDB::bind_native_method("is_action_just_pressed", &Input::is_action_just_pressed);
	ClassDB::bind_native_method("is_action_just_released", &Input::is_action_just_released);
	ClassDB::bind_native_method("get_action_strength", &Input::get_action_strength);
	// Values after the method pointer are defaults for the last parameters. They repeat those
	// declared in input.h, here false for p_update_existing, and the two places must be changed
	// together.
	ClassDB::bind_native_method("add_joy_mapping", &Input::add_joy_mapping, false);
	ClassDB::bind_native_method("remove_joy_mapping", &Input::remove_joy_mapping);
	ClassDB::bind_native_method("joy_connection_changed", &Input::joy_connection_changed);
	ClassDB::bind_native_method("is_joy_known", &Input::is_joy_known);
	ClassDB::bind_native_method("get_joy_axis", &Input::get_joy_axis);
	ClassDB::bind_native_method("get_joy_name", &Input::get_joy_name);
	ClassDB::bind_native_method("get_joy_guid", &Input::get_joy_guid);
	ClassDB::bind_native_method("get_connected_joypads", &Input::get_connected_joypads);
	ClassDB::bind_native_method("get_joy_vibration_strength", &Input::get_joy_vibration_strength);
	ClassDB::bind_native_method("get_joy_vibration_duration", &Input::get_joy_vibration_duration);
	ClassDB::bind_native_method("get_joy_button_string", &Input::get_joy_button_string);
	ClassDB::bind_native_method("get_joy_button_index_from_string", &Input::get_joy_button_index_from_string);
	ClassDB::bind_native_method("get_joy_axis_string", &Input::get_joy_axis_string);
	ClassDB::bind_native_method("get_joy_axis_index_from_string", &Input::get_joy_axis_index_from_string);
	ClassDB::bind_native_method("start_joy_vibration", &Input::start_joy_vibration, 0);
	ClassDB::bind_native_method("stop_joy_vibration", &Input::stop_joy_vibration);
	ClassDB::bind_native_method("vibrate_handheld", &Input::vibrate_handheld, 500);
	ClassDB::bind_native_method("get_gravity", &Input::get_gravity);
	ClassDB::bind_native_method("get_accelerometer", &Input::get_accelerometer);
	ClassDB::bind_native_method("get_magnetometer", &Input::get_magnetometer);
	ClassDB::bind_native_method("get_gyroscope", &Input::get_gyroscope);
	ClassDB::bind_native_method("get_last_mouse_speed", &Input::get_last_mouse_speed);
	ClassDB::bind_native_method("get_mouse_button_mask", &Input::get_mouse_button_mask);
	ClassDB::bind_native_method("set_mouse_mode", &Input::set_mouse_mode);
	ClassDB::bind_native_method("get_mouse_mode", &Input::get_mouse_mode);
	ClassDB::bind_native_method("warp_mouse_position", &Input::warp_mouse_position);
	ClassDB::bind_native_method("action_press", &Input::action_press, 1.0f);
	ClassDB::bind_native_method("action_release", &Input::action_release);
	ClassDB::bind_native_method("set_default_cursor_shape", &Input::set_default_cursor_shape, CURSOR_ARROW);
	ClassDB::bind_native_method("get_current_cursor_shape", &Input::get_current_cursor_shape);
	// The two defaults fill shape and hotspot in that order, so a script has to give only the
	// cursor.
	ClassDB::bind_native_method("set_custom_mouse_cursor", &Input::set_custom_mouse_cursor, CURSOR_ARROW, Vector2());
	ClassDB::bind_native_method("parse_input_event", &Input::parse_input_event);
	ClassDB::bind_native_method("set_use_accumulated_input", &Input::set_use_accumulated_input);

	// Enumerator names do not exist at run time, so each is spelled out beside its value. A new
	// mode or shape gets its constant only when a row is added here; CURSOR_MAX has no row because
	// it only marks the end of the shapes.
	static const struct {
		const char *name;
		int value;
	} constants[] = {
		{ "MOUSE_MODE_VISIBLE", MOUSE_MODE_VISIBLE },
		{ "MOUSE_MODE_HIDDEN", MOUSE_MODE_HIDDEN },
		{ "MOUSE_MODE_CAPTURED", MOUSE_MODE_CAPTURED },
		{ "MOUSE_MODE_CONFINED", MOUSE_MODE_CONFINED },
		{ "CURSOR_ARROW", CURSOR_ARROW },
		{ "CURSOR_IBEAM", CURSOR_IBEAM },
		{ "CURSOR_POINTING_HAND", CURSOR_POINTING_HAND },
		{ "CURSOR_CROSS", CURSOR_CROSS },
		{ "CURSOR_WAIT", CURSOR_WAIT },
		{ "CURSOR_BUSY", CURSOR_BUSY },
		{ "CURSOR_DRAG", CURSOR_DRAG },
		{ "CURSOR_CAN_DROP", CURSOR_CAN_DROP },
		{ "CURSOR_FORBIDDEN", CURSOR_FORBIDDEN },
		{ "CURSOR_VSIZE", CURSOR_VSIZE },
		{ "CURSOR_HSIZE", CURSOR_HSIZE },
		{ "CURSOR_BDIAGSIZE", CURSOR_BDIAGSIZE },
		{ "CURSOR_FDIAGSIZE", CURSOR_FDIAGSIZE },
		{ "CURSOR_MOVE", CURSOR_MOVE },
		{ "CURSOR_VSPLIT", CURSOR_VSPLIT },
		{ "CURSOR_HSPLIT", CURSOR_HSPLIT },
		{ "CURSOR_HELP", CURSOR_HELP },
	};
	const StringName class_name = get_class_static();
	for (const auto &constant : constants) {
		ClassDB::bind_integer_constant(class_name, StringName(), StringName(constant.name), constant.value);
	}

	// The signal shares its name with the method bound above but carries only device and
	// connected, while the method also takes a name and a guid.
	ClassDB::add_signal(class_name, MethodDescriptor("joy_connection_changed", PropertyInfo(Variant::INT, "device"), PropertyInfo(Variant::BOOL, "connected")));
}
