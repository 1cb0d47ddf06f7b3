#pragma once

// Import redirection: a source file shipped with a ".import" text file beside
// it is loaded from the converted file that the record names.
//
//     icon.png.import:
//         [remap]
//         path="res://.import/icon.png-0123.stex"
//         type="StreamTexture"
//
//     RES icon = ResourceLoader::load("res://icon.png"); // reads the .stex

#include "core/io/resource_loader.h"

// How one kind of source file is converted; the import loader only asks it
// these questions.
class ResourceImporter : public Reference {
	OVCLASS(ResourceImporter, Reference);

public:
	virtual String get_importer_id() const = 0;
	// Appends the lower-case extensions of the source files it handles.
	virtual void list_source_extensions(List<String> *p_extensions) const = 0;
	// The class name of the resource it produces, empty when none.
	virtual String get_produced_type() const = 0;
	virtual float get_selection_priority() const = 0;
	virtual int get_import_rank() const = 0;

	ResourceImporter() {}
};

// What a ".import" file records.
struct ImportRecord {
	String path;
	String type;
	String importer;
	String group_file;
	Variant metadata;
};

class ResourceFormatImporter : public ResourceFormatLoader {
	OVCLASS(ResourceFormatImporter, ResourceFormatLoader);

	Vector<Ref<ResourceImporter>> importer_list;
	static ResourceFormatImporter *singleton;

	// The importer responsible for the path, or null.
	Ref<ResourceImporter> _responsible_importer(const String &p_path) const;

public:
	// The instance the core registers; resolves import paths.
	static ResourceFormatImporter *get_singleton() { return singleton; }

	// Reads the path's ".import" file into the record.
	Error _get_path_and_type(const String &p_path, ImportRecord &r_record, bool *r_valid = nullptr) const;

	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	bool exists(const String &p_path) const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	bool accepts_path(const String &p_path, const String &p_for_type = String()) const override;
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	bool import_marked_valid(const String &p_path) const override;
	bool has_import_record(const String &p_path) const override;
	int get_import_rank(const String &p_path) const override;
	String get_import_group(const String &p_path) const override;

	virtual Variant get_import_metadata(const String &p_path) const;
	// Whether the path's extension is one an importer converts.
	virtual bool can_import(const String &p_path) const;
	// The converted file recorded for the path, or "".
	String get_imported_path(const String &p_path) const;

	void add_importer(const Ref<ResourceImporter> &p_importer) { importer_list.push_back(p_importer); }

	ResourceFormatImporter();
	~ResourceFormatImporter();
};
