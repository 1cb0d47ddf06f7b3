/*
 * Exercises calls, properties, metadata, reference counting and leak output on live objects.
 * CallTarget supplies native methods and property hooks, FakeScriptInstance stands in for a script
 * attached to an object, and FakeLanguage for a language that keeps data per object; each records
 * what it is told so tests can see which layer answered. Calls and property access try the
 * attached script first and then the class. Tests that alter global state, such as the print
 * handlers, the verbose flag or the language list, restore it before they end.
 */
#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/object.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A binder over a plain function, enough to file methods in the class
// database.
class FunctionBind : public MethodBind {
public:
	// A plain function pointer, so the lambdas passed in cannot capture; they receive the object
	// as their first parameter instead.
	typedef Variant (*Function)(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error);

private:
	String owner;
	Function function;

public:
	FunctionBind(const String &p_owner, Function p_function) :
			owner(p_owner), function(p_function) {}
	// The function pointer carries no class, so the owner is supplied as text.
	String get_owner_class() const override { return owner; }
	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		// Set before the function runs, so a failing function can overwrite it and an error left
		// over from an earlier call does not leak into this one.
		r_error.error = Variant::CallError::CALL_OK;
		return function(p_object, p_args, p_arg_count, r_error);
	}
};

// Offers native methods, registered properties and free-form "own_" properties side by side, so a
// test can tell which lookup step handled a name.
class CallTarget : public Object {
	OVCLASS(CallTarget, Object);

public:
	int value = 0;
	// -1 means "sum" has not run, which differs from 0, a run without arguments.
	int last_argument_count = -1;
	std::map<std::string, int> own_values;

	static void register_bindings() {
		bind("sum", [](Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &) -> Variant {
			CallTarget *self = static_cast<CallTarget *>(p_object);
			// Recorded before summing, so tests can see how many arguments arrived as well as
			// their total: sum(2, 3) stores 2 and returns 5.
			self->last_argument_count = p_arg_count;
			int64_t total = 0;
			for (int i = 0; i < p_arg_count; i++) {
				total += int64_t(*p_args[i]);
			}
			return total;
		});
		// Fails through r_error alone; turning that into a report is left to the caller, as callv
		// does.
		bind("fail", [](Object *, const Variant **, int, Variant::CallError &r_error) -> Variant {
			r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
			return Variant();
		});
		bind("set_value", [](Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) -> Variant {
			// FunctionBind forwards the arguments unchecked, so the count must be tested before
			// p_args[0] is read.
			if (p_arg_count != 1) {
				r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
				return Variant();
			}
			static_cast<CallTarget *>(p_object)->value = int(*p_args[0]);
			return Variant();
		});
		bind("get_value", [](Object *p_object, const Variant **, int, Variant::CallError &) -> Variant {
			return static_cast<CallTarget *>(p_object)->value;
		});
		ClassDB::add_property("CallTarget", PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		// Has no setter. The INTL usage is what brings its text into the translatable list.
		ClassDB::add_property("CallTarget", PropertyInfo(Variant::STRING, "caption", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT_INTL), "", "get_caption");
		bind("get_caption", [](Object *, const Variant **, int, Variant::CallError &) -> Variant {
			return "Hello";
		});
		// Shares the getter of "value" but names no setter, giving a property that can be read and
		// not written.
		ClassDB::add_property("CallTarget", PropertyInfo(Variant::INT, "read_only"), "", "get_value");
	}

protected:
	// Creates the binder and hands it to ClassDB without keeping a pointer. The empty vector means
	// the method has no default arguments.
	static void bind(const char *p_name, FunctionBind::Function p_function) {
		ClassDB::bind_methodfi(METHOD_FLAGS_DEFAULT, memnew(FunctionBind("CallTarget", p_function)), p_name, Vector<Variant>());
	}

	// Returning true claims the name and reports it as handled; false lets the name count as
	// unknown. "own_speed" is stored under its full name, prefix included.
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (String(p_name).begins_with("own_")) {
			own_values[std::string(String(p_name).to_narrow().char_ptr())] = int(p_value);
			return true;
		}
		return false;
	}
	// Needs no prefix test, since _set stores just prefixed names. find is used rather than
	// operator[], which would insert the missing name and could not be called in a const method.
	bool _get(const StringName &p_name, Variant &r_value) const {
		auto it = own_values.find(std::string(String(p_name).to_narrow().char_ptr()));
		if (it == own_values.end()) {
			return false;
		}
		r_value = it->second;
		return true;
	}
};

// Registers a property on its own level with accessors that exist one level up, so writing
// "derived_value" changes CallTarget::value.
class DerivedTarget : public CallTarget {
	OVCLASS(DerivedTarget, CallTarget);

public:
	static void register_bindings() {
		ClassDB::add_property("DerivedTarget", PropertyInfo(Variant::INT, "derived_value"), "set_value", "get_value");
	}
};

// Adds nothing to Reference; it gives the tests a counted class with its own name.
class CountedTarget : public Reference {
	OVCLASS(CountedTarget, Reference);
};

// A script instance that answers a few names and records what it is told.
class FakeScriptInstance : public ScriptInstance {
public:
	RefPtr script;
	Variant scripted_value = 7;
	// The answer given by refcount_decremented; false keeps the object alive when its count
	// reaches 0.
	bool allow_death = true;
	int increments = 0;
	int decrements = 0;
	std::vector<int> notifications;
	String text;

	// "value" is also a registered property of CallTarget, so claiming it here shows that the
	// script is asked first.
	bool set(const StringName &p_name, const Variant &p_value) override {
		if (p_name == StringName("scripted") || p_name == StringName("value")) {
			scripted_value = p_value;
			return true;
		}
		return false;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == StringName("scripted") || p_name == StringName("value")) {
			r_ret = scripted_value;
			return true;
		}
		return false;
	}
	void get_property_list(List<PropertyInfo> *p_properties) const override {
		p_properties->push_back(PropertyInfo(Variant::INT, "scripted"));
	}
	bool has_method(const StringName &p_method) const override { return p_method == StringName("script_method"); }
	// Three outcomes: "script_method" succeeds, "sum" fails on its arguments, and other names
	// report "method not found", the result that lets the caller go on to the class.
	Variant call(const StringName &p_method, const Variant **, int, Variant::CallError &r_error) override {
		if (p_method == StringName("script_method")) {
			r_error.error = Variant::CallError::CALL_OK;
			return "from script";
		}
		if (p_method == StringName("sum")) {
			// Fails on its arguments: this still hides the native method.
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}
	void call_multilevel(const StringName &, const Variant **, int) override {}
	void call_multilevel_reversed(const StringName &, const Variant **, int) override {}
	void notification(int p_notification) override { notifications.push_back(p_notification); }
	String to_string(bool *r_valid) override {
		// r_valid may be null. The text counts as valid once it has been filled in.
		if (r_valid) {
			*r_valid = !text.empty();
		}
		return text;
	}
	void refcount_incremented() override { increments++; }
	bool refcount_decremented() override {
		decrements++;
		return allow_death;
	}
	RefPtr get_script() const override { return script; }
};

TEST(ObjectCallTest, NativeMethodsThroughTheClassDatabase) {
	CallTarget *target = memnew(CallTarget);
	EXPECT_EQ(int64_t(target->call("sum", 2, 3)), 5);

	// Only the arguments before the first NIL are passed.
	EXPECT_EQ(int64_t(target->call("sum", 1, Variant(), 3)), 1);
	// From (1, NIL, 3) just the 1 arrives: the 3 after the gap is dropped, so the total is 1 and
	// the count is 1.
	EXPECT_EQ(target->last_argument_count, 1);
	target->call("sum");
	EXPECT_EQ(target->last_argument_count, 0);

	Variant::CallError error;
	Variant result = target->call("missing", nullptr, 0, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(result.get_type(), Variant::NIL);

	EXPECT_TRUE(target->has_method("sum"));
	// CallTarget does not bind "free"; Object answers for it by itself.
	EXPECT_TRUE(target->has_method("free"));
	EXPECT_FALSE(target->has_method("missing"));
	memdelete(target);
}

TEST(ObjectCallTest, CallvPassesTheArrayAndReportsFailures) {
	CallTarget *target = memnew(CallTarget);
	Array args;
	args.push_back(4);
	args.push_back(5);
	EXPECT_EQ(int64_t(target->callv("sum", args)), 9);
	target->callv("sum", Array());
	// The previous call left 2 here, so 0 proves that the empty array reached the method.
	EXPECT_EQ(target->last_argument_count, 0);
	{
		QuietReports quiet;
		ReportCapture capture;
		// callv has no error parameter to fill, so a failed call becomes one report and a NIL
		// result.
		EXPECT_EQ(target->callv("fail", Array()).get_type(), Variant::NIL);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Method failed. Returning: Variant()");
		EXPECT_EQ(capture.last().function, "callv");
		EXPECT_EQ(capture.last().file, "core/object.cpp");
	}
	memdelete(target);
}

TEST(ObjectCallTest, ScriptFacingCallChecksTheMethodName) {
	CallTarget *target = memnew(CallTarget);
	Variant::CallError error;
	target->call_from_script(nullptr, 0, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(error.argument, 0);

	const Variant number = 3;
	const Variant *bad[1] = { &number };
	target->call_from_script(bad, 1, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(error.argument, 0);
	EXPECT_EQ(error.expected, Variant::STRING);

	const Variant name = String("sum");
	// The first entry is the method name and the other two are forwarded: 3 + 3 gives 6.
	const Variant *good[3] = { &name, &number, &number };
	EXPECT_EQ(int64_t(target->call_from_script(good, 3, error)), 6);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	memdelete(target);
}

TEST(ObjectCallTest, FreeDeletesPlainObjectsOnly) {
	Variant::CallError error;
	Object *plain = memnew(Object);
	ObjectID id = plain->get_instance_id();
	// The object is destroyed during its own call. The error lives in the test's frame and the id
	// was taken beforehand, so both can still be used afterwards.
	plain->call(CoreStringNames::get_singleton()->free, nullptr, 0, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	plain = memnew(Object);
	id = plain->get_instance_id();
	// The reversed form leaves the object alone; the forward form below deletes it.
	plain->call_all_levels_reversed(CoreStringNames::get_singleton()->free, nullptr, 0);
	EXPECT_EQ(ObjectDB::get_instance(id), plain);
	plain->call_all_levels(CoreStringNames::get_singleton()->free, nullptr, 0);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	// A counted object stays with its holders.
	Ref<CountedTarget> counted;
	counted.instance();
	counted->call(CoreStringNames::get_singleton()->free, nullptr, 0, error);
	// Refused as an unknown method: deleting here would leave counted holding a dangling pointer.
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_TRUE(ObjectDB::instance_validate(counted.ptr()));
}

TEST(ObjectCallTest, ScriptAnswersBeforeTheClass) {
	CallTarget *target = memnew(CallTarget);
	FakeScriptInstance *instance = memnew(FakeScriptInstance);
	// The instance is handed over to the target, and the test deletes just the target. The same
	// pattern is used in the tests below.
	target->set_script_instance(instance);

	EXPECT_EQ(String(target->call("script_method")), String("from script"));
	EXPECT_TRUE(target->has_method("script_method"));
	// The script's argument failure hides the native method.
	Variant::CallError error;
	const Variant one = 1;
	const Variant *args[1] = { &one };
	EXPECT_EQ(target->call("sum", args, 1, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	// Still -1, so the native "sum" was not tried after the script's failure.
	EXPECT_EQ(target->last_argument_count, -1);
	// A method the script lacks falls through to the class.
	EXPECT_EQ(int64_t(target->call("get_value")), 0);

	// The script hears notifications after the class chain.
	target->notification(77, true);
	// Code 0 is absent because memnew sent it before the script instance was attached.
	EXPECT_EQ(instance->notifications, (std::vector<int>{ 77 }));

	instance->text = "custom";
	EXPECT_EQ(target->to_string(), String("custom"));
	memdelete(target);
}

TEST(ObjectPropertyTest, LookupOrder) {
	DerivedTarget *target = memnew(DerivedTarget);
	bool valid = false;
	target->set("value", 12, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(target->value, 12);
	EXPECT_EQ(int(target->get("value", &valid)), 12);
	EXPECT_TRUE(valid);
	// Registered by the derived class, setter inherited.
	target->set("derived_value", 13, &valid);
	EXPECT_TRUE(valid);
	// "derived_value" has no storage of its own: its inherited setter moves value from 12 to 13.
	EXPECT_EQ(target->value, 13);

	// No setter: handled, but not valid.
	target->set("read_only", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(target->value, 13);

	// The class levels' own hooks.
	target->set("own_speed", 4, &valid);
	EXPECT_TRUE(valid);
	// No property of this name is registered, so _set stored the 4 and _get finds it again.
	EXPECT_EQ(int(target->get("own_speed", &valid)), 4);
	EXPECT_TRUE(valid);

	// Unknown names: no report, NIL, not valid.
	{
		ReportCapture capture;
		EXPECT_EQ(target->get("nothing", &valid).get_type(), Variant::NIL);
		EXPECT_FALSE(valid);
		// Raised to true so that the false below must come from the failed write.
		valid = true;
		target->set("nothing", 1, &valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(capture.count(), 0u);
	}

	// A script property hides the registered one for reads and writes.
	FakeScriptInstance *instance = memnew(FakeScriptInstance);
	target->set_script_instance(instance);
	target->set("value", 99, &valid);
	// The 99 went into the script's scripted_value; the native member keeps its 13, and the read
	// below returns the script's 99.
	EXPECT_EQ(target->value, 13);
	EXPECT_EQ(int(target->get("value")), 99);
	memdelete(target);
}

TEST(ObjectPropertyTest, ScriptAndMetaNames) {
	Object *object = memnew(Object);
	bool valid = false;
	// No script is attached, yet the name is known: the read is valid and gives a Variant of
	// object type.
	Variant script = object->get("script", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(script.get_type(), Variant::OBJECT);

	object->set_meta("a", 1);
	// The returned dictionary shares its contents with the object, so adding "b" to it adds
	// metadata.
	Dictionary shared = object->get("__meta__");
	shared["b"] = 2;
	EXPECT_TRUE(object->has_meta("b"));

	Dictionary replacement;
	replacement["c"] = 3;
	object->set("__meta__", replacement, &valid);
	EXPECT_TRUE(valid);
	// Writing "__meta__" stores a copy, unlike reading it: a later change to replacement does not
	// reach the object. The old entries are replaced, not merged.
	replacement["d"] = 4;
	EXPECT_TRUE(object->has_meta("c"));
	EXPECT_FALSE(object->has_meta("d"));
	EXPECT_FALSE(object->has_meta("a"));

	// A value that is not a dictionary clears the metadata.
	object->set("__meta__", 5);
	EXPECT_FALSE(object->has_meta("c"));
	memdelete(object);
}

// Overwriting "b" changes its value from 1 to 3 but keeps its first place, so the names read b, a
// and are not sorted.
TEST(ObjectPropertyTest, MetadataKeepsInsertionOrder) {
	Object *object = memnew(Object);
	object->set_meta("b", 1);
	object->set_meta("a", 2);
	object->set_meta("b", 3);
	PoolStringArray names = object->get_meta_list_from_script();
	ASSERT_EQ(names.size(), 2);
	EXPECT_EQ(names[0], String("b"));
	EXPECT_EQ(names[1], String("a"));
	EXPECT_EQ(int(object->get_meta("b")), 3);

	// Storing NIL removes the entry instead of keeping an empty one.
	object->set_meta("b", Variant());
	EXPECT_FALSE(object->has_meta("b"));
	{
		QuietReports quiet;
		ReportCapture capture;
		EXPECT_EQ(object->get_meta("b").get_type(), Variant::NIL);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Condition \"!metadata.has(p_name)\" is true. Returned: Variant()");
		EXPECT_EQ(capture.last().function, "get_meta");
		EXPECT_EQ(capture.last().file, "core/object.cpp");
		object->remove_meta("b");
		// Reading a missing name reports, removing one does not, so the count stays at 1.
		EXPECT_EQ(capture.count(), 1u);
	}
	memdelete(object);
}

// Reduces a property list to its names in order. Class headings are entries of the list too, so
// they appear among the names.
std::vector<std::string> property_names(const Object *p_object, bool p_reversed) {
	List<PropertyInfo> list;
	p_object->get_property_list(&list, p_reversed);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		names.push_back(E->get().name.to_narrow().char_ptr());
	}
	return names;
}

TEST(ObjectPropertyTest, PropertyListAlongTheChain) {
	DerivedTarget *target = memnew(DerivedTarget);
	// A heading comes before the properties of its class. Reversing swaps the class blocks but
	// keeps the order inside them, and "script" stays last.
	EXPECT_EQ(property_names(target, false), (std::vector<std::string>{ "CallTarget", "value", "caption", "read_only", "DerivedTarget", "derived_value", "script" }));
	EXPECT_EQ(property_names(target, true), (std::vector<std::string>{ "DerivedTarget", "derived_value", "CallTarget", "value", "caption", "read_only", "script" }));

	target->set_meta("m", 1);
	List<PropertyInfo> list;
	target->get_property_list(&list);
	EXPECT_EQ(list.back()->get().name, String("__meta__"));
	EXPECT_EQ(list.back()->get().usage, 1048581u);
	EXPECT_EQ(list.back()->get().type, Variant::DICTIONARY);

	target->set_script_instance(memnew(FakeScriptInstance));
	std::vector<std::string> names = property_names(target, false);
	// Guards the size() - 2 index below, which would wrap around on a shorter list.
	ASSERT_GE(names.size(), 2u);
	EXPECT_EQ(names[names.size() - 2], "Script Variables");
	EXPECT_EQ(names.back(), "scripted");
	// The script's block closes the normal list and opens the reversed one.
	EXPECT_EQ(property_names(target, true)[0], "Script Variables");

	List<String> texts;
	target->list_translatable_texts(&texts);
	ASSERT_EQ(texts.size(), 1);
	EXPECT_EQ(texts.front()->get(), String("Hello"));
	memdelete(target);
}

// Collects printed lines for as long as it lives. The registered record is a member and its
// userdata points back to this object, so an instance must not be copied or moved while
// registered.
struct PrintCapture {
	std::vector<std::string> lines;
	PrintHandlerRecord record;
	PrintCapture() {
		record.printfunc = [](void *p_self, const String &p_string, bool) {
			static_cast<PrintCapture *>(p_self)->lines.push_back(p_string.to_narrow().char_ptr());
		};
		record.userdata = this;
		add_print_handler(&record);
	}
	// The handler list was given the record's address, so it must be removed before the record
	// goes away.
	~PrintCapture() { remove_print_handler(&record); }
};

TEST(ObjectRegistryTest, VerboseCleanupListsEveryLeak) {
	Object *leaked = memnew(Object);
	// The flag belongs to the shared OS object, so the old value is kept and put back after the
	// measured block.
	const bool was_verbose = OS::get_singleton()->is_stdout_verbose();
	OS::get_singleton()->set_stdout_verbose(true);
	{
		QuietReports quiet;
		ReportCapture capture;
		PrintCapture prints;
		ObjectDB::cleanup();
		EXPECT_EQ(capture.count(), 1u);
		// One leaked object gives one line, followed by the hint. With id 9 the first line would
		// be "Leaked instance: Object:9".
		ASSERT_EQ(prints.lines.size(), 2u);
		EXPECT_EQ(prints.lines[0], "Leaked instance: Object:" + std::to_string(leaked->get_instance_id()));
		// rfind with position 0 can match just at the start, which makes this a prefix test.
		EXPECT_EQ(prints.lines[1].rfind("Hint: Leaked instances typically happen", 0), 0u);
	}
	OS::get_singleton()->set_stdout_verbose(was_verbose);
	memdelete(leaked);
}

TEST(ReferenceScriptTest, ScriptHooksSeeCountChanges) {
	CountedTarget *object = memnew(CountedTarget);
	FakeScriptInstance *instance = memnew(FakeScriptInstance);
	object->set_script_instance(instance);
	const ObjectID id = object->get_instance_id();
	{
		Ref<CountedTarget> first(object);
		// init_ref of a fresh object passes through 2.
		EXPECT_EQ(instance->increments, 1);
		EXPECT_EQ(instance->decrements, 1);
		Ref<CountedTarget> second = first;
		EXPECT_EQ(instance->increments, 2);
		// Set before the block ends. second is destroyed first and first afterwards, bringing the
		// decrements from 1 to 3; the last one takes the count to 0, where the veto applies.
		instance->allow_death = false;
	}
	// The script vetoed: the object lives on at count 0.
	EXPECT_EQ(ObjectDB::get_instance(id), object);
	EXPECT_EQ(object->get_reference_count(), 0);
	EXPECT_EQ(instance->decrements, 3);
	// No Ref holds the object any more, so the vetoed object has to be deleted by hand.
	memdelete(object);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// A language that keeps data for objects in their binding slot.
class FakeLanguage : public ScriptLanguage {
public:
	int referenced = 0;
	int unreferenced = 0;
	std::vector<void *> freed;
	bool allow_death = true;

	// Just records the pointer. The data is the address of a local int in the test, so it must not
	// be freed.
	void free_instance_binding_data(void *p_data) override { freed.push_back(p_data); }
	void instance_binding_referenced(Object *) override { referenced++; }
	// The result is the language's consent to destroy the object once its count reaches 0.
	bool instance_binding_unreferenced(Object *) override {
		unreferenced++;
		return allow_death;
	}
};

TEST(ReferenceScriptTest, LanguageBindingsSeeCountsAndAreFreed) {
	FakeLanguage language;
	ScriptServer::register_language(&language);
	// The slot number used for the binding below is the language's index, so this language has to
	// be at 0.
	ASSERT_EQ(ScriptServer::get_language(0), &language);
	int binding_data = 0;

	Ref<CountedTarget> holder;
	holder.instance();
	// Set after holder took its reference, so that one is not counted; second, in the block below,
	// brings referenced to 1.
	holder->set_instance_binding(0, &binding_data);
	EXPECT_EQ(holder->get_instance_binding_count(), 1u);
	{
		Ref<CountedTarget> second = holder;
		EXPECT_EQ(language.referenced, 1);
		language.allow_death = false;
	}
	// The veto has no visible effect yet: holder still keeps the object at count 1.
	EXPECT_EQ(language.unreferenced, 1);
	// Dropping to 0 asks the language, which vetoes.
	CountedTarget *object = holder.ptr();
	holder.unref();
	EXPECT_EQ(language.unreferenced, 2);
	EXPECT_TRUE(ObjectDB::instance_validate(object));

	memdelete(object);
	// Deleting the object returns its binding data to the language, once.
	EXPECT_EQ(language.freed, (std::vector<void *>{ &binding_data }));
	// The language lives on this test's stack, so it has to leave the global list before the test
	// returns.
	ScriptServer::unregister_language(&language);
	EXPECT_EQ(ScriptServer::get_language_count(), 0);
}

TEST(ReferenceScriptTest, ReferenceListsItsOwnCategory) {
	Ref<CountedTarget> object;
	object.instance();
	// The list includes a heading for Reference itself, and CountedTarget gets one although it has
	// no properties.
	EXPECT_EQ(property_names(object.ptr(), false), (std::vector<std::string>{ "Reference", "CountedTarget", "script" }));
	EXPECT_EQ(property_names(object.ptr(), true), (std::vector<std::string>{ "CountedTarget", "Reference", "script" }));
	EXPECT_EQ(object->get_class(), String("CountedTarget"));
	EXPECT_TRUE(object->is_class("Reference"));
}

// Handles "position" purely through its hooks, with nothing registered in ClassDB. writes counts
// how often the whole vector was assigned.
class Mover : public Object {
	OVCLASS(Mover, Object);

public:
	Vector2 position;
	int writes = 0;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("position")) {
			position = p_value;
			writes++;
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_value) const {
		if (p_name == StringName("position")) {
			r_value = position;
			return true;
		}
		return false;
	}
};

// Builds an indexed path, such as position then x, from string literals.
Vector<StringName> path(std::initializer_list<const char *> p_names) {
	Vector<StringName> names;
	for (const char *name : p_names) {
		names.push_back(StringName(name));
	}
	return names;
}

TEST(ObjectPropertyTest, IndexedPathsReadAndWriteBack) {
	Mover *mover = memnew(Mover);
	mover->position = Vector2(1, 2);
	bool valid = false;
	mover->set_indexed(path({ "position", "x" }), 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(mover->position, Vector2(5, 2));
	// Writing x reads the vector (1, 2), changes it to (5, 2) and assigns it back whole, hence a
	// single write.
	EXPECT_EQ(mover->writes, 1);
	EXPECT_EQ(double(mover->get_indexed(path({ "position", "y" }), &valid)), 2.0);
	EXPECT_TRUE(valid);
	// The path with a leading colon and the one without, below, both lead to the position
	// property.
	EXPECT_EQ(double(mover->get_indexed_from_script(NodePath(":position:x"))), 5.0);
	mover->set_indexed_from_script(NodePath("position:y"), 7);
	EXPECT_EQ(mover->position, Vector2(5, 7));

	// One name is a plain set; no names do nothing.
	mover->set_indexed(path({ "position" }), Vector2(3, 4), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(mover->position, Vector2(3, 4));
	// An empty path names no property, so nothing is written and the flag turns false.
	mover->set_indexed(Vector<StringName>(), 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(mover->get_indexed(Vector<StringName>(), &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);

	// Unknown names anywhere on the path: nothing written, nothing reported.
	{
		ReportCapture capture;
		const int writes = mover->writes;
		mover->set_indexed(path({ "position", "nothing" }), 1, &valid);
		EXPECT_FALSE(valid);
		mover->set_indexed(path({ "nothing", "x" }), 1, &valid);
		EXPECT_FALSE(valid);
		// "position" can be read in the first case, but the unknown part must stop the write-back.
		// In the second case the first name already fails.
		EXPECT_EQ(mover->writes, writes);
		EXPECT_EQ(mover->get_indexed(path({ "nothing", "x" }), &valid).get_type(), Variant::NIL);
		EXPECT_FALSE(valid);
		EXPECT_EQ(capture.count(), 0u);
	}
	memdelete(mover);
}

} // namespace
