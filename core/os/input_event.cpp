/*
 * Implements the input event types: matching against actions and shortcuts, moving into another
 * coordinate space, merging, printing and exposure to scripts. Questions about a named action go
 * from InputEvent to the InputMap singleton, while the action_match overrides compare this event,
 * the stored one, with an incoming event and report press and strength through optional pointers,
 * without looking at device ids. The xformed_by overrides build a new event and leave the one they
 * are called on unchanged. The bindings name accessors by string, and register_input_event_classes
 * enters the types in ClassDB.
 */
#include "core/os/input_event.h"

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/method_bind_ext.inc"

namespace {

// Spells a flag as a word for the as_text descriptions.
String bool_text(bool p_value) {
	return p_value ? "true" : "false";
}

// How a matched press reads as a strength.
void write_press(bool p_pressed, bool *r_pressed, float *r_strength) {
	// Either pointer may be null when the caller does not want that value. The callers below come
	// here only after a match, so on a mismatch the caller's own initial values stand.
	if (r_pressed) {
		*r_pressed = p_pressed;
	}
	// Strength depends on r_pressed being given as well: with a null r_pressed it is 0 even for a
	// held button. A caller that wants the strength must therefore ask for the press too.
	if (r_strength) {
		*r_strength = (r_pressed && p_pressed) ? 1.0f : 0.0f;
	}
}

// Turns the plain strings into StringNames so that the property lists below stay short. The setter
// and getter must be spelled exactly as they were bound, since the compiler cannot check these
// strings.
void add_property(const char *p_class, const PropertyInfo &p_info, const char *p_setter, const char *p_getter) {
	ClassDB::add_property(StringName(p_class), p_info, StringName(p_setter), StringName(p_getter));
}

} // namespace

// InputEvent

bool InputEvent::is_action(const StringName &p_action) const {
	// InputMap takes events by Ref, so this event is wrapped in one. The const_cast is needed only
	// for that wrapping, because the query itself is const.
	return InputMap::get_singleton()->event_is_action(Ref<InputEvent>(const_cast<InputEvent *>(this)), p_action);
}

// Echo events are the repeats sent while a key is held. By default they do not count, so holding a
// key answers true for the first press and false for its repeats; with p_allow_echo each repeat
// answers true as well.
bool InputEvent::is_action_pressed(const StringName &p_action, bool p_allow_echo) const {
	bool pressed = false;
	const bool valid = InputMap::get_singleton()->event_get_action_status(Ref<InputEvent>(const_cast<InputEvent *>(this)), p_action, &pressed);
	return valid && pressed && (p_allow_echo || !is_echo());
}

// Not simply the opposite of is_action_pressed: an event outside the action is neither pressed nor
// released, and an echo rejected there is not a release here.
bool InputEvent::is_action_released(const StringName &p_action) const {
	bool pressed = false;
	const bool valid = InputMap::get_singleton()->event_get_action_status(Ref<InputEvent>(const_cast<InputEvent *>(this)), p_action, &pressed);
	// valid has to be tested first, because an event that does not belong to the action can leave
	// pressed at its initial false and would otherwise pass for a release.
	return valid && !pressed;
}

float InputEvent::get_action_strength(const StringName &p_action) const {
	bool pressed = false;
	float strength = 0.0f;
	// pressed is passed although its value is not used afterwards, since write_press gives a
	// strength above 0 only when it also receives a pressed pointer.
	const bool valid = InputMap::get_singleton()->event_get_action_status(Ref<InputEvent>(const_cast<InputEvent *>(this)), p_action, &pressed, &strength);
	return valid ? strength : 0.0f;
}

// By default an event has nothing to transform, so the same object is returned and not a copy. A
// caller that changes the result may therefore be changing the original event; types with a
// position override this and return a new one.
Ref<InputEvent> InputEvent::xformed_by(const Transform2D &, const Vector2 &) const {
	return Ref<InputEvent>(const_cast<InputEvent *>(this));
}

// The base type matches nothing and leaves both outputs untouched, so a type takes part in action
// matching only by overriding this.
bool InputEvent::action_match(const Ref<InputEvent> &, bool *, float *, float) const {
	return false;
}

// A type without its own override never triggers a shortcut.
bool InputEvent::shortcut_match(const Ref<InputEvent> &) const {
	return false;
}

void InputEvent::register_bindings() {
	ClassDB::bind_native_method("set_device", &InputEvent::set_device);
	ClassDB::bind_native_method("get_device", &InputEvent::get_device);
	ClassDB::bind_native_method("is_action", &InputEvent::is_action);
	ClassDB::bind_native_method("is_action_pressed", &InputEvent::is_action_pressed, false);
	ClassDB::bind_native_method("is_action_released", &InputEvent::is_action_released);
	ClassDB::bind_native_method("get_action_strength", &InputEvent::get_action_strength);
	// is_pressed and is_echo are bound once for the base type. The derived types below name them
	// as getters of their pressed and echo properties and bind only the setters.
	ClassDB::bind_native_method("is_pressed", &InputEvent::is_pressed);
	ClassDB::bind_native_method("is_echo", &InputEvent::is_echo);
	ClassDB::bind_native_method("as_text", &InputEvent::as_text);
	ClassDB::bind_native_method("shortcut_match", &InputEvent::shortcut_match);
	ClassDB::bind_native_method("is_action_type", &InputEvent::is_action_type);
	ClassDB::bind_native_method("accumulate", &InputEvent::accumulate);
	// The default offset is zero, so a script can pass the transform alone.
	ClassDB::bind_native_method("xformed_by", &InputEvent::xformed_by, Vector2());

	add_property("InputEvent", PropertyInfo(Variant::INT, "device"), "set_device", "get_device");
}

// InputEventWithModifiers

void InputEventWithModifiers::set_modifiers_from_event(const InputEventWithModifiers *p_event) {
	// Copies the four modifier flags and nothing else. p_event is read without a null check, so it
	// must point to an event; the xformed_by overrides pass this.
	alt = p_event->alt;
	shift = p_event->shift;
	control = p_event->control;
	meta = p_event->meta;
}

void InputEventWithModifiers::register_bindings() {
	ClassDB::bind_native_method("set_alt", &InputEventWithModifiers::set_alt);
	ClassDB::bind_native_method("get_alt", &InputEventWithModifiers::get_alt);
	ClassDB::bind_native_method("set_shift", &InputEventWithModifiers::set_shift);
	ClassDB::bind_native_method("get_shift", &InputEventWithModifiers::get_shift);
	ClassDB::bind_native_method("set_control", &InputEventWithModifiers::set_control);
	ClassDB::bind_native_method("get_control", &InputEventWithModifiers::get_control);
	ClassDB::bind_native_method("set_metakey", &InputEventWithModifiers::set_metakey);
	ClassDB::bind_native_method("get_metakey", &InputEventWithModifiers::get_metakey);
	ClassDB::bind_native_method("set_command", &InputEventWithModifiers::set_command);
	ClassDB::bind_native_method("get_command", &InputEventWithModifiers::get_command);

	const char *c = "InputEventWithModifiers";
	add_property(c, PropertyInfo(Variant::BOOL, "alt"), "set_alt", "get_alt");
	add_property(c, PropertyInfo(Variant::BOOL, "shift"), "set_shift", "get_shift");
	add_property(c, PropertyInfo(Variant::BOOL, "control"), "set_control", "get_control");
	add_property(c, PropertyInfo(Variant::BOOL, "meta"), "set_metakey", "get_metakey");
	add_property(c, PropertyInfo(Variant::BOOL, "command"), "set_command", "get_command");
}

// InputEventKey

uint32_t InputEventKey::get_scancode_with_modifiers() const {
	// The modifiers are added as flag bits on top of the key code, so one number describes the
	// whole combination. Scancode 65 with control and shift held becomes 65 | KEY_MASK_CTRL |
	// KEY_MASK_SHIFT, and with no modifier it stays 65.
	uint32_t code = scancode;
	if (get_control()) {
		code |= KEY_MASK_CTRL;
	}
	if (get_alt()) {
		code |= KEY_MASK_ALT;
	}
	if (get_shift()) {
		code |= KEY_MASK_SHIFT;
	}
	if (get_metakey()) {
		code |= KEY_MASK_META;
	}
	return code;
}

// The unnamed last parameter is the deadzone, which has no meaning for a key that is either up or
// down.
bool InputEventKey::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float) const {
	Ref<InputEventKey> key = p_event;
	// The assignment is a downcast, so key is null for any other event type as well as for a null
	// p_event.
	if (key.is_null()) {
		return false;
	}
	const uint32_t code = get_scancode_with_modifiers();
	const uint32_t event_code = key->get_scancode_with_modifiers();
	// A press must hold at least the modifiers stored in this event, and extra ones are allowed: a
	// stored Ctrl+S accepts Ctrl+Shift+S but not S alone. A release is matched by key alone,
	// because the user may let go of Ctrl before S; demanding Ctrl then would lose the release and
	// leave the action held.
	const bool match = get_scancode() == key->get_scancode() && (!key->is_pressed() || (code & event_code & KEY_MODIFIER_MASK) == (code & KEY_MODIFIER_MASK));
	if (match) {
		write_press(key->is_pressed(), p_pressed, p_strength);
	}
	return match;
}

bool InputEventKey::shortcut_match(const Ref<InputEvent> &p_event) const {
	Ref<InputEventKey> key = p_event;
	if (key.is_null()) {
		return false;
	}
	// Stricter than action_match: the modifiers must be the same on both sides, so a Ctrl+S
	// shortcut ignores Ctrl+Shift+S. This keeps both combinations usable as separate shortcuts.
	// Whether the event is a press or a release is not looked at, so the caller has to check that.
	return get_scancode_with_modifiers() == key->get_scancode_with_modifiers();
}

String InputEventKey::as_text() const {
	String text = scancode_to_text(scancode);
	// A key without a name gives an empty text, returned before the modifiers are added so that no
	// dangling "+" appears.
	if (text.empty()) {
		return text;
	}
	// Each modifier is put in front of the text so far, so the order of these steps is the reverse
	// of the order read: control comes first, then shift, alt, meta and the key. Reordering them
	// changes the text that users see.
	if (get_metakey()) {
		text = scancode_to_text(KEY_META) + "+" + text;
	}
	if (get_alt()) {
		text = scancode_to_text(KEY_ALT) + "+" + text;
	}
	if (get_shift()) {
		text = scancode_to_text(KEY_SHIFT) + "+" + text;
	}
	if (get_control()) {
		text = scancode_to_text(KEY_CONTROL) + "+" + text;
	}
	return text;
}

void InputEventKey::register_bindings() {
	ClassDB::bind_native_method("set_pressed", &InputEventKey::set_pressed);
	ClassDB::bind_native_method("set_scancode", &InputEventKey::set_scancode);
	ClassDB::bind_native_method("get_scancode", &InputEventKey::get_scancode);
	ClassDB::bind_native_method("set_unicode", &InputEventKey::set_unicode);
	ClassDB::bind_native_method("get_unicode", &InputEventKey::get_unicode);
	ClassDB::bind_native_method("set_echo", &InputEventKey::set_echo);
	ClassDB::bind_native_method("get_scancode_with_modifiers", &InputEventKey::get_scancode_with_modifiers);

	const char *c = "InputEventKey";
	add_property(c, PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	add_property(c, PropertyInfo(Variant::INT, "scancode"), "set_scancode", "get_scancode");
	add_property(c, PropertyInfo(Variant::INT, "unicode"), "set_unicode", "get_unicode");
	add_property(c, PropertyInfo(Variant::BOOL, "echo"), "set_echo", "is_echo");
}

// InputEventMouse

void InputEventMouse::register_bindings() {
	ClassDB::bind_native_method("set_button_mask", &InputEventMouse::set_button_mask);
	ClassDB::bind_native_method("get_button_mask", &InputEventMouse::get_button_mask);
	ClassDB::bind_native_method("set_position", &InputEventMouse::set_position);
	ClassDB::bind_native_method("get_position", &InputEventMouse::get_position);
	ClassDB::bind_native_method("set_global_position", &InputEventMouse::set_global_position);
	ClassDB::bind_native_method("get_global_position", &InputEventMouse::get_global_position);

	const char *c = "InputEventMouse";
	add_property(c, PropertyInfo(Variant::INT, "button_mask"), "set_button_mask", "get_button_mask");
	add_property(c, PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	add_property(c, PropertyInfo(Variant::VECTOR2, "global_position"), "set_global_position", "get_global_position");
}

// InputEventMouseButton

Ref<InputEvent> InputEventMouseButton::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	// A new event is filled field by field, so a field added to the type must be copied here too
	// or it is lost whenever the event is transformed.
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_device(get_device());
	mb->set_modifiers_from_event(this);
	// The offset is added before the transform and is thus in the old coordinate space. With
	// position (10, 20), offset (5, 0) and a transform that doubles, the result is (30, 40);
	// adding the offset afterwards would give (25, 40).
	mb->set_position(p_xform.xform(get_position() + p_local_ofs));
	// The global position is carried over untouched, so it stays meaningful however many local
	// spaces the event passes through.
	mb->set_global_position(get_global_position());
	mb->set_button_mask(get_button_mask());
	mb->set_pressed(pressed);
	mb->set_doubleclick(doubleclick);
	mb->set_factor(factor);
	mb->set_button_index(button_index);
	return mb;
}

bool InputEventMouseButton::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float) const {
	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_null()) {
		return false;
	}
	// Only the button decides. Modifiers, position and double click are ignored, so a stored left
	// button matches a left click anywhere and with any keys held.
	const bool match = mb->button_index == button_index;
	if (match) {
		write_press(mb->is_pressed(), p_pressed, p_strength);
	}
	return match;
}

String InputEventMouseButton::as_text() const {
	String button;
	switch (button_index) {
		case BUTTON_LEFT:
			button = "BUTTON_LEFT";
			break;
		case BUTTON_RIGHT:
			button = "BUTTON_RIGHT";
			break;
		case BUTTON_MIDDLE:
			button = "BUTTON_MIDDLE";
			break;
		case BUTTON_WHEEL_UP:
			button = "BUTTON_WHEEL_UP";
			break;
		case BUTTON_WHEEL_DOWN:
			button = "BUTTON_WHEEL_DOWN";
			break;
		case BUTTON_WHEEL_LEFT:
			button = "BUTTON_WHEEL_LEFT";
			break;
		case BUTTON_WHEEL_RIGHT:
			button = "BUTTON_WHEEL_RIGHT";
			break;
		case BUTTON_XBUTTON1:
			button = "BUTTON_XBUTTON1";
			break;
		case BUTTON_XBUTTON2:
			button = "BUTTON_XBUTTON2";
			break;
		// Buttons without a name here are printed by number, so no information is lost.
		default:
			button = String::from_int(button_index);
			break;
	}
	return "InputEventMouseButton : button_index=" + button + ", pressed=" + bool_text(pressed) + ", position=(" + String(get_position()) + "), button_mask=" + String::from_int(get_button_mask()) + ", doubleclick=" + bool_text(doubleclick);
}

void InputEventMouseButton::register_bindings() {
	ClassDB::bind_native_method("set_factor", &InputEventMouseButton::set_factor);
	ClassDB::bind_native_method("get_factor", &InputEventMouseButton::get_factor);
	ClassDB::bind_native_method("set_button_index", &InputEventMouseButton::set_button_index);
	ClassDB::bind_native_method("get_button_index", &InputEventMouseButton::get_button_index);
	ClassDB::bind_native_method("set_pressed", &InputEventMouseButton::set_pressed);
	ClassDB::bind_native_method("set_doubleclick", &InputEventMouseButton::set_doubleclick);
	ClassDB::bind_native_method("is_doubleclick", &InputEventMouseButton::is_doubleclick);

	const char *c = "InputEventMouseButton";
	add_property(c, PropertyInfo(Variant::REAL, "factor"), "set_factor", "get_factor");
	add_property(c, PropertyInfo(Variant::INT, "button_index"), "set_button_index", "get_button_index");
	add_property(c, PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	add_property(c, PropertyInfo(Variant::BOOL, "doubleclick"), "set_doubleclick", "is_doubleclick");
}

// InputEventMouseMotion

Ref<InputEvent> InputEventMouseMotion::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	// As for mouse buttons, the result is a separate event, and each field has to be copied by
	// hand.
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_device(get_device());
	mm->set_modifiers_from_event(this);
	mm->set_position(p_xform.xform(get_position() + p_local_ofs));
	mm->set_pressure(pressure);
	mm->set_tilt(tilt);
	mm->set_global_position(get_global_position());
	mm->set_button_mask(get_button_mask());
	// Relative motion and speed are differences and not places, so only the basis is applied,
	// without the translation. With a transform that doubles and then moves by (100, 0), a motion
	// of (3, 4) becomes (6, 8); treating it as a position would give (106, 8).
	mm->set_relative(p_xform.basis_xform(relative));
	mm->set_speed(p_xform.basis_xform(speed));
	return mm;
}

String InputEventMouseMotion::as_text() const {
	String mask;
	// A name is printed only when exactly one of these buttons is held. An empty mask or several
	// buttons together match no case and are printed as a number.
	switch (get_button_mask()) {
		case BUTTON_MASK_LEFT:
			mask = "BUTTON_MASK_LEFT";
			break;
		case BUTTON_MASK_RIGHT:
			mask = "BUTTON_MASK_RIGHT";
			break;
		case BUTTON_MASK_MIDDLE:
			mask = "BUTTON_MASK_MIDDLE";
			break;
		case BUTTON_MASK_XBUTTON1:
			mask = "BUTTON_MASK_XBUTTON1";
			break;
		case BUTTON_MASK_XBUTTON2:
			mask = "BUTTON_MASK_XBUTTON2";
			break;
		default:
			mask = String::from_int(get_button_mask());
			break;
	}
	return "InputEventMouseMotion : button_mask=" + mask + ", position=(" + String(get_position()) + "), relative=(" + String(relative) + "), speed=(" + String(speed) + "), pressure=(" + String::num(pressure) + "), tilt=(" + String(tilt) + ")";
}

// Merges a following motion into this one, so that a burst of small moves can be handled as a
// single event. The argument must be the later of the two, because its position wins. On false
// this event is unchanged and the caller has to keep both.
bool InputEventMouseMotion::accumulate(const Ref<InputEvent> &p_event) {
	Ref<InputEventMouseMotion> motion = p_event;
	if (motion.is_null()) {
		return false;
	}
	// Buttons and modifiers must be equal, since the merged event can describe only one state:
	// folding a drag into a plain move would hide the moment the button changed. All tests come
	// before the first write, so a refused merge leaves nothing half done.
	if (is_pressed() != motion->is_pressed() || get_button_mask() != motion->get_button_mask() || get_shift() != motion->get_shift() || get_control() != motion->get_control() || get_alt() != motion->get_alt() || get_metakey() != motion->get_metakey()) {
		return false;
	}
	// Position and speed describe the latest moment, so the newer values replace the old ones.
	set_position(motion->get_position());
	set_global_position(motion->get_global_position());
	set_speed(motion->get_speed());
	// Relative motion is summed, because replacing it would lose the earlier part of the path.
	// Motions of (3, 0) and (2, 1) merge into (5, 1), the full distance from the first start to
	// the last position.
	relative += motion->get_relative();
	return true;
}

void InputEventMouseMotion::register_bindings() {
	ClassDB::bind_native_method("set_tilt", &InputEventMouseMotion::set_tilt);
	ClassDB::bind_native_method("get_tilt", &InputEventMouseMotion::get_tilt);
	ClassDB::bind_native_method("set_pressure", &InputEventMouseMotion::set_pressure);
	ClassDB::bind_native_method("get_pressure", &InputEventMouseMotion::get_pressure);
	ClassDB::bind_native_method("set_relative", &InputEventMouseMotion::set_relative);
	ClassDB::bind_native_method("get_relative", &InputEventMouseMotion::get_relative);
	ClassDB::bind_native_method("set_speed", &InputEventMouseMotion::set_speed);
	ClassDB::bind_native_method("get_speed", &InputEventMouseMotion::get_speed);

	const char *c = "InputEventMouseMotion";
	add_property(c, PropertyInfo(Variant::VECTOR2, "tilt"), "set_tilt", "get_tilt");
	add_property(c, PropertyInfo(Variant::REAL, "pressure"), "set_pressure", "get_pressure");
	add_property(c, PropertyInfo(Variant::VECTOR2, "relative"), "set_relative", "get_relative");
	add_property(c, PropertyInfo(Variant::VECTOR2, "speed"), "set_speed", "get_speed");
}

// InputEventJoypadMotion

bool InputEventJoypadMotion::is_pressed() const {
	// A fixed threshold of half the axis range, in either direction, independent of the deadzone
	// given to action_match. An axis at 0.4 is not pressed here but does press an action whose
	// deadzone is 0.2.
	return Math::abs(axis_value) >= 0.5f;
}

// The stored event gives the axis and, through the sign of its value, the direction that the
// action listens to; how far the stored value lies from zero plays no part. A stored value of 0
// counts as the positive direction.
bool InputEventJoypadMotion::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const {
	Ref<InputEventJoypadMotion> jm = p_event;
	if (jm.is_null()) {
		return false;
	}
	if (axis != jm->axis) {
		return false;
	}
	const float value = jm->get_axis_value();
	// Zero has no direction and is accepted for both, so an axis back at rest reaches the positive
	// and the negative action alike.
	const bool same_direction = ((axis_value < 0) == (value < 0)) || value == 0;
	bool pressed = false;
	float strength = 0.0f;
	// Opposite directions leave pressed false and strength 0, but the function still returns true.
	// A stick that jumps from 0.8 to -0.8 thus releases the positive action; a false return would
	// make the event look unrelated and leave that action held.
	if (same_direction) {
		const float magnitude = Math::abs(value);
		// The limit belongs to the pressed side: with a deadzone of 0.5, an axis at exactly 0.5 is
		// pressed, with strength 0.
		pressed = magnitude >= p_deadzone;
		if (magnitude >= p_deadzone) {
			// With a deadzone of 1 the formula below would divide by zero, so an axis at its end
			// simply counts as full strength.
			if (p_deadzone == 1.0f) {
				strength = 1.0f;
			} else {
				// The range beyond the deadzone is stretched over 0 to 1, so strength grows
				// smoothly from 0 instead of jumping at the edge. With a deadzone of 0.2, a value
				// of 0.6 gives 0.4 / 0.8 = 0.5. The clamp catches axes that report slightly more
				// than 1.
				strength = CLAMP((magnitude - p_deadzone) / (1.0f - p_deadzone), 0.0f, 1.0f);
			}
		}
	}
	// Both outputs are written for any event on the right axis, also when they say not pressed,
	// and either pointer may be null.
	if (p_pressed) {
		*p_pressed = pressed;
	}
	if (p_strength) {
		*p_strength = strength;
	}
	return true;
}

String InputEventJoypadMotion::as_text() const {
	return "InputEventJoypadMotion : axis=" + String::from_int(axis) + ", axis_value=" + String::num(axis_value);
}

void InputEventJoypadMotion::register_bindings() {
	ClassDB::bind_native_method("set_axis", &InputEventJoypadMotion::set_axis);
	ClassDB::bind_native_method("get_axis", &InputEventJoypadMotion::get_axis);
	ClassDB::bind_native_method("set_axis_value", &InputEventJoypadMotion::set_axis_value);
	ClassDB::bind_native_method("get_axis_value", &InputEventJoypadMotion::get_axis_value);

	const char *c = "InputEventJoypadMotion";
	add_property(c, PropertyInfo(Variant::INT, "axis"), "set_axis", "get_axis");
	add_property(c, PropertyInfo(Variant::REAL, "axis_value"), "set_axis_value", "get_axis_value");
}

// InputEventJoypadButton

bool InputEventJoypadButton::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float) const {
	Ref<InputEventJoypadButton> jb = p_event;
	if (jb.is_null()) {
		return false;
	}
	// The button index alone decides. Analog pressure is not used: write_press reports the button
	// as fully on or off.
	const bool match = button_index == jb->button_index;
	if (match) {
		write_press(jb->is_pressed(), p_pressed, p_strength);
	}
	return match;
}

bool InputEventJoypadButton::shortcut_match(const Ref<InputEvent> &p_event) const {
	Ref<InputEventJoypadButton> jb = p_event;
	if (jb.is_null()) {
		return false;
	}
	// Press and release both match, as with key shortcuts, so the caller must look at is_pressed
	// itself.
	return button_index == jb->button_index;
}

String InputEventJoypadButton::as_text() const {
	return "InputEventJoypadButton : button_index=" + String::from_int(button_index) + ", pressed=" + bool_text(pressed) + ", pressure=" + String::num(pressure);
}

void InputEventJoypadButton::register_bindings() {
	ClassDB::bind_native_method("set_button_index", &InputEventJoypadButton::set_button_index);
	ClassDB::bind_native_method("get_button_index", &InputEventJoypadButton::get_button_index);
	ClassDB::bind_native_method("set_pressure", &InputEventJoypadButton::set_pressure);
	ClassDB::bind_native_method("get_pressure", &InputEventJoypadButton::get_pressure);
	ClassDB::bind_native_method("set_pressed", &InputEventJoypadButton::set_pressed);

	const char *c = "InputEventJoypadButton";
	add_property(c, PropertyInfo(Variant::INT, "button_index"), "set_button_index", "get_button_index");
	add_property(c, PropertyInfo(Variant::REAL, "pressure"), "set_pressure", "get_pressure");
	add_property(c, PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
}

// InputEventScreenTouch

Ref<InputEvent> InputEventScreenTouch::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	// The finger index is copied along with the position, so the new event can still be told apart
	// from other fingers touching at the same time.
	Ref<InputEventScreenTouch> st;
	st.instance();
	st->set_device(get_device());
	st->set_index(index);
	st->set_position(p_xform.xform(pos + p_local_ofs));
	st->set_pressed(pressed);
	return st;
}

String InputEventScreenTouch::as_text() const {
	return "InputEventScreenTouch : index=" + String::from_int(index) + ", pressed=" + bool_text(pressed) + ", position=(" + String(pos) + ")";
}

void InputEventScreenTouch::register_bindings() {
	ClassDB::bind_native_method("set_index", &InputEventScreenTouch::set_index);
	ClassDB::bind_native_method("get_index", &InputEventScreenTouch::get_index);
	ClassDB::bind_native_method("set_position", &InputEventScreenTouch::set_position);
	ClassDB::bind_native_method("get_position", &InputEventScreenTouch::get_position);
	ClassDB::bind_native_method("set_pressed", &InputEventScreenTouch::set_pressed);

	const char *c = "InputEventScreenTouch";
	add_property(c, PropertyInfo(Variant::INT, "index"), "set_index", "get_index");
	add_property(c, PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	add_property(c, PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
}

// InputEventScreenDrag

Ref<InputEvent> InputEventScreenDrag::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventScreenDrag> sd;
	sd.instance();
	sd->set_device(get_device());
	sd->set_index(index);
	// Position takes the offset and the full transform, while relative and speed below take only
	// the basis, for the same reason as in mouse motion: a translation must not add to a distance.
	sd->set_position(p_xform.xform(pos + p_local_ofs));
	sd->set_relative(p_xform.basis_xform(relative));
	sd->set_speed(p_xform.basis_xform(speed));
	return sd;
}

String InputEventScreenDrag::as_text() const {
	return "InputEventScreenDrag : index=" + String::from_int(index) + ", position=(" + String(pos) + "), relative=(" + String(relative) + "), speed=(" + String(speed) + ")";
}

void InputEventScreenDrag::register_bindings() {
	ClassDB::bind_native_method("set_index", &InputEventScreenDrag::set_index);
	ClassDB::bind_native_method("get_index", &InputEventScreenDrag::get_index);
	ClassDB::bind_native_method("set_position", &InputEventScreenDrag::set_position);
	ClassDB::bind_native_method("get_position", &InputEventScreenDrag::get_position);
	ClassDB::bind_native_method("set_relative", &InputEventScreenDrag::set_relative);
	ClassDB::bind_native_method("get_relative", &InputEventScreenDrag::get_relative);
	ClassDB::bind_native_method("set_speed", &InputEventScreenDrag::set_speed);
	ClassDB::bind_native_method("get_speed", &InputEventScreenDrag::get_speed);

	const char *c = "InputEventScreenDrag";
	add_property(c, PropertyInfo(Variant::INT, "index"), "set_index", "get_index");
	add_property(c, PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	add_property(c, PropertyInfo(Variant::VECTOR2, "relative"), "set_relative", "get_relative");
	add_property(c, PropertyInfo(Variant::VECTOR2, "speed"), "set_speed", "get_speed");
}

// InputEventAction

void InputEventAction::set_strength(float p_strength) {
	// Keeps strength within 0 to 1 whatever a script or the engine passes in: -0.5 is stored as 0,
	// 1.5 as 1, and 0.3 stays as it is.
	if (p_strength < 0.0f) {
		strength = 0.0f;
	} else if (p_strength > 1.0f) {
		strength = 1.0f;
	} else {
		strength = p_strength;
	}
}

bool InputEventAction::is_action(const StringName &p_action) const {
	// An action event already carries the name of its action, so the names are compared directly
	// and the InputMap is not asked.
	return action == p_action;
}

bool InputEventAction::action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float) const {
	Ref<InputEventAction> act = p_event;
	if (act.is_null()) {
		return false;
	}
	// Two action events match when they name the same action; whether the incoming one is a press
	// or a release only affects the outputs.
	const bool match = action == act->action;
	if (match) {
		write_press(act->pressed, p_pressed, p_strength);
	}
	return match;
}

bool InputEventAction::shortcut_match(const Ref<InputEvent> &p_event) const {
	// The other overrides get this null check through their downcast. Here the event keeps its
	// general type and is used directly, so it must be tested first.
	if (p_event.is_null()) {
		return false;
	}
	// The question is turned round: the incoming event is asked whether it belongs to this action.
	// A shortcut set to an action can therefore be triggered by a key or button mapped to that
	// action, and not only by another action event.
	return p_event->is_action(action);
}

String InputEventAction::as_text() const {
	return "InputEventAction : action=" + String(action) + ", pressed=(" + bool_text(pressed) + ")";
}

void InputEventAction::register_bindings() {
	ClassDB::bind_native_method("set_action", &InputEventAction::set_action);
	ClassDB::bind_native_method("get_action", &InputEventAction::get_action);
	ClassDB::bind_native_method("set_pressed", &InputEventAction::set_pressed);
	ClassDB::bind_native_method("set_strength", &InputEventAction::set_strength);
	ClassDB::bind_native_method("get_strength", &InputEventAction::get_strength);

	const char *c = "InputEventAction";
	add_property(c, PropertyInfo(Variant::STRING, "action"), "set_action", "get_action");
	add_property(c, PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	// The hint gives the range 0 to 1 in steps of 0.01, and its limits agree with the clamp in
	// set_strength; change the two together.
	add_property(c, PropertyInfo(Variant::REAL, "strength", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_strength", "get_strength");
}

// InputEventGesture

void InputEventGesture::register_bindings() {
	ClassDB::bind_native_method("set_position", &InputEventGesture::set_position);
	ClassDB::bind_native_method("get_position", &InputEventGesture::get_position);

	// The position lives in the shared gesture type, so the magnify and pan gestures below add
	// only their own value.
	add_property("InputEventGesture", PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
}

// InputEventMagnifyGesture

Ref<InputEvent> InputEventMagnifyGesture::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventMagnifyGesture> ev;
	ev.instance();
	ev->set_device(get_device());
	ev->set_modifiers_from_event(this);
	ev->set_position(p_xform.xform(get_position() + p_local_ofs));
	// The factor is a ratio and does not depend on the coordinate space, so only the position is
	// transformed.
	ev->set_factor(factor);
	return ev;
}

String InputEventMagnifyGesture::as_text() const {
	return "InputEventMagnifyGesture : factor=" + String::num(factor) + ", position=(" + String(get_position()) + ")";
}

void InputEventMagnifyGesture::register_bindings() {
	ClassDB::bind_native_method("set_factor", &InputEventMagnifyGesture::set_factor);
	ClassDB::bind_native_method("get_factor", &InputEventMagnifyGesture::get_factor);

	add_property("InputEventMagnifyGesture", PropertyInfo(Variant::REAL, "factor"), "set_factor", "get_factor");
}

// InputEventPanGesture

Ref<InputEvent> InputEventPanGesture::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventPanGesture> ev;
	ev.instance();
	ev->set_device(get_device());
	ev->set_modifiers_from_event(this);
	ev->set_position(p_xform.xform(get_position() + p_local_ofs));
	// The delta is passed on as it was received, and only the position is moved into the new
	// space.
	ev->set_delta(delta);
	return ev;
}

String InputEventPanGesture::as_text() const {
	return "InputEventPanGesture : delta=(" + String(delta) + "), position=(" + String(get_position()) + ")";
}

void InputEventPanGesture::register_bindings() {
	ClassDB::bind_native_method("set_delta", &InputEventPanGesture::set_delta);
	ClassDB::bind_native_method("get_delta", &InputEventPanGesture::get_delta);

	add_property("InputEventPanGesture", PropertyInfo(Variant::VECTOR2, "delta"), "set_delta", "get_delta");
}

// InputEventMIDI

String InputEventMIDI::as_text() const {
	// Only channel and message are printed; pitch, velocity and the controller values have to be
	// read through their getters.
	return "InputEventMIDI : channel=(" + String::from_int(channel) + "), message=(" + String::from_int(message) + ")";
}

void InputEventMIDI::register_bindings() {
	ClassDB::bind_native_method("set_channel", &InputEventMIDI::set_channel);
	ClassDB::bind_native_method("get_channel", &InputEventMIDI::get_channel);
	ClassDB::bind_native_method("set_message", &InputEventMIDI::set_message);
	ClassDB::bind_native_method("get_message", &InputEventMIDI::get_message);
	ClassDB::bind_native_method("set_pitch", &InputEventMIDI::set_pitch);
	ClassDB::bind_native_method("get_pitch", &InputEventMIDI::get_pitch);
	ClassDB::bind_native_method("set_velocity", &InputEventMIDI::set_velocity);
	ClassDB::bind_native_method("get_velocity", &InputEventMIDI::get_velocity);
	ClassDB::bind_native_method("set_instrument", &InputEventMIDI::set_instrument);
	ClassDB::bind_native_method("get_instrument", &InputEventMIDI::get_instrument);
	ClassDB::bind_native_method("set_pressure", &InputEventMIDI::set_pressure);
	ClassDB::bind_native_method("get_pressure", &InputEventMIDI::get_pressure);
	ClassDB::bind_native_method("set_controller_number", &InputEventMIDI::set_controller_number);
	ClassDB::bind_native_method("get_controller_number", &InputEventMIDI::get_controller_number);
	ClassDB::bind_native_method("set_controller_value", &InputEventMIDI::set_controller_value);
	ClassDB::bind_native_method("get_controller_value", &InputEventMIDI::get_controller_value);

	const char *c = "InputEventMIDI";
	add_property(c, PropertyInfo(Variant::INT, "channel"), "set_channel", "get_channel");
	add_property(c, PropertyInfo(Variant::INT, "message"), "set_message", "get_message");
	add_property(c, PropertyInfo(Variant::INT, "pitch"), "set_pitch", "get_pitch");
	add_property(c, PropertyInfo(Variant::INT, "velocity"), "set_velocity", "get_velocity");
	add_property(c, PropertyInfo(Variant::INT, "instrument"), "set_instrument", "get_instrument");
	add_property(c, PropertyInfo(Variant::INT, "pressure"), "set_pressure", "get_pressure");
	add_property(c, PropertyInfo(Variant::INT, "controller_number"), "set_controller_number", "get_controller_number");
	add_property(c, PropertyInfo(Variant::INT, "controller_value"), "set_controller_value", "get_controller_value");
}

// Must run before scripts use these types by name. Base types come ahead of the types built on
// them, and a new event type needs a line here after its base.
void register_input_event_classes() {
	ClassDB::register_virtual_class<InputEvent>();
	// Types that only group shared fields, such as this one, are registered as virtual; the events
	// that are actually created and sent use register_class.
	ClassDB::register_virtual_class<InputEventWithModifiers>();
	ClassDB::register_class<InputEventKey>();
	ClassDB::register_virtual_class<InputEventMouse>();
	ClassDB::register_class<InputEventMouseButton>();
	ClassDB::register_class<InputEventMouseMotion>();
	ClassDB::register_class<InputEventJoypadButton>();
	ClassDB::register_class<InputEventJoypadMotion>();
	ClassDB::register_class<InputEventScreenDrag>();
	ClassDB::register_class<InputEventScreenTouch>();
	ClassDB::register_class<InputEventAction>();
	ClassDB::register_virtual_class<InputEventGesture>();
	ClassDB::register_class<InputEventMagnifyGesture>();
	ClassDB::register_class<InputEventPanGesture>();
	ClassDB::register_class<InputEventMIDI>();
}
