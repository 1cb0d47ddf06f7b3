/*
 * Checks PNG decoding and encoding in memory, the hooks through which Image reaches them, and the
 * saver that writes images and textures to files. Most tests encode an image, decode the bytes
 * again and compare pixels, so the two directions check each other; the PngSuite files add input
 * made elsewhere. The hooks are static members of Image, shared by all tests in the process, so
 * the tests that use them set them back to null at the end.
 */
#include "drivers/png/image_loader_png.h"
#include "drivers/png/png_driver_common.h"
#include "drivers/png/resource_saver_png.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"
#include "test_utils.h"
#include "tests/core/test_image.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

// The environment variable wins. Otherwise the search climbs from the working directory to the
// first one that holds tests/test_main.cpp. If none does, source stays empty and the conformance
// test skips when the path cannot be opened.
std::string pngsuite_dir() {
	std::string source;
	if (const char *env = getenv("ORVIK_SOURCE_DIR")) {
		source = env;
	} else {
		char cwd[4096];
		if (getcwd(cwd, sizeof(cwd))) {
			std::string dir = cwd;
			while (!dir.empty()) {
				if (access((dir + "/tests/test_main.cpp").c_str(), F_OK) == 0) {
					source = dir;
					break;
				}
				const size_t slash = dir.rfind('/');
				// Cuts off the last part: /a/b becomes /a and then an empty string, which ends the
				// loop.
				dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
			}
		}
	}
	return source + "/../shared/testdata/pngsuite/png/";
}

// A missing file gives an empty vector, just like an empty file. The saver test uses this to show
// that a refused save left no data.
std::vector<uint8_t> read_file(const std::string &p_path) {
	std::vector<uint8_t> bytes;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return bytes;
	}
	// An int and not a byte, so that EOF stays distinct from the valid byte 0xFF.
	int c;
	while ((c = fgetc(f)) != EOF) {
		bytes.push_back(uint8_t(c));
	}
	fclose(f);
	return bytes;
}

Error decode(const std::vector<uint8_t> &p_bytes, Ref<Image> &r_image) {
	// A new Image for each call, so pixels from an earlier decode cannot pass for a result.
	r_image.instance();
	return PNGDriverCommon::png_to_image(p_bytes.data(), p_bytes.size(), false, r_image);
}

std::vector<uint8_t> encode(const Ref<Image> &p_image) {
	PoolVector<uint8_t> buffer;
	// EXPECT does not stop the helper: on failure the test is marked failed and the bytes gathered
	// so far are returned.
	EXPECT_EQ(PNGDriverCommon::image_to_png(p_image, buffer), OK);
	PoolVector<uint8_t>::Read r = buffer.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + buffer.size());
}

PoolVector<uint8_t> pool(const std::vector<uint8_t> &p_bytes) {
	PoolVector<uint8_t> data;
	// std::copy does not grow its target, so the size must be set before the write access is
	// taken.
	data.resize(int(p_bytes.size()));
	PoolVector<uint8_t>::Write w = data.write();
	std::copy(p_bytes.begin(), p_bytes.end(), w.ptr());
	return data;
}

} // namespace

TEST(PNG, RoundTripInEveryLayout) {
	const Image::Format formats[] = { Image::FORMAT_L8, Image::FORMAT_LA8, Image::FORMAT_RGB8, Image::FORMAT_RGBA8 };
	for (Image::Format format : formats) {
		std::vector<uint8_t> bytes;
		// With a width of 5, rows take 5, 10 and 15 bytes in the first three formats. None is a
		// multiple of four, so stray row padding would show up.
		const int size = 5 * 3 * Image::get_format_pixel_size(format);
		for (int i = 0; i < size; i++) {
			// Gives 7, 38, 69 and so on, wrapping at 256. Neighbouring bytes differ, so swapped
			// channels or shifted rows are noticed.
			bytes.push_back(uint8_t(i * 31 + 7));
		}
		Ref<Image> image = make_image(5, 3, format, bytes);
		const std::vector<uint8_t> png = encode(image);
		ASSERT_GT(png.size(), 8u);
		EXPECT_EQ(png[0], 0x89);
		EXPECT_EQ(png[1], 'P');
		Ref<Image> decoded;
		ASSERT_EQ(decode(png, decoded), OK);
		EXPECT_EQ(decoded->get_format(), format);
		EXPECT_EQ(decoded->get_width(), 5);
		EXPECT_EQ(image_bytes(decoded), bytes);
	}
}

TEST(PNG, OtherFormatsAreWrittenFromACopy) {
	Ref<Image> rg = make_image(1, 1, Image::FORMAT_RG8, { 10, 20 });
	Ref<Image> decoded;
	ASSERT_EQ(decode(encode(rg), decoded), OK);
	EXPECT_EQ(decoded->get_format(), Image::FORMAT_RGB8);
	// Red and green are kept, and the blue that RG8 lacks is filled with 0.
	EXPECT_EQ(image_bytes(decoded), (std::vector<uint8_t>{ 10, 20, 0 }));
	EXPECT_EQ(rg->get_format(), Image::FORMAT_RG8);

	Ref<Image> floats;
	floats.instance();
	floats->create(2, 1, false, Image::FORMAT_RGBAF);
	floats->fill(Color(1, 0.5f, 0, 0.25f));
	ASSERT_EQ(decode(encode(floats), decoded), OK);
	// The float image is written without its alpha of 0.25, as the three-channel result shows.
	EXPECT_EQ(decoded->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(floats->get_format(), Image::FORMAT_RGBAF);

	// Appending leaves the bytes already in the buffer.
	PoolVector<uint8_t> buffer = pool({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
	ASSERT_EQ(PNGDriverCommon::image_to_png(rg, buffer), OK);
	PoolVector<uint8_t>::Read r = buffer.read();
	EXPECT_EQ(r[9], 10);
	EXPECT_EQ(r[10], 0x89);
	// The new PNG starts at byte 10, behind the ten bytes that were there, and must decode by
	// itself.
	std::vector<uint8_t> tail(r.ptr() + 10, r.ptr() + buffer.size());
	ASSERT_EQ(decode(tail, decoded), OK);
}

TEST(PNG, BadBytesAreRefused) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> image = make_image(1, 1, Image::FORMAT_L8, { 3 });
	const std::vector<uint8_t> junk = { 'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', 0, 0, 0 };
	EXPECT_EQ(PNGDriverCommon::png_to_image(junk.data(), junk.size(), false, image), ERR_FILE_CORRUPT);
	ASSERT_GE(capture.count(), 2u);
	// The PNG library's own complaint arrives as a warning, just ahead of the error raised for the
	// failed read.
	EXPECT_EQ(capture.reports[capture.count() - 2].kind, ERROR_KIND_WARNING);
	EXPECT_EQ(capture.last().error, "Condition \"!success\" is true. Returned: ERR_FILE_CORRUPT");
	// A failed decode must leave the target image alone, so its single byte is still 3.
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>{ 3 });

	// A stream cut short fails in the second read step.
	std::vector<uint8_t> png = encode(make_image(64, 64, Image::FORMAT_RGBA8, std::vector<uint8_t>(64 * 64 * 4, 77)));
	png.resize(png.size() / 2);
	EXPECT_EQ(PNGDriverCommon::png_to_image(png.data(), png.size(), false, image), ERR_FILE_CORRUPT);
	// The header of the cut stream says 64 pixels, yet the width is still 1: the image is not
	// touched before all rows have been read.
	EXPECT_EQ(image->get_width(), 1);
}

TEST(PNG, HooksAndLosslessBlobs) {
	// The loader has to exist before the static hooks of Image are used below.
	ImageLoaderPNG loader;
	Ref<Image> image = make_image(2, 2, Image::FORMAT_RGBA8, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
	const PoolVector<uint8_t> blob = ImageLoaderPNG::lossless_pack_png(image);
	ASSERT_GT(blob.size(), 8);
	{
		PoolVector<uint8_t>::Read r = blob.read();
		// A blob is the four characters "PNG " followed by a complete PNG stream, whose own
		// signature starts with 0x89.
		EXPECT_EQ(std::vector<uint8_t>(r.ptr(), r.ptr() + 8), (std::vector<uint8_t>{ 0x50, 0x4E, 0x47, 0x20, 0x89, 0x50, 0x4E, 0x47 }));
	}
	ASSERT_NE(Image::lossless_unpacker, nullptr);
	Ref<Image> unpacked = Image::lossless_unpacker(blob);
	ASSERT_TRUE(unpacked.is_valid());
	EXPECT_EQ(image_bytes(unpacked), image_bytes(image));

	// The PNG memory loader serves the buffer loader and the constructor
	// from encoded bytes of unknown length.
	const std::vector<uint8_t> png = encode(image);
	Ref<Image> loaded;
	loaded.instance();
	EXPECT_EQ(loaded->load_png_from_buffer(pool(png)), OK);
	EXPECT_EQ(image_bytes(loaded), image_bytes(image));
	Ref<Image> constructed = memnew(Image(png.data()));
	EXPECT_EQ(image_bytes(constructed), image_bytes(image));

	QuietReports quiet;
	ReportCapture capture;
	// Three bytes are too few for the tag, so the length must be tested before the fourth byte is
	// looked at.
	EXPECT_TRUE(Image::lossless_unpacker(pool({ 'P', 'N', 'G' })).is_null());
	EXPECT_EQ(capture.last().error, "Condition \"len < 4\" is true. Returned: Ref<Image>()");
	EXPECT_TRUE(Image::lossless_unpacker(pool({ 'P', 'N', 'G', '!' })).is_null());
	EXPECT_EQ(capture.last().error, "Condition \"r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' '\" is true. Returned: Ref<Image>()");
	EXPECT_EQ(loaded->load_png_from_buffer(pool({ 1, 2, 3 })), ERR_PARSE_ERROR);
	// The refused buffer leaves the pixels loaded earlier in place.
	EXPECT_EQ(image_bytes(loaded), image_bytes(image));

	// The hooks would otherwise stay set for the tests that run later in this process.
	Image::_png_mem_loader_func = nullptr;
	Image::lossless_unpacker = nullptr;
}

TEST(PNG, Conformance) {
	const std::string dir = pngsuite_dir();
	DIR *d = opendir(dir.c_str());
	if (!d) {
		GTEST_SKIP() << "PngSuite not found at " << dir;
	}
	std::vector<std::string> names;
	while (dirent *entry = readdir(d)) {
		const std::string name = entry->d_name;
		// The length test comes first because size() - 4 would wrap around for shorter names.
		if (name.size() > 4 && name.substr(name.size() - 4) == ".png") {
			names.push_back(name);
		}
	}
	closedir(d);
	// Guards against a nearly empty directory, with which the loop below would pass without
	// checking much.
	ASSERT_GT(names.size(), 100u);

	QuietReports quiet;
	int decoded_count = 0;
	for (const std::string &name : names) {
		Ref<Image> image;
		const Error err = decode(read_file(dir + name), image);
		// In PngSuite, names that begin with x mark files that are broken on purpose, so decoding
		// them must fail.
		if (name[0] == 'x') {
			EXPECT_NE(err, OK) << name;
			continue;
		}
		ASSERT_EQ(err, OK) << name;
		decoded_count++;
		// Every decoded image survives our own encoder unchanged.
		Ref<Image> again;
		ASSERT_EQ(decode(encode(image), again), OK) << name;
		ASSERT_EQ(image_bytes(again), image_bytes(image)) << name;
		// Interlaced files decode to the same pixels as their plain twins
		// (the 16-bit twins of the suite hold different pictures).
		if (name[3] == 'i' && (name[0] == 'b' || name[0] == 's') && name.find("16") == std::string::npos) {
			std::string twin = name;
			twin[3] = 'n';
			Ref<Image> plain;
			// A twin that is missing reads as no bytes and fails to decode, and the comparison is
			// then left out.
			if (decode(read_file(dir + twin), plain) == OK) {
				EXPECT_EQ(image_bytes(plain), image_bytes(image)) << name;
			}
		}
	}
	EXPECT_GT(decoded_count, 150);

	struct Case {
		const char *name;
		Image::Format format;
	};
	// The result always has 8 bits per channel, so 16-bit files are reduced. Palette files are
	// expanded to RGB, and a transparent colour adds an alpha channel: the grey tbbn0g04 becomes
	// LA8 and the palette file tbbn3p08 becomes RGBA8.
	const Case layouts[] = {
		{ "basn0g08.png", Image::FORMAT_L8 },
		{ "basn0g01.png", Image::FORMAT_L8 },
		{ "basn4a08.png", Image::FORMAT_LA8 },
		{ "tbbn0g04.png", Image::FORMAT_LA8 },
		{ "basn2c16.png", Image::FORMAT_RGB8 },
		{ "basn3p08.png", Image::FORMAT_RGB8 },
		{ "tbbn3p08.png", Image::FORMAT_RGBA8 },
		{ "basn6a16.png", Image::FORMAT_RGBA8 },
	};
	for (const Case &c : layouts) {
		Ref<Image> image;
		ASSERT_EQ(decode(read_file(dir + c.name), image), OK) << c.name;
		EXPECT_EQ(image->get_format(), c.format) << c.name;
		EXPECT_EQ(image->get_width(), 32);
	}
	// The 1-bit grey file widens its bits to 0 and 255.
	Ref<Image> bits;
	ASSERT_EQ(decode(read_file(dir + "basn0g01.png"), bits), OK);
	for (uint8_t byte : image_bytes(bits)) {
		ASSERT_TRUE(byte == 0 || byte == 255);
	}
}

namespace {

// Stands in for the scene layer's texture: the saver reaches it by name.
class ImageTexture : public Resource {
	OVCLASS(ImageTexture, Resource);

public:
	Ref<Image> image;
	// Gives 0 when no image is set, which the saver takes as a reason to refuse the texture.
	int get_width() const { return image.is_valid() ? image->get_width() : 0; }
	Ref<Image> get_data() const { return image; }

	static void register_bindings() {
		ClassDB::bind_native_method("get_width", &ImageTexture::get_width);
		ClassDB::bind_native_method("get_data", &ImageTexture::get_data);
	}
};

class PNGSaverTest : public testing::Test {
protected:
	TestUnixOS os;
	void SetUp() override { ClassDB::register_class<ImageTexture>(); }
	void TearDown() override {
		Image::save_png_func = nullptr;
		Image::save_png_buffer_func = nullptr;
		Image::_png_mem_loader_func = nullptr;
		Image::lossless_unpacker = nullptr;
		// The registry was given a pointer to a loader that lived in the test body and is gone by
		// now, so it has to be emptied before anything uses it again.
		ImageLoader::cleanup();
	}
};

} // namespace

TEST_F(PNGSaverTest, SavesImagesAndTextures) {
	Ref<ResourceSaverPNG> saver;
	saver.instance();
	Ref<Image> image = make_image(3, 1, Image::FORMAT_RGB8, { 1, 2, 3, 4, 5, 6, 7, 8, 9 });
	const PoolVector<uint8_t> buffer = image->save_png_to_buffer();
	ASSERT_GT(buffer.size(), 8);
	EXPECT_EQ(image->save_png(os.user_path("a.png")), OK);
	// Saving to a file and to a buffer must give the same bytes. The read accesses are temporaries
	// that last until the end of this statement, long enough for the copy.
	EXPECT_EQ(read_file(os.path("a.png")), std::vector<uint8_t>(buffer.read().ptr(), buffer.read().ptr() + buffer.size()));

	// The file loads back through the registry and as an image resource.
	ImageLoaderPNG png_loader;
	ImageLoader::add_format_loader(&png_loader);
	Ref<Image> loaded;
	loaded.instance();
	EXPECT_EQ(loaded->load(os.user_path("a.png")), OK);
	EXPECT_EQ(image_bytes(loaded), image_bytes(image));

	// The container starts with four tag bytes, then the length of the extension as a 32-bit
	// little-endian number (3), then the extension "PNG" and the encoded data.
	std::vector<uint8_t> container = { 'O', 'V', 'I', 'M', 3, 0, 0, 0, 'P', 'N', 'G' };
	const std::vector<uint8_t> png = read_file(os.path("a.png"));
	container.insert(container.end(), png.begin(), png.end());
	FILE *f = fopen(os.path("a.image").c_str(), "wb");
	fwrite(container.data(), 1, container.size(), f);
	fclose(f);
	Ref<ResourceFormatLoaderImage> resource_loader;
	resource_loader.instance();
	// Starts as a failure, so OK below proves that load() has set it.
	Error err = FAILED;
	Ref<Image> resource = resource_loader->load(os.user_path("a.image"), "", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(resource.is_valid());
	EXPECT_EQ(image_bytes(resource), image_bytes(image));

	Ref<ImageTexture> texture;
	texture.instance();
	EXPECT_TRUE(saver->recognize(texture));
	EXPECT_FALSE(saver->recognize(image));
	List<String> extensions;
	saver->get_recognized_extensions(texture, &extensions);
	EXPECT_EQ(extensions.size(), 1);

	QuietReports quiet;
	ReportCapture capture;
	// The texture has no image yet, so its width is 0 and the save is refused.
	EXPECT_EQ(saver->save(os.user_path("t.png"), texture), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Condition \"!texture->get_width()\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(read_file(os.path("t.png")).size(), 0u);
	// A bare Image is no texture, so it is turned down here although save_image accepts one.
	EXPECT_EQ(saver->save(os.user_path("t.png"), image), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Condition \"!texture.is_valid()\" is true. Returned: ERR_INVALID_PARAMETER");
	texture->image = image;
	EXPECT_EQ(saver->save(os.user_path("t.png"), texture), OK);
	// Saving through the texture gives the same bytes as saving the image directly.
	EXPECT_EQ(read_file(os.path("t.png")), png);

	// The directory does not exist, so the file cannot be opened and the error is handed back to
	// the caller.
	EXPECT_NE(ResourceSaverPNG::save_image(os.user_path("no/such/dir/x.png"), image), OK);
	EXPECT_EQ(capture.last().error, "Condition \"err\" is true. Returned: err");
}
