/*
 * Tests for the static loader table and for what surrounds a format loader's work: remaps, the
 * cache, the in-progress entry of a path, and error reports. A loader that makes resources without
 * reading files sits in the table, and its count of loads shows whether it was asked at all. A
 * resource's name is the path the loader was given, while its path is the one it is cached under,
 * so comparing the two reveals a redirect. The table and the remaps are static, so the fixtures
 * undo their changes after each test.
 */
#include "core/io/resource_loader.h"

#include "core/class_db.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Reads "tst" files out of thin air: every load makes a new resource named
// after the path. Paths holding "broken" fail; paths holding "nested" load
// their own path again while loading.
class TestFormatLoader : public ResourceFormatLoader {
	OVCLASS(TestFormatLoader, ResourceFormatLoader);

public:
	// Counts every call of load, failed ones included. A load answered from the cache leaves it
	// unchanged.
	int loads = 0;
	// What the inner load of a "nested" path returned, kept here because load itself can only
	// return the outer resource.
	Ref<Resource> nested_result;
	std::string nested_report;

	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		loads++;
		if (p_path.find("broken") != -1) {
			if (r_error) {
				*r_error = ERR_FILE_CORRUPT;
			}
			return Ref<Resource>();
		}
		if (p_path.find("nested") != -1) {
			ReportCapture capture;
			// Asks for the path this very call is serving, so the inner load meets the in-progress
			// entry of the outer one. The outer call then goes on and makes its resource whatever
			// the inner one returned.
			nested_result = ResourceLoader::load(p_original_path);
			if (capture.count()) {
				nested_report = capture.last().error;
			}
		}
		Ref<Resource> res = memnew(Resource);
		res->set_name(p_path);
		if (r_error) {
			*r_error = OK;
		}
		return res;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("tst"); }
	// load doesn't consult this, so a path holding "missing" can still be loaded and cached while
	// the loader denies that it exists.
	bool exists(const String &p_path) const override { return p_path.find("missing") == -1; }
	bool handles_type(const String &p_type) const override { return p_type == "Resource"; }
};

class ResourceLoaderTest : public testing::Test {
protected:
	Ref<TestFormatLoader> loader;

	void SetUp() override {
		// Every load looks for a ".remap" file beside the path.
		FileAccess::set_creator(FileAccess::ACCESS_FILESYSTEM, &FileAccessUnix::create_unix);
		FileAccess::set_creator(FileAccess::ACCESS_RESOURCES, &FileAccessUnix::create_unix);
		ClassDB::register_class<Resource>();
		ClassDB::register_class<ResourceFormatLoader>();
		ClassDB::register_virtual_class<ResourceInteractiveLoader>();
		ClassDB::register_class<ResourceInteractiveLoaderDefault>();
		loader = Ref<TestFormatLoader>(memnew(TestFormatLoader));
		ResourceLoader::add_resource_format_loader(loader);
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(loader);
		// A loader that a test added and forgot to remove shows up here, in the test that left it,
		// and not in a later one.
		EXPECT_EQ(ResourceLoader::get_loader_count(), 0);
	}
};

TEST_F(ResourceLoaderTest, SecondLoadComesFromTheCache) {
	// Starts as a failure, so OK can only have been written by the load.
	Error err = FAILED;
	RES first = ResourceLoader::load("res://cached.tst", "", false, &err);
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(first->get_path(), "res://cached.tst");

	err = FAILED;
	// The type hint does not matter for a cached resource.
	RES second = ResourceLoader::load("res://cached.tst", "Texture", false, &err);
	// Compares the references, not the contents: the cache must hand out the same object. The
	// unchanged load count below confirms that the loader was not asked.
	EXPECT_EQ(second, first);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(loader->loads, 1);
}

TEST_F(ResourceLoaderTest, RelativePathIsCachedUnderItsLocalForm) {
	RES res = ResourceLoader::load("icons/a.tst");
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(res->get_path(), "res://icons/a.tst");
	EXPECT_EQ(res->get_name(), "res://icons/a.tst");
	EXPECT_EQ(ResourceCache::get("res://icons/a.tst"), res.ptr());
}

TEST_F(ResourceLoaderTest, NoCacheLoadsAnewAndLeavesTheCache) {
	RES cached = ResourceLoader::load("res://nocache.tst");
	// The third argument asks for a load past the cache. Each such call makes a new object, so
	// cached, fresh and fresh_again are three different resources.
	RES fresh = ResourceLoader::load("res://nocache.tst", "", true);
	RES fresh_again = ResourceLoader::load("res://nocache.tst", "", true);
	ASSERT_TRUE(fresh.is_valid());
	EXPECT_NE(fresh, cached);
	EXPECT_NE(fresh, fresh_again);
	// A copy loaded past the cache gets no path, because the path is the cache key and still
	// belongs to the first resource.
	EXPECT_EQ(fresh->get_path(), "");
	EXPECT_EQ(ResourceCache::get("res://nocache.tst"), cached.ptr());
}

TEST_F(ResourceLoaderTest, NestedLoadOfTheSamePathIsRefused) {
	QuietReports quiet;
	RES res = ResourceLoader::load("res://nested.tst");
	ASSERT_TRUE(res.is_valid());
	// The refusal reaches only the inner call, which gets a null resource and a report instead of
	// recursing without end.
	EXPECT_TRUE(loader->nested_result.is_null());
	EXPECT_EQ(loader->nested_report, "Condition \"!success\" is true. Returned: RES()");
	// The outer load still finished and a later load works.
	EXPECT_EQ(ResourceLoader::load("res://nested.tst"), res);
}

TEST_F(ResourceLoaderTest, FailuresReportAndSetTheError) {
	QuietReports quiet;
	// In the first row no loader takes the extension, so the error comes from ResourceLoader. In
	// the second the loader is asked and fails, and its own code must reach the caller.
	struct Case {
		const char *path;
		const char *report;
		Error error;
	} cases[] = {
		{ "res://unknown.xyz", "Method failed. Returning: RES()", ERR_CANT_OPEN },
		{ "res://broken.tst", "Condition \"found\" is true. Returned: RES()", ERR_FILE_CORRUPT },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		Error err = OK;
		RES res = ResourceLoader::load(c.path, "", false, &err);
		EXPECT_TRUE(res.is_null()) << c.path;
		EXPECT_EQ(err, c.error) << c.path;
		ASSERT_EQ(capture.count(), 1u) << c.path;
		EXPECT_EQ(capture.last().error, c.report);
		EXPECT_EQ(capture.last().file, "core/io/resource_loader");
		// A failed load leaves no in-progress entry behind.
		ReportCapture again;
		// An entry left over from the first attempt would make this second load fail with the
		// in-progress report and not with the real cause.
		ResourceLoader::load(c.path);
		EXPECT_FALSE(again.has_error("Condition \"!success\" is true. Returned: RES()"));
	}
}

TEST_F(ResourceLoaderTest, LoaderTableOrderAndLimits) {
	QuietReports quiet;
	Ref<ResourceFormatLoader> a = memnew(ResourceFormatLoader);
	Ref<ResourceFormatLoader> b = memnew(ResourceFormatLoader);
	Ref<ResourceFormatLoader> c = memnew(ResourceFormatLoader);
	ResourceLoader::add_resource_format_loader(a);
	ResourceLoader::add_resource_format_loader(b);
	// The flag puts the loader at the front and shifts the rest back, so the order becomes c, the
	// fixture's loader, a, b.
	ResourceLoader::add_resource_format_loader(c, true);
	ASSERT_EQ(ResourceLoader::get_loader_count(), 4);
	EXPECT_EQ(ResourceLoader::get_loader(0), c);
	EXPECT_EQ(ResourceLoader::get_loader(1), loader);
	EXPECT_EQ(ResourceLoader::get_loader(2), a);
	EXPECT_EQ(ResourceLoader::get_loader(3), b);

	ResourceLoader::remove_resource_format_loader(a);
	// Removal closes the gap: b moves from index 3 to index 2.
	EXPECT_EQ(ResourceLoader::get_loader(2), b);
	ResourceLoader::remove_resource_format_loader(b);
	ResourceLoader::remove_resource_format_loader(c);

	ReportCapture capture;
	// The loader is already gone, so the search runs to the end of the table and reports that.
	ResourceLoader::remove_resource_format_loader(a);
	EXPECT_EQ(capture.last().error, "Condition \"i >= loader_count\" is true.");
	ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader>());
	EXPECT_EQ(capture.last().error, "Condition \"p_format_loader.is_null()\" is true.");

	// The same loader may stand many times; the 65th entry is refused.
	for (int i = 1; i < ResourceLoader::MAX_LOADERS; i++) {
		// The loop starts at 1 because the fixture's loader already holds one place: 1 + 63
		// entries fill the table of 64.
		ResourceLoader::add_resource_format_loader(a);
	}
	EXPECT_EQ(ResourceLoader::get_loader_count(), ResourceLoader::MAX_LOADERS);
	ResourceLoader::add_resource_format_loader(b);
	EXPECT_EQ(capture.last().error, "Condition \"loader_count >= MAX_LOADERS\" is true.");
	EXPECT_EQ(ResourceLoader::get_loader_count(), ResourceLoader::MAX_LOADERS);
	for (int i = 1; i < ResourceLoader::MAX_LOADERS; i++) {
		// Each call takes out a single entry, so a loader added 63 times must be removed 63 times.
		// What remains is the fixture's loader, which TearDown expects to find.
		ResourceLoader::remove_resource_format_loader(a);
	}
	EXPECT_EQ(ResourceLoader::get_loader_count(), 1);
}

TEST_F(ResourceLoaderTest, StepwiseLoadOfACachedPathHoldsTheInProgressEntry) {
	QuietReports quiet;
	RES res = ResourceLoader::load("res://stepwise.tst");
	// The path is already cached, so the stepwise loader has nothing left to read and starts at
	// stage 1 of 1.
	Ref<ResourceInteractiveLoader> step = ResourceLoader::load_interactive("res://stepwise.tst");
	ASSERT_TRUE(step.is_valid());
	EXPECT_EQ(step->get_stage(), 1);
	EXPECT_EQ(step->get_stage_count(), 1);
	// ERR_FILE_EOF is the sign that a stepwise load is complete, not that it failed.
	EXPECT_EQ(step->wait(), ERR_FILE_EOF);
	EXPECT_EQ(step->get_stage(), 1);
	EXPECT_EQ(step->get_resource(), res);

	{
		ReportCapture capture;
		// While step is alive it holds the in-progress entry of the path, so even a cached
		// resource is refused to this thread.
		EXPECT_TRUE(ResourceLoader::load("res://stepwise.tst").is_null());
		EXPECT_EQ(capture.last().error, "Condition \"!success\" is true. Returned: RES()");
	}
	{
		ReportCapture capture;
		// Reports the entry that is still held and names its path. This has to run before step is
		// released, since that gives the entry up.
		ResourceLoader::finalize();
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Exited while resource is being loaded: res://stepwise.tst");
	}
	step.unref();
	EXPECT_EQ(ResourceLoader::load("res://stepwise.tst"), res);
}

TEST_F(ResourceLoaderTest, StepwiseLoadThroughTheDefaultLoader) {
	Ref<ResourceInteractiveLoader> step = ResourceLoader::load_interactive("res://fresh_step.tst");
	ASSERT_TRUE(step.is_valid());
	// The default stepwise loader does the whole load in one poll, so the first call already
	// reports the end and the resource can be fetched.
	EXPECT_EQ(step->poll(), ERR_FILE_EOF);
	RES res = step->get_resource();
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(res->get_name(), "res://fresh_step.tst");
	// Dropping the loader lets this thread load the path again.
	step.unref();
	EXPECT_TRUE(ResourceLoader::load("res://fresh_step.tst").is_valid());
}

TEST_F(ResourceLoaderTest, ExistsAsksCacheThenLoaders) {
	RES res = ResourceLoader::load("res://missing_but_cached.tst");
	// The loader denies any path holding "missing", so this answer can only come from the cache.
	// The next line has a path of the same kind that was never loaded, and there the loader's
	// denial stands.
	EXPECT_TRUE(ResourceLoader::exists("res://missing_but_cached.tst"));
	EXPECT_FALSE(ResourceLoader::exists("res://missing_elsewhere.tst"));
	EXPECT_TRUE(ResourceLoader::exists("res://there.tst"));
	// The loader's own exists would say yes to this path; it is never asked because it doesn't
	// take the extension.
	EXPECT_FALSE(ResourceLoader::exists("res://there.xyz"));

	List<String> extensions;
	// An empty type means no filter: "tst" is listed although the loader's handles_type is false
	// for an empty name.
	ResourceLoader::get_recognized_extensions_for_type("", &extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "tst");
}

TEST_F(ResourceLoaderTest, ScriptDefinedOperations) {
	Ref<ResourceFormatLoader> scripted = memnew(ResourceFormatLoader);
	// Answers calls by method name from a table. The pointer is kept after being handed over, so
	// the answers can be changed and the last call inspected.
	FixedScriptInstance *script = memnew(FixedScriptInstance);
	PoolStringArray extensions;
	// Upper case on purpose: "a.tres" and "a.Tres" must both match, so the comparison of
	// extensions ignores case.
	extensions.push_back("TRES");
	script->answers["get_recognized_extensions"] = extensions;
	script->answers["handles_type"] = true;
	// A number returned by the script's load is taken as an error code, while an object is taken
	// as the loaded resource. Both forms are tried below.
	script->answers["load"] = int64_t(ERR_FILE_CORRUPT);
	scripted->set_script_instance(script);

	EXPECT_TRUE(scripted->accepts_path("res://a.tres"));
	EXPECT_TRUE(scripted->accepts_path("res://a.Tres", "Anything"));
	EXPECT_FALSE(scripted->accepts_path("res://a.res"));

	// The script's error code stays in the out-parameter; the two defaults
	// do not go round.
	Error err = OK;
	EXPECT_TRUE(scripted->load("res://a.tres", "res://a.tres", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	EXPECT_EQ(script->last_method, "load");
	// The script is given the path and the original path. The error pointer is not passed on,
	// which is why the code has to travel as the return value.
	EXPECT_EQ(script->last_args.size(), 2);

	Ref<Resource> made = memnew(Resource);
	script->answers["load"] = made;
	// Starts as a failure to show that a returned object also sets the code to OK.
	err = FAILED;
	EXPECT_EQ(scripted->load("res://a.tres", "res://a.tres", &err), made);
	EXPECT_EQ(err, OK);

	// Without a script nothing is recognised and no type is handled.
	Ref<ResourceFormatLoader> plain = memnew(ResourceFormatLoader);
	EXPECT_FALSE(plain->accepts_path("res://a.tres"));
	EXPECT_FALSE(plain->handles_type("Resource"));
	EXPECT_EQ(plain->get_resource_type("res://a.tres"), "");
	EXPECT_EQ(plain->rename_dependencies("res://a.tres", Map<String, String>()), OK);
	EXPECT_TRUE(plain->load("res://a.tres").is_null());
}

TEST_F(ResourceLoaderTest, ReloadFromPathReadsTheFileAnew) {
	RES res = ResourceLoader::load("res://reload.tst");
	ASSERT_TRUE(res.is_valid());
	res->set_name("changed");
	// Reloading has to go past the cache. The cached entry is this same object, so reading from it
	// would only give back the name "changed".
	res->reload_from_path();
	EXPECT_EQ(loader->loads, 2);
	// The stored name came back from the file; the path and the cache entry
	// stay.
	EXPECT_EQ(res->get_name(), "res://reload.tst");
	EXPECT_EQ(res->get_path(), "res://reload.tst");
	EXPECT_EQ(ResourceCache::get("res://reload.tst"), res.ptr());
}

TEST_F(ResourceLoaderTest, ScriptLoaderMustBeAScript) {
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://missing.xyz"));
	// The failed load sends a report of its own first, so the last report is the one that belongs
	// to this call.
	EXPECT_EQ(capture.last().error, "Condition \"res.is_null()\" is true. Returned: false");
	// This path does load, but as a plain Resource, so it passes the null check and is stopped by
	// the class check. The count of 1 at the end shows that neither attempt entered the table.
	EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://plain.tst"));
	EXPECT_EQ(capture.last().error, "Condition \"!res->is_class(\"Script\")\" is true. Returned: false");
	EXPECT_EQ(ResourceLoader::get_loader_count(), 1);
}

// The remap tables come from the project settings.
class ResourceLoaderRemapTest : public ResourceLoaderTest {
protected:
	// The remap loaders take no argument and work from the live settings object, so it must exist
	// before a test calls them.
	ProjectSettings *settings = nullptr;

	void SetUp() override {
		ResourceLoaderTest::SetUp();
		settings = memnew(ProjectSettings);
	}
	// Undone in the reverse order of SetUp. The remap tables are static and must be cleared here,
	// or the next test would have its paths redirected.
	void TearDown() override {
		ResourceLoader::clear_path_remaps();
		ResourceLoader::clear_translation_remaps();
		memdelete(settings);
		ResourceLoaderTest::TearDown();
	}
};

TEST_F(ResourceLoaderRemapTest, PathRemapRedirectsOnce) {
	// A flat list of pairs, each source followed by its target: first to second, then second to
	// third.
	PoolStringArray pairs;
	pairs.push_back("res://first.tst");
	pairs.push_back("res://second.tst");
	pairs.push_back("res://second.tst");
	pairs.push_back("res://third.tst");
	settings->set_setting("path_remap/remapped_paths", pairs);
	ResourceLoader::load_path_remaps();

	// The result is not looked up again: the second pair would lead on to third.tst, but a single
	// step is taken.
	EXPECT_EQ(ResourceLoader::_path_remap("res://first.tst"), "res://second.tst");
	RES res = ResourceLoader::load("res://first.tst");
	ASSERT_TRUE(res.is_valid());
	// Read from the redirected file, cached under the requested path.
	EXPECT_EQ(res->get_name(), "res://second.tst");
	EXPECT_EQ(res->get_path(), "res://first.tst");
}

TEST_F(ResourceLoaderRemapTest, OddPathRemapListIsRefused) {
	QuietReports quiet;
	PoolStringArray pairs;
	// One entry is a source without a target. An odd length refuses the whole list, so the path
	// below comes back unchanged.
	pairs.push_back("res://lonely.tst");
	settings->set_setting("path_remap/remapped_paths", pairs);
	ReportCapture capture;
	ResourceLoader::load_path_remaps();
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"rc & 1\" is true.");
	EXPECT_EQ(ResourceLoader::_path_remap("res://lonely.tst"), "res://lonely.tst");
}

TEST_F(ResourceLoaderRemapTest, TranslationRemapPicksExactThenNearLocale) {
	// The current locale is "en".
	struct Case {
		// Each entry is a path, a colon and a locale. The path has a colon of its own after "res",
		// so the split must be at the last one. An exact "en" wins wherever it stands; failing
		// that, the first entry of the same language does, as with en_GB before en_US. In the last
		// row the blanks around the path stay, while " en " still matches.
		std::vector<const char *> entries;
		const char *expected;
	} cases[] = {
		{ { "res://a_gb.tst:en_GB", "res://a_en.tst:en" }, "res://a_en.tst" },
		{ { "res://a_en.tst:en", "res://a_gb.tst:en_GB" }, "res://a_en.tst" },
		{ { "res://a_gb.tst:en_GB", "res://a_us.tst:en_US" }, "res://a_gb.tst" },
		{ { "res://a_de.tst:de", "no colon" }, "res://a.tst" },
		{ { " res://blank.tst : en " }, " res://blank.tst " },
	};
	for (const Case &c : cases) {
		Array entries;
		for (const char *entry : c.entries) {
			entries.push_back(entry);
		}
		Dictionary remaps;
		remaps["res://a.tst"] = entries;
		settings->set_setting("locale/translation_remaps", remaps);
		ResourceLoader::load_translation_remap_table();
		// Set to true for every row, even the one with only German and a malformed entry: being in
		// the table is enough, whether or not the path changes.
		bool remapped = false;
		EXPECT_EQ(ResourceLoader::_path_remap("res://a.tst", &remapped), c.expected);
		EXPECT_TRUE(remapped);
	}

	// Even without a matching entry the resource joins the remapped list.
	Array german;
	german.push_back("res://a_de.tst:de");
	Dictionary remaps;
	remaps["res://a.tst"] = german;
	settings->set_setting("locale/translation_remaps", remaps);
	ResourceLoader::load_translation_remap_table();
	RES res = ResourceLoader::load("res://a.tst");
	ASSERT_TRUE(res.is_valid());
	EXPECT_TRUE(res->is_translation_remapped());
	// The flag is set although the name shows that the original file was read.
	EXPECT_EQ(res->get_name(), "res://a.tst");
}

TEST_F(ResourceLoaderRemapTest, RemapFileRedirects) {
	QuietReports quiet;
	FileAccess::set_creator(FileAccess::ACCESS_FILESYSTEM, &FileAccessUnix::create_unix);
	char tmpl[] = "/tmp/orvik_remap_XXXXXX";
	ASSERT_NE(mkdtemp(tmpl), nullptr);
	const std::string dir = tmpl;
	auto write = [&](const char *p_name, const char *p_text) {
		std::ofstream out(dir + "/" + p_name, std::ios::trunc);
		out << p_text;
	};
	// The three files differ in where the path stands: first in its section in a, behind another
	// key in b, and without a value in c.
	write("a.tst.remap", "[remap]\n\npath=\"res://converted.tst\"\nother=1\n");
	write("b.tst.remap", "[remap]\nother=1\npath=\"res://converted.tst\"\n");
	write("c.tst.remap", "[remap]\n\npath=\n");
	const String base = String(dir.c_str()) + "/";

	EXPECT_EQ(ResourceLoader::_path_remap(base + "a.tst"), "res://converted.tst");
	// Reading ends at the first key other than path, so the path further down in b is not used and
	// the request stays as it was.
	EXPECT_EQ(ResourceLoader::_path_remap(base + "b.tst"), base + "b.tst");
	EXPECT_EQ(ResourceLoader::_path_remap(base + "missing.tst"), base + "missing.tst");
	{
		ReportCapture capture;
		// A broken file gives one report and no redirect; the load would go on with the path asked
		// for.
		EXPECT_EQ(ResourceLoader::_path_remap(base + "c.tst"), base + "c.tst");
		ASSERT_EQ(capture.count(), 1u);
		const std::string expected = "Parse error: " + dir + "/c.tst.remap:";
		EXPECT_EQ(capture.last().error.compare(0, expected.size(), expected), 0) << capture.last().error;
	}

	// A path the remap table redirects does not read its ".remap" file.
	PoolStringArray pairs;
	pairs.push_back(base + "a.tst");
	pairs.push_back(base + "b.tst");
	settings->set_setting("path_remap/remapped_paths", pairs);
	ResourceLoader::load_path_remaps();
	EXPECT_EQ(ResourceLoader::_path_remap(base + "a.tst"), base + "b.tst");

	const std::string command = "rm -rf '" + dir + "'";
	EXPECT_EQ(system(command.c_str()), 0);
}

} // namespace
