/*
 * Feeds PO text to TranslationLoaderPO and checks the resulting Translation or the error. Most
 * cases go through load_text, which serves a string from memory, while the last test also uses
 * files on disk. The entry with an empty msgid is the header: its Language line sets the locale,
 * and a file without header text is rejected. Bodies under test are therefore put behind a valid
 * header by with_header, so that a failure comes from the body itself.
 */
#include "core/io/translation_loader_po.h"

#include "core/io/file_access_memory.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Holds the text while the loader reads it from memory.
struct PoText {
	std::string bytes;
	explicit PoText(const char *p_text) :
			bytes(p_text) {}

	FileAccess *open() {
		FileAccessMemory *f = memnew(FileAccessMemory);
		// For an empty string, bytes[0] is the terminating null, so the pointer is still valid and
		// the length is 0.
		f->open_buffer(reinterpret_cast<uint8_t *>(&bytes[0]), int(bytes.size()));
		return f;
	}
};

Ref<Translation> load_text(const char *p_text, Error *r_error = nullptr) {
	// A named local, so the bytes outlive the whole load.
	PoText text(p_text);
	return TranslationLoaderPO::load_translation(text.open(), r_error);
}

// The \\n stays an escape inside the PO text, and the loader turns it into a line feed within the
// header value.
const char *const header = "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n";

std::string with_header(const char *p_body) {
	return std::string(header) + p_body;
}

String message(const Ref<Translation> &p_t, const char *p_source) {
	return p_t->get_message(p_source);
}

} // namespace

TEST(TranslationLoaderPOTest, ReadsEntriesAndHeader) {
	// Covers, in order, a plain entry, strings continued over several lines, escapes with text
	// behind the closing quote, a repeated msgid and an empty msgstr.
	std::string text = with_header(
			"msgid \"one\"\nmsgstr \"un\"\n\n"
			"msgid \"\"\n\"multi \"\n\"line\"\nmsgstr\n\"sur \"\n\"deux\"\n\n"
			"msgid \"quote\\\"d\\n\" # trailing text ignored\nmsgstr \"cit\\\"\\t\"\n\n"
			"msgid \"twice\"\nmsgstr \"first\"\n\nmsgid \"twice\"\nmsgstr \"second\"\n\n"
			"msgid \"empty\"\nmsgstr \"\"\n");
	// Starts as FAILED so that the OK below must have been set by the loader.
	Error err = FAILED;
	Ref<Translation> t = load_text(text.c_str(), &err);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(t->get_locale(), "fr");
	EXPECT_EQ(message(t, "one"), "un");
	// Continued pieces are joined with nothing between them, so the space comes from inside the
	// quotes.
	EXPECT_EQ(message(t, "multi line"), "sur deux");
	EXPECT_EQ(message(t, "quote\"d\n"), "cit\"\t");
	EXPECT_EQ(message(t, "twice"), "second");
	// one, multi line, the quoted one, twice and empty make five. The repeated msgid counts once,
	// with the later text winning, and the header is not a message.
	EXPECT_EQ(t->get_message_count(), 5);
	EXPECT_TRUE(t->get_message("empty").empty());
}

TEST(TranslationLoaderPOTest, FuzzyMarksTheNextEntry) {
	// The first fuzzy comment falls on the header, the second on skipped, and the third stands
	// inside the entry kept.
	std::string text = "#, fuzzy\n" + with_header(
											  "#, fuzzy\nmsgid \"skipped\"\nmsgstr \"x\"\n\n"
											  "msgid \"kept\"\n#, fuzzy\nmsgstr \"y\"\n\n"
											  "msgid \"after\"\nmsgstr \"z\"\n");
	Ref<Translation> t = load_text(text.c_str());
	ASSERT_TRUE(t.is_valid());
	// The fuzzy header still counts.
	EXPECT_EQ(t->get_locale(), "fr");
	EXPECT_TRUE(t->get_message("skipped").empty());
	// The mark takes effect when a msgid starts, and kept had already started when its comment was
	// read.
	EXPECT_EQ(message(t, "kept"), "y");
	// The comment between msgid and msgstr marks the following entry.
	EXPECT_TRUE(t->get_message("after").empty());
}

TEST(TranslationLoaderPOTest, EndsOfFile) {
	// A final msgid line without line feed ends without error and is dropped.
	Ref<Translation> t = load_text(with_header("msgid \"a\"\nmsgstr \"b\"\nmsgid \"last\"").c_str());
	ASSERT_TRUE(t.is_valid());
	// Only a is counted. The same unfinished msgid followed by line feeds is an error instead, as
	// in the last case of MalformedFilesFail.
	EXPECT_EQ(t->get_message_count(), 1);
	// An entry right at the end is added, also without line feed.
	t = load_text(with_header("msgid \"a\"\nmsgstr \"b\"").c_str());
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(message(t, "a"), "b");
	// Windows line endings read the same.
	t = load_text("msgid \"\"\r\nmsgstr \"Language: de\\n\"\r\n\r\nmsgid \"a\"\r\nmsgstr \"b\"\r\n");
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(t->get_locale(), "de");
	EXPECT_EQ(message(t, "a"), "b");
}

TEST(TranslationLoaderPOTest, HeaderLanguageLines) {
	Ref<Translation> t = load_text("msgid \"\"\nmsgstr \"X-Language: de\\nLanguage:  es-AR \\nNot a line\\n\"\n");
	ASSERT_TRUE(t.is_valid());
	// X-Language must not be taken for Language. The value is trimmed of its spaces, and es-AR
	// becomes es_AR; the line without a colon is skipped.
	EXPECT_EQ(t->get_locale(), "es_AR");

	QuietReports quiet;
	ReportCapture capture;
	t = load_text("msgid \"\"\nmsgstr \"Language: EN_xx\\n\"\n");
	ASSERT_TRUE(t.is_valid());
	// EN_xx is lowered to en_xx at the front and has no valid region, so the locale falls back to
	// en with a report, while the load itself still succeeds.
	EXPECT_EQ(t->get_locale(), "en");
	EXPECT_TRUE(capture.has_error("Condition \"!TranslationServer::is_locale_valid(trimmed_locale)\" is true."));
}

TEST(TranslationLoaderPOTest, MalformedFilesFail) {
	// Each body breaks one rule behind a good header, and the loader must give up on the whole
	// file, not just on the bad entry.
	const char *bodies[] = {
		"msgid \"a\"\nmsgid \"b\"\nmsgstr \"c\"\n",			   // two msgids in a row
		"msgstr \"a\"\n",									   // msgstr before any msgid
		"msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n",		   // msgstr not after a msgid
		"msgctxt \"menu\"\nmsgid \"a\"\nmsgstr \"b\"\n",	   // contexts are not read
		"msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\n", // plural forms neither
		"msgid \"a\"\nmsgstr[0] \"b\"\n",					   // indexed msgstr
		"msgid \"a\"\nmsgstr \"b\\\"\n",					   // escaped closing quote
		"msgid \"a\"\nmsgstr \"b\"\nrandom text\n",
		"msgid \"a\"\nmsgstr \"b\"\nmsgid \"c\"\n\n", // msgid without msgstr at the end
	};
	QuietReports quiet;
	for (const char *body : bodies) {
		// A fresh capture per body, so the count of 1 proves that each failure is reported once.
		ReportCapture capture;
		Error err = OK;
		// The temporary string lives until the end of this full expression, which covers the load.
		Ref<Translation> t = load_text(with_header(body).c_str(), &err);
		EXPECT_TRUE(t.is_null()) << body;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << body;
		ASSERT_EQ(capture.count(), 1u) << body;
		EXPECT_EQ(capture.last().error, "Method failed. Returning: RES()");
		EXPECT_EQ(capture.last().function, "load_translation");
		EXPECT_EQ(capture.last().file, "core/io/translation_loader_po");
	}
}

TEST(TranslationLoaderPOTest, MissingHeaderFails) {
	QuietReports quiet;
	// An empty header text, an empty file and a file with only a comment all end without header
	// text, so they share one error.
	for (const char *text : { "msgid \"\"\nmsgstr \"\"\n\nmsgid \"a\"\nmsgstr \"b\"\n", "", "# only a comment\n" }) {
		ReportCapture capture;
		Error err = OK;
		EXPECT_TRUE(load_text(text, &err).is_null());
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Condition \"config == \"\"\" is true. Returned: RES()");
	}
}

TEST(TranslationLoaderPOTest, LoaderInterfaceAndFiles) {
	// File access by path needs a creator for the plain file system; the in-memory tests above do
	// without it.
	FileAccess::set_creator(FileAccess::ACCESS_FILESYSTEM, &FileAccessUnix::create_unix);
	Ref<TranslationLoaderPO> loader(memnew(TranslationLoaderPO));
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "po");
	EXPECT_TRUE(loader->handles_type("Translation"));
	EXPECT_FALSE(loader->handles_type("Resource"));
	// The extension is compared without regard to case, and pot must not pass as po.
	EXPECT_EQ(loader->get_resource_type("res://a/fr.PO"), "Translation");
	EXPECT_EQ(loader->get_resource_type("res://a/fr.pot"), "");

	// The sample file is checked only when the environment names the source tree; without it this
	// part is skipped.
	const char *source_dir = getenv("ORVIK_SOURCE_DIR");
	if (source_dir) {
		Error err = FAILED;
		Ref<Translation> t = loader->load(String(source_dir) + "/tests/data/po/pt_BR.po", "", &err);
		ASSERT_TRUE(t.is_valid());
		EXPECT_EQ(err, OK);
		EXPECT_EQ(t->get_locale(), "pt_BR");
		String ola;
		// C3 A1 is the UTF-8 form of á, so this checks that message text is decoded, not taken
		// byte by byte.
		ola.decode_utf8("Ol\xc3\xa1");
		EXPECT_EQ(String(t->get_message("Hello")), ola);
		EXPECT_EQ(String(t->get_message("Two lines")), "Duas linhas");
	}

	QuietReports quiet;
	ReportCapture capture;
	Error err = OK;
	// A file that cannot be opened gives its own error code, distinct from the one for corrupt
	// text.
	EXPECT_TRUE(loader->load("/nonexistent/dir/x.po", "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	EXPECT_TRUE(capture.has_error("Condition \"!f\" is true. Returned: RES()"));
}
