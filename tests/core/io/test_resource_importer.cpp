/*
 * Tests for loading a source file through the small text record beside it, which has the source's
 * name with ".import" added. The fixture puts the real ResourceFormatImporter and a loader for
 * "tst" files into the static loader table, so a load of "icon.png" runs from the record to the
 * converted path and comes back under the source path. The tests write their records into a
 * temporary directory made anew for each test, and the importer reads them from disk.
 */
#include "core/io/resource_importer.h"

#include "core/class_db.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Reads "tst" files out of thin air, naming each resource after its path.
class ImportTestLoader : public ResourceFormatLoader {
	OVCLASS(ImportTestLoader, ResourceFormatLoader);

public:
	String last_type_hint;

	// Opens no file, so the converted path in a record need not exist on disk. The name is taken
	// from p_path and not from p_original_path, which lets a test see where a load was redirected
	// to.
	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		Ref<Resource> res = memnew(Resource);
		res->set_name(p_path);
		if (r_error) {
			*r_error = OK;
		}
		return res;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("tst"); }
	// Notes the type it was asked about, through a cast because the method is const. Only the path
	// goes on to the base class, so a type can't cause a refusal here.
	bool accepts_path(const String &p_path, const String &p_for_type) const override {
		const_cast<ImportTestLoader *>(this)->last_type_hint = p_for_type;
		return ResourceFormatLoader::accepts_path(p_path);
	}
};

// An importer whose answers are plain fields, so a test can set up competing importers without any
// import code.
class TestImporter : public ResourceImporter {
	OVCLASS(TestImporter, ResourceImporter);

public:
	String id;
	Vector<String> extensions;
	String produced;
	// Priority decides which importer is picked; rank is the number the picked one reports. Giving
	// both different values shows which importer was chosen.
	float priority = 1;
	int rank = 0;

	String get_importer_id() const override { return id; }
	void list_source_extensions(List<String> *p_extensions) const override {
		for (int i = 0; i < extensions.size(); i++) {
			p_extensions->push_back(extensions[i]);
		}
	}
	String get_produced_type() const override { return produced; }
	float get_selection_priority() const override { return priority; }
	int get_import_rank() const override { return rank; }
};

class ResourceImporterTest : public testing::Test {
protected:
	Ref<ResourceFormatImporter> importer;
	Ref<ImportTestLoader> loader;
	std::string dir;

	void SetUp() override {
		FileAccess::set_creator(FileAccess::ACCESS_FILESYSTEM, &FileAccessUnix::create_unix);
		DirAccess::set_creator(DirAccess::ACCESS_FILESYSTEM, &DirAccessUnix::create_unix);
		ClassDB::register_class<Resource>();
		importer = Ref<ResourceFormatImporter>(memnew(ResourceFormatImporter));
		loader = Ref<ImportTestLoader>(memnew(ImportTestLoader));
		ResourceLoader::add_resource_format_loader(importer);
		ResourceLoader::add_resource_format_loader(loader);
		// mkdtemp replaces the X's in place, so this must be a writable array, and the name is
		// read from it only after the call.
		char tmpl[] = "/tmp/orvik_import_XXXXXX";
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		dir = tmpl;
	}
	// The loader table is static and outlives the fixture, so both entries are taken out again;
	// otherwise the next test would start with them.
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(importer);
		ResourceLoader::remove_resource_format_loader(loader);
		const std::string command = "rm -rf '" + dir + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	String path(const char *p_name) const { return String((dir + "/" + p_name).c_str()); }
	// Truncates, so a second write to the same name replaces the earlier record. The stream closes
	// on return, which puts the text on disk before the importer looks for it.
	void write(const char *p_name, const std::string &p_text) const {
		std::ofstream out(dir + "/" + p_name, std::ios::binary | std::ios::trunc);
		out << p_text;
	}
};

TEST_F(ResourceImporterTest, LoadFollowsTheRecordAndKeepsTheSourcePath) {
	// The "path" under [deps] must not replace the one under [remap]; the expected result is
	// converted.tst.
	write("icon.png.import", "[remap]\n\npath=\"" + dir + "/converted.tst\"\ntype=\"Resource\"\n\n[deps]\n\npath=\"ignored.tst\"\n");
	ImportRecord record;
	ASSERT_EQ(importer->_get_path_and_type(path("icon.png"), record), OK);
	EXPECT_EQ(record.path, path("converted.tst"));
	EXPECT_EQ(record.type, "Resource");

	// Acceptance depends on the record being there, not on the type: "Anything" is taken, while
	// other.png is refused for want of a record.
	EXPECT_TRUE(importer->accepts_path(path("icon.png"), "Anything"));
	EXPECT_FALSE(importer->accepts_path(path("other.png")));
	EXPECT_EQ(importer->get_resource_type(path("icon.png")), "Resource");
	EXPECT_EQ(ResourceLoader::resolve_import_path(path("icon.png")), path("converted.tst"));
	EXPECT_EQ(ResourceLoader::resolve_import_path(path("other.png")), path("other.png"));

	// Two loaders take part: the importer reads the record, then the "tst" loader gets the
	// converted path. The name shows what was read, the path what was asked for, and the hint is
	// the record's type, as none is given here.
	RES res = ResourceLoader::load(path("icon.png"));
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(res->get_name(), path("converted.tst"));
	EXPECT_EQ(res->get_path(), path("icon.png"));
	EXPECT_EQ(loader->last_type_hint, "Resource");
}

TEST_F(ResourceImporterTest, FeaturePathsAndTheFirstPathKeyWins) {
	// A "path." key counts only if its suffix is a feature of the running platform, and the first
	// usable key wins. The first row therefore needs the "64" feature, the second needs "s3tc" to
	// be absent, and the last shows that a path before any section counts too.
	struct Case {
		const char *text;
		const char *expected;
	} cases[] = {
		{ "[remap]\npath.64=\"feature.tst\"\npath=\"plain.tst\"\ntype=\"Resource\"\n", "feature.tst" },
		{ "[remap]\npath.s3tc=\"feature.tst\"\npath=\"plain.tst\"\ntype=\"Resource\"\n", "plain.tst" },
		{ "[remap]\npath=\"plain.tst\"\npath.64=\"feature.tst\"\ntype=\"Resource\"\n", "plain.tst" },
		{ "path=\"before.tst\"\n[remap]\npath=\"after.tst\"\ntype=\"Resource\"\n", "before.tst" },
	};
	for (const Case &c : cases) {
		write("a.png.import", c.text);
		ImportRecord record;
		EXPECT_EQ(importer->_get_path_and_type(path("a.png"), record), OK) << c.text;
		EXPECT_EQ(record.path, c.expected) << c.text;
	}
}

TEST_F(ResourceImporterTest, IncompleteAndBrokenRecords) {
	QuietReports quiet;
	ImportRecord record;
	// The type stands behind [deps], where reading has already ended, so the record has a path
	// without a type and counts as corrupt.
	write("a.png.import", "[remap]\npath=\"x.tst\"\n[deps]\ntype=\"Resource\"\n");
	EXPECT_EQ(importer->_get_path_and_type(path("a.png"), record), ERR_FILE_CORRUPT);

	// The same section at the end of the file is complete enough.
	record = ImportRecord();
	write("a.png.import", "[remap]\npath=\"x.tst\"\n");
	EXPECT_EQ(importer->_get_path_and_type(path("a.png"), record), OK);
	EXPECT_EQ(record.type, "");

	write("a.png.import", "[remap]\nvalid=false\ngroup_file=\"g\"\nmetadata={\"k\": 1}\npath=\"x.tst\"\ntype=\"Resource\"\n");
	// The record has a path and a type, yet valid=false alone makes the import count as invalid.
	EXPECT_FALSE(importer->import_marked_valid(path("a.png")));
	EXPECT_EQ(importer->get_import_group(path("a.png")), "");
	EXPECT_EQ(int(Dictionary(importer->get_import_metadata(path("a.png"))).get("k", 0)), 1);

	write("a.png.import", "[remap]\n\npath=\n");
	ReportCapture capture;
	record = ImportRecord();
	EXPECT_NE(importer->_get_path_and_type(path("a.png"), record), OK);
	ASSERT_EQ(capture.count(), 1u);
	// Only the start of the report is compared, up to the colon after the file name, so the rest
	// of the text may change freely.
	const std::string expected = "ResourceFormatImporter::load - " + dir + "/a.png.import:";
	EXPECT_EQ(capture.last().error.compare(0, expected.size(), expected), 0) << capture.last().error;
	// Broken is not the same as marked invalid: this record has no valid=false, so the answer is
	// true, while a source with no record at all gets false.
	EXPECT_TRUE(importer->import_marked_valid(path("a.png")));

	EXPECT_FALSE(importer->import_marked_valid(path("none.png")));
	Error err = OK;
	EXPECT_TRUE(importer->load(path("none.png"), "", &err).is_null());
	EXPECT_NE(err, OK);
}

TEST_F(ResourceImporterTest, ImporterListLookups) {
	List<String> extensions;
	importer->get_recognized_extensions(&extensions);
	EXPECT_EQ(extensions.size(), 0);
	EXPECT_TRUE(importer->handles_type("AnyType"));
	EXPECT_EQ(importer->get_import_rank(path("a.png")), 0);

	// Both importers take "png" but only this one takes "jpg". Rank 3 in a result means low was
	// picked, rank 7 means high.
	Ref<TestImporter> low = memnew(TestImporter);
	low->id = "low";
	low->extensions.push_back("png");
	low->extensions.push_back("jpg");
	low->produced = "Resource";
	low->priority = 1;
	low->rank = 3;
	Ref<TestImporter> high = memnew(TestImporter);
	high->id = "high";
	high->extensions.push_back("png");
	high->priority = 2;
	high->rank = 7;
	importer->add_importer(low);
	importer->add_importer(high);

	// "png" is offered by both importers but listed once, which gives two extensions and not
	// three.
	importer->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_EQ(extensions.front()->get(), "png");
	EXPECT_EQ(extensions.back()->get(), "jpg");
	List<String> for_type;
	// Only low names a produced type. An unrelated type adds nothing to the list, so the count of
	// 2 afterwards comes from low's "png" and "jpg".
	importer->get_recognized_extensions_for_type("ResourceFormatLoader", &for_type);
	EXPECT_EQ(for_type.size(), 0);
	importer->get_recognized_extensions_for_type("Resource", &for_type);
	EXPECT_EQ(for_type.size(), 2);

	EXPECT_TRUE(importer->can_import(path("a.PNG")));
	EXPECT_FALSE(importer->can_import(path("a.gif")));
	// Without a record the highest priority wins; with one its importer.
	EXPECT_EQ(importer->get_import_rank(path("a.png")), 7);
	EXPECT_EQ(importer->get_import_rank(path("a.jpg")), 3);
	// The record names low, so rank 3 is expected even though high has the greater priority for
	// "png".
	write("b.png.import", "[remap]\nimporter=\"low\"\npath=\"x.tst\"\ntype=\"Resource\"\n");
	EXPECT_EQ(importer->get_import_rank(path("b.png")), 3);
}

} // namespace
