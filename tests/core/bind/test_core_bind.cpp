#include "core/bind/core_bind.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/version.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

// A NIL argument stands for no argument, so this helper cannot pass an explicit NIL. A failed call
// is recorded under the method's name without stopping the test.
Variant call(Object *p_object, const char *p_method, const Variant &p_arg = Variant()) {
	const Variant *args[] = { &p_arg };
	Variant::CallError error;
	Variant ret = p_object->call(p_method, args, p_arg.get_type() == Variant::NIL ? 0 : 1, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK) << p_method;
	return ret;
}

// Keeps the order that keys() gives, so the tests can check the order of the fields as well as
// their names.
Vector<String> keys_of(const Dictionary &p_dict) {
	Vector<String> keys;
	const Array list = p_dict.keys();
	for (int i = 0; i < list.size(); i++) {
		keys.push_back(list[i]);
	}
	return keys;
}

TEST(CoreBind, VersionAndDonorRecords) {
	Dictionary version = engine_version_info();
	const Vector<String> keys = keys_of(version);
	const char *const expected[] = { "major", "minor", "patch", "hex", "status", "build", "year", "hash", "string" };
	ASSERT_EQ(keys.size(), 9);
	for (int i = 0; i < 9; i++) {
		EXPECT_EQ(keys[i], expected[i]);
	}
	// Minor and patch take one byte each: 3.2.1 would give 3 * 65536 + 2 * 256 + 1 = 197121, which
	// is 0x030201.
	EXPECT_EQ(int(version["hex"]), VERSION_MAJOR * 65536 + VERSION_MINOR * 256 + VERSION_PATCH);
	EXPECT_EQ(String(version["hash"]), "unknown");
	String text = String::from_int(VERSION_MAJOR) + "." + String::from_int(VERSION_MINOR);
	// A zero patch is left out of the text: 3.2.0 would start with "3.2-", but 3.2.1 with
	// "3.2.1-".
	if (VERSION_PATCH != 0) {
		text += "." + String::from_int(VERSION_PATCH);
	}
	EXPECT_EQ(String(version["string"]), text + "-" VERSION_STATUS " (" VERSION_BUILD ")");

	Dictionary donors = engine_donor_info();
	const Vector<String> lists = keys_of(donors);
	const char *const expected_lists[] = { "platinum_sponsors", "gold_sponsors", "silver_sponsors", "bronze_sponsors", "mini_sponsors", "gold_donors", "silver_donors", "bronze_donors" };
	ASSERT_EQ(lists.size(), 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(lists[i], expected_lists[i]);
		EXPECT_EQ(donors[lists[i]].get_type(), Variant::ARRAY);
	}
}

TEST(CoreBind, CopyrightRecord) {
	const Array info = engine_copyright_info();
	ASSERT_EQ(info.size(), 51);
	int parts = 0;
	for (int i = 0; i < info.size(); i++) {
		Dictionary component = info[i];
		// The sum over all components also catches a part lost or added inside one of them, which
		// the count of 51 would miss.
		parts += Array(component["parts"]).size();
	}
	EXPECT_EQ(parts, 57);

	Dictionary first = info[0];
	const Vector<String> keys = keys_of(first);
	ASSERT_EQ(keys.size(), 2);
	EXPECT_EQ(keys[0], "name");
	EXPECT_EQ(keys[1], "parts");
	Array first_parts = first["parts"];
	ASSERT_EQ(first_parts.size(), 1);
	Dictionary part = first_parts[0];
	const Vector<String> part_keys = keys_of(part);
	ASSERT_EQ(part_keys.size(), 3);
	EXPECT_EQ(part_keys[0], "files");
	EXPECT_EQ(part_keys[1], "copyright");
	EXPECT_EQ(part_keys[2], "license");
	Array files = part["files"];
	ASSERT_EQ(files.size(), 1);
	EXPECT_EQ(String(files[0]), "*");
	EXPECT_EQ(String(part["license"]), "Expat");
	EXPECT_EQ(Array(part["copyright"]).size(), 2);

	Dictionary logo = info[1];
	Dictionary logo_part = Array(logo["parts"])[0];
	EXPECT_EQ(Array(logo_part["files"]).size(), 4);
	EXPECT_EQ(String(logo_part["license"]), "CC-BY-4.0");
	EXPECT_EQ(String(Dictionary(info[50])["name"]), "Zstandard");

	// Each call builds new containers.
	Dictionary changed = info[0];
	changed["name"] = "changed";
	EXPECT_NE(String(Dictionary(engine_copyright_info()[0])["name"]), "changed");
}

TEST(CoreBind, EngineWrapper) {
	// The wrapper works on this engine, as the direct reads below show, so it has to exist before
	// the first call and outlive the wrapper.
	Engine engine;
	_Engine *wrapper = memnew(_Engine);
	EXPECT_EQ(_Engine::get_singleton(), wrapper);

	call(wrapper, "set_target_fps", -5);
	// Negative frame rates and jitter fixes read back as 0, while the time scale further down
	// keeps its negative value.
	EXPECT_EQ(int(call(wrapper, "get_target_fps")), 0);
	call(wrapper, "set_target_fps", 30);
	EXPECT_EQ(engine.get_target_fps(), 30);
	call(wrapper, "set_physics_jitter_fix", -1.0);
	EXPECT_DOUBLE_EQ(double(call(wrapper, "get_physics_jitter_fix")), 0.0);
	call(wrapper, "set_physics_jitter_fix", 0.25);
	EXPECT_DOUBLE_EQ(double(call(wrapper, "get_physics_jitter_fix")), 0.25);
	call(wrapper, "set_time_scale", -2.0);
	EXPECT_DOUBLE_EQ(double(call(wrapper, "get_time_scale")), -2.0);
	EXPECT_EQ(int(call(wrapper, "get_frames_drawn")), 0);
	EXPECT_EQ(int(call(wrapper, "get_idle_frames")), 0);
	EXPECT_FALSE(bool(call(wrapper, "is_in_physics_frame")));
	EXPECT_EQ(Dictionary(call(wrapper, "get_version_info")).size(), 9);
	EXPECT_EQ((Object *)call(wrapper, "get_main_loop"), nullptr);

	{
		QuietReports quiet;
		ReportCapture capture;
		call(wrapper, "set_iterations_per_second", -3);
		// Here the bad value is refused, not clamped: it gives one report and the rate stays at
		// 60.
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_EQ(int(call(wrapper, "get_iterations_per_second")), 60);
	}

	wrapper->set("editor_hint", true);
	// Setting the property by name has no effect; it still reads false.
	EXPECT_FALSE(bool(wrapper->get("editor_hint")));
	wrapper->set("iterations_per_second", 90);
	EXPECT_EQ(engine.get_iterations_per_second(), 90);
	wrapper->set("time_scale", 0.5);
	EXPECT_FLOAT_EQ(engine.get_time_scale(), 0.5f);
	memdelete(wrapper);
}

TEST(CoreBind, JSONAndParseResult) {
	_JSON *json = memnew(_JSON);
	EXPECT_EQ(_JSON::get_singleton(), json);
	Dictionary dict;
	dict["b"] = 1;
	dict["a"] = 2;
	// With the value alone: no indent and the keys in insertion order.
	EXPECT_EQ(String(call(json, "print", dict)), "{\"b\":1,\"a\":2}");
	memdelete(json);

	Ref<JSONParseResult> result;
	result.instance();
	EXPECT_EQ(result->get_error_line(), -1);
	EXPECT_EQ(result->get_error_string(), "");
	EXPECT_EQ(result->get_result().get_type(), Variant::NIL);
	// Writes by property name and reads through the getter, so both have to reach the same field.
	result->set("error_line", 7);
	EXPECT_EQ(result->get_error_line(), 7);
	result->set("result", "parsed");
	EXPECT_EQ(String(result->get("result")), "parsed");
}

TEST(CoreBind, ClassQueries) {
	_ClassDB *classdb = memnew(_ClassDB);
	Ref<JSONParseResult> record;
	record.instance();
	QuietReports quiet;
	ReportCapture capture;

	// Known and unknown classes both return an empty name here; only the report tells them apart.
	EXPECT_EQ(classdb->class_get_category("_ClassDB"), StringName());
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(classdb->class_get_category("NoSuchClass"), StringName());
	ASSERT_EQ(capture.count(), 1u);
	// The report quotes the condition as written in the source, so rewording that check in the
	// class database breaks this comparison.
	EXPECT_EQ(capture.last().error, "Condition \"!classes.has(p_node)\" is true. Returned: StringName()");
	EXPECT_EQ(capture.last().function, "get_category");
	EXPECT_EQ(capture.last().file, "core/class_db");

	EXPECT_EQ(classdb->class_set_property(record.ptr(), "error_line", 4), OK);
	EXPECT_EQ(int(classdb->class_get_property(record.ptr(), "error_line")), 4);
	EXPECT_EQ(classdb->class_set_property(record.ptr(), "no_such_property", 4), ERR_UNAVAILABLE);

	EXPECT_FALSE(classdb->class_has_integer_constant("JSONParseResult", "NOPE"));
	// Counted afresh, because the number of reports from the property and constant queries above
	// is not pinned down.
	const size_t before = capture.count();
	EXPECT_EQ(classdb->class_get_integer_constant("JSONParseResult", "NOPE"), 0);
	ASSERT_EQ(capture.count(), before + 1);
	EXPECT_EQ(capture.last().error, "Condition \"!found\" is true. Returned: 0");
	EXPECT_EQ(capture.last().file, "core/bind/core_bind");
	memdelete(classdb);
}

} // namespace
