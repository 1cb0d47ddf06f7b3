#include "core/class_db.h"

#include "core/error_macros.h"

HashMap<StringName, ClassDB::ClassRecord> ClassDB::classes;
ReadWriteLock ClassDB::lock;

void ClassDB::_add_class2(const StringName &p_class, const StringName &p_inherits) {
	RWLockWrite write(lock);
	if (unlikely(classes.has(p_class))) {
		report_error(__FUNCTION__, __FILE__, __LINE__, "Condition \"classes.has(name)\" is true.");
		return;
	}
	classes[p_class] = ClassRecord();
	ClassRecord &record = classes[p_class];
	record.name = p_class;
	record.inherits = p_inherits;
	if (!p_inherits.empty()) {
		ClassRecord *parent = classes.getptr(p_inherits);
		if (unlikely(!parent)) {
			report_error(__FUNCTION__, __FILE__, __LINE__, "Condition \"!classes.has(ti.inherits)\" is true.");
			return;
		}
		record.parent_record = parent;
	}
}

MethodBind *ClassDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_defaults) {
	ERR_FAIL_COND_V(!p_bind, NULL);
	RWLockWrite write(lock);
	p_bind->set_name(p_name);
	ClassRecord *record = classes.getptr(StringName(p_bind->get_owner_class()));
	if (!record || record->method_map.has(p_name)) {
		memdelete(p_bind);
		report_error("bind_methodfi", "core/class_db.cpp", __LINE__, "Method failed. Returning: __null");
		return nullptr;
	}
	record->method_map[p_name] = p_bind;
	Vector<Variant> reversed;
	for (int i = p_defaults.size() - 1; i >= 0; i--) {
		reversed.push_back(p_defaults[i]);
	}
	p_bind->set_default_arguments(reversed);
	p_bind->set_method_flags(p_flags);
	return p_bind;
}

MethodBind *ClassDB::get_method(const StringName &p_class, const StringName &p_name) {
	RWLockRead read(lock);
	const ClassRecord *record = classes.getptr(p_class);
	while (record) {
		MethodBind *const *bind = record->method_map.getptr(p_name);
		if (bind && *bind) {
			return *bind;
		}
		record = record->parent_record;
	}
	return nullptr;
}

void ClassDB::add_property(const StringName &p_class, const PropertyInfo &p_info, const StringName &p_setter, const StringName &p_getter, int p_index) {
	ClassRecord *record;
	{
		RWLockRead read(lock);
		record = classes.getptr(p_class);
	}
	if (unlikely(!record)) {
		report_error(__FUNCTION__, __FILE__, __LINE__, "Condition \"!type\" is true.");
		return;
	}
	PropertyAccessor accessor;
	accessor.index = p_index;
	accessor.setter = p_setter;
	accessor.getter = p_getter;
	if (!p_setter.empty()) {
		accessor.setter_bind = get_method(p_class, p_setter);
	}
	if (!p_getter.empty()) {
		accessor.getter_bind = get_method(p_class, p_getter);
	}
	accessor.type = p_info.type;

	RWLockWrite write(lock);
	record->properties.push_back(p_info);
	record->accessors.set(StringName(p_info.name), accessor);
}

bool ClassDB::get_property(Object *p_object, const StringName &p_property, Variant &r_value) {
	ERR_FAIL_NULL_V(p_object, false);
	const ClassRecord *record = classes.getptr(p_object->get_class_name_ref());
	while (record) {
		const PropertyAccessor *accessor = record->accessors.getptr(p_property);
		if (accessor) {
			if (accessor->getter.empty()) {
				return true;
			}
			Variant::CallError error;
			if (accessor->index >= 0) {
				const Variant index = accessor->index;
				const Variant *args[1] = { &index };
				r_value = p_object->call(accessor->getter, args, 1, error);
			} else if (accessor->getter_bind) {
				r_value = accessor->getter_bind->call(p_object, nullptr, 0, error);
			} else {
				r_value = p_object->call(accessor->getter, nullptr, 0, error);
			}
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
	ERR_FAIL_NULL_V(p_object, false);
	const ClassRecord *record = classes.getptr(p_object->get_class_name_ref());
	while (record) {
		const PropertyAccessor *accessor = record->accessors.getptr(p_property);
		if (!accessor) {
			record = record->parent_record;
			continue;
		}
		if (accessor->setter.empty()) {
			if (r_valid) {
				*r_valid = false;
			}
			return true;
		}
		const Variant index = accessor->index;
		const Variant *args[2] = { &index, &p_value };
		const Variant **first = accessor->index >= 0 ? args : args + 1;
		const int count = accessor->index >= 0 ? 2 : 1;
		Variant::CallError error;
		if (accessor->setter_bind) {
			accessor->setter_bind->call(p_object, first, count, error);
		} else {
			p_object->call(accessor->setter, first, count, error);
		}
		if (r_valid) {
			*r_valid = error.error == Variant::CallError::CALL_OK;
		}
		return true;
	}
	return false;
}

void ClassDB::get_property_list(const StringName &p_class, List<PropertyInfo> *p_list, const Object *p_validator) {
	ERR_FAIL_NULL(p_list);
	RWLockRead read(lock);
	const ClassRecord *record = classes.getptr(p_class);
	if (!record) {
		return;
	}
	for (const List<PropertyInfo>::Element *E = record->properties.front(); E; E = E->next()) {
		if (p_validator) {
			PropertyInfo info = E->get();
			p_validator->validate_property(info);
			p_list->push_back(info);
		} else {
			p_list->push_back(E->get());
		}
	}
}

void ClassDB::cleanup() {
	RWLockWrite write(lock);
	const StringName *class_name = nullptr;
	while ((class_name = classes.next(class_name))) {
		ClassRecord &record = classes[*class_name];
		const StringName *method = nullptr;
		while ((method = record.method_map.next(method))) {
			memdelete(record.method_map[*method]);
		}
	}
	classes.clear();
}
