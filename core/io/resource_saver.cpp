/*
 * Keeps an ordered table of format savers and writes a resource through the first one that accepts
 * it and succeeds. Entries fill savers[0] to saver_count - 1 without gaps, and adding, removing
 * and searching all rely on that. The base saver forwards its operations to methods of the same
 * name on an attached script, so a format can be written in script or as a C++ subclass that
 * overrides the virtual methods. Scripted savers come in by script path: the script is loaded,
 * attached to a new instance and that instance joins the table.
 */
#include "core/io/resource_saver.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/method_bind_ext.inc"
#include "core/script_language.h"

#define _SAVER_FILE "core/io/resource_saver"

// The do/while (0) wrapper makes the macro a single statement, so it can follow an unbraced if. It
// returns from the function using it, which must be void, and __LINE__ gives the line of that use.
#define _SFAIL_COND(m_func, m_cond)                                                                 \
	do {                                                                                            \
		if (unlikely(m_cond)) {                                                                     \
			report_error(m_func, _SAVER_FILE, __LINE__, "Condition \"" _STR(m_cond) "\" is true."); \
			return;                                                                                 \
		}                                                                                           \
	} while (0)

#define _SFAIL_COND_V(m_func, m_cond, m_retval)                                                                               \
	do {                                                                                                                      \
		if (unlikely(m_cond)) {                                                                                               \
			report_error(m_func, _SAVER_FILE, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returned: " _STR(m_retval)); \
			return m_retval;                                                                                                  \
		}                                                                                                                     \
	} while (0)

Ref<ResourceFormatSaver> ResourceSaver::savers[ResourceSaver::MAX_SAVERS];
int ResourceSaver::saver_count = 0;

namespace {

// Gives null both when there is no script and when the script lacks the method, so callers need
// one test before falling back to their default.
ScriptInstance *_script_with_method(const Object *p_object, const StringName &p_method) {
	ScriptInstance *instance = p_object->get_script_instance();
	if (instance && instance->has_method(p_method)) {
		return instance;
	}
	return nullptr;
}

Variant _call_script(ScriptInstance *p_instance, const StringName &p_method, const Variant **p_args, int p_arg_count) {
	Variant::CallError error;
	return p_instance->call(p_method, p_args, p_arg_count, error);
}

} // namespace

// ResourceFormatSaver

void ResourceFormatSaver::register_bindings() {
	const PropertyInfo resource(Variant::OBJECT, "resource", PROPERTY_HINT_RESOURCE_TYPE, "Resource");

	MethodDescriptor save_method("save");
	save_method.return_value.type = Variant::INT;
	save_method.arguments.push_back(PropertyInfo(Variant::STRING, "path"));
	save_method.arguments.push_back(resource);
	save_method.arguments.push_back(PropertyInfo(Variant::INT, "flags"));
	ClassDB::add_virtual_method("ResourceFormatSaver", save_method);

	MethodDescriptor extensions("get_recognized_extensions", resource);
	extensions.return_value.type = Variant::POOL_STRING_ARRAY;
	ClassDB::add_virtual_method("ResourceFormatSaver", extensions);

	MethodDescriptor recognize_method("recognize", resource);
	recognize_method.return_value.type = Variant::BOOL;
	ClassDB::add_virtual_method("ResourceFormatSaver", recognize_method);
}

Error ResourceFormatSaver::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	ScriptInstance *script = _script_with_method(this, "save");
	if (!script) {
		return ERR_METHOD_NOT_FOUND;
	}
	// The argument array holds pointers, so these Variants must outlive the call. The flags are
	// widened because Variant stores integers as int64_t.
	const Variant path = p_path;
	const Variant resource = p_resource;
	const Variant flags = int64_t(p_flags);
	const Variant *args[3] = { &path, &resource, &flags };
	return Error(int(_call_script(script, "save", args, 3)));
}

// Without a script method the answer is false, which makes ResourceSaver::save pass over the
// saver.
bool ResourceFormatSaver::recognize(const Ref<Resource> &p_resource) const {
	ScriptInstance *script = _script_with_method(this, "recognize");
	if (!script) {
		return false;
	}
	const Variant resource = p_resource;
	const Variant *args[1] = { &resource };
	return _call_script(script, "recognize", args, 1).booleanize();
}

// Appends without clearing the list, which lets ResourceSaver gather the extensions of several
// savers into one.
void ResourceFormatSaver::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	ERR_FAIL_NULL(p_extensions);
	ScriptInstance *script = _script_with_method(this, "get_recognized_extensions");
	if (!script) {
		return;
	}
	const Variant resource = p_resource;
	const Variant *args[1] = { &resource };
	const PoolStringArray extensions = _call_script(script, "get_recognized_extensions", args, 1);
	PoolStringArray::Read r = extensions.read();
	for (int i = 0; i < extensions.size(); i++) {
		p_extensions->push_back(r[i]);
	}
}

// ResourceSaver

void ResourceSaver::add_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver, bool p_at_front) {
	_SFAIL_COND("add_resource_format_saver", p_format_saver.is_null());
	_SFAIL_COND("add_resource_format_saver", saver_count >= MAX_SAVERS);

	if (p_at_front) {
		// Moves from the top down so that no entry is overwritten before it is copied: with three
		// savers, slot 2 goes to 3, 1 to 2 and 0 to 1.
		for (int i = saver_count; i > 0; i--) {
			savers[i] = savers[i - 1];
		}
		savers[0] = p_format_saver;
	} else {
		savers[saver_count] = p_format_saver;
	}
	saver_count++;
}

void ResourceSaver::remove_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver) {
	_SFAIL_COND("remove_resource_format_saver", p_format_saver.is_null());

	int i = 0;
	// Stops at the first match, so one call removes one entry; reaching saver_count means the
	// saver is not in the table.
	while (i < saver_count && savers[i] != p_format_saver) {
		i++;
	}
	_SFAIL_COND("remove_resource_format_saver", i >= saver_count);

	for (int j = i; j < saver_count - 1; j++) {
		savers[j] = savers[j + 1];
	}
	// The shift leaves the last slot with a leftover reference, which would keep a saver alive
	// after its removal.
	savers[saver_count - 1].unref();
	saver_count--;
}

Ref<ResourceFormatSaver> ResourceSaver::get_saver(int p_index) {
	ERR_FAIL_INDEX_V(p_index, saver_count, Ref<ResourceFormatSaver>());
	return savers[p_index];
}

Error ResourceSaver::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);

	const String extension = p_path.get_extension();
	// Stays the result if no saver passes both tests below; otherwise the error of the last saver
	// tried is returned.
	Error err = ERR_FILE_UNRECOGNIZED;

	for (int i = 0; i < saver_count; i++) {
		if (!savers[i]->recognize(p_resource)) {
			continue;
		}
		List<String> extensions;
		savers[i]->get_recognized_extensions(p_resource, &extensions);
		bool recognized = false;
		for (const List<String>::Element *e = extensions.front(); e; e = e->next()) {
			// Case is ignored, so a path ending in "RES" matches a listed "res".
			if (e->get().nocasecmp_to(extension) == 0) {
				recognized = true;
				break;
			}
		}
		if (!recognized) {
			continue;
		}

		const String old_path = p_resource->get_path();
		const String local_path = ResourceLoader::localize_path(p_path);
		// The resource carries the new path only while the saver runs, so the saver sees it as the
		// resource's own. The old path comes back afterwards whether or not the save worked.
		if (p_flags & FLAG_CHANGE_PATH) {
			p_resource->set_path(local_path);
		}
		err = savers[i]->save(p_path, p_resource, p_flags);
		if (p_flags & FLAG_CHANGE_PATH) {
			p_resource->set_path(old_path);
		}
		// A failure does not end the search: a later saver that fits may still write the resource.
		if (err == OK) {
			return OK;
		}
	}
	return err;
}

void ResourceSaver::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) {
	ERR_FAIL_NULL(p_extensions);
	for (int i = 0; i < saver_count; i++) {
		savers[i]->get_recognized_extensions(p_resource, p_extensions);
	}
}

// Returns false without a report if a saver with this script path is already in the table, which
// keeps repeated registration from adding it twice.
bool ResourceSaver::add_custom_resource_format_saver(const String &p_script_path) {
	for (int i = 0; i < saver_count; i++) {
		ScriptInstance *instance = savers[i]->get_script_instance();
		if (!instance) {
			continue;
		}
		Ref<Resource> script(instance->get_script());
		if (script.is_valid() && script->get_path() == p_script_path) {
			return false;
		}
	}

	Ref<Resource> res = ResourceLoader::load(p_script_path);
	_SFAIL_COND_V("add_custom_resource_format_saver", res.is_null(), false);
	_SFAIL_COND_V("add_custom_resource_format_saver", !res->is_class("Script"), false);

	Ref<Script> script = res;
	const StringName base_type = script->get_instance_base_type();
	// The script must extend ResourceFormatSaver or a class derived from it, otherwise the cast
	// below would not give a saver.
	const bool valid_type = ClassDB::is_parent_class(base_type, "ResourceFormatSaver");
	_SFAIL_COND_V("add_custom_resource_format_saver", !valid_type, false);

	Object *obj = ClassDB::instance(base_type);
	_SFAIL_COND_V("add_custom_resource_format_saver", obj == __null, false);

	Ref<ResourceFormatSaver> saver = object_cast<ResourceFormatSaver>(obj);
	saver->set_script(script.get_ref_ptr());
	add_resource_format_saver(saver);
	return true;
}

void ResourceSaver::add_script_defined_savers() {
	List<StringName> classes;
	ScriptServer::get_global_class_list(&classes);
	for (const List<StringName>::Element *e = classes.front(); e; e = e->next()) {
		// Compares the exact native base name. The result of adding is ignored, so one script that
		// fails to load does not stop the rest.
		if (ScriptServer::get_global_class_native_base(e->get()) == "ResourceFormatSaver") {
			add_custom_resource_format_saver(ScriptServer::get_global_class_path(e->get()));
		}
	}
}

void ResourceSaver::remove_script_defined_savers() {
	// Collected first because each removal shifts the table down; removing inside the first loop
	// would skip the entry after each one removed.
	Vector<Ref<ResourceFormatSaver>> scripted;
	for (int i = 0; i < saver_count; i++) {
		if (savers[i]->get_script_instance()) {
			scripted.push_back(savers[i]);
		}
	}
	for (int i = 0; i < scripted.size(); i++) {
		remove_resource_format_saver(scripted[i]);
	}
}
