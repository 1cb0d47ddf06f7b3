/*
 * Keeps a table of named actions, each with an id, a deadzone and a list of bound input events,
 * and tells whether an incoming event belongs to an action. Adding, looking up and erasing a
 * binding all go through _find_event, as do status queries for ordinary events, so they agree on
 * what counts as a match. An action has to exist before events can be bound to it.
 * load_from_globals replaces the table with the project settings, while load_default adds to
 * whatever is there. The first instance registers itself as the singleton.
 */
#include "core/input_map.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/method_bind_ext.inc"
#include "core/os/input.h"
#include "core/os/keyboard.h"
#include "core/project_settings.h"

InputMap *InputMap::singleton = nullptr;
// Shared by all instances and not reset when the table is cleared, so an action that is erased and
// added again gets a new id.
int InputMap::next_action_id = 1;

void InputMap::register_bindings() {
	ClassDB::bind_native_method("has_action", &InputMap::has_action);
	ClassDB::bind_native_method("get_actions", &InputMap::_get_actions);
	// The trailing value is the default deadzone for callers that leave the argument out.
	ClassDB::bind_native_method("add_action", &InputMap::_add_action, 0.5f);
	ClassDB::bind_native_method("erase_action", &InputMap::erase_action);
	ClassDB::bind_native_method("action_set_deadzone", &InputMap::action_set_deadzone);
	ClassDB::bind_native_method("action_add_event", &InputMap::action_add_event);
	ClassDB::bind_native_method("action_has_event", &InputMap::action_has_event);
	ClassDB::bind_native_method("action_erase_event", &InputMap::action_erase_event);
	ClassDB::bind_native_method("action_erase_events", &InputMap::action_erase_events);
	ClassDB::bind_native_method("get_action_list", &InputMap::_get_action_list);
	ClassDB::bind_native_method("event_is_action", &InputMap::event_is_action);
	ClassDB::bind_native_method("load_from_globals", &InputMap::load_from_globals);
}

void InputMap::_add_action(const StringName &p_action, float p_deadzone) {
	add_action(p_action, p_deadzone);
}

bool InputMap::has_action(const StringName &p_action) const {
	return input_map.has(p_action);
}

void InputMap::add_action(const StringName &p_action, float p_deadzone) {
	// A second add is refused with an error, so the bindings and deadzone of the existing action
	// survive. The lookup below creates the entry.
	ERR_FAIL_COND(input_map.has(p_action));
	Action &action = input_map[p_action];
	action.id = next_action_id++;
	action.deadzone = p_deadzone;
}

void InputMap::erase_action(const StringName &p_action) {
	ERR_FAIL_COND(!input_map.has(p_action));
	// The event list goes with the action, so a pointer obtained from get_action_list must not be
	// used afterwards.
	input_map.erase(p_action);
}

// The names are copied into a new list, so a caller may add or erase actions while walking it.
List<StringName> InputMap::get_actions() const {
	List<StringName> actions;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		actions.push_back(E->key());
	}
	return actions;
}

Array InputMap::_get_actions() {
	Array actions;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		actions.push_back(String(E->key()));
	}
	return actions;
}

// Returns the first stored event that matches, as a list element that action_erase_event can
// remove directly. The optional outputs are handed on to action_match.
List<Ref<InputEvent>>::Element *InputMap::_find_event(Action &p_action, const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength) const {
	ERR_FAIL_COND_V(!p_event.is_valid(), NULL);
	for (List<Ref<InputEvent>>::Element *E = p_action.events.front(); E; E = E->next()) {
		const Ref<InputEvent> &stored = E->get();
		const int device = stored->get_device();
		// Device -1 in a binding accepts any device. This holds for the stored side only: a
		// binding for device 0 does not match an event whose device is -1.
		if (device == -1 || device == p_event->get_device()) {
			if (stored->action_match(p_event, p_pressed, p_strength, p_action.deadzone)) {
				return E;
			}
		}
	}
	return nullptr;
}

void InputMap::action_set_deadzone(const StringName &p_action, float p_deadzone) {
	// Indexing the map with an unknown name would create an action without an id, hence the check
	// first.
	ERR_FAIL_COND(!input_map.has(p_action));
	input_map[p_action].deadzone = p_deadzone;
}

void InputMap::action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	ERR_FAIL_COND(!input_map.has(p_action));
	Action &action = input_map[p_action];
	// The match follows the device rule of _find_event, so an event for device 0 is not added when
	// an equal binding for device -1 is present.
	if (_find_event(action, p_event)) {
		return; // Already bound.
	}
	action.events.push_back(p_event);
}

bool InputMap::action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND_V(!input_map.has(p_action), false);
	return _find_event(input_map[p_action], p_event) != nullptr;
}

void InputMap::action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(!input_map.has(p_action));
	Action &action = input_map[p_action];
	List<Ref<InputEvent>>::Element *E = _find_event(action, p_event);
	if (!E) {
		return;
	}
	action.events.erase(E);
	// Removing a binding never leaves its action held.
	Input *input = Input::get_singleton();
	// The release happens even if other events are still bound to the action. The input singleton
	// may be absent, so it is tested first.
	if (input && input->is_action_pressed(p_action)) {
		input->action_release(p_action);
	}
}

void InputMap::action_erase_events(const StringName &p_action) {
	ERR_FAIL_COND(!input_map.has(p_action));
	// The action itself stays, with its id and deadzone.
	input_map[p_action].events.clear();
}

Array InputMap::_get_action_list(const StringName &p_action) {
	Array list;
	const List<Ref<InputEvent>> *events = get_action_list(p_action);
	if (events) {
		for (const List<Ref<InputEvent>>::Element *E = events->front(); E; E = E->next()) {
			list.push_back(E->get());
		}
	}
	return list;
}

// The pointer leads into the table and stays valid only while the action exists; an unknown name
// gives null, which _get_action_list turns into an empty array.
const List<Ref<InputEvent>> *InputMap::get_action_list(const StringName &p_action) {
	Map<StringName, Action>::Element *E = input_map.find(p_action);
	if (!E) {
		return nullptr;
	}
	return &E->get().events;
}

bool InputMap::event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action) const {
	return event_get_action_status(p_event, p_action);
}

bool InputMap::event_get_action_status(const Ref<InputEvent> &p_event, const StringName &p_action, bool *p_pressed, float *p_strength) const {
	// _find_event takes a non-const Action, so the cast is needed to get a matching element; this
	// method does not change the table.
	Map<StringName, Action>::Element *E = const_cast<Map<StringName, Action> &>(input_map).find(p_action);
	ERR_FAIL_COND_V(!E, false);

	// The reference is null unless the event is an InputEventAction. Such an event is compared by
	// name and not against the bindings. Its outputs are written even when the names differ, so
	// callers must check the return value first.
	Ref<InputEventAction> action_event = p_event;
	if (action_event.is_valid()) {
		if (p_pressed) {
			*p_pressed = action_event->is_pressed();
		}
		if (p_strength) {
			*p_strength = action_event->is_pressed() ? action_event->get_strength() : 0.0f;
		}
		return action_event->get_action() == p_action;
	}

	// Locals receive the result, so without a match the caller's outputs keep their values.
	bool pressed = false;
	float strength = 0.0f;
	if (_find_event(E->get(), p_event, &pressed, &strength)) {
		if (p_pressed) {
			*p_pressed = pressed;
		}
		if (p_strength) {
			*p_strength = strength;
		}
		return true;
	}
	return false;
}

void InputMap::load_from_globals() {
	// The table is emptied before the settings are fetched, so it stays empty if there are none.
	input_map.clear();

	ProjectSettings *settings = ProjectSettings::get_singleton();
	ERR_FAIL_COND(!settings);
	List<PropertyInfo> properties;
	settings->get_property_list(&properties);

	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		const String &name = E->get().name;
		if (!name.begins_with("input/")) {
			continue;
		}
		// Takes everything after the first slash: "input/jump" becomes "jump".
		const StringName action(name.substr(name.find("/") + 1, name.length()));
		Dictionary entry = settings->get(StringName(name));
		const float deadzone = entry.has("deadzone") ? float(entry["deadzone"]) : 0.5f;
		Array events;
		if (entry.has("events")) {
			const Variant value = entry["events"];
			// Only array types are converted. With any other value the list stays empty, but the
			// action is still added.
			switch (value.get_type()) {
				case Variant::ARRAY:
				case Variant::POOL_BYTE_ARRAY:
				case Variant::POOL_INT_ARRAY:
				case Variant::POOL_REAL_ARRAY:
				case Variant::POOL_STRING_ARRAY:
				case Variant::POOL_VECTOR2_ARRAY:
				case Variant::POOL_VECTOR3_ARRAY:
				case Variant::POOL_COLOR_ARRAY:
					events = value;
					break;
				default:
					break;
			}
		}

		add_action(action, deadzone);
		for (int i = 0; i < events.size(); i++) {
			Ref<InputEvent> event = events[i];
			// Entries that are not input events come out as null and are skipped here, before
			// action_add_event would report an error for them.
			if (event.is_null()) {
				continue;
			}
			action_add_event(action, event);
		}
	}
}

void InputMap::load_default() {
	struct DefaultKey {
		const char *action;
		uint32_t scancode;
		bool shift;
	};
	// An action may have several rows, one for each key; ui_accept has three. Tab serves two
	// actions, which differ only in the shift flag.
	static const DefaultKey defaults[] = {
		{ "ui_accept", KEY_ENTER, false },
		{ "ui_accept", KEY_KP_ENTER, false },
		{ "ui_accept", KEY_SPACE, false },
		{ "ui_select", KEY_SPACE, false },
		{ "ui_cancel", KEY_ESCAPE, false },
		{ "ui_focus_next", KEY_TAB, false },
		{ "ui_focus_prev", KEY_TAB, true },
		{ "ui_left", KEY_LEFT, false },
		{ "ui_right", KEY_RIGHT, false },
		{ "ui_up", KEY_UP, false },
		{ "ui_down", KEY_DOWN, false },
		{ "ui_page_up", KEY_PAGEUP, false },
		{ "ui_page_down", KEY_PAGEDOWN, false },
		{ "ui_home", KEY_HOME, false },
		{ "ui_end", KEY_END, false },
	};
	for (const DefaultKey &entry : defaults) {
		const StringName action(entry.action);
		// True for the later rows of an action and for actions loaded earlier, where add_action
		// would fail. Those actions keep their deadzone and still receive the key.
		if (!has_action(action)) {
			add_action(action, 0.5f);
		}
		// Each row needs its own object because the table stores the reference; a reused one would
		// change the bindings already added.
		Ref<InputEventKey> key;
		key.instance();
		key->set_scancode(entry.scancode);
		key->set_shift(entry.shift);
		action_add_event(action, key);
	}
}

InputMap::InputMap() {
	// A second instance reports an error and leaves the first one registered.
	ERR_FAIL_COND(singleton);
	singleton = this;
}

InputMap::~InputMap() {
	// Keeps the destruction of such an unregistered instance from clearing the pointer to the
	// first.
	if (singleton == this) {
		singleton = nullptr;
	}
}
