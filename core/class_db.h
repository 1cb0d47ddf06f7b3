#pragma once

// The class database: one record per class name with its parent, method
// binders, integer constants and enumerations, signals, declared properties
// and creation function, plus the compatibility names, resource extensions
// and explicit property defaults.
//
//     ClassDB::register_class<Player>();           // record, bindings, creation
//     Object *player = ClassDB::instance("Player");
//     MethodBind *jump = ClassDB::get_method("Player", "jump");

#include "core/hash_map.h"
#include "core/list.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/os/mutex.h"
#include "core/os/rw_lock.h"
#include "core/string_name.h"
#include "core/variant.h"

// The dictionary forms of property descriptions (keys "name", "class_name",
// "type", "hint", "hint_string", "usage").
Dictionary property_info_to_dict(const PropertyInfo &p_info);
PropertyInfo property_info_from_dict(const Dictionary &p_dict);
// One dictionary per property, in list order; empty for a null list.
Array convert_property_list(const List<PropertyInfo> *p_list);

class ClassDB {
public:
	// How one registered property is read and written.
	struct PropertyAccessor {
		// Passed first to setter and getter when 0 or more.
		int index = -1;
		StringName setter;
		StringName getter;
		MethodBind *setter_bind = nullptr;
		MethodBind *getter_bind = nullptr;
		Variant::Type type = Variant::NIL;
	};

	struct ClassRecord {
		int registration_api = 2;
		ClassRecord *parent_record = nullptr;
		const void *class_marker = nullptr;
		HashMap<StringName, MethodBind *> method_map;
		HashMap<StringName, int> constants;
		// Per enumeration name, its constants in registration order.
		HashMap<StringName, List<StringName>> enums;
		HashMap<StringName, MethodDescriptor> signals;
		List<PropertyInfo> properties;
		HashMap<StringName, PropertyAccessor> accessors;
		StringName inherits;
		StringName name;
		bool disabled = false;
		bool exposed = false;
		Object *(*creation_func)() = nullptr;
	};

private:
	static HashMap<StringName, ClassRecord> classes;
	static HashMap<StringName, StringName> compatibility_names;
	static HashMap<StringName, StringName> resource_extensions;
	static HashMap<StringName, HashMap<StringName, Variant>> property_defaults;
	static int current_registration_api;
	static ReadWriteLock lock;

	template <class T>
	static Object *creator() {
		return memnew(T);
	}
	template <class T>
	static Object *custom_creator() {
		return T::create();
	}
	static void _set_class_creation(const StringName &p_class, const void *p_marker, Object *(*p_creation)());
	// The parent name of a registered class; the caller holds the lock.
	static StringName _get_parent_class(const StringName &p_class);

public:
	// Adds the record of a class and links it to its parent's.
	static void _add_class2(const StringName &p_class, const StringName &p_inherits);

	// Runs the class's one-time initialisation and makes it creatable by
	// name.
	template <class T>
	static void register_class() {
		global_mutex_lock();
		T::init_class_once();
		_set_class_creation(T::get_class_static(), T::get_class_marker_static(), &creator<T>);
		global_mutex_unlock();
	}
	// As register_class, creating through the class's static create(), which
	// may give null (an interface whose implementation is not installed).
	template <class T>
	static void register_custom_instance_class() {
		global_mutex_lock();
		T::init_class_once();
		_set_class_creation(T::get_class_static(), T::get_class_marker_static(), &custom_creator<T>);
		global_mutex_unlock();
	}
	// As register_class, for a class that cannot be created by name.
	template <class T>
	static void register_virtual_class() {
		global_mutex_lock();
		T::init_class_once();
		_set_class_creation(T::get_class_static(), T::get_class_marker_static(), nullptr);
		global_mutex_unlock();
	}

	// Files a new binder under the name in its owner class's method map; the
	// database owns it from then on. Defaults come in source order. Null,
	// with the binder destroyed, when the class is unknown or already binds
	// the name.
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_defaults);
	// Binds a native method of a declared class under the name, with
	// defaults for its last parameters in source order. Defined in
	// core/method_bind_ext.inc.
	template <class M, class... D>
	static MethodBind *bind_native_method(const char *p_name, M p_method, const D &...p_defaults);
	// Binds a method that takes the whole argument list; the descriptor's
	// arguments give its fixed argument count. Defaults are kept as given.
	template <class T>
	static MethodBind *bind_vararg_method(const StringName &p_name, typename MethodBindVarArg<T>::NativeCall p_method, const MethodDescriptor &p_info = MethodDescriptor(), const Vector<Variant> &p_defaults = Vector<Variant>()) {
		global_mutex_lock();
		MethodBindVarArg<T> *bind = memnew(MethodBindVarArg<T>(p_method, p_info.arguments.size()));
		bind->set_name(p_name);
		bind->set_default_arguments(p_defaults);
		MethodBind *result = _file_vararg_method(bind);
		global_mutex_unlock();
		return result;
	}
	// The registration half of bind_vararg_method; the caller holds the
	// global mutex.
	static MethodBind *_file_vararg_method(MethodBind *p_bind);
	// Replaces the flags of a binder of the class itself.
	static void set_method_flags(const StringName &p_class, const StringName &p_method, uint32_t p_flags);

	// The first binder of the name along the class's chain, or null.
	static MethodBind *get_method(const StringName &p_class, const StringName &p_name);
	static bool has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance = false);
	// Appends one description per binder, names only: the class's in table
	// order, then (unless no_inheritance) each ancestor's. Disabled classes
	// add nothing.
	static void get_method_list(const StringName &p_class, List<MethodDescriptor> *p_methods, bool p_no_inheritance = false);
	// Checks that the class exists; script-overridable methods are not kept.
	static void add_virtual_method(const StringName &p_class, const MethodDescriptor &p_method, bool p_virtual = true);

	// Appends the property and how to access it; the setter and getter are
	// looked up now.
	static void add_property(const StringName &p_class, const PropertyInfo &p_info, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	// Appends a group entry whose hint string is the prefix of its members.
	static void add_property_group(const StringName &p_class, const String &p_name, const String &p_prefix = String());
	// Reads a registered property or constant of the object's class chain;
	// false when none has the name.
	static bool get_property(Object *p_object, const StringName &p_property, Variant &r_value);
	// Writes a registered property of the object's class chain; false when
	// none has the name, r_valid then untouched.
	static bool set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid = nullptr);
	// Appends the class's declared properties, then (unless no_inheritance)
	// each ancestor's, each passed through the validator's hook when given.
	// The validator runs under the read lock: it must not register anything.
	static void get_property_list(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance = false, const Object *p_validator = nullptr);
	static StringName get_property_getter(const StringName &p_class, const StringName &p_property);
	static Variant::Type get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid);
	static void set_property_default_value(const StringName &p_class, const StringName &p_property, const Variant &p_value);
	// The explicit default, or null.
	static const Variant *get_property_default_value(const StringName &p_class, const StringName &p_property);

	// Stores the signal under its name, replacing an earlier one of the
	// class.
	static void add_signal(const StringName &p_class, const MethodDescriptor &p_signal);
	static bool has_signal(const StringName &p_class, const StringName &p_signal);
	static bool get_signal(const StringName &p_class, const StringName &p_signal, MethodDescriptor *r_signal);
	static void get_signal_list(const StringName &p_class, List<MethodDescriptor> *p_signals, bool p_no_inheritance = false);

	// Stores the constant and lists it under its enumeration (the part after
	// the first "." of a qualified name).
	static void bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_value);
	static int get_integer_constant(const StringName &p_class, const StringName &p_name, bool *r_success);
	// The constant names of an enumeration of the class, in registration
	// order; null when the class has none of that name.
	static const List<StringName> *get_enum_constants(const StringName &p_class, const StringName &p_enum);

	static bool class_exists(const StringName &p_class);
	static bool is_parent_class(const StringName &p_class, const StringName &p_inherits);
	static bool _is_parent_class(const StringName &p_class, const StringName &p_inherits);
	// The parent name, or empty without report for an unknown class.
	static StringName get_parent_class_nocheck(const StringName &p_class);

	static void set_class_enabled(const StringName &p_class, bool p_enable);
	static bool is_class_enabled(const StringName &p_class);
	static bool can_instance(const StringName &p_class);
	// A new object of the class (or of the class used in its place), or null.
	static Object *instance(const StringName &p_class);

	// Maps an extension to a resource class; the first mapping wins.
	static void add_resource_base_extension(const StringName &p_extension, const StringName &p_class);
	static void get_resource_base_extensions(List<String> *p_extensions);
	// The class an extension is mapped to, or the empty name.
	static StringName get_resource_base_extension_class(const StringName &p_extension);
	// An old class name and the class created in its place.
	static void add_compatibility_name(const StringName &p_old_name, const StringName &p_class);

	static void set_current_registration_api(int p_api) { current_registration_api = p_api; }
	static int get_current_registration_api() { return current_registration_api; }

	// Destroys every binder and empties the tables.
	static void cleanup();
};
