// Calls by name on Variant values, construction by type and the constant
// queries, all over the per-type tables of the built-in method table.

#include "core/class_db.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/variant.h"
#include "core/variant_call_registry.h"
#include "core/variant_internal.h"

// Keeps a method table, a constructor list and a pair of constant maps per Variant type, and
// answers calls, constructions and queries from them. register_variant_methods allocates the three
// arrays and then fills them through the add_ functions; unregister_variant_methods empties and
// frees them. A call by name goes either to the live Object inside the value or, through
// _find_method, to a record whose callback gets the receiver and a completed argument array.
// Construction tries a default value, a plain copy, a conversion and then the registered
// constructors, in that order. Failures travel in a CallError, which get_call_error_text turns
// into a message.
typedef Map<StringName, BuiltinMethodRecord> BuiltinMethodTable;

// The three arrays are indexed directly by type number and are null before registration and after
// unregistration. The constructor array holds pointers, so a single slot there can be null as
// well.
BuiltinMethodTable *builtin_method_tables = nullptr;
List<BuiltinConstructorRecord> **builtin_constructor_lists = nullptr;
BuiltinConstantTable *builtin_constant_tables = nullptr;

// A method may declare at most this many arguments.
static constexpr int MAX_METHOD_ARGS = 5;

// Refuses a type number outside the 27 types, negative ones included.
#define _ERR_FAIL_TYPE_V(m_size_text, m_retval)                                                                                 \
	do {                                                                                                                        \
		if (unlikely(uint32_t(p_type) >= uint32_t(Variant::VARIANT_MAX))) {                                                     \
			report_index_error(__FUNCTION__, __FILE__, __LINE__, int64_t(p_type), Variant::VARIANT_MAX, "p_type", m_size_text); \
			return m_retval;                                                                                                    \
		}                                                                                                                       \
	} while (0)

// Registration.

void add_builtin_method(bool p_const, Variant::Type p_type, Variant::Type p_return_type, bool p_has_return, const StringName &p_name, BuiltinMethodFunc p_func, const Vector<Variant> &p_defaults,
		const BuiltinMethodArg &p_arg1, const BuiltinMethodArg &p_arg2, const BuiltinMethodArg &p_arg3, const BuiltinMethodArg &p_arg4, const BuiltinMethodArg &p_arg5) {
	BuiltinMethodRecord record;
	record.func = p_func;
	// Defaults belong to the last arguments. call_ptr lines this vector up with the end of the
	// argument list, so its size also fixes how many arguments a caller may leave out.
	record.default_args = p_defaults;
	// call_ptr looks at neither this flag nor has_return; in this file they only feed
	// get_method_list and get_builtin_method_return_type.
	record.is_const = p_const;
	record.has_return = p_has_return;
	record.return_type = p_return_type;

	const BuiltinMethodArg *args[MAX_METHOD_ARGS] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (int i = 0; i < MAX_METHOD_ARGS; i++) {
		// The first argument without a name ends the list.
		if (args[i]->name.empty() || String(args[i]->name).length() == 0) {
			// Whatever follows a gap is dropped: the names "a", "" and "c" give a record with one
			// argument.
			break;
		}
		record.arg_types.push_back(args[i]->type);
	}
	record.arg_count = record.arg_types.size();

	// The type indexes the array with no range or null test, so this may run only between the
	// allocation in register_variant_methods and the release of the tables.
	builtin_method_tables[p_type].insert(p_name, record);
}

Vector<Variant> make_variant_vector(const Variant &p_value1) {
	Vector<Variant> values;
	values.push_back(p_value1);
	return values;
}

// The order matters: the first value becomes the default of the second-to-last argument and the
// second value that of the last one.
Vector<Variant> make_variant_vector(const Variant &p_value1, const Variant &p_value2) {
	Vector<Variant> values;
	values.push_back(p_value1);
	values.push_back(p_value2);
	return values;
}

void add_builtin_constructor(BuiltinConstructorFunc p_func, Variant::Type p_type, const String &p_name1, Variant::Type p_type1, const String &p_name2, Variant::Type p_type2,
		const String &p_name3, Variant::Type p_type3, const String &p_name4, Variant::Type p_type4) {
	BuiltinConstructorRecord record;
	record.func = p_func;
	const String *names[4] = { &p_name1, &p_name2, &p_name3, &p_name4 };
	const Variant::Type types[4] = { p_type1, p_type2, p_type3, p_type4 };
	for (int i = 0; i < 4; i++) {
		// The types default along with the names, so only an empty name tells that an argument is
		// absent; its type is then ignored.
		if (names[i]->empty()) {
			break;
		}
		record.arg_names.push_back(*names[i]);
		record.arg_types.push_back(types[i]);
	}
	record.arg_count = record.arg_types.size();

	// A reference to the slot itself, so that the list allocated below is stored in the array and
	// found again by the next constructor of this type.
	List<BuiltinConstructorRecord> *&list = builtin_constructor_lists[p_type];
	if (!list) {
		list = memnew(List<BuiltinConstructorRecord>);
	}
	// Registration order counts: construct settles on the first record with the right number of
	// arguments and never looks at a later one of the same length.
	list->push_back(record);
}

void add_builtin_constant(Variant::Type p_type, const StringName &p_name, int32_t p_value) {
	builtin_constant_tables[p_type].value[p_name] = p_value;
}

// Integer constants and other constants live in separate maps. get_constant_value searches the
// integers first, so a name entered in both would hide the value stored here.
void add_builtin_variant_constant(Variant::Type p_type, const StringName &p_name, const Variant &p_value) {
	builtin_constant_tables[p_type].variant_value[p_name] = p_value;
}

// Each pointer goes back to null once its array is freed. The guard in register_variant_methods
// and the null tests in the readers depend on that.
static void _free_tables() {
	if (builtin_method_tables) {
		memdelete_arr(builtin_method_tables);
		builtin_method_tables = nullptr;
	}
	if (builtin_constructor_lists) {
		// The array owns the lists its slots point to, and deleting the array alone would leak
		// them.
		for (int i = 0; i < Variant::VARIANT_MAX; i++) {
			if (builtin_constructor_lists[i]) {
				memdelete(builtin_constructor_lists[i]);
			}
		}
		memdelete_arr(builtin_constructor_lists);
		builtin_constructor_lists = nullptr;
	}
	if (builtin_constant_tables) {
		memdelete_arr(builtin_constant_tables);
		builtin_constant_tables = nullptr;
	}
}

void register_variant_methods() {
	// A second registration would overwrite the three pointers and leak the tables already filled.
	ERR_FAIL_COND(builtin_method_tables != nullptr);

	builtin_method_tables = memnew_arr(BuiltinMethodTable, Variant::VARIANT_MAX);
	builtin_constructor_lists = memnew_arr(List<BuiltinConstructorRecord> *, Variant::VARIANT_MAX);
	builtin_constant_tables = memnew_arr(BuiltinConstantTable, Variant::VARIANT_MAX);
	if (!builtin_method_tables || !builtin_constructor_lists || !builtin_constant_tables) {
		// Nothing can be registered without all three; every reader treats
		// the missing tables as empty.
		_free_tables();
		return;
	}
	// Null means that no constructor is registered for the type yet; add_builtin_constructor tests
	// for it before it allocates a list.
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		builtin_constructor_lists[i] = nullptr;
	}

	// The add_ functions use the arrays without a null test, so the registration calls have to
	// come after the allocation and after the slots are set to null.
	register_variant_methods_string();
	register_variant_methods_math();
	register_variant_methods_containers();
	register_variant_methods_pool_byte_array();
	register_variant_methods_pool_arrays();
	register_variant_methods_transforms();
	register_variant_constructors();
	register_variant_constants();
}

void unregister_variant_methods() {
	// Clearing destroys the records, and the default Variants they hold, while the arrays still
	// stand. The constructor lists are left to _free_tables.
	if (builtin_method_tables) {
		for (int i = 0; i < Variant::VARIANT_MAX; i++) {
			builtin_method_tables[i].clear();
		}
	}
	if (builtin_constant_tables) {
		for (int i = 0; i < Variant::VARIANT_MAX; i++) {
			builtin_constant_tables[i].value.clear();
			builtin_constant_tables[i].variant_value.clear();
		}
	}
	_free_tables();
}

// Does not check the type: callers pass either the type of an existing value or one already tested
// by _ERR_FAIL_TYPE_V. The result points into the table, so it must not be kept beyond
// unregister_variant_methods.
static _FORCE_INLINE_ const BuiltinMethodRecord *_find_method(Variant::Type p_type, const StringName &p_method) {
	if (unlikely(!builtin_method_tables)) {
		return nullptr;
	}
	const Map<StringName, BuiltinMethodRecord>::Element *e = builtin_method_tables[p_type].find(p_method);
	return e ? &e->value() : nullptr;
}

// Calls.

void Variant::call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error) {
	Variant ret;

	if (type == OBJECT) {
		Object *obj = _ptr<ObjData>()->obj;
		// A freed object that was not reference-counted leaves a stale
		// pointer: it is treated as no instance rather than called.
		if (!obj || !ObjectDB::instance_validate(obj)) {
			r_error.error = CallError::CALL_ERROR_INSTANCE_IS_NULL;
			return;
		}
		// r_error is not preset on this path. What the object's own call leaves there decides
		// below whether the result is stored.
		ret = obj->call(p_method, p_args, p_argcount, r_error);
	} else {
		// Set before the lookup because the callbacks have no access to r_error; unless a test
		// below changes it, the call counts as successful.
		r_error.error = CallError::CALL_OK;
		const BuiltinMethodRecord *method = _find_method(type, p_method);
		if (!method) {
			r_error.error = CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return;
		}

		const int arg_count = method->arg_count;
		// When the caller supplied at least the declared number of arguments, its own array is
		// handed on and no second one is built.
		if (p_argcount >= arg_count) {
			method->func(ret, *this, p_args);
		} else if (p_argcount > MAX_METHOD_ARGS) {
			ERR_PRINT("Condition \"p_argcount > 5\" is true.");
		} else {
			const int default_count = method->default_args.size();
			// With four declared arguments and two defaults, required is 2: one argument is
			// refused, while two or three are completed from the defaults.
			const int required = arg_count - default_count;
			if (p_argcount < required) {
				r_error.error = CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
				// Carries a count here, not an index: the smallest number of arguments the method
				// accepts. get_call_error_text prints it as such.
				r_error.argument = required;
				return;
			}
			// Missing arguments point into the record's defaults; nothing is copied.
			const Variant *args[MAX_METHOD_ARGS];
			for (int i = 0; i < p_argcount; i++) {
				args[i] = p_args[i];
			}
			const Variant *defaults = method->default_args.ptr();
			for (int i = p_argcount; i < arg_count; i++) {
				// Continuing with four arguments, two defaults and three given: only i = 3 is
				// left, and 3 - 2 picks defaults[1], the default of the last argument.
				args[i] = &defaults[i - required];
			}
			method->func(ret, *this, args);
		}
	}

	// On an error the caller's slot keeps its old value. A null r_ret is allowed and simply drops
	// the result; the method has run all the same.
	if (r_error.error == CallError::CALL_OK && r_ret) {
		// The result was built apart, since the receiver or an argument may
		// be the result slot itself; moving it in costs no copy.
		*r_ret = static_cast<Variant &&>(ret);
	}
}

Variant Variant::call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error) {
	Variant ret;
	// call_ptr leaves ret alone when it fails, so the caller then gets Nil and has to look at
	// r_error to tell that from a method returning Nil.
	call_ptr(p_method, p_args, p_argcount, &ret, r_error);
	return ret;
}

bool Variant::has_method(const StringName &p_method) const {
	if (type == OBJECT) {
		const Object *obj = _ptr<ObjData>()->obj;
		// The validation has to precede has_method, which would otherwise be called through a
		// stale pointer.
		return obj && ObjectDB::instance_validate(obj) && obj->has_method(p_method);
	}
	return _find_method(type, p_method) != nullptr;
}

void Variant::get_method_list(List<MethodDescriptor> *p_list) const {
	ERR_FAIL_NULL(p_list);
	if (!builtin_method_tables) {
		return;
	}
	// For an Object value this walks only the table of the OBJECT type; the methods of the
	// object's class are not added here, although has_method and call_ptr do reach them.
	for (const Map<StringName, BuiltinMethodRecord>::Element *e = builtin_method_tables[type].front(); e; e = e->next()) {
		const BuiltinMethodRecord &record = e->value();
		MethodDescriptor info;
		info.name = e->key();
		info.flags = METHOD_FLAG_NORMAL;
		if (record.is_const) {
			info.flags |= METHOD_FLAG_CONST;
		}
		// Only types can be filled in, because add_builtin_method uses the argument names to count
		// and does not store them.
		for (int i = 0; i < record.arg_types.size(); i++) {
			PropertyInfo arg;
			arg.type = Variant::Type(record.arg_types[i]);
			info.arguments.push_back(arg);
		}
		info.default_arguments = record.default_args;
		p_list->push_back(info);
	}
}

Vector<Variant> Variant::get_builtin_method_defaults(Variant::Type p_type, const StringName &p_method) {
	_ERR_FAIL_TYPE_V("VARIANT_MAX", Vector<Variant>());
	const BuiltinMethodRecord *method = _find_method(p_type, p_method);
	// An empty vector can mean an unknown method as well as a method without defaults; callers
	// that care have to ask separately.
	return method ? method->default_args : Vector<Variant>();
}

Variant::Type Variant::get_builtin_method_return_type(Variant::Type p_type, const StringName &p_method, bool *r_has_return) {
	_ERR_FAIL_TYPE_V("VARIANT_MAX", NIL);
	const BuiltinMethodRecord *method = _find_method(p_type, p_method);
	if (!method) {
		// r_has_return is not written for an unknown method, so the caller should initialise it.
		// NIL alone proves nothing, since methods without a result are registered with NIL too.
		return NIL;
	}
	if (r_has_return) {
		*r_has_return = method->has_return;
	}
	return method->return_type;
}

// Construction.

// The value of a type built without arguments.
static Variant _default_value(Variant::Type p_type) {
	// A type added to Variant needs a case here and in _convert_value; without one it falls to the
	// default branch and quietly yields Nil.
	switch (p_type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return Variant(false);
		case Variant::INT:
			return Variant(0);
		case Variant::REAL:
			return Variant(0.0);
		case Variant::STRING:
			return Variant(String());
		case Variant::VECTOR2:
			return Variant(Vector2());
		case Variant::RECT2:
			return Variant(Rect2());
		case Variant::VECTOR3:
			return Variant(Vector3());
		case Variant::TRANSFORM2D:
			return Variant(Transform2D());
		case Variant::PLANE:
			return Variant(Plane());
		case Variant::QUAT:
			return Variant(Quat());
		case Variant::_AABB:
			return Variant(AABB());
		case Variant::BASIS:
			return Variant(Basis());
		case Variant::TRANSFORM:
			return Variant(Transform());
		case Variant::COLOR:
			return Variant(Color());
		case Variant::NODE_PATH:
			return Variant(NodePath());
		case Variant::_RID:
			return Variant(RID());
		case Variant::OBJECT:
			// The cast names the pointer type, so that the Object constructor is chosen and the
			// result is an OBJECT value without an instance, not Nil.
			return Variant(static_cast<Object *>(nullptr));
		case Variant::DICTIONARY:
			return Variant(Dictionary());
		case Variant::ARRAY:
			return Variant(Array());
		case Variant::POOL_BYTE_ARRAY:
			return Variant(PoolByteArray());
		case Variant::POOL_INT_ARRAY:
			return Variant(PoolIntArray());
		case Variant::POOL_REAL_ARRAY:
			return Variant(PoolRealArray());
		case Variant::POOL_STRING_ARRAY:
			return Variant(PoolStringArray());
		case Variant::POOL_VECTOR2_ARRAY:
			return Variant(PoolVector2Array());
		case Variant::POOL_VECTOR3_ARRAY:
			return Variant(PoolVector3Array());
		case Variant::POOL_COLOR_ARRAY:
			return Variant(PoolColorArray());
		default:
			return Variant();
	}
}

// The one-argument conversion of construction.
static Variant _convert_value(Variant::Type p_type, const Variant &p_value) {
	switch (p_type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return Variant(p_value.booleanize());
		case Variant::INT:
			return Variant(int64_t(p_value));
		case Variant::REAL:
			return Variant(double(p_value));
		case Variant::STRING:
			return Variant(String(p_value));
		case Variant::VECTOR2:
			return Variant(Vector2(p_value));
		case Variant::RECT2:
			return Variant(Rect2(p_value));
		case Variant::VECTOR3:
			return Variant(Vector3(p_value));
		case Variant::TRANSFORM2D:
			return Variant(Transform2D(p_value));
		case Variant::PLANE:
			return Variant(Plane(p_value));
		case Variant::QUAT:
			return Variant(Quat(p_value));
		case Variant::_AABB:
			return Variant(AABB(p_value));
		case Variant::BASIS:
			return Variant(Basis(p_value));
		case Variant::TRANSFORM:
			return Variant(Transform(p_value));
		case Variant::COLOR:
			// Strings take their own path so that they are read as a colour code; other types use
			// the Color conversion of Variant.
			if (p_value.get_type() == Variant::STRING) {
				return Variant(Color::html(p_value));
			}
			return Variant(Color(p_value));
		case Variant::NODE_PATH:
			return Variant(NodePath(p_value));
		case Variant::_RID:
			return Variant(RID(p_value));
		case Variant::OBJECT:
			if (p_value.get_type() == Variant::OBJECT) {
				return p_value;
			}
			// Nothing but an Object turns into one: other values give a null instance and no
			// error.
			return Variant(static_cast<Object *>(nullptr));
		case Variant::DICTIONARY:
			return Variant(Dictionary(p_value));
		case Variant::ARRAY:
			return Variant(Array(p_value));
		case Variant::POOL_BYTE_ARRAY:
			return Variant(PoolByteArray(p_value));
		case Variant::POOL_INT_ARRAY:
			return Variant(PoolIntArray(p_value));
		case Variant::POOL_REAL_ARRAY:
			return Variant(PoolRealArray(p_value));
		case Variant::POOL_STRING_ARRAY:
			return Variant(PoolStringArray(p_value));
		case Variant::POOL_VECTOR2_ARRAY:
			return Variant(PoolVector2Array(p_value));
		case Variant::POOL_VECTOR3_ARRAY:
			return Variant(PoolVector3Array(p_value));
		case Variant::POOL_COLOR_ARRAY:
			return Variant(PoolColorArray(p_value));
		default:
			return Variant();
	}
}

Variant Variant::construct(Variant::Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict) {
	// Set ahead of the range check because the macro returns without touching r_error; a bad type
	// number thus reports a failure and not a stale status.
	r_error.error = CallError::CALL_ERROR_METHOD_NOT_FOUND;
	_ERR_FAIL_TYPE_V("VARIANT_MAX", Variant());

	r_error.error = CallError::CALL_OK;
	if (p_argcount == 0) {
		return _default_value(p_type);
	}
	// Copies the Variant, not its contents: an Array built from an Array shares its record with
	// the argument, and changes show through both.
	if (p_argcount == 1 && p_args[0]->type == p_type) {
		return *p_args[0];
	}
	// In strict mode can_convert has the last word. Otherwise a single argument is converted
	// whatever its type, so an unsuitable one gives what the conversion makes of it and no error.
	if (p_argcount == 1 && (!p_strict || can_convert(p_args[0]->type, p_type))) {
		return _convert_value(p_type, *p_args[0]);
	}
	if (p_argcount < 0) {
		r_error.error = CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}

	const List<BuiltinConstructorRecord> *list = builtin_constructor_lists ? builtin_constructor_lists[p_type] : nullptr;
	if (list) {
		for (const List<BuiltinConstructorRecord>::Element *e = list->front(); e; e = e->next()) {
			const BuiltinConstructorRecord &record = e->get();
			if (record.arg_count != p_argcount) {
				continue;
			}
			// The first record of that many arguments is the only candidate.
			for (int i = 0; i < record.arg_count; i++) {
				// A mismatch ends the search at once. The index stored below is zero-based, and
				// expected names the type the constructor declared for that position.
				if (!can_convert(p_args[i]->type, record.arg_types[i])) {
					r_error.error = CallError::CALL_ERROR_INVALID_ARGUMENT;
					r_error.argument = i;
					r_error.expected = record.arg_types[i];
					return Variant();
				}
			}
			Variant ret;
			record.func(ret, p_args);
			return ret;
		}
	}
	// Reached when no record takes this many arguments, or when the type has no constructors at
	// all.
	r_error.error = CallError::CALL_ERROR_METHOD_NOT_FOUND;
	return Variant();
}

void Variant::get_constructor_list(Variant::Type p_type, List<MethodDescriptor> *p_list) {
	ERR_FAIL_NULL(p_list);
	_ERR_FAIL_TYPE_V("VARIANT_MAX", );

	const String type_name = get_type_name(p_type);
	const List<BuiltinConstructorRecord> *list = builtin_constructor_lists ? builtin_constructor_lists[p_type] : nullptr;
	if (list) {
		for (const List<BuiltinConstructorRecord>::Element *e = list->front(); e; e = e->next()) {
			const BuiltinConstructorRecord &record = e->get();
			MethodDescriptor info;
			info.name = type_name;
			info.return_value.type = p_type;
			for (int i = 0; i < record.arg_count; i++) {
				info.arguments.push_back(PropertyInfo(record.arg_types[i], record.arg_names[i]));
			}
			p_list->push_back(info);
		}
	}

	// Then the one-argument conversions from every other type that converts.
	for (int i = 0; i < VARIANT_MAX; i++) {
		// The type itself is skipped, as building from the same type is a copy in construct and
		// not a conversion.
		if (i == p_type || !can_convert(Type(i), p_type)) {
			continue;
		}
		MethodDescriptor info;
		info.name = type_name;
		info.return_value.type = p_type;
		info.arguments.push_back(PropertyInfo(Type(i), "from"));
		p_list->push_back(info);
	}
}

// Constants.

bool Variant::has_constant(Variant::Type p_type, const StringName &p_name) {
	_ERR_FAIL_TYPE_V("Variant::VARIANT_MAX", false);
	if (!builtin_constant_tables) {
		return false;
	}
	const BuiltinConstantTable &table = builtin_constant_tables[p_type];
	return table.value.has(p_name) || table.variant_value.has(p_name);
}

Variant Variant::get_constant_value(Variant::Type p_type, const StringName &p_name, bool *r_valid) {
	// Cleared first, so that each failing path below, the range check included, reports an invalid
	// result without repeating this.
	if (r_valid) {
		*r_valid = false;
	}
	_ERR_FAIL_TYPE_V("Variant::VARIANT_MAX", 0);
	if (!builtin_constant_tables) {
		return -1;
	}
	const BuiltinConstantTable &table = builtin_constant_tables[p_type];
	const Map<StringName, int32_t>::Element *value = table.value.find(p_name);
	if (value) {
		if (r_valid) {
			*r_valid = true;
		}
		return value->value();
	}
	const Map<StringName, Variant>::Element *variant_value = table.variant_value.find(p_name);
	if (variant_value) {
		if (r_valid) {
			*r_valid = true;
		}
		return variant_value->value();
	}
	// A constant may itself be -1, so only r_valid tells a missing name from a real value.
	return -1;
}

void Variant::get_constants_for_type(Variant::Type p_type, List<StringName> *p_constants) {
	_ERR_FAIL_TYPE_V("Variant::VARIANT_MAX", );
	ERR_FAIL_NULL(p_constants);
	if (!builtin_constant_tables) {
		return;
	}
	const BuiltinConstantTable &table = builtin_constant_tables[p_type];
	for (const Map<StringName, int32_t>::Element *e = table.value.front(); e; e = e->next()) {
		p_constants->push_back(e->key());
	}
	// The two maps are listed one after the other without comparing them, so a name present in
	// both would appear twice.
	for (const Map<StringName, Variant>::Element *e = table.variant_value.front(); e; e = e->next()) {
		p_constants->push_back(e->key());
	}
}

// Call error text.

String Variant::get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const CallError &p_error) {
	String error_text;
	switch (p_error.error) {
		case CallError::CALL_OK:
			// Returns at once: a success gets no class and method prefix.
			return "Call OK";
		case CallError::CALL_ERROR_METHOD_NOT_FOUND:
			error_text = "Method not found.";
			break;
		case CallError::CALL_ERROR_INVALID_ARGUMENT: {
			String from;
			// The argument array may be null and the index may lie outside it, so both are tested
			// before the type is read; the message then says that the type is unknown.
			if (p_argptrs && p_error.argument >= 0 && p_error.argument < p_argcount) {
				from = get_type_name(p_argptrs[p_error.argument]->get_type());
			} else {
				from = "[missing argptr, type unknown]";
			}
			// The index is zero-based and the text counts from one: index 0 reads as "argument 1".
			error_text = "Cannot convert argument " + String::from_int(p_error.argument + 1) + " from " + from + " to " + get_type_name(p_error.expected) + ".";
		} break;
		case CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
		case CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			// For these two errors the argument field holds the expected count, so nothing is
			// added to it. A method needing two arguments and given one reads "Method expected 2
			// arguments, but called with 1."
			error_text = "Method expected " + String::from_int(p_error.argument) + " arguments, but called with " + String::from_int(p_argcount) + ".";
			break;
		case CallError::CALL_ERROR_INSTANCE_IS_NULL:
			error_text = "Instance is null";
			break;
	}

	// The class, and the file of an attached script resource.
	String class_name;
	// Without a base object the class name stays empty and the text starts with "'::".
	if (p_base) {
		class_name = p_base->get_class();
		const Resource *script = object_cast<Resource>(p_base->get_script().get());
		// Scripts without a resource path add nothing. For a Node whose script file is player.gd
		// the prefix becomes "'Node(player.gd)::jump': ".
		if (script && script->get_path().is_resource_path()) {
			class_name += "(" + script->get_path().get_file() + ")";
		}
	}
	return "'" + class_name + "::" + String(p_method) + "': " + error_text;
}
