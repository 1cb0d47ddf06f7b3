#pragma once

// Reads message-catalogue text files (".po") into Translation resources:
// one msgid and one msgstr per entry, quoted string lines, comments and the
// fuzzy flag; no contexts and no plural forms.

#include "core/io/resource_loader.h"
#include "core/translation.h"

class FileAccess;

class TranslationLoaderPO : public ResourceFormatLoader {
	OVCLASS(TranslationLoaderPO, ResourceFormatLoader);

public:
	// Reads the opened file, which it takes over and always destroys.
	static Ref<Resource> load_translation(FileAccess *p_file, Error *r_error = nullptr);

	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;

	TranslationLoaderPO() {}
};
