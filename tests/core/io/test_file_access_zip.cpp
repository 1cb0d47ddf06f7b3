#include "core/io/file_access_zip.h"

#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <string>
#include <vector>

namespace {

struct ZipEntry {
	std::string name;
	std::string data;
	bool deflate;
};

// Writes one archive holding the entries in order; method 0 stores the bytes as they are. The
// ASSERT macros return from this helper and not from the calling test, so after a failure here the
// test still runs on to its own checks.
void write_zip(const std::string &p_path, const std::vector<ZipEntry> &p_entries) {
	zipFile zf = zipOpen(p_path.c_str(), APPEND_STATUS_CREATE);
	ASSERT_NE(zf, nullptr);
	for (const ZipEntry &e : p_entries) {
		zip_fileinfo info = {};
		ASSERT_EQ(zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.deflate ? Z_DEFLATED : 0, Z_DEFAULT_COMPRESSION), ZIP_OK);
		ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), unsigned(e.data.size())), ZIP_OK);
		ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
	}
	ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// Reads until get_buffer gives 0 or less, so it also ends on the -1 of an unopened file. The
// 7-byte buffer makes even short data take several reads: "hello zip" arrives as 7 bytes, then 2.
std::string read_all(FileAccess *p_file) {
	std::string out;
	uint8_t buf[7];
	while (true) {
		const int got = p_file->get_buffer(buf, sizeof(buf));
		if (got <= 0) {
			break;
		}
		out.append(reinterpret_cast<char *>(buf), size_t(got));
	}
	return out;
}

class ZipTest : public testing::Test {
protected:
	TestUnixOS os;
	PackIndex *index = nullptr;
	ZipArchive *zip = nullptr;

	void SetUp() override {
		index = new PackIndex;
		// Fetched anew for each test, because deleting the index in TearDown destroys the reader
		// along with it. Nothing may use or delete zip after that.
		zip = ZipArchive::get_singleton();
		index->add_pack_source(zip);
	}
	// The index deletes its sources, the archive reader included.
	void TearDown() override { delete index; }
};

} // namespace

TEST_F(ZipTest, EntriesReadThroughFileAccess) {
	std::string big;
	for (int i = 0; i < 3000; i++) {
		big += char('a' + i % 26);
	}
	write_zip(os.path("data.zip"), { { "text.txt", "hello zip", false }, { "dir/big.txt", big, true } });
	ASSERT_TRUE(zip->try_open_pack(os.user_path("data.zip"), false, 0));
	EXPECT_TRUE(index->has_path("res://dir/big.txt"));

	FileAccess *t = FileAccess::open("res://text.txt", FileAccess::READ);
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->get_len(), 9u);
	EXPECT_EQ(read_all(t), "hello zip");
	EXPECT_TRUE(t->eof_reached());
	EXPECT_EQ(t->get_error(), ERR_FILE_EOF);
	// Seeking back from the end must make the file readable again; index 6 of "hello zip" is the
	// 'z'.
	t->seek(6);
	EXPECT_EQ(t->get_8(), 'z');
	memdelete(t);

	FileAccess *b = FileAccess::open("res://dir/big.txt", FileAccess::READ);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->get_len(), big.size());
	EXPECT_EQ(read_all(b), big);
	// This entry is deflated, so these seeks land inside compressed data, forward and then
	// backward. The expected bytes follow from i % 26: 2000 gives 24, a 'y', and 27 gives 1, a
	// 'b'.
	b->seek(2000);
	EXPECT_EQ(b->get_position(), 2000u);
	EXPECT_EQ(b->get_8(), uint8_t(big[2000]));
	b->seek(27);
	EXPECT_EQ(b->get_8(), uint8_t(big[27]));
	b->seek_end(-1);
	EXPECT_EQ(b->get_8(), uint8_t(big.back()));
	{
		QuietReports quiet;
		ReportCapture capture;
		b->store_8(1);
		EXPECT_EQ(capture.last().error, "Method failed.");
		EXPECT_EQ(capture.last().file, "core/io/file_access_zip");
	}
	memdelete(b);

	DirAccessPack dir;
	EXPECT_EQ(dir.change_dir("dir"), OK);
	EXPECT_TRUE(dir.file_exists("big.txt"));
}

TEST_F(ZipTest, ExtensionsAndOffsets) {
	const std::vector<ZipEntry> one = { { "a.txt", "a", false } };
	write_zip(os.path("upper.ZIP"), one);
	write_zip(os.path("mixed.Pcz"), one);
	write_zip(os.path("backup.zip.bak"), one);
	EXPECT_TRUE(zip->try_open_pack(os.user_path("upper.ZIP"), false, 0));
	EXPECT_TRUE(zip->try_open_pack(os.user_path("mixed.Pcz"), false, 0));

	QuietReports quiet;
	ReportCapture capture;
	// A .zip in the middle of the name is not enough. Both this refusal and that of the missing
	// file are silent, hence the count of 0.
	EXPECT_FALSE(zip->try_open_pack(os.user_path("backup.zip.bak"), false, 0));
	EXPECT_FALSE(zip->try_open_pack(os.user_path("missing.zip"), false, 0));
	EXPECT_EQ(capture.count(), 0u);
	// The same archive was accepted above with offset 0, so the offset alone causes this refusal.
	EXPECT_FALSE(zip->try_open_pack(os.user_path("upper.ZIP"), false, 16));
	EXPECT_EQ(capture.last().error, "Condition \"p_offset != 0\" is true. Returned: false");

	// Not an archive at all, whatever its name says.
	FILE *f = fopen(os.path("fake.zip").c_str(), "wb");
	fputs("not a zip archive", f);
	fclose(f);
	EXPECT_FALSE(zip->try_open_pack(os.user_path("fake.zip"), false, 0));
	EXPECT_EQ(capture.last().error, "Condition \"!zfile\" is true. Returned: false");

	// Opening an entry that is not there fails.
	FileAccessZip missing("res://nope.txt", PackIndex::PackEntry());
	EXPECT_FALSE(missing.is_open());
	EXPECT_EQ(missing.get_error(), ERR_UNCONFIGURED);
	uint8_t byte;
	// Reading from an unopened file gives -1 rather than 0, which keeps it distinct from a plain
	// end of data.
	EXPECT_EQ(missing.get_buffer(&byte, 1), -1);
}
