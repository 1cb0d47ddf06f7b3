/*
 * Parses a message catalogue line by line into a Translation. load opens the path and hands the
 * file to load_translation, which tracks whether quoted text belongs to a msgid or a msgstr and
 * joins continuation lines. An entry is stored once the next msgid or the end of the file shows
 * that it is complete. The entry with an empty msgid is the header, which supplies the locale and
 * without which the file is refused.
 */
#include "core/io/translation_loader_po.h"

#include "core/os/file_access.h"

#define _TRANSLATION_LOADER_PO_FILE "core/io/translation_loader_po"

namespace {

// Which string the next quoted line extends. STATUS_NONE lasts until the first msgid, and quoted
// text met before then is an error.
enum ReadStatus {
	STATUS_NONE,
	STATUS_READING_ID,
	STATUS_READING_STRING,
};

// Every malformed line gives the same report and an empty result.
Ref<Resource> fail_corrupt(FileAccess *p_file) {
	// Destroys the file, so the caller must return at once and not touch p_file again.
	memdelete(p_file);
	report_error("load_translation", _TRANSLATION_LOADER_PO_FILE, __LINE__, "Method failed. Returning: RES()");
	return Ref<Resource>();
}

} // namespace

Ref<Resource> TranslationLoaderPO::load_translation(FileAccess *p_file, Error *r_error) {
	// Set up front so that the failure returns need not do it; OK is written just before the
	// successful return.
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	if (!p_file) {
		report_error("load_translation", _TRANSLATION_LOADER_PO_FILE, __LINE__, "Parameter \"p_file\" is null.");
		return Ref<Resource>();
	}

	Ref<Translation> translation;
	translation.instance();

	ReadStatus status = STATUS_NONE;
	String msg_id;
	String msg_str;
	String config;
	// Two flags are needed because a fuzzy comment comes before its msgid, while the previous
	// entry is still unsaved. skip_next holds the mark until that msgid moves it to skip_this.
	bool skip_this = false;
	bool skip_next = false;

	while (true) {
		String line = p_file->get_line().strip_edges();
		// A last line without a line break arrives together with the end mark, so it is still
		// parsed before the loop ends.
		bool is_eof = p_file->eof_reached();

		if (is_eof && line.empty()) {
			if (status == STATUS_READING_ID) {
				// A msgid without its msgstr at the end of the file.
				return fail_corrupt(p_file);
			}
			break;
		}

		if (line.begins_with("msgid")) {
			if (status == STATUS_READING_ID) {
				return fail_corrupt(p_file);
			}
			// Saves the previous entry, which could have been extended by more quoted lines until
			// now.
			if (!msg_id.empty()) {
				if (!skip_this) {
					translation->add_message(msg_id, msg_str);
				}
			} else if (config.empty()) {
				config = msg_str;
			}
			// Cuts off the keyword, so the quoted text on the same line goes through the string
			// code below like a continuation line.
			line = line.substr(5).strip_edges();
			status = STATUS_READING_ID;
			msg_id = String();
			msg_str = String();
			skip_this = skip_next;
			skip_next = false;
		}

		if (line.begins_with("msgstr")) {
			if (status != STATUS_READING_ID) {
				return fail_corrupt(p_file);
			}
			line = line.substr(6).strip_edges();
			status = STATUS_READING_STRING;
		}

		if (line.empty() || line.begins_with("#")) {
			// The word counts anywhere in a comment line.
			if (line.find("fuzzy") != -1) {
				skip_next = true;
			}
			if (is_eof) {
				break;
			}
			continue;
		}

		// Lines such as msgctxt also end here, so one of them makes the whole file fail.
		if (!line.begins_with("\"") || status == STATUS_NONE) {
			return fail_corrupt(p_file);
		}

		line = line.substr(1);
		int end = -1;
		for (int i = 0; i < line.length(); i++) {
			// A quote after a backslash belongs to the text. Whatever follows the closing quote is
			// ignored.
			if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) {
				end = i;
				break;
			}
		}
		if (end == -1) {
			return fail_corrupt(p_file);
		}
		// Unescaped only once the end is known, as the plain quotes it produces would otherwise
		// look like the end.
		String text = line.substr(0, end).c_unescape();
		if (status == STATUS_READING_ID) {
			msg_id += text;
		} else {
			msg_str += text;
		}

		if (is_eof) {
			break;
		}
	}

	memdelete(p_file);

	// The last entry has no following msgid to trigger its saving.
	if (status == STATUS_READING_STRING) {
		if (!msg_id.empty()) {
			if (!skip_this) {
				translation->add_message(msg_id, msg_str);
			}
		} else if (config.empty()) {
			config = msg_str;
		}
	}

	if (config.empty()) {
		report_error("load_translation", _TRANSLATION_LOADER_PO_FILE, __LINE__, "Condition \"config == \"\"\" is true. Returned: RES()");
		return Ref<Resource>();
	}

	// From "Language: de" the property is "Language" and the value "de". Only the first colon
	// splits, so values may contain colons, and if both language properties occur the later line
	// wins.
	Vector<String> config_lines = config.split("\n");
	for (int i = 0; i < config_lines.size(); i++) {
		String config_line = config_lines[i].strip_edges();
		int colon = config_line.find(":");
		if (colon == -1) {
			continue;
		}
		String property = config_line.substr(0, colon).strip_edges();
		String value = config_line.substr(colon + 1).strip_edges();
		if (property == "X-Language" || property == "Language") {
			translation->set_locale(value);
		}
	}

	if (r_error) {
		*r_error = OK;
	}
	return translation;
}

// ERR_CANT_OPEN stands only if opening fails; after that load_translation sets r_error and owns
// the file.
Ref<Resource> TranslationLoaderPO::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		report_error("load", _TRANSLATION_LOADER_PO_FILE, __LINE__, "Condition \"!f\" is true. Returned: RES()");
		return Ref<Resource>();
	}
	return load_translation(f, r_error);
}

void TranslationLoaderPO::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("po");
}

bool TranslationLoaderPO::handles_type(const String &p_type) const {
	return p_type == "Translation";
}

String TranslationLoaderPO::get_resource_type(const String &p_path) const {
	if (p_path.get_extension().to_lower() == "po") {
		return "Translation";
	}
	return "";
}
