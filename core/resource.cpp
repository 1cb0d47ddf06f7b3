/*
 * Gives data objects a path, a name and a change signal, copies them, and keeps the process-wide
 * map from path to live object. set_path adds and erases map entries and the destructor erases the
 * last one, both under the write side of ResourceCache::lock, while lookups take the read side.
 * Copying, scene binding and reloading walk the property list and handle just the properties
 * flagged for storage, so a subclass takes part by exposing its state as such properties. The
 * scene functions also pass a remap map down their recursion, which lets a shared sub-resource be
 * handled once.
 */
#include "core/resource.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_loader.h"
#include "core/method_bind_ext.inc"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/script_language.h"

#define _RESOURCE_FILE "core/resource"

HashMap<String, Resource *> ResourceCache::resources;
ReadWriteLock ResourceCache::lock;

// Resource

void Resource::register_bindings() {
	// Scripts reach the two-argument set_path through two one-argument wrappers: this one refuses
	// a path that is in use, and take_over_path claims it.
	ClassDB::bind_native_method("set_path", &Resource::_set_path);
	ClassDB::bind_native_method("take_over_path", &Resource::_take_over_path);
	ClassDB::bind_native_method("get_path", &Resource::get_path);
	ClassDB::bind_native_method("set_name", &Resource::set_name);
	ClassDB::bind_native_method("get_name", &Resource::get_name);
	ClassDB::bind_native_method("get_rid", &Resource::get_rid);
	ClassDB::bind_native_method("set_local_to_scene", &Resource::set_local_to_scene);
	ClassDB::bind_native_method("is_local_to_scene", &Resource::is_local_to_scene);
	ClassDB::bind_native_method("get_local_scene", &Resource::get_local_scene);
	ClassDB::bind_native_method("setup_local_to_scene", &Resource::setup_local_to_scene);
	ClassDB::bind_native_method("emit_changed", &Resource::emit_changed);
	// The trailing false is the default for the sub-resources argument, so a script can call
	// duplicate() with no argument.
	ClassDB::bind_native_method("duplicate", &Resource::_duplicate, false);

	ClassDB::add_signal("Resource", MethodDescriptor("changed"));

	ClassDB::add_property_group("Resource", "Resource", "resource_");
	ClassDB::add_property("Resource", PropertyInfo(Variant::BOOL, "resource_local_to_scene"), "set_local_to_scene", "is_local_to_scene");
	// The path has editor usage but not storage usage, so the copy loops below pass over it and a
	// duplicate does not compete with its source for the cache entry.
	ClassDB::add_property("Resource", PropertyInfo(Variant::STRING, "resource_path", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_EDITOR), "set_path", "get_path");
	ClassDB::add_property("Resource", PropertyInfo(Variant::STRING, "resource_name"), "set_name", "get_name");
}

void Resource::register_base_extension() {
	ClassDB::add_resource_base_extension("res", "Resource");
}

void Resource::set_path(const String &p_path, bool p_take_over) {
	// Setting the current path again changes nothing and does not call on_path_changed(), even
	// when take over is asked for.
	if (path == p_path) {
		return;
	}

	if (!path.empty()) {
		RWLockWrite write(ResourceCache::lock);
		ResourceCache::resources.erase(path);
	}
	// The field is emptied along with the entry. If the new path is then refused, the destructor
	// finds no path and leaves alone an entry that may by then belong to another resource.
	path = String();

	bool exists;
	{
		// The block ends the read lock before a write lock is asked for further down; holding both
		// in one thread could make it wait for itself.
		RWLockRead read(ResourceCache::lock);
		exists = ResourceCache::resources.has(p_path);
	}

	if (exists) {
		if (p_take_over) {
			RWLockWrite write(ResourceCache::lock);
			Resource **holder = ResourceCache::resources.getptr(p_path);
			if (holder) {
				// The former holder keeps its own path field, so its later
				// change or death erases the new holder's entry.
				(*holder)->set_name(String());
			}
		} else {
			{
				RWLockRead read(ResourceCache::lock);
				exists = ResourceCache::resources.has(p_path);
			}
			if (exists) {
				report_error("set_path", _RESOURCE_FILE, __LINE__, "Condition \"exists\" is true.");
				return;
			}
		}
	}

	path = p_path;
	// An empty path is a valid request: the resource has left the cache, gets no new entry, and
	// on_path_changed() still runs.
	if (!path.empty()) {
		RWLockWrite write(ResourceCache::lock);
		ResourceCache::resources.set(path, this);
	}

	// The write lock has gone out of scope by now, so an override may query the cache itself.
	on_path_changed();
}

void Resource::emit_changed() {
	emit_signal(CoreStringNames::get_singleton()->changed);
}

void Resource::add_owner(Object *p_owner) {
	ERR_FAIL_NULL(p_owner);
	// Owners are kept by id, so one that has died shows up as a failed lookup and not as a
	// dangling pointer. The set holds an id once: after two adds, a single remove_owner drops it.
	owners.insert(p_owner->get_instance_id());
}

void Resource::remove_owner(Object *p_owner) {
	ERR_FAIL_NULL(p_owner);
	owners.erase(p_owner->get_instance_id());
}

void Resource::notify_change_to_owners() {
	for (Set<ObjectID>::Element *e = owners.front(); e; e = e->next()) {
		Object *obj = ObjectDB::get_instance(e->get());
		if (unlikely(!obj)) {
			report_error("notify_change_to_owners", _RESOURCE_FILE, __LINE__, "Condition \"!obj\" is true. Continuing.");
			continue;
		}
		obj->call("resource_changed", Variant(Ref<Resource>(const_cast<Resource *>(this))));
	}
}

Ref<Resource> Resource::duplicate(bool p_subresources) const {
	List<PropertyInfo> properties;
	get_property_list(&properties);

	// Creating by class name gives a subclass a copy of its own type.
	Ref<Resource> r = object_cast<Resource>(ClassDB::instance(get_class_name()));
	if (unlikely(r.is_null())) {
		report_error("duplicate", _RESOURCE_FILE, __LINE__, "Condition \"r.is_null()\" is true. Returned: Ref<Resource>()");
		return Ref<Resource>();
	}

	for (const List<PropertyInfo>::Element *e = properties.front(); e; e = e->next()) {
		const PropertyInfo &property = e->get();
		if (!(property.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		const Variant value = get(property.name);
		const Variant::Type type = value.get_type();

		if (type == Variant::DICTIONARY || type == Variant::ARRAY) {
			r->set(property.name, value.duplicate(p_subresources));
		} else if (type == Variant::OBJECT && (p_subresources || (property.usage & PROPERTY_USAGE_DUPLICATE_SUBRESOURCE))) {
			// There is no remap map here, so with sub-resources requested, one that is reached
			// through two properties is copied twice. An object that is not a Resource leaves sub
			// empty, and the copy keeps its initial value for that property.
			Ref<Resource> sub = value;
			if (sub.is_valid()) {
				r->set(property.name, sub->duplicate(p_subresources));
			}
		} else {
			r->set(property.name, value);
		}
	}
	return r;
}

Ref<Resource> Resource::duplicate_for_local_scene(Object *p_scene, ResourceRemapMap &p_remap) {
	List<PropertyInfo> properties;
	get_property_list(&properties);

	Object *created = ClassDB::instance(get_class_name());
	Ref<Resource> r = object_cast<Resource>(created);
	if (unlikely(r.is_null())) {
		if (created && !object_cast<Reference>(created)) {
			memdelete(created);
		}
		report_error("duplicate_for_local_scene", _RESOURCE_FILE, __LINE__, "Condition \"r.is_null()\" is true. Returned: Ref<Resource>()");
		return Ref<Resource>();
	}
	// Set before the properties are copied, so that a setter run by the loop already sees the
	// scene.
	r->local_scene = p_scene;

	for (const List<PropertyInfo>::Element *e = properties.front(); e; e = e->next()) {
		const PropertyInfo &property = e->get();
		if (!(property.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant value = get(property.name);
		if (value.get_type() == Variant::OBJECT) {
			Ref<Resource> sub = value;
			if (sub.is_valid() && sub->is_local_to_scene()) {
				// When two properties share one local sub-resource, the first pass makes the copy
				// and records it, and the second finds it here, so the copy keeps the sharing.
				// Sub-resources not marked local are passed on as they are.
				ResourceRemapMap::Element *mapped = p_remap.find(sub);
				if (mapped) {
					value = mapped->get();
				} else {
					Ref<Resource> copy = sub->duplicate_for_local_scene(p_scene, p_remap);
					value = copy;
					p_remap[sub] = copy;
				}
			}
		}
		r->set(property.name, value);
	}
	return r;
}

void Resource::assign_local_scene(Object *p_scene, ResourceRemapMap &p_remap) {
	List<PropertyInfo> properties;
	get_property_list(&properties);

	local_scene = p_scene;

	for (const List<PropertyInfo>::Element *e = properties.front(); e; e = e->next()) {
		const PropertyInfo &property = e->get();
		if (!(property.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		const Variant value = get(property.name);
		if (value.get_type() != Variant::OBJECT) {
			continue;
		}
		Ref<Resource> sub = value;
		if (sub.is_valid() && sub->is_local_to_scene() && !p_remap.has(sub)) {
			sub->assign_local_scene(p_scene, p_remap);
			// Mapping the sub-resource to itself marks it as visited. It also makes
			// duplicate_for_local_scene, if given the same map, resolve it to the original instead
			// of a new copy.
			p_remap[sub] = sub;
		}
	}
}

void Resource::setup_local_to_scene() {
	ScriptInstance *instance = get_script_instance();
	if (instance) {
		// The error is filled in but not examined here, so the caller does not learn whether the
		// script handled the call.
		Variant::CallError error;
		instance->call("_setup_local_to_scene", nullptr, 0, error);
	}
}

void Resource::reload_from_path() {
	const String own_path = path;
	if (!own_path.begins_with("res://") || own_path.find("::") != -1) {
		return;
	}

	Ref<Resource> loaded = ResourceLoader::load(ResourceLoader::_path_remap(own_path), get_class(), true);
	if (loaded.is_null()) {
		return;
	}

	// The values are copied from the loaded object onto this one, so existing holders keep their
	// pointer and see the new state.
	List<PropertyInfo> properties;
	loaded->get_property_list(&properties);
	for (const List<PropertyInfo>::Element *e = properties.front(); e; e = e->next()) {
		const PropertyInfo &property = e->get();
		if (!(property.usage & PROPERTY_USAGE_STORAGE) || property.name == "resource_path") {
			continue;
		}
		set(property.name, loaded->get(property.name));
	}
}

void Resource::mark_translation_remapped(bool p_remapped) {
	// Comparing the membership with the request makes repeated calls harmless: the link is not
	// added twice, nor removed when it is not in the list.
	if (remap_link.in_list() == p_remapped) {
		return;
	}
	RWLockWrite write(ResourceCache::lock);
	if (p_remapped) {
		ResourceLoader::translation_remapped_list.add(&remap_link);
	} else {
		ResourceLoader::translation_remapped_list.remove(&remap_link);
	}
}

Resource::Resource() :
		remap_link(this) {}

Resource::~Resource() {
	// Erasing waits for the write lock, so a list_cached() walk in progress can still look at this
	// object at count zero before its memory goes.
	if (!path.empty()) {
		RWLockWrite write(ResourceCache::lock);
		ResourceCache::resources.erase(path);
	}
	if (!owners.empty()) {
		report_error("~Resource", _RESOURCE_FILE, __LINE__, "Resource is still owned.", "", ERROR_KIND_WARNING);
	}
	// The link is a member of this object, so it has to leave the list before the memory is
	// released.
	if (remap_link.in_list()) {
		RWLockWrite write(ResourceCache::lock);
		ResourceLoader::translation_remapped_list.remove(&remap_link);
	}
}

// ResourceCache

bool ResourceCache::has(const String &p_path) {
	RWLockRead read(lock);
	return resources.has(p_path);
}

Resource *ResourceCache::get(const String &p_path) {
	RWLockRead read(lock);
	Resource **res = resources.getptr(p_path);
	return res ? *res : nullptr;
}

void ResourceCache::list_cached(List<Ref<Resource>> *p_resources) {
	ERR_FAIL_NULL(p_resources);
	RWLockRead read(lock);
	for (const String *key = resources.next(nullptr); key; key = resources.next(key)) {
		Resource *res = resources.get(*key);
		// A resource at count zero is being freed on another thread.
		Ref<Resource> held(res);
		if (held.is_valid()) {
			// The list takes its own count before held gives its count back. Otherwise held could
			// drop the last one, and the destructor would ask for the write lock while this
			// function holds the read lock.
			p_resources->push_back(held);
		}
	}
}

int ResourceCache::cached_count() {
	RWLockRead read(lock);
	return resources.size();
}

// Takes no lock, so other threads must be finished with the cache by now. Emptying the map drops
// plain pointers and deletes none of the resources.
void ResourceCache::clear() {
	if (!resources.empty()) {
		report_error("clear", _RESOURCE_FILE, __LINE__, "Resources still in use at exit (run with --verbose for details).");
		if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
			for (const String *key = resources.next(nullptr); key; key = resources.next(key)) {
				Resource *res = resources.get(*key);
				print_text_line("Resource still in use: " + *key + " (" + res->get_class() + ")");
			}
		}
	}
	resources.clear();
}
