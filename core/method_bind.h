#pragma once

// The binder through which the class database calls one native method by
// name: with Variant arguments (`call`) or with raw argument slots
// (`ptrcall`). The typed binders, one class per signature, live in
// core/method_bind_ext.inc, which only the files that bind methods include.
//
//     MethodBind *bind = ClassDB::get_method("Node", "get_child");
//     const Variant index = 0;
//     const Variant *args[1] = { &index };
//     Variant::CallError error;
//     Variant child = bind->call(node, args, 1, error);

#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

class Object;

enum MethodFlags {
	METHOD_FLAG_NORMAL = 1,
	METHOD_FLAG_EDITOR = 2,
	METHOD_FLAG_NOSCRIPT = 4,
	METHOD_FLAG_CONST = 8,
	METHOD_FLAG_REVERSE = 16,
	METHOD_FLAG_VIRTUAL = 32,
	METHOD_FLAG_FROM_SCRIPT = 64,
	METHOD_FLAGS_DEFAULT = METHOD_FLAG_NORMAL,
};

class MethodBind {
	int method_id;
	uint32_t method_flags = METHOD_FLAG_NORMAL;
	StringName name;
	// Last parameter first.
	Vector<Variant> default_arguments;
	int default_count = 0;

protected:
	// What a missing argument without default reads as.
	static const Variant nil_argument;

	int argument_count = 0;
	bool const_method = false;
	bool returns_value = false;

public:
	// The class whose method map files this binder.
	virtual String get_owner_class() const = 0;
	// Calls the native method on the object with the arguments; fills r_error.
	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) = 0;
	// Calls the native method with one raw slot per parameter and writes the
	// result into the slot p_result points at. Binders without a pointer
	// form refuse with a report.
	virtual void ptrcall(Object *p_object, const void **p_args, void *p_result);
	virtual bool is_vararg() const { return false; }

	_FORCE_INLINE_ const StringName &get_name() const { return name; }
	void set_name(const StringName &p_name) { name = p_name; }
	_FORCE_INLINE_ int get_method_id() const { return method_id; }
	_FORCE_INLINE_ uint32_t get_method_flags() const { return method_flags; }
	void set_method_flags(uint32_t p_flags) { method_flags = p_flags; }
	_FORCE_INLINE_ int get_argument_count() const { return argument_count; }
	_FORCE_INLINE_ int get_default_count() const { return default_count; }
	// The default of the 0-based parameter, or NIL when it has none.
	Variant get_default_argument(int p_parameter) const;
	// The default of the parameter without a copy, or null.
	_FORCE_INLINE_ const Variant *get_default_argument_ptr(int p_parameter) const {
		const int index = argument_count - 1 - p_parameter;
		return (index >= 0 && index < default_count) ? &default_arguments[index] : nullptr;
	}
	// Takes the defaults, already ordered last parameter first.
	void set_default_arguments(const Vector<Variant> &p_defaults);
	const Vector<Variant> &get_default_arguments() const { return default_arguments; }
	_FORCE_INLINE_ bool is_const() const { return const_method; }
	_FORCE_INLINE_ bool has_return() const { return returns_value; }

	MethodBind();
	virtual ~MethodBind();
};

// The binder of a method that takes the whole argument list itself and
// checks it: it passes the call through unchanged and has no pointer form.
template <class T>
class MethodBindVarArg : public MethodBind {
public:
	typedef Variant (T::*NativeCall)(const Variant **, int, Variant::CallError &);

private:
	NativeCall method;

public:
	String get_owner_class() const override { return T::get_class_static(); }
	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		return (static_cast<T *>(p_object)->*method)(p_args, p_arg_count, r_error);
	}
	bool is_vararg() const override { return true; }

	MethodBindVarArg(NativeCall p_method, int p_argument_count) :
			method(p_method) {
		argument_count = p_argument_count;
		returns_value = true;
	}
};
