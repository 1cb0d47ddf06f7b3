#pragma once

// The shareable, loadable and savable data object, and the process-wide cache
// that maps each resource path to the one live resource holding it.
//
//     Ref<Resource> res = memnew(Resource);
//     res->set_path("res://data/a.res");      // now in the cache
//     ResourceCache::get("res://data/a.res"); // the same object
//     res.unref();                            // the destructor leaves the cache
//
// The cache never keeps a resource alive: it holds plain pointers, and a
// resource erases its own entry when it dies.

#include "core/hash_map.h"
#include "core/map.h"
#include "core/os/rw_lock.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "core/set.h"

class Resource;

// Local-to-scene duplication keeps one duplicate per source resource.
typedef Map<Ref<Resource>, Ref<Resource>> ResourceRemapMap;

class Resource : public Reference {
	OVCLASS(Resource, Reference);

	friend class ResourceLoader;
	friend class ResourceCache;

	Set<ObjectID> owners;
	String name;
	String path;
	int subindex = 0;
	bool local_to_scene = false;
	// The scene instance root the resource was made local to; not owned and
	// never cleared when that node goes away.
	Object *local_scene = nullptr;
	// Membership in the list of resources loaded through a locale remap.
	SelfList<Resource> remap_link;

	void _take_over_path(const String &p_path) { set_path(p_path, true); }
	void _set_path(const String &p_path) { set_path(p_path, false); }
	Ref<Resource> _duplicate(bool p_subresources) const { return duplicate(p_subresources); }

protected:
	static void register_bindings();

public:
	// Maps the extension "res" to the class when no class has it yet.
	static void register_base_extension();

	// The file extension of this class's resource files.
	virtual String base_extension() const { return "res"; }
	// Whether the resource may be reloaded in place; always yes.
	virtual bool allows_reload() const { return true; }
	// Runs at the end of every successful path change.
	virtual void on_path_changed() {}
	// Whether stored properties may be copied onto a live instance; script
	// classes and packed scenes answer no.
	virtual bool can_copy_properties() const { return true; }
	// Reloads the stored properties from the resource's own file.
	virtual void reload_from_path();
	// Gives the resource a path and with it the cache entry. Without take
	// over, a path held by another resource is refused and leaves this one
	// with no path.
	virtual void set_path(const String &p_path, bool p_take_over = false);
	// A copy of the stored properties; containers are copied, sub-resources
	// shared unless asked for (or the property says so).
	virtual Ref<Resource> duplicate(bool p_subresources = false) const;
	// Per-scene-instance set-up; calls the script's "_setup_local_to_scene".
	virtual void setup_local_to_scene();
	// The server handle of server-backed resources; empty here.
	virtual RID get_rid() const { return RID(); }

	const String &get_path() const { return path; }
	void set_name(const String &p_name) { name = p_name; }
	const String &get_name() const { return name; }
	void set_subindex(int p_index) { subindex = p_index; }
	int get_subindex() const { return subindex; }

	void set_local_to_scene(bool p_enable) { local_to_scene = p_enable; }
	bool is_local_to_scene() const { return local_to_scene; }
	// The scene root node the resource was made local to, or null.
	Object *get_local_scene() const { return local_scene; }

	// Emits "changed".
	void emit_changed();

	void add_owner(Object *p_owner);
	void remove_owner(Object *p_owner);
	// Calls "resource_changed" with this resource on every live owner.
	void notify_change_to_owners();

	// A copy bound to the scene instance; sub-resources marked local to scene
	// are duplicated once per remap map.
	Ref<Resource> duplicate_for_local_scene(Object *p_scene, ResourceRemapMap &p_remap);
	// Binds this resource and its local-to-scene sub-resources to the scene
	// without copying them.
	void assign_local_scene(Object *p_scene, ResourceRemapMap &p_remap);

	// Joins or leaves the list of resources loaded through a locale remap.
	void mark_translation_remapped(bool p_remapped);
	bool is_translation_remapped() const { return remap_link.in_list(); }

	Resource();
	~Resource();
};

typedef Ref<Resource> RES;

// The process-wide map from resource path to the live resource holding it.
class ResourceCache {
	friend class Resource;
	friend class ResourceLoader;

	static HashMap<String, Resource *> resources;

public:
	// Guards the path map and the translation-remapped list.
	static ReadWriteLock lock;

	static bool has(const String &p_path);
	// The cached resource or null; a caller that may race with the last
	// release takes its reference under the read lock instead.
	static Resource *get(const String &p_path);
	// Appends a counted reference to every cached resource.
	static void list_cached(List<Ref<Resource>> *p_resources);
	static int cached_count();
	// At exit: reports what is still cached and empties the map.
	static void clear();
};
