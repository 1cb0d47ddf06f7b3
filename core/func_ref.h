#pragma once

// A callable value: one method of one object, named by the object's instance
// id so that it never keeps the object alive nor points at freed memory.
//
//     Ref<FuncRef> callback;
//     callback.instance();
//     callback->set_instance(player);
//     callback->set_function("jump");
//     callback->call_funcv(Array());   // NIL once player is gone

#include "core/reference.h"

class FuncRef : public Reference {
	OVCLASS(FuncRef, Reference);

	ObjectID id = 0;
	StringName function;

protected:
	static void register_bindings();

public:
	// Calls the method with the arguments unchanged; the call error is the
	// target's, or "instance is null" without a live target.
	Variant call_func(const Variant **p_args, int p_arg_count, Variant::CallError &r_error);
	// Calls with the array's elements; reports a missing target or a failed
	// call and gives NIL.
	Variant call_funcv(const Array &p_args);
	// A null object is refused and the old target kept.
	void set_instance(Object *p_object);
	void set_function(const StringName &p_function) { function = p_function; }
	StringName get_function() { return function; }
	// Whether the target still lives and has the method.
	bool is_valid() const;

	FuncRef() {}
};
