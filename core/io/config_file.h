#pragma once

// Sections of keys and values, both kept in first-insertion order, read from
// and written to a text of "[section]" headers and "key=value" lines whose
// values use the value text form. Files may be stored encrypted with a
// 32-byte key or a password.
//
//     Ref<ConfigFile> cfg;
//     cfg.instance();
//     cfg->set_value("audio", "volume", 0.8);
//     cfg->save("user://settings.cfg");

#include "core/io/file_access_encrypted.h"
#include "core/list.h"
#include "core/ordered_hash_map.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/variant_parser.h"

class ConfigFile : public Reference {
	OVCLASS(ConfigFile, Reference);

	OrderedHashMap<String, OrderedHashMap<String, Variant>> values;

	PoolStringArray _get_sections() const;
	PoolStringArray _get_section_keys(const String &p_section) const;

public:
	static void register_bindings();

	// A Nil value erases the key, and the section with its last key.
	void set_value(const String &p_section, const String &p_key, const Variant &p_value);
	Variant get_value(const String &p_section, const String &p_key, const Variant &p_default = Variant()) const;

	bool has_section(const String &p_section) const;
	bool has_section_key(const String &p_section, const String &p_key) const;

	void get_sections(List<String> *r_sections) const;
	void get_section_keys(const String &p_section, List<String> *r_keys) const;

	void erase_section(const String &p_section);
	// The section stays, even when it becomes empty.
	void erase_section_key(const String &p_section, const String &p_key);

	// Loads merge into the present content.
	Error load(const String &p_path);
	Error parse(const String &p_data);
	Error save(const String &p_path);

	Error load_encrypted(const String &p_path, const Vector<uint8_t> &p_key);
	Error load_encrypted_pass(const String &p_path, const String &p_pass);
	Error save_encrypted(const String &p_path, const Vector<uint8_t> &p_key);
	Error save_encrypted_pass(const String &p_path, const String &p_pass);

	void clear();

	// Reads statements from the stream; the path names it in reports.
	Error _parse(const String &p_path, VariantParser::Stream *p_stream);
	// Writes every section into the file, then closes and destroys it.
	Error write_sections(FileAccess *p_file);

	ConfigFile() {}
};
