/*
 * Feeds InputDefault with made-up events and raw joypad samples, then checks both the state it
 * keeps and the events it passes on. ManualClock supplies ticks and frame numbers that change only
 * when a test writes them, and InputRecordingLoop stands at the receiving end and records what
 * arrives, in order. InputDefaultTest builds these parts anew for a test, and JoypadTest adds
 * helpers for axis samples and event texts. Many steps build on the state left by earlier ones in
 * the same test, so their order matters.
 */
#include "main/input_default.h"

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Time stands still unless a test assigns a field, which makes checks on "just pressed" and on
// time stamps exact.
class ManualClock : public InputDefault::Clock {
public:
	uint64_t ticks = 0;
	uint64_t physics_frames = 0;
	uint64_t idle_frames = 0;
	bool in_physics = false;

	uint64_t get_ticks_usec() const override { return ticks; }
	uint64_t get_physics_frames() const override { return physics_frames; }
	uint64_t get_idle_frames() const override { return idle_frames; }
	bool is_in_physics_frame() const override { return in_physics; }
};

// Holds two mapping lines apart by an empty one in the environment.
class EnvironmentOS : public OS {
public:
	String get_environment(const String &p_var) const override {
		return p_var == "SDL_GAMECONTROLLERCONFIG" ? String("one,First,a:b0\n\ntwo,Second\n") : String();
	}
};

class InputRecordingLoop : public MainLoop {
	OVCLASS(InputRecordingLoop, MainLoop);

public:
	std::vector<std::string> texts;
	// These are references, so an event stays readable after dispatch and can be cast back to its
	// own type for closer checks.
	std::vector<Ref<InputEvent>> events;

	void reset() {
		texts.clear();
		events.clear();
	}

	void input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(p_event);
		texts.push_back(p_event->get_class().encode_utf8().char_ptr());
	}
};

// Serves both as an incoming event and as a binding in the input map. As a binding it is made with
// pressed false, which does not stop it from matching a press.
Ref<InputEventKey> make_key(uint32_t p_scancode, bool p_pressed) {
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(p_scancode);
	key->set_pressed(p_pressed);
	return key;
}

Ref<InputEventMouseButton> make_button(int p_index, bool p_pressed, const Vector2 &p_pos = Vector2()) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(p_index);
	mb->set_pressed(p_pressed);
	mb->set_position(p_pos);
	mb->set_global_position(p_pos);
	return mb;
}

Ref<InputEventScreenTouch> make_touch(int p_index, bool p_pressed, const Vector2 &p_pos = Vector2()) {
	Ref<InputEventScreenTouch> st;
	st.instance();
	st->set_index(p_index);
	st->set_pressed(p_pressed);
	st->set_position(p_pos);
	return st;
}

class InputDefaultTest : public testing::Test {
protected:
	ManualClock clock;
	InputMap *map = nullptr;
	InputDefault *input = nullptr;
	InputRecordingLoop *loop = nullptr;

	void SetUp() override {
		map = memnew(InputMap);
		input = memnew(InputDefault);
		input->set_clock(&clock);
		loop = memnew(InputRecordingLoop);
		input->set_main_loop(loop);
	}
	void TearDown() override {
		// The input object goes first, while the loop and map it works with still exist; the clock
		// is a member and outlives all three.
		memdelete(input);
		memdelete(loop);
		memdelete(map);
	}
};

TEST_F(InputDefaultTest, KeysAndEchoes) {
	map->add_action("fire");
	map->action_add_event("fire", make_key(KEY_A, false));

	input->parse_input_event(make_key(KEY_A, true));
	EXPECT_TRUE(input->is_key_pressed(KEY_A));
	EXPECT_TRUE(input->is_action_pressed("fire"));
	EXPECT_FLOAT_EQ(input->get_action_strength("fire"), 1.0f);
	EXPECT_EQ(loop->texts, std::vector<std::string>{ "InputEventKey" });

	// The echo claims the key is up, so any change to the pressed state would be visible. Only the
	// strength follows it, from 1 to 0.
	Ref<InputEventKey> echo = make_key(KEY_A, false);
	echo->set_echo(true);
	input->parse_input_event(echo);
	EXPECT_TRUE(input->is_key_pressed(KEY_A));
	// An echo updates the strength but never the pressed state.
	EXPECT_TRUE(input->is_action_pressed("fire"));
	EXPECT_FLOAT_EQ(input->get_action_strength("fire"), 0.0f);

	// Scancode 0 stands for no key and is not entered among the pressed ones.
	input->parse_input_event(make_key(0, true));
	EXPECT_FALSE(input->is_key_pressed(0));
	input->parse_input_event(make_key(KEY_A, false));
	EXPECT_FALSE(input->is_key_pressed(KEY_A));
	EXPECT_FALSE(input->is_action_pressed("fire"));
}

TEST_F(InputDefaultTest, JustPressedFollowsTheFrameCounts) {
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	clock.idle_frames = 5;
	input->action_press("jump", 0.3f);
	// A second press in the same frame replaces the strength, 0.3 by 0.6, and leaves the action
	// just pressed.
	input->action_press("jump", 0.6f);
	EXPECT_TRUE(input->is_action_just_pressed("jump"));
	EXPECT_FALSE(input->is_action_just_released("jump"));
	EXPECT_FLOAT_EQ(input->get_action_strength("jump"), 0.6f);
	// One frame later, 6 against the recorded 5, the action is still held but no longer just
	// pressed.
	clock.idle_frames = 6;
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	EXPECT_TRUE(input->is_action_pressed("jump"));

	// Inside a physics frame the physics count is the one compared. A release records frame 3 even
	// for an action that was never pressed, and the mark is gone at frame 4.
	clock.in_physics = true;
	clock.physics_frames = 3;
	input->action_release("never");
	EXPECT_TRUE(input->is_action_just_released("never"));
	clock.physics_frames = 4;
	EXPECT_FALSE(input->is_action_just_released("never"));
}

TEST_F(InputDefaultTest, ActionsFollowTheLastMatchingEvent) {
	map->add_action("move");
	map->action_add_event("move", make_key(KEY_LEFT, false));
	map->action_add_event("move", make_key(KEY_A, false));
	input->parse_input_event(make_key(KEY_LEFT, true));
	input->parse_input_event(make_key(KEY_A, true));
	// The left key is still down, but the release of the other bound key is the last matching
	// event and lets the action go.
	input->parse_input_event(make_key(KEY_A, false));
	EXPECT_FALSE(input->is_action_pressed("move"));

	// A release for an action never pressed creates a record with frame
	// counts 0.
	map->add_action("other");
	map->action_add_event("other", make_key(0x42, false));
	// The current frame is also 0, so it equals the count in the new record and the release reads
	// as just happened.
	clock.idle_frames = 0;
	input->parse_input_event(make_key(0x42, false));
	EXPECT_TRUE(input->is_action_just_released("other"));

	Ref<InputEventAction> unknown;
	unknown.instance();
	unknown->set_action("unmapped");
	unknown->set_pressed(true);
	loop->reset();
	input->parse_input_event(unknown);
	EXPECT_FALSE(input->is_action_pressed("unmapped"));
	// An action missing from the map leaves no state behind, yet the event still reaches the main
	// loop.
	EXPECT_EQ(loop->texts, std::vector<std::string>{ "InputEventAction" });

	map->add_action("named");
	Ref<InputEventAction> named;
	named.instance();
	named->set_action("named");
	named->set_pressed(true);
	named->set_strength(0.25f);
	input->parse_input_event(named);
	EXPECT_TRUE(input->is_action_pressed("named"));
	EXPECT_FLOAT_EQ(input->get_action_strength("named"), 0.25f);

	// Removing the binding of a held action releases it.
	input->parse_input_event(make_key(KEY_LEFT, true));
	EXPECT_TRUE(input->is_action_pressed("move"));
	map->action_erase_event("move", make_key(KEY_LEFT, false));
	EXPECT_FALSE(input->is_action_pressed("move"));
}

TEST_F(InputDefaultTest, MouseButtonsAndTouchEmulation) {
	input->set_emulate_touch_from_mouse(true);
	input->parse_input_event(make_button(BUTTON_RIGHT, true, Vector2(4, 5)));
	EXPECT_EQ(input->get_mouse_button_mask(), BUTTON_MASK_RIGHT);
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_RIGHT));
	EXPECT_FALSE(input->is_mouse_button_pressed(40));
	EXPECT_EQ(input->get_mouse_position(), Vector2(4, 5));
	// The right button produces no touch; only the left one is turned into a finger.
	EXPECT_EQ(loop->texts, std::vector<std::string>{ "InputEventMouseButton" });

	loop->reset();
	input->parse_input_event(make_button(BUTTON_LEFT, true, Vector2(4, 5)));
	// The emulated touch is sent ahead of the mouse event that caused it.
	ASSERT_EQ(loop->texts, (std::vector<std::string>{ "InputEventScreenTouch", "InputEventMouseButton" }));
	Ref<InputEventScreenTouch> touch = loop->events[0];
	EXPECT_EQ(touch->get_index(), 0);
	EXPECT_TRUE(touch->is_pressed());
	EXPECT_EQ(input->get_mouse_button_mask(), BUTTON_MASK_RIGHT | BUTTON_MASK_LEFT);

	loop->reset();
	Ref<InputEventMouseMotion> motion;
	motion.instance();
	// The left button is held at this point, but the motion's own mask is empty, so no drag
	// appears. The same motion with the left bit set is preceded by a drag, which shows that the
	// event's mask decides, not the tracked buttons.
	input->parse_input_event(motion);
	motion->set_button_mask(BUTTON_MASK_LEFT);
	input->parse_input_event(motion);
	EXPECT_EQ(loop->texts, (std::vector<std::string>{ "InputEventMouseMotion", "InputEventScreenDrag", "InputEventMouseMotion" }));
}

TEST_F(InputDefaultTest, SpeedTracker) {
	InputDefault::SpeedTracker tracker;
	tracker.last_tick = 0;
	// Only 0.05 seconds have passed, too little for a speed estimate, so the motion is merely
	// saved up.
	tracker.update(Vector2(5, 0), 50000);
	EXPECT_EQ(tracker.velocity, Vector2());
	EXPECT_EQ(tracker.accumulated_motion, Vector2(5, 0));
	tracker.update(Vector2(5, 0), 100000);
	// Ten units in 0.1 seconds are a raw 100 units per second. The result is smoothed and moves
	// two thirds of the way from the old speed 0, to about 66.7.
	EXPECT_NEAR(tracker.velocity.x, 200.0f / 3.0f, 1e-3);

	InputDefault::SpeedTracker paused;
	paused.update(Vector2(30, 0), 10000000);
	// After a long gap the saved time must be worked off within the one call, leaving less than
	// one slice.
	EXPECT_LT(paused.accumulated_time, paused.min_slice_time + 1e-6f);
	EXPECT_GT(paused.velocity.x, 0);

	// The mouse tracker moves only when the position changes.
	clock.ticks = 1000000;
	input->parse_input_event(make_button(BUTTON_LEFT, true));
	EXPECT_EQ(input->get_last_mouse_speed(), Vector2());
}

TEST_F(InputDefaultTest, MouseFromTouch) {
	input->set_emulate_mouse_from_touch(true);
	input->parse_input_event(make_touch(0, true, Vector2(3, 3)));
	ASSERT_EQ(loop->texts, (std::vector<std::string>{ "InputEventMouseButton", "InputEventScreenTouch" }));
	Ref<InputEventMouseButton> emulated = loop->events[0];
	// Device -1 marks a mouse event that was made from a touch.
	EXPECT_EQ(emulated->get_device(), -1);
	EXPECT_EQ(emulated->get_button_mask(), BUTTON_MASK_LEFT);
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_LEFT));

	// Finger 0 already holds the emulated mouse, so a second finger passes as plain touches
	// without button events.
	loop->reset();
	input->parse_input_event(make_touch(1, true));
	input->parse_input_event(make_touch(1, false));
	EXPECT_EQ(loop->texts, (std::vector<std::string>{ "InputEventScreenTouch", "InputEventScreenTouch" }));

	Ref<InputEventScreenDrag> drag;
	drag.instance();
	drag->set_index(0);
	drag->set_relative(Vector2(1, 1));
	loop->reset();
	input->parse_input_event(drag);
	EXPECT_EQ(drag->get_speed(), Vector2());
	EXPECT_EQ(loop->texts, (std::vector<std::string>{ "InputEventMouseMotion", "InputEventScreenDrag" }));

	loop->reset();
	input->parse_input_event(make_touch(0, false));
	ASSERT_EQ(loop->texts.size(), 2u);
	// The emulated release comes just before the touch, as the press did.
	emulated = loop->events[loop->events.size() - 2];
	EXPECT_FALSE(emulated->is_pressed());
	EXPECT_EQ(emulated->get_button_mask(), 0);

	loop->reset();
	// No finger holds the mouse any more, so there is nothing to release. Once finger 2 has taken
	// it over, the same call sends one button event and clears the left button.
	input->release_touch_mouse();
	EXPECT_TRUE(loop->texts.empty());
	input->parse_input_event(make_touch(2, true));
	loop->reset();
	input->release_touch_mouse();
	EXPECT_EQ(loop->texts, std::vector<std::string>{ "InputEventMouseButton" });
	EXPECT_FALSE(input->is_mouse_button_pressed(BUTTON_LEFT));
}

TEST_F(InputDefaultTest, AccumulationAndRelease) {
	ReportCapture capture;
	QuietReports quiet;
	input->accumulate_input_event(Ref<InputEvent>());
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"p_event.is_null()\" is true.");

	// Two waiting motions merge into one whose relative part is the sum, (1, 2) + (1, 2) = (2, 4).
	for (int i = 0; i < 2; i++) {
		Ref<InputEventMouseMotion> motion;
		motion.instance();
		motion->set_relative(Vector2(1, 2));
		motion->set_global_position(Vector2(i, i));
		input->accumulate_input_event(motion);
	}
	// A key is not merged. It queues behind the motion, and nothing reaches the loop before the
	// flush.
	input->accumulate_input_event(make_key(KEY_A, true));
	EXPECT_TRUE(loop->texts.empty());
	input->flush_accumulated_events();
	ASSERT_EQ(loop->texts, (std::vector<std::string>{ "InputEventMouseMotion", "InputEventKey" }));
	EXPECT_EQ(Ref<InputEventMouseMotion>(loop->events[0])->get_relative(), Vector2(2, 4));

	// With accumulation off the event is dispatched at once and becomes the third recorded text.
	input->set_use_accumulated_input(false);
	input->accumulate_input_event(make_button(BUTTON_LEFT, true, Vector2(1, 1)));
	EXPECT_EQ(loop->texts.size(), 3u);

	clock.idle_frames = 9;
	input->action_press("held");
	clock.idle_frames = 10;
	// Lets go of keys and actions but leaves mouse buttons alone, as the last check shows. The
	// frame has moved from 9 to 10, so the release falls in the current one.
	input->release_pressed_events();
	EXPECT_FALSE(input->is_key_pressed(KEY_A));
	EXPECT_TRUE(input->is_action_just_released("held"));
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_LEFT));
}

TEST_F(InputDefaultTest, CursorShapeAndWarp) {
	input->parse_input_event(make_button(BUTTON_RIGHT, true, Vector2(7, 8)));
	loop->reset();
	// The arrow is already in force, so nothing is sent. A real change sends a motion at the last
	// mouse position with no movement in it.
	input->set_default_cursor_shape(Input::CURSOR_ARROW);
	EXPECT_TRUE(loop->events.empty());
	input->set_default_cursor_shape(Input::CURSOR_HELP);
	ASSERT_EQ(loop->events.size(), 1u);
	Ref<InputEventMouseMotion> motion = loop->events[0];
	EXPECT_EQ(motion->get_position(), Vector2(7, 8));
	EXPECT_EQ(motion->get_relative(), Vector2());
	EXPECT_EQ(input->get_default_cursor_shape(), Input::CURSOR_HELP);

	Ref<InputEventMouseMotion> m;
	m.instance();
	m->set_relative(Vector2(70, -70));
	m->set_global_position(Vector2(10, 10));
	// A step of 70 in a rectangle 100 wide counts as a jump round the edge, so the true step is 70
	// - 100 = -30; vertically it is -70 + 100 = 30.
	const Point2i corrected = input->warp_mouse_motion(m, Rect2(0, 0, 100, 100));
	EXPECT_EQ(corrected.x, -30);
	EXPECT_EQ(corrected.y, 30);
}

TEST_F(InputDefaultTest, MouseModeAndScriptDefaults) {
	ReportCapture capture;
	QuietReports quiet;
	// Modes end at 3, MOUSE_MODE_CONFINED, so 4 and -1 are just outside on either side, and each
	// is reported.
	input->set_mouse_mode(Input::MouseMode(4));
	input->set_mouse_mode(Input::MouseMode(-1));
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().function, "set_mouse_mode");
	input->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(input->get_mouse_mode(), Input::MOUSE_MODE_VISIBLE);

	Variant::CallError error;
	const Variant name("scripted");
	const Variant *args[] = { &name };
	// The call goes through the class's bound methods with the name alone, so the strength must
	// come from the bound default of 1.
	input->call("action_press", args, 1, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_FLOAT_EQ(input->get_action_strength("scripted"), 1.0f);

	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("Input", "CURSOR_HELP", &valid), 16);
	EXPECT_EQ(ClassDB::get_integer_constant("Input", "MOUSE_MODE_CONFINED", &valid), 3);
	EXPECT_TRUE(ClassDB::has_signal("Input", "joy_connection_changed"));
	EXPECT_EQ(Input::get_singleton(), input);
}

class JoypadTest : public InputDefaultTest {
protected:
	std::vector<std::string> joy_texts() const {
		std::vector<std::string> out;
		for (const Ref<InputEvent> &e : loop->events) {
			out.push_back(e->as_text().encode_utf8().char_ptr());
		}
		return out;
	}
	// p_min names the raw range. With 0 the samples run from 0 to 1 and leave an unmapped axis as
	// 2v - 1; with -1 they already run from -1 to 1 and keep their value.
	void axis(int p_device, int p_axis, int p_min, float p_value) {
		InputDefault::JoyAxisValue v;
		v.min = p_min;
		v.value = p_value;
		input->joy_axis(p_device, p_axis, v);
	}
};

TEST_F(JoypadTest, MappingLines) {
	ReportCapture capture;
	QuietReports quiet;
	// A line without a name field adds nothing and is not reported. With a name it adds a mapping,
	// even one without bindings.
	input->parse_mapping("abc");
	EXPECT_EQ(input->get_mapping_count(), 0);
	EXPECT_EQ(capture.count(), 0u);
	input->parse_mapping("abc,Pad");
	ASSERT_EQ(input->get_mapping_count(), 1);
	EXPECT_EQ(input->get_mapping(0).name, "Pad");
	EXPECT_EQ(input->get_mapping(0).bindings.size(), 0);

	const struct {
		const char *pair;
		const char *error; // null: accepted
		// In the table output kind 0 is a button and 1 an axis; input kind 0 is a button, 1 an
		// axis and 2 a hat. A range of -1 or 1 picks half an axis and 0 the whole of it; for the
		// hat in "h0.1" it holds the 1 after the dot.
		int output_kind, output_index, output_range, input_kind, input_index, input_range;
		bool invert;
	} cases[] = {
		{ " a : b 0 ", nullptr, 0, 0, 0, 0, 0, 0, false },
		{ "platform:Linux", "", 0, 0, 0, 0, 0, 0, false },
		{ "hint:xy", "", 0, 0, 0, 0, 0, 0, false },
		{ "platform:L", "Condition \"output.length() < 1 || input.length() < 2\" is true. Continuing.", 0, 0, 0, 0, 0, 0, false },
		{ "-leftx:a0", nullptr, 1, 0, -1, 1, 0, 0, false },
		{ "+:a0", "Condition \"output.length() < 2\" is true. Continuing.", 0, 0, 0, 0, 0, 0, false },
		{ "leftx:+a0~", nullptr, 1, 0, 0, 1, 0, 1, true },
		{ "lefttrigger:a2", nullptr, 0, 6, 0, 1, 2, 0, false },
		{ "misc1:b5", nullptr, 0, 17, 0, 0, 5, 0, false },
		{ "touchpad:b6", nullptr, 0, 22, 0, 0, 6, 0, false },
		{ "dpup:h0.1", nullptr, 0, 12, 0, 2, 0, 1, false },
		{ "dpup:h0.10", "Condition \"input.length() != 4 || input[2] != '.'\" is true. Continuing.", 0, 0, 0, 0, 0, 0, false },
		{ "dpup:x3", "Condition \"true\" is true. Continuing.", 0, 0, 0, 0, 0, 0, false },
		{ "a:+~", "Condition \"true\" is true. Continuing.", 0, 0, 0, 0, 0, 0, false },
		{ "A:b0", "Condition \"output_button == JOY_INVALID_OPTION && output_axis == JOY_INVALID_OPTION\" is true. Continuing.", 0, 0, 0, 0, 0, 0, false },
		{ "a:bx", nullptr, 0, 0, 0, 0, 0, 0, false },
		{ "a:b-1", nullptr, 0, 0, 0, 0, -1, 0, false },
	};
	for (const auto &c : cases) {
		capture.reports.clear();
		// A mapping is added even when its only pair is rejected, so the old count is the index of
		// the new entry.
		const int before = input->get_mapping_count();
		// Spaces in the name survive, while those inside a pair are dropped: " a : b 0 " reads as
		// a:b0.
		input->parse_mapping(String("id, Name ,") + c.pair);
		ASSERT_EQ(input->get_mapping_count(), before + 1) << c.pair;
		const InputDefault::JoypadMapping &m = input->get_mapping(before);
		EXPECT_EQ(m.name, " Name ");
		if (c.error) {
			EXPECT_EQ(m.bindings.size(), 0) << c.pair;
			// An empty error text means the pair is skipped silently, as platform and hint fields
			// are; any other text must match the one report exactly.
			if (*c.error) {
				ASSERT_EQ(capture.count(), 1u) << c.pair;
				EXPECT_EQ(capture.last().error, c.error);
				EXPECT_EQ(capture.last().function, "parse_mapping");
				EXPECT_EQ(capture.last().file, "main/input_default.cpp");
			} else {
				EXPECT_EQ(capture.count(), 0u) << c.pair;
			}
			continue;
		}
		ASSERT_EQ(m.bindings.size(), 1) << c.pair;
		const InputDefault::JoypadBinding &b = m.bindings[0];
		EXPECT_EQ(b.output_kind, c.output_kind) << c.pair;
		EXPECT_EQ(b.output_index, c.output_index) << c.pair;
		EXPECT_EQ(b.output_range, c.output_range) << c.pair;
		EXPECT_EQ(b.input_kind, c.input_kind) << c.pair;
		EXPECT_EQ(b.input_index, c.input_index) << c.pair;
		EXPECT_EQ(b.input_range, c.input_range) << c.pair;
		EXPECT_EQ(b.invert, c.invert) << c.pair;
	}

	// The empty field between the two commas is passed over, which leaves two bindings.
	input->parse_mapping("id2,Pad,a:b0,,b:b1");
	EXPECT_EQ(input->get_mapping(input->get_mapping_count() - 1).bindings.size(), 2);
}

TEST_F(JoypadTest, EnvironmentAndNames) {
	InputDefault *other = nullptr;
	{
		EnvironmentOS os;
		// The constructor reads the mappings from the environment, so it has to run while
		// EnvironmentOS is alive.
		other = memnew(InputDefault);
	}
	// The blank line between the two mapping lines does not count as a mapping.
	ASSERT_EQ(other->get_mapping_count(), 2);
	EXPECT_EQ(other->get_mapping(1).identifier, "two");
	memdelete(other);

	ReportCapture capture;
	QuietReports quiet;
	EXPECT_EQ(input->get_joy_axis_index_from_string(""), 4);
	EXPECT_EQ(input->get_joy_axis_index_from_string("L2"), 6);
	EXPECT_EQ(input->get_joy_button_string(16), "Misc 1");
	EXPECT_EQ(input->get_joy_axis_string(7), "R2");
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(input->get_joy_button_index_from_string("Guide"), -1);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: -1");
	// Button 22 can be the target of a mapping, as touchpad is, but it has no display name, so
	// this adds the second report.
	EXPECT_EQ(input->get_joy_button_string(22), "");
	EXPECT_EQ(capture.count(), 2u);
}

TEST_F(JoypadTest, UnmappedAxesAndBridging) {
	// Rest is 0, below the middle of 0.5, and 1.0 is above it. A sample just short of the middle
	// therefore goes first and appears as 2 * 0.4 - 1 = -0.2, ahead of 1.
	axis(0, 0, 0, 1.0f);
	// An unchanged sample sends nothing, so the value 1 is expected once.
	axis(0, 0, 0, 1.0f);
	axis(0, 0, 0, 0.5f);
	axis(0, 1, -1, -0.3f);
	// From rest at 0 the first sample crosses the middle: a bridging sample
	// 0.6 comes first.
	EXPECT_EQ(joy_texts(), (std::vector<std::string>{
								   "InputEventJoypadMotion : axis=0, axis_value=-0.2",
								   "InputEventJoypadMotion : axis=0, axis_value=1",
								   "InputEventJoypadMotion : axis=0, axis_value=0",
								   "InputEventJoypadMotion : axis=1, axis_value=-0.3",
						   }));
	EXPECT_FLOAT_EQ(input->get_joy_axis(0, 1), -0.3f);

	loop->reset();
	axis(1, 0, 0, 0.9f);
	loop->reset();
	// Going down from 0.9 the bridge lies on the upper side: 0.6 gives 0.2, and then 0.1 gives
	// -0.8.
	axis(1, 0, 0, 0.1f);
	ASSERT_EQ(loop->events.size(), 2u);
	EXPECT_NEAR(Ref<InputEventJoypadMotion>(loop->events[0])->get_axis_value(), 0.2f, 1e-6);
	EXPECT_NEAR(Ref<InputEventJoypadMotion>(loop->events[1])->get_axis_value(), -0.8f, 1e-6);

	const struct {
		float last, next;
		size_t events;
	} bridges[] = { { 0.8f, -0.6f, 2 }, { 0.8f, 0.0f, 2 }, { 0.4f, -0.4f, 1 } };
	int device = 2;
	for (const auto &b : bridges) {
		axis(device, 0, -1, b.last);
		loop->reset();
		axis(device, 0, -1, b.next);
		EXPECT_EQ(loop->events.size(), b.events) << b.last << " " << b.next;
		if (b.events == 2) {
			EXPECT_NEAR(Ref<InputEventJoypadMotion>(loop->events[0])->get_axis_value(), 0.1f, 1e-6);
		}
		// A new device for each case makes its axis start from rest.
		device++;
	}

	ReportCapture capture;
	QuietReports quiet;
	axis(0, 10, 0, 1.0f);
	EXPECT_EQ(capture.count(), 1u);
}

TEST_F(JoypadTest, MappedTriggersSticksAndButtons) {
	// Binds the pad's inputs in different ways: an axis to a trigger, the two halves of one axis
	// to two buttons, buttons to a trigger and to half a stick, and an inverted axis.
	input->add_joy_mapping("pad,Mapped Pad,lefttrigger:a2,dpup:-a1,dpdown:+a1,righttrigger:b3,-leftx:b4,lefty:a5~");
	input->joy_connection_changed(0, true, "Raw", "pad");
	EXPECT_EQ(input->get_joy_name(0), "Mapped Pad");

	// Trigger from rest: the bridging sample 0.4 comes first.
	axis(0, 2, 0, 0.7f);
	EXPECT_EQ(joy_texts(), (std::vector<std::string>{
								   "InputEventJoypadMotion : axis=6, axis_value=0.4",
								   "InputEventJoypadMotion : axis=6, axis_value=0.7",
						   }));
	// A mapped trigger keeps its value from 0 to 1. At 0.7 its button is still up; at 0.8 the
	// press follows the motion event.
	EXPECT_FALSE(input->is_joy_button_pressed(0, JOY_L2));
	loop->reset();
	axis(0, 2, 0, 0.8f);
	EXPECT_EQ(joy_texts(), (std::vector<std::string>{
								   "InputEventJoypadMotion : axis=6, axis_value=0.8",
								   "InputEventJoypadButton : button_index=6, pressed=true, pressure=0",
						   }));

	loop->reset();
	axis(0, 1, -1, 0.7f);
	EXPECT_TRUE(input->is_joy_button_pressed(0, JOY_DPAD_DOWN));
	// Swinging to the other half of the axis must release down as well as press up.
	axis(0, 1, -1, -0.7f);
	EXPECT_FALSE(input->is_joy_button_pressed(0, JOY_DPAD_DOWN));
	EXPECT_TRUE(input->is_joy_button_pressed(0, JOY_DPAD_UP));
	loop->reset();
	axis(0, 1, -1, 0.0f);
	EXPECT_FALSE(input->is_joy_button_pressed(0, JOY_DPAD_UP));
	// One event only: up is released, while down, which is not pressed, is not sent again.
	EXPECT_EQ(loop->events.size(), 1u);

	loop->reset();
	// Axis 7 has no binding, and on a mapped pad such input is dropped instead of being passed
	// through raw.
	axis(0, 7, -1, 0.9f);
	EXPECT_TRUE(loop->events.empty());

	// A button bound to a trigger moves that axis between 0 and 1 and also works the trigger's own
	// button.
	input->joy_button(0, 3, true);
	input->joy_button(0, 3, false);
	EXPECT_EQ(joy_texts(), (std::vector<std::string>{
								   "InputEventJoypadMotion : axis=7, axis_value=1",
								   "InputEventJoypadButton : button_index=7, pressed=true, pressure=0",
								   "InputEventJoypadMotion : axis=7, axis_value=0",
								   "InputEventJoypadButton : button_index=7, pressed=false, pressure=0",
						   }));
	loop->reset();
	// Bound to the negative half of a stick, the button drives the axis to -1 and back to 0,
	// without any button event.
	input->joy_button(0, 4, true);
	input->joy_button(0, 4, false);
	EXPECT_EQ(joy_texts(), (std::vector<std::string>{
								   "InputEventJoypadMotion : axis=0, axis_value=-1",
								   "InputEventJoypadMotion : axis=0, axis_value=0",
						   }));
	loop->reset();
	// The trailing ~ of the binding flips the sign, so 0.25 arrives as -0.25 on axis 1.
	axis(0, 5, -1, 0.25f);
	EXPECT_EQ(joy_texts(), std::vector<std::string>{ "InputEventJoypadMotion : axis=1, axis_value=-0.25" });

	// Removing the mapping unmaps the pad: raw buttons pass through.
	input->remove_joy_mapping("pad");
	EXPECT_EQ(input->get_mapping_count(), 0);
	loop->reset();
	input->joy_button(0, 9, true);
	EXPECT_EQ(joy_texts(), std::vector<std::string>{ "InputEventJoypadButton : button_index=9, pressed=true, pressure=0" });

	ReportCapture capture;
	QuietReports quiet;
	input->joy_button(0, 35, true);
	EXPECT_EQ(capture.count(), 1u);
}

TEST_F(JoypadTest, ConnectionsAndVibration) {
	input->joy_connection_changed(3, true, "Pad", "");
	// The identifier is the name's bytes in hex, P a d being 50 61 64, because no guid was given.
	// The connected pad keeps its name until it connects again after the mapping was added.
	input->add_joy_mapping("506164,Named");
	EXPECT_EQ(input->get_joy_name(3), "Pad");
	input->add_joy_mapping("506164,Named", true);
	input->joy_connection_changed(4, true, "abcdefghijklmnopqrst", "");
	input->joy_connection_changed(3, true, "Pad", "");
	EXPECT_EQ(input->get_joy_name(3), "Named");
	const CharType wide[] = { 0x141, 0 };
	input->joy_connection_changed(5, true, String(wide), "");

	input->joy_connection_changed(6, true, "Other", "");
	input->joy_button(6, 1, true);
	axis(6, 0, -1, 0.75f);
	EXPECT_TRUE(input->is_joy_button_pressed(6, 1));
	loop->reset();
	// Disconnecting clears the buttons and axes of the pad without sending release events for
	// them.
	input->joy_connection_changed(6, false, "", "");
	EXPECT_TRUE(loop->events.empty());
	EXPECT_FALSE(input->is_joy_button_pressed(6, 1));
	EXPECT_FLOAT_EQ(input->get_joy_axis(6, 0), 0.0f);

	Array connected = input->get_connected_joypads();
	ASSERT_EQ(connected.size(), 3);
	EXPECT_EQ(int(connected[0]), 3);
	// Pads 3, 4 and 5 are connected, so the lowest free id is 0.
	EXPECT_EQ(input->find_free_joy_id(), 0);
	EXPECT_EQ(input->get_joy_name(9), "");
	// Asking for the name of an unknown pad must not make it count as connected.
	EXPECT_EQ(input->get_connected_joypads().size(), 3);
	EXPECT_EQ(input->get_joy_guid(0), "Default Joypad");

	clock.ticks = 77;
	// A strength of 1.5 is outside 0 to 1, and the whole request is ignored, including its valid
	// second strength.
	input->start_joy_vibration(0, 1.5f, 0.5f, 1.0f);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2());
	input->start_joy_vibration(0, 0.25f, 0.5f, 2.0f);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2(0.25f, 0.5f));
	EXPECT_FLOAT_EQ(input->get_joy_vibration_duration(0), 2.0f);
	EXPECT_EQ(input->get_joy_vibration_ticks(0), 77u);
	// Stopping stamps the current tick and zero strength even on a pad that never vibrated.
	input->stop_joy_vibration(5);
	EXPECT_EQ(input->get_joy_vibration_ticks(5), 77u);
	EXPECT_EQ(input->get_joy_vibration_strength(5), Vector2());
}

TEST_F(JoypadTest, GeneratedIdentifiers) {
	input->add_joy_mapping("506164,ById");
	// The hex covers the letters a to p, so only the first 16 characters of the 20-letter name
	// enter the identifier.
	input->add_joy_mapping("6162636465666768696a6b6c6d6e6f70,Long");
	// Only the low byte of a character counts: 0x141 becomes 41.
	input->add_joy_mapping("41,Wide");
	input->joy_connection_changed(0, true, "Pad", "");
	input->joy_connection_changed(1, true, "abcdefghijklmnopqrst", "");
	const CharType wide[] = { 0x141, 0 };
	input->joy_connection_changed(2, true, String(wide), "");
	EXPECT_EQ(input->get_joy_name(0), "ById");
	EXPECT_EQ(input->get_joy_name(1), "Long");
	EXPECT_EQ(input->get_joy_name(2), "Wide");
	// Sixteen connected pads, 0 to 15, use up the ids, so the search returns -1.
	for (int i = 0; i < 16; i++) {
		input->joy_connection_changed(i, true, "x", "");
	}
	EXPECT_EQ(input->find_free_joy_id(), -1);
}

} // namespace
