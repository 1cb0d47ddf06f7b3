/*
 * Checks how image files are matched to format loaders and how the loaders' results are passed on.
 * Two fake loaders that share the jpg extension are registered in a fixed order, and their call
 * counters show which of them ran. Tests write small files, load them through Image, ImageLoader
 * or ResourceFormatLoaderImage, and compare the result, the counters and the captured reports. The
 * registrations are global, so the fixture clears them after each test.
 */
#include "core/io/image_loader.h"

#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

namespace {

// A loader that answers a fixed result and records the byte it read.
class FakeLoader : public ImageFormatLoader {
public:
	std::vector<String> extensions;
	Error result = OK;
	int calls = 0;

	// On OK it makes a 1x1 image whose red value is the next byte of the file divided by 255. A
	// test can thus tell from the pixel where the file stood when the loader was called. With any
	// other result the image and the file stay untouched.
	Error load_image(Ref<Image> p_image, FileAccess *p_file, bool p_force_linear, float p_scale) override {
		calls++;
		if (result == OK) {
			p_image->create(1, 1, false, Image::FORMAT_L8);
			p_image->lock();
			p_image->set_pixel(0, 0, Color(p_file->get_8() / 255.0f, 0, 0));
			p_image->unlock();
		}
		return result;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const String &e : extensions) {
			p_extensions->push_back(e);
		}
	}
};

class ImageLoaderTest : public testing::Test {
protected:
	TestUnixOS os;
	// Registered by address, so ImageLoader must let go of them before the fixture is destroyed;
	// TearDown does that through cleanup().
	FakeLoader first;
	FakeLoader second;

	void SetUp() override {
		first.extensions = { "jpg", "jpeg" };
		second.extensions = { "jpg" };
		// The order matters: for a jpg file first is asked before second, and jpeg belongs to
		// first alone.
		ImageLoader::add_format_loader(&first);
		ImageLoader::add_format_loader(&second);
	}
	void TearDown() override { ImageLoader::cleanup(); }

	// Writes through the host path but returns the user path of the same file, the form the
	// engine's loaders are given. A folder in the name must already exist.
	String write(const std::string &p_name, const std::string &p_bytes) {
		FILE *f = fopen(os.path(p_name).c_str(), "wb");
		fwrite(p_bytes.data(), 1, p_bytes.size(), f);
		fclose(f);
		return os.user_path(p_name);
	}
};

} // namespace

TEST_F(ImageLoaderTest, PicksLoadersByExtensionIgnoringCase) {
	Ref<Image> image;
	image.instance();
	EXPECT_EQ(image->load(write("photo.JPEG", "\x33")), OK);
	EXPECT_EQ(first.calls, 1);
	EXPECT_EQ(second.calls, 0);
	image->lock();
	EXPECT_FLOAT_EQ(image->get_pixel(0, 0).r, 0x33 / 255.0f);
	image->unlock();
}

TEST_F(ImageLoaderTest, UnrecognisedFilesGoToTheNextLoader) {
	QuietReports quiet;
	ReportCapture capture;
	first.result = ERR_FILE_UNRECOGNIZED;
	Ref<Image> image;
	image.instance();
	const String path = write("a.jpg", "\x10\x20");
	EXPECT_EQ(ImageLoader::load_image(path, image), OK);
	EXPECT_EQ(second.calls, 1);
	// The one report comes from the refusal by first, although the load as a whole succeeds
	// through second.
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, std::string("Error loading image: ") + path.encode_utf8().char_ptr());
	EXPECT_EQ(capture.last().function, "load_image");

	// A failure other than an unrecognised file decides the result.
	second.result = ERR_FILE_CORRUPT;
	EXPECT_EQ(ImageLoader::load_image(path, image), ERR_FILE_CORRUPT);
	// One report from the first load plus one for each of the two loaders that failed in this one.
	EXPECT_EQ(capture.count(), 3u);
	second.result = ERR_FILE_UNRECOGNIZED;
	// When all matching loaders refuse the file, the unrecognised error is also the overall
	// result.
	EXPECT_EQ(ImageLoader::load_image(path, image), ERR_FILE_UNRECOGNIZED);
}

TEST_F(ImageLoaderTest, MissingFilesNamesAndNullImages) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> image;
	image.instance();
	// The dot sits in the folder's name, so "old.data/readme" must count as having no extension.
	// Without a matching loader there is neither a call nor a report.
	mkdir(os.path("old.data").c_str(), 0755);
	EXPECT_EQ(ImageLoader::load_image(write("old.data/readme", "x"), image), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(ImageLoader::load_image(write("noext", "x"), image), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(first.calls, 0);

	const String missing = os.user_path("missing.jpg");
	EXPECT_NE(ImageLoader::load_image(missing, image), OK);
	EXPECT_EQ(capture.last().error, std::string("Error opening file '") + missing.encode_utf8().char_ptr() + "'.");
	// The path is missing here too, yet the report names the null image: that check comes before
	// the file is opened.
	EXPECT_EQ(ImageLoader::load_image(missing, Ref<Image>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Condition \"p_image.is_null()\" is true. Returned: ERR_INVALID_PARAMETER");

	// TearDown calls cleanup() again, so it has to cope with an empty list of loaders.
	ImageLoader::cleanup();
	EXPECT_EQ(ImageLoader::load_image(write("b.jpg", "x"), image), ERR_FILE_UNRECOGNIZED);
}

TEST_F(ImageLoaderTest, ImageResourceFiles) {
	Ref<ResourceFormatLoaderImage> loader;
	loader.instance();
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	EXPECT_EQ(extensions.front()->get(), "image");
	EXPECT_TRUE(loader->handles_type("Image"));
	EXPECT_EQ(loader->get_resource_type("a/b.IMAGE"), "Image");
	EXPECT_EQ(loader->get_resource_type("a/b.png"), "");

	Error err = FAILED;
	// Four bytes of magic, a little-endian length of 3, the extension "JPG" and one byte of image
	// data make 12. The explicit size is needed because the text contains zero bytes. Reading 0x44
	// shows that the loader is handed the file just past this header.
	Ref<Image> image = loader->load(write("a.image", std::string("OVIM\x03\0\0\0JPG\x44", 12)), "", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(image.is_valid());
	image->lock();
	EXPECT_FLOAT_EQ(image->get_pixel(0, 0).r, 0x44 / 255.0f);
	image->unlock();

	// The first loader of the extension decides, even when it fails.
	first.result = ERR_FILE_UNRECOGNIZED;
	EXPECT_TRUE(loader->load(write("b.image", std::string("OVIM\x03\0\0\0jpg\x44", 12)), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
	// Unlike ImageLoader::load_image, this path does not go on to the next loader with the same
	// extension.
	EXPECT_EQ(second.calls, 0);

	QuietReports quiet;
	ReportCapture capture;
	// The header is well formed, but no registered loader knows xyz; the 11 bytes hold no image
	// data.
	EXPECT_TRUE(loader->load(write("c.image", std::string("OVIM\x03\0\0\0xyz", 11)), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: RES()");
	EXPECT_EQ(capture.last().function, "load");
	// Kept to show that a file with another magic is refused before a format loader is called.
	const int calls = first.calls;
	EXPECT_TRUE(loader->load(write("d.image", "RIFF\x03\0\0\0jpg"), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(first.calls, calls);
	// A file that can't be opened is told through err alone, without a new report.
	const size_t reports = capture.count();
	EXPECT_TRUE(loader->load(os.user_path("missing.image"), "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	EXPECT_EQ(capture.count(), reports);
}
