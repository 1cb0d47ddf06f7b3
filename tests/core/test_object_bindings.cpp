/*
 * Checks what the class database holds for Object and for a small hierarchy, and that calls made
 * by name reach the bound methods with their defaults filled in. The OB classes file methods,
 * properties and a signal through register_bindings; the tests then read them back through ClassDB
 * or use them through Object::call. Registrations outlive a single test, so a test that changes
 * shared state, such as disabling a class, has to put it back. Expected list sizes are sums over
 * the levels of the chain, so adding a binding changes several totals.
 */
#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/method_bind_ext.inc"
#include "core/object.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Base level with three methods, one property over two of them, and a signal. last_notification
// keeps the latest code received, so it already holds 0 after memnew, which sends the
// postinitialize notification.
class OBBase : public Object {
	OVCLASS(OBBase, Object);

public:
	int last_notification = -1;
	int value = 0;

	void ping() {}
	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }

	static void register_bindings() {
		ClassDB::bind_native_method("ping", &OBBase::ping);
		ClassDB::bind_native_method("set_value", &OBBase::set_value);
		ClassDB::bind_native_method("get_value", &OBBase::get_value);
		// The property names its accessors as text, so reads and writes by name end in get_value
		// and set_value.
		ClassDB::add_property("OBBase", PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ClassDB::add_signal("OBBase", MethodDescriptor("poked"));
	}

protected:
	void _notification(int p_what) { last_notification = p_what; }
};

// Binds "ping" a second time and adds a property whose accessors are inherited, so lookups have to
// climb to OBBase for them.
class OBDerived : public OBBase {
	OVCLASS(OBDerived, OBBase);

public:
	// Hides the base's function rather than overriding it. Without this declaration
	// &OBDerived::ping would have the type void (OBBase::*)(), naming the base's member.
	void ping() {}

	static void register_bindings() {
		ClassDB::bind_native_method("ping", &OBDerived::ping);
		ClassDB::add_property("OBDerived", PropertyInfo(Variant::INT, "alias"), "set_value", "get_value");
	}
};

// Has one method of its own, so switching the class off and on shows as a difference of one in its
// method list.
class OBOff : public OBBase {
	OVCLASS(OBOff, OBBase);

public:
	void pong() {}

	static void register_bindings() { ClassDB::bind_native_method("pong", &OBOff::pong); }
};

// Looked up by name, so the order here is free. A method added to or taken from Object must be
// matched here and in the literal 40s below.
const char *const OBJECT_METHODS[] = {
	"get_class", "is_class", "set", "get", "set_indexed", "get_indexed", "get_property_list", "get_method_list",
	"notification", "to_string", "get_instance_id", "set_script", "get_script", "set_meta", "remove_meta", "get_meta",
	"has_meta", "get_meta_list", "add_user_signal", "has_user_signal", "emit_signal", "call", "call_deferred",
	"set_deferred", "callv", "has_method", "has_signal", "get_signal_list", "get_signal_connection_list",
	"get_incoming_connections", "connect", "disconnect", "is_connected", "set_block_signals", "is_blocking_signals",
	"property_list_changed_notify", "set_message_translation", "can_translate_messages", "tr", "is_queued_for_deletion"
};

TEST(ObjectBindingsTest, ObjectRegistersItsScriptInterface) {
	// No object has been created in this test yet, so registration is started by hand before the
	// queries.
	Object::init_class_once();
	EXPECT_TRUE(ClassDB::class_exists("Object"));
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("Object"), StringName());
	EXPECT_EQ(sizeof(OBJECT_METHODS) / sizeof(OBJECT_METHODS[0]), 40u);
	for (const char *name : OBJECT_METHODS) {
		MethodBind *bind = ClassDB::get_method("Object", name);
		// Stops here on a missing name, because the next line dereferences bind.
		ASSERT_NE(bind, nullptr) << name;
		EXPECT_EQ(bind->get_method_flags(), uint32_t(METHOD_FLAGS_DEFAULT)) << name;
	}
	List<MethodDescriptor> own;
	ClassDB::get_method_list("Object", &own, true);
	// The lookups above catch a missing name; this count catches an extra one.
	EXPECT_EQ(own.size(), 40);

	// arguments counts declared parameters, including those with defaults: "connect" has 5,
	// although 3 are enough for a call. For the vararg methods it counts just the leading fixed
	// name, hence 1.
	struct Expect {
		const char *name;
		int arguments;
		bool returns;
	};
	const Expect shapes[] = {
		{ "get_class", 0, true }, { "set", 2, false }, { "notification", 2, false }, { "to_string", 0, true },
		{ "get_meta", 1, true }, { "connect", 5, true }, { "is_connected", 3, true }, { "tr", 1, true },
		{ "emit_signal", 1, true }, { "call", 1, true }, { "call_deferred", 1, true }
	};
	for (const Expect &e : shapes) {
		MethodBind *bind = ClassDB::get_method("Object", e.name);
		EXPECT_EQ(bind->get_argument_count(), e.arguments) << e.name;
		EXPECT_EQ(bind->has_return(), e.returns) << e.name;
	}
	EXPECT_TRUE(ClassDB::get_method("Object", "emit_signal")->is_vararg());
	// 5 declared minus 2 defaulted leaves signal, target and method as the required arguments.
	EXPECT_EQ(ClassDB::get_method("Object", "connect")->get_default_count(), 2);

	EXPECT_TRUE(ClassDB::has_signal("Object", "script_changed"));
	struct Constant {
		const char *name;
		int value;
	};
	const Constant constants[] = {
		{ "NOTIFICATION_POSTINITIALIZE", 0 }, { "NOTIFICATION_PREDELETE", 1 }, { "CONNECT_DEFERRED", 1 },
		{ "CONNECT_PERSIST", 2 }, { "CONNECT_ONESHOT", 4 }, { "CONNECT_REFERENCE_COUNTED", 8 }
	};
	for (const Constant &c : constants) {
		// Reset for each constant. A returned 0 alone would not prove that
		// NOTIFICATION_POSTINITIALIZE was found, so the flag is checked as well.
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("Object", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found) << c.name;
	}
	EXPECT_EQ(ClassDB::get_enum_constants("Object", StringName()), nullptr);
}

// Calls go through the form that takes an array of Variant pointers. The arrays point at locals,
// which must stay alive until the call returns.
TEST(ObjectBindingsTest, ScriptCallsUseTheDefaults) {
	OBBase *object = memnew(OBBase);
	OBBase *target = memnew(OBBase);
	Variant::CallError error;

	// "notification" with one argument: not reversed.
	const Variant what = 42;
	const Variant *one[1] = { &what };
	object->call("notification", one, 1, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(object->last_notification, 42);

	// "connect" with three arguments: no binds, flags 0.
	const Variant signal = "poked";
	const Variant to = target;
	const Variant method = "ping";
	const Variant *three[3] = { &signal, &to, &method };
	// The error code comes back wrapped in a Variant, so both sides are compared as integers.
	EXPECT_EQ(int(object->call("connect", three, 3, error)), int(OK));
	EXPECT_TRUE(object->is_connected("poked", target, "ping"));
	List<Connection> made;
	object->get_signal_connection_list("poked", &made);
	ASSERT_EQ(made.size(), 1);
	EXPECT_EQ(made.front()->get().flags, 0u);
	EXPECT_EQ(made.front()->get().binds.size(), 0);
	// The same three pointers serve "connect", "is_connected" and "disconnect", which take signal,
	// target and method in that order.
	EXPECT_TRUE(bool(object->call("is_connected", three, 3, error)));
	object->call("disconnect", three, 3, error);
	EXPECT_FALSE(object->is_connected("poked", target, "ping"));

	// "add_user_signal" with one argument declares a signal without arguments.
	const Variant name = "custom";
	const Variant *named[1] = { &name };
	object->call("add_user_signal", named, 1, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(bool(object->call("has_user_signal", named, 1, error)));
	EXPECT_TRUE(bool(object->call("has_signal", named, 1, error)));

	// "emit_signal" through the binder.
	Vector<Variant> binds;
	// The signal is emitted without arguments of its own, so the bound 5 becomes the single
	// argument of set_value.
	binds.push_back(5);
	ASSERT_EQ(object->connect("custom", target, "set_value", binds), OK);
	// The first argument names the signal; a count of 1 therefore means nothing is left to pass on
	// to the receivers.
	object->call("emit_signal", named, 1, error);
	EXPECT_EQ(target->value, 5);

	// "set" and "get" take text names.
	const Variant property = "value";
	const Variant seven = 7;
	const Variant *set_args[2] = { &property, &seven };
	object->call("set", set_args, 2, error);
	const Variant *get_args[1] = { &property };
	// The write went through set_value and this read through get_value, so 7 makes the full round
	// trip.
	EXPECT_EQ(int(object->call("get", get_args, 1, error)), 7);

	memdelete(object);
	memdelete(target);
}

// Both forms take the method name as argument 0. With no arguments they answer "too few"; with the
// number 3 they answer "invalid", expecting a string. The failure travels in CallError, and the
// report count must stay 0.
TEST(ObjectBindingsTest, CallFormsCheckTheirFirstArgumentQuietly) {
	// Created for "call_deferred" and released after the object.
	MessageQueue *queue = memnew(MessageQueue);
	Object *object = memnew(Object);
	QuietReports quiet;
	ReportCapture capture;
	const Variant number = 3;
	const Variant *bad[1] = { &number };
	for (const char *name : { "call", "call_deferred" }) {
		Variant::CallError error;
		EXPECT_EQ(object->call(name, nullptr, 0, error).get_type(), Variant::NIL);
		EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS) << name;
		EXPECT_EQ(error.argument, 0);
		EXPECT_EQ(object->call(name, bad, 1, error).get_type(), Variant::NIL);
		EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) << name;
		EXPECT_EQ(error.argument, 0);
		EXPECT_EQ(error.expected, Variant::STRING);
	}
	EXPECT_EQ(capture.count(), 0u);
	memdelete(object);
	memdelete(queue);
}

TEST(ObjectBindingsTest, MethodListsFollowTheClassChain) {
	ClassDB::register_class<OBBase>();
	ClassDB::register_class<OBDerived>();
	ClassDB::register_class<OBOff>();
	QuietReports quiet;
	ReportCapture capture;

	List<MethodDescriptor> none;
	// An unknown class leaves the list empty and raises no report.
	ClassDB::get_method_list("OBNowhere", &none);
	EXPECT_EQ(none.size(), 0);
	EXPECT_EQ(capture.count(), 0u);

	List<MethodDescriptor> all;
	ClassDB::get_method_list("OBDerived", &all);
	// The derived "ping" first, then the base's three, then Object's.
	ASSERT_EQ(all.size(), 1 + 3 + 40);
	// A rebound name is kept at both levels, so the list holds two entries called "ping", the
	// nearest level first.
	EXPECT_EQ(all.front()->get().name, "ping");
	int pings = 0;
	for (const List<MethodDescriptor>::Element *E = all.front(); E; E = E->next()) {
		pings += E->get().name == "ping";
		// Holds even for "set_value", which takes an int: these entries carry a name and default
		// details, not the bound signature.
		EXPECT_EQ(E->get().arguments.size(), 0);
		EXPECT_EQ(E->get().flags, uint32_t(METHOD_FLAG_NORMAL));
		EXPECT_EQ(E->get().return_value.type, Variant::NIL);
		EXPECT_EQ(E->get().return_value.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	}
	EXPECT_EQ(pings, 2);

	// A disabled class adds nothing of its own; its ancestors still do.
	ClassDB::set_class_enabled("OBOff", false);
	List<MethodDescriptor> off;
	ClassDB::get_method_list("OBOff", &off);
	// 43 instead of 44: "pong" is left out while the levels above still contribute.
	EXPECT_EQ(off.size(), 3 + 40);
	// The flag lives in the shared class database, so it must be restored; the list of size 1
	// below depends on it too.
	ClassDB::set_class_enabled("OBOff", true);
	off.clear();
	ClassDB::get_method_list("OBOff", &off, true);
	EXPECT_EQ(off.size(), 1);

	// The script form is the class's list as dictionaries.
	OBDerived *object = memnew(OBDerived);
	const Array listed = object->get_method_list_from_script();
	EXPECT_EQ(listed.size(), 44);
	Dictionary first = listed[0];
	EXPECT_EQ(String(first["name"]), "ping");
	memdelete(object);
}

TEST(ObjectBindingsTest, PropertyListsAndVirtualMethods) {
	ClassDB::register_class<OBBase>();
	ClassDB::register_class<OBDerived>();
	List<PropertyInfo> own;
	ClassDB::get_property_list("OBDerived", &own, true);
	ASSERT_EQ(own.size(), 1);
	List<PropertyInfo> all;
	ClassDB::get_property_list("OBDerived", &all);
	ASSERT_EQ(all.size(), 2);
	// ClassDB walks from the derived class upwards, so "alias" precedes the inherited "value".
	EXPECT_EQ(all.front()->get().name, "alias");
	EXPECT_EQ(all.back()->get().name, "value");
	List<PropertyInfo> none;
	ClassDB::get_property_list("OBNowhere", &none);
	EXPECT_EQ(none.size(), 0);

	// An object's list has every level once, base first.
	OBDerived *object = memnew(OBDerived);
	const Array properties = object->get_property_list_from_script();
	int values = 0;
	for (int i = 0; i < properties.size(); i++) {
		Dictionary entry = properties[i];
		// The comparison adds 1 or 0. A level visited twice would make the total 2.
		values += String(entry["name"]) == "value";
	}
	EXPECT_EQ(values, 1);
	memdelete(object);

	QuietReports quiet;
	ReportCapture capture;
	// A known class accepts the virtual method silently; the unknown one below is refused with a
	// report.
	ClassDB::add_virtual_method("OBBase", MethodDescriptor("_hook"));
	EXPECT_EQ(capture.count(), 0u);
	ClassDB::add_virtual_method("OBNowhere", MethodDescriptor("_hook"));
	EXPECT_EQ(capture.last().error, "Condition \"!classes.has(p_class)\" is true.");
	EXPECT_EQ(capture.last().function, "add_virtual_method");

	const MethodDescriptor four("f", PropertyInfo(Variant::INT, "a"), PropertyInfo(Variant::REAL, "b"), PropertyInfo(Variant::STRING, "c"), PropertyInfo(Variant::BOOL, "d"));
	EXPECT_EQ(four.return_value.type, Variant::NIL);
	EXPECT_EQ(four.flags, 1u);
	ASSERT_EQ(four.arguments.size(), 4);
	EXPECT_EQ(four.arguments.back()->get().name, "d");
	// A leading type is the return type, not a parameter, so this has two arguments and returns
	// INT. The form above starts with the name and returns NIL.
	const MethodDescriptor typed(Variant::INT, "g", PropertyInfo(Variant::INT, "a"), PropertyInfo(Variant::INT, "b"));
	EXPECT_EQ(typed.return_value.type, Variant::INT);
	EXPECT_EQ(typed.arguments.size(), 2);
}

} // namespace

namespace {

// Repeated initialisation must neither grow the method list nor raise a report. It also covers
// keyed access on a plain Object, which fails through the flag.
TEST(ObjectBindingsTest, RegistrationRunsOnceAndKeyedAccessDefaultsToNothing) {
	Reference::init_class_once();
	List<MethodDescriptor> before;
	ClassDB::get_method_list("Reference", &before, true);
	QuietReports quiet;
	ReportCapture capture;
	Reference::init_class_once();
	Object::init_class_once();
	EXPECT_EQ(capture.count(), 0u);
	List<MethodDescriptor> after;
	ClassDB::get_method_list("Reference", &after, true);
	EXPECT_EQ(after.size(), before.size());

	Object *object = memnew(Object);
	// Starts as the opposite of the expected result, so the false must have been written by the
	// call. It is set again before the next one for the same reason.
	bool valid = true;
	EXPECT_EQ(object->get_keyed(Variant(3), &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	valid = true;
	object->set_keyed(Variant(3), Variant(4), &valid);
	EXPECT_FALSE(valid);
	memdelete(object);
}

} // namespace
