/*
 * Exercises locale name handling, single translation catalogues and the server that chooses
 * between them, up to the tr call on objects and translate_ui_text. Most server tests load
 * catalogues, pick a locale and compare what translate returns, with the untranslated source text
 * as the result when nothing matches. The server is reached through a singleton, so the fixture
 * creates one for each test and deletes it afterwards. Error paths are checked by reading the
 * captured report's text and, in places, its function and file.
 */
#include "core/translation.h"

#include "core/class_db.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A null p_source gives a catalogue with a locale and no messages, and p_translated is then
// ignored. The locale passes through set_locale, so an unsupported one would not be stored as
// given.
Ref<Translation> make_catalogue(const String &p_locale, const char *p_source, const char *p_translated) {
	Ref<Translation> t;
	t.instance();
	t->set_locale(p_locale);
	if (p_source) {
		t->add_message(p_source, p_translated);
	}
	return t;
}

// Constructing the server also makes it the singleton, so a second one must not be alive while
// these tests run.
class TranslationServerTest : public ::testing::Test {
protected:
	TranslationServer *server = nullptr;

	void SetUp() override { server = memnew(TranslationServer); }
	void TearDown() override { memdelete(server); }
};

} // namespace

TEST(TranslationTextTest, NormalizeLocaleName) {
	// Language aliases are replaced only when they are the whole name: "no" becomes "nb", but
	// "no-NO" merely gets its dash turned into an underscore. Letter case is left alone.
	const char *cases[][2] = {
		{ "pt-BR", "pt_BR" },
		{ "in", "id" },
		{ "iw", "he" },
		{ "no", "nb" },
		{ "no-NO", "no_NO" },
		{ "EN_us", "EN_us" },
		{ "", "" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(normalize_locale_name(c[0]), String(c[1])) << c[0];
	}
}

TEST(TranslationTextTest, LanguageCode) {
	EXPECT_EQ(TranslationServer::get_language_code("pt_BR"), "pt");
	EXPECT_EQ(TranslationServer::get_language_code("zh-TW"), "zh");
	EXPECT_EQ(TranslationServer::get_language_code("fil"), "fil");
	// The cut falls at the first separator of either kind. The length check looks at the whole
	// input, so "a_b-c" passes with five characters although its code is one letter, while "x"
	// below is reported and still returned.
	EXPECT_EQ(TranslationServer::get_language_code("a_b-c"), "a");
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(TranslationServer::get_language_code("x"), "x");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"p_locale.length() < 2\" is true. Returned: p_locale");
	EXPECT_EQ(capture.last().function, "get_language_code");
	EXPECT_EQ(capture.last().file, "core/translation");
}

TEST(TranslationTextTest, LocaleValidity) {
	EXPECT_TRUE(TranslationServer::is_locale_valid("en"));
	EXPECT_TRUE(TranslationServer::is_locale_valid("sr_Latn"));
	EXPECT_TRUE(TranslationServer::is_locale_valid("zu_ZA"));
	// Validity is an exact, case-sensitive match without falling back to the language, so "en_XX"
	// fails even though "en" is valid.
	EXPECT_FALSE(TranslationServer::is_locale_valid("EN"));
	EXPECT_FALSE(TranslationServer::is_locale_valid("en_XX"));
	EXPECT_FALSE(TranslationServer::is_locale_valid(""));
}

TEST(TranslationTest, MessagesAndBulkForm) {
	Ref<Translation> t;
	t.instance();
	EXPECT_EQ(t->get_locale(), "en");
	EXPECT_EQ(t->get_message_count(), 0);
	EXPECT_EQ(t->base_extension(), "translation");

	PoolStringArray pairs;
	// Read as the pairs a=b, a=c and d=e. The second "a" overwrites the first, which leaves two
	// messages and "c" as the text for "a".
	for (const char *text : { "a", "b", "a", "c", "d", "e" }) {
		pairs.push_back(text);
	}
	t->_set_messages(pairs);
	EXPECT_EQ(t->get_message_count(), 2);
	EXPECT_EQ(String(t->get_message("a")), "c");
	EXPECT_TRUE(t->get_message("zzz").empty());

	// The flat list comes back pairwise in map order.
	PoolStringArray flat = t->_get_messages();
	PoolStringArray list = t->get_message_list();
	ASSERT_EQ(flat.size(), 4);
	ASSERT_EQ(list.size(), 2);
	// The two lists are compared with each other, not with fixed texts, so the test does not
	// depend on which key the map puts first.
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(flat[i * 2], list[i]);
		EXPECT_EQ(StringName(flat[i * 2 + 1]), t->get_message(list[i]));
	}

	{
		QuietReports quiet;
		ReportCapture capture;
		PoolStringArray odd;
		odd.push_back("x");
		odd.push_back("y");
		odd.push_back("z");
		// Three strings cannot form pairs. The list is refused before the stored messages are
		// touched, so the count stays at 2.
		t->_set_messages(odd);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Condition \"msg_count % 2\" is true.");
		EXPECT_EQ(capture.last().function, "_set_messages");
		EXPECT_EQ(t->get_message_count(), 2);
	}

	t->erase_message("a");
	t->erase_message("absent");
	EXPECT_EQ(t->get_message_count(), 1);
}

TEST(TranslationTest, StoredPropertiesGoThroughTheClassRecord) {
	Ref<Translation> t;
	t.instance();
	PoolStringArray pairs;
	pairs.push_back("hello");
	pairs.push_back("bonjour");
	bool valid = false;
	t->set("messages", pairs, &valid);
	EXPECT_TRUE(valid);
	// Reading back "fr_CA" shows that the property write runs the same normalization as set_locale
	// instead of storing the raw text.
	t->set("locale", "fr-CA");
	EXPECT_EQ(String(t->get("locale")), "fr_CA");
	EXPECT_EQ(String(t->get_message("hello")), "bonjour");
	PoolStringArray back = t->get("messages");
	EXPECT_EQ(back.size(), 2);

	List<PropertyInfo> props;
	ClassDB::get_property_list("Translation", &props, true);
	ASSERT_EQ(props.size(), 2);
	EXPECT_EQ(props.front()->get().name, "messages");
	EXPECT_EQ(props.front()->get().usage, 1048581u);
	EXPECT_EQ(props.back()->get().name, "locale");
}

TEST(TranslationTest, SetLocale) {
	Ref<Translation> t;
	t.instance();
	t->set_locale("pt-BR");
	EXPECT_EQ(t->get_locale(), "pt_BR");
	// An unknown region is dropped and the bare language kept, so "de_XX" becomes "de". If the
	// language is unknown too, as with "EN_us" below, the call reports and the previous locale
	// stays.
	t->set_locale("de_XX");
	EXPECT_EQ(t->get_locale(), "de");
	t->set_locale("iw");
	EXPECT_EQ(t->get_locale(), "he");

	QuietReports quiet;
	ReportCapture capture;
	t->set_locale("EN_us");
	EXPECT_EQ(t->get_locale(), "he");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!TranslationServer::is_locale_valid(trimmed_locale)\" is true.");
	EXPECT_EQ(capture.last().function, "set_locale");
}

TEST_F(TranslationServerTest, ConstructionAndLocaleNames) {
	EXPECT_EQ(TranslationServer::get_singleton(), server);
	EXPECT_EQ(server->get_locale(), "en");
	EXPECT_EQ(server->get_fallback_locale(), "");
	const char *names[][2] = {
		{ "de_AT", "German (Austria)" },
		{ "pr", "Pirate" },
		{ "sco", "Scots (Scotland)" },
		{ "sr_Cyrl", "Serbian (Cyrillic)" },
		{ "pap_AN", "Papiamento (Netherlands Antilles)" },
		{ "zh_TW", "Chinese (Taiwan)" },
		{ "aa_DJ", "Afar (Djibouti)" },
		{ "unknown", "" },
	};
	for (const auto &n : names) {
		EXPECT_EQ(server->get_locale_name(n[0]), String(n[1])) << n[0];
	}
	String bokmal;
	// The name holds a non-ASCII letter as two UTF-8 bytes. Building a String straight from them
	// would give two characters, so they are decoded first.
	bokmal.decode_utf8("Norwegian Bokm\xc3\xa5l");
	EXPECT_EQ(server->get_locale_name("nb"), bokmal);
	String curacao;
	// The literal is split because a hex escape takes in every hex digit that follows: "\xa7ao"
	// would read the "a" as part of the escape.
	curacao.decode_utf8("Papiamento (Cura\xc3\xa7"
						"ao)");
	EXPECT_EQ(server->get_locale_name("pap_CW"), curacao);
}

TEST_F(TranslationServerTest, SetLocale) {
	server->set_locale("en-US");
	EXPECT_EQ(server->get_locale(), "en_US");
	server->set_locale("in");
	EXPECT_EQ(server->get_locale(), "id");
	{
		ReportCapture capture;
		server->set_locale("fr_XX");
		EXPECT_EQ(server->get_locale(), "fr");
		EXPECT_EQ(capture.count(), 0u);
	}
	QuietReports quiet;
	ReportCapture capture;
	// Unlike a catalogue, which keeps its old locale, the server switches to "en" when the
	// language itself is unknown. The locale was "fr" just before, so the result cannot be a
	// leftover.
	server->set_locale("EN_us");
	EXPECT_EQ(server->get_locale(), "en");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Unsupported locale 'EN', falling back to 'en'.");
	EXPECT_EQ(capture.last().function, "set_locale");
	EXPECT_EQ(capture.last().file, "core/translation");
}

TEST_F(TranslationServerTest, TranslationSet) {
	Ref<Translation> fr1 = make_catalogue("fr", nullptr, nullptr);
	Ref<Translation> fr2 = make_catalogue("fr", nullptr, nullptr);
	server->add_translation(fr1);
	// Adding the same catalogue twice stores it once, so the single removal below empties the set.
	server->add_translation(fr1);
	server->remove_translation(fr1);
	EXPECT_EQ(server->get_loaded_locales().size(), 0);

	server->add_translation(fr1);
	server->add_translation(fr2);
	Array locales = server->get_loaded_locales();
	ASSERT_EQ(locales.size(), 2);
	EXPECT_EQ(String(locales[0]), "fr");
	EXPECT_EQ(String(locales[1]), "fr");

	// Removal goes by object, not by locale: a new "fr" catalogue matches neither stored one, and
	// both stay.
	server->remove_translation(make_catalogue("fr", nullptr, nullptr));
	EXPECT_EQ(server->get_loaded_locales().size(), 2);
	server->clear();
	EXPECT_EQ(server->get_loaded_locales().size(), 0);
	// The remaining reference is the local fr1, so clear has released the server's own.
	EXPECT_EQ(fr1->get_reference_count(), 1);
}

TEST_F(TranslationServerTest, TranslateExactLocaleWins) {
	Ref<Translation> en = make_catalogue("en", "msg", "en text");
	Ref<Translation> gb = make_catalogue("en_GB", "msg", "gb text");
	server->add_translation(en);
	server->add_translation(gb);
	server->set_locale("en_GB");
	EXPECT_EQ(String(server->translate("msg")), "gb text");
	server->set_locale("en");
	EXPECT_EQ(String(server->translate("msg")), "en text");

	// Without an exact catalogue the first one of the language in set order wins.
	server->set_locale("en_US");
	// The set is ordered by object address, which changes between runs, so the expected text is
	// worked out from the pointers.
	String first = en.ptr() < gb.ptr() ? "en text" : "gb text";
	EXPECT_EQ(String(server->translate("msg")), first);
	EXPECT_EQ(String(server->translate("other")), "other");
}

TEST_F(TranslationServerTest, TranslateFallbackEmptyAndDisabled) {
	Ref<Translation> de = make_catalogue("de", "only_de", "nur deutsch");
	Ref<Translation> fr = make_catalogue("fr", "empty", "");
	fr->add_message("both", "les deux");
	de->add_message("empty", "leer");
	server->add_translation(de);
	server->add_translation(fr);
	// No catalogue is for "fr_CA", so the lookups below reach the "fr" one through the shared
	// language.
	server->set_locale("fr_CA");

	EXPECT_EQ(String(server->translate("both")), "les deux");
	// Not found in the locale and no fallback.
	EXPECT_EQ(String(server->translate("only_de")), "only_de");
	server->set_fallback_locale("de");
	EXPECT_EQ(String(server->translate("only_de")), "nur deutsch");
	// An empty translation counts as none.
	EXPECT_EQ(String(server->translate("empty")), "leer");
	// The fallback "d" does not match the "de" catalogue, so the source text comes back.
	server->set_fallback_locale("d");
	EXPECT_EQ(String(server->translate("only_de")), "only_de");

	server->set_enabled(false);
	EXPECT_EQ(String(server->translate("both")), "both");
}

TEST_F(TranslationServerTest, NullCatalogueIsReported) {
	// A null reference is accepted here and reported when the set is walked. Both translate and
	// get_loaded_locales then give up with their default results.
	server->add_translation(Ref<Translation>());
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(String(server->translate("msg")), "msg");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"t.is_null()\" is true. Returned: p_message");
	EXPECT_EQ(capture.last().function, "translate");
	EXPECT_EQ(server->get_loaded_locales().size(), 0);
	EXPECT_EQ(capture.last().error, "Condition \"t.is_null()\" is true. Returned: Array()");
}

TEST_F(TranslationServerTest, UiTextUsesToolTranslationFirst) {
	Ref<Translation> game = make_catalogue("en", "Open", "Open game");
	server->add_translation(game);
	// With no tool translation set, the lookup falls through to the game's catalogues. Once one is
	// set it takes precedence for the same text.
	EXPECT_EQ(translate_ui_text("Open"), "Open game");
	Ref<Translation> tool = make_catalogue("en", "Open", "Open tool");
	server->set_tool_translation(tool);
	EXPECT_EQ(translate_ui_text("Open"), "Open tool");
	EXPECT_EQ(translate_ui_text("Close"), "Close");
}

TEST(TranslationTextTest, UiTextWithoutServer) {
	TranslationServer *server = TranslationServer::get_singleton();
	// An existing server could translate the text, so the check means something only without one.
	if (server) {
		GTEST_SKIP() << "a translation server exists";
	}
	EXPECT_EQ(translate_ui_text("KiB"), "KiB");
}

TEST_F(TranslationServerTest, ScriptMethodsAreRegistered) {
	make_catalogue("en", nullptr, nullptr);
	// Methods are looked up by name alone: a missing binding fails with its name printed, but
	// argument lists are not compared.
	for (const char *name : { "set_locale", "get_locale", "get_locale_name", "translate", "add_translation", "remove_translation", "clear", "get_loaded_locales" }) {
		EXPECT_TRUE(ClassDB::has_method("TranslationServer", name)) << name;
	}
	for (const char *name : { "add_message", "get_message", "erase_message", "get_message_list", "get_message_count", "_set_messages", "_get_messages" }) {
		EXPECT_TRUE(ClassDB::has_method("Translation", name)) << name;
	}
}

// Creates its own server instead of using the fixture, because the first check needs a moment when
// none exists. The flag set later belongs to the object, so it turns translation off while the
// server still has the message.
TEST(TranslationObjectTest, TrUsesTheServerWhenAllowed) {
	Object *object = memnew(Object);
	// Without a server the message passes unchanged.
	EXPECT_EQ(String(object->tr("hello")), "hello");
	TranslationServer *server = memnew(TranslationServer);
	server->add_translation(make_catalogue("fr", "hello", "bonjour"));
	server->set_locale("fr");
	EXPECT_EQ(String(object->tr("hello")), "bonjour");
	object->set_message_translation(false);
	EXPECT_EQ(String(object->tr("hello")), "hello");
	memdelete(server);
	memdelete(object);
}
