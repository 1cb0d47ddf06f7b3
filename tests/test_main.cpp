// Shared main of the test executables: the OS singleton must exist before the
// first report and outlive the last, as it does in the engine.

#include "core/os/os.h"

#include <gtest/gtest.h>

// A failed allocation must come back as null for the allocator's own tests,
// also under the address sanitizer, which otherwise aborts on it.
extern "C" __attribute__((used)) const char *__asan_default_options() {
	return "allocator_may_return_null=1";
}

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// Death tests fork; the thread-safe style re-executes the binary so the
	// child does not inherit locks held by other threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	OS os;
	return RUN_ALL_TESTS();
}
