#include "core/project_settings.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "core/io/compression.h"
#include "core/method_bind_ext.inc"
#include "core/os/dir_access.h"
#include "core/os/os.h"

ProjectSettings *ProjectSettings::singleton = nullptr;

ProjectSettings *ProjectSettings::get_singleton() {
	return singleton;
}

Variant global_def(const String &p_key, const Variant &p_default, bool p_restart_if_changed) {
	return ProjectSettings::get_singleton()->global_def(p_key, p_default, p_restart_if_changed);
}

// Store

bool ProjectSettings::_set(const StringName &p_name, const Variant &p_value) {
	MutexLock lock(mutex);

	if (p_value.get_type() == Variant::NIL) {
		props.erase(p_name);
		return true;
	}

	if (p_name == CoreStringNames::get_singleton()->custom_features) {
		const Vector<String> features = String(p_value).split(",");
		for (int i = 0; i < features.size(); i++) {
			custom_feature_tags.insert(features[i]);
		}
		return true;
	}

	const String key = p_name;
	if (key.find(".") != -1) {
		// The override is fixed now: a tag must be active at this moment.
		const Vector<String> parts = key.split(".");
		for (int i = 1; i < parts.size(); i++) {
			const String feature = parts[i].strip_edges();
			if (OS::get_singleton()->has_feature(feature) || custom_feature_tags.has(feature)) {
				override_keys[StringName(parts[0])] = p_name;
				break;
			}
		}
	}

	Map<StringName, SettingRecord>::Element *E = props.find(p_name);
	if (E) {
		E->get().value = p_value;
	} else {
		SettingRecord record;
		record.order = next_order++;
		record.value = p_value;
		props.insert(p_name, record);
	}
	return true;
}

bool ProjectSettings::_get(const StringName &p_name, Variant &r_ret) const {
	MutexLock lock(mutex);

	StringName name = p_name;
	const Map<StringName, StringName>::Element *O = override_keys.find(name);
	if (O) {
		name = O->get();
	}
	const Map<StringName, SettingRecord>::Element *E = props.find(name);
	if (!E) {
		report_error(__FUNCTION__, __FILE__, __LINE__, "Property not found: " + String(name), ERROR_KIND_WARNING);
		return false;
	}
	r_ret = E->get().value;
	return true;
}

void ProjectSettings::_get_property_list(List<PropertyInfo> *p_list) const {
	MutexLock lock(mutex);

	Set<SortEntry> entries;
	for (const Map<StringName, SettingRecord>::Element *E = props.front(); E; E = E->next()) {
		const SettingRecord &record = E->get();
		SortEntry entry;
		entry.name = E->key();
		entry.type = record.value.get_type();
		entry.order = record.order;
		if (entry.name.begins_with("input/") || entry.name.begins_with("import/") || entry.name.begins_with("export/") || entry.name.begins_with("/remap") || entry.name.begins_with("/locale") || entry.name.begins_with("/autoload")) {
			entry.usage = PROPERTY_USAGE_STORAGE;
		} else {
			entry.usage = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR;
		}
		if (record.needs_restart) {
			entry.usage |= PROPERTY_USAGE_RESTART_IF_CHANGED;
		}
		entries.insert(entry);
	}

	for (const Set<SortEntry>::Element *E = entries.front(); E; E = E->next()) {
		const SortEntry &entry = E->get();
		const int dot = entry.name.find(".");
		const String base = dot == -1 ? entry.name : entry.name.substr(0, dot);
		const Map<StringName, PropertyInfo>::Element *H = property_hints.find(base);
		if (H) {
			PropertyInfo info = H->get();
			info.name = entry.name;
			info.usage = entry.usage;
			p_list->push_back(info);
		} else {
			p_list->push_back(PropertyInfo(entry.type, entry.name, PROPERTY_HINT_NONE, String(), entry.usage));
		}
	}
}

bool ProjectSettings::has_setting(const String &p_key) const {
	MutexLock lock(mutex);
	return props.has(p_key);
}

void ProjectSettings::set_setting(const String &p_key, const Variant &p_value) {
	set(p_key, p_value);
}

Variant ProjectSettings::get_setting(const String &p_key) const {
	return get(p_key);
}

// The record operations take the settings mutex too, so a write from
// another thread cannot reshape the map under them.

void ProjectSettings::set_order(const String &p_name, int p_order) {
	MutexLock lock(mutex);
	ERR_FAIL_COND(!props.has(p_name));
	props[p_name].order = p_order;
}

int ProjectSettings::get_order(const String &p_name) const {
	MutexLock lock(mutex);
	ERR_FAIL_COND_V(!props.has(p_name), -1);
	return props[p_name].order;
}

void ProjectSettings::set_initial_value(const String &p_name, const Variant &p_value) {
	MutexLock lock(mutex);
	ERR_FAIL_COND(!props.has(p_name));
	props[p_name].initial_value = p_value;
}

void ProjectSettings::set_builtin_order(const String &p_name) {
	MutexLock lock(mutex);
	ERR_FAIL_COND(!props.has(p_name));
	SettingRecord &record = props[p_name];
	if (record.order >= NORMAL_ORDER_BASE) {
		record.order = next_builtin_order++;
	}
}

void ProjectSettings::set_restart_if_changed(const String &p_name, bool p_restart) {
	MutexLock lock(mutex);
	ERR_FAIL_COND(!props.has(p_name));
	props[p_name].needs_restart = p_restart;
}

void ProjectSettings::set_custom_property_info(const String &p_prop, const PropertyInfo &p_info) {
	MutexLock lock(mutex);
	ERR_FAIL_COND(!props.has(p_prop));
	PropertyInfo info = p_info;
	info.name = p_prop;
	property_hints[p_prop] = info;
}

void ProjectSettings::_add_property_info_bind(const Dictionary &p_info) {
	ERR_FAIL_COND(!p_info.has("name"));
	ERR_FAIL_COND(!p_info.has("type"));

	PropertyInfo pinfo;
	pinfo.name = p_info.get("name", Variant());
	{
		MutexLock lock(mutex);
		ERR_FAIL_COND(!props.has(pinfo.name));
	}
	const int type = p_info.get("type", Variant());
	if (type < 0 || type >= Variant::VARIANT_MAX) {
		report_index_error(__FUNCTION__, __FILE__, __LINE__, type, Variant::VARIANT_MAX, "pinfo.type", "Variant::VARIANT_MAX");
		return;
	}
	pinfo.type = Variant::Type(type);
	if (p_info.has("hint")) {
		pinfo.hint = PropertyHint(int(p_info.get("hint", Variant())));
	}
	if (p_info.has("hint_string")) {
		pinfo.hint_string = p_info.get("hint_string", Variant());
	}
	set_custom_property_info(pinfo.name, pinfo);
}

void ProjectSettings::_add_builtin_hint(const String &p_key, Variant::Type p_type, PropertyHint p_hint, const String &p_hint_string) {
	property_hints[p_key] = PropertyInfo(p_type, p_key, p_hint, p_hint_string, PROPERTY_USAGE_DEFAULT);
}

void ProjectSettings::clear(const String &p_name) {
	MutexLock lock(mutex);
	ERR_FAIL_COND(!props.has(p_name));
	props.erase(p_name);
}

bool ProjectSettings::property_can_revert(const String &p_name) {
	MutexLock lock(mutex);
	const Map<StringName, SettingRecord>::Element *E = props.find(p_name);
	if (!E) {
		return false;
	}
	const SettingRecord &record = E->get();
	if (record.value.get_type() != record.initial_value.get_type()) {
		return true;
	}
	Variant differs;
	bool valid = false;
	Variant::evaluate(Variant::OP_NOT_EQUAL, record.initial_value, record.value, differs, valid);
	return differs.booleanize();
}

Variant ProjectSettings::property_get_revert(const String &p_name) {
	MutexLock lock(mutex);
	const Map<StringName, SettingRecord>::Element *E = props.find(p_name);
	if (!E) {
		return Variant();
	}
	return E->get().initial_value;
}

Variant ProjectSettings::global_def(const String &p_key, const Variant &p_default, bool p_restart_if_changed) {
	bool exists;
	{
		MutexLock lock(mutex);
		exists = props.has(p_key);
	}
	if (!exists) {
		set(p_key, p_default);
	}
	const Variant value = get(p_key);
	set_initial_value(p_key, p_default);
	set_builtin_order(p_key);
	set_restart_if_changed(p_key, p_restart_if_changed);
	return value;
}

bool ProjectSettings::has_custom_feature(const String &p_feature) const {
	MutexLock lock(mutex);
	return custom_feature_tags.has(p_feature);
}

String ProjectSettings::get_resource_path() const {
	return project_dir;
}

// Paths

String ProjectSettings::localize_path(const String &p_path) const {
	if (project_dir.empty()) {
		return p_path;
	}
	if (p_path.begins_with("res://") || p_path.begins_with("user://") || (p_path.is_abs_path() && !p_path.begins_with(project_dir))) {
		return p_path.collapse_path();
	}

	const String path = p_path.replace("\\", "/").collapse_path();

	DirAccess *dir = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (!dir) {
		return path;
	}
	if (dir->change_dir(path) == OK) {
		String cwd = dir->get_current_dir().replace("\\", "/");
		memdelete(dir);
		String res_path = project_dir;
		if (!res_path.ends_with("/")) {
			res_path += "/";
		}
		if (!cwd.ends_with("/")) {
			cwd += "/";
		}
		if (!cwd.begins_with(res_path)) {
			return p_path;
		}
		return cwd.replace_first(res_path, "res://");
	}
	memdelete(dir);

	const int sep = path.find_last("/");
	if (sep == -1) {
		return "res://" + path;
	}
	// The parent of "/x" is the root itself, not an empty relative path
	// that would resolve against the working directory.
	const String parent = localize_path(sep == 0 ? String("/") : path.substr(0, sep));
	// A parent outside the resource directory keeps the whole path outside.
	if (!parent.begins_with("res://")) {
		return p_path;
	}
	if (parent.ends_with("/")) {
		return parent + path.substr(sep + 1, path.length());
	}
	return parent + path.substr(sep, path.length());
}

String ProjectSettings::globalize_path(const String &p_path) const {
	if (p_path.begins_with("res://")) {
		if (project_dir.empty()) {
			return p_path.replace("res://", "");
		}
		return p_path.replace("res:/", project_dir);
	}
	if (p_path.begins_with("user://")) {
		const String data_dir = OS::get_singleton()->get_user_data_dir();
		if (data_dir.empty()) {
			return p_path.replace("user://", "");
		}
		return p_path.replace("user:/", data_dir);
	}
	return p_path;
}

// Registration and construction

void ProjectSettings::register_bindings() {
	ClassDB::bind_native_method("has_setting", &ProjectSettings::has_setting);
	ClassDB::bind_native_method("set_setting", &ProjectSettings::set_setting);
	ClassDB::bind_native_method("get_setting", &ProjectSettings::get_setting);
	ClassDB::bind_native_method("set_order", &ProjectSettings::set_order);
	ClassDB::bind_native_method("get_order", &ProjectSettings::get_order);
	ClassDB::bind_native_method("set_initial_value", &ProjectSettings::set_initial_value);
	ClassDB::bind_native_method("add_property_info", &ProjectSettings::_add_property_info_bind);
	ClassDB::bind_native_method("clear", &ProjectSettings::clear);
	ClassDB::bind_native_method("localize_path", &ProjectSettings::localize_path);
	ClassDB::bind_native_method("globalize_path", &ProjectSettings::globalize_path);
	ClassDB::bind_native_method("property_can_revert", &ProjectSettings::property_can_revert);
	ClassDB::bind_native_method("property_get_revert", &ProjectSettings::property_get_revert);
}

ProjectSettings::ProjectSettings() {
	singleton = this;

	global_def("application/config/name", "");
	global_def("application/config/description", "");
	_add_builtin_hint("application/config/description", Variant::STRING, PROPERTY_HINT_MULTILINE_TEXT, "");
	global_def("application/run/main_scene", "");
	_add_builtin_hint("application/run/main_scene", Variant::STRING, PROPERTY_HINT_FILE, "*.tscn,*.scn,*.res");
	global_def("application/run/disable_stdout", false);
	global_def("application/run/disable_stderr", false);
	global_def("application/config/use_custom_user_dir", false);
	global_def("application/config/custom_user_dir_name", "");
	global_def("application/config/project_settings_override", "");
	global_def("audio/default_bus_layout", "res://default_bus_layout.tres");
	_add_builtin_hint("audio/default_bus_layout", Variant::STRING, PROPERTY_HINT_FILE, "*.tres");

	PoolStringArray extensions;
	extensions.push_back("ov");
	if (Engine::get_singleton() && Engine::get_singleton()->has_singleton("OrvikSharp")) {
		extensions.push_back("cs");
	}
	extensions.push_back("shader");
	global_def("editor/search_in_file_extensions", extensions);
	_add_builtin_hint("editor/search_in_file_extensions", Variant::POOL_STRING_ARRAY, PROPERTY_HINT_NONE, "");
	global_def("editor/script_templates_search_path", "res://script_templates");
	_add_builtin_hint("editor/script_templates_search_path", Variant::STRING, PROPERTY_HINT_DIR, "");

	_add_builtin_hint("display/window/handheld/orientation", Variant::STRING, PROPERTY_HINT_ENUM, "landscape,portrait,reverse_landscape,reverse_portrait,sensor_landscape,sensor_portrait,sensor");
	_add_builtin_hint("rendering/threads/thread_model", Variant::INT, PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	_add_builtin_hint("physics/2d/thread_model", Variant::INT, PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	_add_builtin_hint("rendering/quality/intended_usage/framebuffer_allocation", Variant::INT, PROPERTY_HINT_ENUM, "2D,2D Without Sampling,3D,3D Without Effects");

	global_def("debug/settings/profiler/max_functions", 16384);
	_add_builtin_hint("debug/settings/profiler/max_functions", Variant::INT, PROPERTY_HINT_RANGE, "128,65535,1");

	global_def("compression/formats/zstd/long_distance_matching", Compression::zstd_long_distance_matching);
	_add_builtin_hint("compression/formats/zstd/long_distance_matching", Variant::BOOL, PROPERTY_HINT_NONE, "");
	global_def("compression/formats/zstd/compression_level", Compression::zstd_level);
	_add_builtin_hint("compression/formats/zstd/compression_level", Variant::INT, PROPERTY_HINT_RANGE, "1,22,1");
	global_def("compression/formats/zstd/window_log_size", Compression::zstd_window_log_size);
	_add_builtin_hint("compression/formats/zstd/window_log_size", Variant::INT, PROPERTY_HINT_RANGE, "10,30,1");
	global_def("compression/formats/zlib/compression_level", Compression::zlib_level);
	_add_builtin_hint("compression/formats/zlib/compression_level", Variant::INT, PROPERTY_HINT_RANGE, "-1,9,1");
	global_def("compression/formats/gzip/compression_level", Compression::gzip_level);
	_add_builtin_hint("compression/formats/gzip/compression_level", Variant::INT, PROPERTY_HINT_RANGE, "-1,9,1");

	global_def("android/modules", "");

	pack_mounted = false;
}

ProjectSettings::~ProjectSettings() {
	singleton = nullptr;
}
