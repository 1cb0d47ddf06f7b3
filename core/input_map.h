#pragma once

// The project's named input actions: each has a dead zone and the events
// that trigger it. Filled from the "input/" project settings at start-up.
//
//     InputMap::get_singleton()->add_action("jump");
//     InputMap::get_singleton()->action_add_event("jump", space_key);
//     bool jump = event->is_action_pressed("jump");

#include "core/array.h"
#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/os/input_event.h"

class InputMap : public Object {
	OVCLASS(InputMap, Object);

public:
	struct Action {
		int id = 0;
		float deadzone = 0.5f;
		List<Ref<InputEvent>> events;
	};

private:
	static InputMap *singleton;
	static int next_action_id;

	Map<StringName, Action> input_map;

	List<Ref<InputEvent>>::Element *_find_event(Action &p_action, const Ref<InputEvent> &p_event, bool *p_pressed = nullptr, float *p_strength = nullptr) const;

	Array _get_action_list(const StringName &p_action);
	Array _get_actions();
	void _add_action(const StringName &p_action, float p_deadzone);

protected:
	static void register_bindings();

public:
	static InputMap *get_singleton() { return singleton; }

	bool has_action(const StringName &p_action) const;
	List<StringName> get_actions() const;
	void add_action(const StringName &p_action, float p_deadzone = 0.5f);
	void erase_action(const StringName &p_action);

	void action_set_deadzone(const StringName &p_action, float p_deadzone);
	void action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	bool action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	void action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	void action_erase_events(const StringName &p_action);

	const List<Ref<InputEvent>> *get_action_list(const StringName &p_action);
	bool event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action) const;
	// Whether the event belongs to the action; the outputs, when given, get
	// its pressed state and strength for that action.
	bool event_get_action_status(const Ref<InputEvent> &p_event, const StringName &p_action, bool *p_pressed = nullptr, float *p_strength = nullptr) const;

	const Map<StringName, Action> &get_action_map() const { return input_map; }
	// Rebuilds the map from the "input/" project settings.
	void load_from_globals();
	// Builds the user-interface actions with their key bindings.
	void load_default();

	InputMap();
	~InputMap() override;
};
