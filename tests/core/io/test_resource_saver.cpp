/*
 * Tests for the static saver table and for the way ResourceSaver::save walks it. Savers are tried
 * in table order; one that recognizes the resource and lists the path's extension gets the save,
 * and if it fails the next match is tried. The savers here write nothing: one records what it was
 * given and returns a chosen result, another has no save at all, and a third is driven by a
 * script. The table outlives a test, so whatever is added must be removed before the test ends.
 */
#include "core/io/resource_saver.h"

#include "core/class_db.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Recognizes every resource, writes nothing, and records what it was given.
class TestFormatSaver : public ResourceFormatSaver {
	OVCLASS(TestFormatSaver, ResourceFormatSaver);

public:
	String extension = "tres";
	// Returned by every save, so a test can make this saver fail at will.
	Error result = OK;
	int saves = 0;
	String saved_path;
	// Taken during the save, because a path changed for the call is put back before the caller
	// could look at it.
	String path_while_saving;

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) override {
		saves++;
		saved_path = p_path;
		path_while_saving = p_resource->get_path();
		return result;
	}
	bool recognize(const Ref<Resource> &p_resource) const override { return true; }
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override {
		p_extensions->push_back(extension);
	}
};

// Knows the extension but has no save of its own.
class SaverWithoutSave : public ResourceFormatSaver {
	OVCLASS(SaverWithoutSave, ResourceFormatSaver);

public:
	bool recognize(const Ref<Resource> &p_resource) const override { return true; }
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override {
		p_extensions->push_back("tres");
	}
};

class ResourceSaverTest : public testing::Test {
protected:
	// The savers TearDown has to remove, one element per table entry. A test that removes one of
	// them itself must erase it here as well.
	Vector<Ref<ResourceFormatSaver>> added;

	void add(const Ref<ResourceFormatSaver> &p_saver, bool p_front = false) {
		ResourceSaver::add_resource_format_saver(p_saver, p_front);
		added.push_back(p_saver);
	}
	void TearDown() override {
		for (int i = 0; i < added.size(); i++) {
			ResourceSaver::remove_resource_format_saver(added[i]);
		}
		// Catches entries that a test put into the table directly and did not take out.
		EXPECT_EQ(ResourceSaver::get_saver_count(), 0);
	}
};

TEST_F(ResourceSaverTest, TableOrderAndLimits) {
	QuietReports quiet;
	Ref<ResourceFormatSaver> a = memnew(ResourceFormatSaver);
	Ref<ResourceFormatSaver> b = memnew(ResourceFormatSaver);
	Ref<ResourceFormatSaver> c = memnew(ResourceFormatSaver);
	ResourceSaver::add_resource_format_saver(a);
	ResourceSaver::add_resource_format_saver(b);
	// The flag puts c in front, which gives c, a, b. Taking out a then leaves c, b with no gap.
	ResourceSaver::add_resource_format_saver(c, true);
	EXPECT_EQ(ResourceSaver::get_saver(0), c);
	EXPECT_EQ(ResourceSaver::get_saver(1), a);
	EXPECT_EQ(ResourceSaver::get_saver(2), b);
	ResourceSaver::remove_resource_format_saver(a);
	EXPECT_EQ(ResourceSaver::get_saver_count(), 2);
	EXPECT_EQ(ResourceSaver::get_saver(0), c);
	EXPECT_EQ(ResourceSaver::get_saver(1), b);

	ReportCapture capture;
	// a is no longer in the table, so the search reaches the end and reports that.
	ResourceSaver::remove_resource_format_saver(a);
	EXPECT_EQ(capture.last().error, "Condition \"i >= saver_count\" is true.");
	EXPECT_EQ(capture.last().file, "core/io/resource_saver");
	ResourceSaver::remove_resource_format_saver(Ref<ResourceFormatSaver>());
	EXPECT_EQ(capture.last().error, "Condition \"p_format_saver.is_null()\" is true.");
	ResourceSaver::remove_resource_format_saver(b);
	ResourceSaver::remove_resource_format_saver(c);

	// A saver registered twice stands twice; removing it once removes the
	// first entry.
	ResourceSaver::add_resource_format_saver(a);
	ResourceSaver::add_resource_format_saver(b);
	ResourceSaver::add_resource_format_saver(a);
	// The table holds a, b, a. Only the first entry goes, which leaves b, a and not a, b.
	ResourceSaver::remove_resource_format_saver(a);
	EXPECT_EQ(ResourceSaver::get_saver(0), b);
	EXPECT_EQ(ResourceSaver::get_saver(1), a);
	ResourceSaver::remove_resource_format_saver(a);
	ResourceSaver::remove_resource_format_saver(b);

	// Fills the table to its limit with one saver, so the b that follows must be refused and the
	// count must not grow.
	for (int i = 0; i < ResourceSaver::MAX_SAVERS; i++) {
		ResourceSaver::add_resource_format_saver(a);
	}
	ResourceSaver::add_resource_format_saver(b);
	EXPECT_EQ(capture.last().error, "Condition \"saver_count >= MAX_SAVERS\" is true.");
	EXPECT_EQ(ResourceSaver::get_saver_count(), ResourceSaver::MAX_SAVERS);
	for (int i = 0; i < ResourceSaver::MAX_SAVERS; i++) {
		// Takes out one entry per call, so it runs as often as the loop that filled the table.
		ResourceSaver::remove_resource_format_saver(a);
	}
}

TEST_F(ResourceSaverTest, ExtensionPicksTheSaverAndThePathIsPassedUnchanged) {
	Ref<TestFormatSaver> other = memnew(TestFormatSaver);
	other->extension = "bin";
	Ref<TestFormatSaver> text = memnew(TestFormatSaver);
	add(other);
	add(text);

	Ref<Resource> res = memnew(Resource);
	// The extension is compared without regard to case, yet the saver gets the path as it was
	// written. other stands first in the table but is passed over, since "bin" doesn't match.
	EXPECT_EQ(ResourceSaver::save("res://Scene.TRES", res), OK);
	EXPECT_EQ(other->saves, 0);
	EXPECT_EQ(text->saves, 1);
	EXPECT_EQ(text->saved_path, "res://Scene.TRES");

	// No saver takes "png", so none is called and the resource keeps its empty path.
	EXPECT_EQ(ResourceSaver::save("res://scene.png", res), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(text->saves, 1);
	EXPECT_EQ(res->get_path(), "");

	List<String> extensions;
	ResourceSaver::get_recognized_extensions(res, &extensions);
	ASSERT_EQ(extensions.size(), 2);
	// The extensions follow the order of the table.
	EXPECT_EQ(extensions.front()->get(), "bin");
	EXPECT_EQ(extensions.back()->get(), "tres");
}

TEST_F(ResourceSaverTest, ChangePathHoldsOnlyWhileSaving) {
	Ref<TestFormatSaver> saver = memnew(TestFormatSaver);
	add(saver);
	Ref<Resource> res = memnew(Resource);
	res->set_path("res://old.tres");

	// Runs once with success and once with failure, because the old path must come back in both
	// cases.
	for (Error result : { OK, ERR_CANT_CREATE }) {
		saver->result = result;
		EXPECT_EQ(ResourceSaver::save("res://new.tres", res, ResourceSaver::FLAG_CHANGE_PATH), result);
		EXPECT_EQ(saver->path_while_saving, "res://new.tres");
		EXPECT_EQ(res->get_path(), "res://old.tres");
	}
	saver->result = OK;
	// Without the flag the saver sees the resource's own path, whatever the target is.
	ResourceSaver::save("res://new.tres", res);
	EXPECT_EQ(saver->path_while_saving, "res://old.tres");
	res->set_path("");
}

TEST_F(ResourceSaverTest, FailingSaversPassOnAndTheLastErrorIsReturned) {
	Ref<SaverWithoutSave> without_save = memnew(SaverWithoutSave);
	Ref<TestFormatSaver> failing = memnew(TestFormatSaver);
	failing->result = ERR_FILE_CANT_WRITE;
	add(without_save);
	add(failing);
	Ref<Resource> res = memnew(Resource);
	// The first saver gives ERR_METHOD_NOT_FOUND and the second ERR_FILE_CANT_WRITE; the later one
	// is returned.
	EXPECT_EQ(ResourceSaver::save("res://a.tres", res), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(failing->saves, 1);

	ResourceSaver::remove_resource_format_saver(failing);
	// Without this, TearDown would try to remove the saver a second time.
	added.erase(failing);
	EXPECT_EQ(ResourceSaver::save("res://a.tres", res), ERR_METHOD_NOT_FOUND);

	Ref<TestFormatSaver> working = memnew(TestFormatSaver);
	add(working);
	// The first saver still fails, but a later success ends the search and its OK replaces the
	// earlier error.
	EXPECT_EQ(ResourceSaver::save("res://a.tres", res), OK);
	EXPECT_EQ(working->saves, 1);
}

TEST_F(ResourceSaverTest, ScriptDefinedOperations) {
	Ref<ResourceFormatSaver> scripted = memnew(ResourceFormatSaver);
	FixedScriptInstance *script = memnew(FixedScriptInstance);
	PoolStringArray extensions;
	extensions.push_back("cfg");
	script->answers["get_recognized_extensions"] = extensions;
	// A number stands in for a bool here: 1 counts as recognized.
	script->answers["recognize"] = 1;
	script->answers["save"] = int64_t(ERR_BUSY);
	scripted->set_script_instance(script);
	add(scripted);

	Ref<Resource> res = memnew(Resource);
	// The script's number comes back as the error code of the save. The flags value is there only
	// to be found again below.
	EXPECT_EQ(ResourceSaver::save("res://a.cfg", res, 32), ERR_BUSY);
	EXPECT_EQ(script->last_method, "save");
	// The script gets the path, the resource and the flags, in that order.
	ASSERT_EQ(script->last_args.size(), 3);
	EXPECT_EQ(String(script->last_args[0]), "res://a.cfg");
	EXPECT_EQ(int(script->last_args[2]), 32);
}

} // namespace
