#include "core/object.h"

#include "core/error_macros.h"
#include "core/script_language.h"

ObjectID ObjectDB::last_instance_id = 1;
HashMap<ObjectID, Object *, ObjectDB::IdHasher> ObjectDB::instances;
HashMap<const Object *, ObjectID, ObjectDB::IdHasher> ObjectDB::live_objects;
ReadWriteLock ObjectDB::registry_lock;

// Object

void Object::init_class_once() {
	if (class_initialized) {
		return;
	}
	class_initialized = true;
}

const StringName *Object::cached_class_name() const {
	if (class_name_cache.empty()) {
		class_name_cache = StringName(StringName::StaticText{ "Object" });
	}
	return &class_name_cache;
}

String Object::to_string() {
	if (script_instance) {
		bool valid = false;
		String text = script_instance->to_string(&valid);
		if (valid) {
			return text;
		}
	}
	return "[" + get_class() + ":" + String::from_uint(get_instance_id()) + "]";
}

void Object::list_translatable_texts(List<String> *p_texts) const {
	(void)p_texts;
}

void Object::list_argument_options(const StringName &p_method, int p_argument, List<String> *r_options) const {
	(void)p_method;
	(void)p_argument;
	(void)r_options;
}

void *Object::get_instance_binding(int p_language_index) const {
	ERR_FAIL_INDEX_V(p_language_index, MAX_SCRIPT_INSTANCE_BINDINGS, nullptr);
	return language_bindings[p_language_index];
}

void Object::set_instance_binding(int p_language_index, void *p_data) {
	ERR_FAIL_INDEX(p_language_index, MAX_SCRIPT_INSTANCE_BINDINGS);
	ERR_FAIL_COND(language_bindings[p_language_index] != nullptr);
	if (!p_data) {
		return;
	}
	language_bindings[p_language_index] = p_data;
	binding_count.increment();
}

void Object::notification(int p_what, bool p_reversed) {
	notify_class_chain(p_what, p_reversed);
	if (script_instance) {
		script_instance->notification(p_what);
	}
}

void Object::postinitialize() {
	class_name_ref = cached_class_name();
	initialize_class_chain();
	notification(NOTIFICATION_POSTINITIALIZE);
}

bool Object::predelete() {
	deletion_state = 1;
	notify_class_chain(NOTIFICATION_PREDELETE, true);
	if (script_instance) {
		script_instance->notification(NOTIFICATION_PREDELETE);
	}
	if (deletion_state != 0) {
		class_name_ref = nullptr;
	}
	return deletion_state != 0;
}

Object::Object() {
	for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
		language_bindings[i] = nullptr;
	}
	instance_id = ObjectDB::add_instance(this);
}

Object::~Object() {
	if (script_instance) {
		memdelete(script_instance);
		script_instance = nullptr;
	}

	if (emitting) {
		const String text = "Object " + Object::to_string() + " was freed or unreferenced while a signal is being emitted from it. Try connecting to the signal using 'CONNECT_DEFERRED' flag, or use queue_free() to free the object (if this object is a Node) to avoid this error and potential crashes.";
		report_error("~Object", "core/object.cpp", __LINE__, text.to_narrow().char_ptr());
	}

	ObjectDB::remove_instance(this);
	instance_id = 0;
	deletion_state = 2;

	if (binding_count.get() > 0 && !ScriptServer::are_languages_finished()) {
		for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
			if (!language_bindings[i]) {
				continue;
			}
			ScriptLanguage *language = ScriptServer::get_language(i);
			if (language) {
				language->free_instance_binding_data(language_bindings[i]);
			}
			language_bindings[i] = nullptr;
		}
	}
}

void postinitialize_handler(Object *p_object) {
	p_object->postinitialize();
}

bool predelete_handler(Object *p_object) {
	return p_object->predelete();
}

void delete_object(Object *p_object) {
	ERR_FAIL_NULL(p_object);
	memdelete(p_object);
}

// ObjectDB

ObjectID ObjectDB::add_instance(Object *p_object) {
	RWLockWrite lock(registry_lock);
	const ObjectID id = ++last_instance_id;
	instances.set(id, p_object);
	live_objects.set(p_object, id);
	return id;
}

void ObjectDB::remove_instance(Object *p_object) {
	RWLockWrite lock(registry_lock);
	instances.erase(p_object->instance_id);
	live_objects.erase(p_object);
}

Object *ObjectDB::get_instance(ObjectID p_id) {
	if (p_id == 0) {
		return nullptr;
	}
	RWLockRead lock(registry_lock);
	Object *const *object = instances.getptr(p_id);
	return object ? *object : nullptr;
}

bool ObjectDB::instance_validate(const Object *p_object) {
	RWLockRead lock(registry_lock);
	return live_objects.has(p_object);
}

int ObjectDB::get_object_count() {
	RWLockRead lock(registry_lock);
	return instances.size();
}

void ObjectDB::cleanup() {
	RWLockWrite lock(registry_lock);
	if (!instances.empty()) {
		report_error("cleanup", "core/object.cpp", __LINE__, "ObjectDB instances leaked at exit (run with --verbose for details).", "", ERROR_KIND_WARNING);
	}
	instances.clear();
	live_objects.clear();
}
