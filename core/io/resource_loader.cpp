/*
 * Turns a resource path into a loaded object by asking a table of format loaders in order. A
 * request is localized, entered in a set of loads under way, looked up in the resource cache,
 * remapped by locale, table or ".remap" file, and then read by a loader that accepts the remapped
 * path. The set is keyed by path and thread, so a resource that ends up requesting itself is
 * refused instead of recursing. Stepwise loads follow the same route but hand their set entry to
 * the returned step object, whose destructor removes it. Loader instances with scripts forward
 * their operations to script methods of the same name. The loader table and remap tables have no
 * lock here, while the set has its own mutex and the translation-remapped list relies on the
 * cache's lock.
 */
#include "core/io/resource_loader.h"

#include "core/class_db.h"
#include "core/io/resource_importer.h"
#include "core/method_bind_ext.inc"
#include "core/os/file_access.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "core/variant_parser.h"

#define _LOADER_FILE "core/io/resource_loader"

// Reports a failed condition with this file's text and leaves.
#define _LFAIL_COND(m_func, m_cond)                                                                  \
	do {                                                                                             \
		if (unlikely(m_cond)) {                                                                      \
			report_error(m_func, _LOADER_FILE, __LINE__, "Condition \"" _STR(m_cond) "\" is true."); \
			return;                                                                                  \
		}                                                                                            \
	} while (0)

// The return value is evaluated only on failure, and the condition once. The do/while wrapper
// makes the macro a single statement, so it can stand in an unbraced if.
#define _LFAIL_COND_V(m_func, m_cond, m_retval)                                                                                \
	do {                                                                                                                       \
		if (unlikely(m_cond)) {                                                                                                \
			report_error(m_func, _LOADER_FILE, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returned: " _STR(m_retval)); \
			return m_retval;                                                                                                   \
		}                                                                                                                      \
	} while (0)

// Slots 0 to loader_count - 1 hold valid loaders without gaps; the loops below dereference them
// unchecked.
Ref<ResourceFormatLoader> ResourceLoader::loaders[ResourceLoader::MAX_LOADERS];
int ResourceLoader::loader_count = 0;
bool ResourceLoader::abort_on_missing_resources = true;
// Keyed by local path; the values are "path:locale" strings in the order of the project setting.
HashMap<String, Vector<String>> ResourceLoader::translation_remap_table;
HashMap<String, String> ResourceLoader::path_remap_table;
// The presence of a key is what counts; the bool value is not read.
HashMap<ResourceLoader::LoadingKey, bool> ResourceLoader::in_progress_loads;
Mutex ResourceLoader::in_progress_mutex;
SelfList<Resource>::List ResourceLoader::translation_remapped_list;

namespace {

// The script instance of the object when its script defines the method.
ScriptInstance *_script_with_method(const Object *p_object, const StringName &p_method) {
	// Null covers both no script and a script without the method, so callers need one test before
	// falling back to their built-in behaviour.
	ScriptInstance *instance = p_object->get_script_instance();
	if (instance && instance->has_method(p_method)) {
		return instance;
	}
	return nullptr;
}

// p_arg_count must not exceed 2, the size of the pointer array. The array points at the caller's
// arguments, including default temporaries, which live until the call expression ends.
Variant _call_script(ScriptInstance *p_instance, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), int p_arg_count = 0) {
	const Variant *args[2] = { &p_arg1, &p_arg2 };
	Variant::CallError error;
	return p_instance->call(p_method, args, p_arg_count, error);
}

void _append_all(const PoolStringArray &p_values, List<String> *p_list) {
	// The Read object keeps the pooled memory accessible, so it has to outlive the loop that
	// indexes it.
	PoolStringArray::Read r = p_values.read();
	for (int i = 0; i < p_values.size(); i++) {
		p_list->push_back(r[i]);
	}
}

} // namespace

// ResourceInteractiveLoader

void ResourceInteractiveLoader::register_bindings() {
	ClassDB::bind_native_method("get_resource", &ResourceInteractiveLoader::get_resource);
	ClassDB::bind_native_method("poll", &ResourceInteractiveLoader::poll);
	ClassDB::bind_native_method("wait", &ResourceInteractiveLoader::wait);
	ClassDB::bind_native_method("get_stage", &ResourceInteractiveLoader::get_stage);
	ClassDB::bind_native_method("get_stage_count", &ResourceInteractiveLoader::get_stage_count);
}

// Success comes back as ERR_FILE_EOF, not OK, because OK only means that steps remain. Callers
// must compare against ERR_FILE_EOF.
Error ResourceInteractiveLoader::wait() {
	Error err = poll();
	while (err == OK) {
		err = poll();
	}
	return err;
}

ResourceInteractiveLoader::~ResourceInteractiveLoader() {
	// An empty path means that the step owns no entry. That is the case for steps made inside
	// ResourceFormatLoader::load, where ResourceLoader::load keeps the entry itself.
	if (!loading_path.empty()) {
		// The id stored at the start: the last reference may go on another
		// thread.
		ResourceLoader::_remove_from_loading_map_and_thread(loading_path, loading_thread);
	}
}

// ResourceInteractiveLoaderDefault

void ResourceInteractiveLoaderDefault::mark_translation_remapped(bool p_remapped) {
	// The resource is already complete here, so the mark goes straight to it instead of waiting
	// for a last step.
	if (held_resource.is_valid()) {
		held_resource->mark_translation_remapped(p_remapped);
	}
}

ResourceInteractiveLoaderDefault::~ResourceInteractiveLoaderDefault() {
	held_resource.unref();
}

// ResourceFormatLoader

namespace {

// Builds a descriptor without arguments; callers append them in the order in which the script
// method receives them.
MethodDescriptor _virtual(Variant::Type p_return, const char *p_name) {
	MethodDescriptor method(p_name);
	method.return_value.type = p_return;
	return method;
}

} // namespace

void ResourceFormatLoader::register_bindings() {
	MethodDescriptor load_method = _virtual(Variant::NIL, "load");
	// A NIL return type would otherwise read as "returns nothing"; the flag declares that the
	// method may return a value of any type, here a resource or an error code.
	load_method.return_value.usage = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT;
	load_method.arguments.push_back(PropertyInfo(Variant::STRING, "path"));
	load_method.arguments.push_back(PropertyInfo(Variant::STRING, "original_path"));
	ClassDB::add_virtual_method("ResourceFormatLoader", load_method);

	ClassDB::add_virtual_method("ResourceFormatLoader", _virtual(Variant::POOL_STRING_ARRAY, "get_recognized_extensions"));

	MethodDescriptor handles = _virtual(Variant::BOOL, "handles_type");
	handles.arguments.push_back(PropertyInfo(Variant::STRING, "typename"));
	ClassDB::add_virtual_method("ResourceFormatLoader", handles);

	MethodDescriptor resource_type = _virtual(Variant::STRING, "get_resource_type");
	resource_type.arguments.push_back(PropertyInfo(Variant::STRING, "path"));
	ClassDB::add_virtual_method("ResourceFormatLoader", resource_type);

	MethodDescriptor dependencies = _virtual(Variant::NIL, "get_dependencies");
	dependencies.arguments.push_back(PropertyInfo(Variant::STRING, "path"));
	dependencies.arguments.push_back(PropertyInfo(Variant::STRING, "add_types"));
	ClassDB::add_virtual_method("ResourceFormatLoader", dependencies);

	MethodDescriptor rename = _virtual(Variant::INT, "rename_dependencies");
	rename.arguments.push_back(PropertyInfo(Variant::STRING, "path"));
	rename.arguments.push_back(PropertyInfo(Variant::STRING, "renames"));
	ClassDB::add_virtual_method("ResourceFormatLoader", rename);
}

// Does the whole load up front and wraps the result, so the first poll already reports
// ERR_FILE_EOF. A failed load gives a null step, with the error code left to load.
Ref<ResourceInteractiveLoader> ResourceFormatLoader::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	Ref<Resource> res = load(p_path, p_original_path, r_error);
	if (res.is_null()) {
		return Ref<ResourceInteractiveLoader>();
	}
	Ref<ResourceInteractiveLoaderDefault> step = memnew(ResourceInteractiveLoaderDefault);
	step->held_resource = res;
	return step;
}

// Tries the script's load first, then drives load_interactive to its end. A derived class that
// overrides only load_interactive therefore gets a blocking load from this method.
Ref<Resource> ResourceFormatLoader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	ScriptInstance *script = _script_with_method(this, "load");
	if (script) {
		const Variant result = _call_script(script, "load", p_path, p_original_path, 2);
		// An integer is read as an error code; another type is taken as the resource itself.
		if (result.get_type() != Variant::INT) {
			if (r_error) {
				*r_error = OK;
			}
			return Ref<Resource>(result);
		}
		if (r_error) {
			*r_error = Error(int(result));
		}
	}

	// Neither a script's load nor a stepwise loader of a derived class: going
	// on would lead straight back here.
	if (forwarding_to_interactive) {
		return Ref<Resource>();
	}
	// The flag must be up only for this call: the default load_interactive calls load again, and
	// that inner call then returns null instead of recursing.
	forwarding_to_interactive = true;
	Ref<ResourceInteractiveLoader> step = load_interactive(p_path, p_original_path, r_error);
	forwarding_to_interactive = false;
	if (step.is_null()) {
		return Ref<Resource>();
	}
	// Set before the first poll, so the resource is built under the path it was requested by
	// rather than the file it is read from.
	step->assign_local_path(p_original_path);

	while (true) {
		const Error err = step->poll();
		// End of file is how a step signals completion, so it is translated to OK for callers of
		// load.
		if (err == ERR_FILE_EOF) {
			if (r_error) {
				*r_error = OK;
			}
			return step->get_resource();
		}
		if (r_error) {
			*r_error = err;
		}
		if (err != OK) {
			report_error("load", _LOADER_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: RES()");
			return Ref<Resource>();
		}
	}
}

// Tests for a plain file; a format whose resources are not files under their own path has to
// override this.
bool ResourceFormatLoader::exists(const String &p_path) const {
	return FileAccess::exists(p_path);
}

// Appends to the list without clearing it. Without a script method nothing is added, and
// accepts_path then refuses every path unless a derived class supplies extensions.
void ResourceFormatLoader::get_recognized_extensions(List<String> *p_extensions) const {
	ERR_FAIL_NULL(p_extensions);
	ScriptInstance *script = _script_with_method(this, "get_recognized_extensions");
	if (script) {
		_append_all(_call_script(script, "get_recognized_extensions"), p_extensions);
	}
}

void ResourceFormatLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type.empty() || handles_type(p_type)) {
		get_recognized_extensions(p_extensions);
	}
}

// Case is ignored: a path ending in "icon.PNG" matches a listed "png". With a type given, a loader
// that does not handle it contributes no extensions, so the result is false.
bool ResourceFormatLoader::accepts_path(const String &p_path, const String &p_for_type) const {
	const String extension = p_path.get_extension();
	List<String> extensions;
	if (p_for_type.empty()) {
		get_recognized_extensions(&extensions);
	} else {
		get_recognized_extensions_for_type(p_for_type, &extensions);
	}
	for (const List<String>::Element *e = extensions.front(); e; e = e->next()) {
		if (e->get().nocasecmp_to(extension) == 0) {
			return true;
		}
	}
	return false;
}

bool ResourceFormatLoader::handles_type(const String &p_type) const {
	ScriptInstance *script = _script_with_method(this, "handles_type");
	if (script) {
		return _call_script(script, "handles_type", p_type, Variant(), 1).booleanize();
	}
	return false;
}

String ResourceFormatLoader::get_resource_type(const String &p_path) const {
	ScriptInstance *script = _script_with_method(this, "get_resource_type");
	if (script) {
		return _call_script(script, "get_resource_type", p_path, Variant(), 1);
	}
	return "";
}

void ResourceFormatLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	ERR_FAIL_NULL(p_dependencies);
	ScriptInstance *script = _script_with_method(this, "get_dependencies");
	if (script) {
		_append_all(_call_script(script, "get_dependencies", p_path, p_add_types, 2), p_dependencies);
	}
}

Error ResourceFormatLoader::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	ScriptInstance *script = _script_with_method(this, "rename_dependencies");
	if (!script) {
		// A loader without the method has nothing to rename, which counts as success.
		return OK;
	}
	// Scripts cannot receive the engine's Map, so the pairs are copied to a Dictionary with old
	// paths as keys and new ones as values.
	Dictionary renames;
	for (const Map<String, String>::Element *e = p_map.front(); e; e = e->next()) {
		renames[e->key()] = e->get();
	}
	// The script gets the path too, as its declaration names it.
	return Error(int(_call_script(script, "rename_dependencies", p_path, renames, 2)));
}

// ResourceLoader

String ResourceLoader::localize_path(const String &p_path) {
	if (p_path.is_rel_path()) {
		return "res://" + p_path;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->localize_path(p_path) : p_path;
}

// The thread is part of the key, so two threads may load one path at the same time, while a nested
// request on the same thread gets false.
bool ResourceLoader::_add_to_loading_map(const String &p_path) {
	LoadingKey key;
	key.path = p_path;
	key.thread = Thread::get_caller_id();
	// Check and insertion share one lock, so no other thread changes the map between them.
	MutexLock lock(in_progress_mutex);
	if (in_progress_loads.has(key)) {
		return false;
	}
	in_progress_loads.set(key, true);
	return true;
}

// Must run on the thread that added the entry, since the key is rebuilt from the calling thread's
// id.
void ResourceLoader::_remove_from_loading_map(const String &p_path) {
	_remove_from_loading_map_and_thread(p_path, Thread::get_caller_id());
}

void ResourceLoader::_remove_from_loading_map_and_thread(const String &p_path, Thread::ID p_thread) {
	LoadingKey key;
	key.path = p_path;
	key.thread = p_thread;
	MutexLock lock(in_progress_mutex);
	in_progress_loads.erase(key);
}

Ref<Resource> ResourceLoader::_take_cached(const String &p_path) {
	// The reference is taken under the lock: a resource whose count already
	// dropped to zero is being freed elsewhere and counts as absent.
	RWLockRead read(ResourceCache::lock);
	// Looked up by the requested local path, before remapping, which is also the path that load
	// gives the finished resource.
	Resource **cached = ResourceCache::resources.getptr(p_path);
	if (!cached) {
		return Ref<Resource>();
	}
	return Ref<Resource>(*cached);
}

void ResourceLoader::_join_translation_remapped(Resource *p_resource) {
	if (p_resource->remap_link.in_list()) {
		return;
	}
	RWLockWrite write(ResourceCache::lock);
	// Tested again under the write lock, because another thread may have linked the resource since
	// the first test; adding a linked node twice would corrupt the list.
	if (!p_resource->remap_link.in_list()) {
		translation_remapped_list.add(&p_resource->remap_link);
	}
}

// The position decides precedence, as loads ask the table from index 0 upwards. A loader at the
// front can thus take over an extension that a later one also reads.
void ResourceLoader::add_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader, bool p_at_front) {
	_LFAIL_COND("add_resource_format_loader", p_format_loader.is_null());
	_LFAIL_COND("add_resource_format_loader", loader_count >= MAX_LOADERS);

	if (p_at_front) {
		// Runs from the top down so that no slot is overwritten before it is copied: with three
		// loaders, 2 moves to 3, 1 to 2 and 0 to 1.
		for (int i = loader_count; i > 0; i--) {
			loaders[i] = loaders[i - 1];
		}
		loaders[0] = p_format_loader;
	} else {
		loaders[loader_count] = p_format_loader;
	}
	loader_count++;
}

void ResourceLoader::remove_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader) {
	_LFAIL_COND("remove_resource_format_loader", p_format_loader.is_null());

	int i = 0;
	while (i < loader_count && loaders[i] != p_format_loader) {
		i++;
	}
	_LFAIL_COND("remove_resource_format_loader", i >= loader_count);

	// Closes the gap and keeps the order of the rest. Removing index 1 of four moves 2 to 1 and 3
	// to 2.
	for (int j = i; j < loader_count - 1; j++) {
		loaders[j] = loaders[j + 1];
	}
	// After the shift the last slot still holds a second reference to its neighbour's loader, or
	// to the removed one, so it has to be released.
	loaders[loader_count - 1].unref();
	loader_count--;
}

Ref<ResourceFormatLoader> ResourceLoader::get_loader(int p_index) {
	ERR_FAIL_INDEX_V(p_index, loader_count, Ref<ResourceFormatLoader>());
	return loaders[p_index];
}

// A loader that accepts the path but returns null does not end the search; the next accepting one
// is tried. The r_error value is then the one written last.
Ref<Resource> ResourceLoader::_load(const String &p_path, const String &p_original_path, const String &p_type_hint, Error *r_error) {
	bool found = false;
	for (int i = 0; i < loader_count; i++) {
		if (!loaders[i]->accepts_path(p_path, p_type_hint)) {
			continue;
		}
		found = true;
		Ref<Resource> res = loaders[i]->load(p_path, p_original_path.empty() ? p_path : p_original_path, r_error);
		if (res.is_valid()) {
			return res;
		}
	}

	// Tells the two failures apart: a loader recognized the path but none could read it, or no
	// loader recognized it.
	if (found) {
		report_error("_load", _LOADER_FILE, __LINE__, "Condition \"found\" is true. Returned: RES()");
	} else {
		report_error("_load", _LOADER_FILE, __LINE__, "Method failed. Returning: RES()");
	}
	return Ref<Resource>();
}

Ref<Resource> ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	// The failure code is in place before the first exit, so a refused or empty path needs no code
	// of its own.
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}

	const String local_path = localize_path(p_path);

	if (!p_no_cache) {
		// Catches cycles: if a.res needs b.res and b.res needs a.res, the second request for a.res
		// on this thread fails here. That exit leaves the entry alone, as it belongs to the outer
		// load.
		const bool success = _add_to_loading_map(local_path);
		_LFAIL_COND_V("load", !success, RES());

		Ref<Resource> cached = _take_cached(local_path);
		if (cached.is_valid()) {
			if (r_error) {
				*r_error = OK;
			}
			// Each later exit also has to drop the entry, or this thread could not load the path
			// again.
			_remove_from_loading_map(local_path);
			return cached;
		}
	}

	bool translation_remapped = false;
	const String path = _path_remap(local_path, &translation_remapped);

	if (path.empty()) {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		report_error("load", _LOADER_FILE, __LINE__, "Method failed. Returning: RES()");
		return RES();
	}

	print_verbose("Loading resource: " + path);
	// Reads from the remapped path but passes the local one along as the original, so the loader
	// knows the name the resource goes by.
	Ref<Resource> res = _load(path, local_path, p_type_hint, r_error);

	if (res.is_null()) {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		return RES();
	}

	if (!p_no_cache) {
		// Takes the requested path, not the remapped file's, so that later loads look it up under
		// the name they ask for.
		res->set_path(local_path);
	}
	// Done for uncached loads too, so a change of locale can reload those objects as well.
	if (translation_remapped) {
		_join_translation_remapped(res.ptr());
	}
	if (!p_no_cache) {
		_remove_from_loading_map(local_path);
	}
	return res;
}

// On success the in-progress entry stays until the returned step is destroyed. While the step
// lives, another load of the path on this thread that uses the cache is refused.
Ref<ResourceInteractiveLoader> ResourceLoader::load_interactive(const String &p_path, const String &p_type_hint) {
	const String local_path = localize_path(p_path);

	const bool success = _add_to_loading_map(local_path);
	_LFAIL_COND_V("load_interactive", !success, RES());

	if (ResourceCache::has(local_path)) {
		print_verbose("Loading resource: " + local_path + " (cached)");
		Ref<Resource> cached = _take_cached(local_path);
		// The resource may have been released since the has test; a null reference falls through
		// to reading the file.
		if (cached.is_valid()) {
			Ref<ResourceInteractiveLoaderDefault> step = memnew(ResourceInteractiveLoaderDefault);
			step->held_resource = cached;
			// Even a finished step takes over the entry, so its destructor cleans up as for a real
			// load.
			step->loading_path = local_path;
			step->loading_thread = Thread::get_caller_id();
			return step;
		}
	}

	bool translation_remapped = false;
	const String path = _path_remap(local_path, &translation_remapped);
	if (path.empty()) {
		_remove_from_loading_map(local_path);
		report_error("load_interactive", _LOADER_FILE, __LINE__, "Method failed. Returning: RES()");
		return Ref<ResourceInteractiveLoader>();
	}

	print_verbose("Loading resource: " + path);

	bool found = false;
	for (int i = 0; i < loader_count; i++) {
		if (!loaders[i]->accepts_path(path, p_type_hint)) {
			continue;
		}
		found = true;
		Ref<ResourceInteractiveLoader> step = loaders[i]->load_interactive(path, local_path);
		if (step.is_null()) {
			continue;
		}
		step->assign_local_path(local_path);
		// From here the step owns the entry, so this return must not remove it. The thread id is
		// stored because the step may be destroyed on a different thread.
		step->loading_path = local_path;
		step->loading_thread = Thread::get_caller_id();
		// The resource is not finished yet, so the step is told to apply the mark.
		if (translation_remapped) {
			step->mark_translation_remapped(true);
		}
		return step;
	}

	// No step took the entry over, so it is removed here.
	_remove_from_loading_map(local_path);
	if (found) {
		report_error("load_interactive", _LOADER_FILE, __LINE__, "Condition \"found\" is true. Returned: Ref<ResourceInteractiveLoader>()");
	} else {
		report_error("load_interactive", _LOADER_FILE, __LINE__, "Method failed. Returning: Ref<ResourceInteractiveLoader>()");
	}
	return Ref<ResourceInteractiveLoader>();
}

// A cached resource counts as existing even without a file. Otherwise one loader must both accept
// the remapped path and find it.
bool ResourceLoader::exists(const String &p_path, const String &p_type_hint) {
	const String local_path = localize_path(p_path);
	if (ResourceCache::has(local_path)) {
		return true;
	}
	const String path = _path_remap(local_path);
	for (int i = 0; i < loader_count; i++) {
		if (loaders[i]->accepts_path(path, p_type_hint) && loaders[i]->exists(path)) {
			return true;
		}
	}
	return false;
}

void ResourceLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	ERR_FAIL_NULL(p_dependencies);
	const String local_path = localize_path(_path_remap(p_path));
	for (int i = 0; i < loader_count; i++) {
		// Does not stop at the first match: each accepting loader appends its own dependencies.
		if (loaders[i]->accepts_path(local_path, "")) {
			loaders[i]->get_dependencies(local_path, p_dependencies, p_add_types);
		}
	}
}

void ResourceLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) {
	ERR_FAIL_NULL(p_extensions);
	for (int i = 0; i < loader_count; i++) {
		loaders[i]->get_recognized_extensions_for_type(p_type, p_extensions);
	}
}

// Adds to the table without emptying it, so paths dropped from the setting remain unless
// clear_translation_remaps runs first.
void ResourceLoader::load_translation_remap_table() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting("locale/translation_remaps")) {
		return;
	}
	const Dictionary remaps = settings->get_setting("locale/translation_remaps");
	for (const Variant *key = remaps.next(); key; key = remaps.next(key)) {
		const Array alternatives = remaps.get(*key, Variant());
		Vector<String> entries;
		entries.resize(alternatives.size());
		for (int i = 0; i < alternatives.size(); i++) {
			entries.write[i] = alternatives[i];
		}
		translation_remap_table.set(*key, entries);
	}
}

void ResourceLoader::load_path_remaps() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting("path_remap/remapped_paths")) {
		return;
	}
	const PoolStringArray remaps = settings->get_setting("path_remap/remapped_paths");
	const int rc = remaps.size();
	// The setting is a flat list of pairs, source at even and target at odd indices. An odd count,
	// such as 5 (5 & 1 is 1), is rejected before anything is stored, which also keeps r[i + 1] in
	// range.
	_LFAIL_COND("load_path_remaps", rc & 1);
	PoolStringArray::Read r = remaps.read();
	for (int i = 0; i < rc; i += 2) {
		path_remap_table.set(r[i], r[i + 1]);
	}
}

String ResourceLoader::resolve_import_path(const String &p_path) {
	ResourceFormatImporter *importer = ResourceFormatImporter::get_singleton();
	if (importer && importer->accepts_path(p_path)) {
		return importer->get_imported_path(p_path);
	}
	return p_path;
}

void ResourceLoader::clear_translation_remaps() {
	translation_remap_table.clear();
}

void ResourceLoader::clear_path_remaps() {
	path_remap_table.clear();
}

void ResourceLoader::reload_translation_remapped() {
	// Counted references, so a resource released on another thread meanwhile
	// stays valid until it has been reloaded.
	List<Ref<Resource>> to_reload;
	{
		// The lock covers only the copying. Reloading happens after it is released, because
		// loading a resource takes the same lock.
		RWLockRead read(ResourceCache::lock);
		for (SelfList<Resource> *link = translation_remapped_list.first(); link; link = link->next()) {
			Ref<Resource> held(link->self());
			// A resource whose count has already reached zero gives a null reference and is
			// skipped.
			if (held.is_valid()) {
				to_reload.push_back(held);
			}
		}
	}
	while (to_reload.front()) {
		to_reload.front()->get()->reload_from_path();
		// Drops the reference right after its reload instead of holding every resource until the
		// end.
		to_reload.pop_front();
	}
}

// Entries found here belong to loads that did not finish or to steps still alive; they are
// reported, not waited for.
void ResourceLoader::finalize() {
	MutexLock lock(in_progress_mutex);
	for (const LoadingKey *key = in_progress_loads.next(nullptr); key; key = in_progress_loads.next(key)) {
		report_error("finalize", _LOADER_FILE, __LINE__, "Exited while resource is being loaded: " + key->path);
	}
	in_progress_loads.clear();
}

namespace {

// The translation server's locale; "en", its starting locale, without one.
String _current_locale() {
	if (TranslationServer *server = TranslationServer::get_singleton()) {
		return server->get_locale();
	}
	return "en";
}

// "pt_BR" and "pt-BR" both give "pt", while "en" has no separator and comes back whole.
String _language_code(const String &p_locale) {
	if (p_locale.length() < 2) {
		return p_locale;
	}
	int split = p_locale.find("_");
	if (split == -1) {
		split = p_locale.find("-");
	}
	return split == -1 ? p_locale : p_locale.substr(0, split);
}

} // namespace

// Applies the translation first, then the path table to its result, and reads a ".remap" file only
// if neither changed the path.
String ResourceLoader::_path_remap(const String &p_path, bool *r_translation_remapped) {
	String new_path = p_path;

	const Vector<String> *alternatives = translation_remap_table.getptr(p_path);
	if (alternatives) {
		const String locale = _current_locale();
		_LFAIL_COND_V("_path_remap", locale.length() < 2, p_path);
		const String language = _language_code(locale);

		bool near_match = false;
		for (int i = 0; i < alternatives->size(); i++) {
			const String &entry = (*alternatives)[i];
			const int split = entry.rfind(":");
			if (split == -1) {
				continue;
			}
			const String entry_locale = entry.substr(split + 1).strip_edges();
			const String entry_path = entry.substr(0, split);
			// An exact locale wins over an earlier near match and ends the search. For "pt_BR"
			// with entries for "pt" and then "pt_BR", the first is taken provisionally and the
			// second replaces it.
			if (entry_locale == locale) {
				new_path = entry_path;
				break;
			}
			// The first entry with the same language is kept; later ones can only win by an exact
			// match.
			if (near_match) {
				continue;
			}
			if (_language_code(entry_locale) == language) {
				new_path = entry_path;
				near_match = true;
			}
		}
		// Set whenever the path has alternatives, even if none fits the current locale, since a
		// later locale might pick one.
		if (r_translation_remapped) {
			*r_translation_remapped = true;
		}
	}

	// A single lookup without chaining: if A maps to B and B to C, A resolves to B.
	const String *remapped = path_remap_table.getptr(new_path);
	if (remapped) {
		new_path = *remapped;
	}

	if (new_path == p_path) {
		new_path = _read_remap_file(p_path, new_path);
	}
	return new_path;
}

String ResourceLoader::_read_remap_file(const String &p_path, const String &p_current) {
	FileAccess *f = FileAccess::open(p_path + ".remap", FileAccess::READ);
	if (!f) {
		return p_current;
	}

	String result = p_current;
	VariantParser::StreamFile stream;
	stream.file = f;

	String assign;
	Variant value;
	VariantParser::SectionTag next_tag;
	int lines = 0;
	String error_text;
	while (true) {
		// Cleared on each pass, so the tests below see only what this read produced and not the
		// previous tag or assignment.
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		const Error err = VariantParser::read_tag_or_assignment(&stream, lines, error_text, next_tag, assign, value);
		if (err == ERR_FILE_EOF) {
			break;
		}
		if (err != OK) {
			report_error("_path_remap", _LOADER_FILE, __LINE__, "Parse error: " + p_path + ".remap:" + String::from_int(lines) + " error: " + error_text + ".");
			break;
		}
		// The first "path" assignment decides the result, and the rest of the file is not read.
		if (assign == "path") {
			result = value;
			break;
		}
		// A "remap" tag lets the loop go on to its assignments. Another tag ends it, and so does
		// an assignment other than "path", because the tag name was cleared; "path" thus has to
		// come first in the section.
		if (next_tag.name != "remap") {
			break;
		}
	}
	// The loop leaves through break in each case so that this line is reached; the parser stream
	// only borrows the file.
	memdelete(f);
	return result;
}

// The script's path identifies the loader: a second registration returns false without an error.
// Otherwise the script is loaded, its native base checked, and an instance of that base created to
// carry it.
bool ResourceLoader::add_custom_resource_format_loader(const String &p_script_path) {
	for (int i = 0; i < loader_count; i++) {
		ScriptInstance *instance = loaders[i]->get_script_instance();
		if (!instance) {
			continue;
		}
		Ref<Resource> script(instance->get_script());
		if (script.is_valid() && script->get_path() == p_script_path) {
			return false;
		}
	}

	Ref<Resource> res = load(p_script_path);
	_LFAIL_COND_V("add_custom_resource_format_loader", res.is_null(), false);
	// Checked before the conversion to Script below, since the path may name another kind of
	// resource.
	_LFAIL_COND_V("add_custom_resource_format_loader", !res->is_class("Script"), false);

	Ref<Script> script = res;
	const StringName base_type = script->get_instance_base_type();
	const bool valid_type = ClassDB::is_parent_class(base_type, "ResourceFormatLoader");
	_LFAIL_COND_V("add_custom_resource_format_loader", !valid_type, false);

	Object *obj = ClassDB::instance(base_type);
	_LFAIL_COND_V("add_custom_resource_format_loader", obj == __null, false);

	Ref<ResourceFormatLoader> loader = object_cast<ResourceFormatLoader>(obj);
	// The script has to be attached before the loader enters the table, as its operations and the
	// duplicate check above both depend on the script instance.
	loader->set_script(script.get_ref_ptr());
	// Goes to the end, so loaders already in the table are asked first.
	add_resource_format_loader(loader);
	return true;
}

void ResourceLoader::add_script_defined_loaders() {
	List<StringName> classes;
	ScriptServer::get_global_class_list(&classes);
	for (const List<StringName>::Element *e = classes.front(); e; e = e->next()) {
		if (ScriptServer::get_global_class_native_base(e->get()) == "ResourceFormatLoader") {
			// Safe to repeat for classes already registered, because the path check turns them
			// away.
			add_custom_resource_format_loader(ScriptServer::get_global_class_path(e->get()));
		}
	}
}

void ResourceLoader::remove_script_defined_loaders() {
	// Collected first because removal shifts the table: in [A, S1, S2], removing S1 moves S2 to
	// index 1, and a loop going on to index 2 would miss it.
	Vector<Ref<ResourceFormatLoader>> scripted;
	for (int i = 0; i < loader_count; i++) {
		if (loaders[i]->get_script_instance()) {
			scripted.push_back(loaders[i]);
		}
	}
	for (int i = 0; i < scripted.size(); i++) {
		remove_resource_format_loader(scripted[i]);
	}
}
