// Shared main of the test executables: the OS singleton must exist before the
// first report and outlive the last, as it does in the engine.

#include "core/os/os.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// Death tests fork; the thread-safe style re-executes the binary so the
	// child does not inherit locks held by other threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	OS os;
	return RUN_ALL_TESTS();
}
