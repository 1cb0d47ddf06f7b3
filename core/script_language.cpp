#include "core/script_language.h"

#include "core/error_macros.h"

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

void ScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

ScriptLanguage *ScriptServer::languages[MAX_LANGUAGES] = {};
int ScriptServer::language_count = 0;
bool ScriptServer::languages_finished = false;

ScriptLanguage *ScriptServer::get_language(int p_index) {
	ERR_FAIL_INDEX_V(p_index, language_count, nullptr);
	return languages[p_index];
}

void ScriptServer::register_language(ScriptLanguage *p_language) {
	ERR_FAIL_NULL(p_language);
	ERR_FAIL_COND(language_count >= MAX_LANGUAGES);
	languages[language_count++] = p_language;
}

void ScriptServer::unregister_language(ScriptLanguage *p_language) {
	for (int i = 0; i < language_count; i++) {
		if (languages[i] == p_language) {
			language_count--;
			for (int j = i; j < language_count; j++) {
				languages[j] = languages[j + 1];
			}
			languages[language_count] = nullptr;
			return;
		}
	}
}
