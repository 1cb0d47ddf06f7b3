/*
 * Sends a request for a source file to the converted file named in the ".import" text beside it.
 * Queries about a record go through _get_path_and_type, which reparses that file on each call, so
 * nothing is cached and an edited record counts from the next call. Loading and dependency listing
 * then pass the recorded path on to ResourceLoader. The registered importers supply the extension
 * lists and, through _responsible_importer, the import rank.
 */
#include "core/io/resource_importer.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/variant_parser.h"

#define _IMPORTER_FILE "core/io/resource_importer"

ResourceFormatImporter *ResourceFormatImporter::singleton = nullptr;

Error ResourceFormatImporter::_get_path_and_type(const String &p_path, ImportRecord &r_record, bool *r_valid) const {
	Error err;
	FileAccess *f = FileAccess::open(p_path + ".import", FileAccess::READ, &err);
	if (!f) {
		if (r_valid) {
			*r_valid = false;
		}
		return err;
	}
	// A record without a "valid" key counts as valid; only that key can change this later.
	if (r_valid) {
		*r_valid = true;
	}

	VariantParser::StreamFile stream;
	// The stream borrows f, which this function owns, so each exit below deletes it first.
	stream.file = f;

	String assign;
	Variant value;
	VariantParser::SectionTag next_tag;
	int lines = 0;
	String error_text;
	bool path_found = false;

	while (true) {
		// Cleared every round because an empty assign is how a section tag is told from a key
		// below.
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::read_tag_or_assignment(&stream, lines, error_text, next_tag, assign, value);
		if (err == ERR_FILE_EOF) {
			memdelete(f);
			return OK;
		}
		if (err != OK) {
			report_error("_get_path_and_type", _IMPORTER_FILE, __LINE__, "ResourceFormatImporter::load - " + p_path + ".import:" + String::from_int(lines) + " error: " + error_text);
			memdelete(f);
			return err;
		}

		if (!assign.empty()) {
			// The first usable path wins, so file order matters. With "path.a" and then "path.b",
			// on a system that has only feature "b", the first is passed over, the second is
			// taken, and a plain "path" further down is ignored. A plain "path" placed first would
			// shut out both.
			if (!path_found && assign.begins_with("path.") && r_record.path.empty()) {
				const String feature = assign.get_slice(".", 1);
				if (OS::get_singleton() && OS::get_singleton()->has_feature(feature)) {
					r_record.path = value;
					path_found = true;
				}
			} else if (!path_found && assign == "path") {
				r_record.path = value;
				path_found = true;
			} else if (assign == "type") {
				r_record.type = value;
			} else if (assign == "importer") {
				r_record.importer = value;
			} else if (assign == "group_file") {
				r_record.group_file = value;
			} else if (assign == "metadata") {
				r_record.metadata = value;
			} else if (assign == "valid") {
				if (r_valid) {
					*r_valid = value.booleanize();
				}
			}
		} else if (next_tag.name != "remap") {
			// Only keys up to the first section other than [remap] are read, so a "type" key in a
			// later section cannot overwrite the one here.
			break;
		}
	}

	memdelete(f);
	if (r_record.path.empty() || r_record.type.empty()) {
		return ERR_FILE_CORRUPT;
	}
	return OK;
}

Ref<Resource> ResourceFormatImporter::load(const String &p_path, const String &p_original_path, Error *r_error) {
	ImportRecord record;
	const Error err = _get_path_and_type(p_path, record);
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		return Ref<Resource>();
	}
	return ResourceLoader::_load(record.path, p_path, record.type, r_error);
}

bool ResourceFormatImporter::exists(const String &p_path) const {
	return FileAccess::exists(p_path + ".import");
}

// The presence of the ".import" file alone decides; p_for_type has no effect and the record is not
// parsed.
bool ResourceFormatImporter::accepts_path(const String &p_path, const String &p_for_type) const {
	return FileAccess::exists(p_path + ".import");
}

bool ResourceFormatImporter::has_import_record(const String &p_path) const {
	return FileAccess::exists(p_path + ".import");
}

void ResourceFormatImporter::get_recognized_extensions(List<String> *p_extensions) const {
	ERR_FAIL_NULL(p_extensions);
	// Several importers may list the same extension; the set keeps the first occurrence, so the
	// order follows importer registration.
	Set<String> found;
	for (int i = 0; i < importer_list.size(); i++) {
		List<String> local;
		importer_list[i]->list_source_extensions(&local);
		for (const List<String>::Element *e = local.front(); e; e = e->next()) {
			if (!found.has(e->get())) {
				p_extensions->push_back(e->get());
				found.insert(e->get());
			}
		}
	}
}

void ResourceFormatImporter::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	ERR_FAIL_NULL(p_extensions);
	if (p_type.empty()) {
		get_recognized_extensions(p_extensions);
		return;
	}
	Set<String> found;
	for (int i = 0; i < importer_list.size(); i++) {
		const String produced = importer_list[i]->get_produced_type();
		// Importers are matched by the class they produce, so one that reports no class is left
		// out of typed queries yet still appears when p_type is empty.
		if (produced.empty() || !ClassDB::is_parent_class(produced, p_type)) {
			continue;
		}
		List<String> local;
		importer_list[i]->list_source_extensions(&local);
		for (const List<String>::Element *e = local.front(); e; e = e->next()) {
			if (!found.has(e->get())) {
				p_extensions->push_back(e->get());
				found.insert(e->get());
			}
		}
	}
}

String ResourceFormatImporter::get_resource_type(const String &p_path) const {
	ImportRecord record;
	if (_get_path_and_type(p_path, record) != OK) {
		return "";
	}
	return record.type;
}

// These are the dependencies of the converted file, not of the source; if the record cannot be
// read, the list is left as it was.
void ResourceFormatImporter::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	ImportRecord record;
	if (_get_path_and_type(p_path, record) != OK) {
		return;
	}
	ResourceLoader::get_dependencies(record.path, p_dependencies, p_add_types);
}

bool ResourceFormatImporter::import_marked_valid(const String &p_path) const {
	ImportRecord record;
	bool valid = true;
	_get_path_and_type(p_path, record, &valid);
	return valid;
}

String ResourceFormatImporter::get_import_group(const String &p_path) const {
	ImportRecord record;
	bool valid = true;
	_get_path_and_type(p_path, record, &valid);
	// A missing ".import" file clears valid as well, so it gives an empty group just like a record
	// marked invalid.
	return valid ? record.group_file : String();
}

Variant ResourceFormatImporter::get_import_metadata(const String &p_path) const {
	ImportRecord record;
	if (_get_path_and_type(p_path, record) != OK) {
		return Variant();
	}
	return record.metadata;
}

String ResourceFormatImporter::get_imported_path(const String &p_path) const {
	ImportRecord record;
	if (_get_path_and_type(p_path, record) != OK) {
		return "";
	}
	return record.path;
}

bool ResourceFormatImporter::can_import(const String &p_path) const {
	// The qualified call bypasses this class's own accepts_path, which demands a ".import" file,
	// so a source not yet imported can be asked about too.
	return ResourceFormatLoader::accepts_path(p_path, "");
}

Ref<ResourceImporter> ResourceFormatImporter::_responsible_importer(const String &p_path) const {
	ImportRecord record;
	// An existing record settles the choice by importer id. If it cannot be read or names an
	// unregistered importer, the result is null, with no fallback to the extension.
	if (FileAccess::exists(p_path + ".import")) {
		if (_get_path_and_type(p_path, record) != OK) {
			return Ref<ResourceImporter>();
		}
		for (int i = 0; i < importer_list.size(); i++) {
			if (importer_list[i]->get_importer_id() == record.importer) {
				return importer_list[i];
			}
		}
		return Ref<ResourceImporter>();
	}

	// Importers list lower-case extensions, so "Icon.PNG" has to be compared as "png".
	const String extension = p_path.get_extension().to_lower();
	Ref<ResourceImporter> best;
	float priority = 0;
	for (int i = 0; i < importer_list.size(); i++) {
		List<String> local;
		importer_list[i]->list_source_extensions(&local);
		for (const List<String>::Element *e = local.front(); e; e = e->next()) {
			// The strict comparison keeps the earlier importer on a tie: priorities 1, 2, 2 select
			// the second. Starting from 0, an importer with priority 0 or less is never picked
			// here.
			if (e->get() == extension && importer_list[i]->get_selection_priority() > priority) {
				best = importer_list[i];
				priority = importer_list[i]->get_selection_priority();
				break;
			}
		}
	}
	return best;
}

int ResourceFormatImporter::get_import_rank(const String &p_path) const {
	Ref<ResourceImporter> importer = _responsible_importer(p_path);
	return importer.is_valid() ? importer->get_import_rank() : 0;
}

ResourceFormatImporter::ResourceFormatImporter() {
	singleton = this;
}

ResourceFormatImporter::~ResourceFormatImporter() {
	// A newer instance may have replaced this one in the constructor; destroying the older must
	// not clear the newer's pointer.
	if (singleton == this) {
		singleton = nullptr;
	}
}
