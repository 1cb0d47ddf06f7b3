/*
 * Checks the ProjectSettings store: built-in defaults, ordering, feature overrides, revert values,
 * property listing and script access. Each test gets a fresh object from the fixture, so the
 * built-in settings are created anew and order numbers start from the same point. Settings are
 * written with set() or global_def() and then observed through get(), get_order(), the revert
 * calls or the generated property list. Refused calls are checked by the text of their reports,
 * followed where it matters by a look at the store itself.
 */
#include "core/project_settings.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

class ProjectSettingsTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;

	void SetUp() override { settings = memnew(ProjectSettings); }
	void TearDown() override { memdelete(settings); }

	// Returns a pointer into the list, or null when the name is absent. It is valid only while
	// that element exists, so clearing the list invalidates it.
	const PropertyInfo *find_listed(const List<PropertyInfo> &p_list, const String &p_name) {
		for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
			if (E->get().name == p_name) {
				return &E->get();
			}
		}
		return nullptr;
	}
};

TEST_F(ProjectSettingsTest, BuiltinSettingsAndOrders) {
	EXPECT_EQ(ProjectSettings::get_singleton(), settings);
	// Built-in orders count up from 0 in the order of definition, so adding or moving a default
	// shifts the numbers expected here and in the tests that rely on the next one being 31.
	EXPECT_EQ(settings->get_order("application/config/name"), 0);
	EXPECT_EQ(settings->get_order("input/ui_accept"), 11);
	EXPECT_EQ(settings->get_order("input/ui_end"), 23);
	EXPECT_EQ(settings->get_order("debug/settings/profiler/max_functions"), 24);
	EXPECT_EQ(settings->get_order("android/modules"), 30);
	EXPECT_EQ(int(settings->get("compression/formats/zstd/window_log_size")), 27);
	EXPECT_EQ(int(settings->get("compression/formats/zlib/compression_level")), -1);
	EXPECT_EQ(String(settings->get("audio/default_bus_layout")), "res://default_bus_layout.tres");

	const PoolStringArray extensions = settings->get("editor/search_in_file_extensions");
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_EQ(extensions[0], "ov");
	EXPECT_EQ(extensions[1], "shader");

	List<PropertyInfo> list;
	settings->get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		// The list also holds entries that are not settings, such as the category checked below.
		// The storage flag picks out the real ones, and a fresh store has nothing to revert.
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			EXPECT_FALSE(settings->property_can_revert(E->get().name)) << E->get().name.encode_utf8().char_ptr();
		}
	}
	const PropertyInfo *description = find_listed(list, "application/config/description");
	ASSERT_NE(description, nullptr);
	EXPECT_EQ(description->hint, PROPERTY_HINT_MULTILINE_TEXT);
	EXPECT_EQ(description->usage, uint32_t(PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR));
	const PropertyInfo *category = find_listed(list, "ProjectSettings");
	ASSERT_NE(category, nullptr);
	EXPECT_EQ(category->usage, uint32_t(PROPERTY_USAGE_CATEGORY));

	// A hint without a setting is not a setting.
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(settings->get_order("rendering/threads/thread_model"), -1);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!props.has(p_name)\" is true. Returned: -1");

	// Plain writes are numbered after the built-in defaults' creation.
	settings->set("custom/first", 1);
	// The 31 built-in settings hold orders 0 to 30. The separate counter for plain writes has also
	// advanced by 31 at this point, so the first custom key gets the base plus 31.
	EXPECT_EQ(settings->get_order("custom/first"), ProjectSettings::NORMAL_ORDER_BASE + 31);
}

TEST_F(ProjectSettingsTest, BuiltinInputActions) {
	Dictionary accept = settings->get("input/ui_accept");
	EXPECT_DOUBLE_EQ(double(accept["deadzone"]), 0.5);
	Array events = accept["events"];
	ASSERT_EQ(events.size(), 4);
	Ref<InputEventKey> enter = events[0];
	// Stops the test before a null reference would be used in the calls below.
	ASSERT_TRUE(enter.is_valid());
	EXPECT_EQ(enter->get_scancode(), uint32_t(KEY_ENTER));
	EXPECT_FALSE(enter->get_shift());
	Ref<InputEventJoypadButton> button = events[3];
	ASSERT_TRUE(button.is_valid());
	EXPECT_EQ(button->get_button_index(), 0);

	Dictionary next = settings->get("input/ui_focus_next");
	Dictionary prev = settings->get("input/ui_focus_prev");
	Ref<InputEventKey> tab = Array(next["events"])[0];
	Ref<InputEventKey> shift_tab = Array(prev["events"])[0];
	ASSERT_EQ(Array(prev["events"]).size(), 1);
	// Both actions use the same key and differ only in the shift modifier.
	EXPECT_EQ(shift_tab->get_scancode(), tab->get_scancode());
	EXPECT_TRUE(shift_tab->get_shift());

	Dictionary left = settings->get("input/ui_left");
	Ref<InputEventJoypadButton> dpad = Array(left["events"])[1];
	EXPECT_EQ(dpad->get_button_index(), int(JOY_DPAD_LEFT));

	// Value and default share one dictionary.
	Dictionary revert = settings->property_get_revert("input/ui_accept");
	// Copies of a Dictionary refer to the same data, so this change to the default shows up in the
	// current value too.
	revert["deadzone"] = 0.25;
	EXPECT_DOUBLE_EQ(double(Dictionary(settings->get("input/ui_accept"))["deadzone"]), 0.25);

	List<PropertyInfo> list;
	settings->get_property_list(&list);
	const PropertyInfo *listed = find_listed(list, "input/ui_cancel");
	ASSERT_NE(listed, nullptr);
	// Input actions are stored but lack the editor flag that ordinary settings carry.
	EXPECT_EQ(listed->usage, uint32_t(PROPERTY_USAGE_STORAGE));
}

TEST_F(ProjectSettingsTest, NilErasesAndRecreatesWithNextOrder) {
	settings->set("a/b", 1);
	const int order = settings->get_order("a/b");
	settings->set_initial_value("a/b", 1);
	// Writing NIL removes the whole record, including the default set above. The next write
	// therefore creates a new one, with the next order number and no value to revert to.
	settings->set("a/b", Variant());
	EXPECT_FALSE(settings->has_setting("a/b"));
	settings->set("a/b", 2);
	EXPECT_EQ(settings->get_order("a/b"), order + 1);
	EXPECT_EQ(settings->property_get_revert("a/b").get_type(), Variant::NIL);
}

TEST_F(ProjectSettingsTest, CustomFeaturesFeedTheTagsOnly) {
	settings->set("_custom_features", "a,,b");
	EXPECT_TRUE(settings->has_custom_feature("a"));
	EXPECT_TRUE(settings->has_custom_feature(""));
	EXPECT_TRUE(settings->has_custom_feature("b"));
	EXPECT_FALSE(settings->has_custom_feature("c"));
	EXPECT_FALSE(settings->has_setting("_custom_features"));
	// The tags also answer feature queries made through OS, while the key that carried them is
	// neither stored nor listed.
	EXPECT_TRUE(OS::get_singleton()->has_feature("b"));

	List<PropertyInfo> list;
	settings->get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		EXPECT_NE(E->get().name, "_custom_features");
	}
}

TEST_F(ProjectSettingsTest, FeatureOverridesAreFixedWhenWritten) {
	// "x86_64" is a build feature of every platform.
	settings->set("x/y.x86_64", 5);
	// The value is stored under the full key, and reads of the base key are sent there. The base
	// key itself therefore still counts as absent.
	EXPECT_EQ(int(settings->get("x/y")), 5);
	EXPECT_FALSE(settings->has_setting("x/y"));
	settings->set("x/y", 1);
	// The base key now has its own value 1, yet reads keep following the override.
	EXPECT_EQ(int(settings->get("x/y")), 5);

	// Trimmed parts; the first active one wins.
	settings->set("p/q.nothing. x86_64 ", 7);
	// "nothing" is inactive, so the search goes on to the second part, which matches once its
	// spaces are removed.
	EXPECT_EQ(int(settings->get("p/q")), 7);

	// An inactive tag stores a plain setting and maps nothing.
	settings->set("m/n.nothing", 3);
	EXPECT_TRUE(settings->has_setting("m/n.nothing"));

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(settings->get("m/n").get_type(), Variant::NIL);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Property not found: m/n");
	EXPECT_EQ(capture.last().kind, ERROR_KIND_WARNING);

	// A tag that becomes active later does not retarget an earlier write.
	settings->set("r/s.later", 1);
	settings->set("_custom_features", "later");
	// The mapping is decided when the suffixed key is written. It was written before the tag
	// existed, so the base key finds nothing until the write is repeated below.
	EXPECT_EQ(settings->get("r/s").get_type(), Variant::NIL);
	settings->set("r/s.later", 2);
	EXPECT_EQ(int(settings->get("r/s")), 2);

	settings->set("x/y.x86_64", Variant());
	EXPECT_EQ(settings->get("x/y").get_type(), Variant::NIL);
	// Erasing the override leaves its mapping in place. The read is still sent to the suffixed
	// key, as the warning shows, and does not fall back to the 1 stored under x/y.
	EXPECT_EQ(capture.last().error, "Property not found: x/y.x86_64");
}

TEST_F(ProjectSettingsTest, GlobalDefKeepsLoadedValues) {
	settings->set("app/loaded", 42);
	EXPECT_GE(settings->get_order("app/loaded"), int(ProjectSettings::NORMAL_ORDER_BASE));
	EXPECT_EQ(int(settings->global_def("app/loaded", 7, true)), 42);
	// Defining a key that was already loaded keeps its value 42, records 7 as the default and
	// moves the key from its plain order to the next built-in one.
	EXPECT_EQ(settings->get_order("app/loaded"), 31);
	EXPECT_EQ(int(settings->property_get_revert("app/loaded")), 7);
	EXPECT_TRUE(settings->property_can_revert("app/loaded"));

	EXPECT_EQ(int(global_def("app/fresh", 3)), 3);
	EXPECT_EQ(settings->get_order("app/fresh"), 32);
	EXPECT_FALSE(settings->property_can_revert("app/fresh"));
	// A second definition keeps the order and takes the new default.
	global_def("app/fresh", 4);
	EXPECT_EQ(settings->get_order("app/fresh"), 32);
	// The value is still 3 from the first definition while the default is now 4, so the two
	// differ.
	EXPECT_TRUE(settings->property_can_revert("app/fresh"));

	// A NIL default defines nothing: every record step reports the key.
	{
		QuietReports quiet;
		ReportCapture capture;
		EXPECT_EQ(global_def("app/nil", Variant()).get_type(), Variant::NIL);
		EXPECT_FALSE(settings->has_setting("app/nil"));
		EXPECT_EQ(capture.count(), 4u);
	}

	List<PropertyInfo> list;
	settings->get_property_list(&list);
	const PropertyInfo *loaded = find_listed(list, "app/loaded");
	ASSERT_NE(loaded, nullptr);
	// The restart flag comes from the third argument of global_def().
	EXPECT_EQ(loaded->usage, uint32_t(PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_RESTART_IF_CHANGED));
}

TEST_F(ProjectSettingsTest, RevertComparesTypeThenValue) {
	settings->set("r/int", 1);
	settings->set_initial_value("r/int", 1.0);
	// The integer 1 and the real 1.0 differ in type, which is enough to make the setting
	// revertible.
	EXPECT_TRUE(settings->property_can_revert("r/int"));
	settings->set_initial_value("r/int", 1);
	EXPECT_FALSE(settings->property_can_revert("r/int"));

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_FALSE(settings->property_can_revert("r/missing"));
	EXPECT_EQ(settings->property_get_revert("r/missing").get_type(), Variant::NIL);
	// Revert queries for unknown names answer quietly, unlike the record operations, which report
	// them.
	EXPECT_EQ(capture.count(), 0u);
}

TEST_F(ProjectSettingsTest, PropertyListOrderUsageAndHints) {
	settings->set("input/zz", Array());
	settings->set("b/second", 2);
	// The "nothing" tag is inactive, so this is stored as a plain setting under its full name.
	settings->set("a/first.nothing", 1);
	settings->set_order("b/second", 5);
	settings->set_order("a/first.nothing", 5);
	PropertyInfo hint(Variant::INT, "ignored", PROPERTY_HINT_RANGE, "0,10");
	settings->set_custom_property_info("a/first.nothing", hint);

	List<PropertyInfo> list;
	settings->get_property_list(&list);
	Vector<String> names;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		names.push_back(E->get().name);
	}
	// Equal orders sort by name: both share the built-in order 5.
	const int first = names.find("a/first.nothing");
	ASSERT_NE(first, -1);
	// At order 5, "a/first.nothing" comes before "application/..." because "/" sorts before "p",
	// and "b/second" comes last. The entry after them has order 6.
	EXPECT_EQ(names[first + 1], "application/config/use_custom_user_dir");
	EXPECT_EQ(names[first + 2], "b/second");
	EXPECT_EQ(names[first + 3], "application/config/custom_user_dir_name");

	// The hint is found through the base key of a suffixed name only when
	// stored under that base; this one was stored under the full key.
	const PropertyInfo *a = find_listed(list, "a/first.nothing");
	EXPECT_EQ(a->hint, PROPERTY_HINT_NONE);

	settings->set("a/first", 0);
	settings->set_custom_property_info("a/first", hint);
	// Emptied so that the lookup cannot return an entry of the first listing. This frees the
	// element a points to, so a must be looked up again before use.
	list.clear();
	settings->get_property_list(&list);
	a = find_listed(list, "a/first.nothing");
	EXPECT_EQ(a->hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(a->hint_string, "0,10");
	EXPECT_EQ(a->usage, uint32_t(PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR));
	EXPECT_EQ(find_listed(list, "input/zz")->usage, uint32_t(PROPERTY_USAGE_STORAGE));
}

TEST_F(ProjectSettingsTest, RecordOperationsRefuseAbsentKeys) {
	QuietReports quiet;
	ReportCapture capture;
	settings->set_order("no/key", 1);
	settings->set_initial_value("no/key", 1);
	settings->clear("no/key");
	settings->set_builtin_order("no/key");
	settings->set_restart_if_changed("no/key", true);
	ASSERT_EQ(capture.count(), 5u);
	for (const ReportCapture::Report &r : capture.reports) {
		EXPECT_EQ(r.error, "Condition \"!props.has(p_name)\" is true.");
	}
	// Checked outside the loop because its report names the parameter p_prop, so the text differs
	// from the five above.
	settings->set_custom_property_info("no/key", PropertyInfo());
	EXPECT_EQ(capture.last().error, "Condition \"!props.has(p_prop)\" is true.");
	EXPECT_FALSE(settings->has_setting("no/key"));
}

TEST_F(ProjectSettingsTest, AddPropertyInfoThroughScripts) {
	settings->set("s/value", 1);
	// The words in keys choose which dictionary entries are filled in, and "missing" switches the
	// name to a setting that does not exist. Type 2 is in range, so those rows fail only for their
	// keys, while 27 and -1 lie just outside the valid range of 0 to 26.
	struct Case {
		const char *keys;
		int type;
		const char *report;
	} cases[] = {
		{ "type", 2, "Condition \"!p_info.has(\"name\")\" is true." },
		{ "name", 2, "Condition \"!p_info.has(\"type\")\" is true." },
		{ "name type missing", 2, "Condition \"!props.has(pinfo.name)\" is true." },
		{ "name type", 27, "Index pinfo.type = 27 is out of bounds (Variant::VARIANT_MAX = 27)." },
		{ "name type", -1, "Index pinfo.type = -1 is out of bounds (Variant::VARIANT_MAX = 27)." },
	};
	QuietReports quiet;
	for (const Case &c : cases) {
		Dictionary info;
		const String keys = c.keys;
		if (keys.find("name") != -1) {
			info["name"] = keys.find("missing") != -1 ? "s/missing" : "s/value";
		}
		if (keys.find("type") != -1) {
			info["type"] = c.type;
		}
		// Created anew for each row, so every count starts at zero.
		ReportCapture capture;
		Variant arg = info;
		const Variant *args[] = { &arg };
		Variant::CallError error;
		// Called by method name with an array of argument pointers, the way a script call arrives,
		// so the binding is covered as well. The Variant behind each pointer must outlive the
		// call.
		settings->call("add_property_info", args, 1, error);
		ASSERT_EQ(capture.count(), 1u) << c.report;
		EXPECT_EQ(capture.last().error, c.report);
	}

	Dictionary info;
	info["name"] = "s/value";
	info["type"] = int(Variant::INT);
	info["hint"] = int(PROPERTY_HINT_ENUM);
	info["hint_string"] = "A,B";
	Variant arg = info;
	const Variant *args[] = { &arg };
	Variant::CallError error;
	settings->call("add_property_info", args, 1, error);
	List<PropertyInfo> list;
	settings->get_property_list(&list);
	const PropertyInfo *listed = find_listed(list, "s/value");
	ASSERT_NE(listed, nullptr);
	// A complete dictionary is accepted, and its hint then appears in the listing of the existing
	// setting.
	EXPECT_EQ(listed->hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(listed->hint_string, "A,B");
}

TEST_F(ProjectSettingsTest, ScriptMethodsReachTheStore) {
	Variant key = "s/scripted";
	Variant value = 9;
	// The arrays hold addresses of key and value, so both locals must stay alive for all the calls
	// below.
	const Variant *set_args[] = { &key, &value };
	Variant::CallError error;
	settings->call("set_setting", set_args, 2, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	const Variant *get_args[] = { &key };
	EXPECT_EQ(int(settings->call("get_setting", get_args, 1, error)), 9);
	EXPECT_TRUE(bool(settings->call("has_setting", get_args, 1, error)));
	settings->call("clear", get_args, 1, error);
	EXPECT_FALSE(settings->has_setting("s/scripted"));
	// The object model's own properties never reach the store.
	settings->set("script", Variant());
	EXPECT_FALSE(settings->has_setting("script"));
}

TEST_F(ProjectSettingsTest, GlobalizeWithoutResourceDirectory) {
	EXPECT_EQ(settings->get_resource_path(), "");
	EXPECT_EQ(settings->globalize_path("res://a.png"), "a.png");
	EXPECT_EQ(settings->globalize_path("/abs/x"), "/abs/x");
	EXPECT_EQ(settings->localize_path("/abs/x"), "/abs/x");
	EXPECT_EQ(settings->globalize_path("user://save.dat"), OS::get_singleton()->get_user_data_dir() + "/save.dat");
}

} // namespace
