#include "core/io/config_file.h"

#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string read_raw(const std::string &p_path) {
	std::string bytes;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		// The marker keeps a missing file apart from an empty one, which matters where an empty
		// config is expected to save as "".
		return "<missing>";
	}
	// Held as int because EOF lies outside the byte range; a char could confuse it with byte 0xff.
	int c;
	while ((c = fgetc(f)) != EOF) {
		bytes += char(c);
	}
	fclose(f);
	return bytes;
}

void write_raw(const std::string &p_path, const std::string &p_bytes) {
	FILE *f = fopen(p_path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(p_bytes.data(), 1, p_bytes.size(), f);
	fclose(f);
}

std::string keys_of(const ConfigFile &p_cfg, const String &p_section) {
	List<String> keys;
	p_cfg.get_section_keys(p_section, &keys);
	std::string out;
	for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
		out += std::string(E->get().encode_utf8().char_ptr()) + ";";
	}
	return out;
}

std::string sections_of(const ConfigFile &p_cfg) {
	List<String> sections;
	p_cfg.get_sections(&sections);
	std::string out;
	for (const List<String>::Element *E = sections.front(); E; E = E->next()) {
		out += "[" + std::string(E->get().encode_utf8().char_ptr()) + "]";
	}
	return out;
}

class ConfigFileTest : public testing::Test {
protected:
	// Declared before cfg, so it is built first and destroyed last.
	TestUnixOS os;
	Ref<ConfigFile> cfg;
	void SetUp() override { cfg.instance(); }
};

} // namespace

TEST_F(ConfigFileTest, ValuesKeepInsertionOrder) {
	cfg->set_value("s", "b", 1);
	cfg->set_value("s", "a", 2);
	cfg->set_value("s", "b", 3);
	// Overwriting b changes its value but keeps its place ahead of a.
	EXPECT_EQ(keys_of(**cfg, "s"), "b;a;");
	EXPECT_EQ(int(cfg->get_value("s", "b")), 3);
	// Setting Nil erases the key, so the next set appends it as new and the order turns to a, b.
	cfg->set_value("s", "b", Variant());
	cfg->set_value("s", "b", 4);
	EXPECT_EQ(keys_of(**cfg, "s"), "a;b;");

	ReportCapture capture;
	// Nil for an absent section must neither create the section nor report anything, and a lookup
	// with a default stays silent too.
	cfg->set_value("absent", "k", Variant());
	EXPECT_FALSE(cfg->has_section("absent"));
	EXPECT_EQ(int(cfg->get_value("s", "missing", 7)), 7);
	EXPECT_EQ(capture.count(), 0u);
	{
		QuietReports quiet;
		EXPECT_EQ(cfg->get_value("s", "missing").get_type(), Variant::NIL);
		EXPECT_EQ(capture.last().error, "Condition \"p_default.get_type() == Variant::NIL\" is true. Returned: Variant()");
		EXPECT_EQ(capture.last().file, "core/io/config_file");
		cfg->erase_section_key("s", "zz");
		EXPECT_EQ(capture.last().error, "Condition \"!values[p_section].has(p_key)\" is true.");
		cfg->erase_section("nope");
		EXPECT_EQ(capture.last().error, "Condition \"!values.has(p_section)\" is true.");
	}

	// Removing the last key by setting Nil drops the section as well, whereas erase_section_key
	// leaves an empty section behind, as the save test shows.
	cfg->set_value("only", "k", 1);
	cfg->set_value("only", "k", Variant());
	EXPECT_FALSE(cfg->has_section("only"));
}

TEST_F(ConfigFileTest, SaveWritesHeadersKeysAndEmptySections) {
	cfg->set_value("first", "a", 1);
	cfg->set_value("first", "b", "text");
	cfg->set_value("second", "v", Vector2(1, 2));
	cfg->set_value("empty", "x", true);
	cfg->erase_section_key("empty", "x");
	EXPECT_EQ(sections_of(**cfg), "[first][second][empty]");
	ASSERT_EQ(cfg->save("user://out.cfg"), OK);
	// A blank line follows each header and separates sections. Strings are quoted, and the keyless
	// section still gets its header.
	EXPECT_EQ(read_raw(os.path("out.cfg")), "[first]\n\na=1\nb=\"text\"\n\n[second]\n\nv=Vector2( 1, 2 )\n\n[empty]\n\n");

	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load("user://out.cfg"), OK);
	// The section without keys does not survive the round trip: its header is in the file, but
	// loading yields sections that hold a value.
	EXPECT_EQ(sections_of(**back), "[first][second]");
	EXPECT_EQ(String(back->get_value("first", "b")), String("text"));
	EXPECT_EQ(Vector2(back->get_value("second", "v")), Vector2(1, 2));

	Ref<ConfigFile> blank;
	blank.instance();
	ASSERT_EQ(blank->save("user://blank.cfg"), OK);
	EXPECT_EQ(read_raw(os.path("blank.cfg")), "");
}

TEST_F(ConfigFileTest, ParseStatements) {
	// Keys before a header go to the section named "". Spaces inside the brackets are trimmed, and
	// two assignments may share a line. A name runs on over a newline, so word and c join as
	// wordc. The empty tag leaves sec current, which is why d lands there.
	ASSERT_EQ(cfg->parse("top=1\n[ sec ]\na=1 b=2\nword\nc=3\n\"q k\"=4\nn=null\n[]\nd=5\n; comment\n"), OK);
	EXPECT_EQ(sections_of(**cfg), "[][sec]");
	EXPECT_EQ(keys_of(**cfg, "sec"), "a;b;wordc;q k;d;");
	EXPECT_EQ(cfg->parse(""), OK);

	// Parsing adds to what is present, so a null assignment here removes the b set by the earlier
	// parse.
	ASSERT_EQ(cfg->parse("[sec]\nb=null\n"), OK);
	EXPECT_EQ(keys_of(**cfg, "sec"), "a;wordc;q k;d;");

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(cfg->parse("; c\n\nx=1\ny="), ERR_PARSE_ERROR);
	EXPECT_EQ(capture.last().error, "ConfigFile parse error at <string>:2: Expected value, got EOF..");
	EXPECT_EQ(capture.last().function, "_parse");
	EXPECT_EQ(cfg->parse("[open"), ERR_PARSE_ERROR);
	// The reported line numbers start at zero, so an error on the first line shows as 0.
	EXPECT_EQ(capture.last().error, "ConfigFile parse error at <string>:0: Unexpected EOF while parsing simple tag.");
	EXPECT_EQ(cfg->parse("\"key\" junk = 1"), OK);
	EXPECT_EQ(cfg->parse("[=\n"), ERR_PARSE_ERROR);
}

TEST_F(ConfigFileTest, LoadMergesIntoPresentContent) {
	write_raw(os.path("in.cfg"), "[s]\na=10\nc=\"\xc3\xa9\"\n");
	cfg->set_value("s", "a", 1);
	cfg->set_value("s", "b", 2);
	ASSERT_EQ(cfg->load("user://in.cfg"), OK);
	// Loading overwrites a in place, leaves b alone and appends c, which the file alone holds. The
	// two bytes c3 a9 decode as UTF-8 into the single character U+00E9.
	EXPECT_EQ(keys_of(**cfg, "s"), "a;b;c;");
	EXPECT_EQ(int(cfg->get_value("s", "a")), 10);
	EXPECT_EQ(String(cfg->get_value("s", "c")), String(L"\u00e9"));
	EXPECT_EQ(cfg->load("user://missing.cfg"), ERR_FILE_NOT_FOUND);
}

TEST_F(ConfigFileTest, EncryptedRoundTrip) {
	cfg->set_value("s", "k", "secret value");
	Vector<uint8_t> key;
	// AES-256 takes a 32-byte key; the 31-byte version further down is refused.
	for (int i = 0; i < 32; i++) {
		key.push_back(uint8_t(i));
	}
	ASSERT_EQ(cfg->save_encrypted("user://k.cfg", key), OK);
	ASSERT_EQ(cfg->save_encrypted_pass("user://p.cfg", "pass"), OK);
	EXPECT_EQ(read_raw(os.path("k.cfg")).substr(0, 4), "OVEC");
	EXPECT_EQ(read_raw(os.path("k.cfg")).find("secret"), std::string::npos);

	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load_encrypted("user://k.cfg", key), OK);
	EXPECT_EQ(String(back->get_value("s", "k")), String("secret value"));
	// Loading merges, so without this clear the value from k.cfg would satisfy the next check even
	// if p.cfg yielded nothing.
	back->clear();
	ASSERT_EQ(back->load_encrypted_pass("user://p.cfg", "pass"), OK);
	EXPECT_EQ(String(back->get_value("s", "k")), String("secret value"));

	QuietReports quiet;
	EXPECT_EQ(back->load_encrypted_pass("user://p.cfg", "wrong"), ERR_FILE_CORRUPT);
	key.resize(31);
	EXPECT_EQ(back->save_encrypted("user://bad.cfg", key), ERR_INVALID_PARAMETER);
}
