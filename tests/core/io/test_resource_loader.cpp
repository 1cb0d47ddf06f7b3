#include "core/io/resource_loader.h"

#include "core/class_db.h"
#include "core/os/thread.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Reads "tst" files out of thin air: every load makes a new resource named
// after the path. Paths holding "broken" fail; paths holding "nested" load
// their own path again while loading.
class TestFormatLoader : public ResourceFormatLoader {
	OVCLASS(TestFormatLoader, ResourceFormatLoader);

public:
	int loads = 0;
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
	bool exists(const String &p_path) const override { return p_path.find("missing") == -1; }
};

class ResourceLoaderTest : public testing::Test {
protected:
	Ref<TestFormatLoader> loader;

	void SetUp() override {
		ClassDB::register_class<Resource>();
		ClassDB::register_class<ResourceFormatLoader>();
		ClassDB::register_virtual_class<ResourceInteractiveLoader>();
		ClassDB::register_class<ResourceInteractiveLoaderDefault>();
		loader = Ref<TestFormatLoader>(memnew(TestFormatLoader));
		ResourceLoader::add_resource_format_loader(loader);
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(loader);
		EXPECT_EQ(ResourceLoader::get_loader_count(), 0);
	}
};

TEST_F(ResourceLoaderTest, SecondLoadComesFromTheCache) {
	Error err = FAILED;
	RES first = ResourceLoader::load("res://cached.tst", "", false, &err);
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(first->get_path(), "res://cached.tst");

	err = FAILED;
	// The type hint does not matter for a cached resource.
	RES second = ResourceLoader::load("res://cached.tst", "Texture", false, &err);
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
	RES fresh = ResourceLoader::load("res://nocache.tst", "", true);
	RES fresh_again = ResourceLoader::load("res://nocache.tst", "", true);
	ASSERT_TRUE(fresh.is_valid());
	EXPECT_NE(fresh, cached);
	EXPECT_NE(fresh, fresh_again);
	EXPECT_EQ(fresh->get_path(), "");
	EXPECT_EQ(ResourceCache::get("res://nocache.tst"), cached.ptr());
}

TEST_F(ResourceLoaderTest, NestedLoadOfTheSamePathIsRefused) {
	QuietReports quiet;
	RES res = ResourceLoader::load("res://nested.tst");
	ASSERT_TRUE(res.is_valid());
	EXPECT_TRUE(loader->nested_result.is_null());
	EXPECT_EQ(loader->nested_report, "Condition \"!success\" is true. Returned: RES()");
	// The outer load still finished and a later load works.
	EXPECT_EQ(ResourceLoader::load("res://nested.tst"), res);
}

TEST_F(ResourceLoaderTest, FailuresReportAndSetTheError) {
	QuietReports quiet;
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
	ResourceLoader::add_resource_format_loader(c, true);
	ASSERT_EQ(ResourceLoader::get_loader_count(), 4);
	EXPECT_EQ(ResourceLoader::get_loader(0), c);
	EXPECT_EQ(ResourceLoader::get_loader(1), loader);
	EXPECT_EQ(ResourceLoader::get_loader(2), a);
	EXPECT_EQ(ResourceLoader::get_loader(3), b);

	ResourceLoader::remove_resource_format_loader(a);
	EXPECT_EQ(ResourceLoader::get_loader(2), b);
	ResourceLoader::remove_resource_format_loader(b);
	ResourceLoader::remove_resource_format_loader(c);

	ReportCapture capture;
	ResourceLoader::remove_resource_format_loader(a);
	EXPECT_EQ(capture.last().error, "Condition \"i >= loader_count\" is true.");
	ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader>());
	EXPECT_EQ(capture.last().error, "Condition \"p_format_loader.is_null()\" is true.");

	// The same loader may stand many times; the 65th entry is refused.
	for (int i = 1; i < ResourceLoader::MAX_LOADERS; i++) {
		ResourceLoader::add_resource_format_loader(a);
	}
	EXPECT_EQ(ResourceLoader::get_loader_count(), ResourceLoader::MAX_LOADERS);
	ResourceLoader::add_resource_format_loader(b);
	EXPECT_EQ(capture.last().error, "Condition \"loader_count >= MAX_LOADERS\" is true.");
	EXPECT_EQ(ResourceLoader::get_loader_count(), ResourceLoader::MAX_LOADERS);
	for (int i = 1; i < ResourceLoader::MAX_LOADERS; i++) {
		ResourceLoader::remove_resource_format_loader(a);
	}
	EXPECT_EQ(ResourceLoader::get_loader_count(), 1);
}

TEST_F(ResourceLoaderTest, StepwiseLoadOfACachedPathHoldsTheInProgressEntry) {
	QuietReports quiet;
	RES res = ResourceLoader::load("res://stepwise.tst");
	Ref<ResourceInteractiveLoader> step = ResourceLoader::load_interactive("res://stepwise.tst");
	ASSERT_TRUE(step.is_valid());
	EXPECT_EQ(step->get_stage(), 1);
	EXPECT_EQ(step->get_stage_count(), 1);
	EXPECT_EQ(step->wait(), ERR_FILE_EOF);
	EXPECT_EQ(step->get_stage(), 1);
	EXPECT_EQ(step->get_resource(), res);

	{
		ReportCapture capture;
		EXPECT_TRUE(ResourceLoader::load("res://stepwise.tst").is_null());
		EXPECT_EQ(capture.last().error, "Condition \"!success\" is true. Returned: RES()");
	}
	{
		ReportCapture capture;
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
	EXPECT_TRUE(ResourceLoader::exists("res://missing_but_cached.tst"));
	EXPECT_FALSE(ResourceLoader::exists("res://missing_elsewhere.tst"));
	EXPECT_TRUE(ResourceLoader::exists("res://there.tst"));
	EXPECT_FALSE(ResourceLoader::exists("res://there.xyz"));

	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type("", &extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "tst");
}

TEST_F(ResourceLoaderTest, ScriptDefinedOperations) {
	Ref<ResourceFormatLoader> scripted = memnew(ResourceFormatLoader);
	FixedScriptInstance *script = new FixedScriptInstance;
	PoolStringArray extensions;
	extensions.push_back("TRES");
	script->answers["get_recognized_extensions"] = extensions;
	script->answers["handles_type"] = true;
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
	EXPECT_EQ(script->last_args.size(), 2);

	Ref<Resource> made = memnew(Resource);
	script->answers["load"] = made;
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

} // namespace
