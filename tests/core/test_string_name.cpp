#include "core/string_name.h"

#include "core/core_string_names.h"
#include "core/io/logger.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/variant.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(StringName, SameTextFromBytesAndFromStringSharesOneRecord) {
	uint64_t before = Memory::get_allocation_count();
	{
		StringName from_bytes("q7z");
		StringName from_string(String("q7z"));
		EXPECT_EQ(from_bytes, from_string);
		EXPECT_FALSE(from_bytes.empty());
		EXPECT_EQ(from_bytes.hash(), String("q7z").hash());
		EXPECT_TRUE(from_bytes == "q7z");
		EXPECT_TRUE(from_bytes == String("q7z"));
		EXPECT_TRUE(from_bytes != "q7y");
		EXPECT_EQ(String(from_string), String("q7z"));
		EXPECT_GT(Memory::get_allocation_count(), before);
	}
	// The last release freed the record and its text.
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

TEST(StringName, EmptyInputsGiveTheEmptyName) {
	const StringName names[] = { StringName(), StringName(static_cast<const char *>(nullptr)), StringName(""), StringName(String()) };
	for (const StringName &name : names) {
		EXPECT_TRUE(name.empty());
		EXPECT_EQ(name.hash(), 0u);
		EXPECT_TRUE(name == "");
		EXPECT_TRUE(name == static_cast<const char *>(nullptr));
		EXPECT_TRUE(name == String());
		EXPECT_FALSE(name == "a");
		EXPECT_EQ(String(name), String());
		EXPECT_EQ(name, StringName());
	}
	ReportCapture capture;
	StringName name;
	name.unref();
	EXPECT_EQ(capture.count(), 0u);
}

TEST(StringName, StaticTextIsKeptWithoutACopyAndShared) {
	static const char text[] = "static_name_kept";
	uint64_t before = Memory::get_allocation_count();
	StringName from_static(StringName::StaticText{ text });
	// Only the record is allocated, no copy of the text.
	EXPECT_EQ(Memory::get_allocation_count(), before + 1);
	StringName from_bytes("static_name_kept");
	EXPECT_EQ(Memory::get_allocation_count(), before + 1);
	EXPECT_EQ(from_static, from_bytes);
	EXPECT_TRUE(from_static == String("static_name_kept"));
	EXPECT_EQ(StringName(String("static_name_kept")), from_static);
	EXPECT_EQ(String(from_static), String("static_name_kept"));

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_TRUE(StringName(StringName::StaticText{ nullptr }).empty());
	EXPECT_TRUE(StringName(StringName::StaticText{ "" }).empty());
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().function, "StringName");
	EXPECT_EQ(capture.last().file, "core/string_name");
	EXPECT_EQ(capture.last().error, "Condition \"!p_static_string.ptr || !p_static_string.ptr[0]\" is true.");
}

TEST(StringName, HighBytesHashAsNegativeCharacters) {
	StringName name("\xE9");
	EXPECT_EQ(name.hash(), 5381u * 33u + uint32_t(-23));
	EXPECT_EQ(StringName::hash_text("\xE9"), name.hash());
	EXPECT_EQ(name, StringName(String("\xE9")));
}

// Three texts of one bucket, found by search so the test does not depend on
// hand-computed hashes.
std::string bucket_mates[3];

void find_bucket_mates() {
	if (!bucket_mates[0].empty()) {
		return;
	}
	uint32_t bucket = StringName::hash_text("mate0") & StringName::STRING_TABLE_MASK;
	bucket_mates[0] = "mate0";
	int found = 1;
	for (int i = 1; found < 3; i++) {
		std::string candidate = "mate" + std::to_string(i);
		if ((StringName::hash_text(candidate.c_str()) & StringName::STRING_TABLE_MASK) == bucket) {
			bucket_mates[found++] = candidate;
		}
	}
}

TEST(StringName, NamesSharingABucketStayDistinctAndUnlinkCleanly) {
	find_bucket_mates();
	uint64_t before = Memory::get_allocation_count();
	// Linked at the head: the chain reads 2, 1, 0.
	StringName first(bucket_mates[0].c_str());
	StringName middle(bucket_mates[1].c_str());
	StringName head(bucket_mates[2].c_str());
	EXPECT_NE(first, middle);
	EXPECT_NE(middle, head);
	EXPECT_TRUE(first == bucket_mates[0].c_str());
	EXPECT_TRUE(head == bucket_mates[2].c_str());

	ReportCapture capture;
	middle.unref();
	EXPECT_TRUE(middle.empty());
	EXPECT_EQ(StringName(bucket_mates[0].c_str()), first);
	EXPECT_EQ(StringName(bucket_mates[2].c_str()), head);
	head.unref();
	EXPECT_EQ(StringName(bucket_mates[0].c_str()), first);
	first.unref();
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(Memory::get_allocation_count(), before);

	// The bucket is reusable after it emptied.
	StringName again(bucket_mates[1].c_str());
	EXPECT_TRUE(again == bucket_mates[1].c_str());
}

TEST(StringName, TextsWithEqualHashesStayDistinct) {
	// "Ab" and "BA" add the same to a djb2 hash, so these pairs collide fully
	// and only the text comparison tells them apart, in the first eight
	// characters and after them.
	const char *pairs[][2] = {
		{ "Ab", "BA" },
		{ "xxxxxAbxxxxxxxxx", "xxxxxBAxxxxxxxxx" },
		{ "xxxxxxxxxxxAb", "xxxxxxxxxxxBA" },
	};
	for (const auto &pair : pairs) {
		ASSERT_EQ(StringName::hash_text(pair[0]), StringName::hash_text(pair[1]));
		StringName first{ String(pair[0]) };
		StringName second(pair[1]);
		EXPECT_NE(first, second) << pair[0];
		EXPECT_TRUE(second == pair[1]);
		EXPECT_EQ(StringName(pair[0]), first);
		EXPECT_EQ(StringName(String(pair[1])), second);
	}
	// High bytes compare as negative characters against a record made from a
	// String.
	const char *high = "abc\xE9\xE9"
					   "defgh\xFF"
					   "ij";
	StringName from_string{ String(high) };
	EXPECT_EQ(StringName(high), from_string);
}

TEST(StringName, AssignmentAndOrder) {
	StringName a("assign_a");
	StringName b("assign_b");
	StringName c = a;
	EXPECT_EQ(c, a);
	c = b;
	EXPECT_EQ(c, b);
	StringName &self = c;
	c = self;
	EXPECT_EQ(c, b);
	c = StringName();
	EXPECT_TRUE(c.empty());
	// Ordered by record address, the empty name first.
	EXPECT_TRUE(StringName() < a);
	EXPECT_NE(a < b, b < a);
}

struct Interning {
	std::atomic<int> mismatches{ 0 };
};

void intern_and_release(void *p_interning) {
	Interning *interning = static_cast<Interning *>(p_interning);
	for (int i = 0; i < 3000; i++) {
		// Shared texts are made and dropped by every thread, so records die
		// while other threads look them up.
		std::string text = "shared_" + std::to_string(i % 7);
		StringName a(text.c_str());
		StringName b(String(text.c_str()));
		StringName c = a;
		if (a != b || c != a || !(a == text.c_str())) {
			interning->mismatches++;
		}
	}
}

TEST(StringName, InternedAndReleasedFromEightThreads) {
	uint64_t before = Memory::get_allocation_count();
	Interning interning;
	Thread threads[8];
	for (Thread &thread : threads) {
		thread.start(&intern_and_release, &interning);
	}
	for (Thread &thread : threads) {
		thread.wait_to_finish();
	}
	EXPECT_EQ(interning.mismatches.load(), 0);
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

// Clean-up ends the table, so these run in a child process.

struct LineCapture : public Logger {
	std::string text;
	void write_formatted(const char *p_format, va_list p_list, bool p_err) override {
		char buffer[256];
		vsnprintf(buffer, sizeof(buffer), p_format, p_list);
		text += buffer;
	}
};

void cleanup_with_held_names(bool p_verbose) {
	// Only the two names below may be held: release the tables that hold
	// names for the whole run first.
	unregister_variant_methods();
	CoreStringNames::destroy();
	LineCapture *lines = memnew(LineCapture);
	OS::get_singleton()->add_logger(lines);
	OS::get_singleton()->set_stdout_verbose(p_verbose);
	StringName *first = memnew(StringName("held_one"));
	StringName *second = memnew(StringName("held_two"));
	lines->text.clear();
	StringName::cleanup();

	std::string expected = p_verbose ? "Orphan StringName: held_one\nOrphan StringName: held_two\nStringName: 2 unclaimed string names at exit.\n" : "";
	bool printed = lines->text == expected;
	// Holders that outlive the clean-up forget their records silently.
	ReportCapture capture;
	memdelete(first);
	memdelete(second);
	bool quiet_release = capture.count() == 0;
	exit(printed && quiet_release ? 0 : 1);
}

TEST(StringNameDeathTest, CleanupFreesHeldNamesAndPrintsThemWhenVerbose) {
	EXPECT_EXIT(cleanup_with_held_names(true), testing::ExitedWithCode(0), "");
	EXPECT_EXIT(cleanup_with_held_names(false), testing::ExitedWithCode(0), "");
}

void names_outside_the_configured_table() {
	StringName::cleanup();
	ReportCapture capture;
	bool refused = StringName("late").empty() && capture.count() == 1 && capture.last().function == "StringName" && capture.last().error == "Condition \"!configured\" is true.";
	StringName::setup();
	bool usable = StringName("late") == "late";
	capture.reports.clear();
	StringName::setup();
	bool second_setup_reported = capture.count() == 1 && capture.last().function == "setup" && capture.last().error == "Condition \"configured\" is true.";
	bool names_kept = StringName("late") == "late";
	exit(refused && usable && second_setup_reported && names_kept ? 0 : 1);
}

TEST(StringNameDeathTest, NamesAreRefusedOutsideTheConfiguredTable) {
	QuietReports quiet;
	EXPECT_EXIT(names_outside_the_configured_table(), testing::ExitedWithCode(0), "");
}

} // namespace
