/*
 * Checks object identity and lifetime: ids, registry lookups, class names along an inheritance
 * chain, notification order, vetoed deletion and registry cleanup. The chain's handlers append to
 * the shared notification_log, so a test clears it before the step it measures. Ids come from one
 * process-wide sequence, so expectations are relative to an earlier id, except in the death test,
 * which needs a fresh run.
 */
#include "core/object.h"

#include "core/class_db.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Entries read "level:code": "leaf:1" means the leaf's handler received code 1.
std::vector<std::string> notification_log;

class ChainBase : public Object {
	OVCLASS(ChainBase, Object);

protected:
	void _notification(int p_what) { notification_log.push_back("base:" + std::to_string(p_what)); }
};

// Declares no handler of its own: its level must be skipped, not run twice.
class ChainMiddle : public ChainBase {
	OVCLASS(ChainMiddle, ChainBase);
};

class ChainLeaf : public ChainMiddle {
	OVCLASS(ChainLeaf, ChainMiddle);

public:
	bool veto_deletion = false;

protected:
	void _notification(int p_what) {
		notification_log.push_back("leaf:" + std::to_string(p_what));
		// The veto has to be given from inside the predelete notification, before delete_object
		// goes on to free the object.
		if (p_what == NOTIFICATION_PREDELETE && veto_deletion) {
			cancel_delete();
		}
	}
};

TEST(ObjectTest, IdsGrowByOneAndVanishWithTheObject) {
	Object *first = memnew(Object);
	Object *second = memnew(Object);
	const ObjectID first_id = first->get_instance_id();
	const ObjectID second_id = second->get_instance_id();
	EXPECT_EQ(second_id, first_id + 1);
	EXPECT_EQ(ObjectDB::get_instance(first_id), first);
	EXPECT_TRUE(ObjectDB::instance_validate(first));

	memdelete(first);
	EXPECT_EQ(ObjectDB::get_instance(first_id), nullptr);
	// first is dangling by now, so validation has to work from the pointer's value without reading
	// the object.
	EXPECT_FALSE(ObjectDB::instance_validate(first));
	EXPECT_EQ(ObjectDB::get_instance(second_id), second);

	// A new object never takes an old id.
	Object *third = memnew(Object);
	// If first had id 10, second is 11 and third 12, although 10 was freed before third was made.
	EXPECT_EQ(third->get_instance_id(), second_id + 1);
	memdelete(second);
	memdelete(third);
	EXPECT_EQ(ObjectDB::get_instance(0), nullptr);
}

void expect_first_id_is_two() {
	Object *object = memnew(Object);
	const bool first_is_two = object->get_instance_id() == 2;
	memdelete(object);
	// The first object registered Object's binders: release them as core
	// teardown would.
	ClassDB::cleanup();
	// std::exit does not unwind this frame, so the object and the class database are released
	// before it. The exit code carries the result to the parent process.
	std::exit(first_is_two ? 0 : 1);
}

TEST(ObjectDeathTest, FirstObjectOfARunGetsIdTwo) {
	// The death-test child is a fresh run of the executable.
	EXPECT_EXIT(expect_first_id_is_two(), testing::ExitedWithCode(0), "");
}

TEST(ObjectTest, ClassIdentityAlongTheChain) {
	ChainLeaf *leaf = memnew(ChainLeaf);
	EXPECT_EQ(leaf->get_class(), String("ChainLeaf"));
	EXPECT_EQ(leaf->get_class_name(), StringName("ChainLeaf"));
	for (const char *name : { "ChainLeaf", "ChainMiddle", "ChainBase", "Object" }) {
		EXPECT_TRUE(leaf->is_class(name)) << name;
	}
	// Near misses: a prefix, wrong case, one extra letter and an empty name catch a loose
	// comparison.
	for (const char *name : { "Chain", "object", "ChainLeafX", "" }) {
		EXPECT_FALSE(leaf->is_class(name)) << name;
	}
	EXPECT_NE(object_cast<ChainMiddle>(leaf), nullptr);
	Object *plain = memnew(Object);
	EXPECT_EQ(object_cast<ChainBase>(plain), nullptr);
	EXPECT_EQ(object_cast<ChainBase>(static_cast<Object *>(nullptr)), nullptr);
	EXPECT_EQ(plain->get_class_name(), StringName("Object"));
	memdelete(plain);
	memdelete(leaf);
}

TEST(ObjectTest, NotificationsRunBaseFirstOrReversed) {
	notification_log.clear();
	ChainLeaf *leaf = memnew(ChainLeaf);
	// Code 0 is sent once construction is complete, so the leaf's handler is reached too.
	// ChainMiddle adds no entry.
	EXPECT_EQ(notification_log, (std::vector<std::string>{ "base:0", "leaf:0" }));

	notification_log.clear();
	leaf->notification(42);
	leaf->notification(43, true);
	EXPECT_EQ(notification_log, (std::vector<std::string>{ "base:42", "leaf:42", "leaf:43", "base:43" }));

	notification_log.clear();
	memdelete(leaf);
	// Code 1, predelete, runs derived level first, the reverse of code 0.
	EXPECT_EQ(notification_log, (std::vector<std::string>{ "leaf:1", "base:1" }));
}

TEST(ObjectTest, PredeleteHandlerVetoesDeletion) {
	ChainLeaf *leaf = memnew(ChainLeaf);
	const ObjectID id = leaf->get_instance_id();
	leaf->veto_deletion = true;
	delete_object(leaf);
	// Later lines dereference leaf, so the test must stop here if the veto failed.
	ASSERT_EQ(ObjectDB::get_instance(id), leaf);
	// A vetoed deletion keeps the cached class name.
	EXPECT_EQ(leaf->get_class_name(), StringName("ChainLeaf"));

	leaf->veto_deletion = false;
	delete_object(leaf);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(ObjectTest, TextFormNamesClassAndId) {
	ChainBase *object = memnew(ChainBase);
	const String expected = "[ChainBase:" + String::from_uint(object->get_instance_id()) + "]";
	EXPECT_EQ(object->to_string(), expected);
	memdelete(object);
}

TEST(ObjectTest, CleanupWarnsOnceAndEmptiesTheRegistry) {
	Object *leaked = memnew(Object);
	const ObjectID id = leaked->get_instance_id();
	{
		QuietReports quiet;
		ReportCapture capture;
		ObjectDB::cleanup();
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "ObjectDB instances leaked at exit (run with --verbose for details).");
		EXPECT_EQ(capture.last().function, "cleanup");
		EXPECT_EQ(capture.last().file, "core/object.cpp");
		EXPECT_EQ(capture.last().kind, ERROR_KIND_WARNING);
	}
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	// Cleanup empties the registry without freeing the object, so the memdelete below is still
	// owed.
	EXPECT_FALSE(ObjectDB::instance_validate(leaked));
	EXPECT_EQ(ObjectDB::get_object_count(), 0);

	// Nothing left: no report at all.
	{
		ReportCapture capture;
		ObjectDB::cleanup();
		EXPECT_EQ(capture.count(), 0u);
	}
	// Destroying an object the registry no longer holds changes nothing.
	memdelete(leaked);
	EXPECT_EQ(ObjectDB::get_object_count(), 0);
}

TEST(ObjectTest, RegistryIsSafeAcrossThreads) {
	constexpr int THREADS = 4;
	constexpr int OBJECTS = 500;
	std::vector<ObjectID> ids[THREADS];
	bool lookups_ok[THREADS] = {};
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		// t is captured by value because the loop changes it while threads run. Each thread writes
		// its own slots of ids and lookups_ok, so these need no lock, and they are read after the
		// joins.
		threads.emplace_back([&, t]() {
			bool ok = true;
			for (int i = 0; i < OBJECTS; i++) {
				Object *object = memnew(Object);
				const ObjectID id = object->get_instance_id();
				ids[t].push_back(id);
				ok = ok && ObjectDB::get_instance(id) == object && ObjectDB::instance_validate(object);
				memdelete(object);
				// Looked up by id, not by pointer: another thread may already have an object at
				// the freed address.
				ok = ok && ObjectDB::get_instance(id) == nullptr;
			}
			lookups_ok[t] = ok;
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	std::set<ObjectID> unique;
	for (int t = 0; t < THREADS; t++) {
		EXPECT_TRUE(lookups_ok[t]) << t;
		unique.insert(ids[t].begin(), ids[t].end());
	}
	// 4 threads times 500 objects give 2000 ids; one id handed out twice would shrink the set.
	EXPECT_EQ(unique.size(), size_t(THREADS * OBJECTS));
}

} // namespace
