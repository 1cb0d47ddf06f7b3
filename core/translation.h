#pragma once

// Message catalogues and the process-wide translation server.
//
//     Ref<Translation> fr;
//     fr.instance();
//     fr->set_locale("fr");
//     fr->add_message("Hello", "Bonjour");
//     TranslationServer::get_singleton()->add_translation(fr);
//     TranslationServer::get_singleton()->set_locale("fr_CA");
//     String text = TranslationServer::get_singleton()->translate("Hello"); // "Bonjour"

#include "core/array.h"
#include "core/map.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "core/set.h"

// One locale's catalogue: source message to translated message.
class Translation : public Resource {
	OVCLASS(Translation, Resource);

	String locale = "en";
	// Ordered by name record identity, so listings are stable within a run only.
	Map<StringName, StringName> message_map;

protected:
	static void register_bindings();

public:
	String base_extension() const override { return "translation"; }

	// Canonical form of the locale, or its language code; an unknown one is
	// refused and the old locale kept.
	void set_locale(const String &p_locale);
	String get_locale() const { return locale; }

	// Replaces a present entry.
	void add_message(const StringName &p_source, const StringName &p_translated);
	// The translation, or the empty name when the source is absent.
	virtual StringName get_message(const StringName &p_source) const;
	void erase_message(const StringName &p_source);

	PoolStringArray get_message_list() const;
	int get_message_count() const { return message_map.size(); }

	// Flat lists of pairs: source 0, translation 0, source 1, ...
	void _set_messages(const PoolStringArray &p_messages);
	PoolStringArray _get_messages() const;

	Translation() {}
};

// The current and fallback locale, the loaded catalogues and the table of
// known locales. Used from the main thread only.
class TranslationServer : public Object {
	OVCLASS(TranslationServer, Object);

	static TranslationServer *singleton;

	String locale = "en";
	String fallback;
	// Ordered by catalogue identity; translate's first-near-match rule follows it.
	Set<Ref<Translation>> translations;
	// Consulted only by translate_ui_text.
	Ref<Translation> tool_translation;
	Map<String, String> locale_name_map;
	bool enabled = true;

	// One pass of translate over the set for a target locale.
	bool _find_message(const String &p_target, const StringName &p_message, StringName &r_result) const;

protected:
	static void register_bindings();

public:
	static TranslationServer *get_singleton() { return singleton; }

	// Whether the code is one of the known locales, exactly.
	static bool is_locale_valid(const String &p_locale);
	// The part before the first "_" (or else the first "-").
	static String get_language_code(const String &p_locale);

	// Also notifies the main loop and reloads translation-remapped resources,
	// even when the locale does not change.
	void set_locale(const String &p_locale);
	String get_locale() const { return locale; }
	void set_fallback_locale(const String &p_locale) { fallback = p_locale; }
	String get_fallback_locale() const { return fallback; }

	// The English display name of a known code, or the empty string.
	String get_locale_name(const String &p_locale) const;

	void add_translation(const Ref<Translation> &p_translation);
	void remove_translation(const Ref<Translation> &p_translation);
	void clear();
	Array get_loaded_locales() const;

	// The message in the current locale, else in the fallback, else unchanged.
	StringName translate(const StringName &p_message) const;

	void set_tool_translation(const Ref<Translation> &p_translation) { tool_translation = p_translation; }
	Ref<Translation> get_tool_translation() const { return tool_translation; }

	void set_enabled(bool p_enabled) { enabled = p_enabled; }
	bool is_enabled() const { return enabled; }

	// Loads and adds the catalogues listed in a project setting; false when
	// there is no such setting.
	bool load_translations_from_setting(const String &p_setting);
	// The start-up catalogue lists: "locale/translations", then the ones for
	// the current language and for the whole current locale.
	void load_translations();

	TranslationServer();
	~TranslationServer();
};

// "-" becomes "_", then the retired codes in, iw and no become id, he and nb.
String normalize_locale_name(const String &p_locale);

// A built-in interface text through the tool translation, then the game's.
String translate_ui_text(const String &p_text);
