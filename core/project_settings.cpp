/*
 * Keeps the project's settings as named records and redirects reads through a table of feature
 * overrides, so a tagged key can answer for its plain name. Loading looks for a pack first and for
 * a project directory second, reads a binary or text settings file and hands its entries to set;
 * an override file is read afterwards, so its values win. global_def gives a key its default, and
 * saving leaves out records whose value still equals it. A mutex guards the records. The
 * constructor publishes the singleton before it registers the built-in keys, because some of them
 * are defined through it.
 */
#include "core/project_settings.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "core/io/compression.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/method_bind_ext.inc"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/variant_parser.h"

#include <cstring>

ProjectSettings *ProjectSettings::singleton = nullptr;

ProjectSettings *ProjectSettings::get_singleton() {
	return singleton;
}

// A shortcut to the singleton for code outside the class; the ProjectSettings object must exist by
// then, as the pointer is used directly.
Variant global_def(const String &p_key, const Variant &p_default, bool p_restart_if_changed) {
	return ProjectSettings::get_singleton()->global_def(p_key, p_default, p_restart_if_changed);
}

// Store

bool ProjectSettings::_set(const StringName &p_name, const Variant &p_value) {
	MutexLock lock(mutex);

	// Setting null removes the key: the whole record goes, with its order, default and restart
	// flag. The call counts as handled even when there was no such record.
	if (p_value.get_type() == Variant::NIL) {
		props.erase(p_name);
		return true;
	}

	// The comma-separated tags only feed custom_feature_tags and make no record. They have to
	// arrive before the dotted keys that need them, because a dotted key is compared with the tags
	// once, while it is being set.
	if (p_name == CoreStringNames::get_singleton()->custom_features) {
		const Vector<String> features = String(p_value).split(",");
		for (int i = 0; i < features.size(); i++) {
			custom_feature_tags.insert(features[i]);
		}
		return true;
	}

	const String key = p_name;
	// A dotted name is a base key followed by feature tags. With the tag mobile active, setting
	// display/width.mobile maps display/width to that full name, and _get then answers the base
	// key with the override's value. One active tag is enough, and a later match for the same base
	// replaces the earlier one.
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
		// Only the value changes, so the order, default and restart flag that the record already
		// has survive a load or a later set.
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
	// One redirect is enough: the table's keys are base names without a dot, so a full dotted name
	// is never redirected and can still be read directly.
	const Map<StringName, StringName>::Element *O = override_keys.find(name);
	if (O) {
		name = O->get();
	}
	const Map<StringName, SettingRecord>::Element *E = props.find(name);
	// A missing key leaves r_ret untouched and is reported as a warning. The text gives the name
	// after the redirect, which may differ from the one asked for.
	if (!E) {
		report_error(__FUNCTION__, __FILE__, __LINE__, "Property not found: " + String(name), ERROR_KIND_WARNING);
		return false;
	}
	r_ret = E->get().value;
	return true;
}

void ProjectSettings::_get_property_list(List<PropertyInfo> *p_list) const {
	MutexLock lock(mutex);

	// The map runs in the order of its keys, so the records are first copied into a set that sorts
	// them by the comparison of SortEntry.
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
		// An override shares the hint of its base key. In display/width.mobile the dot is at index
		// 13, so the first 13 characters, display/width, are looked up.
		const int dot = entry.name.find(".");
		const String base = dot == -1 ? entry.name : entry.name.substr(0, dot);
		const Map<StringName, PropertyInfo>::Element *H = property_hints.find(base);
		if (H) {
			// Work on a copy, since the name and usage of this record must not leak into the
			// shared hint. The type stays the one given with the hint, not that of the current
			// value.
			PropertyInfo info = H->get();
			info.name = entry.name;
			info.usage = entry.usage;
			p_list->push_back(info);
		} else {
			p_list->push_back(PropertyInfo(entry.type, entry.name, PROPERTY_HINT_NONE, String(), entry.usage));
		}
	}
}

// Looks at the records alone and ignores override_keys. A base key that exists only through an
// active override gives false here, although reading it finds a value.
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
	// The test has to come before the indexing: indexing the map with an unknown key would create
	// a record that nobody set.
	ERR_FAIL_COND(!props.has(p_name));
	props[p_name].order = p_order;
}

int ProjectSettings::get_order(const String &p_name) const {
	MutexLock lock(mutex);
	// An unknown key is reported and answered with -1.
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
	// Only records still in the normal range are moved. A repeated call finds the order below
	// NORMAL_ORDER_BASE and keeps it, so built-in keys stay in the order of their first
	// registration.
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
	// The hint needs an existing record here, so the key must be defined or set before its
	// property info is added.
	ERR_FAIL_COND(!props.has(p_prop));
	PropertyInfo info = p_info;
	// The key overrules whatever name the caller put into the info, so that the stored name and
	// the table's key agree.
	info.name = p_prop;
	property_hints[p_prop] = info;
}

// The dictionary form used by the script binding. The name and type entries are required, while
// hint and hint_string keep the defaults of PropertyInfo when they are absent.
void ProjectSettings::_add_property_info_bind(const Dictionary &p_info) {
	ERR_FAIL_COND(!p_info.has("name"));
	ERR_FAIL_COND(!p_info.has("type"));

	PropertyInfo pinfo;
	pinfo.name = p_info.get("name", Variant());
	{
		// The lock covers this test only. set_custom_property_info takes it again and repeats the
		// test, since the record may have been erased in between.
		MutexLock lock(mutex);
		ERR_FAIL_COND(!props.has(pinfo.name));
	}
	const int type = p_info.get("type", Variant());
	// The number is checked before the cast turns it into a Variant::Type: 0 up to VARIANT_MAX - 1
	// pass, and VARIANT_MAX itself is reported as out of range.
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

// Needs no record, unlike set_custom_property_info, so a hint can be stored for a key that is
// defined later. The hint is found by name when the property list is built.
void ProjectSettings::_add_builtin_hint(const String &p_key, Variant::Type p_type, PropertyHint p_hint, const String &p_hint_string) {
	property_hints[p_key] = PropertyInfo(p_type, p_key, p_hint, p_hint_string, PROPERTY_USAGE_DEFAULT);
}

void ProjectSettings::clear(const String &p_name) {
	MutexLock lock(mutex);
	ERR_FAIL_COND(!props.has(p_name));
	// The hint for the name stays in property_hints. Setting the key again makes a new record with
	// a new order and without the old default.
	props.erase(p_name);
}

bool ProjectSettings::property_can_revert(const String &p_name) {
	MutexLock lock(mutex);
	const Map<StringName, SettingRecord>::Element *E = props.find(p_name);
	if (!E) {
		return false;
	}
	const SettingRecord &record = E->get();
	// A different type already counts as a change, without comparing: an int 1 over a default of
	// 1.0 can be reverted although the two compare as equal.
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
	// Null is returned for an unknown key and also for a record that was never given a default, so
	// the caller cannot tell the two apart.
	const Map<StringName, SettingRecord>::Element *E = props.find(p_name);
	if (!E) {
		return Variant();
	}
	return E->get().initial_value;
}

// Stores the default only when the key has no record, so a value loaded from a file is kept. The
// result is what a read gives, which may be the value of an active override. The default is
// recorded in either case, for property_can_revert and save_custom to compare with.
Variant ProjectSettings::global_def(const String &p_key, const Variant &p_default, bool p_restart_if_changed) {
	// One name for every step: the text is interned once.
	const StringName name = p_key;
	bool exists;
	{
		MutexLock lock(mutex);
		exists = props.has(name);
	}
	if (!exists) {
		set(name, p_default);
	}
	const Variant value = get(name);

	MutexLock lock(mutex);
	Map<StringName, SettingRecord>::Element *E = props.find(name);
	if (!E) {
		// A NIL default erased the key: the record operations report it.
		set_initial_value(p_key, p_default);
		// These calls lock the mutex again while this function holds it, so it has to be one that
		// the same thread may take more than once.
		set_builtin_order(p_key);
		set_restart_if_changed(p_key, p_restart_if_changed);
		return value;
	}
	SettingRecord &record = E->get();
	record.initial_value = p_default;
	// The same rule as in set_builtin_order, applied to the record already found, which saves
	// another lookup. Defining a key a second time does not move it.
	if (record.order >= NORMAL_ORDER_BASE) {
		record.order = next_builtin_order++;
	}
	record.needs_restart = p_restart_if_changed;
	return value;
}

bool ProjectSettings::load_resource_pack(const String &p_pack, bool p_replace_files, int p_offset) {
	PackIndex *index = PackIndex::get_singleton();
	// A negative offset is refused before the cast to unsigned, where -1 would become
	// 18446744073709551615.
	if (!index || p_offset < 0) {
		return false;
	}
	bool ok = false;
	// The sources are asked in turn until one opens the pack; the ones after it are not tried.
	for (int i = 0; i < index->get_pack_source_count() && !ok; i++) {
		ok = index->get_pack_source(i)->try_open_pack(p_pack, p_replace_files, uint64_t(p_offset));
	}
	if (!ok) {
		return false;
	}
	pack_mounted = true;
	// Directory access to resources has to look into packs from now on. This happens only after a
	// pack was opened, so a failed attempt leaves the access as it was.
	DirAccess::set_creator(DirAccess::ACCESS_RESOURCES, &DirAccessPack::create);
	return true;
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
	// The directory is empty after a start from a pack, because _setup returns before setting it.
	// There is then nothing to measure the path against, so it comes back unchanged.
	if (project_dir.empty()) {
		return p_path;
	}
	// These paths are either in a virtual scheme already or plainly outside the project, so they
	// are only tidied. A relative path goes on to the steps below.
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
		// Both sides get a closing slash so that whole directory names are compared. Without it
		// /home/game2 would pass as lying inside /home/game.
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
		// With no data directory known the prefix is just dropped, which leaves a relative path.
		if (data_dir.empty()) {
			return p_path.replace("user://", "");
		}
		return p_path.replace("user:/", data_dir);
	}
	return p_path;
}

// Project files

Error ProjectSettings::load_project(const String &p_path, const String &p_main_pack, bool p_upwards) {
	const Error err = _setup(p_path, p_main_pack, p_upwards);
	if (err != OK) {
		return err;
	}
	// This can be read only after _setup, since the project's own file may name the extra settings
	// file. The key defaults to an empty string, which means that there is none.
	const String custom_settings = global_def("application/config/project_settings_override", "");
	if (!custom_settings.empty()) {
		// The result is ignored: a missing or broken extra file does not make the project fail to
		// load.
		_load_settings_text(custom_settings);
	}
	return OK;
}

Error ProjectSettings::_setup(const String &p_path, const String &p_main_pack, bool p_upwards) {
	// The remote file system client does not exist yet: resources come from
	// a pack or the directories.

	if (!p_main_pack.empty()) {
		// A pack that was asked for by name must open. There is no fallback to the packs near the
		// executable or to the directories.
		const bool ok = load_resource_pack(p_main_pack);
		ERR_FAIL_COND_V(!ok, ERR_CANT_OPEN);
		const Error err = _load_settings_text_or_binary("res://project.orvik", "res://project.binary");
		if (err == OK) {
			// Read after the project file so that its values replace the packed ones. It lies
			// beside the pack, outside it, and may be absent.
			_load_settings_text(p_main_pack.get_base_dir().plus_file("override.cfg"));
		}
		return err;
	}

	// A pack appended to the executable or lying beside it.
	const String exec_path = OS::get_singleton()->get_executable_path();
	if (!exec_path.empty()) {
		const String exec_dir = exec_path.get_base_dir();
		const String exec_filename = exec_path.get_file();
		const String exec_basename = exec_filename.get_basename();
		// For /opt/game/run.x86 the order is the executable itself, /opt/game/run.pck,
		// /opt/game/run.x86.pck, and then run.pck and run.x86.pck without a directory.
		const String candidates[] = {
			exec_path,
			exec_dir.plus_file(exec_basename + ".pck"),
			exec_dir.plus_file(exec_filename + ".pck"),
			exec_basename + ".pck",
			exec_filename + ".pck",
		};
		for (const String &candidate : candidates) {
			// The first pack that opens decides the outcome. If it holds no usable project file,
			// that error is returned and neither the later candidates nor the directories are
			// tried.
			if (load_resource_pack(candidate)) {
				const Error err = _load_settings_text_or_binary("res://project.orvik", "res://project.binary");
				if (err == OK) {
					_load_settings_text(exec_dir.plus_file("override.cfg"));
				}
				return err;
			}
		}
	}

	DirAccess *d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ERR_FAIL_COND_V(!d, ERR_CANT_CREATE);

	d->change_dir(p_path);
	String current_dir = d->get_current_dir();
	// Stays at the starting directory until a project is found, so a failed search leaves
	// project_dir at the place where it began.
	String candidate = current_dir;
	bool found = false;
	Error err = ERR_FILE_NOT_FOUND;
	while (true) {
		// Each directory gets the full attempt, binary first and then text. Without p_upwards the
		// loop ends after the first one, and err keeps the result of the last directory tried.
		err = _load_settings_text_or_binary(current_dir.plus_file("project.orvik"), current_dir.plus_file("project.binary"));
		if (err == OK) {
			_load_settings_text(current_dir.plus_file("override.cfg"));
			candidate = current_dir;
			found = true;
			break;
		}
		if (!p_upwards) {
			break;
		}
		d->change_dir("..");
		if (d->get_current_dir() == current_dir) {
			// The root was reached.
			break;
		}
		current_dir = d->get_current_dir();
	}

	project_dir = candidate.replace("\\", "/");
	// Released before the early return below, so both outcomes free the directory access.
	memdelete(d);
	if (!found) {
		return err;
	}
	// globalize_path puts this directory in front of a slash that it keeps, so a closing slash
	// here would be doubled in its results.
	if (project_dir.ends_with("/")) {
		project_dir = project_dir.substr(0, project_dir.length() - 1);
	}
	return OK;
}

Error ProjectSettings::_load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path) {
	// The binary file wins when both exist, and the text file is then not opened at all. A missing
	// binary file is normal and stays silent; other failures are printed before the text file is
	// tried, and the caller sees the text file's result.
	Error err = _load_settings_binary(p_bin_path);
	if (err == OK) {
		return OK;
	}
	if (err != ERR_FILE_NOT_FOUND) {
		ERR_PRINT("Couldn't load file '" + p_bin_path + "', error code " + String::from_int(err) + ".");
	}
	err = _load_settings_text(p_text_path);
	if (err != OK && err != ERR_FILE_NOT_FOUND) {
		ERR_PRINT("Couldn't load file '" + p_text_path + "', error code " + String::from_int(err) + ".");
	}
	return err;
}

// Reads the layout that _save_settings_binary writes: four marker bytes, a 32-bit count, and for
// each entry the key's length and UTF-8 bytes followed by the value's length and encoded bytes.
Error ProjectSettings::_load_settings_binary(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (err != OK) {
		return err;
	}

	uint8_t hdr[4];
	if (f->get_buffer(hdr, 4) != 4 || memcmp(hdr, "ECFG", 4) != 0) {
		// The file is released by hand before each failing return, because the macro leaves the
		// function at once.
		memdelete(f);
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	const uint32_t count = f->get_32();
	for (uint32_t i = 0; i < count; i++) {
		// Every length must fit in what is left of the file, so a corrupt
		// count or length can neither allocate nor read past the end.
		const uint32_t key_len = f->get_32();
		// The INT32_MAX limit protects the signed sizes below. The longest key that passes has
		// 2147483646 bytes, and one more for the terminator still fits an int.
		if (f->eof_reached() || key_len >= uint32_t(INT32_MAX) || key_len > f->get_len() - f->get_position()) {
			memdelete(f);
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		NarrowString key_bytes;
		key_bytes.resize(int(key_len) + 1);
		f->get_buffer(reinterpret_cast<uint8_t *>(key_bytes.ptrw()), int(key_len));
		// The file stores no terminator, but decode_utf8 is given only a pointer and needs the
		// zero to find the end.
		key_bytes.ptrw()[key_len] = 0;
		String key;
		key.decode_utf8(key_bytes.ptr());

		const uint32_t value_len = f->get_32();
		if (f->eof_reached() || value_len >= uint32_t(INT32_MAX) || value_len > f->get_len() - f->get_position()) {
			memdelete(f);
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		Vector<uint8_t> data;
		data.resize(int(value_len));
		f->get_buffer(data.ptrw(), int(value_len));

		Variant value;
		err = decode_variant(value, data.ptr(), data.size(), nullptr, true);
		// A value that cannot be decoded costs only its own entry. Its bytes were already read by
		// their stated length, so the file stands at the start of the next key.
		ERR_CONTINUE(err != OK);
		set(key, value);
	}

	memdelete(f);
	return OK;
}

Error ProjectSettings::_load_settings_text(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	// Whatever the reason for the failed open, the caller gets ERR_FILE_NOT_FOUND, which
	// _load_settings_text_or_binary treats as silent.
	if (!f) {
		return ERR_FILE_NOT_FOUND;
	}

	VariantParser::StreamFile stream;
	stream.file = f;

	String assign;
	Variant value;
	VariantParser::SectionTag next_tag;
	int lines = 0;
	String error_text;
	String section;
	int config_version = 0;

	while (true) {
		// One read yields either an assignment or a section tag, and the code below tells them
		// apart by which one is filled. Both are emptied first so that a leftover from the
		// previous round is not taken for a new one.
		assign = Variant();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::read_tag_or_assignment(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			break;
		}
		// Parsing stops at the first error, and the entries set before that point stay in place.
		if (err != OK) {
			ERR_PRINT("Error parsing " + p_path + " at line " + String::from_int(lines) + ": " + error_text + " File might be corrupted.");
			memdelete(f);
			return err;
		}

		if (!assign.empty()) {
			// The version counts only before the first section. Inside a section the same name is
			// an ordinary setting, such as section/config_version.
			if (section.empty() && assign == "config_version") {
				config_version = value;
				// A newer format is refused as soon as its version is read, which is why the
				// writer puts that line ahead of the settings.
				if (config_version > CURRENT_CONFIG_VERSION) {
					memdelete(f);
					ERR_FAIL_V(ERR_FILE_CANT_OPEN);
				}
			} else if (section.empty()) {
				set(assign, value);
			} else {
				set(section + "/" + assign, value);
			}
		} else if (!next_tag.name.empty()) {
			// The section holds for the assignments that follow until the next tag. After
			// [display], a line window/width=800 sets display/window/width.
			section = next_tag.name;
		}
	}

	memdelete(f);

	// A file without a version line leaves 0 here and takes this path as well. The walk covers all
	// the records, not just those of this file.
	if (config_version != CURRENT_CONFIG_VERSION) {
		// Older files keep input actions as plain event arrays.
		MutexLock lock(mutex);
		for (Map<StringName, SettingRecord>::Element *E = props.front(); E; E = E->next()) {
			Variant &action = E->get().value;
			// Actions that are dictionaries already, such as the built-in ones, are passed over,
			// so running the conversion again changes nothing.
			if (String(E->key()).begins_with("input/") && action.get_type() == Variant::ARRAY) {
				Dictionary converted;
				// The old form had no dead zone, so it gets 0.5, the value that define_action uses
				// for the built-in actions.
				converted["deadzone"] = 0.5f;
				converted["events"] = action;
				action = converted;
			}
		}
	}
	return OK;
}

Error ProjectSettings::save() {
	return save_custom(project_dir.plus_file("project.orvik"));
}

// Lets scripts save with a path alone; the custom values and features take the defaults of
// save_custom.
Error ProjectSettings::_save_custom_bnd(const String &p_file) {
	return save_custom(p_file);
}

Variant ProjectSettings::_value_to_save(const String &p_key, const Map<String, Variant> &p_custom) const {
	// A custom value goes before the record, so an export can write something different without
	// changing the live settings.
	const Map<String, Variant>::Element *C = p_custom.find(p_key);
	if (C) {
		return C->get();
	}
	// The record's own value: reading the key would give a feature
	// override's value in its place.
	MutexLock lock(mutex);
	const Map<StringName, SettingRecord>::Element *E = props.find(p_key);
	return E ? E->get().value : Variant();
}

// Keys with characters outside printable ASCII, "=" or a double quote are
// written quoted, so the reader takes them back whole.
static String encode_property_name(const String &p_name) {
	for (int i = 0; i < p_name.length(); i++) {
		const CharType c = p_name[i];
		if (c < '!' || c > '~' || c == '=' || c == '"') {
			// Backslashes are doubled first. In the other order the ones added before the quotes
			// would be doubled too, and the quote would end the name early. The name a"b is
			// written as "a\"b".
			return "\"" + p_name.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
		}
	}
	return p_name;
}

// Collects what has to be written, sorts it, groups it by section and leaves the writing to the
// text or binary writer. The writers get names only and fetch each value through _value_to_save.
Error ProjectSettings::save_custom(const String &p_path, const Map<String, Variant> &p_custom, const Vector<String> &p_custom_features) {
	ERR_FAIL_COND_V(p_path == "", ERR_INVALID_PARAMETER);

	Set<SortEntry> entries;
	{
		MutexLock lock(mutex);
		for (const Map<StringName, SettingRecord>::Element *E = props.front(); E; E = E->next()) {
			const String name = E->key();
			// Custom keys are added by the loop below, so they are skipped here to avoid a second
			// entry for the same name.
			if (p_custom.has(name)) {
				continue;
			}
			const SettingRecord &record = E->get();
			// Only a value of the same type that equals its default is left out. An int 1 over a
			// default of 1.0 is still written, and so is a value whose record has no default,
			// since its type differs from null.
			if (record.value.get_type() == record.initial_value.get_type()) {
				Variant equal;
				bool valid = false;
				Variant::evaluate(Variant::OP_EQUAL, record.value, record.initial_value, equal, valid);
				if (valid && equal.booleanize()) {
					continue;
				}
			}
			SortEntry entry;
			entry.name = name;
			entry.order = record.order;
			entry.type = record.value.get_type();
			entry.usage = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR;
			entries.insert(entry);
		}
		for (const Map<String, Variant>::Element *E = p_custom.front(); E; E = E->next()) {
			SortEntry entry;
			entry.name = E->key();
			const Map<StringName, SettingRecord>::Element *P = props.find(E->key());
			// A custom key takes the place of the record it replaces. One without a record has no
			// order of its own and gets this fixed one.
			entry.order = P ? P->get().order : 0xFFFFFFF;
			entry.type = E->get().get_type();
			entry.usage = PROPERTY_USAGE_STORAGE;
			entries.insert(entry);
		}
	}

	Map<String, List<String>> grouped;
	for (const Set<SortEntry>::Element *E = entries.front(); E; E = E->next()) {
		String section;
		String name = E->get().name;
		// The part before the first slash becomes the section: display/window/size goes to display
		// as window/size. A name without a slash goes to the section with the empty name.
		const int div = name.find("/");
		if (div != -1) {
			section = name.substr(0, div);
			name = name.substr(div + 1, name.length());
		}
		grouped[section].push_back(name);
	}

	String features;
	for (int i = 0; i < p_custom_features.size(); i++) {
		if (i > 0) {
			features += ",";
		}
		// Quotes are removed because the text writer puts the whole list between a pair of its
		// own.
		features += p_custom_features[i].strip_edges().replace("\"", "");
	}

	// The ending of the path picks the format. An unknown ending fails before a file is opened, so
	// nothing is overwritten.
	if (p_path.ends_with(".orvik") || p_path.ends_with("override.cfg")) {
		return _save_settings_text(p_path, grouped, p_custom, features);
	}
	if (p_path.ends_with(".binary")) {
		return _save_settings_binary(p_path, grouped, p_custom, features);
	}
	ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
}

Error ProjectSettings::_save_settings_text(const String &p_file, const Map<String, List<String>> &p_props, const Map<String, Variant> &p_custom, const String &p_custom_features) {
	Error err;
	FileAccess *file = FileAccess::open(p_file, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err != OK, err);

	file->store_line("; Engine configuration file.");
	file->store_line("; It's best edited using the editor UI and not directly,");
	file->store_line("; since the parameters that go here are not all obvious.");
	file->store_line(";");
	file->store_line("; Format:");
	file->store_line(";   [section] ; section goes between []");
	file->store_line(";   param=value ; assign values to parameters");
	file->store_line("");

	// Has to stand before the first section header, since _load_settings_text accepts the version
	// only there.
	file->store_string("config_version=" + String::from_int(CURRENT_CONFIG_VERSION) + "\n");
	if (!p_custom_features.empty()) {
		file->store_string("custom_features=\"" + p_custom_features + "\"\n");
	}
	file->store_string("\n");

	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		if (E != p_props.front()) {
			file->store_string("\n");
		}
		// Entries of the unnamed section get no header. They must therefore come before the first
		// named section, or the reader would add that section's name to them.
		if (!E->key().empty()) {
			file->store_string("[" + E->key() + "]\n\n");
		}
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			// The full key is put together again for the value lookup, while the line itself holds
			// only the part after the section.
			const String key = E->key().empty() ? F->get() : E->key() + "/" + F->get();
			String text;
			variant_text_write_to_string(_value_to_save(key, p_custom), text);
			file->store_string(encode_property_name(F->get()) + "=" + text + "\n");
		}
	}

	file->close();
	memdelete(file);
	return OK;
}

Error ProjectSettings::_save_settings_binary(const String &p_file, const Map<String, List<String>> &p_props, const Map<String, Variant> &p_custom, const String &p_custom_features) {
	Error err;
	FileAccess *file = FileAccess::open(p_file, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err != OK, err);

	const uint8_t hdr[4] = { 'E', 'C', 'F', 'G' };
	file->store_buffer(hdr, 4);

	// The count stands ahead of the entries in the file, so it is summed up over the sections
	// before anything else is written.
	int count = 0;
	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		count += E->get().size();
	}

	if (!p_custom_features.empty()) {
		// The feature list is stored as one more entry ahead of the others, so it has to be
		// counted: 12 settings and a feature list give 13.
		file->store_32(count + 1);
		const NarrowString key = String("_custom_features").encode_utf8();
		// The length is that of the UTF-8 bytes without a terminator; the reader appends the zero
		// itself.
		file->store_32(key.length());
		file->store_buffer(reinterpret_cast<const uint8_t *>(key.ptr()), key.length());

		int len = 0;
		// Encoding runs twice. The first pass has no buffer and only finds the length, and the
		// second fills a buffer of exactly that size. The settings below are encoded in the same
		// way.
		err = encode_variant(p_custom_features, nullptr, len, false);
		if (err != OK) {
			memdelete(file);
			ERR_FAIL_V(err);
		}
		Vector<uint8_t> buff;
		buff.resize(len);
		err = encode_variant(p_custom_features, buff.ptrw(), len, false);
		if (err != OK) {
			memdelete(file);
			ERR_FAIL_V(err);
		}
		file->store_32(len);
		file->store_buffer(buff.ptr(), buff.size());
	} else {
		file->store_32(count);
	}

	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			const String key = E->key().empty() ? F->get() : E->key() + "/" + F->get();
			const Variant value = _value_to_save(key, p_custom);

			const NarrowString key_bytes = key.encode_utf8();
			file->store_32(key_bytes.length());
			file->store_buffer(reinterpret_cast<const uint8_t *>(key_bytes.ptr()), key_bytes.length());

			int len = 0;
			err = encode_variant(value, nullptr, len, true);
			// Closing comes before the macro, which returns from the function. The file then keeps
			// the entries written so far, while its count still promises all of them.
			if (err != OK) {
				memdelete(file);
			}
			ERR_FAIL_COND_V(err != OK, ERR_INVALID_DATA);
			Vector<uint8_t> buff;
			buff.resize(len);
			err = encode_variant(value, buff.ptrw(), len, true);
			if (err != OK) {
				memdelete(file);
			}
			ERR_FAIL_COND_V(err != OK, ERR_INVALID_DATA);
			file->store_32(len);
			file->store_buffer(buff.ptr(), buff.size());
		}
	}

	file->close();
	memdelete(file);
	return OK;
}

// Registration and construction

// Built-in input actions: each a dictionary of its own with the dead zone
// and the events.

static Variant key_event(uint32_t p_scancode, bool p_shift = false) {
	// Each call makes a new event object, so ui_accept and ui_select do not share one although
	// both use KEY_SPACE.
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(p_scancode);
	key->set_shift(p_shift);
	return key;
}

static Variant joypad_button_event(int p_button) {
	Ref<InputEventJoypadButton> button;
	button.instance();
	button->set_button_index(p_button);
	return button;
}

static void define_action(const char *p_name, std::initializer_list<Variant> p_events) {
	Array events;
	for (const Variant &event : p_events) {
		events.push_back(event);
	}
	Dictionary action;
	action["deadzone"] = Variant(0.5f);
	action["events"] = events;
	// This is the free function, which goes through the singleton, so actions can be defined only
	// once that pointer is set.
	global_def(p_name, action);
}

void ProjectSettings::register_bindings() {
	ClassDB::bind_native_method("has_setting", &ProjectSettings::has_setting);
	ClassDB::bind_native_method("set_setting", &ProjectSettings::set_setting);
	ClassDB::bind_native_method("get_setting", &ProjectSettings::get_setting);
	ClassDB::bind_native_method("set_order", &ProjectSettings::set_order);
	ClassDB::bind_native_method("get_order", &ProjectSettings::get_order);
	ClassDB::bind_native_method("set_initial_value", &ProjectSettings::set_initial_value);
	// Scripts pass a dictionary, so the public name leads to the wrapper that checks and unpacks
	// it.
	ClassDB::bind_native_method("add_property_info", &ProjectSettings::_add_property_info_bind);
	ClassDB::bind_native_method("clear", &ProjectSettings::clear);
	ClassDB::bind_native_method("localize_path", &ProjectSettings::localize_path);
	ClassDB::bind_native_method("globalize_path", &ProjectSettings::globalize_path);
	ClassDB::bind_native_method("save", &ProjectSettings::save);
	// The two extra values are defaults for the trailing arguments: files are replaced and the
	// pack starts at offset 0 unless the script says otherwise.
	ClassDB::bind_native_method("load_resource_pack", &ProjectSettings::load_resource_pack, true, 0);
	ClassDB::bind_native_method("property_can_revert", &ProjectSettings::property_can_revert);
	ClassDB::bind_native_method("property_get_revert", &ProjectSettings::property_get_revert);
	ClassDB::bind_native_method("save_custom", &ProjectSettings::_save_custom_bnd);
}

ProjectSettings::ProjectSettings() {
	// Must come first, because define_action below reaches this object through get_singleton.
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
	// The pointer is tested because no Engine need exist yet. The extension cs joins the default
	// only if that singleton is registered at this moment; a later registration does not change
	// the list.
	if (Engine::get_singleton() && Engine::get_singleton()->has_singleton("OrvikSharp")) {
		extensions.push_back("cs");
	}
	extensions.push_back("shader");
	global_def("editor/search_in_file_extensions", extensions);
	_add_builtin_hint("editor/search_in_file_extensions", Variant::POOL_STRING_ARRAY, PROPERTY_HINT_NONE, "");
	global_def("editor/script_templates_search_path", "res://script_templates");
	_add_builtin_hint("editor/script_templates_search_path", Variant::STRING, PROPERTY_HINT_DIR, "");

	define_action("input/ui_accept", { key_event(KEY_ENTER), key_event(KEY_KP_ENTER), key_event(KEY_SPACE), joypad_button_event(JOY_BUTTON_0) });
	define_action("input/ui_select", { key_event(KEY_SPACE), joypad_button_event(JOY_BUTTON_3) });
	define_action("input/ui_cancel", { key_event(KEY_ESCAPE), joypad_button_event(JOY_BUTTON_1) });
	define_action("input/ui_focus_next", { key_event(KEY_TAB) });
	// The same key as ui_focus_next, told apart by the shift flag.
	define_action("input/ui_focus_prev", { key_event(KEY_TAB, true) });
	define_action("input/ui_left", { key_event(KEY_LEFT), joypad_button_event(JOY_DPAD_LEFT) });
	define_action("input/ui_right", { key_event(KEY_RIGHT), joypad_button_event(JOY_DPAD_RIGHT) });
	define_action("input/ui_up", { key_event(KEY_UP), joypad_button_event(JOY_DPAD_UP) });
	define_action("input/ui_down", { key_event(KEY_DOWN), joypad_button_event(JOY_DPAD_DOWN) });
	define_action("input/ui_page_up", { key_event(KEY_PAGEUP) });
	define_action("input/ui_page_down", { key_event(KEY_PAGEDOWN) });
	define_action("input/ui_home", { key_event(KEY_HOME) });
	define_action("input/ui_end", { key_event(KEY_END) });

	// These four keys get no default here, only a hint. It takes effect in the property list once
	// a record with that name exists.
	_add_builtin_hint("display/window/handheld/orientation", Variant::STRING, PROPERTY_HINT_ENUM, "landscape,portrait,reverse_landscape,reverse_portrait,sensor_landscape,sensor_portrait,sensor");
	_add_builtin_hint("rendering/threads/thread_model", Variant::INT, PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	_add_builtin_hint("physics/2d/thread_model", Variant::INT, PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	_add_builtin_hint("rendering/quality/intended_usage/framebuffer_allocation", Variant::INT, PROPERTY_HINT_ENUM, "2D,2D Without Sampling,3D,3D Without Effects");

	global_def("debug/settings/profiler/max_functions", 16384);
	_add_builtin_hint("debug/settings/profiler/max_functions", Variant::INT, PROPERTY_HINT_RANGE, "128,65535,1");

	// The defaults are copied from the Compression variables as they stand now. Changing a setting
	// later does not write back to them here.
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
	// From here on get_singleton returns null, so the free global_def must no longer be called.
	singleton = nullptr;
}
