#pragma once

// The built-in method table: script-callable methods, multi-argument
// constructors and named constants of the Variant value types, one slot per
// type number. Filled once by register_variant_methods at start-up and only
// read afterwards, so readers take no lock.
//
//     static void _length(Variant &r_ret, Variant &p_self, const Variant **p_args) {
//         r_ret = VariantInternal::get<String>(p_self).length();
//     }
//     add_builtin_method(true, Variant::STRING, Variant::INT, true, "length", _length, Vector<Variant>());

#include "core/list.h"
#include "core/map.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

// Performs one method: writes the result, may change the receiver in place
// (the mutating methods of the containers), and reads exactly as many
// arguments as its method declares.
typedef void (*BuiltinMethodFunc)(Variant &r_ret, Variant &p_self, const Variant **p_args);
// Builds one value from the arguments its constructor declares.
typedef void (*BuiltinConstructorFunc)(Variant &r_ret, const Variant **p_args);

// One built-in method.
struct BuiltinMethodRecord {
	int arg_count = 0;
	// Values of the last default_args.size() arguments, in argument order.
	Vector<Variant> default_args;
	// Declared type of each argument; NIL accepts any value.
	Vector<int32_t> arg_types;
	// NIL with has_return set means any value.
	Variant::Type return_type = Variant::NIL;
	bool is_const = false;
	bool has_return = false;
	BuiltinMethodFunc func = nullptr;
};

// An argument as handed to add_builtin_method; an empty name means "no
// argument" and ends the list.
struct BuiltinMethodArg {
	StringName name;
	Variant::Type type = Variant::NIL;

	BuiltinMethodArg() {}
	BuiltinMethodArg(const StringName &p_name, Variant::Type p_type) :
			name(p_name), type(p_type) {}
};

// One multi-argument constructor of a type.
struct BuiltinConstructorRecord {
	int arg_count = 0;
	Vector<Variant::Type> arg_types;
	Vector<String> arg_names;
	BuiltinConstructorFunc func = nullptr;
};

// The named constants of one type.
struct BuiltinConstantTable {
	Map<StringName, int32_t> value;
	Map<StringName, Variant> variant_value;
};

// Indexed by type number, Variant::VARIANT_MAX slots each; null before
// registration and after unregistration.
extern Map<StringName, BuiltinMethodRecord> *builtin_method_tables;
extern List<BuiltinConstructorRecord> **builtin_constructor_lists;
extern BuiltinConstantTable *builtin_constant_tables;

// Adds a method, or replaces the type's method of the same name.
void add_builtin_method(bool p_const, Variant::Type p_type, Variant::Type p_return_type, bool p_has_return, const StringName &p_name, BuiltinMethodFunc p_func, const Vector<Variant> &p_defaults,
		const BuiltinMethodArg &p_arg1 = BuiltinMethodArg(), const BuiltinMethodArg &p_arg2 = BuiltinMethodArg(), const BuiltinMethodArg &p_arg3 = BuiltinMethodArg(),
		const BuiltinMethodArg &p_arg4 = BuiltinMethodArg(), const BuiltinMethodArg &p_arg5 = BuiltinMethodArg());

// Default vectors of one or two values, in argument order.
Vector<Variant> make_variant_vector(const Variant &p_value1);
Vector<Variant> make_variant_vector(const Variant &p_value1, const Variant &p_value2);

// Appends a constructor to the type's list; the arguments are the pairs
// before the first empty name.
void add_builtin_constructor(BuiltinConstructorFunc p_func, Variant::Type p_type,
		const String &p_name1 = String(), Variant::Type p_type1 = Variant::NIL,
		const String &p_name2 = String(), Variant::Type p_type2 = Variant::NIL,
		const String &p_name3 = String(), Variant::Type p_type3 = Variant::NIL,
		const String &p_name4 = String(), Variant::Type p_type4 = Variant::NIL);

// Sets an integer or a value constant of a type; a repeated name overwrites.
void add_builtin_constant(Variant::Type p_type, const StringName &p_name, int32_t p_value);
void add_builtin_variant_constant(Variant::Type p_type, const StringName &p_name, const Variant &p_value);

// Registration of each group of types, called by register_variant_methods in
// this order: methods of String; of Vector2, Rect2, Vector3, Plane, Quat,
// Color, RID and NodePath; of Dictionary and Array; of PoolByteArray; of the
// other pooled arrays; of AABB, Transform2D, Basis and Transform; then the
// constructors and the constants.
void register_variant_methods_string();
void register_variant_methods_math();
void register_variant_methods_containers();
void register_variant_methods_pool_byte_array();
void register_variant_methods_pool_arrays();
void register_variant_methods_transforms();
void register_variant_constructors();
void register_variant_constants();
