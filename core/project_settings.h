#pragma once

// The one store of named project settings. Every part of the engine reads
// its configuration from it by key and defines the settings it owns, with
// their defaults, when it starts:
//
//     int fps = global_def("physics/common/physics_fps", 60);
//     Variant name = ProjectSettings::get_singleton()->get("application/config/name");
//
// A key followed by "." and a feature tag ("x/y.pc") overrides the plain key
// while that feature is active. Per setting the store keeps a display and
// save order, the default used for revert and for saving only what changed,
// and a restart-if-changed flag.

#include "core/map.h"
#include "core/object.h"
#include "core/os/mutex.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/variant.h"

class ProjectSettings : public Object {
	OVCLASS(ProjectSettings, Object);

public:
	enum {
		// Orders below this are the engine's own settings, in definition
		// order; the others are numbered from here in creation order.
		NORMAL_ORDER_BASE = 1 << 16,
		CURRENT_CONFIG_VERSION = 4,
	};

	struct SettingRecord {
		int order = 0;
		Variant value;
		// The default recorded by global_def; NIL until one is.
		Variant initial_value;
		bool needs_restart = false;
	};

	// One setting in list and save order: by order number, then by name.
	struct SortEntry {
		String name;
		Variant::Type type = Variant::NIL;
		int order = 0;
		uint32_t usage = PROPERTY_USAGE_DEFAULT;

		bool operator<(const SortEntry &p_other) const {
			return order == p_other.order ? name < p_other.name : order < p_other.order;
		}
	};

private:
	static ProjectSettings *singleton;

	// Guards props for the property hooks and the record operations.
	Mutex mutex;
	int next_order = NORMAL_ORDER_BASE;
	int next_builtin_order = 0;
	Map<StringName, SettingRecord> props;
	// The directory "res://" stands for, without a trailing "/".
	String project_dir;
	// Editor hints by base key.
	Map<StringName, PropertyInfo> property_hints;
	bool pack_mounted = false;
	Set<String> custom_feature_tags;
	// Base key to the feature-suffixed key whose value replaces it.
	Map<StringName, StringName> override_keys;

	void _add_property_info_bind(const Dictionary &p_info);
	Error _save_custom_bnd(const String &p_file);

	Error _setup(const String &p_path, const String &p_main_pack, bool p_upwards);
	// The binary file first; the text file only when that fails.
	Error _load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path);
	Error _load_settings_text(const String &p_path);
	Error _load_settings_binary(const String &p_path);
	// Both writers take the names grouped by section (the part before the
	// first "/"), in save order.
	Error _save_settings_text(const String &p_file, const Map<String, List<String>> &p_props, const Map<String, Variant> &p_custom, const String &p_custom_features);
	Error _save_settings_binary(const String &p_file, const Map<String, List<String>> &p_props, const Map<String, Variant> &p_custom, const String &p_custom_features);
	// The value a writer stores for the key: the extra value, else the
	// current one.
	Variant _value_to_save(const String &p_key, const Map<String, Variant> &p_custom) const;
	// Stores a hint that needs no existing setting (settings defined later).
	void _add_builtin_hint(const String &p_key, Variant::Type p_type, PropertyHint p_hint, const String &p_hint_string);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void register_bindings();

public:
	static ProjectSettings *get_singleton();

	// Whether the key itself is stored (no override resolution).
	bool has_setting(const String &p_key) const;
	void set_setting(const String &p_key, const Variant &p_value);
	// NIL for an absent key.
	Variant get_setting(const String &p_key) const;

	void set_order(const String &p_name, int p_order);
	// -1 with a report for an absent key.
	int get_order(const String &p_name) const;
	void set_initial_value(const String &p_name, const Variant &p_value);
	// Moves the setting into the built-in order range unless it is there.
	void set_builtin_order(const String &p_name);
	void set_restart_if_changed(const String &p_name, bool p_restart);
	// Stores a copy of the hint under the key, named after the key.
	void set_custom_property_info(const String &p_prop, const PropertyInfo &p_info);
	void clear(const String &p_name);

	// Whether the current value differs from the default.
	bool property_can_revert(const String &p_name);
	// The default; NIL for an absent key.
	Variant property_get_revert(const String &p_name);

	// Finds the project from the start directory (climbing towards the root
	// with p_upwards), loads its settings and the override files, and fixes
	// the resource directory.
	Error load_project(const String &p_path, const String &p_main_pack, bool p_upwards);
	// Writes "project.orvik" in the resource directory.
	Error save();
	// Writes every setting that differs from its default, plus the extra
	// values and feature tags: text form for ".orvik" and "override.cfg",
	// binary form for ".binary".
	Error save_custom(const String &p_path, const Map<String, Variant> &p_custom = Map<String, Variant>(), const Vector<String> &p_custom_features = Vector<String>());

	// Defines a setting with its default and returns its current value (the
	// one already present, for instance from the project file).
	Variant global_def(const String &p_key, const Variant &p_default, bool p_restart_if_changed = false);

	// A file-system path to "res://" form when it lies in the resource
	// directory; other paths come back as given.
	String localize_path(const String &p_path) const;
	// "res://" and "user://" paths to file-system form.
	String globalize_path(const String &p_path) const;

	// Mounts a resource pack through the first pack reader that accepts
	// it; from then on "res://" directories list the mounted packs.
	bool load_resource_pack(const String &p_pack, bool p_replace_files = true, int p_offset = 0);

	bool has_custom_feature(const String &p_feature) const;

	// The directory "res://" stands for; empty when resources come from a
	// pack or the remote file system.
	String get_resource_path() const;
	bool is_pack_mounted() const { return pack_mounted; }

	ProjectSettings();
	~ProjectSettings() override;
};

// Defines a setting of the one store with its default and returns its
// current value.
Variant global_def(const String &p_key, const Variant &p_default, bool p_restart_if_changed = false);
