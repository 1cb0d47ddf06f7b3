/*
 * Checks a reference that stores a target object and a method name and calls that method later.
 * The tests take it from unbound, through working and misnamed, to a deleted target, with FRTarget
 * as the live object. ReportCapture tells silent failures from reported ones: call_func hands its
 * failure back in a CallError, while call_funcv has no such parameter, so it reports and returns a
 * nil Variant. Captured reports add up within a test, so the order of the checks matters.
 */
#include "core/func_ref.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

class FRTarget : public Object {
	OVCLASS(FRTarget, Object);

public:
	int add(int p_a, int p_b) { return p_a + p_b; }

	// Makes add reachable by its string name, which is how the reference finds it at call time.
	static void register_bindings() { ClassDB::bind_native_method("add", &FRTarget::add); }
};

TEST(FuncRefTest, UnboundReferenceFailsQuietlyOrWithItsReport) {
	Ref<FuncRef> callback;
	callback.instance();
	EXPECT_FALSE(callback->is_valid());
	QuietReports quiet;
	ReportCapture capture;
	Variant::CallError error;
	// With no target set the call stops at the missing instance and does not need its arguments,
	// so a null array with count 0 will do.
	EXPECT_EQ(callback->call_func(nullptr, 0, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_EQ(capture.count(), 0u);

	EXPECT_EQ(callback->call_funcv(Array()).get_type(), Variant::NIL);
	// ASSERT rather than EXPECT, since last() is read next and needs a recorded report.
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"id == 0\" is true. Returned: Variant()");
	EXPECT_EQ(capture.last().function, "call_funcv");
	EXPECT_EQ(capture.last().file, "core/func_ref");
}

TEST(FuncRefTest, CallsTheNamedMethodWhileTheTargetLives) {
	// A plain Object has no reference count, so the test owns the target and must memdelete it,
	// while the Ref frees the callback by itself.
	FRTarget *target = memnew(FRTarget);
	Ref<FuncRef> callback;
	callback.instance();
	callback->set_instance(target);
	callback->set_function("add");
	EXPECT_TRUE(callback->is_valid());
	EXPECT_EQ(String(callback->get_function()), "add");

	const Variant a = 2, b = 3;
	const Variant *args[2] = { &a, &b };
	Variant::CallError error;
	EXPECT_EQ(int(callback->call_func(args, 2, error)), 5);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	Array list;
	list.push_back(4);
	list.push_back(6);
	EXPECT_EQ(int(callback->call_funcv(list)), 10);

	QuietReports quiet;
	ReportCapture capture;
	// The arguments pass unchanged: the binder fills a missing one.
	EXPECT_EQ(int(callback->call_func(args, 1, error)), 2);
	// The result was 2 because a is 2 and the missing p_b became 0; a short argument list still
	// ends in CALL_OK.
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);

	// The "function" property is the same as set_function.
	callback->set("function", "missing");
	EXPECT_EQ(String(callback->get_function()), "missing");
	EXPECT_FALSE(callback->is_valid());
	// A failed call: its error comes back unreported, or callv reports.
	callback->call_func(args, 2, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(callback->call_funcv(list).get_type(), Variant::NIL);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: Variant()");
	// FRTarget binds no free itself, yet the name is accepted.
	callback->set_function("free");
	EXPECT_TRUE(callback->is_valid());

	// A null instance keeps the old target.
	callback->set_instance(nullptr);
	EXPECT_EQ(capture.last().error, "Parameter \"p_obj\" is null.");
	EXPECT_TRUE(callback->is_valid());

	// The reference still names the deleted target. Its id is set but no longer leads to an
	// object, so the report says !obj instead of the id == 0 of an unbound reference.
	memdelete(target);
	EXPECT_FALSE(callback->is_valid());
	EXPECT_EQ(callback->call_funcv(list).get_type(), Variant::NIL);
	EXPECT_EQ(capture.last().error, "Condition \"!obj\" is true. Returned: Variant()");
	callback->call_func(args, 2, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
}

TEST(FuncRefTest, ScriptFacingMethodsAndProperty) {
	Ref<FuncRef> callback;
	callback.instance();
	const char *methods[] = { "call_func", "call_funcv", "set_instance", "is_valid", "set_function", "get_function" };
	for (const char *name : methods) {
		EXPECT_NE(ClassDB::get_method("FuncRef", name), nullptr) << name;
	}
	EXPECT_TRUE(ClassDB::get_method("FuncRef", "call_func")->is_vararg());

	// call_func through the binder, as a script would.
	FRTarget *target = memnew(FRTarget);
	callback->set_instance(target);
	callback->set_function("add");
	const Variant a = 1, b = 1;
	const Variant *args[2] = { &a, &b };
	Variant::CallError error;
	EXPECT_EQ(int(callback->call("call_func", args, 2, error)), 2);

	List<PropertyInfo> properties;
	callback->get_property_list(&properties);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		if (E->get().name == "function") {
			found = true;
			EXPECT_EQ(E->get().type, Variant::STRING);
			// The property must come directly after the category entry of its class; the ASSERT
			// keeps the next two checks from dereferencing null.
			ASSERT_NE(E->prev(), nullptr);
			EXPECT_EQ(E->prev()->get().name, "FuncRef");
			EXPECT_EQ(E->prev()->get().usage, uint32_t(PROPERTY_USAGE_CATEGORY));
		}
	}
	EXPECT_TRUE(found);
	memdelete(target);
}

} // namespace
