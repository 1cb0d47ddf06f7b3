#include "core/io/file_access_pack.h"

#include "core/io/pck_packer.h"
#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string read_raw(const std::string &p_path) {
	std::string bytes;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return "<missing>";
	}
	int c;
	while ((c = fgetc(f)) != EOF) {
		bytes += char(c);
	}
	fclose(f);
	return bytes;
}

void write_raw(const std::string &p_path, const std::string &p_bytes) {
	FILE *f = fopen(p_path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(p_bytes.data(), 1, p_bytes.size(), f);
	fclose(f);
}

void put32(std::string &r_out, uint32_t p_value) {
	// Emits the lowest byte first, so 1 becomes 01 00 00 00 whatever the byte order of the host.
	for (int i = 0; i < 4; i++) {
		r_out += char((p_value >> (i * 8)) & 0xff);
	}
}

void put64(std::string &r_out, uint64_t p_value) {
	for (int i = 0; i < 8; i++) {
		r_out += char((p_value >> (i * 8)) & 0xff);
	}
}

uint64_t get64(const std::string &p_in, size_t p_at) {
	uint64_t v = 0;
	for (int i = 0; i < 8; i++) {
		// Going through uint8_t keeps bytes above 0x7f from sign-extending over the higher ones.
		v |= uint64_t(uint8_t(p_in[p_at + i])) << (i * 8);
	}
	return v;
}

struct PackFile {
	std::string path;
	std::string data;
};

// A pack whose entry offsets count from p_base (the pack's position in the
// file that will hold it).
std::string make_pack(const std::vector<PackFile> &p_files, uint64_t p_base, uint32_t p_major = 3, uint32_t p_minor = 3, uint32_t p_version = 1) {
	// The magic, four words and sixteen zero words take 84 bytes, so the entry count sits at 84
	// and the first entry at 88. Tests below patch bytes at these positions.
	std::string out = "OVPC";
	put32(out, p_version);
	put32(out, p_major);
	put32(out, p_minor);
	put32(out, 0);
	for (int i = 0; i < 16; i++) {
		put32(out, 0);
	}
	put32(out, uint32_t(p_files.size()));
	size_t table = out.size();
	for (const PackFile &f : p_files) {
		// An entry is a 4-byte path length, the path, and 32 bytes made of offset, size and
		// sixteen zeros.
		table += 4 + f.path.size() + 32;
	}
	uint64_t data_at = p_base + table;
	for (const PackFile &f : p_files) {
		put32(out, uint32_t(f.path.size()));
		out += f.path;
		put64(out, data_at);
		put64(out, f.data.size());
		out += std::string(16, '\0');
		data_at += f.data.size();
	}
	for (const PackFile &f : p_files) {
		out += f.data;
	}
	return out;
}

std::string read_all(FileAccess *p_file) {
	std::string out;
	while (true) {
		uint8_t c = p_file->get_8();
		// The flag rises on the read that goes past the end, so it is tested after get_8 and
		// before appending; otherwise a stray zero byte would end the result.
		if (p_file->eof_reached()) {
			break;
		}
		out += char(c);
	}
	return out;
}

std::string listing(DirAccess *p_dir) {
	std::string out;
	p_dir->list_dir_begin();
	// current_is_dir describes the entry that get_next has just returned, so it must be asked
	// before the next step. An empty name ends the listing.
	for (String n = p_dir->get_next(); !n.empty(); n = p_dir->get_next()) {
		out += std::string(n.encode_utf8().char_ptr()) + (p_dir->current_is_dir() ? "/ " : " ");
	}
	p_dir->list_dir_end();
	return out;
}

class PackTest : public testing::Test {
protected:
	TestUnixOS os;
	PackIndex *index = nullptr;

	// A new index for each test keeps mounts from carrying over.
	void SetUp() override { index = new PackIndex; }
	void TearDown() override { delete index; }

	bool mount(const char *p_name, bool p_replace = false, uint64_t p_offset = 0) {
		// Goes straight to the first pack source, so its return value tells whether that source
		// accepted the file.
		return index->get_pack_source(0)->try_open_pack(String("user://") + p_name, p_replace, p_offset);
	}
};

} // namespace

TEST_F(PackTest, MountedFilesReadThroughFileAccess) {
	write_raw(os.path("p.pck"), make_pack({ { "res://a.txt", "0123456789" }, { "res://dir/b.txt", "bee" }, { "res://dir/sub/c.txt", "sea" } }, 0));
	ASSERT_TRUE(mount("p.pck"));
	EXPECT_TRUE(index->has_path("res://dir/b.txt"));
	EXPECT_FALSE(index->has_path("res://nope"));
	EXPECT_TRUE(FileAccess::exists("res://dir/sub/c.txt"));

	FileAccess *b = FileAccess::open("res://dir/b.txt", FileAccess::READ);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(read_all(b), "bee");
	memdelete(b);

	FileAccess *a = FileAccess::open("res://a.txt", FileAccess::READ);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->get_len(), 10u);
	uint8_t buf[16];
	// Ten bytes arrive, yet the position moves by the sixteen requested and the end flag rises.
	EXPECT_EQ(a->get_buffer(buf, 16), 10);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 10), "0123456789");
	EXPECT_TRUE(a->eof_reached());
	EXPECT_EQ(a->get_position(), 16u);
	EXPECT_EQ(a->get_error(), ERR_FILE_EOF);
	// Seeking to the length is allowed and clears the flag; the next read raises it again.
	a->seek(10);
	EXPECT_FALSE(a->eof_reached());
	EXPECT_EQ(a->get_8(), 0);
	EXPECT_TRUE(a->eof_reached());
	a->seek(3);
	EXPECT_EQ(a->get_8(), '3');
	{
		QuietReports quiet;
		ReportCapture capture;
		a->store_8('x');
		EXPECT_EQ(capture.last().error, "Method failed.");
		EXPECT_EQ(capture.last().file, "core/io/file_access_pack");
	}
	memdelete(a);
}

TEST_F(PackTest, DirectoryTree) {
	// The paths are deliberately out of order, because the listings are expected with directories
	// first and each group sorted by name.
	write_raw(os.path("p.pck"), make_pack({ { "res://z.txt", "1" }, { "res://b/x.txt", "2" }, { "res://a/y.txt", "3" }, { "res://a/q/r.txt", "4" }, { "res://m.txt", "5" } }, 0));
	ASSERT_TRUE(mount("p.pck"));
	EXPECT_TRUE(index->has_directory("res://a/q"));
	EXPECT_FALSE(index->has_directory("res://c"));

	DirAccessPack dir;
	EXPECT_EQ(listing(&dir), "a/ b/ m.txt z.txt ");
	EXPECT_EQ(dir.get_current_dir(), String("res://"));
	// Going up from the root is an error by itself, but in "../a" the leading step is ignored and
	// the rest resolves from the root.
	EXPECT_EQ(dir.change_dir(".."), ERR_INVALID_PARAMETER);
	EXPECT_EQ(dir.change_dir("../a"), OK);
	EXPECT_EQ(listing(&dir), "q/ y.txt ");
	EXPECT_EQ(dir.change_dir("q"), OK);
	EXPECT_EQ(dir.get_current_dir(), String("res://a/q"));
	EXPECT_EQ(dir.change_dir(".."), OK);
	EXPECT_EQ(dir.get_current_dir(), String("res://a"));
	EXPECT_TRUE(dir.file_exists("y.txt"));
	EXPECT_TRUE(dir.file_exists("res://b/x.txt"));
	EXPECT_FALSE(dir.file_exists("res://b/y.txt"));
	EXPECT_TRUE(dir.dir_exists("/b"));
	EXPECT_EQ(dir.make_dir("new"), ERR_UNAVAILABLE);
	EXPECT_EQ(dir.get_filesystem_type(), String("PCK"));
}

TEST_F(PackTest, VersionsAndProbes) {
	struct Case {
		uint32_t version, major, minor;
		bool accepted;
	};
	// The pack version must be 1 and major.minor at most 3.3. The major number decides first, so
	// 2.9 passes although its minor exceeds 3, while 3.4 and 4.0 fail.
	const Case cases[] = {
		{ 1, 2, 9, true },
		{ 1, 3, 0, true },
		{ 1, 3, 3, true },
		{ 1, 3, 4, false },
		{ 1, 4, 0, false },
		{ 2, 3, 0, false },
	};
	QuietReports quiet;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.version << " " << c.major << "." << c.minor);
		write_raw(os.path("v.pck"), make_pack({ { "res://v.txt", "v" } }, 0, c.major, c.minor, c.version));
		// Made anew in each round, so last() cannot return a report from an earlier case.
		ReportCapture capture;
		EXPECT_EQ(mount("v.pck"), c.accepted);
		if (!c.accepted) {
			EXPECT_EQ(capture.last().error, "Method failed. Returning: false");
		}
	}

	// Not a pack: silent at offset 0, reported at another offset.
	write_raw(os.path("plain.bin"), std::string(200, 'x'));
	ReportCapture capture;
	EXPECT_FALSE(mount("plain.bin"));
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_FALSE(mount("plain.bin", false, 20));
	EXPECT_EQ(capture.last().error, "Method failed. Returning: false");

	// An entry path longer than the file rejects the pack.
	std::string bad = make_pack({ { "res://v.txt", "v" } }, 0);
	// Bytes 88 and 89 are the low half of the first path length, which becomes 65535 in a file of
	// 136 bytes.
	bad[88] = char(0xff);
	bad[89] = char(0xff);
	write_raw(os.path("bad.pck"), bad);
	EXPECT_FALSE(mount("bad.pck"));
	// A count beyond the entries held stops at the end of the file.
	std::string more = make_pack({ { "res://w.txt", "w" } }, 0);
	// Byte 84 is the low byte of the entry count: nine are announced and one is present.
	more[84] = 9;
	write_raw(os.path("more.pck"), more);
	EXPECT_TRUE(mount("more.pck"));
	EXPECT_TRUE(index->has_path("res://w.txt"));
}

TEST_F(PackTest, PackAppendedToAnotherFile) {
	const std::string exe(1000, 'E');
	// Entry offsets are absolute in the containing file, so they are built with the 1000 bytes in
	// front counted in.
	const std::string pack = make_pack({ { "res://inside.txt", "hello" } }, exe.size());
	std::string whole = exe + pack;
	// The trailer is the pack size followed by the magic. As the file starts with foreign bytes, a
	// reader has to work back from the end to locate the pack.
	put64(whole, pack.size());
	whole += "OVPC";
	write_raw(os.path("game.bin"), whole);

	QuietReports quiet;
	// An explicit offset inside the foreign bytes must fail instead of falling back to the
	// trailer.
	EXPECT_FALSE(mount("game.bin", false, 64));
	ASSERT_TRUE(mount("game.bin"));
	FileAccess *f = FileAccess::open("res://inside.txt", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(read_all(f), "hello");
	memdelete(f);
}

TEST_F(PackTest, LaterPacksReplaceOnlyWhenAsked) {
	write_raw(os.path("one.pck"), make_pack({ { "res://same.txt", "one" } }, 0));
	write_raw(os.path("two.pck"), make_pack({ { "res://same.txt", "two" } }, 0));
	write_raw(os.path("three.pck"), make_pack({ { "res://same.txt", "three" } }, 0));
	ASSERT_TRUE(mount("one.pck"));
	// Mounting succeeds even though its one path is already taken; the earlier entry simply stays
	// in force.
	ASSERT_TRUE(mount("two.pck", false));
	FileAccess *f = FileAccess::open("res://same.txt", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(read_all(f), "one");
	memdelete(f);
	ASSERT_TRUE(mount("three.pck", true));
	f = FileAccess::open("res://same.txt", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(read_all(f), "three");
	memdelete(f);
	DirAccessPack dir;
	// Three mounts of the same path must leave one name in the directory.
	EXPECT_EQ(listing(&dir), "same.txt ");
}

TEST_F(PackTest, PackerOutputMounts) {
	write_raw(os.path("ten.txt"), "0123456789");
	write_raw(os.path("three.txt"), "abc");
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start("user://out.pck"), OK);
	ASSERT_EQ(packer->add_file("res://ten.txt", "user://ten.txt"), OK);
	// A source that cannot be opened is not added, and the packer remains usable: the flushed pack
	// holds ten.txt alone.
	EXPECT_EQ(packer->add_file("res://none.txt", "user://none.txt"), ERR_FILE_CANT_OPEN);
	ASSERT_EQ(packer->flush(), OK);
	const std::string out = read_raw(os.path("out.pck"));
	// 36 is the path length word plus the 32 fixed bytes, and the path has 13 characters, so the
	// data starts at 137 and the file is 147 bytes long.
	const size_t table_end = 88 + 36 + std::string("res://ten.txt").size();
	ASSERT_EQ(out.size(), table_end + 10);
	// The offset field follows the length word and the path, at 88 + 4 + 13 = 105. Without an
	// alignment argument the data directly follows the table.
	EXPECT_EQ(get64(out, 88 + 4 + 13), table_end);
	EXPECT_EQ(out.substr(table_end), "0123456789");

	ASSERT_EQ(packer->pck_start("user://aligned.pck", 16), OK);
	ASSERT_EQ(packer->add_file("res://ten.txt", "user://ten.txt"), OK);
	ASSERT_EQ(packer->add_file("res://d/three.txt", "user://three.txt"), OK);
	ASSERT_EQ(packer->flush(), OK);
	const std::string aligned = read_raw(os.path("aligned.pck"));
	// Alignment 16 applies to the data offset and also pads the end of the file.
	EXPECT_EQ(aligned.size() % 16, 0u);
	EXPECT_EQ(get64(aligned, 88 + 4 + 13) % 16, 0u);

	// Mounting the packer's own output checks that writer and reader agree on the format, padding
	// included.
	ASSERT_TRUE(mount("aligned.pck"));
	FileAccess *f = FileAccess::open("res://d/three.txt", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(read_all(f), "abc");
	memdelete(f);
	f = FileAccess::open("res://ten.txt", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(read_all(f), "0123456789");
	memdelete(f);

	Ref<PCKPacker> idle;
	idle.instance();
	QuietReports quiet;
	ReportCapture capture;
	// flush needs a preceding pck_start, since that is what opens the file.
	EXPECT_EQ(idle->flush(), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Condition \"!file\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.last().file, "core/io/pck_packer");
}

TEST_F(PackTest, PackerProgressLines) {
	write_raw(os.path("one.txt"), "1");
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start("user://many.pck"), OK);
	for (int i = 0; i < 250; i++) {
		ASSERT_EQ(packer->add_file(String("res://f") + int_to_string(i), "user://one.txt"), OK);
	}
	// Capturing starts after the files are added, so the text compared comes from flush alone.
	testing::internal::CaptureStdout();
	ASSERT_EQ(packer->flush(true), OK);
	// One progress text appears per hundred files, each ending in a carriage return so that the
	// next overwrites it on a terminal. 100 of 250 is 40.00 percent. The remaining 50 files add no
	// text, and a newline closes the line.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "100/250 (40.00)\r200/250 (80.00)\r\n");
}
