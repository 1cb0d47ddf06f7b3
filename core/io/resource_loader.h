#pragma once

// Turning paths into resources: the format loader contract, stepwise loads,
// and the ResourceLoader front door with its loader table, cache use, path
// remaps and the set of loads under way.
//
//     Error err;
//     RES res = ResourceLoader::load("res://level.res", "", false, &err);
//     Ref<ResourceInteractiveLoader> step = ResourceLoader::load_interactive("res://big.res");
//     while (step->poll() == OK) { /* show progress: get_stage() of get_stage_count() */ }

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/resource.h"

// A load in progress, advanced one step at a time.
class ResourceInteractiveLoader : public Reference {
	OVCLASS(ResourceInteractiveLoader, Reference);

	friend class ResourceLoader;

	// The in-progress entry this load owns; removed when the loader dies.
	String loading_path;
	Thread::ID loading_thread = 0;

protected:
	static void register_bindings();

public:
	// The local path the finished resource is to carry.
	virtual void assign_local_path(const String &p_path) = 0;
	// The resource, once finished.
	virtual Ref<Resource> get_resource() = 0;
	// One step: OK while more remain, ERR_FILE_EOF when complete, another
	// code on failure.
	virtual Error poll() = 0;
	virtual int get_stage() const = 0;
	virtual int get_stage_count() const = 0;
	// The finished resource joins or leaves the translation-remapped list.
	virtual void mark_translation_remapped(bool p_remapped) = 0;
	// Polls until the load is complete or fails.
	virtual Error wait();

	ResourceInteractiveLoader() {}
	~ResourceInteractiveLoader();
};

// A stepwise load of a resource that is already loaded: done in one step.
class ResourceInteractiveLoaderDefault : public ResourceInteractiveLoader {
	OVCLASS(ResourceInteractiveLoaderDefault, ResourceInteractiveLoader);

public:
	Ref<Resource> held_resource;

	void assign_local_path(const String &p_path) override {}
	Ref<Resource> get_resource() override { return held_resource; }
	Error poll() override { return ERR_FILE_EOF; }
	int get_stage() const override { return 1; }
	int get_stage_count() const override { return 1; }
	void mark_translation_remapped(bool p_remapped) override;

	ResourceInteractiveLoaderDefault() {}
	~ResourceInteractiveLoaderDefault();
};

// One file format's reader. A class overrides at least one of load and
// load_interactive: each default calls the other. A script attached to a
// plain instance provides the operations by name.
class ResourceFormatLoader : public Reference {
	OVCLASS(ResourceFormatLoader, Reference);

	// Set while the default load forwards to load_interactive, so a loader
	// that overrides neither does not go round between the two.
	mutable bool forwarding_to_interactive = false;

protected:
	static void register_bindings();

public:
	virtual Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	virtual Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	virtual bool exists(const String &p_path) const;
	virtual void get_recognized_extensions(List<String> *p_extensions) const;
	// The extensions of a type, or of every type for an empty one.
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const;
	// Whether the path's extension is one this loader reads (for the type).
	virtual bool accepts_path(const String &p_path, const String &p_for_type = String()) const;
	virtual bool handles_type(const String &p_type) const;
	virtual String get_resource_type(const String &p_path) const;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	virtual Error rename_dependencies(const String &p_path, const Map<String, String> &p_map);
	virtual bool import_marked_valid(const String &p_path) const { return true; }
	virtual bool has_import_record(const String &p_path) const { return false; }
	virtual int get_import_rank(const String &p_path) const { return 0; }
	virtual String get_import_group(const String &p_path) const { return ""; }

	ResourceFormatLoader() {}
};

class ResourceLoader {
public:
	static constexpr int MAX_LOADERS = 64;

private:
	friend class Resource;
	friend class ResourceInteractiveLoader;

	struct LoadingKey {
		String path;
		Thread::ID thread = 0;

		bool operator==(const LoadingKey &p_key) const { return thread == p_key.thread && path == p_key.path; }
		uint32_t hash() const { return path.hash() + hash_one_uint64(uint64_t(thread)); }
	};

	static Ref<ResourceFormatLoader> loaders[MAX_LOADERS];
	static int loader_count;
	static bool abort_on_missing_resources;
	static HashMap<String, Vector<String>> translation_remap_table;
	static HashMap<String, String> path_remap_table;
	static HashMap<LoadingKey, bool> in_progress_loads;
	static Mutex in_progress_mutex;
	// Resources loaded through a locale remap, newest first; guarded by
	// ResourceCache::lock.
	static SelfList<Resource>::List translation_remapped_list;

	// Enters the load in the in-progress set; false when this thread is
	// already loading the path.
	static bool _add_to_loading_map(const String &p_path);
	static void _remove_from_loading_map(const String &p_path);
	static void _remove_from_loading_map_and_thread(const String &p_path, Thread::ID p_thread);
	static Ref<Resource> _take_cached(const String &p_path);
	static void _join_translation_remapped(Resource *p_resource);
	// The target of the path's ".remap" file, or the current result when
	// there is none or it names no path.
	static String _read_remap_file(const String &p_path, const String &p_current);

public:
	static void add_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader, bool p_at_front = false);
	static void remove_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader);

	// The resource of the path: the cached one, else read by the first loader
	// that accepts the (remapped) path. With no_cache a new object is read
	// every time and the cache is left alone.
	static Ref<Resource> load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);
	// Asks the loaders in table order; the path is already remapped.
	static Ref<Resource> _load(const String &p_path, const String &p_original_path, const String &p_type_hint, Error *r_error);
	static Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "");
	// The path to read for a local path: translation remap, path remap table,
	// then a ".remap" file beside it.
	static String _path_remap(const String &p_path, bool *r_translation_remapped = nullptr);
	static bool exists(const String &p_path, const String &p_type_hint = "");
	static void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	static void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions);
	// The converted file recorded for an imported path, else the path.
	static String resolve_import_path(const String &p_path);

	static void set_abort_on_missing_resources(bool p_abort) { abort_on_missing_resources = p_abort; }
	static bool get_abort_on_missing_resources() { return abort_on_missing_resources; }

	static void load_translation_remap_table();
	static void load_path_remaps();
	static void clear_translation_remaps();
	static void clear_path_remaps();

	static bool add_custom_resource_format_loader(const String &p_script_path);
	static void add_script_defined_loaders();
	static void remove_script_defined_loaders();

	// Reloads every resource loaded through a locale remap from its own file.
	static void reload_translation_remapped();
	// Reports loads still under way at exit and empties the set.
	static void finalize();

	// The "res://" form of a path.
	static String localize_path(const String &p_path);
	static int get_loader_count() { return loader_count; }
	static Ref<ResourceFormatLoader> get_loader(int p_index);
};
