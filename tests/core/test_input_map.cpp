/*
 * Checks how the input map stores actions, matches events against them, loads them from project
 * settings and answers calls made by name. The fixture gives each test a new map and frees it
 * afterwards, which matters because InputMap is a singleton and a second live instance is reported
 * as an error. Most tests add an action, bind keys built by make_key and then look at the stored
 * list, and two of them also count the error reports raised on the way.
 */
#include "core/input_map.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// The key is left unpressed. For matching this matters: an unpressed key ignores modifiers, so
// tests that depend on Shift have to call set_pressed(true) themselves.
Ref<InputEventKey> make_key(uint32_t p_scancode, bool p_shift = false) {
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(p_scancode);
	key->set_shift(p_shift);
	return key;
}

class InputMapTest : public testing::Test {
protected:
	InputMap *map = nullptr;

	// Runs once before the first test of the suite, so the event classes are registered before any
	// map is built.
	static void SetUpTestSuite() { register_input_event_classes(); }
	void SetUp() override { map = memnew(InputMap); }
	// Without this the next SetUp would build a second instance and add a report that the counting
	// tests do not expect.
	void TearDown() override { memdelete(map); }
};

TEST_F(InputMapTest, ActionsAndTheirReports) {
	ReportCapture capture;
	QuietReports quiet;
	map->add_action("jump", 0.3f);
	// A repeated name is refused and the first entry stays, so the deadzone below is still 0.3 and
	// not 0.9.
	map->add_action("jump", 0.9f);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "add_action");
	EXPECT_EQ(capture.last().error, "Condition \"input_map.has(p_action)\" is true.");
	EXPECT_FLOAT_EQ(map->get_action_map().find("jump")->get().deadzone, 0.3f);

	// Each row holds a bad call with the function and text it must report. The null event is given
	// with an unknown action, which fixes the order of the checks in action_add_event: the event
	// comes first. The last row uses the existing "jump", since an unknown action would be
	// reported before _find_event is reached. The lambdas capture nothing, so they convert to
	// plain function pointers.
	const struct {
		const char *function;
		const char *error;
		void (*call)(InputMap *);
	} failures[] = {
		{ "erase_action", "Condition \"!input_map.has(p_action)\" is true.", [](InputMap *m) { m->erase_action("none"); } },
		{ "action_set_deadzone", "Condition \"!input_map.has(p_action)\" is true.", [](InputMap *m) { m->action_set_deadzone("none", 1); } },
		{ "action_add_event", "Condition \"p_event.is_null()\" is true.", [](InputMap *m) { m->action_add_event("none", Ref<InputEvent>()); } },
		{ "action_add_event", "Condition \"!input_map.has(p_action)\" is true.", [](InputMap *m) { m->action_add_event("none", make_key(KEY_A)); } },
		{ "action_has_event", "Condition \"!input_map.has(p_action)\" is true. Returned: false", [](InputMap *m) { m->action_has_event("none", make_key(KEY_A)); } },
		{ "action_erase_event", "Condition \"!input_map.has(p_action)\" is true.", [](InputMap *m) { m->action_erase_event("none", make_key(KEY_A)); } },
		{ "action_erase_events", "Condition \"!input_map.has(p_action)\" is true.", [](InputMap *m) { m->action_erase_events("none"); } },
		{ "_find_event", "Condition \"!p_event.is_valid()\" is true. Returned: __null", [](InputMap *m) { m->action_has_event("jump", Ref<InputEvent>()); } },
	};
	for (const auto &f : failures) {
		// Clearing first lets the count of 1 show that each failure is reported once, with no
		// second report from a caller further up.
		capture.reports.clear();
		f.call(map);
		ASSERT_EQ(capture.count(), 1u) << f.function;
		EXPECT_EQ(capture.last().function, f.function);
		EXPECT_EQ(capture.last().error, f.error);
	}

	capture.reports.clear();
	// Asking for the events of an unknown action is no error. Native code gets a null pointer and
	// a call by name gets an empty array, both without a report.
	EXPECT_EQ(map->get_action_list("none"), nullptr);
	Variant::CallError error;
	const Variant name("none");
	const Variant *args[] = { &name };
	EXPECT_EQ(Array(map->call("get_action_list", args, 1, error)).size(), 0);
	EXPECT_EQ(capture.count(), 0u);
}

TEST_F(InputMapTest, EventsMatchByMeaning) {
	map->add_action("next");
	map->action_add_event("next", make_key(KEY_TAB));
	// An unpressed key matches whatever the modifiers, so Shift+Tab counts as
	// the same binding.
	map->action_add_event("next", make_key(KEY_TAB, true));
	EXPECT_EQ(map->get_action_list("next")->size(), 1);
	EXPECT_TRUE(map->action_has_event("next", make_key(KEY_TAB)));

	// Two stored events for A, the second for any device: an event of device
	// 0 matches both, and erasing removes only the first.
	map->add_action("two");
	Ref<InputEventKey> first = make_key(KEY_A);
	Ref<InputEventKey> second = make_key(KEY_A);
	// Device -1 stands for any device. This event has to be stored second: in the other order the
	// device 0 event would match it and count as already bound.
	second->set_device(-1);
	map->action_add_event("two", first);
	map->action_add_event("two", second);
	ASSERT_EQ(map->get_action_list("two")->size(), 2);
	map->action_erase_event("two", make_key(KEY_A));
	ASSERT_EQ(map->get_action_list("two")->size(), 1);
	// Compares references, not contents, so it shows that the very object added second is the one
	// left.
	EXPECT_EQ(map->get_action_list("two")->front()->get(), Ref<InputEvent>(second));

	map->action_erase_event("next", make_key(KEY_TAB));
	EXPECT_EQ(map->get_action_list("next")->size(), 0);
	// The list is already empty here, so this covers erasing an event that has no match.
	map->action_erase_event("next", make_key(KEY_TAB));
}

TEST_F(InputMapTest, ActionEventsNeedNoBindings) {
	map->add_action("ui_accept");
	Ref<InputEventAction> action;
	action.instance();
	action->set_action("ui_accept");
	action->set_strength(0.7f);
	// Both outputs start at values that the unpressed case must overwrite, so a status call that
	// leaves them alone would fail.
	bool pressed = true;
	float strength = -1;
	EXPECT_TRUE(map->event_get_action_status(action, "ui_accept", &pressed, &strength));
	// The event matches the action although it is not pressed. Its strength then reads 0, and the
	// stored 0.7 shows once it is pressed.
	EXPECT_FALSE(pressed);
	EXPECT_FLOAT_EQ(strength, 0.0f);
	action->set_pressed(true);
	EXPECT_TRUE(map->event_get_action_status(action, "ui_accept", &pressed, &strength));
	EXPECT_TRUE(pressed);
	EXPECT_FLOAT_EQ(strength, 0.7f);
}

TEST_F(InputMapTest, LoadFromGlobals) {
	ProjectSettings *settings = memnew(ProjectSettings);
	// Added before loading to show that load_from_globals replaces the whole map and does not
	// merge into it.
	map->add_action("scripted");

	Dictionary jump;
	// Given as text to show that the value is converted to a number on loading.
	jump["deadzone"] = "0.25";
	Array events;
	events.push_back(make_key(KEY_SPACE));
	// Three entries leave one event: the second key matches the first and is dropped, and the
	// string is not an event and is skipped.
	events.push_back(make_key(KEY_SPACE));
	events.push_back("not an event");
	jump["events"] = events;
	settings->set_setting("input/jump", jump);
	// Not a dictionary, yet it still makes an action, with the default deadzone of 0.5 and no
	// settings of its own.
	settings->set_setting("input/number", 5);
	Dictionary nested;
	Array strings;
	strings.push_back("x");
	nested["events"] = strings;
	settings->set_setting("input/move/left", nested);
	// Shares the letters "input" but not the "input/" prefix, so it must not become an action. In
	// "input/move/left" the rest after the prefix keeps its slash and forms the name.
	settings->set_setting("input_devices/pointing/emulate_touch_from_mouse", true);

	map->load_from_globals();
	EXPECT_FALSE(map->has_action("scripted"));
	ASSERT_TRUE(map->has_action("jump"));
	EXPECT_FLOAT_EQ(map->get_action_map().find("jump")->get().deadzone, 0.25f);
	EXPECT_EQ(map->get_action_list("jump")->size(), 1);
	ASSERT_TRUE(map->has_action("number"));
	EXPECT_FLOAT_EQ(map->get_action_map().find("number")->get().deadzone, 0.5f);
	ASSERT_TRUE(map->has_action("move/left"));
	EXPECT_EQ(map->get_action_list("move/left")->size(), 0);
	EXPECT_FALSE(map->has_action("pointing/emulate_touch_from_mouse"));
	memdelete(settings);
}

TEST_F(InputMapTest, DefaultsAndScriptBindings) {
	map->load_default();
	EXPECT_EQ(map->get_action_list("ui_accept")->size(), 3);
	EXPECT_EQ(map->get_actions().size(), 13);
	for (const Map<StringName, InputMap::Action>::Element *E = map->get_action_map().front(); E; E = E->next()) {
		EXPECT_FLOAT_EQ(E->get().deadzone, 0.5f);
	}
	Ref<InputEventKey> shift_tab = make_key(KEY_TAB, true);
	// Pressed keys compare their modifiers. An unpressed Tab would match the Shift+Tab binding
	// too, and the last check of the three would fail.
	shift_tab->set_pressed(true);
	EXPECT_TRUE(map->event_is_action(shift_tab, "ui_focus_prev"));
	Ref<InputEventKey> tab = make_key(KEY_TAB);
	tab->set_pressed(true);
	EXPECT_TRUE(map->event_is_action(tab, "ui_focus_next"));
	EXPECT_FALSE(map->event_is_action(tab, "ui_focus_prev"));

	Variant::CallError error;
	const Variant name("scripted");
	const Variant *args[] = { &name };
	// One argument alone, so the deadzone takes its default. The new action makes 14 after the 13
	// defaults.
	map->call("add_action", args, 1, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_FLOAT_EQ(map->get_action_map().find("scripted")->get().deadzone, 0.5f);
	Array actions = map->call("get_actions", nullptr, 0, error);
	EXPECT_EQ(actions.size(), 14);
	// Names reach the caller of get_actions as plain strings inside the array.
	EXPECT_EQ(actions[0].get_type(), Variant::STRING);
	Array list = map->call("get_action_list", args, 1, error);
	EXPECT_EQ(list.size(), 0);
}

TEST_F(InputMapTest, SecondInstanceIsReported) {
	ReportCapture capture;
	QuietReports quiet;
	InputMap *other = memnew(InputMap);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "InputMap");
	EXPECT_EQ(capture.last().error, "Condition \"singleton\" is true.");
	EXPECT_EQ(InputMap::get_singleton(), map);
	memdelete(other);
	// Destroying the refused instance must leave the singleton pointer at the first map, which the
	// fixture still owns and frees.
	EXPECT_EQ(InputMap::get_singleton(), map);
}

} // namespace
