/*
 * Keeps the current input state and turns raw device reports into events. Keyboard, mouse and
 * touch events enter through parse_input_event, directly or by way of the accumulation queue,
 * while joypad reports first pass through joy_button or joy_axis, which apply a mapping record and
 * build events. Parsing updates the stored state, may emulate touch from mouse or mouse from
 * touch, updates the actions and finally hands the event to the main loop. Mapping records are
 * referred to by index, so changes to the database must keep the joypads' indexes in step.
 */
#include "main/input_default.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"

#include <cmath>

namespace {

// Engine button numbers by mapping output name; from "guide" on each name
// gives one above the display name of the same word.
const char *const button_output_names[] = {
	"a", "b", "x", "y", "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
	"leftstick", "rightstick", "back", "start", "dpup", "dpdown", "dpleft", "dpright",
	"guide", "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad"
};

// Position is the engine axis number. The triggers are not here: mappings name them as buttons,
// and the event code adds their analog axes.
const char *const axis_output_names[] = { "leftx", "lefty", "rightx", "righty" };

const char *const button_display_names[JOY_BUTTON_MAX] = {
	"Face Button Bottom", "Face Button Right", "Face Button Left", "Face Button Top",
	"L", "R", "L2", "R2", "L3", "R3", "Select", "Start",
	"DPAD Up", "DPAD Down", "DPAD Left", "DPAD Right",
	"Misc 1", "Paddle 1", "Paddle 2", "Paddle 3", "Paddle 4", "Touchpad"
};

// Empty entries are axes without a display name; the triggers sit at 6 and 7.
const char *const axis_display_names[JOY_AXIS_MAX] = {
	"Left Stick X", "Left Stick Y", "Right Stick X", "Right Stick Y",
	"", "", "L2", "R2", "", ""
};

// Exact, case-sensitive search giving the position in the table, or JOY_INVALID_OPTION when
// nothing matches.
int find_name(const char *const *p_names, int p_count, const String &p_name) {
	for (int i = 0; i < p_count; i++) {
		if (p_name == p_names[i]) {
			return i;
		}
	}
	return JOY_INVALID_OPTION;
}

} // namespace

// Clock

uint64_t InputDefault::Clock::get_ticks_usec() const {
	// Gives 0 without an OS object, so this class can be constructed before one exists.
	return OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
}

uint64_t InputDefault::Clock::get_physics_frames() const {
	return Engine::get_singleton() ? Engine::get_singleton()->get_physics_frames() : 0;
}

uint64_t InputDefault::Clock::get_idle_frames() const {
	return Engine::get_singleton() ? Engine::get_singleton()->get_idle_frames() : 0;
}

bool InputDefault::Clock::is_in_physics_frame() const {
	return Engine::get_singleton() && Engine::get_singleton()->is_in_physics_frame();
}

// SpeedTracker

void InputDefault::SpeedTracker::update(const Vector2 &p_delta_p, uint64_t p_tick) {
	// Subtracting in 32 bits stays right when the low half of the tick wraps: from 4294967290 to
	// 4294967300 the result is 10.
	const uint32_t delta_t = uint32_t(p_tick) - uint32_t(last_tick);
	last_tick = p_tick;

	accumulated_motion += p_delta_p;
	accumulated_time += float(double(delta_t) / 1000000.0);

	// Bounds the number of slices the loop handles after a long pause.
	if (accumulated_time > max_slice_time * 10) {
		accumulated_time = max_slice_time * 10;
	}
	// Cuts the gathered motion into slices of equal time. With a minimum slice of 0.1 s and 0.25 s
	// gathered, the first takes 0.1 / 0.25 = 40% of the motion and the second two thirds of the
	// rest, again 40% of the total. The last 20% waits with the remaining 0.05 s.
	while (accumulated_time >= min_slice_time) {
		// The share must be taken before the time is reduced, since it is relative to the time the
		// remaining motion covers.
		const float slice_t = min_slice_time / accumulated_time;
		accumulated_time -= min_slice_time;
		const Vector2 slice = accumulated_motion * slice_t;
		accumulated_motion -= slice;
		const Vector2 slice_velocity = slice / min_slice_time;
		// Smooths the result: the old velocity keeps a share of min_slice_time / max_slice_time
		// and the new slice supplies the rest.
		velocity = slice_velocity + (velocity - slice_velocity) * (min_slice_time / max_slice_time);
	}
}

void InputDefault::SpeedTracker::reset(uint64_t p_tick) {
	// The next update then measures its time from this moment and not from an earlier gesture.
	last_tick = p_tick;
	velocity = Vector2();
	accumulated_time = 0;
}

// Construction and set-up

InputDefault::InputDefault() {
	// The first mouse motion measures its time from construction.
	mouse_speed_tracker.last_tick = clock->get_ticks_usec();

	// This variable can supply extra mapping records, one per line, in the format parse_mapping
	// reads.
	const String env = OS::get_singleton() ? OS::get_singleton()->get_environment("SDL_GAMECONTROLLERCONFIG") : String();
	if (!env.empty()) {
		const Vector<String> lines = env.split("\n");
		for (int i = 0; i < lines.size(); i++) {
			if (lines[i].empty()) {
				continue;
			}
			parse_mapping(lines[i]);
		}
	}
}

void InputDefault::set_clock(const Clock *p_clock) {
	// The pointer is kept, not copied, so a given clock must outlive its use here. Null goes back
	// to the built-in one.
	clock = p_clock ? p_clock : &default_clock;
}

void InputDefault::set_main_loop(MainLoop *p_main_loop) {
	// An id is kept in place of a pointer, so a main loop that has since been freed is looked up
	// as null and _deliver drops the event.
	main_loop_id = p_main_loop ? p_main_loop->get_instance_id() : 0;
}

void InputDefault::_deliver(const Ref<InputEvent> &p_event) {
	if (!main_loop_id) {
		return;
	}
	MainLoop *main_loop = object_cast<MainLoop>(ObjectDB::get_instance(main_loop_id));
	if (main_loop) {
		main_loop->input_event(p_event);
	}
}

// Queries

bool InputDefault::is_key_pressed(int p_scancode) const {
	MutexLock lock(_input_lock);
	return pressed_keys.has(p_scancode);
}

bool InputDefault::is_mouse_button_pressed(int p_button) const {
	MutexLock lock(_input_lock);
	// Buttons outside the 32 bits of the mask are never held.
	if (p_button < 1 || p_button > 32) {
		return false;
	}
	// Button 1 is bit 0, so button 3 tests the value 4. The unsigned shift keeps button 32 well
	// defined.
	return (uint32_t(mouse_button_mask) & (1u << (p_button - 1))) != 0;
}

bool InputDefault::is_joy_button_pressed(int p_device, int p_button) const {
	MutexLock lock(_input_lock);
	return pressed_joy_buttons.has(combined_joy_key(p_device, p_button));
}

bool InputDefault::is_action_pressed(const StringName &p_action) const {
	// Looked up with find, so asking about an unknown action does not create a record for it.
	const Map<StringName, ActionState>::Element *E = action_state.find(p_action);
	return E && E->get().pressed;
}

bool InputDefault::is_action_just_pressed(const StringName &p_action) const {
	const Map<StringName, ActionState>::Element *E = action_state.find(p_action);
	if (!E || !E->get().pressed) {
		return false;
	}
	// _update_action stamps both frame counters, and the one that fits the caller's phase is
	// compared. An action pressed in physics frame 120 answers true during that frame and false in
	// 121. If it is released within the same frame, the check above already gives false.
	if (clock->is_in_physics_frame()) {
		return E->get().physics_frame == clock->get_physics_frames();
	}
	return E->get().idle_frame == clock->get_idle_frames();
}

bool InputDefault::is_action_just_released(const StringName &p_action) const {
	const Map<StringName, ActionState>::Element *E = action_state.find(p_action);
	// An action that has never changed has no record and so does not count as released.
	if (!E || E->get().pressed) {
		return false;
	}
	if (clock->is_in_physics_frame()) {
		return E->get().physics_frame == clock->get_physics_frames();
	}
	return E->get().idle_frame == clock->get_idle_frames();
}

float InputDefault::get_action_strength(const StringName &p_action) const {
	const Map<StringName, ActionState>::Element *E = action_state.find(p_action);
	return E ? E->get().strength : 0.0f;
}

float InputDefault::get_joy_axis(int p_device, int p_axis) const {
	MutexLock lock(_input_lock);
	// Axes and buttons share the key scheme but live in separate containers, so button 2 and axis
	// 2 of one device do not collide. An axis without a stored value reads as 0.
	const Map<int, float>::Element *E = joy_axis_values.find(combined_joy_key(p_device, p_axis));
	return E ? E->get() : 0.0f;
}

bool InputDefault::is_joy_known(int p_device) {
	return OS::get_singleton()->is_joy_known(p_device);
}

Vector3 InputDefault::get_gravity() const {
	MutexLock lock(_input_lock);
	return gravity;
}

Vector3 InputDefault::get_accelerometer() const {
	MutexLock lock(_input_lock);
	return accelerometer;
}

Vector3 InputDefault::get_magnetometer() const {
	MutexLock lock(_input_lock);
	return magnetometer;
}

Vector3 InputDefault::get_gyroscope() const {
	MutexLock lock(_input_lock);
	return gyroscope;
}

// Setters and forwards

void InputDefault::_update_action(const StringName &p_action, bool p_pressed, float p_strength) {
	// The first use of an action creates its record. The frame stamps are renewed on each call, so
	// repeating action_press for a held action makes it count as just pressed again.
	ActionState &state = action_state[p_action];
	state.physics_frame = clock->get_physics_frames();
	state.idle_frame = clock->get_idle_frames();
	state.pressed = p_pressed;
	state.strength = p_strength;
}

void InputDefault::action_press(const StringName &p_action, float p_strength) {
	// Changes the action's state directly; no event is built or delivered.
	_update_action(p_action, true, p_strength);
}

void InputDefault::action_release(const StringName &p_action) {
	_update_action(p_action, false, 0.0f);
}

void InputDefault::set_default_cursor_shape(CursorShape p_shape) {
	// An unchanged shape must not produce another motion event.
	if (default_shape == p_shape) {
		return;
	}
	default_shape = p_shape;
	// A motion at the current position lets the main loop update the cursor.
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(mouse_position);
	mm->set_global_position(mouse_position);
	parse_input_event(mm);
}

InputDefault::CursorShape InputDefault::get_current_cursor_shape() const {
	return (CursorShape)OS::get_singleton()->get_cursor_shape();
}

void InputDefault::set_custom_mouse_cursor(const Ref<Resource> &, CursorShape, const Vector2 &) {
	// The platform has no pointer to draw.
}

void InputDefault::warp_mouse_position(const Vector2 &) {
	// The platform has no pointer to move.
}

void InputDefault::vibrate_handheld(int p_duration_ms) {
	OS::get_singleton()->vibrate_handheld(p_duration_ms);
}

Point2i InputDefault::warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) {
	// Wraps the pointer around inside the rectangle and returns the relative motion with the jump
	// of such a wrap taken out.
	ERR_FAIL_COND_V(p_motion.is_null(), Point2i());
	const Vector2 rel = p_motion->get_relative();
	const Vector2 global = p_motion->get_global_position();
	const Vector2 sign(rel.x >= 0 ? 1 : -1, rel.y >= 0 ? 1 : -1);
	const Point2i margin(int(p_rect.size.x * 0.5f), int(p_rect.size.y * 0.5f));
	// Shifts by half the size, wraps, and shifts back. With a width of 100, a motion of -95
	// becomes fmod(-145, 100) + 50 = 5, the short way round, while 30 becomes fmod(80, 100) - 50 =
	// 30 and is unchanged.
	const Point2i corrected(
			int(std::fmod(rel.x + sign.x * margin.x, p_rect.size.x) - sign.x * margin.x),
			int(std::fmod(rel.y + sign.y * margin.y, p_rect.size.y) - sign.y * margin.y));

	const Point2i local(int(global.x - p_rect.position.x), int(global.y - p_rect.position.y));
	float wx = std::fmod(float(local.x), p_rect.size.x);
	float wy = std::fmod(float(local.y), p_rect.size.y);
	// fmod keeps the sign of its first operand, so a position left of the rectangle comes out
	// negative: -3 in a width of 100 is moved to 97.
	if ((wx < 0) != (p_rect.size.x < 0) && wx != 0) {
		wx += p_rect.size.x;
	}
	if ((wy < 0) != (p_rect.size.y < 0) && wy != 0) {
		wy += p_rect.size.y;
	}
	const Point2i wrapped{ int(wx), int(wy) };
	// The pointer is moved only when wrapping changed its position, so motion inside the rectangle
	// causes no warp.
	if (wrapped.x != local.x || wrapped.y != local.y) {
		warp_mouse_position(Vector2(wrapped.x + int(p_rect.position.x), wrapped.y + int(p_rect.position.y)));
	}
	return corrected;
}

void InputDefault::set_joy_axis_value(int p_device, int p_axis, float p_value) {
	MutexLock lock(_input_lock);
	joy_axis_values[combined_joy_key(p_device, p_axis)] = p_value;
}

// Event parsing

void InputDefault::_update_mouse_position(const Vector2 &p_pos) {
	// A repeated position is not fed to the tracker. The time spent still is counted with the next
	// real motion, as the tracker's last tick is unchanged.
	if (p_pos.x != mouse_position.x || p_pos.y != mouse_position.y) {
		mouse_speed_tracker.update(p_pos - mouse_position, clock->get_ticks_usec());
		mouse_position = p_pos;
	}
}

void InputDefault::parse_input_event(const Ref<InputEvent> &p_event) {
	_parse_input_event_impl(p_event, false);
}

void InputDefault::_parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated) {
	// The lock is held through delivery and through the nested calls for emulated events, and
	// set_joy_axis_value takes it again, so the same thread must be able to lock it repeatedly.
	MutexLock lock(_input_lock);

	Ref<InputEventKey> k = p_event;
	// Echoes do not change what is held, and scancode 0 names no key to record.
	if (k.is_valid() && !k->is_echo() && k->get_scancode() != 0) {
		if (k->is_pressed()) {
			pressed_keys.insert(k->get_scancode());
		} else {
			pressed_keys.erase(k->get_scancode());
		}
	}

	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		const int bit = mb->get_button_index() - 1;
		// Buttons outside the 32 bits of the mask leave it alone.
		if (bit >= 0 && bit < 32) {
			if (mb->is_pressed()) {
				mouse_button_mask = int(uint32_t(mouse_button_mask) | (1u << bit));
			} else {
				mouse_button_mask = int(uint32_t(mouse_button_mask) & ~(1u << bit));
			}
		}
		_update_mouse_position(mb->get_global_position());

		// The touch goes straight to the main loop, ahead of the mouse event itself. It does not
		// pass through parsing, so it changes no touch tracker or action. Emulated mouse events
		// are excluded, or a real touch would come back as a second one.
		if (main_loop_id && emulate_touch_from_mouse && !p_is_emulated && mb->get_button_index() == BUTTON_LEFT) {
			Ref<InputEventScreenTouch> touch;
			touch.instance();
			touch->set_pressed(mb->is_pressed());
			touch->set_position(mb->get_position());
			_deliver(touch);
		}
	}

	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		_update_mouse_position(mm->get_global_position());

		// The event's own button mask decides, so motion without the left button makes no drag.
		if (main_loop_id && emulate_touch_from_mouse && !p_is_emulated && (mm->get_button_mask() & BUTTON_MASK_LEFT)) {
			Ref<InputEventScreenDrag> drag;
			drag.instance();
			drag->set_position(mm->get_position());
			drag->set_relative(mm->get_relative());
			drag->set_speed(mm->get_speed());
			_deliver(drag);
		}
	}

	Ref<InputEventScreenTouch> st = p_event;
	if (st.is_valid()) {
		const int index = st->get_index();
		if (st->is_pressed()) {
			// Each finger has its own tracker, restarted on press and dropped on release, so speed
			// does not carry over between touches.
			touch_speed_trackers[index].reset(clock->get_ticks_usec());
		} else {
			touch_speed_trackers.erase(index);
		}

		if (emulate_mouse_from_touch) {
			bool emulate = false;
			if (st->is_pressed()) {
				// One finger at a time drives the mouse, and -1 means none does. If finger 0 is
				// down, a press of finger 1 is ignored; once 0 lifts, 1 does not take over until
				// it is pressed anew.
				if (mouse_from_touch_index == -1) {
					mouse_from_touch_index = index;
					emulate = true;
				}
			} else if (mouse_from_touch_index == index) {
				mouse_from_touch_index = -1;
				emulate = true;
			}
			if (emulate) {
				Ref<InputEventMouseButton> button;
				button.instance();
				button->set_device(-1);
				button->set_position(st->get_position());
				button->set_global_position(st->get_position());
				button->set_pressed(st->is_pressed());
				button->set_button_index(BUTTON_LEFT);
				// The mask describes the state after this event, but the stored mask changes only
				// in the nested call below, so the left bit is set or cleared here.
				if (st->is_pressed()) {
					button->set_button_mask(mouse_button_mask | BUTTON_MASK_LEFT);
				} else {
					button->set_button_mask(mouse_button_mask & ~BUTTON_MASK_LEFT);
				}
				// The nested call runs to its end first, so the main loop receives the mouse event
				// before the touch that caused it.
				_parse_input_event_impl(button, true);
			}
		}
	}

	Ref<InputEventScreenDrag> sd = p_event;
	if (sd.is_valid()) {
		Map<int, SpeedTracker>::Element *E = touch_speed_trackers.find(sd->get_index());
		// A drag without a recorded press gets a tracker that starts now, so its first update adds
		// motion but almost no time.
		if (!E) {
			SpeedTracker tracker;
			tracker.last_tick = clock->get_ticks_usec();
			E = touch_speed_trackers.insert(sd->get_index(), tracker);
		}
		E->get().update(sd->get_relative(), clock->get_ticks_usec());
		// Written into the event itself, so the emulated motion below and the main loop both see
		// the tracked speed.
		sd->set_speed(E->get().velocity);

		if (emulate_mouse_from_touch && sd->get_index() == mouse_from_touch_index) {
			Ref<InputEventMouseMotion> motion;
			motion.instance();
			motion->set_device(-1);
			motion->set_position(sd->get_position());
			motion->set_global_position(sd->get_position());
			motion->set_relative(sd->get_relative());
			motion->set_speed(sd->get_speed());
			motion->set_button_mask(mouse_button_mask);
			_parse_input_event_impl(motion, true);
		}
	}

	Ref<InputEventJoypadButton> jb = p_event;
	if (jb.is_valid()) {
		const int key = combined_joy_key(jb->get_device(), jb->get_button_index());
		if (jb->is_pressed()) {
			pressed_joy_buttons.insert(key);
		} else {
			pressed_joy_buttons.erase(key);
		}
	}

	Ref<InputEventJoypadMotion> jm = p_event;
	if (jm.is_valid()) {
		set_joy_axis_value(jm->get_device(), jm->get_axis(), jm->get_axis_value());
	}

	// A null event matches nothing and reaches no one.
	if (p_event.is_null()) {
		return;
	}

	InputMap *input_map = InputMap::get_singleton();
	if (input_map) {
		// An event can belong to several actions, so the whole map is checked.
		for (const Map<StringName, InputMap::Action>::Element *E = input_map->get_action_map().front(); E; E = E->next()) {
			const StringName &action = E->key();
			if (!input_map->event_is_action(p_event, action)) {
				continue;
			}
			if (!p_event->is_echo()) {
				const bool held = is_action_pressed(action);
				const bool now = p_event->is_action_pressed(action);
				// Stamping only on a change keeps a held action from counting as just pressed at
				// each further event, such as a trigger moving further down.
				if (held != now) {
					_update_action(action, now, 0.0f);
				}
			}
			bool pressed = false;
			float strength = 0.0f;
			if (!input_map->event_get_action_status(p_event, action, &pressed, &strength)) {
				strength = 0.0f;
			}
			// Set for echoes and unchanged states too, so analog strength follows each matching
			// event. It also replaces the 0 that _update_action has just stored.
			action_state[action].strength = strength;
		}
	}

	// Delivered last, so a handler that queries this object already sees the event's effect.
	_deliver(p_event);
}

void InputDefault::accumulate_input_event(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	if (!use_accumulated_input) {
		parse_input_event(p_event);
		return;
	}
	// Only the last queued event may absorb the new one, so the order relative to other events is
	// kept.
	if (!accumulated_events.empty() && accumulated_events.back()->get()->accumulate(p_event)) {
		return; // Merged into the last queued motion.
	}
	accumulated_events.push_back(p_event);
}

void InputDefault::flush_accumulated_events() {
	while (accumulated_events.front()) {
		// This reference keeps the event alive during parsing. Events appended meanwhile are
		// reached by the same loop.
		const Ref<InputEvent> event = accumulated_events.front()->get();
		parse_input_event(event);
		accumulated_events.pop_front();
	}
}

void InputDefault::release_pressed_events() {
	// Flushed first, or presses still in the queue would be applied after the state was cleared.
	flush_accumulated_events();
	pressed_keys.clear();
	pressed_joy_buttons.clear();
	joy_axis_values.clear();
	for (Map<StringName, ActionState>::Element *E = action_state.front(); E; E = E->next()) {
		if (E->get().pressed) {
			// The record exists already, so nothing is inserted while the map is being walked.
			action_release(E->key());
		}
	}
}

void InputDefault::release_touch_mouse() {
	if (mouse_from_touch_index == -1) {
		return;
	}
	// Cleared first, so the finger's own release later does not produce a second mouse release.
	mouse_from_touch_index = -1;
	Ref<InputEventMouseButton> button;
	button.instance();
	button->set_device(-1);
	// There is no touch event to take a position from, so the last known mouse position is used.
	button->set_position(mouse_position);
	button->set_global_position(mouse_position);
	button->set_pressed(false);
	button->set_button_index(BUTTON_LEFT);
	button->set_button_mask(mouse_button_mask & ~BUTTON_MASK_LEFT);
	_parse_input_event_impl(button, true);
}

// Joypad mapping database

void InputDefault::parse_mapping(String p_mapping) {
	MutexLock lock(_input_lock);
	// A record is an identifier, a name and then output:input pairs, such as
	// "id,Pad,a:b0,leftx:a0,dpup:h0.1". With fewer than two fields it is ignored.
	const Vector<String> entry = p_mapping.split(",");
	if (entry.size() < 2) {
		return;
	}

	JoypadMapping mapping;
	mapping.identifier = entry[0];
	mapping.name = entry[1];

	for (int idx = 2; idx < entry.size(); idx++) {
		if (entry[idx].empty()) {
			continue;
		}
		String output = entry[idx].get_slice(":", 0).replace(" ", "");
		String input = entry[idx].get_slice(":", 1).replace(" ", "");
		// A malformed pair is reported and skipped by itself; the other pairs of the record are
		// still used. The shortest input is a kind letter with one digit.
		ERR_CONTINUE(output.length() < 1 || input.length() < 2);

		// Descriptive fields, not bindings; a record for any platform is accepted.
		if (output == "platform" || output == "hint") {
			continue;
		}

		JoypadBinding binding;
		// A sign before the output picks half of an output axis, as in "-leftx:b4", where pressing
		// button 4 sends -1.
		if (output[0] == '+' || output[0] == '-') {
			ERR_CONTINUE(output.length() < 2);
			binding.output_range = output[0] == '+' ? AXIS_RANGE_POSITIVE : AXIS_RANGE_NEGATIVE;
			output = output.substr(1, output.length() - 1);
		}

		// The sign and the trailing "~" are stripped before the kind letter is read: "-a1~" leaves
		// "a1" with the negative range and inversion set.
		if (input[0] == '+') {
			binding.input_range = AXIS_RANGE_POSITIVE;
			input = input.substr(1, input.length() - 1);
		} else if (input[0] == '-') {
			binding.input_range = AXIS_RANGE_NEGATIVE;
			input = input.substr(1, input.length() - 1);
		}
		if (input.length() > 0 && input[input.length() - 1] == '~') {
			binding.invert = true;
			input = input.substr(0, input.length() - 1);
		}

		const int output_button = find_name(button_output_names, int(sizeof(button_output_names) / sizeof(*button_output_names)), output);
		const int output_axis = find_name(axis_output_names, int(sizeof(axis_output_names) / sizeof(*axis_output_names)), output);
		// The output must be found in exactly one of the two tables.
		ERR_CONTINUE(output_button == JOY_INVALID_OPTION && output_axis == JOY_INVALID_OPTION);
		ERR_CONTINUE(output_button != JOY_INVALID_OPTION && output_axis != JOY_INVALID_OPTION);
		if (output_button != JOY_INVALID_OPTION) {
			binding.output_kind = JOY_KIND_BUTTON;
			binding.output_index = output_button;
		} else {
			binding.output_kind = JOY_KIND_AXIS;
			binding.output_index = output_axis;
		}

		// Stripping can leave nothing, as with "+~"; the 0 then falls to the default case and the
		// pair is rejected.
		const CharType kind = input.length() > 0 ? input[0] : 0;
		switch (kind) {
			case 'b':
				binding.input_kind = JOY_KIND_BUTTON;
				binding.input_index = input.substr(1, input.length() - 1).to_int();
				break;
			case 'a':
				binding.input_kind = JOY_KIND_AXIS;
				binding.input_index = input.substr(1, input.length() - 1).to_int();
				break;
			case 'h':
				// A hat is written with one digit for the hat and one for the direction mask:
				// "h0.4" is hat 0 with mask 4. For hats input_range holds that mask and not an
				// axis range.
				ERR_CONTINUE(input.length() != 4 || input[2] != '.');
				binding.input_kind = JOY_KIND_HAT;
				binding.input_index = input.substr(1, 1).to_int();
				binding.input_range = input.substr(3, 1).to_int();
				break;
			default:
				ERR_CONTINUE(true);
		}

		mapping.bindings.push_back(binding);
	}

	// Appended even when an older record has the same identifier; searches let the later one win.
	map_db.push_back(mapping);
}

void InputDefault::add_joy_mapping(String p_mapping, bool p_update_existing) {
	parse_mapping(p_mapping);
	if (p_update_existing) {
		const StringName identifier(p_mapping.get_slice(",", 0));
		for (Map<int, JoypadState>::Element *E = joy_names.front(); E; E = E->next()) {
			if (E->get().identifier == identifier) {
				// The new record was appended last, so this is its index. Other joypads keep
				// theirs, since nothing moved.
				E->get().mapping = map_db.size() - 1;
			}
		}
	}
}

void InputDefault::remove_joy_mapping(String p_guid) {
	// Walks backwards, so removing a record does not shift the ones still to be checked.
	// Duplicates of the identifier are removed as well.
	for (int i = map_db.size() - 1; i >= 0; i--) {
		if (p_guid == map_db[i].identifier) {
			map_db.remove(i);
		}
	}
	const StringName identifier(p_guid);
	for (Map<int, JoypadState>::Element *E = joy_names.front(); E; E = E->next()) {
		JoypadState &joy = E->get();
		if (joy.identifier == identifier) {
			// Without a mapping the joypad's raw numbers are passed on unchanged; the fallback
			// mapping is not used here.
			joy.mapping = -1;
		} else if (joy.mapping != -1) {
			// Later records moved down; find the joypad's record again.
			joy.mapping = _find_mapping(joy.identifier);
		}
	}
}

int InputDefault::_find_mapping(const StringName &p_identifier) const {
	int mapping = fallback_mapping;
	// There is no early exit, so the last matching record wins and an added mapping overrides an
	// older one.
	for (int i = 0; i < map_db.size(); i++) {
		if (StringName(map_db[i].identifier) == p_identifier) {
			mapping = i;
		}
	}
	return mapping;
}

String InputDefault::get_joy_button_string(int p_button) {
	ERR_FAIL_INDEX_V(p_button, JOY_BUTTON_MAX, "");
	return button_display_names[p_button];
}

String InputDefault::get_joy_axis_string(int p_axis) {
	ERR_FAIL_INDEX_V(p_axis, JOY_AXIS_MAX, "");
	return axis_display_names[p_axis];
}

int InputDefault::get_joy_button_index_from_string(String p_button) {
	for (int i = 0; i < JOY_BUTTON_MAX; i++) {
		if (p_button == button_display_names[i]) {
			return i;
		}
	}
	// An unknown name is reported as an error and gives -1.
	ERR_FAIL_V(-1);
}

int InputDefault::get_joy_axis_index_from_string(String p_axis) {
	for (int i = 0; i < JOY_AXIS_MAX; i++) {
		if (p_axis == axis_display_names[i]) {
			return i;
		}
	}
	ERR_FAIL_V(-1);
}

// Joypads

void InputDefault::joy_connection_changed(int p_device, bool p_connected, String p_name, String p_guid) {
	MutexLock lock(_input_lock);
	// Starts from a fresh record, so the raw buttons and axes remembered from an earlier
	// connection are forgotten.
	JoypadState js;
	if (p_connected) {
		js.name = p_name;
		String identifier = p_guid;
		// Without an id one is made from the low bytes of up to 16 characters of the name, in hex:
		// "Pad" becomes "506164". Mappings can be matched against it like any other.
		if (identifier.empty()) {
			static const char hex[] = "0123456789abcdef";
			const int count = MIN(p_name.length(), 16);
			for (int i = 0; i < count; i++) {
				const uint8_t c = uint8_t(p_name[i] & 0xFF);
				const CharType digits[3] = { CharType(hex[c >> 4]), CharType(hex[c & 0xF]), 0 };
				identifier += String(digits);
			}
		}
		js.identifier = identifier;
		js.connected = true;
		js.mapping = fallback_mapping;
		// Follows the rule of _find_mapping, where the last match wins, and also takes the
		// record's name in place of the reported one.
		for (int i = 0; i < map_db.size(); i++) {
			if (identifier == map_db[i].identifier) {
				js.mapping = i;
				js.name = map_db[i].name;
			}
		}
	} else {
		// Clears the stored state without sending release events. One loop serves both kinds,
		// which needs JOY_AXIS_MAX to be no larger than JOY_BUTTON_MAX.
		for (int i = 0; i < JOY_BUTTON_MAX; i++) {
			if (i < JOY_AXIS_MAX) {
				set_joy_axis_value(p_device, i, 0.0f);
			}
			pressed_joy_buttons.erase(combined_joy_key(p_device, i));
		}
	}
	joy_names[p_device] = js;

	// Emitted after the record is stored, so listeners that query the joypads find the new state.
	emit_signal("joy_connection_changed", p_device, p_connected);
}

String InputDefault::get_joy_name(int p_device) {
	MutexLock lock(_input_lock);
	// Indexing creates an empty record for a device not seen before.
	return joy_names[p_device].name;
}

String InputDefault::get_joy_guid(int p_device) const {
	return OS::get_singleton()->get_joy_guid(p_device);
}

Array InputDefault::get_connected_joypads() {
	MutexLock lock(_input_lock);
	Array ret;
	for (const Map<int, JoypadState>::Element *E = joy_names.front(); E; E = E->next()) {
		if (E->get().connected) {
			ret.push_back(E->key());
		}
	}
	return ret;
}

int InputDefault::find_free_joy_id() {
	MutexLock lock(_input_lock);
	for (int i = 0; i < JOYPADS_MAX; i++) {
		const Map<int, JoypadState>::Element *E = joy_names.find(i);
		// Gives the lowest free number, so the slot of a disconnected joypad is used again; -1
		// means that none is free.
		if (!E || !E->get().connected) {
			return i;
		}
	}
	return -1;
}

void InputDefault::_button_event(int p_device, int p_index, bool p_pressed) {
	Ref<InputEventJoypadButton> ev;
	ev.instance();
	ev->set_device(p_device);
	ev->set_button_index(p_index);
	ev->set_pressed(p_pressed);
	// Sent through the normal parser, so held buttons, actions and the main loop are updated as
	// for any event.
	parse_input_event(ev);
}

void InputDefault::_axis_event(int p_device, int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> ev;
	ev.instance();
	ev->set_device(p_device);
	ev->set_axis(p_axis);
	ev->set_axis_value(p_value);
	parse_input_event(ev);
}

void InputDefault::joy_button(int p_device, int p_button, bool p_pressed) {
	MutexLock lock(_input_lock);
	ERR_FAIL_INDEX(p_button, int(JOY_RAW_BUTTONS));
	JoypadState &joy = joy_names[p_device];
	// Drivers may report the same state repeatedly; only changes go on. The comparison uses the
	// raw button number, before mapping.
	if (joy.last_buttons[p_button] == p_pressed) {
		return;
	}
	joy.last_buttons[p_button] = p_pressed;

	if (joy.mapping < 0 || joy.mapping >= map_db.size()) {
		// Without a valid mapping the raw number is used as the engine's button number.
		_button_event(p_device, p_button, p_pressed);
		return;
	}
	_get_mapped_button_event(map_db[joy.mapping], p_device, p_button, p_pressed);
}

void InputDefault::_get_mapped_button_event(const JoypadMapping &p_mapping, int p_device, int p_button, bool p_pressed) {
	static bool reported = false;
	for (int i = 0; i < p_mapping.bindings.size(); i++) {
		const JoypadBinding &binding = p_mapping.bindings[i];
		if (binding.input_kind != JOY_KIND_BUTTON || binding.input_index != p_button) {
			continue;
		}
		if (binding.output_kind == JOY_KIND_BUTTON) {
			const int button = binding.output_index;
			// Triggers exist both as button and axis. A digital trigger first sends its axis at
			// full or zero and then the button event, so listeners to either one respond.
			if (button == JOY_L2 || button == JOY_R2) {
				_axis_event(p_device, button == JOY_L2 ? JOY_ANALOG_L2 : JOY_ANALOG_R2, p_pressed ? 1.0f : 0.0f);
			}
			_button_event(p_device, button, p_pressed);
			// The first matching binding ends the search, so one raw button drives one output.
			return;
		}
		if (binding.output_kind == JOY_KIND_AXIS) {
			float value = 0.0f;
			if (p_pressed) {
				// A button bound to "-leftx" sends -1 while held and 0 on release; other ranges
				// send 1.
				value = binding.output_range == AXIS_RANGE_NEGATIVE ? -1.0f : 1.0f;
			}
			_axis_event(p_device, binding.output_index, value);
			return;
		}
		// The flag is static, so the message appears once per run and does not flood the log.
		if (!reported) {
			reported = true;
			ERR_PRINT("Joypad button mapping error.");
		}
	}
}

void InputDefault::joy_axis(int p_device, int p_axis, const JoyAxisValue &p_value) {
	MutexLock lock(_input_lock);
	ERR_FAIL_INDEX(p_axis, JOY_AXIS_MAX);

	JoypadState &joy = joy_names[p_device];
	const float last = joy.last_axis[p_axis];
	if (last == p_value.value) {
		return;
	}

	// A jump across the middle first feeds a sample on the old side, so
	// what the old side held is released before the new value arrives.
	if (p_value.min == 0 && (last < 0.25f || last > 0.75f) && (double(last) - 0.5) * (double(p_value.value) - 0.5) < 0) {
		JoyAxisValue bridge;
		bridge.min = 0;
		// On the 0 to 1 scale, going from 0.9 to 0.1 first feeds 0.6. That becomes 0.2 on the -1
		// to 1 scale, still on the old side but below the 0.5 at which a button counts as pressed.
		bridge.value = p_value.value < 0.5f ? 0.6f : 0.4f;
		joy_axis(p_device, p_axis, bridge);
	} else if (Math::abs(last) > 0.5f && p_value.value * last <= 0) {
		JoyAxisValue bridge;
		bridge.min = p_value.min;
		// On the signed scale, going from 0.9 to -0.8 first feeds 0.1. It must not be 0, because a
		// half-axis binding ignores 0 and its button would stay held. The nested call adds no
		// further bridge, as 0.1 has the same sign as 0.9.
		bridge.value = last > 0 ? 0.1f : -0.1f;
		joy_axis(p_device, p_axis, bridge);
	}

	// The bridging sample may have replaced the record.
	JoypadState &current = joy_names[p_device];
	current.last_axis[p_axis] = p_value.value;
	// Brings a 0 to 1 axis onto the -1 to 1 scale: 0.75 becomes 0.5.
	const float val = p_value.min == 0 ? -1.0f + 2.0f * p_value.value : p_value.value;

	if (current.mapping < 0 || current.mapping >= map_db.size()) {
		_axis_event(p_device, p_axis, val);
		return;
	}
	_get_mapped_axis_event(map_db[current.mapping], p_device, p_axis, p_value, val);
}

void InputDefault::_get_mapped_axis_event(const JoypadMapping &p_mapping, int p_device, int p_axis, const JoyAxisValue &p_value, float p_val) {
	static bool reported = false;
	for (int i = 0; i < p_mapping.bindings.size(); i++) {
		const JoypadBinding &binding = p_mapping.bindings[i];
		if (binding.input_kind != JOY_KIND_AXIS || binding.input_index != p_axis) {
			continue;
		}
		const float v = binding.invert ? -p_val : p_val;
		float s = 0.0f;
		float button_value = 0.0f;
		if (binding.input_range == AXIS_RANGE_FULL) {
			// For a full axis button_value equals v again: v = 0.5 gives s = 0.75 and 2 * 0.75 - 1
			// = 0.5. An axis at rest in the middle therefore presses nothing.
			s = (v + 1.0f) * 0.5f;
			button_value = 2.0f * s - 1.0f;
		} else if (binding.input_range == AXIS_RANGE_POSITIVE) {
			// Samples outside the bound half are left to later bindings, so the two halves of one
			// axis can drive different buttons.
			if (!(v > 0)) {
				continue;
			}
			s = v;
			button_value = s;
		} else if (binding.input_range == AXIS_RANGE_NEGATIVE) {
			if (!(v < 0)) {
				continue;
			}
			// Turns depth into the negative half into a positive press value: v = -0.8 gives s =
			// 0.2 and button_value = 0.8.
			s = v + 1.0f;
			button_value = 1.0f - s;
		} else {
			continue;
		}

		if (binding.output_kind == JOY_KIND_BUTTON) {
			const int button = binding.output_index;
			if (button == JOY_L2 || button == JOY_R2) {
				// The trigger axis is sent on a 0 to 1 scale, so a signed sample of 0 becomes 0.5.
				// It goes out before the button check below, and so also when the button state
				// stays the same.
				const float trigger = p_value.min == 0 ? p_value.value : 0.5f * p_value.value + 0.5f;
				_axis_event(p_device, button == JOY_L2 ? JOY_ANALOG_L2 : JOY_ANALOG_R2, trigger);
			}
			const bool pressed = button_value > 0.5f;
			// Compared with the stored state, so a moving axis sends a button event only when it
			// crosses the threshold.
			if (pressed == pressed_joy_buttons.has(combined_joy_key(p_device, button))) {
				return;
			}
			_button_event(p_device, button, pressed);
			// One axis can drive both directions of a d-pad pair. When one side changes, the other
			// is released if still held, so the two do not stay pressed together.
			int opposite = -1;
			switch (button) {
				case JOY_DPAD_UP:
					opposite = JOY_DPAD_DOWN;
					break;
				case JOY_DPAD_DOWN:
					opposite = JOY_DPAD_UP;
					break;
				case JOY_DPAD_LEFT:
					opposite = JOY_DPAD_RIGHT;
					break;
				case JOY_DPAD_RIGHT:
					opposite = JOY_DPAD_LEFT;
					break;
				default:
					break;
			}
			if (opposite != -1 && pressed_joy_buttons.has(combined_joy_key(p_device, opposite))) {
				_button_event(p_device, opposite, false);
			}
			return;
		}
		if (binding.output_kind == JOY_KIND_AXIS) {
			// The axis value after the binding's inversion, on the -1..1 scale.
			_axis_event(p_device, binding.output_index, v);
			return;
		}
		if (!reported) {
			reported = true;
			ERR_PRINT("Joypad axis mapping error.");
		}
	}
}

// Vibration

void InputDefault::start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration) {
	MutexLock lock(_input_lock);
	// An out-of-range magnitude drops the whole request, and an earlier vibration stays in force.
	if (p_weak_magnitude < 0.f || p_weak_magnitude > 1.f || p_strong_magnitude < 0.f || p_strong_magnitude > 1.f) {
		return;
	}
	JoyVibration vibration;
	vibration.weak_magnitude = p_weak_magnitude;
	vibration.strong_magnitude = p_strong_magnitude;
	vibration.duration = p_duration;
	// The tick records when the request was made, so a reader can tell a new request from one it
	// has already handled, even with equal strengths.
	vibration.ticks = clock->get_ticks_usec();
	joy_vibration[p_device] = vibration;
}

void InputDefault::stop_joy_vibration(int p_device) {
	MutexLock lock(_input_lock);
	JoyVibration vibration;
	// Stopping stores a default record with a new tick instead of erasing the old one, so the stop
	// shows up as a request of its own.
	vibration.ticks = clock->get_ticks_usec();
	joy_vibration[p_device] = vibration;
}

Vector2 InputDefault::get_joy_vibration_strength(int p_device) {
	// A device without a request gives zero strength, and asking does not create a record.
	const Map<int, JoyVibration>::Element *E = joy_vibration.find(p_device);
	return E ? Vector2(E->get().weak_magnitude, E->get().strong_magnitude) : Vector2();
}

float InputDefault::get_joy_vibration_duration(int p_device) {
	const Map<int, JoyVibration>::Element *E = joy_vibration.find(p_device);
	return E ? E->get().duration : 0.0f;
}

uint64_t InputDefault::get_joy_vibration_ticks(int p_device) {
	const Map<int, JoyVibration>::Element *E = joy_vibration.find(p_device);
	return E ? E->get().ticks : 0;
}
