/*
 * Each call looks the target up again by its stored instance id and then forwards the method name
 * and arguments, so a freed object shows up as a failed lookup and not as a stale pointer.
 */
#include "core/func_ref.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"

static const char *const FUNC_REF_FILE = "core/func_ref";

Variant FuncRef::call_func(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
	// An id of 0 means that no target was set. It skips the lookup and ends in the same call error
	// as a dead target, with nothing reported.
	Object *object = id ? ObjectDB::get_instance(id) : nullptr;
	if (!object) {
		r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		return Variant();
	}
	return object->call(function, p_args, p_arg_count, r_error);
}

Variant FuncRef::call_funcv(const Array &p_args) {
	if (unlikely(id == 0)) {
		report_error("call_funcv", FUNC_REF_FILE, __LINE__, "Condition \"id == 0\" is true. Returned: Variant()");
		return Variant();
	}
	Object *object = ObjectDB::get_instance(id);
	if (unlikely(!object)) {
		report_error("call_funcv", FUNC_REF_FILE, __LINE__, "Condition \"!obj\" is true. Returned: Variant()");
		return Variant();
	}
	return object->callv(function, p_args);
}

void FuncRef::set_instance(Object *p_object) {
	if (unlikely(!p_object)) {
		report_error("set_instance", FUNC_REF_FILE, __LINE__, "Parameter \"p_obj\" is null.");
		return;
	}
	id = p_object->get_instance_id();
}

bool FuncRef::is_valid() const {
	if (id == 0) {
		return false;
	}
	Object *object = ObjectDB::get_instance(id);
	// Both the object and its method are looked up on every query, so a true answer holds only
	// until the target is freed or set_function() names another method.
	return object && object->has_method(function);
}

void FuncRef::register_bindings() {
	ClassDB::bind_vararg_method<FuncRef>("call_func", &FuncRef::call_func, MethodDescriptor("call_func"));
	ClassDB::bind_native_method("call_funcv", &FuncRef::call_funcv);
	ClassDB::bind_native_method("set_instance", &FuncRef::set_instance);
	ClassDB::bind_native_method("is_valid", &FuncRef::is_valid);
	ClassDB::bind_native_method("set_function", &FuncRef::set_function);
	ClassDB::bind_native_method("get_function", &FuncRef::get_function);
	ClassDB::add_property("FuncRef", PropertyInfo(Variant::STRING, "function"), "set_function", "get_function");
}
