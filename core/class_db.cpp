/*
 * Keeps the table of registered classes and answers questions about their methods, properties,
 * signals and constants by name. Each record points to its parent's record, and lookups that cover
 * inheritance start at the class itself and climb until the first hit, so a derived entry hides a
 * base entry of the same name. Registration therefore runs in order: base class before derived,
 * class before its members, accessor methods before the properties that use them. Method binders
 * belong to the table once filed, and cleanup() deletes them. A read-write lock is shared by the
 * methods that take it, and instance() releases it before running a creation function.
 */
#include "core/class_db.h"

#include "core/error_macros.h"

// Derived records hold plain pointers to their parent's entry, so entries must keep their address
// while further classes are added.
HashMap<StringName, ClassDB::ClassRecord> ClassDB::classes;
// Maps an old class name to the name now used for it; instance() and is_class_enabled() consult
// it.
HashMap<StringName, StringName> ClassDB::compatibility_names;
HashMap<StringName, StringName> ClassDB::resource_extensions;
// Keyed by class and then by property, apart from the class records, so a default can be stored
// for a class that has no record.
HashMap<StringName, HashMap<StringName, Variant>> ClassDB::property_defaults;
// Copied into a record when its class is added, so a change affects only classes added afterwards.
int ClassDB::current_registration_api = 0;
ReadWriteLock ClassDB::lock;

// The reports below spell out function and condition as fixed text, which can name variables such
// as ti that do not occur in this code.
static const char *const CLASS_DB_FILE = "core/class_db.cpp";

// Descriptions as dictionaries

Dictionary property_info_to_dict(const PropertyInfo &p_info) {
	// Enums go in as plain integers. The usage bits are cast to int here and back to uint32_t when
	// read, so all 32 survive: 0x80000000 is stored as -2147483648.
	Dictionary dict;
	dict["name"] = p_info.name;
	dict["class_name"] = String(p_info.class_name);
	dict["type"] = int(p_info.type);
	dict["hint"] = int(p_info.hint);
	dict["hint_string"] = p_info.hint_string;
	dict["usage"] = int(p_info.usage);
	return dict;
}

PropertyInfo property_info_from_dict(const Dictionary &p_dict) {
	// Every key is optional, and a missing one leaves the field at its PropertyInfo default. Type
	// and hint are cast without a range test, so the dictionary has to hold valid enum numbers.
	PropertyInfo info;
	if (p_dict.has("type")) {
		info.type = Variant::Type(int(p_dict.get_valid("type")));
	}
	if (p_dict.has("name")) {
		info.name = p_dict.get_valid("name");
	}
	if (p_dict.has("class_name")) {
		info.class_name = p_dict.get_valid("class_name");
	}
	if (p_dict.has("hint")) {
		info.hint = PropertyHint(int(p_dict.get_valid("hint")));
	}
	if (p_dict.has("hint_string")) {
		info.hint_string = p_dict.get_valid("hint_string");
	}
	if (p_dict.has("usage")) {
		info.usage = uint32_t(int(p_dict.get_valid("usage")));
	}
	return info;
}

Array convert_property_list(const List<PropertyInfo> *p_list) {
	Array result;
	// A null list gives the same empty array as a list without entries.
	if (!p_list) {
		return result;
	}
	for (const List<PropertyInfo>::Element *E = p_list->front(); E; E = E->next()) {
		result.push_back(property_info_to_dict(E->get()));
	}
	return result;
}

MethodDescriptor::operator Dictionary() const {
	Dictionary dict;
	dict["name"] = name;
	dict["args"] = convert_property_list(&arguments);
	// Copied in the order the descriptor holds them; from_dict() appends in that same order, so a
	// round trip keeps each value's position.
	Array defaults;
	for (int i = 0; i < default_arguments.size(); i++) {
		defaults.push_back(default_arguments[i]);
	}
	dict["default_args"] = defaults;
	dict["flags"] = int(flags);
	dict["id"] = id;
	dict["return"] = property_info_to_dict(return_value);
	return dict;
}

MethodDescriptor MethodDescriptor::from_dict(const Dictionary &p_dict) {
	// Starts from a default descriptor and overwrites what the dictionary has. The "id" entry
	// written by the conversion above is not read, so the result keeps the default id.
	MethodDescriptor method;
	if (p_dict.has("name")) {
		method.name = p_dict.get_valid("name");
	}
	if (p_dict.has("args")) {
		const Array args = p_dict.get_valid("args");
		for (int i = 0; i < args.size(); i++) {
			method.arguments.push_back(property_info_from_dict(args[i]));
		}
	}
	if (p_dict.has("default_args")) {
		const Array defaults = p_dict.get_valid("default_args");
		for (int i = 0; i < defaults.size(); i++) {
			method.default_arguments.push_back(defaults[i]);
		}
	}
	if (p_dict.has("return")) {
		method.return_value = property_info_from_dict(p_dict.get_valid("return"));
	}
	if (p_dict.has("flags")) {
		method.flags = uint32_t(int(p_dict.get_valid("flags")));
	}
	return method;
}

// Records and registration

void ClassDB::_add_class2(const StringName &p_class, const StringName &p_inherits) {
	RWLockWrite write(lock);
	// Has to come before classes[p_class], which creates a missing entry but would hand back an
	// existing one to be overwritten. A second registration thus leaves the first record as it
	// was.
	if (unlikely(classes.has(p_class))) {
		report_error("_add_class2", CLASS_DB_FILE, __LINE__, "Condition \"classes.has(name)\" is true.");
		return;
	}
	ClassRecord &record = classes[p_class];
	record.name = p_class;
	record.inherits = p_inherits;
	record.registration_api = current_registration_api;
	// A class without a parent name is a root, where the climb through parent_record ends.
	if (p_inherits.empty()) {
		return;
	}
	ClassRecord *parent = classes.getptr(p_inherits);
	// The record is already filed at this point and stays so, with its inherits name but no link
	// to a parent record. Lookups that climb by record would stop at this class, which is why a
	// base has to be added before its derived classes.
	if (unlikely(!parent)) {
		report_error("_add_class2", CLASS_DB_FILE, __LINE__, "Condition \"!classes.has(ti.inherits)\" is true.");
		return;
	}
	record.parent_record = parent;
}

void ClassDB::_set_class_creation(const StringName &p_class, const void *p_marker, Object *(*p_creation)()) {
	RWLockWrite write(lock);
	// Second step after _add_class2(). Without a creation function can_instance() answers false
	// and instance() refuses the class, so this is what makes a class creatable.
	ClassRecord *record = classes.getptr(p_class);
	if (unlikely(!record)) {
		report_error("register_class", CLASS_DB_FILE, __LINE__, "Condition \"!t\" is true.");
		return;
	}
	record->class_marker = p_marker;
	record->creation_func = p_creation;
	record->exposed = true;
}

MethodBind *ClassDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_defaults) {
	RWLockWrite write(lock);
	if (unlikely(!p_bind)) {
		report_error("bind_methodfi", "core/class_db", __LINE__, "Condition \"!p_bind\" is true. Returned: __null");
		return nullptr;
	}
	// The class is not a parameter: the binder itself names its owner, and that name picks the
	// record.
	p_bind->set_name(p_name);
	ClassRecord *record = classes.getptr(StringName(p_bind->get_owner_class()));
	// From here on the binder is owned by this method. Both refusals delete it, so a caller may go
	// on using only the returned pointer, which is null in those cases.
	if (unlikely(!record)) {
		memdelete(p_bind);
		report_error("bind_methodfi", "core/class_db", __LINE__, "Method failed. Returning: __null");
		return nullptr;
	}
	// Tests this class's own map only. A derived class may bind a name its base also has, and
	// get_method() then finds the derived one first; a second binding of the name within one class
	// is refused.
	if (unlikely(record->method_map.has(p_name))) {
		memdelete(p_bind);
		report_error("bind_methodfi", "core/class_db", __LINE__, "Method failed. Returning: __null");
		return nullptr;
	}
	record->method_map[p_name] = p_bind;
	// Defaults arrive in argument order and are stored last first, so index 0 belongs to the last
	// argument however many there are. For the defaults "" and false, count is 2: reversed[0]
	// takes p_defaults[1], false, and reversed[1] takes p_defaults[0], "".
	Vector<Variant> reversed;
	const int count = p_defaults.size();
	if (count > 0) {
		reversed.resize(count);
		for (int i = 0; i < count; i++) {
			reversed.write[i] = p_defaults[count - 1 - i];
		}
	}
	p_bind->set_default_arguments(reversed);
	p_bind->set_method_flags(p_flags);
	return p_bind;
}

MethodBind *ClassDB::_file_vararg_method(MethodBind *p_bind) {
	// The global mutex guards variadic registration; the table lock is not
	// taken here.
	ClassRecord *record = classes.getptr(StringName(p_bind->get_owner_class()));
	// Follows the ownership rule of bind_methodfi(): a refused binder is deleted and null
	// returned. The binder must arrive non-null and already named, since its own name is the key
	// it is filed under; flags and defaults are left as they are.
	if (unlikely(!record)) {
		memdelete(p_bind);
		report_error("bind_vararg_method", "./core/class_db", __LINE__, "Condition \"!type\" is true. Returned: __null");
		return nullptr;
	}
	if (unlikely(record->method_map.has(p_bind->get_name()))) {
		memdelete(p_bind);
		report_error("bind_vararg_method", "./core/class_db", __LINE__, "Method failed. Returning: __null");
		return nullptr;
	}
	record->method_map[p_bind->get_name()] = p_bind;
	return p_bind;
}

void ClassDB::set_method_flags(const StringName &p_class, const StringName &p_method, uint32_t p_flags) {
	RWLockWrite write(lock);
	ClassRecord *check = classes.getptr(p_class);
	if (unlikely(!check)) {
		report_error("set_method_flags", CLASS_DB_FILE, __LINE__, "Condition \"!check\" is true.");
		return;
	}
	// Only the class's own methods are searched, so an inherited method has to be addressed
	// through the class that bound it.
	MethodBind **bind = check->method_map.getptr(p_method);
	if (unlikely(!bind)) {
		report_error("set_method_flags", CLASS_DB_FILE, __LINE__, "Condition \"!check->method_map.has(p_method)\" is true.");
		return;
	}
	if (*bind) {
		(*bind)->set_method_flags(p_flags);
	}
}

MethodBind *ClassDB::get_method(const StringName &p_class, const StringName &p_name) {
	RWLockRead read(lock);
	const ClassRecord *record = classes.getptr(p_class);
	while (record) {
		MethodBind *const *bind = record->method_map.getptr(p_name);
		// An entry with a null binder is passed over and the search goes on in the base class. The
		// returned binder still belongs to the table and is gone after cleanup().
		if (bind && *bind) {
			return *bind;
		}
		record = record->parent_record;
	}
	return nullptr;
}

bool ClassDB::has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance) {
	const ClassRecord *record = classes.getptr(p_class);
	while (record) {
		// Tests the key alone, so an entry with a null binder counts here although get_method()
		// would pass over it. An unknown class gives false without a report.
		if (record->method_map.has(p_method)) {
			return true;
		}
		if (p_no_inheritance) {
			return false;
		}
		record = record->parent_record;
	}
	return false;
}

// Properties

void ClassDB::add_property(const StringName &p_class, const PropertyInfo &p_info, const StringName &p_setter, const StringName &p_getter, int p_index) {
	ClassRecord *record;
	{
		// The block ends the read lock before get_method() below takes it itself, and before the
		// write lock is taken at the end.
		RWLockRead read(lock);
		record = classes.getptr(p_class);
	}
	if (unlikely(!record)) {
		report_error("add_property", CLASS_DB_FILE, __LINE__, "Condition \"!type\" is true.");
		return;
	}
	// Records are never removed while the program runs, so the pointer stays
	// good while the binders are looked up without the lock.
	PropertyAccessor accessor;
	// With an index of 0 or more, one setter and getter pair can serve several properties: the
	// index is passed to them as the first argument. A negative index means they take none.
	accessor.index = p_index;
	accessor.setter = p_setter;
	accessor.getter = p_getter;
	// An empty name is allowed and means the property cannot be written, or below, read. A name
	// that is given but not bound leaves the binder null, and access falls back to calling the
	// object by that name.
	if (!p_setter.empty()) {
		accessor.setter_bind = get_method(p_class, p_setter);
	}
	if (!p_getter.empty()) {
		accessor.getter_bind = get_method(p_class, p_getter);
	}
	accessor.type = p_info.type;

	RWLockWrite write(lock);
	// The list keeps registration order for get_property_list(), while the accessor map serves
	// lookups by name.
	record->properties.push_back(p_info);
	record->accessors.set(StringName(p_info.name), accessor);
}

void ClassDB::add_property_group(const StringName &p_class, const String &p_name, const String &p_prefix) {
	RWLockWrite write(lock);
	ClassRecord *record = classes.getptr(p_class);
	if (unlikely(!record)) {
		report_error("add_property_group", CLASS_DB_FILE, __LINE__, "Condition \"!type\" is true.");
		return;
	}
	// A group is only a marker in the property list, with its prefix in the hint string. It gets
	// no accessor, and its place in the list depends on when it is added relative to the
	// properties.
	record->properties.push_back(PropertyInfo(Variant::NIL, p_name, PROPERTY_HINT_NONE, p_prefix, PROPERTY_USAGE_GROUP));
}

bool ClassDB::get_property(Object *p_object, const StringName &p_property, Variant &r_value) {
	if (unlikely(!p_object)) {
		report_error("get_property", CLASS_DB_FILE, __LINE__, "Parameter \"p_object\" is null.");
		return false;
	}
	// The climb starts at the object's own class. On each level accessors come before constants,
	// and both before the parent, so a constant of a derived class hides a base property of the
	// same name.
	const ClassRecord *record = classes.getptr(p_object->get_class_name_ref());
	while (record) {
		const PropertyAccessor *accessor = record->accessors.getptr(p_property);
		if (accessor) {
			// The property exists but cannot be read: the answer is true and r_value keeps what
			// the caller had in it.
			if (accessor->getter.empty()) {
				return true;
			}
			Variant::CallError error;
			if (accessor->index >= 0) {
				// By name, so that a script's override of the getter is honoured.
				const Variant index = accessor->index;
				const Variant *args[1] = { &index };
				r_value = p_object->call(accessor->getter, args, 1, error);
			} else if (accessor->getter_bind) {
				r_value = accessor->getter_bind->call(p_object, nullptr, 0, error);
			} else {
				r_value = p_object->call(accessor->getter, nullptr, 0, error);
			}
			// True means that the name was found. The call's error stays local, so a getter call
			// that failed gives true as well.
			return true;
		}
		const int *constant = record->constants.getptr(p_property);
		if (constant) {
			r_value = *constant;
			return true;
		}
		record = record->parent_record;
	}
	return false;
}

bool ClassDB::set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid) {
	if (unlikely(!p_object)) {
		report_error("set_property", CLASS_DB_FILE, __LINE__, "Parameter \"p_object\" is null.");
		return false;
	}
	const ClassRecord *record = classes.getptr(p_object->get_class_name_ref());
	while (record) {
		const PropertyAccessor *accessor = record->accessors.getptr(p_property);
		// Constants are not considered here, unlike in get_property(), so trying to write one ends
		// in false, just as for an unknown name.
		if (!accessor) {
			record = record->parent_record;
			continue;
		}
		// A property without a setter is found but not writable: true is returned and r_valid is
		// set to false.
		if (accessor->setter.empty()) {
			if (r_valid) {
				*r_valid = false;
			}
			return true;
		}
		const Variant index = accessor->index;
		const Variant *args[2] = { &index, &p_value };
		// args holds the index followed by the value, and a property without index starts one
		// place later. Index 3 passes both entries, as setter(3, value); index -1 gives args + 1
		// and a count of 1, as setter(value).
		const Variant **first = accessor->index >= 0 ? args : args + 1;
		const int count = accessor->index >= 0 ? 2 : 1;
		Variant::CallError error;
		if (accessor->setter_bind) {
			accessor->setter_bind->call(p_object, first, count, error);
		} else {
			p_object->call(accessor->setter, first, count, error);
		}
		// Tells whether the call itself went through, not whether the setter kept the value.
		if (r_valid) {
			*r_valid = error.error == Variant::CallError::CALL_OK;
		}
		return true;
	}
	return false;
}

void ClassDB::get_property_list(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator) {
	ERR_FAIL_NULL(p_list);
	RWLockRead read(lock);
	// Appends to the list without clearing it, the class's own properties first and then those of
	// each base. An unknown class adds nothing and is not reported.
	for (const ClassRecord *record = classes.getptr(p_class); record; record = record->parent_record) {
		for (const List<PropertyInfo>::Element *E = record->properties.front(); E; E = E->next()) {
			if (p_validator) {
				// The validator gets a copy because it may alter the info, and the record has to
				// stay as registered. It runs under the read lock, so it must not call anything
				// here that takes the write lock.
				PropertyInfo info = E->get();
				p_validator->validate_property(info);
				p_list->push_back(info);
			} else {
				p_list->push_back(E->get());
			}
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

StringName ClassDB::get_property_getter(const StringName &p_class, const StringName &p_property) {
	const ClassRecord *record = classes.getptr(p_class);
	while (record) {
		const PropertyAccessor *accessor = record->accessors.getptr(p_property);
		if (accessor) {
			// The nearest accessor decides even if its getter is empty, so an empty name can mean
			// an unreadable property as well as an unknown one.
			return accessor->getter;
		}
		record = record->parent_record;
	}
	return StringName();
}

Variant::Type ClassDB::get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid) {
	const ClassRecord *record = classes.getptr(p_class);
	while (record) {
		const PropertyAccessor *accessor = record->accessors.getptr(p_property);
		if (accessor) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return accessor->type;
		}
		record = record->parent_record;
	}
	// NIL can also be a property's declared type, so only this flag tells an unknown property from
	// such a one.
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return Variant::NIL;
}

void ClassDB::set_property_default_value(const StringName &p_class, const StringName &p_property, const Variant &p_value) {
	// Creates the class's entry on first use and overwrites an earlier default. Neither the class
	// nor the property has to be registered.
	property_defaults[p_class][p_property] = p_value;
}

const Variant *ClassDB::get_property_default_value(const StringName &p_class, const StringName &p_property) {
	// Only the exact class is asked, without climbing to its bases. Null means that no default was
	// stored, which differs from a pointer to a stored Nil.
	const HashMap<StringName, Variant> *defaults = property_defaults.getptr(p_class);
	return defaults ? defaults->getptr(p_property) : nullptr;
}

// Signals

void ClassDB::add_signal(const StringName &p_class, const MethodDescriptor &p_signal) {
	RWLockWrite write(lock);
	ClassRecord *record = classes.getptr(p_class);
	if (unlikely(!record)) {
		report_error("add_signal", CLASS_DB_FILE, __LINE__, "Condition \"!type\" is true.");
		return;
	}
	// A signal added again under the same name replaces the earlier one without a report, while
	// repeated methods and constants are refused.
	record->signals[StringName(p_signal.name)] = p_signal;
}

bool ClassDB::has_signal(const StringName &p_class, const StringName &p_signal) {
	RWLockRead read(lock);
	for (const ClassRecord *record = classes.getptr(p_class); record; record = record->parent_record) {
		if (record->signals.has(p_signal)) {
			return true;
		}
	}
	return false;
}

bool ClassDB::get_signal(const StringName &p_class, const StringName &p_signal, MethodDescriptor *r_signal) {
	ERR_FAIL_NULL_V(r_signal, false);
	RWLockRead read(lock);
	for (const ClassRecord *record = classes.getptr(p_class); record; record = record->parent_record) {
		// The nearest class that declares the signal wins. When none does, r_signal is left
		// untouched.
		const MethodDescriptor *signal = record->signals.getptr(p_signal);
		if (signal) {
			*r_signal = *signal;
			return true;
		}
	}
	return false;
}

void ClassDB::get_signal_list(const StringName &p_class, List<MethodDescriptor> *p_signals, bool p_no_inheritance) {
	ERR_FAIL_NULL(p_signals);
	RWLockRead read(lock);
	const ClassRecord *record = classes.getptr(p_class);
	// An unknown class is reported here, whereas get_property_list() and get_method_list() simply
	// add nothing for it.
	if (unlikely(!record)) {
		report_error("get_signal_list", CLASS_DB_FILE, __LINE__, "Condition \"!type\" is true.");
		return;
	}
	for (; record; record = record->parent_record) {
		const StringName *name = nullptr;
		// next() gives the first key for a null argument and null after the last, so the loop
		// visits each signal of this level once.
		while ((name = record->signals.next(name))) {
			p_signals->push_back(*record->signals.getptr(*name));
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

void ClassDB::add_virtual_method(const StringName &p_class, const MethodDescriptor &p_method, bool p_virtual) {
	(void)p_method;
	(void)p_virtual;
	// Script-overridable methods are not recorded: scripts are asked by name.
	RWLockWrite write(lock);
	if (unlikely(!classes.has(p_class))) {
		report_error("add_virtual_method", CLASS_DB_FILE, __LINE__, "Condition \"!classes.has(p_class)\" is true.");
	}
}

// Methods

void ClassDB::get_method_list(const StringName &p_class, List<MethodDescriptor> *p_methods, bool p_no_inheritance) {
	ERR_FAIL_NULL(p_methods);
	RWLockRead read(lock);
	for (const ClassRecord *record = classes.getptr(p_class); record; record = record->parent_record) {
		// A disabled class leaves out only its own methods; the climb continues, and those of
		// enabled bases are still listed.
		if (!record->disabled) {
			const StringName *name = nullptr;
			while ((name = record->method_map.next(name))) {
				MethodDescriptor method;
				// Only the name is filled in. Arguments, flags and return value keep their
				// defaults, so the list tells which methods exist, not how to call them.
				method.name = String((*record->method_map.getptr(*name))->get_name());
				p_methods->push_back(method);
			}
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

// Constants

void ClassDB::bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_value) {
	RWLockWrite write(lock);
	ClassRecord *record = classes.getptr(p_class);
	if (unlikely(!record)) {
		report_error("bind_integer_constant", CLASS_DB_FILE, __LINE__, "Condition \"!type\" is true.");
		return;
	}
	// Checked before the enum lists are touched, so a refused duplicate neither changes the value
	// nor lists the name a second time.
	if (unlikely(record->constants.has(p_name))) {
		report_error("bind_integer_constant", CLASS_DB_FILE, __LINE__, "Method failed.");
		return;
	}
	record->constants[p_name] = p_value;
	if (p_enum.empty()) {
		return;
	}
	// "Class.Enum" and "Outer.Enum.Inner" are listed under the part after
	// the first dot.
	StringName enum_name = p_enum;
	const String text = p_enum;
	const int dot = text.find(".");
	if (dot >= 0) {
		const int next = text.find(".", dot + 1);
		// For "Node.Mode" dot is 4 and there is no second dot, so substr(5, 9 - 4 - 1) gives
		// "Mode". For "A.B.C" dot is 1 and next is 3, so substr(2, 1) gives "B". A name without a
		// dot is used as it stands.
		enum_name = next >= 0 ? text.substr(dot + 1, next - dot - 1) : text.substr(dot + 1, text.length() - dot - 1);
	}
	List<StringName> *listed = record->enums.getptr(enum_name);
	// An existing list is extended in place, which keeps the constants of an enum in the order
	// they were bound.
	if (listed) {
		listed->push_back(p_name);
	} else {
		List<StringName> names;
		names.push_back(p_name);
		record->enums[enum_name] = names;
	}
}

int ClassDB::get_integer_constant(const StringName &p_class, const StringName &p_name, bool *r_success) {
	RWLockRead read(lock);
	for (const ClassRecord *record = classes.getptr(p_class); record; record = record->parent_record) {
		const int *constant = record->constants.getptr(p_name);
		if (constant) {
			if (r_success) {
				*r_success = true;
			}
			return *constant;
		}
	}
	// Since 0 is also a possible constant, a caller that must tell a missing name from a zero has
	// to pass r_success.
	if (r_success) {
		*r_success = false;
	}
	return 0;
}

const List<StringName> *ClassDB::get_enum_constants(const StringName &p_class, const StringName &p_enum) {
	RWLockRead read(lock);
	const ClassRecord *record = classes.getptr(p_class);
	// Asks this class only, not its bases, and expects the short name the constants were listed
	// under: "Mode" rather than "Node.Mode". The list belongs to the table, and null means that
	// the class or the enum is unknown.
	return record ? record->enums.getptr(p_enum) : nullptr;
}

// Class queries

bool ClassDB::class_exists(const StringName &p_class) {
	RWLockRead read(lock);
	return classes.has(p_class);
}

StringName ClassDB::_get_parent_class(const StringName &p_class) {
	// Takes no lock itself: is_parent_class() reaches it through _is_parent_class() with the read
	// lock already held. A root class gives an empty name without a report, an unknown one gives
	// it with a report.
	const ClassRecord *record = classes.getptr(p_class);
	if (unlikely(!record)) {
		report_error("_get_parent_class", "core/class_db", __LINE__, "Condition \"!ti\" is true. Returned: StringName()");
		return StringName();
	}
	return record->inherits;
}

StringName ClassDB::get_parent_class_nocheck(const StringName &p_class) {
	RWLockRead read(lock);
	const ClassRecord *record = classes.getptr(p_class);
	// Gives the empty name for a root class and for an unknown one alike, without a report.
	return record ? record->inherits : StringName();
}

bool ClassDB::_is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	StringName current = p_class;
	while (!current.empty()) {
		// Compared before the first step up, so a class counts as its own parent. The climb goes
		// by name and ends at the empty name a root gives, so an empty p_inherits never matches.
		if (current == p_inherits) {
			return true;
		}
		current = _get_parent_class(current);
	}
	return false;
}

bool ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	RWLockRead read(lock);
	return _is_parent_class(p_class, p_inherits);
}

// Enabling and instancing

void ClassDB::set_class_enabled(const StringName &p_class, bool p_enable) {
	RWLockWrite write(lock);
	ClassRecord *record = classes.getptr(p_class);
	if (unlikely(!record)) {
		report_error("set_class_enabled", CLASS_DB_FILE, __LINE__, "Condition \"!classes.has(p_class)\" is true.");
		return;
	}
	// The flag belongs to this record alone; derived classes keep their own.
	record->disabled = !p_enable;
}

bool ClassDB::is_class_enabled(const StringName &p_class) {
	RWLockRead read(lock);
	const ClassRecord *record = classes.getptr(p_class);
	// A name without a record, or whose record has no creation function, is tried as an old name.
	// If no mapping exists, the record found first, if there is one, still decides.
	if (!record || !record->creation_func) {
		const StringName *used = compatibility_names.getptr(p_class);
		if (used) {
			record = classes.getptr(*used);
		}
	}
	if (unlikely(!record)) {
		report_error("is_class_enabled", CLASS_DB_FILE, __LINE__, "Condition \"!ti\" is true. Returned: false");
		return false;
	}
	return !record->disabled;
}

bool ClassDB::can_instance(const StringName &p_class) {
	RWLockRead read(lock);
	const ClassRecord *record = classes.getptr(p_class);
	if (unlikely(!record)) {
		report_error("can_instance", CLASS_DB_FILE, __LINE__, "Condition \"!ti\" is true. Returned: false");
		return false;
	}
	// Goes by the class's own record alone; compatibility names are not consulted, as they are in
	// instance().
	return !record->disabled && record->creation_func != nullptr;
}

Object *ClassDB::instance(const StringName &p_class) {
	Object *(*creation)() = nullptr;
	{
		RWLockRead read(lock);
		const ClassRecord *record = classes.getptr(p_class);
		// Being disabled also leads to the fallback here, so a compatibility entry can put another
		// class in the place of a disabled one. Without such an entry record stays as it was, and
		// the checks below report the reason that applies.
		if (!record || record->disabled || !record->creation_func) {
			const StringName *used = compatibility_names.getptr(p_class);
			if (used) {
				record = classes.getptr(*used);
			}
		}
		if (unlikely(!record)) {
			report_error("instance", CLASS_DB_FILE, __LINE__, "Condition \"!ti\" is true. Returned: __null");
			return nullptr;
		}
		if (unlikely(record->disabled)) {
			report_error("instance", CLASS_DB_FILE, __LINE__, "Condition \"ti->disabled\" is true. Returned: __null");
			return nullptr;
		}
		if (unlikely(!record->creation_func)) {
			report_error("instance", CLASS_DB_FILE, __LINE__, "Condition \"!ti->creation_func\" is true. Returned: __null");
			return nullptr;
		}
		creation = record->creation_func;
	}
	// The creation function may initialise a class, which takes the lock.
	return creation();
}

// Side tables

void ClassDB::add_resource_base_extension(const StringName &p_extension, const StringName &p_class) {
	// The first class to claim an extension keeps it, and later claims are dropped without a
	// report.
	if (resource_extensions.has(p_extension)) {
		return;
	}
	resource_extensions[p_extension] = p_class;
}

void ClassDB::get_resource_base_extensions(List<String> *p_extensions) {
	ERR_FAIL_NULL(p_extensions);
	const StringName *extension = nullptr;
	// Appends to the caller's list in the map's own order, without clearing it first.
	while ((extension = resource_extensions.next(extension))) {
		p_extensions->push_back(*extension);
	}
}

StringName ClassDB::get_resource_base_extension_class(const StringName &p_extension) {
	const StringName *owner = resource_extensions.getptr(p_extension);
	return owner ? *owner : StringName();
}

void ClassDB::add_compatibility_name(const StringName &p_old_name, const StringName &p_class) {
	RWLockWrite write(lock);
	// A later mapping for the same old name replaces the earlier one. The target is not checked
	// here; if it is not registered, that shows only when the old name is looked up.
	compatibility_names[p_old_name] = p_class;
}

void ClassDB::cleanup() {
	RWLockWrite write(lock);
	const StringName *class_name = nullptr;
	while ((class_name = classes.next(class_name))) {
		ClassRecord &record = classes[*class_name];
		const StringName *method = nullptr;
		while ((method = record.method_map.next(method))) {
			MethodBind *bind = record.method_map[*method];
			// The maps hold plain pointers, so the binders have to be deleted before
			// classes.clear() drops them. Property accessors point to the same binders and must
			// not delete them again. Pointers obtained from get_method() are dead after this.
			if (bind) {
				memdelete(bind);
			}
		}
	}
	classes.clear();
	compatibility_names.clear();
	resource_extensions.clear();
	property_defaults.clear();
}
