/*
 * Keeps settings as an ordered map of sections, each an ordered map of keys to values, and moves
 * them to and from text. Every load variant and parse ends in _parse, which stores each assignment
 * through set_value, so loaded values follow the same rules as values set by code. Every save
 * variant ends in write_sections, which takes over the file it is given. The encrypted variants
 * differ only in putting a FileAccessEncrypted between the plain file and that shared step.
 */
#include "core/io/config_file.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/method_bind_ext.inc"
#include "core/os/file_access.h"

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/io/config_file", __LINE__, m_text)

PoolStringArray ConfigFile::_get_sections() const {
	PoolStringArray arr;
	arr.resize(values.size());
	PoolStringArray::Write w = arr.write();
	int i = 0;
	for (const auto *E = values.front(); E; E = E->next()) {
		w[i++] = E->key();
	}
	return arr;
}

// The lookup may give null; it is not dereferenced until the check has passed. An unknown section
// is reported and yields an empty array.
PoolStringArray ConfigFile::_get_section_keys(const String &p_section) const {
	PoolStringArray arr;
	const auto *section = values.find(p_section);
	ERR_FAIL_COND_V(!values.has(p_section), arr);
	arr.resize(section->value().size());
	PoolStringArray::Write w = arr.write();
	int i = 0;
	for (const auto *E = section->value().front(); E; E = E->next()) {
		w[i++] = E->key();
	}
	return arr;
}

void ConfigFile::set_value(const String &p_section, const String &p_key, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		auto *section = values.find(p_section);
		if (!section) {
			return;
		}
		auto *key = section->value().find(p_key);
		if (key) {
			section->value().erase(key);
		}
		// This also runs when the key was not found, so a section already left empty by
		// erase_section_key is dropped here too.
		if (section->value().empty()) {
			values.erase(section);
		}
		return;
	}
	// Both lookups insert what is missing, so a new section or key needs no separate step.
	values[p_section][p_key] = p_value;
}

// A Nil default means that the caller expects the key to exist: a missing one is then reported.
// With any other default, a missing section or key quietly gives that default.
Variant ConfigFile::get_value(const String &p_section, const String &p_key, const Variant &p_default) const {
	const auto *section = values.find(p_section);
	if (section) {
		const Variant *v = section->value().getptr(p_key);
		if (v) {
			return *v;
		}
	}
	ERR_FAIL_COND_V(p_default.get_type() == Variant::NIL, Variant());
	return p_default;
}

bool ConfigFile::has_section(const String &p_section) const {
	return values.has(p_section);
}

bool ConfigFile::has_section_key(const String &p_section, const String &p_key) const {
	const auto *section = values.find(p_section);
	return section && section->value().has(p_key);
}

// Appends to the list without clearing it, so entries already there stay in front.
void ConfigFile::get_sections(List<String> *r_sections) const {
	ERR_FAIL_NULL(r_sections);
	for (const auto *E = values.front(); E; E = E->next()) {
		r_sections->push_back(E->key());
	}
}

void ConfigFile::get_section_keys(const String &p_section, List<String> *r_keys) const {
	ERR_FAIL_NULL(r_keys);
	ERR_FAIL_COND(!values.has(p_section));
	for (const auto *E = values.find(p_section)->value().front(); E; E = E->next()) {
		r_keys->push_back(E->key());
	}
}

void ConfigFile::erase_section(const String &p_section) {
	ERR_FAIL_COND(!values.has(p_section));
	values.erase(values.find(p_section));
}

// Both checks come before the indexing, because operator[] would insert a missing section instead
// of failing.
void ConfigFile::erase_section_key(const String &p_section, const String &p_key) {
	ERR_FAIL_COND(!values.has(p_section));
	ERR_FAIL_COND(!values[p_section].has(p_key));
	OrderedHashMap<String, Variant> &section = values[p_section];
	section.erase(section.find(p_key));
}

Error ConfigFile::write_sections(FileAccess *p_file) {
	ERR_FAIL_NULL_V(p_file, ERR_INVALID_PARAMETER);
	String text;
	for (const auto *E = values.front(); E; E = E->next()) {
		// A blank line separates sections, with none before the first. A section "audio" with
		// volume 5 is written as "[audio]", a blank line, then "volume=5".
		if (E != values.front()) {
			p_file->store_string("\n");
		}
		p_file->store_string("[" + E->key() + "]\n\n");
		for (const auto *F = E->value().front(); F; F = F->next()) {
			variant_text_write_to_string(F->value(), text);
			p_file->store_string(F->key() + "=" + text + "\n");
		}
	}
	p_file->close();
	memdelete(p_file);
	return OK;
}

Error ConfigFile::save(const String &p_path) {
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	// The open may report an error and still hand back an object, which has to be destroyed here.
	if (err) {
		if (file) {
			memdelete(file);
		}
		return err;
	}
	return write_sections(file);
}

Error ConfigFile::save_encrypted(const String &p_path, const Vector<uint8_t> &p_key) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (err) {
		if (f) {
			memdelete(f);
		}
		return err;
	}
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse(f, p_key, FileAccessEncrypted::MODE_WRITE_AES256);
	// A failed open leaves both objects to this method, so the wrapper and then the plain file are
	// destroyed. After a successful one only the wrapper is passed on and destroyed, by
	// write_sections; f is left to it and must not be deleted here.
	if (err) {
		memdelete(fae);
		memdelete(f);
		return err;
	}
	return write_sections(fae);
}

Error ConfigFile::save_encrypted_pass(const String &p_path, const String &p_pass) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (err) {
		if (f) {
			memdelete(f);
		}
		return err;
	}
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse_password(f, p_pass, FileAccessEncrypted::MODE_WRITE_AES256);
	if (err) {
		memdelete(fae);
		memdelete(f);
		return err;
	}
	return write_sections(fae);
}

Error ConfigFile::load(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	// Tests the pointer rather than the error, and replaces an OK that came with a null file, so a
	// failed open can never be returned as success.
	if (!f) {
		return err != OK ? err : ERR_CANT_OPEN;
	}
	VariantParser::StreamFile stream;
	stream.file = f;
	err = _parse(p_path, &stream);
	f->close();
	memdelete(f);
	return err;
}

Error ConfigFile::load_encrypted(const String &p_path, const Vector<uint8_t> &p_key) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return err != OK ? err : ERR_CANT_OPEN;
	}
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse(f, p_key, FileAccessEncrypted::MODE_READ);
	if (err) {
		memdelete(fae);
		f->close();
		memdelete(f);
		return err;
	}
	VariantParser::StreamFile stream;
	stream.file = fae;
	err = _parse(p_path, &stream);
	// Only the wrapper is destroyed, whether or not the parse succeeded; as in the encrypted
	// saves, f is left to it after a successful open.
	memdelete(fae);
	return err;
}

Error ConfigFile::load_encrypted_pass(const String &p_path, const String &p_pass) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return err != OK ? err : ERR_CANT_OPEN;
	}
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse_password(f, p_pass, FileAccessEncrypted::MODE_READ);
	if (err) {
		memdelete(fae);
		f->close();
		memdelete(f);
		return err;
	}
	VariantParser::StreamFile stream;
	stream.file = fae;
	err = _parse(p_path, &stream);
	memdelete(fae);
	return err;
}

// The text has no path, so "<string>" takes its place in error reports.
Error ConfigFile::parse(const String &p_data) {
	VariantParser::StreamString stream;
	stream.text = p_data;
	return _parse("<string>", &stream);
}

Error ConfigFile::_parse(const String &p_path, VariantParser::Stream *p_stream) {
	String assign;
	Variant value;
	VariantParser::SectionTag next_tag;
	String current_section;
	String error_text;
	int lines = 0;

	while (true) {
		// The output variables are reused on each pass, and the branches below tell an assignment
		// from a header by which of them is filled. They are reset so that nothing carries over
		// from the previous statement.
		assign = Variant();
		next_tag.fields.clear();
		next_tag.name = String();

		Error err = VariantParser::read_tag_or_assignment(p_stream, lines, error_text, next_tag, assign, value, nullptr, true);
		// Running out of text is the normal way out of the loop, so empty input also gives OK.
		if (err == ERR_FILE_EOF) {
			return OK;
		}
		// Assignments stored before the bad statement stay in the map, so a failed load can leave
		// part of its content merged.
		if (err != OK) {
			const String text = "ConfigFile parse error at " + p_path + ":" + int_to_string(lines) + ": " + error_text + ".";
			report_error("_parse", "core/io/config_file", __LINE__, text);
			return err;
		}

		// With "a=1", "[s]", "b=2" on three lines, a goes to the section with the empty name, the
		// header switches to "s", and b goes there. A header alone stores nothing: a section
		// without keys is not created by loading.
		if (!assign.empty()) {
			set_value(current_section, assign, value);
		} else if (!next_tag.name.empty()) {
			current_section = next_tag.name;
		}
	}
}

// Needed before loading into a used object when the old entries should not remain, because loads
// merge.
void ConfigFile::clear() {
	values.clear();
}

void ConfigFile::register_bindings() {
	ClassDB::bind_native_method("set_value", &ConfigFile::set_value);
	ClassDB::bind_native_method("get_value", &ConfigFile::get_value, Variant());
	ClassDB::bind_native_method("has_section", &ConfigFile::has_section);
	ClassDB::bind_native_method("has_section_key", &ConfigFile::has_section_key);
	// Scripts get the variants that return arrays; the public C++ ones fill a List through a
	// pointer instead.
	ClassDB::bind_native_method("get_sections", &ConfigFile::_get_sections);
	ClassDB::bind_native_method("get_section_keys", &ConfigFile::_get_section_keys);
	ClassDB::bind_native_method("erase_section", &ConfigFile::erase_section);
	ClassDB::bind_native_method("erase_section_key", &ConfigFile::erase_section_key);
	ClassDB::bind_native_method("load", &ConfigFile::load);
	ClassDB::bind_native_method("parse", &ConfigFile::parse);
	ClassDB::bind_native_method("save", &ConfigFile::save);
	ClassDB::bind_native_method("load_encrypted", &ConfigFile::load_encrypted);
	ClassDB::bind_native_method("load_encrypted_pass", &ConfigFile::load_encrypted_pass);
	ClassDB::bind_native_method("save_encrypted", &ConfigFile::save_encrypted);
	ClassDB::bind_native_method("save_encrypted_pass", &ConfigFile::save_encrypted_pass);
	ClassDB::bind_native_method("clear", &ConfigFile::clear);
}
