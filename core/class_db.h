#pragma once

// The class database: one record per class name with its parent, method
// binders, integer constants and declared properties.

#include "core/hash_map.h"
#include "core/list.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/os/rw_lock.h"
#include "core/string_name.h"
#include "core/variant.h"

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
		ClassRecord *parent_record = nullptr;
		HashMap<StringName, MethodBind *> method_map;
		HashMap<StringName, int> constants;
		List<PropertyInfo> properties;
		HashMap<StringName, PropertyAccessor> accessors;
		StringName inherits;
		StringName name;
	};

private:
	static HashMap<StringName, ClassRecord> classes;
	static ReadWriteLock lock;

public:
	// Adds the record of a class and links it to its parent's.
	static void _add_class2(const StringName &p_class, const StringName &p_inherits);

	// Files a new binder under the name in its owner class's method map; the
	// database owns it from then on. Defaults come in source order. Null,
	// with the binder destroyed, when the class is unknown or already binds
	// the name.
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_defaults);
	// The first binder of the name along the class's chain, or null.
	static MethodBind *get_method(const StringName &p_class, const StringName &p_name);

	// Appends the property and how to access it; the setter and getter are
	// looked up now.
	static void add_property(const StringName &p_class, const PropertyInfo &p_info, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	// Reads a registered property or constant of the object's class chain;
	// false when none has the name.
	static bool get_property(Object *p_object, const StringName &p_property, Variant &r_value);
	// Writes a registered property of the object's class chain; false when
	// none has the name, r_valid then untouched.
	static bool set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid = nullptr);
	// Appends the class's own declared properties, each passed through the
	// validator's hook when given.
	static void get_property_list(const StringName &p_class, List<PropertyInfo> *p_list, const Object *p_validator = nullptr);

	// Destroys every binder and empties the tables.
	static void cleanup();
};
