/*
 * Checks what a script adds to the object it is attached to, what the Script class offers to
 * callers by name, and how ScriptServer keeps languages and global class names. Attaching a
 * FakeScript makes it build a FakeInstance, and the two record what reaches them, so a test can
 * see whether a call went through the script. ScriptSink counts emitted signals. The ScriptServer
 * tables are shared by the whole process, so tests that fill them also empty them again.
 */
#include "core/script_language.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FakeScript;

// Keeps two properties: "stored" (saved) and "shown" (not saved); answers
// the method "greet".
class FakeInstance : public ScriptInstance {
public:
	RefPtr script;
	Object *owner = nullptr;
	int stored = 1;
	// When false, "stored" is still listed but get refuses it, which is the case the property
	// state has to skip.
	bool answer_stored = true;
	std::vector<std::string> calls;

	bool set(const StringName &, const Variant &) override { return false; }
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == "stored" && answer_stored) {
			r_ret = stored;
			return true;
		}
		if (p_name == "shown") {
			r_ret = 2;
			return true;
		}
		return false;
	}
	void get_property_list(List<PropertyInfo> *p_properties) const override {
		p_properties->push_back(PropertyInfo(Variant::INT, "stored"));
		// Editor usage alone lacks the storage flag, so the property state leaves this one out
		// even though get answers it.
		p_properties->push_back(PropertyInfo(Variant::INT, "shown", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_EDITOR));
	}
	void get_method_list(List<MethodDescriptor> *p_methods) const override { p_methods->push_back(MethodDescriptor("greet")); }
	bool has_method(const StringName &p_method) const override { return p_method == "greet"; }
	Variant call(const StringName &p_method, const Variant **, int, Variant::CallError &r_error) override {
		// Logged before the name is checked, so calls to unknown methods show up too.
		calls.push_back(String(p_method).to_narrow().char_ptr());
		if (p_method == "greet") {
			r_error.error = Variant::CallError::CALL_OK;
			return "hello";
		}
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}
	void notification(int) override {}
	RefPtr get_script() const override { return script; }
};

class FakeScript : public Script {
	OVCLASS(FakeScript, Script);

public:
	bool instanceable = true;
	int created = 0;
	// For inspection by the tests; the script does not delete it. The pointer is stale once the
	// object has dropped the instance.
	FakeInstance *last_instance = nullptr;

	bool can_instance() const override { return instanceable; }
	Ref<Script> get_base_script() const override { return Ref<Script>(); }
	StringName get_instance_base_type() const override { return "Object"; }
	ScriptInstance *instance_create(Object *p_this) override {
		created++;
		last_instance = memnew(FakeInstance);
		last_instance->owner = p_this;
		// Going through Ref makes the instance hold a counted reference to its script.
		last_instance->script = Ref<Script>(this).get_ref_ptr();
		return last_instance;
	}
	bool instance_has(const Object *) const override { return false; }
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &) override {}
	Error reload(bool) override { return OK; }
	bool is_tool() const override { return false; }
	bool has_script_signal(const StringName &p_signal) const override { return p_signal == "scripted"; }
	void get_script_signal_list(List<MethodDescriptor> *r_signals) const override { r_signals->push_back(MethodDescriptor("scripted")); }
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override {
		if (p_property == "stored") {
			// Differs from the instance's initial 1, so a script default cannot be mistaken for a
			// live value.
			r_value = 10;
			return true;
		}
		return false;
	}
	void get_script_method_list(List<MethodDescriptor> *p_list) const override { p_list->push_back(MethodDescriptor("greet")); }
	void get_script_property_list(List<PropertyInfo> *p_list) const override { p_list->push_back(PropertyInfo(Variant::INT, "stored")); }
	void get_constants(Map<StringName, Variant> *p_constants) override { (*p_constants)["LIMIT"] = 3; }
};

class ScriptSink : public Object {
	OVCLASS(ScriptSink, Object);

public:
	int hits = 0;
	void hit() { hits++; }
	// Signals are connected by method name, so hit has to be bound before "hit" can be used as a
	// target.
	static void register_bindings() { ClassDB::bind_native_method("hit", &ScriptSink::hit); }
};

TEST(ScriptTest, AttachingAnInstanceableScriptCreatesItsInstance) {
	Ref<FakeScript> script;
	script.instance();
	Object *object = memnew(Object);
	ScriptSink *sink = memnew(ScriptSink);
	// Connected before the first script is set, so that change is counted as well.
	ASSERT_EQ(object->connect("script_changed", sink, "hit"), OK);

	object->set_script(script.get_ref_ptr());
	EXPECT_EQ(script->created, 1);
	ASSERT_NE(object->get_script_instance(), nullptr);
	EXPECT_EQ(script->last_instance->owner, object);
	EXPECT_EQ(sink->hits, 1);
	// Calls reach the instance.
	EXPECT_EQ(String(object->call("greet")), "hello");
	EXPECT_TRUE(object->has_method("greet"));
	// The script's methods come at the end of the list, so "greet" has to be the last entry.
	const Array methods = object->get_method_list_from_script();
	Dictionary last = methods[methods.size() - 1];
	EXPECT_EQ(String(last["name"]), "greet");

	// The same script again changes nothing.
	object->set_script(script.get_ref_ptr());
	EXPECT_EQ(script->created, 1);
	EXPECT_EQ(sink->hits, 1);

	// A script that cannot be instanced leaves the object without instance.
	Ref<FakeScript> idle;
	idle.instance();
	idle->instanceable = false;
	// Swapping scripts drops the old instance. can_instance answers false, so instance_create is
	// not called, yet the change is still announced.
	object->set_script(idle.get_ref_ptr());
	EXPECT_EQ(object->get_script_instance(), nullptr);
	EXPECT_EQ(idle->created, 0);
	EXPECT_EQ(sink->hits, 2);

	// An empty reference detaches the script, which also counts as a change.
	object->set_script(RefPtr());
	EXPECT_EQ(sink->hits, 3);
	memdelete(object);
	memdelete(sink);
}

TEST(ScriptTest, ScriptSignalsCountAsTheObjectsSignals) {
	Ref<FakeScript> script;
	script.instance();
	Object *object = memnew(Object);
	ScriptSink *sink = memnew(ScriptSink);
	object->set_script(script.get_ref_ptr());
	EXPECT_TRUE(object->has_signal("scripted"));
	// User signals are those added to the object itself; one declared by its script does not
	// count.
	EXPECT_FALSE(object->has_user_signal("scripted"));

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_FALSE(object->is_connected("scripted", sink, "hit"));
	// Nothing has been connected yet, so there is no connection to remove and the call is
	// reported, even though the script declares the signal.
	object->disconnect("scripted", sink, "hit");
	EXPECT_EQ(capture.last().error, "Condition \"signal_is_valid\" is true.");
	// Baseline for the check after the second emit: from here on, connecting, emitting and
	// disconnecting must not add a report.
	const size_t reports = capture.count();

	ASSERT_EQ(object->connect("scripted", sink, "hit"), OK);
	EXPECT_EQ(object->emit_signal("scripted"), OK);
	EXPECT_EQ(sink->hits, 1);
	object->disconnect("scripted", sink, "hit");
	// A script signal keeps its record: emitting finds nothing to call.
	EXPECT_EQ(object->emit_signal("scripted"), OK);
	EXPECT_EQ(capture.count(), reports);

	// The script's signals are listed first.
	List<MethodDescriptor> signals;
	object->get_signal_list(&signals);
	// One signal from the script and the object's own "script_changed".
	ASSERT_EQ(signals.size(), 2);
	EXPECT_EQ(signals.front()->get().name, "scripted");
	EXPECT_EQ(signals.back()->get().name, "script_changed");
	memdelete(object);
	memdelete(sink);
}

TEST(ScriptTest, ScriptFacingMethods) {
	Ref<FakeScript> script;
	script.instance();
	Variant::CallError error;
	// These calls go by name through the bindings, not straight to the C++ overrides, so they
	// check the bound names and the conversion of lists and maps to Array and Dictionary.
	const Dictionary constants = script->call("get_script_constant_map");
	ASSERT_EQ(constants.size(), 1);
	// The script fills a map keyed by StringName, but the dictionary handed out has plain string
	// keys.
	EXPECT_EQ(constants.keys()[0].get_type(), Variant::STRING);
	EXPECT_EQ(int(constants.get_valid("LIMIT")), 3);

	const Variant stored = "stored";
	const Variant other = "other";
	const Variant *args[1] = { &stored };
	EXPECT_EQ(int(script->call("get_property_default_value", args, 1, error)), 10);
	// The argument array is reused with another name. A property without a default gives a nil
	// value.
	args[0] = &other;
	EXPECT_EQ(script->call("get_property_default_value", args, 1, error).get_type(), Variant::NIL);

	const Array signals = script->call("get_script_signal_list");
	ASSERT_EQ(signals.size(), 1);
	EXPECT_EQ(String(Dictionary(signals[0])["name"]), "scripted");
	const Array properties = script->call("get_script_property_list");
	EXPECT_EQ(properties.size(), 1);
	const Array methods = script->call("get_script_method_list");
	EXPECT_EQ(methods.size(), 1);
	EXPECT_FALSE(bool(script->call("is_tool")));
	EXPECT_EQ(String(script->call("get_instance_base_type")), "Object");
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("Script"), StringName("Resource"));
	// The single parameter of reload has a default, so callers by name may leave it out.
	EXPECT_EQ(ClassDB::get_method("Script", "reload")->get_default_count(), 1);

	// "source_code" is neither stored nor shown.
	List<PropertyInfo> declared;
	// The last argument keeps inherited properties out of the list.
	ClassDB::get_property_list("Script", &declared, true);
	ASSERT_EQ(declared.size(), 1);
	EXPECT_EQ(declared.front()->get().name, "source_code");
	EXPECT_EQ(declared.front()->get().usage, 0u);
}

TEST(ScriptTest, PropertyStateKeepsStoredPropertiesTheInstanceAnswers) {
	// Lives on the stack with no owner and no script: collecting the state needs just the property
	// list and get.
	FakeInstance instance;
	List<ScriptInstance::PropertyState> state;
	instance.get_property_state(state);
	ASSERT_EQ(state.size(), 1);
	EXPECT_EQ(state.front()->get().name, StringName("stored"));
	EXPECT_EQ(int(state.front()->get().value), 1);

	instance.answer_stored = false;
	state.clear();
	instance.get_property_state(state);
	EXPECT_EQ(state.size(), 0);

	// The default multilevel calls are one quiet call each.
	QuietReports quiet;
	ReportCapture capture;
	// The instance answers "missing" with a method-not-found error, and the multilevel call must
	// swallow it without a report.
	instance.call_multilevel("missing", nullptr, 0);
	instance.call_multilevel_reversed("greet", nullptr, 0);
	EXPECT_EQ(instance.calls, (std::vector<std::string>{ "missing", "greet" }));
	EXPECT_EQ(capture.count(), 0u);
}

// Supplies the overrides needed to create an object; the registry test compares languages by
// address alone.
class NullLanguage : public ScriptLanguage {
public:
	void free_instance_binding_data(void *) override {}
	void instance_binding_referenced(Object *) override {}
	bool instance_binding_unreferenced(Object *) override { return true; }
};

TEST(ScriptServerTest, LanguageRegistry) {
	// One more than the registry can hold, so the last registration must be refused. The count
	// below also relies on the registry being empty at the start, which other tests ensure by
	// unregistering their languages.
	NullLanguage languages[ScriptServer::MAX_LANGUAGES + 1];
	for (int i = 0; i < ScriptServer::MAX_LANGUAGES; i++) {
		ScriptServer::register_language(&languages[i]);
	}
	QuietReports quiet;
	ReportCapture capture;
	ScriptServer::register_language(&languages[ScriptServer::MAX_LANGUAGES]);
	EXPECT_EQ(capture.last().error, "Condition \"_language_count >= MAX_LANGUAGES\" is true.");
	EXPECT_EQ(capture.last().file, "core/script_language");
	EXPECT_EQ(ScriptServer::get_language_count(), ScriptServer::MAX_LANGUAGES);
	// Goes from the back, so each removal takes the last entry and languages 0, 1 and 2 keep their
	// places.
	for (int i = ScriptServer::MAX_LANGUAGES - 1; i >= 3; i--) {
		ScriptServer::unregister_language(&languages[i]);
	}
	ASSERT_EQ(ScriptServer::get_language_count(), 3);

	// Removing the first moves the last into its place.
	ScriptServer::unregister_language(&languages[0]);
	EXPECT_EQ(ScriptServer::get_language(0), &languages[2]);
	EXPECT_EQ(ScriptServer::get_language(1), &languages[1]);
	// Unknown languages are ignored silently.
	const size_t reports = capture.count();
	ScriptServer::unregister_language(&languages[0]);
	EXPECT_EQ(capture.count(), reports);

	// One index below the range and one equal to the count, the first that is too high.
	for (int index : { -1, 2 }) {
		EXPECT_EQ(ScriptServer::get_language(index), nullptr);
		EXPECT_EQ(capture.last().error, "Index p_idx = " + std::to_string(index) + " is out of bounds (_language_count = 2).");
		EXPECT_EQ(capture.last().function, "get_language");
	}
	// The registry keeps bare pointers into the local array, so it has to be emptied before the
	// array goes out of scope.
	ScriptServer::unregister_language(&languages[1]);
	ScriptServer::unregister_language(&languages[2]);
	EXPECT_EQ(ScriptServer::get_language_count(), 0);
}

TEST(ScriptServerTest, GlobalClasses) {
	// Starts from an empty table, so names left by other code cannot affect the lookups.
	ScriptServer::global_classes_clear();
	ScriptServer::add_global_class("Enemy", "Node", "OVScript", "res://enemy.ovs");
	ScriptServer::add_global_class("Boss", "Enemy", "OVScript", "res://boss.ovs");
	// The base is not checked for existence. The walk to the native base stops at the first name
	// that is not a global class: Boss, Enemy, Node for the second entry, and Missing for this
	// one.
	ScriptServer::add_global_class("Odd", "Missing", "OVScript", "res://odd.ovs");
	EXPECT_TRUE(ScriptServer::is_global_class("Boss"));
	EXPECT_FALSE(ScriptServer::is_global_class("Node"));
	EXPECT_EQ(ScriptServer::get_global_class_path("Boss"), "res://boss.ovs");
	EXPECT_EQ(ScriptServer::get_global_class_native_base("Boss"), StringName("Node"));
	EXPECT_EQ(ScriptServer::get_global_class_native_base("Enemy"), StringName("Node"));
	EXPECT_EQ(ScriptServer::get_global_class_native_base("Odd"), StringName("Missing"));

	QuietReports quiet;
	ReportCapture capture;
	const char *refused = "Condition \"p_class == p_base || (global_classes.has(p_base) && get_global_class_native_base(p_base) == p_class)\" is true.";
	ScriptServer::add_global_class("Self", "Self", "OVScript", "res://self.ovs");
	EXPECT_EQ(capture.last().error, refused);
	EXPECT_FALSE(ScriptServer::is_global_class("Self"));
	// Boss resolves through Enemy to Node, so making Node extend Boss would close a loop. This is
	// the second half of the condition; "Self" above hit the first.
	ScriptServer::add_global_class("Node", "Boss", "OVScript", "res://loop.ovs");
	EXPECT_EQ(capture.last().error, refused);

	EXPECT_EQ(ScriptServer::get_global_class_path("Nobody"), "");
	EXPECT_EQ(capture.last().error, "Condition \"!global_classes.has(p_class)\" is true. Returned: String()");
	EXPECT_EQ(ScriptServer::get_global_class_native_base("Nobody"), StringName());
	EXPECT_EQ(capture.last().function, "get_global_class_native_base");

	// A replaced entry closing a cycle does not hang the walk.
	ScriptServer::add_global_class("Enemy", "Boss", "OVScript", "res://enemy.ovs");
	// The result is not compared; the test passes this point if the call returns.
	ScriptServer::get_global_class_native_base("Boss");
	ScriptServer::global_classes_clear();
	EXPECT_FALSE(ScriptServer::is_global_class("Boss"));
}

} // namespace
