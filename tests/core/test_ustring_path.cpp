#include "core/ustring.h"
#include "test_ustring.h"

#include <gtest/gtest.h>

namespace {

struct Case {
	const char *in;
	const char *out;
};

TEST(StringPath, AbsoluteRelativeAndResource) {
	for (const char *path : { "/a", "\\a", "/", "\\", "res://x", "C:\\x", "x:/y" }) {
		EXPECT_TRUE(String(path).is_abs_path()) << path;
		EXPECT_FALSE(String(path).is_rel_path()) << path;
	}
	// A colon alone does not make a path absolute; the drive form needs a separator after it, so
	// a:b is relative. So is the empty path.
	for (const char *path : { "a/b", "", "a", ":", "a:b" }) {
		EXPECT_FALSE(String(path).is_abs_path()) << path;
		EXPECT_TRUE(String(path).is_rel_path()) << path;
	}
	EXPECT_TRUE(String("res://a.tscn").is_resource_path());
	EXPECT_FALSE(String("res://a.tscn::3").is_resource_path());
	EXPECT_FALSE(String("user://a.tscn").is_resource_path());
}

TEST(StringPath, PlusFile) {
	const struct {
		const char *path, *file, *out;
	} cases[] = {
		{ "a", "b", "a/b" },
		{ "a/", "b", "a/b" },
		{ "a", "/b", "a/b" },
		{ "a/", "/b", "a//b" },
		{ "", "b", "b" },
		{ "a", "", "a/" },
		{ "res://", "x.png", "res://x.png" },
	};
	// One separator is supplied if neither side has one, but two are not merged, so a/ plus /b
	// keeps both. An empty path adds none.
	for (const auto &c : cases) {
		EXPECT_EQ(String(c.path).plus_file(c.file), c.out) << c.path << " + " << c.file;
	}
}

TEST(StringPath, BaseDirFileBasenameExtension) {
	const Case base_dirs[] = {
		{ "res://a/b.png", "res://a" },
		{ "res://b.png", "res://" },
		{ "user://saves/slot1/data.bin", "user://saves/slot1" },
		{ "/a/b", "/a" },
		{ "/b", "/" },
		{ "/", "/" },
		{ "a/b/c", "a/b" },
		{ "a\\b\\c", "a\\b" },
		{ "c", "" },
		{ "", "" },
		{ "C:/dir/f", "C:/dir" },
		// The drive root is the colon and its separators, whatever follows.
		{ "C:/a", "C:/" },
		{ "C:/abc", "C:/" },
		{ "C:\\dir\\f", "C:\\dir" },
	};
	for (const Case &c : base_dirs) {
		EXPECT_EQ(String(c.in).get_base_dir(), c.out) << c.in;
	}
	const Case files[] = { { "a\\b/c.txt", "c.txt" }, { "c.txt", "c.txt" }, { "a/", "" }, { "res://x", "x" } };
	for (const Case &c : files) {
		EXPECT_EQ(String(c.in).get_file(), c.out) << c.in;
	}
	// The last dot counts only after the last separator of either kind, so a.b/c has no extension.
	// A leading dot also splits, leaving an empty basename for .bashrc.
	const struct {
		const char *in, *basename, *extension;
	} names[] = {
		{ "a.b/c", "a.b/c", "" },
		{ "a\\b.c\\d", "a\\b.c\\d", "" },
		{ "a/c.tar.gz", "a/c.tar", "gz" },
		{ ".bashrc", "", "bashrc" },
		{ "dir/.hidden", "dir/", "hidden" },
		{ "noext", "noext", "" },
		{ "trailing.", "trailing", "" },
	};
	for (const auto &c : names) {
		EXPECT_EQ(String(c.in).get_basename(), c.basename) << c.in;
		EXPECT_EQ(String(c.in).get_extension(), c.extension) << c.in;
	}
}

TEST(StringPath, CollapsePath) {
	// Going up past the root is ignored, so ../a gives a. Inner backslashes become slashes, but
	// the root is kept as written: \a\b gives \a/b.
	const Case cases[] = {
		{ "res://a/./b/../c", "res://a/c" },
		{ "../a", "a" },
		{ "/a//b/", "/a/b" },
		{ "a\\b\\..\\c", "a/c" },
		{ "C:/x/../y", "C:/y" },
		{ "C:\\..\\x", "C:\\x" },
		{ "\\a\\b", "\\a/b" },
		{ "user://../../etc", "user://etc" },
		{ "local://a/b/..", "local://a" },
		{ "/../..", "/" },
		{ "a/b/../../..", "" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.in).collapse_path(), c.out) << c.in;
	}
}

TEST(StringPath, RelativePaths) {
	const struct {
		const char *from, *to, *out;
	} cases[] = {
		{ "res://a/b", "res://a/c", "../c/" },
		{ "res://a/b", "res://a/b/", "./" },
		{ "res://a", "res://a/b/c", "b/c/" },
		{ "/x", "C:/y", "C:/y" },
		{ "/x/y", "/x", "../" },
		{ "C:\\a\\b", "C:/a/d", "../d/" },
		{ "a/b", "a/c", "../c/" },
		// A prefix root has no directories of its own.
		{ "res://", "res://a", "a/" },
		{ "res://a", "res://", "../" },
		{ "user://", "user://", "./" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(String(c.from).relative_path_to(c.to), c.out) << c.from << " -> " << c.to;
	}
	EXPECT_EQ(String("res://a").relative_path_to_file("res://a/b/f.png"), "b/f.png");
	EXPECT_EQ(String("res://a/x").relative_path_to_file("res://a/f.png"), "../f.png");
	EXPECT_EQ(String("res://a").relative_path_to_file("res://a/f.png"), "./f.png");
	EXPECT_EQ(String("/x").relative_path_to_file("C:/y/f.png"), "C:/y/f.png");
}

TEST(StringPath, IpAddressText) {
	for (const char *ip : { "1.2.3.4", "+1.02.3.4", "0.0.0.0", "255.255.255.255", "::", "::1", "::ffff:1.2.3.4", "1:2:3:4:5:6:7:8", "fe80::1:2", "1::", "2001:DB8::8:800:200C:417A", "1:2:3:4:5:6:1.2.3.4" }) {
		EXPECT_TRUE(String(ip).is_valid_ip_address()) << ip;
	}
	for (const char *ip : { "", "256.1.1.1", "1.2.3", "1..3.4", "1.2.3.4.5", "-1.2.3.4", "a.b.c.d", "99999999999.1.1.1", "1:10000::", "::g", ":", ":::", "1::2::3", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7", ":1:2:3:4:5:6:7", "1:2:3:4:5:6:7:", "1.2.3.4::", "::1.2.3", "1:2:3:4:5:6:7:1.2.3.4" }) {
		EXPECT_FALSE(String(ip).is_valid_ip_address()) << ip;
	}
}

} // namespace
