#pragma once

// The binary resource format: one resource, the resources it owns and the
// list of other files it refers to, in one file of tagged values ("RSRC",
// or "RSCC" for the block-compressed form).
//
//     ResourceLoader::add_resource_format_loader(memnew(ResourceFormatLoaderBinary));
//     ResourceSaver::add_resource_format_saver(memnew(ResourceFormatSaverBinary));
//     ResourceSaver::save("res://level.res", level, ResourceSaver::FLAG_COMPRESS);
//     RES again = ResourceLoader::load("res://level.res");

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"

// Reads one binary resource file, one resource per step: first the external
// files it names, then its own resources in table order, the main one last.
class ResourceInteractiveLoaderBinary : public ResourceInteractiveLoader {
	OVCLASS(ResourceInteractiveLoaderBinary, ResourceInteractiveLoader);

	friend class ResourceFormatLoaderBinary;

	struct ExternalResource {
		String path;
		String type;
	};
	struct InternalResource {
		String path;
		uint64_t offset = 0;
	};

	bool translation_remapped = false;
	String local_path;
	String res_path;
	String type;
	Ref<Resource> resource;
	uint32_t ver_format = 0;
	// Multi-byte numbers of the file are big-endian.
	bool big_endian = false;
	FileAccess *f = nullptr;
	// Taken once: asking the file layer seeks and drops its read buffer.
	uint64_t file_length = 0;
	uint64_t importmd_ofs = 0;
	// Reused for every counted string; grows to the longest one read.
	Vector<char> str_buf;
	// Keeps every resource loaded so far alive until the loader goes.
	List<Ref<Resource>> resource_cache;
	Vector<StringName> string_map;
	Vector<ExternalResource> external_resources;
	Vector<InternalResource> internal_resources;
	// Replacements of external paths, set when dependencies are rewritten.
	Map<String, String> remaps;
	Error error = OK;
	int stage = 0;

	// Reads a counted string; false when it is cut short, too long for the
	// file or holds no terminating NUL.
	bool _read_counted_string(String &r_string);
	// A counted string whose length word is already read.
	bool _read_string_body(uint32_t p_length, String &r_string);
	// A property or node-path name: a string table index or an inline text.
	bool _read_string_reference(StringName &r_name);
	// Bytes left in the file; counts read from it are checked against this
	// before anything is allocated.
	uint64_t _remaining() const;
	bool _fits(uint64_t p_count, uint64_t p_element_size) const;
	// Makes a relative path of the file absolute against the resource's
	// directory.
	String _absolute_path(const String &p_path) const;
	Error _parse_object_reference(Variant &r_value);
	Error _parse_image(Variant &r_value);
	Error parse_variant(Variant &r_value, int p_depth = 0);
	void _close_file();

public:
	// Deepest nesting of arrays and dictionaries that is read.
	static constexpr int MAX_NESTING_DEPTH = 256;

	void assign_local_path(const String &p_path) override { res_path = p_path; }
	Ref<Resource> get_resource() override { return resource; }
	Error poll() override;
	int get_stage() const override { return stage; }
	int get_stage_count() const override { return external_resources.size() + internal_resources.size(); }
	void mark_translation_remapped(bool p_remapped) override { translation_remapped = p_remapped; }

	// Reads the header and the tables; a failure is kept for the first poll.
	void open(FileAccess *p_f);
	// Reads only as far as the main resource's class name.
	String recognize(FileAccess *p_f);
	void get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types);

	ResourceInteractiveLoaderBinary() {}
	~ResourceInteractiveLoaderBinary();
};

class ResourceFormatLoaderBinary : public ResourceFormatLoader {
	OVCLASS(ResourceFormatLoaderBinary, ResourceFormatLoader);

public:
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	// Rewrites the external table of the file in place (through a ".depren"
	// copy), leaving everything else as it was.
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;
};

// The state of one binary save; lives for that call only.
class BinaryResourceSaveState {
public:
	struct Property {
		int name_idx = 0;
		Variant value;
		PropertyInfo pi;
	};
	struct ResourceRecord {
		String type;
		List<Property> properties;
	};
	struct NonPersistentKey {
		Ref<Resource> base;
		StringName property;
		bool operator<(const NonPersistentKey &p_key) const {
			return base == p_key.base ? property < p_key.property : base < p_key.base;
		}
	};

	String local_path;
	String path;
	bool relative_paths = false;
	bool bundle_resources = false;
	bool skip_editor = false;
	bool big_endian = false;
	bool takeover_paths = false;
	FileAccess *f = nullptr;
	Set<Ref<Resource>> resource_set;
	Map<NonPersistentKey, Ref<Resource>> non_persistent_map;
	Map<StringName, int> string_map;
	Vector<StringName> strings;
	Map<Ref<Resource>, int> external_resources;
	List<Ref<Resource>> saved_resources;
	// Resources whose properties are being walked, so a cycle among them
	// ends the walk.
	Set<Ref<Resource>> walking;

	// The string table index of the name, adding it on first use.
	int get_string_index(const String &p_string);
	void _find_resources(const Variant &p_variant, bool p_main = false, int p_depth = 0);
	void write_variant(FileAccess *p_f, const Variant &p_property, Set<Ref<Resource>> &p_resource_set, Map<Ref<Resource>, int> &p_external_resources, Map<StringName, int> &p_string_map, int p_depth = 0);
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags);
};

class ResourceFormatSaverBinary : public ResourceFormatSaver {
	OVCLASS(ResourceFormatSaverBinary, ResourceFormatSaver);

public:
	// The most recently made binary saver; re-saves old files whose
	// dependencies are rewritten.
	static ResourceFormatSaverBinary *singleton;

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override { return true; }
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverBinary();
	~ResourceFormatSaverBinary();
};
