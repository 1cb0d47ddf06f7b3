/*
 * Exercises the Resource class: its path cache, duplication, scene-local copies, owner and signal
 * notices, reloading and the exit listing. Two helper classes make the effects visible, one by
 * exposing sub-resources and an array as properties and counting path hooks, the other by counting
 * change calls. ResourceCache is shared by the whole process, so tests give up their paths before
 * they end; the last test relies on this, as it expects only its own resource in the cache.
 */
#include "core/resource.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"
#include "core/os/os.h"
#include "core/print_string.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A resource with a shared sub-resource, one that is always copied, and a
// container.
class ResTestHolder : public Resource {
	OVCLASS(ResTestHolder, Resource);

public:
	Ref<Resource> sub;
	Ref<Resource> always_copied;
	Array items;
	// Counts runs of the path hook, which shows whether set_path really changed something or
	// returned early or refused.
	int path_changes = 0;

	void set_sub(const Ref<Resource> &p_sub) { sub = p_sub; }
	Ref<Resource> get_sub() const { return sub; }
	void set_always_copied(const Ref<Resource> &p_sub) { always_copied = p_sub; }
	Ref<Resource> get_always_copied() const { return always_copied; }
	void set_items(const Array &p_items) { items = p_items; }
	Array get_items() const { return items; }

	void on_path_changed() override { path_changes++; }

	static void register_bindings() {
		ClassDB::bind_native_method("set_sub", &ResTestHolder::set_sub);
		ClassDB::bind_native_method("get_sub", &ResTestHolder::get_sub);
		ClassDB::bind_native_method("set_always_copied", &ResTestHolder::set_always_copied);
		ClassDB::bind_native_method("get_always_copied", &ResTestHolder::get_always_copied);
		ClassDB::bind_native_method("set_items", &ResTestHolder::set_items);
		ClassDB::bind_native_method("get_items", &ResTestHolder::get_items);
		ClassDB::add_property("ResTestHolder", PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
		// The extra usage flag is the only difference from sub: it makes duplicate copy this
		// sub-resource even when a shallow copy is asked for.
		ClassDB::add_property("ResTestHolder", PropertyInfo(Variant::OBJECT, "always_copied", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_DUPLICATE_SUBRESOURCE), "set_always_copied", "get_always_copied");
		ClassDB::add_property("ResTestHolder", PropertyInfo(Variant::ARRAY, "items"), "set_items", "get_items");
	}
};

// An owner that counts the change calls it gets.
class ResTestOwner : public Object {
	OVCLASS(ResTestOwner, Object);

public:
	int changes = 0;
	// Reached by name through notify_change_to_owners, while on_changed is connected to the
	// signal. Both raise one counter, so a test should use just one of the two routes.
	void resource_changed(const Ref<Resource> &p_res) { changes++; }
	void on_changed() { changes++; }

	static void register_bindings() {
		ClassDB::bind_native_method("resource_changed", &ResTestOwner::resource_changed);
		ClassDB::bind_native_method("on_changed", &ResTestOwner::on_changed);
	}
};

class ResourceTest : public testing::Test {
protected:
	void SetUp() override {
		// The base class is registered ahead of the class derived from it. This runs before each
		// test, so registration is repeated.
		ClassDB::register_class<Resource>();
		ClassDB::register_class<ResTestHolder>();
		ClassDB::register_class<ResTestOwner>();
	}
};

TEST_F(ResourceTest, PathEntersAndLeavesTheCache) {
	Ref<ResTestHolder> res = memnew(ResTestHolder);
	res->set_path("res://cache_a.res");
	EXPECT_TRUE(ResourceCache::has("res://cache_a.res"));
	EXPECT_EQ(ResourceCache::get("res://cache_a.res"), res.ptr());
	EXPECT_EQ(res->path_changes, 1);

	// The same path again changes nothing and runs no hook.
	res->set_path("res://cache_a.res");
	EXPECT_EQ(res->path_changes, 1);

	res->set_path("res://cache_b.res");
	EXPECT_FALSE(ResourceCache::has("res://cache_a.res"));
	EXPECT_TRUE(ResourceCache::has("res://cache_b.res"));

	res->set_path("");
	EXPECT_FALSE(ResourceCache::has("res://cache_b.res"));
	// Three real changes: to cache_a, to cache_b and to the empty path. Clearing the path runs the
	// hook as well, but the repeated cache_a did not.
	EXPECT_EQ(res->path_changes, 3);

	res->set_path("res://cache_c.res");
	// Read while the resource is still cached. Dropping the last holder destroys it, and its entry
	// must go too, or the cache would keep a pointer to freed memory.
	const int before = ResourceCache::cached_count();
	res.unref();
	EXPECT_EQ(ResourceCache::get("res://cache_c.res"), nullptr);
	EXPECT_EQ(ResourceCache::cached_count(), before - 1);
}

TEST_F(ResourceTest, TwoResourcesOnePath) {
	QuietReports quiet;
	Ref<Resource> first = memnew(Resource);
	// The name is there so that the takeover below can be seen to clear it.
	first->set_name("first");
	first->set_path("res://shared_path.res");

	Ref<ResTestHolder> second = memnew(ResTestHolder);
	// Gives the second resource a path to lose: the old entry is removed before the conflict is
	// noticed, and the refusal does not bring it back.
	second->set_path("res://other_path.res");
	{
		ReportCapture capture;
		second->set_path("res://shared_path.res");
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Condition \"exists\" is true.");
		EXPECT_EQ(capture.last().function, "set_path");
		EXPECT_EQ(capture.last().file, "core/resource");
	}
	// The refused resource lost its old path and ran no hook.
	EXPECT_EQ(second->get_path(), "");
	// The 1 comes from setting other_path; the refused call added nothing.
	EXPECT_EQ(second->path_changes, 1);
	EXPECT_FALSE(ResourceCache::has("res://other_path.res"));
	EXPECT_EQ(ResourceCache::get("res://shared_path.res"), first.ptr());

	// With the second argument true, the existing entry passes to the new resource. The former
	// holder loses its name but not its path.
	second->set_path("res://shared_path.res", true);
	EXPECT_EQ(ResourceCache::get("res://shared_path.res"), second.ptr());
	EXPECT_EQ(first->get_name(), "");
	EXPECT_EQ(first->get_path(), "res://shared_path.res");

	// The former holder still carries the path: its death erases the entry.
	first.unref();
	EXPECT_FALSE(ResourceCache::has("res://shared_path.res"));
	second->set_path("");
}

TEST_F(ResourceTest, DuplicateSharesOrCopiesSubresources) {
	Ref<ResTestHolder> source = memnew(ResTestHolder);
	source->set_name("source");
	source->set_local_to_scene(true);
	// The copy must not inherit this path, since two resources can't share one cache entry.
	source->set_path("res://dup_source.res");
	source->sub = Ref<Resource>(memnew(Resource));
	Array inner;
	// The inner array shows how deep a copy goes: its id stays the same in a shallow copy and
	// differs in a deep one.
	inner.push_back(1);
	source->items.push_back(inner);

	Ref<ResTestHolder> shallow = source->duplicate(false);
	ASSERT_TRUE(shallow.is_valid());
	EXPECT_EQ(shallow->get_path(), "");
	EXPECT_EQ(shallow->get_name(), "source");
	EXPECT_TRUE(shallow->is_local_to_scene());
	EXPECT_EQ(shallow->sub, source->sub);
	// The flag for copying has no effect on an empty property.
	EXPECT_TRUE(shallow->always_copied.is_null());
	// The array is a copy; its inner array is shared when not deep.
	EXPECT_NE(shallow->items.id(), source->items.id());
	EXPECT_EQ(Array(shallow->items[0]).id(), inner.id());

	Ref<ResTestHolder> deep = source->duplicate(true);
	ASSERT_TRUE(deep.is_valid());
	ASSERT_TRUE(deep->sub.is_valid());
	EXPECT_NE(deep->sub, source->sub);
	EXPECT_NE(Array(deep->items[0]).id(), inner.id());

	// Now both properties are set, so one shallow duplicate shows the two rules side by side: the
	// flagged sub-resource is copied and the plain one shared.
	source->always_copied = Ref<Resource>(memnew(Resource));
	Ref<ResTestHolder> flagged = source->duplicate(false);
	ASSERT_TRUE(flagged->always_copied.is_valid());
	EXPECT_NE(flagged->always_copied, source->always_copied);
	EXPECT_EQ(flagged->sub, source->sub);
}

TEST_F(ResourceTest, DuplicateForLocalSceneCopiesEachSubresourceOnce) {
	Ref<ResTestHolder> source = memnew(ResTestHolder);
	Ref<Resource> local = memnew(Resource);
	local->set_local_to_scene(true);
	source->sub = local;
	// Both properties point to one sub-resource. The first visit copies it and records the copy in
	// the map; the second finds it there, so the new holder keeps one shared copy and the map has
	// a single entry.
	source->always_copied = local;

	Object scene;
	ResourceRemapMap remap;
	Ref<ResTestHolder> copy = source->duplicate_for_local_scene(&scene, remap);
	ASSERT_TRUE(copy.is_valid());
	EXPECT_EQ(copy->get_local_scene(), &scene);
	ASSERT_TRUE(copy->sub.is_valid());
	EXPECT_NE(copy->sub, local);
	EXPECT_EQ(copy->sub, copy->always_copied);
	EXPECT_EQ(copy->sub->get_local_scene(), &scene);
	EXPECT_EQ(remap.size(), 1);

	// A sub-resource not marked local to scene stays shared.
	Ref<Resource> shared = memnew(Resource);
	source->sub = shared;
	// Each duplication starts with an empty map, as entries from the first would hand out its
	// copies again.
	ResourceRemapMap second_remap;
	Ref<ResTestHolder> second = source->duplicate_for_local_scene(&scene, second_remap);
	EXPECT_EQ(second->sub, shared);

	ResourceRemapMap assign_remap;
	// Works in place and copies nothing, so the map leads from local to itself. By now sub holds
	// the unmarked resource, which is not recorded; local is reached through always_copied.
	source->assign_local_scene(&scene, assign_remap);
	EXPECT_EQ(source->get_local_scene(), &scene);
	EXPECT_EQ(local->get_local_scene(), &scene);
	ASSERT_EQ(assign_remap.size(), 1);
	EXPECT_EQ(assign_remap[local], local);
}

TEST_F(ResourceTest, NotifyChangeSkipsDeletedOwners) {
	QuietReports quiet;
	Ref<Resource> res = memnew(Resource);
	ResTestOwner *gone = memnew(ResTestOwner);
	ResTestOwner *alive = memnew(ResTestOwner);
	res->add_owner(gone);
	res->add_owner(alive);
	// Adding the same owner twice has no further effect: the first notice raises its counter to 1,
	// not 2.
	res->add_owner(alive);
	// Deleted without being removed as an owner, so the notice has to look each owner up and step
	// over the one that is gone.
	memdelete(gone);

	ReportCapture capture;
	res->notify_change_to_owners();
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!obj\" is true. Continuing.");
	EXPECT_EQ(capture.last().function, "notify_change_to_owners");
	EXPECT_EQ(alive->changes, 1);

	res->notify_change_to_owners();
	// The dead owner is not dropped from the list after the first report, so a second notice
	// reports it again while the living owner is still reached.
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(alive->changes, 2);

	// Destroying a resource that still has owners warns and goes on.
	res.unref();
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.last().error, "Resource is still owned.");
	EXPECT_EQ(capture.last().kind, ERROR_KIND_WARNING);
	memdelete(alive);
}

TEST_F(ResourceTest, EmitChangedReachesConnections) {
	Ref<Resource> res = memnew(Resource);
	ResTestOwner *listener = memnew(ResTestOwner);
	ASSERT_EQ(res->connect("changed", listener, "on_changed"), OK);
	res->emit_changed();
	// The call by name takes the same path as the direct one, which makes two signals in all.
	res->call("emit_changed");
	EXPECT_EQ(listener->changes, 2);
	memdelete(listener);
}

TEST_F(ResourceTest, TranslationRemappedMembership) {
	Ref<Resource> res = memnew(Resource);
	EXPECT_FALSE(res->is_translation_remapped());
	res->mark_translation_remapped(true);
	// Marking is a membership, not a count: after two marks, a single unmark is enough to take the
	// resource off the list.
	res->mark_translation_remapped(true);
	EXPECT_TRUE(res->is_translation_remapped());
	res->mark_translation_remapped(false);
	EXPECT_FALSE(res->is_translation_remapped());
	// A member that dies leaves the list.
	res->mark_translation_remapped(true);
	res.unref();
}

TEST_F(ResourceTest, ReloadWithoutOwnFileDoesNothing) {
	Ref<ResTestHolder> res = memnew(ResTestHolder);
	res->set_name("kept");
	// A path with :: names a part inside outer.res, so there is no file of its own to load again
	// and the name must survive.
	res->set_path("res://outer.res::3");
	res->reload_from_path();
	EXPECT_EQ(res->get_name(), "kept");
	res->set_path("");
}

TEST_F(ResourceTest, ScriptInterface) {
	Ref<Resource> res = memnew(Resource);
	Object *obj = res.ptr();
	obj->call("set_name", "named");
	EXPECT_EQ(String(obj->call("get_name")), "named");
	obj->set("resource_local_to_scene", true);
	EXPECT_TRUE(res->is_local_to_scene());
	obj->call("take_over_path", "res://script_iface.res");
	EXPECT_EQ(String(obj->get("resource_path")), "res://script_iface.res");

	List<PropertyInfo> properties;
	res->get_property_list(&properties);
	bool saw_category = false;
	for (const List<PropertyInfo>::Element *e = properties.front(); e; e = e->next()) {
		// Category entries in the list are headings named after a class, so both the name and the
		// usage have to match.
		if (e->get().name == "Resource" && e->get().usage == PROPERTY_USAGE_CATEGORY) {
			saw_category = true;
		}
		if (e->get().name == "resource_path") {
			// The usage must be exactly the editor flag: the path is shown there but not stored as
			// a property with the resource.
			EXPECT_EQ(e->get().usage, uint32_t(PROPERTY_USAGE_EDITOR));
		}
	}
	EXPECT_TRUE(saw_category);
	EXPECT_TRUE(ClassDB::has_signal("Resource", "changed"));
	// Called without an argument, so the bound method has to supply its default for the
	// sub-resource choice.
	Ref<Resource> copy = obj->call("duplicate");
	EXPECT_TRUE(copy.is_valid());
	res->set_path("");
}

TEST_F(ResourceTest, ClearAtExitReportsAndListsInVerbose) {
	QuietReports quiet;
	Ref<ResTestHolder> res = memnew(ResTestHolder);
	res->set_path("res://left_behind.res");

	struct Lines {
		std::vector<std::string> lines;
		// The handler takes a plain function pointer, so the list of lines travels through the
		// user data pointer.
		static void print(void *p_self, const String &p_text, bool) {
			static_cast<Lines *>(p_self)->lines.push_back(p_text.encode_utf8().char_ptr());
		}
	} lines;
	PrintHandlerRecord handler;
	handler.printfunc = &Lines::print;
	handler.userdata = &lines;
	add_print_handler(&handler);
	// Kept so that the setting, which is shared by the process, can be restored after the listing.
	const bool verbose = OS::get_singleton()->is_stdout_verbose();
	OS::get_singleton()->set_stdout_verbose(true);

	// Only this test's resource may be cached for the listing to be exact.
	List<Ref<Resource>> cached;
	ResourceCache::list_cached(&cached);
	ASSERT_EQ(cached.size(), 1);
	// The list holds counted references. They are released here so that it adds no holder to the
	// resource during the clear.
	cached.clear();

	ReportCapture capture;
	ResourceCache::clear();
	// Both global changes are undone ahead of the assertions below, which may return early and
	// would leave the handler pointing at a local that no longer exists.
	OS::get_singleton()->set_stdout_verbose(verbose);
	remove_print_handler(&handler);

	// The whole cache gives one report; the single resources go to the print handler, one line
	// each with path and class.
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Resources still in use at exit (run with --verbose for details).");
	ASSERT_EQ(lines.lines.size(), 1u);
	EXPECT_EQ(lines.lines[0], "Resource still in use: res://left_behind.res (ResTestHolder)");
	EXPECT_EQ(ResourceCache::cached_count(), 0);
	// The resource's own erase later finds nothing, which is harmless.
	res.unref();
}

} // namespace
