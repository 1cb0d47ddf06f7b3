/*
 * Covers changing an image's pixel format and mirroring it. Conversions between 8-bit formats are
 * checked byte by byte, and those involving floats are checked through a round trip, because the
 * two routes compute grey differently. Both converting and flipping rebuild existing mipmaps from
 * the base level. Conversion needs an unlocked image, and a refused one keeps the old format and
 * bytes.
 */
#include "core/image.h"

#include "test_image.h"
#include "test_utils.h"

#include <gtest/gtest.h>

static std::vector<uint8_t> converted(Image::Format p_from, const std::vector<uint8_t> &p_pixel, Image::Format p_to) {
	Ref<Image> image = make_image(1, 1, p_from, p_pixel);
	image->convert(p_to);
	EXPECT_EQ(image->get_format(), p_to);
	return image_bytes(image);
}

TEST(ImageConvert, EightBitPairs) {
	typedef std::vector<uint8_t> Bytes;
	const Image::Format L8 = Image::FORMAT_L8, LA8 = Image::FORMAT_LA8, R8 = Image::FORMAT_R8, RG8 = Image::FORMAT_RG8, RGB8 = Image::FORMAT_RGB8, RGBA8 = Image::FORMAT_RGBA8;
	struct Case {
		Image::Format from;
		Bytes pixel;
		Image::Format to;
		Bytes expected;
	};
	// Grey is the sum of red, green and blue divided by three, rounded down, with absent channels
	// counted as 0: 90 / 3 = 30, (90 + 30) / 3 = 40, 181 / 3 = 60 and 250 / 3 = 83. Absent alpha
	// becomes 255. Going from L8 to RG8 repeats the grey in both channels.
	const Case cases[] = {
		{ L8, { 9 }, LA8, { 9, 255 } },
		{ L8, { 9 }, RG8, { 9, 9 } },
		{ L8, { 9 }, RGBA8, { 9, 9, 9, 255 } },
		{ LA8, { 9, 3 }, L8, { 9 } },
		{ LA8, { 9, 3 }, RGBA8, { 9, 9, 9, 3 } },
		{ R8, { 90 }, L8, { 30 } },
		{ R8, { 90 }, RGB8, { 90, 0, 0 } },
		{ RG8, { 90, 30 }, LA8, { 40, 255 } },
		{ RG8, { 90, 30 }, RGBA8, { 90, 30, 0, 255 } },
		{ RGB8, { 30, 60, 91 }, L8, { 60 } },
		{ RGB8, { 30, 60, 91 }, LA8, { 60, 255 } },
		{ RGB8, { 30, 60, 91 }, RG8, { 30, 60 } },
		{ RGBA8, { 10, 200, 40, 7 }, L8, { 83 } },
		{ RGBA8, { 10, 200, 40, 7 }, LA8, { 83, 7 } },
		{ RGBA8, { 10, 200, 40, 7 }, R8, { 10 } },
		{ RGBA8, { 10, 200, 40, 7 }, RGB8, { 10, 200, 40 } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(converted(c.from, c.pixel, c.to), c.expected) << c.from << " -> " << c.to;
	}
	// Two pixels show that the read and write positions advance by different pixel sizes.
	Ref<Image> grey = make_image(2, 1, L8, { 1, 250 });
	grey->convert(LA8);
	grey->convert(L8);
	EXPECT_EQ(image_bytes(grey), (Bytes{ 1, 250 }));
}

TEST(ImageConvert, ThroughColours) {
	// Every byte value comes back exactly from floats; alpha is lost.
	std::vector<uint8_t> bytes;
	for (int i = 0; i < 256; i++) {
		bytes.insert(bytes.end(), { uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 7 });
	}
	Ref<Image> image = make_image(16, 16, Image::FORMAT_RGBA8, bytes);
	image->convert(Image::FORMAT_RGBF);
	// Keeps the float version for the grey check below, before image is converted back.
	Ref<Image> floats = image->duplicate();
	image->convert(Image::FORMAT_RGBA8);
	for (int i = 0; i < 256; i++) {
		// RGBF stores no alpha, so the original 7 returns as 255.
		bytes[i * 4 + 3] = 255;
	}
	EXPECT_EQ(image_bytes(image), bytes);
	// A grey target takes the largest channel on this path.
	floats->crop(1, 1);
	floats->lock();
	floats->set_pixel(0, 0, Color(10 / 255.0f, 200 / 255.0f, 40 / 255.0f));
	// convert refuses a locked image, so the lock has to go first.
	floats->unlock();
	floats->convert(Image::FORMAT_L8);
	// The byte route would average the same colour to 83.
	EXPECT_EQ(image_bytes(floats), std::vector<uint8_t>{ 200 });
}

TEST(ImageConvert, MipmapsAreRebuilt) {
	Ref<Image> image;
	image.instance();
	image->create(2, 2, true, Image::FORMAT_RGBA8);
	image->fill(Color(1, 0, 0, 1));
	image->convert(Image::FORMAT_RGB8);
	EXPECT_TRUE(image->has_mipmaps());
	// fill left the 1 x 1 level at zero, so a red fifth pixel proves that it was recomputed and
	// not merely converted.
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0 }));
}

TEST(ImageConvert, Refusals) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> empty;
	empty.instance();
	empty->convert(Image::FORMAT_RGBA8);
	Ref<Image> image = make_image(1, 1, Image::FORMAT_L8, { 5 });
	image->convert(Image::FORMAT_L8);
	EXPECT_EQ(capture.count(), 0u);
	// An empty image ignores the request silently and keeps its format.
	EXPECT_EQ(empty->get_format(), Image::FORMAT_L8);

	image->lock();
	image->convert(Image::FORMAT_RGB8);
	EXPECT_EQ(capture.last().error, "Condition \"write_lock.ptr()\" is true.");
	// Unlocking first makes the next report come from the unsupported target format.
	image->unlock();
	image->convert(Image::FORMAT_DXT1);
	EXPECT_EQ(capture.last().error, "Method failed.");
	EXPECT_EQ(capture.last().function, "convert");
	EXPECT_EQ(image->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>{ 5 });
}

TEST(ImageFlip, MirrorsAndRebuildsMipmaps) {
	Ref<Image> row = make_image(3, 1, Image::FORMAT_RGB8, { 1, 2, 3, 4, 5, 6, 7, 8, 9 });
	row->flip_x();
	// Whole pixels swap places, while the byte order inside each one stays.
	EXPECT_EQ(image_bytes(row), (std::vector<uint8_t>{ 7, 8, 9, 4, 5, 6, 1, 2, 3 }));
	Ref<Image> column = make_image(1, 4, Image::FORMAT_L8, { 1, 2, 3, 4 });
	column->flip_y();
	EXPECT_EQ(image_bytes(column), (std::vector<uint8_t>{ 4, 3, 2, 1 }));

	Ref<Image> mipmapped = make_image(2, 1, Image::FORMAT_L8, { 0, 200, 0 }, true);
	mipmapped->flip_x();
	EXPECT_TRUE(mipmapped->has_mipmaps());
	// The last byte was 0 before the flip; 100 is the mean of 200 and 0.
	EXPECT_EQ(image_bytes(mipmapped), (std::vector<uint8_t>{ 200, 0, 100 }));

	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> dxt;
	dxt.instance();
	dxt->create(4, 4, false, Image::FORMAT_DXT1);
	dxt->flip_y();
	EXPECT_EQ(capture.last().error, "Condition \"!_can_modify(format)\" is true.");
}
