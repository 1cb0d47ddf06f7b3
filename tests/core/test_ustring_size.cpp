/*
 * Checks humanize_size at its unit boundaries: exactly 1024 stays in bytes, and 2047 is cut to
 * 1.99 KiB, not rounded up.
 */
#include "core/ustring.h"

#include <gtest/gtest.h>

TEST(StringHumanizeSize, Units) {
	struct Case {
		uint64_t size;
		const char *text;
	};
	const Case cases[] = {
		{ 0, "0 B" },
		{ 1023, "1023 B" },
		{ 1024, "1024 B" },
		{ 1536, "1.50 KiB" },
		{ 2047, "1.99 KiB" },
		{ 102400, "100.0 KiB" },
		{ 1048576, "1024 KiB" },
		{ 1048577, "1.00 MiB" },
		{ UINT64_MAX, "16.00 EiB" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String::humanize_size(c.size), String(c.text)) << c.size;
	}
}
