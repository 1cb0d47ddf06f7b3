#include "core/os/file_access.h"

#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

void write_raw(const std::string &p_path, const std::string &p_bytes) {
	FILE *f = fopen(p_path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(p_bytes.data(), 1, p_bytes.size(), f);
	fclose(f);
}

TEST(FileAccessDigest, KnownDigestsAndMultiBlockFiles) {
	TestUnixOS os;
	struct Case {
		std::string bytes;
		const char *md5;
		const char *sha256;
	};
	const Case cases[] = {
		{ "", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
		{ "abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
	};
	// Each pass overwrites the same file, so a digest must come from its present content.
	for (const Case &c : cases) {
		write_raw(os.path("f.bin"), c.bytes);
		EXPECT_EQ(FileAccess::get_md5("user://f.bin"), String(c.md5));
		EXPECT_EQ(FileAccess::get_sha256("user://f.bin"), String(c.sha256));
	}

	// Longer than several read blocks, with a short last block: the digest
	// of the file equals the digest of the same bytes held in memory.
	std::string big;
	// This makes 3 * 32768 + 5000 = 103304 bytes. They are all letters, so the String built from
	// the C text below has no zero byte to stop at.
	for (int i = 0; i < 3 * 32768 + 5000; i++) {
		big += char('a' + i % 26);
	}
	write_raw(os.path("big.bin"), big);
	const String text(big.c_str());
	EXPECT_EQ(FileAccess::get_md5("user://big.bin"), text.md5_text());
	EXPECT_EQ(FileAccess::get_sha256("user://big.bin"), text.sha256_text());
}

TEST(FileAccessDigest, MissingFileGivesEmptyText) {
	TestUnixOS os;
	// The empty result is the only sign of failure here, since these calls return no error code.
	QuietReports quiet;
	EXPECT_EQ(FileAccess::get_md5("user://missing.bin"), String());
	EXPECT_EQ(FileAccess::get_sha256("user://missing.bin"), String());
}

} // namespace
