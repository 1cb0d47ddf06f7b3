/*
 * Writes project settings files in the test user directory, loads them through a ProjectSettings
 * store and compares values, file bytes, error codes and captured reports. A typical test sets
 * values, saves them with save_custom, swaps in a new store with renew and calls load, so that
 * what it then reads must come from disk. Other tests write the files by hand to reach layouts
 * that saving does not produce. The fixture's store and its directory are shared by all steps of
 * one test, so files left by an earlier step take part in the next load.
 */
#include "core/project_settings.h"

#include "core/dictionary.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/io/pck_packer.h"
#include "core/math/vector2.h"
#include "drivers/unix/dir_access_unix.h"
#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

// The std::string copies the bytes before the temporary from encode_utf8 dies at the end of the
// return statement.
std::string utf8(const String &p_text) {
	return p_text.encode_utf8().char_ptr();
}

void write_file(const std::string &p_path, const std::string &p_content) {
	FILE *f = fopen(p_path.c_str(), "wb");
	// A failed open ends only this helper, because ASSERT_NE returns from the function it stands
	// in; the calling test is marked failed but runs on.
	ASSERT_NE(f, nullptr);
	fwrite(p_content.data(), 1, p_content.size(), f);
	fclose(f);
}

// A file that can't be opened gives the same empty string as an empty file, so callers compare
// against text that is not empty.
std::string read_file(const std::string &p_path) {
	std::string content;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return content;
	}
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) {
		content.append(buffer, n);
	}
	fclose(f);
	return content;
}

// Appends the value low byte first, whatever the byte order of the machine: 999 is 0x3E7 and
// becomes E7 03 00 00.
void put_32(std::string &r_bytes, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_bytes += char((p_value >> (8 * i)) & 0xFF);
	}
}

// Ends right after the version line. A save without custom values adds one empty line to it, and a
// save with features puts their line directly below it.
const char *const header =
		"; Engine configuration file.\n"
		"; It's best edited using the editor UI and not directly,\n"
		"; since the parameters that go here are not all obvious.\n"
		";\n"
		"; Format:\n"
		";   [section] ; section goes between []\n"
		";   param=value ; assign values to parameters\n"
		"\n"
		"config_version=4\n";

class ProjectSettingsFilesTest : public testing::Test {
protected:
	// Declared before the store and destroyed after TearDown has deleted it, so the store has an
	// OS object for its whole life.
	TestUnixOS os;
	ProjectSettings *settings = nullptr;

	void SetUp() override { settings = memnew(ProjectSettings); }
	void TearDown() override { memdelete(settings); }

	// A fresh store in place of the current one.
	void renew() {
		// The old store goes first, so two stores never exist side by side. Values that were set
		// but not saved are lost here.
		memdelete(settings);
		settings = memnew(ProjectSettings);
	}
	String path(const std::string &p_name) const { return os.user_path(p_name); }
	Error load(const std::string &p_dir, bool p_upwards = false) {
		// The empty second argument is the main pack path, so this helper loads from a directory;
		// tests that need a pack call load_project themselves.
		return settings->load_project(path(p_dir), "", p_upwards);
	}
};

TEST_F(ProjectSettingsFilesTest, BinaryRoundTripWithOrderAndOverrides) {
	Dictionary dict;
	dict["k"] = Vector2(1, 2);
	Array array;
	array.push_back(3);
	array.push_back("x");
	settings->set("b/array", array);
	settings->set("a/dict", dict);
	settings->set("top", "level");
	settings->set("application/config/name", "Game");
	// A feature override is saved under its own key and keeps the base
	// value apart.
	settings->set("c/v", 1);
	settings->set("c/v.x86_64", 2);
	// The file name selects the format: this one gives the binary form, while project.orvik and
	// override.cfg give text.
	ASSERT_EQ(settings->save_custom(path("project.binary")), OK);

	renew();
	ASSERT_EQ(load(""), OK);
	EXPECT_EQ(settings->get_resource_path(), String(os.root.c_str()));
	EXPECT_EQ(String(settings->get("application/config/name")), "Game");
	EXPECT_EQ(String(settings->get("top")), "level");
	EXPECT_EQ(Vector2(Dictionary(settings->get("a/dict"))["k"]), Vector2(1, 2));
	EXPECT_EQ(Array(settings->get("b/array")).size(), 2);
	// The plain name answers with the override's 2 and not the base value 1, because x86_64 counts
	// as an active feature here. The full name below reaches the same entry directly.
	EXPECT_EQ(int(settings->get("c/v")), 2);
	EXPECT_EQ(int(settings->get_setting("c/v.x86_64")), 2);
	EXPECT_TRUE(settings->has_setting("c/v"));
	// A file value leaves the built-in order in place.
	EXPECT_EQ(settings->get_order("application/config/name"), 0);

	renew();
	// Nothing is loaded this time, so the text can only come from these two values. The part
	// before the slash becomes the section and the rest the key, which puts base and override side
	// by side under [c].
	settings->set("c/v", 1);
	settings->set("c/v.x86_64", 2);
	ASSERT_EQ(settings->save_custom(path("override.cfg")), OK);
	const std::string text = read_file(os.path("override.cfg"));
	EXPECT_NE(text.find("[c]\n\nv=1\nv.x86_64=2\n"), std::string::npos) << text;
}

TEST_F(ProjectSettingsFilesTest, DefaultsOnlyWriteTheHeader) {
	// Built-in settings that still have their default values are left out of the file.
	ASSERT_EQ(settings->save_custom(path("project.orvik")), OK);
	EXPECT_EQ(read_file(os.path("project.orvik")), std::string(header) + "\n");
}

TEST_F(ProjectSettingsFilesTest, TextLayoutFeaturesAndQuotedNames) {
	// Set in mixed order on purpose of the layout check: the sections come out sorted by name,
	// with toplevel before them as it has no section. Inside [alpha] the keys keep the order in
	// which they were set, so "x y" stays ahead of the key starting with a.
	settings->set("zeta/b", 2);
	settings->set("alpha/x y", "v");
	settings->set("alpha/a=\"b\\", true);
	settings->set("toplevel", 1.5);
	settings->set("application/config/name", "N");
	Vector<String> features;
	// Outer spaces and the quote inside the name are dropped on saving, so the two entries are
	// joined as one,two.
	features.push_back(" one");
	features.push_back("t\"wo ");
	Map<String, Variant> extra;
	// Values passed to the save win over the stored ones, so zeta/b is written as 9 and not 2; a
	// name the store lacks, such as extra/new, gets its own section.
	extra["zeta/b"] = 9;
	extra["extra/new"] = "e";
	ASSERT_EQ(settings->save_custom(path("project.orvik"), extra, features), OK);
	const std::string expected = std::string(header) +
								 "custom_features=\"one,two\"\n"
								 "\n"
								 "toplevel=1.5\n"
								 "\n"
								 "[alpha]\n"
								 "\n"
								 "\"x y\"=\"v\"\n"
								 "\"a=\\\"b\\\\\"=true\n"
								 "\n"
								 "[application]\n"
								 "\n"
								 "config/name=\"N\"\n"
								 "\n"
								 "[extra]\n"
								 "\n"
								 "new=\"e\"\n"
								 "\n"
								 "[zeta]\n"
								 "\n"
								 "b=9\n";
	EXPECT_EQ(read_file(os.path("project.orvik")), expected);

	// The quoted names read back whole.
	renew();
	ASSERT_EQ(load(""), OK);
	EXPECT_EQ(String(settings->get("alpha/x y")), "v");
	EXPECT_TRUE(bool(settings->get("alpha/a=\"b\\")));
	// The text file's "custom_features" line is an ordinary setting.
	EXPECT_TRUE(settings->has_setting("custom_features"));
	EXPECT_FALSE(settings->has_custom_feature("one"));

	// In binary form the features are the first entry.
	ASSERT_EQ(settings->save_custom(path("f.binary"), Map<String, Variant>(), features), OK);
	const std::string bytes = read_file(os.path("f.binary"));
	// Four bytes each for magic, entry count and key length make 12, and the key takes 16 more.
	// The value's length therefore stands at offset 28 and the value itself at 32.
	ASSERT_GE(bytes.size(), size_t(12 + 16));
	EXPECT_EQ(bytes.substr(0, 4), "ECFG");
	// The explicit length of 4 keeps the zero bytes, which would otherwise end the string after
	// the first byte.
	EXPECT_EQ(bytes.substr(8, 4), std::string("\x10\0\0\0", 4));
	EXPECT_EQ(bytes.substr(12, 16), "_custom_features");
	const uint32_t len = decode_uint32(reinterpret_cast<const uint8_t *>(bytes.data()) + 28);
	Variant value;
	ASSERT_EQ(decode_variant(value, reinterpret_cast<const uint8_t *>(bytes.data()) + 32, int(len)), OK);
	EXPECT_EQ(String(value), "one,two");
}

TEST_F(ProjectSettingsFilesTest, BinaryFileWinsOverText) {
	// The two files disagree on s/v, so the 2 read below shows which one was used.
	write_file(os.path("project.orvik"), "[s]\nv=1\n");
	settings->set("s/v", 2);
	ASSERT_EQ(settings->save_custom(path("project.binary")), OK);
	renew();
	ASSERT_EQ(load(""), OK);
	EXPECT_EQ(int(settings->get("s/v")), 2);
}

TEST_F(ProjectSettingsFilesTest, ConfigVersionAndInputConversion) {
	// With no version line before the sections, the file counts as an older format: the plain
	// array of an input action is wrapped in a dictionary with a deadzone of 0.5 and the array as
	// its events. The config_version under [other] is an ordinary setting and does not raise the
	// version.
	write_file(os.path("project.orvik"), "[input]\nact=[ 1, 2 ]\n[other]\nconfig_version=9\n");
	ASSERT_EQ(load(""), OK);
	Dictionary action = settings->get("input/act");
	EXPECT_DOUBLE_EQ(double(action["deadzone"]), 0.5);
	EXPECT_EQ(Array(action["events"]).size(), 2);
	EXPECT_EQ(int(settings->get("other/config_version")), 9);

	renew();
	// The same array under version 4 is already current and must stay an array.
	write_file(os.path("project.orvik"), "config_version=4\n[input]\nact=[ 1, 2 ]\n");
	ASSERT_EQ(load(""), OK);
	EXPECT_EQ(settings->get("input/act").get_type(), Variant::ARRAY);

	renew();
	// Version 5 is newer than the 4 that is written, so reading stops at that line. Settings above
	// it have already been applied and stay; those below it are never reached.
	write_file(os.path("project.orvik"), "early=1\nconfig_version=5\nlate=2\n");
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(load(""), ERR_FILE_CANT_OPEN);
	EXPECT_TRUE(capture.has_error("Method failed. Returning: ERR_FILE_CANT_OPEN"));
	EXPECT_TRUE(capture.has_error("Couldn't load file '" + utf8(path("project.orvik")) + "', error code " + std::to_string(int(ERR_FILE_CANT_OPEN)) + "."));
	EXPECT_TRUE(settings->has_setting("early"));
	EXPECT_FALSE(settings->has_setting("late"));
}

TEST_F(ProjectSettingsFilesTest, BrokenFilesAreReported) {
	QuietReports quiet;
	{
		// Another magic: reported, then the text file is read.
		write_file(os.path("project.binary"), "XXXX\0\0\0\0");
		write_file(os.path("project.orvik"), "[s]\nv=3\n");
		ReportCapture capture;
		ASSERT_EQ(load(""), OK);
		// The order matters: the reader first reports the refused magic, then the loader names the
		// file and the error code.
		ASSERT_EQ(capture.count(), 2u);
		EXPECT_EQ(capture.reports[0].error, "Method failed. Returning: ERR_FILE_CORRUPT");
		EXPECT_EQ(capture.reports[1].error, "Couldn't load file '" + utf8(path("project.binary")) + "', error code 16.");
		EXPECT_EQ(int(settings->get("s/v")), 3);
	}
	// The binary file is tried first, so leaving it here would put its reports ahead of the parse
	// error expected at index 0.
	remove(os.path("project.binary").c_str());
	{
		renew();
		// The unclosed parenthesis breaks only the second assignment; v has been applied by then
		// and keeps its value.
		write_file(os.path("project.orvik"), "[s]\nv=1\nw=(\n");
		ReportCapture capture;
		EXPECT_EQ(load(""), ERR_PARSE_ERROR);
		ASSERT_GE(capture.count(), 1u);
		EXPECT_EQ(capture.reports[0].error.find("Error parsing " + utf8(path("project.orvik")) + " at line "), 0u);
		EXPECT_EQ(int(settings->get("s/v")), 1);
	}
	// Without a text file to fall back on, the broken binary file below ends in ERR_FILE_NOT_FOUND
	// and not in its own error.
	remove(os.path("project.orvik").c_str());
	{
		// An entry that does not decode is skipped; lengths beyond the end
		// of the file refuse it.
		renew();
		std::string bytes = "ECFG";
		// The count covers a bad entry, a good one and a cut-off one. The value length of 4 lets
		// the reader step over the undecodable value of a/b and find a/c behind it.
		put_32(bytes, 3);
		put_32(bytes, 3);
		bytes += "a/b";
		put_32(bytes, 4);
		put_32(bytes, 999);
		put_32(bytes, 3);
		bytes += "a/c";
		// encode_variant is not told the size of the buffer, so it has to be large enough for an
		// encoded integer.
		uint8_t value[16];
		int len = 0;
		encode_variant(Variant(5), value, len);
		put_32(bytes, len);
		bytes.append(reinterpret_cast<const char *>(value), len);
		// This key length runs far past the five bytes that follow, so it must be checked against
		// the file size before anything is read. The entry for a/c read before it stays.
		put_32(bytes, 0x7FFFFFF0);
		bytes += "trunc";
		write_file(os.path("project.binary"), bytes);
		ReportCapture capture;
		EXPECT_EQ(load(""), ERR_FILE_NOT_FOUND);
		EXPECT_TRUE(capture.has_error("Condition \"err != OK\" is true. Continuing."));
		EXPECT_TRUE(capture.has_error("Method failed. Returning: ERR_FILE_CORRUPT"));
		EXPECT_FALSE(settings->has_setting("a/b"));
		EXPECT_EQ(int(settings->get("a/c")), 5);
	}
}

TEST_F(ProjectSettingsFilesTest, SaveRefusals) {
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(settings->save_custom(""), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Condition \"p_path == \"\"\" is true. Returned: ERR_INVALID_PARAMETER");
	// The extension .cfg is not enough: override.cfg is accepted in the round trip test, but this
	// name is refused.
	EXPECT_EQ(settings->save_custom(path("settings.cfg")), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: ERR_FILE_UNRECOGNIZED");
	// Only a failure is required, since the exact code comes from opening a file in a directory
	// that does not exist.
	EXPECT_NE(settings->save_custom(path("missing/project.orvik")), OK);
	EXPECT_EQ(capture.last().error, "Condition \"err != OK\" is true. Returned: err");

	// The script method passes the path alone.
	Variant file = path("script.orvik");
	const Variant *args[] = { &file };
	Variant::CallError error;
	EXPECT_EQ(int(settings->call("save_custom", args, 1, error)), int(OK));
	EXPECT_EQ(read_file(os.path("script.orvik")), std::string(header) + "\n");
	Variant empty = "";
	const Variant *empty_args[] = { &empty };
	EXPECT_EQ(int(settings->call("save_custom", empty_args, 1, error)), int(ERR_INVALID_PARAMETER));
}

TEST_F(ProjectSettingsFilesTest, SearchUpwardsAndOverrides) {
	mkdir(os.path("a").c_str(), 0700);
	mkdir(os.path("a/b").c_str(), 0700);
	// The root file sets both values to 1. The override.cfg beside it changes v, and the file
	// named by the setting changes w, so each route shows in its own value.
	write_file(os.path("project.orvik"), "[s]\nv=1\nw=1\n[application]\nconfig/project_settings_override=\"" + os.path("extra.cfg") + "\"\n");
	write_file(os.path("override.cfg"), "[s]\nv=2\n");
	write_file(os.path("extra.cfg"), "[s]\nw=3\n");

	// The search starts two levels down and climbs until it finds the project file; the directory
	// where it is found becomes the resource path.
	ASSERT_EQ(load("a/b", true), OK);
	EXPECT_EQ(settings->get_resource_path(), String(os.root.c_str()));
	EXPECT_EQ(int(settings->get("s/v")), 2);
	EXPECT_EQ(int(settings->get("s/w")), 3);

	renew();
	EXPECT_EQ(load("a/b", false), ERR_FILE_NOT_FOUND);
	// The starting directory becomes the resource path even though no project was found in it.
	EXPECT_EQ(settings->get_resource_path(), os.user_path("a/b"));

	renew();
	QuietReports quiet;
	ReportCapture capture;
	// A main pack that can't be opened is an error in itself: the project.orvik in the same
	// directory is not used instead.
	EXPECT_EQ(settings->load_project(path(""), path("game.pck"), false), ERR_CANT_OPEN);
	EXPECT_EQ(capture.last().error, "Condition \"!ok\" is true. Returned: ERR_CANT_OPEN");
}

TEST_F(ProjectSettingsFilesTest, MainPack) {
	// Created before any pack is opened and deleted at the end, because mounted packs are recorded
	// in it.
	PackIndex *index = memnew(PackIndex);
	settings->set("s/packed", 7);
	ASSERT_EQ(settings->save_custom(path("project.binary")), OK);
	mkdir(os.path("out").c_str(), 0700);
	write_file(os.path("out/override.cfg"), "[s]\nover=1\n");
	{
		Ref<PCKPacker> packer;
		packer.instance();
		ASSERT_EQ(packer->pck_start(path("out/game.pck")), OK);
		ASSERT_EQ(packer->add_file("res://project.binary", path("project.binary")), OK);
		ASSERT_EQ(packer->flush(), OK);
	}
	// With the loose file gone, the 7 read below can only come from the pack.
	remove(os.path("project.binary").c_str());

	renew();
	{
		QuietReports quiet;
		EXPECT_EQ(settings->load_project(path(""), path("out/missing.pck"), false), ERR_CANT_OPEN);
		EXPECT_FALSE(settings->is_pack_mounted());
		// The pack file is sound, as the load below shows, yet an extra pack is refused while no
		// main pack is mounted.
		EXPECT_FALSE(settings->load_resource_pack(path("out/game.pck"), true, -1));
	}
	ASSERT_EQ(settings->load_project(path(""), path("out/game.pck"), false), OK);
	EXPECT_TRUE(settings->is_pack_mounted());
	EXPECT_EQ(int(settings->get("s/packed")), 7);
	// This override lies next to the pack in out, not in the directory given as the project path.
	EXPECT_EQ(int(settings->get("s/over")), 1);
	// Resources come from the pack: no resource directory.
	EXPECT_EQ(settings->get_resource_path(), "");
	DirAccess *resources = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	ASSERT_NE(resources, nullptr);
	EXPECT_TRUE(resources->file_exists("project.binary"));
	memdelete(resources);

	// The creator is shared by the whole process, so the plain Unix one is put back for later
	// tests, and before the index goes away.
	DirAccess::set_creator(DirAccess::ACCESS_RESOURCES, &DirAccessUnix::create_unix);
	memdelete(index);
}

TEST_F(ProjectSettingsFilesTest, LocalizeAndGlobalizeWithResourceDirectory) {
	mkdir(os.path("p").c_str(), 0700);
	mkdir(os.path("p/dir").c_str(), 0700);
	mkdir(os.path("q").c_str(), 0700);
	// An empty project file is enough for the load to succeed and to fix the resource directory.
	write_file(os.path("p/project.orvik"), "");
	ASSERT_EQ(load("p"), OK);
	const std::string p = os.path("p");
	// An existing directory gains a trailing slash, while paths that do not exist yet are still
	// localized. Paths that leave the project through .. come back unchanged, and so does p +
	// "q/x", which shares the leading text of the project path but lies in another directory.
	struct Case {
		std::string in;
		std::string out;
	} cases[] = {
		{ p + "/dir/file.txt", "res://dir/file.txt" },
		{ p + "/dir", "res://dir/" },
		{ p, "res://" },
		{ p + "/new/deeper/file.txt", "res://new/deeper/file.txt" },
		{ p + "/../q", p + "/../q" },
		{ p + "/../none/x", p + "/../none/x" },
		{ p + "q/x", p + "q/x" },
		{ "/elsewhere/x", "/elsewhere/x" },
		{ "res://a/../b.png", "res://b.png" },
		{ "user://x", "user://x" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(utf8(settings->localize_path(String(c.in.c_str()))), c.out) << c.in;
	}
	EXPECT_EQ(utf8(settings->globalize_path("res://a/b.png")), p + "/a/b.png");
	EXPECT_EQ(utf8(settings->globalize_path("user://s.dat")), os.path("s.dat"));
	EXPECT_EQ(settings->globalize_path("/abs"), "/abs");

	// save writes to the project file in the resource directory, so the empty file from above now
	// holds the header.
	ASSERT_EQ(settings->save(), OK);
	EXPECT_EQ(read_file(p + "/project.orvik"), std::string(header) + "\n");
}

} // namespace
