/*
 * Stores translated messages per locale and looks them up for the current one. A Translation is a
 * catalogue that maps source texts to translated texts; TranslationServer holds a set of them and
 * searches it in translate, first for its own locale and then for a fallback. On both classes
 * set_locale normalizes a code and checks it against a fixed table before storing it, then tells
 * the main loop. The server's locale must be set before load_translations runs, because the names
 * of the project settings read there are built from it.
 */
#include "core/translation.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/method_bind_ext.inc"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"

#define _TRANSLATION_FILE "core/translation"

namespace {

// A code is a language, optionally followed by an underscore and a region or script, as in sr,
// sr_RS and sr_Latn. Both pointers refer to string literals, so a row owns nothing.
struct LocaleRow {
	const char *code;
	const char *name; // UTF-8
};

// Every locale the engine knows, with its English display name.
const LocaleRow locale_table[] = {
	{ "aa", "Afar" },
	{ "aa_DJ", "Afar (Djibouti)" },
	{ "aa_ER", "Afar (Eritrea)" },
	{ "aa_ET", "Afar (Ethiopia)" },
	{ "af", "Afrikaans" },
	{ "af_ZA", "Afrikaans (South Africa)" },
	{ "agr_PE", "Aguaruna (Peru)" },
	{ "ak_GH", "Akan (Ghana)" },
	{ "am_ET", "Amharic (Ethiopia)" },
	{ "an_ES", "Aragonese (Spain)" },
	{ "anp_IN", "Angika (India)" },
	{ "ar", "Arabic" },
	{ "ar_AE", "Arabic (United Arab Emirates)" },
	{ "ar_BH", "Arabic (Bahrain)" },
	{ "ar_DZ", "Arabic (Algeria)" },
	{ "ar_EG", "Arabic (Egypt)" },
	{ "ar_IN", "Arabic (India)" },
	{ "ar_IQ", "Arabic (Iraq)" },
	{ "ar_JO", "Arabic (Jordan)" },
	{ "ar_KW", "Arabic (Kuwait)" },
	{ "ar_LB", "Arabic (Lebanon)" },
	{ "ar_LY", "Arabic (Libya)" },
	{ "ar_MA", "Arabic (Morocco)" },
	{ "ar_OM", "Arabic (Oman)" },
	{ "ar_QA", "Arabic (Qatar)" },
	{ "ar_SA", "Arabic (Saudi Arabia)" },
	{ "ar_SD", "Arabic (Sudan)" },
	{ "ar_SS", "Arabic (South Soudan)" },
	{ "ar_SY", "Arabic (Syria)" },
	{ "ar_TN", "Arabic (Tunisia)" },
	{ "ar_YE", "Arabic (Yemen)" },
	{ "as_IN", "Assamese (India)" },
	{ "ast_ES", "Asturian (Spain)" },
	{ "ayc_PE", "Southern Aymara (Peru)" },
	{ "ay_PE", "Aymara (Peru)" },
	{ "az_AZ", "Azerbaijani (Azerbaijan)" },
	{ "be", "Belarusian" },
	{ "be_BY", "Belarusian (Belarus)" },
	{ "bem_ZM", "Bemba (Zambia)" },
	{ "ber_DZ", "Berber languages (Algeria)" },
	{ "ber_MA", "Berber languages (Morocco)" },
	{ "bg", "Bulgarian" },
	{ "bg_BG", "Bulgarian (Bulgaria)" },
	{ "bhb_IN", "Bhili (India)" },
	{ "bho_IN", "Bhojpuri (India)" },
	{ "bi_TV", "Bislama (Tuvalu)" },
	{ "bn", "Bengali" },
	{ "bn_BD", "Bengali (Bangladesh)" },
	{ "bn_IN", "Bengali (India)" },
	{ "bo", "Tibetan" },
	{ "bo_CN", "Tibetan (China)" },
	{ "bo_IN", "Tibetan (India)" },
	{ "br", "Breton" },
	{ "br_FR", "Breton (France)" },
	{ "brx_IN", "Bodo (India)" },
	{ "bs_BA", "Bosnian (Bosnia and Herzegovina)" },
	{ "byn_ER", "Bilin (Eritrea)" },
	{ "ca", "Catalan" },
	{ "ca_AD", "Catalan (Andorra)" },
	{ "ca_ES", "Catalan (Spain)" },
	{ "ca_FR", "Catalan (France)" },
	{ "ca_IT", "Catalan (Italy)" },
	{ "ce_RU", "Chechen (Russia)" },
	{ "chr_US", "Cherokee (United States)" },
	{ "cmn_TW", "Mandarin Chinese (Taiwan)" },
	{ "crh_UA", "Crimean Tatar (Ukraine)" },
	{ "csb_PL", "Kashubian (Poland)" },
	{ "cs", "Czech" },
	{ "cs_CZ", "Czech (Czech Republic)" },
	{ "cv_RU", "Chuvash (Russia)" },
	{ "cy_GB", "Welsh (United Kingdom)" },
	{ "da", "Danish" },
	{ "da_DK", "Danish (Denmark)" },
	{ "de", "German" },
	{ "de_AT", "German (Austria)" },
	{ "de_BE", "German (Belgium)" },
	{ "de_CH", "German (Switzerland)" },
	{ "de_DE", "German (Germany)" },
	{ "de_IT", "German (Italy)" },
	{ "de_LU", "German (Luxembourg)" },
	{ "doi_IN", "Dogri (India)" },
	{ "dv_MV", "Dhivehi (Maldives)" },
	{ "dz_BT", "Dzongkha (Bhutan)" },
	{ "el", "Greek" },
	{ "el_CY", "Greek (Cyprus)" },
	{ "el_GR", "Greek (Greece)" },
	{ "en", "English" },
	{ "en_AG", "English (Antigua and Barbuda)" },
	{ "en_AU", "English (Australia)" },
	{ "en_BW", "English (Botswana)" },
	{ "en_CA", "English (Canada)" },
	{ "en_DK", "English (Denmark)" },
	{ "en_GB", "English (United Kingdom)" },
	{ "en_HK", "English (Hong Kong)" },
	{ "en_IE", "English (Ireland)" },
	{ "en_IL", "English (Israel)" },
	{ "en_IN", "English (India)" },
	{ "en_NG", "English (Nigeria)" },
	{ "en_NZ", "English (New Zealand)" },
	{ "en_PH", "English (Philippines)" },
	{ "en_SG", "English (Singapore)" },
	{ "en_US", "English (United States)" },
	{ "en_ZA", "English (South Africa)" },
	{ "en_ZM", "English (Zambia)" },
	{ "en_ZW", "English (Zimbabwe)" },
	{ "eo", "Esperanto" },
	{ "es", "Spanish" },
	{ "es_AR", "Spanish (Argentina)" },
	{ "es_BO", "Spanish (Bolivia)" },
	{ "es_CL", "Spanish (Chile)" },
	{ "es_CO", "Spanish (Colombia)" },
	{ "es_CR", "Spanish (Costa Rica)" },
	{ "es_CU", "Spanish (Cuba)" },
	{ "es_DO", "Spanish (Dominican Republic)" },
	{ "es_EC", "Spanish (Ecuador)" },
	{ "es_ES", "Spanish (Spain)" },
	{ "es_GT", "Spanish (Guatemala)" },
	{ "es_HN", "Spanish (Honduras)" },
	{ "es_MX", "Spanish (Mexico)" },
	{ "es_NI", "Spanish (Nicaragua)" },
	{ "es_PA", "Spanish (Panama)" },
	{ "es_PE", "Spanish (Peru)" },
	{ "es_PR", "Spanish (Puerto Rico)" },
	{ "es_PY", "Spanish (Paraguay)" },
	{ "es_SV", "Spanish (El Salvador)" },
	{ "es_US", "Spanish (United States)" },
	{ "es_UY", "Spanish (Uruguay)" },
	{ "es_VE", "Spanish (Venezuela)" },
	{ "et", "Estonian" },
	{ "et_EE", "Estonian (Estonia)" },
	{ "eu", "Basque" },
	{ "eu_ES", "Basque (Spain)" },
	{ "fa", "Persian" },
	{ "fa_IR", "Persian (Iran)" },
	{ "ff_SN", "Fulah (Senegal)" },
	{ "fi", "Finnish" },
	{ "fi_FI", "Finnish (Finland)" },
	{ "fil", "Filipino" },
	{ "fil_PH", "Filipino (Philippines)" },
	{ "fo_FO", "Faroese (Faroe Islands)" },
	{ "fr", "French" },
	{ "fr_BE", "French (Belgium)" },
	{ "fr_CA", "French (Canada)" },
	{ "fr_CH", "French (Switzerland)" },
	{ "fr_FR", "French (France)" },
	{ "fr_LU", "French (Luxembourg)" },
	{ "fur_IT", "Friulian (Italy)" },
	{ "fy_DE", "Western Frisian (Germany)" },
	{ "fy_NL", "Western Frisian (Netherlands)" },
	{ "ga", "Irish" },
	{ "ga_IE", "Irish (Ireland)" },
	{ "gd_GB", "Scottish Gaelic (United Kingdom)" },
	{ "gez_ER", "Geez (Eritrea)" },
	{ "gez_ET", "Geez (Ethiopia)" },
	{ "gl", "Galician" },
	{ "gl_ES", "Galician (Spain)" },
	{ "gu_IN", "Gujarati (India)" },
	{ "gv_GB", "Manx (United Kingdom)" },
	{ "hak_TW", "Hakka Chinese (Taiwan)" },
	{ "ha_NG", "Hausa (Nigeria)" },
	{ "he", "Hebrew" },
	{ "he_IL", "Hebrew (Israel)" },
	{ "hi", "Hindi" },
	{ "hi_IN", "Hindi (India)" },
	{ "hne_IN", "Chhattisgarhi (India)" },
	{ "hr", "Croatian" },
	{ "hr_HR", "Croatian (Croatia)" },
	{ "hsb_DE", "Upper Sorbian (Germany)" },
	{ "ht_HT", "Haitian (Haiti)" },
	{ "hu", "Hungarian" },
	{ "hu_HU", "Hungarian (Hungary)" },
	{ "hus_MX", "Huastec (Mexico)" },
	{ "hy_AM", "Armenian (Armenia)" },
	{ "ia_FR", "Interlingua (France)" },
	{ "id", "Indonesian" },
	{ "id_ID", "Indonesian (Indonesia)" },
	{ "ig_NG", "Igbo (Nigeria)" },
	{ "ik_CA", "Inupiaq (Canada)" },
	{ "is", "Icelandic" },
	{ "is_IS", "Icelandic (Iceland)" },
	{ "it", "Italian" },
	{ "it_CH", "Italian (Switzerland)" },
	{ "it_IT", "Italian (Italy)" },
	{ "iu_CA", "Inuktitut (Canada)" },
	{ "ja", "Japanese" },
	{ "ja_JP", "Japanese (Japan)" },
	{ "kab_DZ", "Kabyle (Algeria)" },
	{ "ka", "Georgian" },
	{ "ka_GE", "Georgian (Georgia)" },
	{ "kk_KZ", "Kazakh (Kazakhstan)" },
	{ "kl_GL", "Kalaallisut (Greenland)" },
	{ "km_KH", "Central Khmer (Cambodia)" },
	{ "kn_IN", "Kannada (India)" },
	{ "kok_IN", "Konkani (India)" },
	{ "ko", "Korean" },
	{ "ko_KR", "Korean (South Korea)" },
	{ "ks_IN", "Kashmiri (India)" },
	{ "ku", "Kurdish" },
	{ "ku_TR", "Kurdish (Turkey)" },
	{ "kw_GB", "Cornish (United Kingdom)" },
	{ "ky_KG", "Kirghiz (Kyrgyzstan)" },
	{ "lb_LU", "Luxembourgish (Luxembourg)" },
	{ "lg_UG", "Ganda (Uganda)" },
	{ "li_BE", "Limburgan (Belgium)" },
	{ "li_NL", "Limburgan (Netherlands)" },
	{ "lij_IT", "Ligurian (Italy)" },
	{ "ln_CD", "Lingala (Congo)" },
	{ "lo_LA", "Lao (Laos)" },
	{ "lt", "Lithuanian" },
	{ "lt_LT", "Lithuanian (Lithuania)" },
	{ "lv", "Latvian" },
	{ "lv_LV", "Latvian (Latvia)" },
	{ "lzh_TW", "Literary Chinese (Taiwan)" },
	{ "mag_IN", "Magahi (India)" },
	{ "mai_IN", "Maithili (India)" },
	{ "mg_MG", "Malagasy (Madagascar)" },
	{ "mh_MH", "Marshallese (Marshall Islands)" },
	{ "mhr_RU", "Eastern Mari (Russia)" },
	{ "mi", "Māori" },
	{ "mi_NZ", "Māori (New Zealand)" },
	{ "miq_NI", "Mískito (Nicaragua)" },
	{ "mk", "Macedonian" },
	{ "mk_MK", "Macedonian (Macedonia)" },
	{ "ml", "Malayalam" },
	{ "ml_IN", "Malayalam (India)" },
	{ "mni_IN", "Manipuri (India)" },
	{ "mn_MN", "Mongolian (Mongolia)" },
	{ "mr", "Marathi" },
	{ "mr_IN", "Marathi (India)" },
	{ "ms", "Malay" },
	{ "ms_MY", "Malay (Malaysia)" },
	{ "mt", "Maltese" },
	{ "mt_MT", "Maltese (Malta)" },
	{ "my_MM", "Burmese (Myanmar)" },
	{ "myv_RU", "Erzya (Russia)" },
	{ "nah_MX", "Nahuatl languages (Mexico)" },
	{ "nan_TW", "Min Nan Chinese (Taiwan)" },
	{ "nb", "Norwegian Bokmål" },
	{ "nb_NO", "Norwegian Bokmål (Norway)" },
	{ "nds_DE", "Low German (Germany)" },
	{ "nds_NL", "Low German (Netherlands)" },
	{ "ne_NP", "Nepali (Nepal)" },
	{ "nhn_MX", "Central Nahuatl (Mexico)" },
	{ "niu_NU", "Niuean (Niue)" },
	{ "niu_NZ", "Niuean (New Zealand)" },
	{ "nl", "Dutch" },
	{ "nl_AW", "Dutch (Aruba)" },
	{ "nl_BE", "Dutch (Belgium)" },
	{ "nl_NL", "Dutch (Netherlands)" },
	{ "nn", "Norwegian Nynorsk" },
	{ "nn_NO", "Norwegian Nynorsk (Norway)" },
	{ "nr_ZA", "South Ndebele (South Africa)" },
	{ "nso_ZA", "Pedi (South Africa)" },
	{ "oc_FR", "Occitan (France)" },
	{ "om", "Oromo" },
	{ "om_ET", "Oromo (Ethiopia)" },
	{ "om_KE", "Oromo (Kenya)" },
	{ "or", "Oriya" },
	{ "or_IN", "Oriya (India)" },
	{ "os_RU", "Ossetian (Russia)" },
	{ "pa_IN", "Panjabi (India)" },
	{ "pap", "Papiamento" },
	{ "pap_AN", "Papiamento (Netherlands Antilles)" },
	{ "pap_AW", "Papiamento (Aruba)" },
	{ "pap_CW", "Papiamento (Curaçao)" },
	{ "pa_PK", "Panjabi (Pakistan)" },
	{ "pl", "Polish" },
	{ "pl_PL", "Polish (Poland)" },
	{ "pr", "Pirate" },
	{ "ps_AF", "Pushto (Afghanistan)" },
	{ "pt", "Portuguese" },
	{ "pt_BR", "Portuguese (Brazil)" },
	{ "pt_PT", "Portuguese (Portugal)" },
	{ "quy_PE", "Ayacucho Quechua (Peru)" },
	{ "quz_PE", "Cusco Quechua (Peru)" },
	{ "raj_IN", "Rajasthani (India)" },
	{ "ro", "Romanian" },
	{ "ro_RO", "Romanian (Romania)" },
	{ "ru", "Russian" },
	{ "ru_RU", "Russian (Russia)" },
	{ "ru_UA", "Russian (Ukraine)" },
	{ "rw_RW", "Kinyarwanda (Rwanda)" },
	{ "sa_IN", "Sanskrit (India)" },
	{ "sat_IN", "Santali (India)" },
	{ "sc_IT", "Sardinian (Italy)" },
	{ "sco", "Scots (Scotland)" },
	{ "sd_IN", "Sindhi (India)" },
	{ "se_NO", "Northern Sami (Norway)" },
	{ "sgs_LT", "Samogitian (Lithuania)" },
	{ "shs_CA", "Shuswap (Canada)" },
	{ "sid_ET", "Sidamo (Ethiopia)" },
	{ "si", "Sinhala" },
	{ "si_LK", "Sinhala (Sri Lanka)" },
	{ "sk", "Slovak" },
	{ "sk_SK", "Slovak (Slovakia)" },
	{ "sl", "Slovenian" },
	{ "sl_SI", "Slovenian (Slovenia)" },
	{ "so", "Somali" },
	{ "so_DJ", "Somali (Djibouti)" },
	{ "so_ET", "Somali (Ethiopia)" },
	{ "so_KE", "Somali (Kenya)" },
	{ "so_SO", "Somali (Somalia)" },
	{ "son_ML", "Songhai languages (Mali)" },
	{ "sq", "Albanian" },
	{ "sq_AL", "Albanian (Albania)" },
	{ "sq_KV", "Albanian (Kosovo)" },
	{ "sq_MK", "Albanian (Macedonia)" },
	{ "sr", "Serbian" },
	{ "sr_Cyrl", "Serbian (Cyrillic)" },
	{ "sr_Latn", "Serbian (Latin)" },
	{ "sr_ME", "Serbian (Montenegro)" },
	{ "sr_RS", "Serbian (Serbia)" },
	{ "ss_ZA", "Swati (South Africa)" },
	{ "st_ZA", "Southern Sotho (South Africa)" },
	{ "sv", "Swedish" },
	{ "sv_FI", "Swedish (Finland)" },
	{ "sv_SE", "Swedish (Sweden)" },
	{ "sw_KE", "Swahili (Kenya)" },
	{ "sw_TZ", "Swahili (Tanzania)" },
	{ "szl_PL", "Silesian (Poland)" },
	{ "ta", "Tamil" },
	{ "ta_IN", "Tamil (India)" },
	{ "ta_LK", "Tamil (Sri Lanka)" },
	{ "tcy_IN", "Tulu (India)" },
	{ "te", "Telugu" },
	{ "te_IN", "Telugu (India)" },
	{ "tg_TJ", "Tajik (Tajikistan)" },
	{ "the_NP", "Chitwania Tharu (Nepal)" },
	{ "th", "Thai" },
	{ "th_TH", "Thai (Thailand)" },
	{ "ti", "Tigrinya" },
	{ "ti_ER", "Tigrinya (Eritrea)" },
	{ "ti_ET", "Tigrinya (Ethiopia)" },
	{ "tig_ER", "Tigre (Eritrea)" },
	{ "tk_TM", "Turkmen (Turkmenistan)" },
	{ "tl_PH", "Tagalog (Philippines)" },
	{ "tn_ZA", "Tswana (South Africa)" },
	{ "tr", "Turkish" },
	{ "tr_CY", "Turkish (Cyprus)" },
	{ "tr_TR", "Turkish (Turkey)" },
	{ "ts_ZA", "Tsonga (South Africa)" },
	{ "tt_RU", "Tatar (Russia)" },
	{ "tzm", "Central Atlas Tamazight" },
	{ "tzm_MA", "Central Atlas Tamazight (Marrocos)" },
	{ "ug_CN", "Uighur (China)" },
	{ "uk", "Ukrainian" },
	{ "uk_UA", "Ukrainian (Ukraine)" },
	{ "unm_US", "Unami (United States)" },
	{ "ur", "Urdu" },
	{ "ur_IN", "Urdu (India)" },
	{ "ur_PK", "Urdu (Pakistan)" },
	{ "uz", "Uzbek" },
	{ "uz_UZ", "Uzbek (Uzbekistan)" },
	{ "ve_ZA", "Venda (South Africa)" },
	{ "vi", "Vietnamese" },
	{ "vi_VN", "Vietnamese (Vietnam)" },
	{ "wa_BE", "Walloon (Belgium)" },
	{ "wae_CH", "Walser (Switzerland)" },
	{ "wal_ET", "Wolaytta (Ethiopia)" },
	{ "wo_SN", "Wolof (Senegal)" },
	{ "xh_ZA", "Xhosa (South Africa)" },
	{ "yi_US", "Yiddish (United States)" },
	{ "yo_NG", "Yoruba (Nigeria)" },
	{ "yue_HK", "Yue Chinese (Hong Kong)" },
	{ "zh", "Chinese" },
	{ "zh_CN", "Chinese (China)" },
	{ "zh_HK", "Chinese (Hong Kong)" },
	{ "zh_SG", "Chinese (Singapore)" },
	{ "zh_TW", "Chinese (Taiwan)" },
	{ "zu_ZA", "Zulu (South Africa)" },
};

const int locale_count = int(sizeof(locale_table) / sizeof(locale_table[0]));
// Adding or removing a row means changing this number too, or the build stops.
static_assert(sizeof(locale_table) / sizeof(locale_table[0]) == 370, "locale table size");

// Lets the running main loop react to a new locale. Without an OS object or a main loop, as can
// happen early in start-up, there is nobody to tell and the call does nothing.
void notify_translation_changed() {
	OS *os = OS::get_singleton();
	MainLoop *main_loop = os ? os->get_main_loop() : nullptr;
	if (main_loop) {
		main_loop->notification(MainLoop::NOTIFICATION_TRANSLATION_CHANGED);
	}
}

} // namespace

// Text helpers

String normalize_locale_name(const String &p_locale) {
	// Old language codes and the ones the table uses instead. A rename applies only when the whole
	// code matches, after dashes have become underscores: iw gives he, and pt-BR becomes pt_BR and
	// passes through without a rename.
	static const char *const renames[][2] = { { "in", "id" }, { "iw", "he" }, { "no", "nb" } };
	String normalized = p_locale.replace("-", "_");
	for (const auto &rename : renames) {
		if (normalized == rename[0]) {
			return rename[1];
		}
	}
	return normalized;
}

// Translates through two sources in turn: the tool catalogue first, then the server's own
// catalogues. Without a server the text comes back unchanged, so it can be called before the
// server exists or after it is gone.
String translate_ui_text(const String &p_text) {
	TranslationServer *server = TranslationServer::get_singleton();
	if (!server) {
		return p_text;
	}
	StringName name = p_text;
	StringName candidate = name;
	Ref<Translation> tool = server->get_tool_translation();
	if (tool.is_valid()) {
		StringName found = tool->get_message(name);
		// An empty answer means the tool catalogue has no entry, so candidate keeps the source
		// text and the comparison below sends the lookup on to the server.
		if (!found.empty()) {
			candidate = found;
		}
	}
	String candidate_text = candidate;
	// A candidate equal to the source counts as untranslated, whether the tool catalogue lacked
	// the entry or maps it to itself. In both cases the server gets its turn, and its translate
	// falls back to the source text.
	if (candidate_text.empty() || candidate_text == p_text) {
		return server->translate(name);
	}
	return candidate_text;
}

// Translation

void Translation::register_bindings() {
	ClassDB::bind_native_method("set_locale", &Translation::set_locale);
	ClassDB::bind_native_method("get_locale", &Translation::get_locale);
	ClassDB::bind_native_method("add_message", &Translation::add_message);
	ClassDB::bind_native_method("get_message", &Translation::get_message);
	ClassDB::bind_native_method("erase_message", &Translation::erase_message);
	ClassDB::bind_native_method("get_message_list", &Translation::get_message_list);
	ClassDB::bind_native_method("get_message_count", &Translation::get_message_count);
	ClassDB::bind_native_method("_set_messages", &Translation::_set_messages);
	ClassDB::bind_native_method("_get_messages", &Translation::_get_messages);

	// The properties name their accessors as text, so these strings must match the names bound
	// above. The message array is kept out of the editor and carries the whole map through
	// _set_messages and _get_messages.
	ClassDB::add_property("Translation", PropertyInfo(Variant::POOL_STRING_ARRAY, "messages", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_messages", "_get_messages");
	ClassDB::add_property("Translation", PropertyInfo(Variant::STRING, "locale"), "set_locale", "get_locale");
}

// Stores the code if the table knows it, else its language part if the table knows that: de-XX is
// normalized to de_XX, which has no row, so de is stored. If neither is known, the old locale
// stays and no notification is sent. Unlike the server's set_locale, there is no final step down
// to en.
void Translation::set_locale(const String &p_locale) {
	String trimmed_locale = normalize_locale_name(p_locale);
	if (TranslationServer::is_locale_valid(trimmed_locale)) {
		locale = trimmed_locale;
	} else {
		String language = TranslationServer::get_language_code(trimmed_locale);
		if (!TranslationServer::is_locale_valid(language)) {
			report_error("set_locale", _TRANSLATION_FILE, __LINE__, "Condition \"!TranslationServer::is_locale_valid(trimmed_locale)\" is true.");
			return;
		}
		locale = language;
	}
	notify_translation_changed();
}

// A second call with the same source replaces the earlier translation. An empty translation is
// stored, but lookups treat it as if it were missing.
void Translation::add_message(const StringName &p_source, const StringName &p_translated) {
	message_map[p_source] = p_translated;
}

// Returns an empty name when the source has no entry. An entry whose translation is empty gives
// the same answer, so callers test the result with empty() and cannot tell the two apart.
StringName Translation::get_message(const StringName &p_source) const {
	const Map<StringName, StringName>::Element *e = message_map.find(p_source);
	if (!e) {
		return StringName();
	}
	return e->get();
}

void Translation::erase_message(const StringName &p_source) {
	message_map.erase(p_source);
}

// Returns only the source texts. The array is sized from the map beforehand, so index stays within
// it as the walk writes one element per entry.
PoolStringArray Translation::get_message_list() const {
	PoolStringArray list;
	list.resize(message_map.size());
	PoolStringArray::Write w = list.write();
	int index = 0;
	for (const Map<StringName, StringName>::Element *e = message_map.front(); e; e = e->next()) {
		w[index++] = e->key();
	}
	return list;
}

// Takes a flat array in which each source is followed by its translation: Yes, Ja, No, Nein adds
// two messages. An odd count would leave a source without a partner, so the whole array is refused
// before anything is added. Entries already in the map stay unless the array names the same
// source.
void Translation::_set_messages(const PoolStringArray &p_messages) {
	int msg_count = p_messages.size();
	if (msg_count % 2) {
		report_error("_set_messages", _TRANSLATION_FILE, __LINE__, "Condition \"msg_count % 2\" is true.");
		return;
	}
	PoolStringArray::Read r = p_messages.read();
	for (int i = 0; i < msg_count; i += 2) {
		add_message(r[i], r[i + 1]);
	}
}

// The inverse of _set_messages: each entry takes two neighbouring elements, source first, so 3
// messages give 6 strings. The two methods must keep the same layout, or the messages property
// would no longer read back what it wrote.
PoolStringArray Translation::_get_messages() const {
	PoolStringArray messages;
	messages.resize(message_map.size() * 2);
	PoolStringArray::Write w = messages.write();
	int index = 0;
	for (const Map<StringName, StringName>::Element *e = message_map.front(); e; e = e->next()) {
		w[index++] = e->key();
		w[index++] = e->get();
	}
	return messages;
}

// TranslationServer

TranslationServer *TranslationServer::singleton = nullptr;

// Exposes locale choice, lookup and catalogue handling by name. Loading from project settings and
// the static locale helpers are not bound here and are reached from C++ only.
void TranslationServer::register_bindings() {
	ClassDB::bind_native_method("set_locale", &TranslationServer::set_locale);
	ClassDB::bind_native_method("get_locale", &TranslationServer::get_locale);
	ClassDB::bind_native_method("get_locale_name", &TranslationServer::get_locale_name);
	ClassDB::bind_native_method("translate", &TranslationServer::translate);
	ClassDB::bind_native_method("add_translation", &TranslationServer::add_translation);
	ClassDB::bind_native_method("remove_translation", &TranslationServer::remove_translation);
	ClassDB::bind_native_method("clear", &TranslationServer::clear);
	ClassDB::bind_native_method("get_loaded_locales", &TranslationServer::get_loaded_locales);
}

// Scans the table from the start for an exact match. The rows use underscores, so pt_BR is found
// and pt-BR is not; callers pass the code through normalize_locale_name first. An empty code
// matches no row.
bool TranslationServer::is_locale_valid(const String &p_locale) {
	for (int i = 0; i < locale_count; i++) {
		if (p_locale == locale_table[i].code) {
			return true;
		}
	}
	return false;
}

// Cuts the code at its first underscore or, if it has none, at its first dash: sr_Latn gives sr
// and pt-BR gives pt. A code without a separator is already a language and comes back whole. One
// shorter than two characters is reported and returned as it is, so the result is not sure to be a
// known language; callers that need that check it with is_locale_valid.
String TranslationServer::get_language_code(const String &p_locale) {
	if (p_locale.length() < 2) {
		report_error("get_language_code", _TRANSLATION_FILE, __LINE__, "Condition \"p_locale.length() < 2\" is true. Returned: p_locale");
		return p_locale;
	}
	int separator = p_locale.find("_");
	if (separator == -1) {
		separator = p_locale.find("-");
	}
	if (separator == -1) {
		return p_locale;
	}
	return p_locale.left(separator);
}

// Tries the full code, then its language, then en, so the stored locale is one the table knows.
// For example, de_XX becomes de, while xx_YY is cut to xx, which has no row either, and ends as
// en.
void TranslationServer::set_locale(const String &p_locale) {
	String canonical = normalize_locale_name(p_locale);
	if (is_locale_valid(canonical)) {
		locale = canonical;
	} else {
		String language = get_language_code(canonical);
		print_verbose("Unsupported locale '" + p_locale + "', falling back to '" + language + "'.");
		if (is_locale_valid(language)) {
			locale = language;
		} else {
			String text = "Unsupported locale '" + language + "', falling back to 'en'.";
			// The encoded text is a temporary that lives until the end of this statement, long
			// enough for the report to read it through the raw pointer.
			report_error("set_locale", _TRANSLATION_FILE, __LINE__, text.encode_utf8().ptr());
			locale = "en";
		}
	}
	// Both steps come after locale is stored, so code that reacts to the notification or the
	// reload and asks for the locale gets the new one. They run even when the new locale equals
	// the old one.
	notify_translation_changed();
	ResourceLoader::reload_translation_remapped();
}

// Looks the code up as given, without normalizing it: de_AT has a name, while de-AT gives an empty
// string, as does an unknown code.
String TranslationServer::get_locale_name(const String &p_locale) const {
	const Map<String, String>::Element *e = locale_name_map.find(p_locale);
	return e ? e->get() : String();
}

// The set keeps one entry per reference, so adding the same catalogue twice has no further effect.
// The reference must not be null, because lookups give up when they meet a null one. Several
// catalogues may share a locale.
void TranslationServer::add_translation(const Ref<Translation> &p_translation) {
	translations.insert(p_translation);
}

void TranslationServer::remove_translation(const Ref<Translation> &p_translation) {
	translations.erase(p_translation);
}

void TranslationServer::clear() {
	translations.clear();
}

// Gives one element per catalogue, so a locale served by two catalogues is listed twice. A null
// reference discards what was gathered and gives an empty array.
Array TranslationServer::get_loaded_locales() const {
	Array locales;
	for (const Set<Ref<Translation>>::Element *e = translations.front(); e; e = e->next()) {
		const Ref<Translation> &t = e->get();
		if (t.is_null()) {
			report_error("get_loaded_locales", _TRANSLATION_FILE, __LINE__, "Condition \"t.is_null()\" is true. Returned: Array()");
			return Array();
		}
		locales.push_back(t->get_locale());
	}
	return locales;
}

// Searches the catalogues for the best translation for p_target. An exact locale wins and ends the
// walk; otherwise the first catalogue of the same language that has the message is used. For
// pt_BR, a hit in pt is kept until a pt_BR catalogue with the message replaces it, while a later
// pt_PT is passed over. The return value does not say whether a translation was found: true with
// r_result untouched means there was none, and false means a null catalogue stopped the search.
bool TranslationServer::_find_message(const String &p_target, const StringName &p_message, StringName &r_result) const {
	String language = get_language_code(p_target);
	bool near_match = false;
	for (const Set<Ref<Translation>>::Element *e = translations.front(); e; e = e->next()) {
		const Ref<Translation> &t = e->get();
		if (t.is_null()) {
			report_error("translate", _TRANSLATION_FILE, __LINE__, "Condition \"t.is_null()\" is true. Returned: p_message");
			r_result = p_message;
			return false;
		}
		String catalogue_locale = t->get_locale();
		bool exact = catalogue_locale == p_target;
		if (!exact) {
			// Once a near match is held, other near ones are skipped without a lookup, but the
			// walk goes on in case an exact catalogue follows. Both codes are cut to their
			// language, so a pt_BR catalogue also serves the target pt.
			if (near_match || get_language_code(catalogue_locale) != language) {
				continue;
			}
		}
		StringName found = t->get_message(p_message);
		// A catalogue that lacks the message does not end the search, even when its locale is
		// exact, so a sibling of the same language can still supply the text.
		if (found.empty()) {
			continue;
		}
		r_result = found;
		if (exact) {
			break;
		}
		near_match = true;
	}
	return true;
}

// Looks in the catalogues for the current locale, then in those for the fallback, and returns the
// message itself if neither has it. With locale de_AT and fallback en, a message found in a de
// catalogue is used and en is not consulted. The caller therefore gets back its own text, not an
// empty name, for an untranslated message or when translation is disabled.
StringName TranslationServer::translate(const StringName &p_message) const {
	if (!enabled) {
		return p_message;
	}
	if (locale.length() < 2) {
		report_error("translate", _TRANSLATION_FILE, __LINE__, "Condition \"locale.length() < 2\" is true. Returned: p_message");
		return p_message;
	}
	StringName result;
	// A null catalogue ends the lookup with the message itself.
	if (!_find_message(locale, p_message, result)) {
		return p_message;
	}
	// result is still empty only if no catalogue of the locale's language had the message. A
	// fallback shorter than two characters counts as not set and is skipped without a report.
	if (result.empty() && fallback.length() >= 2) {
		if (!_find_message(fallback, p_message, result)) {
			return p_message;
		}
	}
	return result.empty() ? p_message : result;
}

// Loads each resource path listed in the setting and adds the catalogues to those already held.
// The result tells whether the setting exists, not whether its resources loaded: a list whose
// paths all fail still gives true.
bool TranslationServer::load_translations_from_setting(const String &p_setting) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting(p_setting)) {
		return false;
	}
	PoolStringArray paths = settings->get_setting(p_setting);
	PoolStringArray::Read r = paths.read();
	for (int i = 0; i < paths.size(); i++) {
		Ref<Translation> translation = ResourceLoader::load(r[i]);
		// A path that fails to load or is not a Translation is skipped. This also keeps null
		// references out of the set, where one would stop every lookup that reaches it.
		if (translation.is_valid()) {
			add_translation(translation);
		}
	}
	return true;
}

// Reads the general list first, then the lists for the language and the full locale. For pt_BR
// these are locale/translations, locale/translations_pt and locale/translations_pt_BR. Settings
// that do not exist are passed over, and catalogues already in the set are kept.
void TranslationServer::load_translations() {
	load_translations_from_setting("locale/translations");
	String language = get_language_code(locale);
	load_translations_from_setting("locale/translations_" + language);
	// For a plain language such as pt both names are the same, so the test avoids loading one list
	// twice.
	if (language != locale) {
		load_translations_from_setting("locale/translations_" + locale);
	}
}

// Makes this object the one get_singleton refers to and builds the map that get_locale_name reads.
// No catalogue is loaded here; that waits for load_translations.
TranslationServer::TranslationServer() {
	singleton = this;
	for (int i = 0; i < locale_count; i++) {
		String name;
		// Names such as Māori and Curaçao hold characters of more than one byte. Decoding turns
		// each into a single character, where a plain conversion from char would widen every byte
		// separately.
		name.decode_utf8(locale_table[i].name);
		locale_name_map[locale_table[i].code] = name;
	}
}

TranslationServer::~TranslationServer() {
	// If a newer server has taken over the pointer, destroying this one must leave it alone.
	// Clearing it otherwise lets translate_ui_text see that no server is left.
	if (singleton == this) {
		singleton = nullptr;
	}
}
