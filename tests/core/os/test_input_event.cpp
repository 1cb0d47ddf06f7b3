/*
 * Exercises input events from creation to action matching. Events are built by hand, then matched
 * against actions in an InputMap, transformed, merged or turned into text. Calls such as is_action
 * on an event reach the map without being given it, so a live map must exist before they run.
 * Action events are the exception: they answer from their own name, pressed state and strength.
 * The last test covers the key name table, which the text of key events relies on.
 */
#include "core/os/input_event.h"

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/os/keyboard.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a key event with Alt and Meta left at their defaults. The same helper makes both the
// bindings stored in the map and the events matched against them.
Ref<InputEventKey> make_key(uint32_t p_scancode, bool p_pressed, bool p_shift = false, bool p_control = false) {
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(p_scancode);
	key->set_pressed(p_pressed);
	key->set_shift(p_shift);
	key->set_control(p_control);
	return key;
}

Ref<InputEventJoypadMotion> make_axis(int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> motion;
	motion.instance();
	motion->set_axis(p_axis);
	motion->set_axis_value(p_value);
	return motion;
}

// Gives each test a new, empty map and frees it afterwards, so actions added by one test cannot
// leak into the next. The classes are registered once for the suite, which creation and property
// access by name depend on.
class InputEventTest : public testing::Test {
protected:
	InputMap *map = nullptr;

	static void SetUpTestSuite() { register_input_event_classes(); }
	void SetUp() override { map = memnew(InputMap); }
	void TearDown() override { memdelete(map); }
};

TEST_F(InputEventTest, DefaultsAndCreationByName) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	EXPECT_FLOAT_EQ(mb->get_factor(), 1.0f);
	EXPECT_EQ(mb->get_button_index(), 0);
	EXPECT_FALSE(mb->is_pressed());
	Ref<InputEventMagnifyGesture> magnify;
	magnify.instance();
	EXPECT_FLOAT_EQ(magnify->get_factor(), 1.0f);
	Ref<InputEventAction> action;
	action.instance();
	EXPECT_FLOAT_EQ(action->get_strength(), 1.0f);
	EXPECT_TRUE(action->get_action() == StringName());

	Object *key = ClassDB::instance("InputEventKey");
	ASSERT_NE(key, nullptr);
	EXPECT_EQ(key->get_class(), "InputEventKey");
	// Takes ownership of the raw object, which would otherwise never be freed.
	Ref<InputEventKey> holder(object_cast<InputEventKey>(key));
	for (const char *abstract : { "InputEvent", "InputEventWithModifiers", "InputEventMouse", "InputEventGesture" }) {
		QuietReports quiet;
		// These types exist only as bases, so creating them by name yields null and a report,
		// which is silenced here.
		EXPECT_EQ(ClassDB::instance(abstract), nullptr) << abstract;
	}
}

TEST_F(InputEventTest, CommandAndControlShareOneFlagAndCommandWinsOnLoad) {
	Ref<InputEventKey> key = make_key(65, false);
	key->set_command(true);
	// Both setters write the same flag, so setting one is visible through the other, and clearing
	// one clears both.
	EXPECT_TRUE(key->get_control());
	key->set_control(false);
	EXPECT_FALSE(key->get_command());

	List<PropertyInfo> properties;
	key->get_property_list(&properties);
	int control_at = -1, command_at = -1, i = 0;
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next(), i++) {
		if (E->get().name == "control") {
			control_at = i;
		} else if (E->get().name == "command") {
			command_at = i;
		}
	}
	ASSERT_GE(control_at, 0);
	// The order matters when stored properties are applied one by one: both names write one flag,
	// and the last write stays.
	EXPECT_GT(command_at, control_at);

	// Applied in property order, the later "command" decides.
	key->set("control", true);
	key->set("command", false);
	EXPECT_FALSE(key->get_control());
}

TEST_F(InputEventTest, ScancodeWithModifiers) {
	Ref<InputEventKey> key = make_key(65, false, true, true);
	EXPECT_EQ(key->get_scancode_with_modifiers(), 65u | KEY_MASK_SHIFT | KEY_MASK_CTRL);
	Ref<InputEventKey> all = make_key(0, false, true, true);
	all->set_alt(true);
	all->set_metakey(true);
	// With key code 0 just the four modifier bits remain: 0x02, 0x04, 0x08 and 0x10 in the top
	// byte add up to 0x1E.
	EXPECT_EQ(all->get_scancode_with_modifiers(), 0x1E000000u);
	EXPECT_EQ(make_key(KEY_ESCAPE, false)->get_scancode_with_modifiers(), uint32_t(KEY_ESCAPE));
}

TEST_F(InputEventTest, StrengthClampAndAxisPress) {
	Ref<InputEventAction> action;
	action.instance();
	const struct {
		float in, out;
	} clamps[] = { { -0.2f, 0.0f }, { 1.7f, 1.0f }, { 0.3f, 0.3f } };
	for (const auto &c : clamps) {
		action->set_strength(c.in);
		EXPECT_FLOAT_EQ(action->get_strength(), c.out);
	}
	action->set_strength(NAN);
	// NaN fails both limit comparisons, so clamping passes it through.
	EXPECT_TRUE(std::isnan(action->get_strength()));

	// The threshold is 0.5 inclusive on the absolute value, so either direction counts as pressed.
	// NaN compares false and is not pressed.
	EXPECT_TRUE(make_axis(0, 0.5f)->is_pressed());
	EXPECT_TRUE(make_axis(0, -0.5f)->is_pressed());
	EXPECT_FALSE(make_axis(0, 0.49f)->is_pressed());
	EXPECT_FALSE(make_axis(0, NAN)->is_pressed());
	EXPECT_TRUE(make_axis(0, 0)->is_action_type());

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	Ref<InputEventScreenDrag> sd;
	sd.instance();
	Ref<InputEventMIDI> midi;
	midi.instance();
	// Motion, drag and MIDI events cannot stand for an action, and they report themselves as not
	// pressed.
	for (const Ref<InputEvent> &e : { Ref<InputEvent>(mm), Ref<InputEvent>(sd), Ref<InputEvent>(midi) }) {
		EXPECT_FALSE(e->is_action_type());
		EXPECT_FALSE(e->is_pressed());
	}
}

TEST_F(InputEventTest, XformedBy) {
	Ref<InputEventKey> key = make_key(65, false);
	Ref<InputEvent> same = key->xformed_by(Transform2D());
	// An event without a position returns itself and not a copy, so changing the result would
	// change the source.
	EXPECT_EQ(same.ptr(), key.ptr());

	Ref<InputEventScreenDrag> drag;
	drag.instance();
	drag->set_position(Vector2(1, 2));
	drag->set_relative(Vector2(3, 0));
	drag->set_speed(Vector2(0, 4));
	Ref<InputEventScreenDrag> moved = drag->xformed_by(Transform2D(0, Vector2(10, 20)), Vector2(1, 1));
	// The local offset is added before the transform: (1, 2) + (1, 1) = (2, 3), then the
	// translation gives (12, 23).
	EXPECT_EQ(moved->get_position(), Vector2(12, 23));
	// Relative motion and speed are directions, so rotation and scale affect them but translation
	// does not.
	EXPECT_EQ(moved->get_relative(), Vector2(3, 0));
	EXPECT_EQ(moved->get_speed(), Vector2(0, 4));
	Ref<InputEventScreenDrag> turned = drag->xformed_by(Transform2D(Math_PI / 2, Vector2(10, 20)));
	EXPECT_NEAR(turned->get_relative().x, 0, 1e-5);
	EXPECT_NEAR(turned->get_relative().y, 3, 1e-5);
	// The transformed event is a new object; the source keeps its values.
	EXPECT_EQ(drag->get_position(), Vector2(1, 2));

	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_position(Vector2(1, 1));
	pan->set_delta(Vector2(2, 2));
	Transform2D scale;
	scale.scale(Vector2(3, 3));
	Ref<InputEventPanGesture> scaled = pan->xformed_by(scale);
	EXPECT_EQ(scaled->get_position(), Vector2(3, 3));
	// The pan delta is left unscaled, although the position is transformed.
	EXPECT_EQ(scaled->get_delta(), Vector2(2, 2));

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(Vector2(1, 1));
	mm->set_global_position(Vector2(5, 5));
	mm->set_relative(Vector2(1, 0));
	Ref<InputEventMouseMotion> local = mm->xformed_by(Transform2D(0, Vector2(10, 0)));
	EXPECT_EQ(local->get_position(), Vector2(11, 1));
	// Only the local position moves into the new space; the global one is carried over.
	EXPECT_EQ(local->get_global_position(), Vector2(5, 5));
	EXPECT_EQ(local->get_relative(), Vector2(1, 0));
}

TEST_F(InputEventTest, KeyMatchingThroughTheMap) {
	map->add_action("plain");
	map->action_add_event("plain", make_key(KEY_A, false));
	map->add_action("shifted");
	map->action_add_event("shifted", make_key(KEY_A, false, true));

	bool pressed = false;
	float strength = -1;
	// A press may hold more modifiers than the binding asks for, so Shift+A still triggers the
	// plain action.
	EXPECT_TRUE(map->event_get_action_status(make_key(KEY_A, true, true), "plain", &pressed, &strength));
	EXPECT_TRUE(pressed);
	EXPECT_FLOAT_EQ(strength, 1.0f);
	// A press must hold every modifier of its binding.
	EXPECT_FALSE(map->event_is_action(make_key(KEY_A, true), "shifted"));
	// A release matches even without Shift. Otherwise letting go of Shift before A would leave the
	// action stuck as pressed.
	EXPECT_TRUE(map->event_get_action_status(make_key(KEY_A, false), "shifted", &pressed, &strength));
	EXPECT_FALSE(pressed);
	EXPECT_FLOAT_EQ(strength, 0.0f);

	Ref<InputEventKey> echo = make_key(KEY_A, true);
	echo->set_echo(true);
	// Repeats from a held key do not count as presses unless the caller asks for them.
	EXPECT_FALSE(echo->is_action_pressed("plain"));
	EXPECT_TRUE(echo->is_action_pressed("plain", true));
	EXPECT_TRUE(make_key(KEY_A, false)->is_action_released("plain"));

	ReportCapture capture;
	QuietReports quiet;
	EXPECT_FALSE(make_key(KEY_A, true)->is_action("missing"));
	EXPECT_FLOAT_EQ(make_key(KEY_A, true)->get_action_strength("missing"), 0.0f);
	// An unknown action gives false or 0 together with an error report, so callers can tell a
	// misspelt name from a mere mismatch.
	ASSERT_GE(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!E\" is true. Returned: false");
}

TEST_F(InputEventTest, DeviceFilterAndFirstMatchWins) {
	map->add_action("jump", 0.2f);
	Ref<InputEventJoypadButton> any;
	any.instance();
	// Device -1 in a binding matches any device, so the press from device 7 triggers the action.
	any->set_device(-1);
	any->set_button_index(3);
	map->action_add_event("jump", any);

	Ref<InputEventJoypadButton> press;
	press.instance();
	press->set_device(7);
	press->set_button_index(3);
	press->set_pressed(true);
	EXPECT_TRUE(press->is_action_pressed("jump"));

	map->add_action("only0");
	Ref<InputEventJoypadButton> dev0;
	dev0.instance();
	dev0->set_button_index(3);
	map->action_add_event("only0", dev0);
	press->set_device(1);
	// This binding keeps its default device, so the same button on device 1 does not match.
	EXPECT_FALSE(press->is_action("only0"));
}

TEST_F(InputEventTest, JoypadAxisDeadZone) {
	map->add_action("left", 0.5f);
	map->action_add_event("left", make_axis(0, -1.0f));
	// Strength is rescaled from the dead zone to full travel: (0.75 - 0.5) / (1 - 0.5) = 0.5. A
	// value at rest or on the opposite side still matches the action, but as released with
	// strength 0, which lets the action end when the stick returns.
	const struct {
		float value;
		bool pressed;
		float strength;
	} cases[] = {
		{ -0.75f, true, 0.5f },
		{ -0.25f, false, 0.0f },
		{ 0.8f, false, 0.0f },
		{ 0.0f, false, 0.0f },
	};
	for (const auto &c : cases) {
		// Starts with the wrong answer, so an output left unwritten fails the check.
		bool pressed = !c.pressed;
		float strength = -1;
		EXPECT_TRUE(map->event_get_action_status(make_axis(0, c.value), "left", &pressed, &strength)) << c.value;
		EXPECT_EQ(pressed, c.pressed) << c.value;
		EXPECT_FLOAT_EQ(strength, c.strength) << c.value;
	}
	map->action_set_deadzone("left", 1.0f);
	// With a dead zone of 1 the rescaling range has zero width, so full deflection has to give 1
	// without dividing by it.
	EXPECT_FLOAT_EQ(make_axis(0, -1.0f)->get_action_strength("left"), 1.0f);
	// The direction may differ from the binding, but the axis may not.
	EXPECT_FALSE(make_axis(1, -1.0f)->is_action("left"));
}

TEST_F(InputEventTest, ActionEventsAnswerFromThemselves) {
	map->add_action("jump");
	Ref<InputEventAction> action;
	action.instance();
	// Goes through the property system, which has to convert the plain string into the action
	// name.
	action->set("action", "jump");
	EXPECT_EQ(String(action->get("action")), "jump");
	EXPECT_TRUE(action->is_action(StringName("jump")));
	EXPECT_FALSE(action->is_action(StringName("run")));
	action->set_pressed(true);
	action->set_strength(0.4f);
	const Ref<InputEvent> base = action;
	// No binding was added to "jump", so 0.4 can come only from the event itself. Once released,
	// the event reports 0 even though its stored strength is unchanged.
	EXPECT_FLOAT_EQ(base->get_action_strength("jump"), 0.4f);
	action->set_pressed(false);
	EXPECT_FLOAT_EQ(base->get_action_strength("jump"), 0.0f);
	action->set_pressed(true);
	EXPECT_EQ(action->as_text(), "InputEventAction : action=jump, pressed=(true)");
	EXPECT_FALSE(action->shortcut_match(make_key(KEY_A, true)));
	EXPECT_TRUE(action->shortcut_match(action));
}

TEST_F(InputEventTest, ShortcutMatch) {
	Ref<InputEventKey> shortcut = make_key(KEY_A, false, true);
	// Shortcuts need exactly the same modifiers, so the extra Control rules this out, although a
	// map lookup would accept it.
	EXPECT_FALSE(shortcut->shortcut_match(make_key(KEY_A, true, true, true)));
	EXPECT_TRUE(shortcut->shortcut_match(make_key(KEY_A, false, true)));
	// A null event is a valid argument and simply does not match.
	EXPECT_FALSE(shortcut->shortcut_match(Ref<InputEvent>()));
}

TEST_F(InputEventTest, MouseMotionsAccumulate) {
	Ref<InputEventMouseMotion> queued;
	queued.instance();
	queued->set_relative(Vector2(1, 2));
	queued->set_pressure(0.5f);
	Ref<InputEventMouseMotion> newer;
	newer.instance();
	newer->set_relative(Vector2(3, 4));
	newer->set_position(Vector2(9, 9));
	newer->set_global_position(Vector2(8, 8));
	newer->set_speed(Vector2(7, 7));
	EXPECT_TRUE(queued->accumulate(newer));
	// Relative motion adds up, (1, 2) + (3, 4), so no movement is lost, while position and speed
	// are replaced by the newer values.
	EXPECT_EQ(queued->get_relative(), Vector2(4, 6));
	EXPECT_EQ(queued->get_position(), Vector2(9, 9));
	EXPECT_EQ(queued->get_global_position(), Vector2(8, 8));
	EXPECT_EQ(queued->get_speed(), Vector2(7, 7));
	// Pressure is not taken from the newer event; the queued value stays.
	EXPECT_FLOAT_EQ(queued->get_pressure(), 0.5f);

	newer->set_button_mask(BUTTON_MASK_LEFT);
	// Motions with different buttons held must remain separate events. A refused merge has to
	// leave the queued event untouched, because the caller still needs to deliver both.
	EXPECT_FALSE(queued->accumulate(newer));
	EXPECT_EQ(queued->get_relative(), Vector2(4, 6));
	EXPECT_FALSE(queued->accumulate(make_key(KEY_A, true)));
}

TEST_F(InputEventTest, TextForms) {
	Ref<InputEventKey> control_only = make_key(0, false, false, true);
	// Without a key code the text is empty, even if a modifier is held.
	EXPECT_EQ(control_only->as_text(), "");
	EXPECT_EQ(make_key(65, false, true, true)->as_text(), "Control+Shift+A");
	EXPECT_EQ(make_key(0x61, false)->as_text(), "a");
	EXPECT_EQ(make_key(KEY_ESCAPE, false)->as_text(), "Escape");

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_button_mask(3);
	mm->set_position(Vector2(1.5f, -2));
	// Mask 3 combines two buttons and has no single name, so it is printed as a number.
	EXPECT_EQ(mm->as_text(), "InputEventMouseMotion : button_mask=3, position=(1.5, -2), relative=(0, 0), speed=(0, 0), pressure=(0), tilt=(0, 0)");
	mm->set_button_mask(BUTTON_MASK_XBUTTON2);
	EXPECT_TRUE(mm->as_text().begins_with("InputEventMouseMotion : button_mask=BUTTON_MASK_XBUTTON2,"));

	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(10);
	// A button index without a known name also falls back to its number.
	EXPECT_EQ(mb->as_text(), "InputEventMouseButton : button_index=10, pressed=false, position=(0, 0), button_mask=0, doubleclick=false");
	mb->set_button_index(BUTTON_WHEEL_UP);
	EXPECT_TRUE(mb->as_text().begins_with("InputEventMouseButton : button_index=BUTTON_WHEEL_UP,"));

	Ref<InputEventJoypadButton> jb;
	jb.instance();
	jb->set_pressure(0.5f);
	EXPECT_EQ(jb->as_text(), "InputEventJoypadButton : button_index=0, pressed=false, pressure=0.5");
	Ref<InputEventMagnifyGesture> magnify;
	magnify.instance();
	EXPECT_EQ(magnify->as_text(), "InputEventMagnifyGesture : factor=1, position=(0, 0)");
	EXPECT_EQ(make_axis(2, -0.25f)->as_text(), "InputEventJoypadMotion : axis=2, axis_value=-0.25");
	Ref<InputEventScreenTouch> touch;
	touch.instance();
	touch->set_index(1);
	EXPECT_EQ(touch->as_text(), "InputEventScreenTouch : index=1, pressed=false, position=(0, 0)");
	Ref<InputEventPanGesture> pan;
	pan.instance();
	EXPECT_EQ(pan->as_text(), "InputEventPanGesture : delta=(0, 0), position=(0, 0)");
	Ref<InputEventMIDI> midi;
	midi.instance();
	midi->set_message(MIDI_MESSAGE_NOTE_ON);
	// MIDI messages are printed as numbers and not by constant name.
	EXPECT_EQ(midi->as_text(), "InputEventMIDI : channel=(0), message=(9)");
}

TEST(KeyboardTest, KeyNamesAndCodes) {
	int count = 0;
	// The table ends with an entry whose name is null, so it can be walked without a length.
	for (const KeyName *k = key_name_table(); k->name; k++) {
		count++;
	}
	// Adding or removing a named key means updating this count.
	EXPECT_EQ(count, 241);
	// Shift comes before Control here, while as_text on a key event puts Control first. The two
	// orders are separate and both are fixed by tests.
	EXPECT_EQ(scancode_to_text(0x41 | KEY_MASK_SHIFT | KEY_MASK_CTRL), "Shift+Control+A");
	EXPECT_EQ(scancode_to_text(KEY_KP_ENTER | KEY_MASK_ALT | KEY_MASK_META), "Alt+Meta+Kp Enter");
	// A code without a table entry is shown as the character itself, whereas 0xDF below has a name
	// and uses it.
	EXPECT_EQ(scancode_to_text(0x61), "a");
	EXPECT_EQ(scancode_to_text(0), "");
	EXPECT_EQ(scancode_to_text(0xDF), "Ssharp");
	EXPECT_EQ(scancode_to_text(KEY_UNKNOWN), "Unknown");
	// Lookup ignores case, but spaces inside a name count, as in "Kp 9".
	EXPECT_EQ(find_scancode_from_string("escape"), KEY_ESCAPE);
	EXPECT_EQ(find_scancode_from_string("ACIRCUMFLEX"), 0xC2);
	EXPECT_EQ(find_scancode_from_string("F16"), KEY_F16);
	EXPECT_EQ(find_scancode_from_string("LaunchF"), KEY_LAUNCHF);
	EXPECT_EQ(find_scancode_from_string("Kp 9"), KEY_KP_9);
	// Zero means not found.
	EXPECT_EQ(find_scancode_from_string("nothing"), 0);
}

} // namespace
