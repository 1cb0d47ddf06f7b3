/*
 * Checks how Image builds its mipmap chain and halves itself. Levels lie one after another behind
 * the base level in one byte array, so the tests find a level by its byte offset, such as 16 for
 * the first mipmap of a 2 x 2 RGBA8 image. Each level is averaged from the one before it, down to
 * 1 x 1. Because fill writes the base level only, generate_mipmaps has to follow it before the
 * smaller levels mean anything.
 */
#include "core/image.h"

#include "test_image.h"
#include "test_utils.h"

#include <gtest/gtest.h>

TEST(ImageMipmaps, LevelsAverageTwoByTwoBlocks) {
	// 8 x 2 gives 4 x 1, 2 x 1 and 1 x 1.
	std::vector<uint8_t> base = { 0, 4, 8, 12, 16, 20, 24, 28, 1, 2, 3, 4, 5, 6, 7, 8 };
	Ref<Image> image = make_image(8, 2, Image::FORMAT_L8, base);
	ASSERT_EQ(image->generate_mipmaps(), OK);
	EXPECT_TRUE(image->has_mipmaps());
	std::vector<uint8_t> expected = base;
	// The first block is 0 + 4 + 1 + 2 = 7, and 7 / 4 rounds to 2. With one row left, pairs are
	// averaged and halves round up: (2 + 7) / 2 gives 5, (12 + 17) / 2 gives 15, and (5 + 15) / 2
	// gives 10.
	expected.insert(expected.end(), { 2, 7, 12, 17, 5, 15, 10 });
	EXPECT_EQ(image_bytes(image), expected);
	// Rebuilding gives the same bytes.
	ASSERT_EQ(image->generate_mipmaps(), OK);
	EXPECT_EQ(image_bytes(image), expected);

	// 5 x 3: the odd column and row take no part.
	Ref<Image> odd = make_image(5, 3, Image::FORMAT_L8, { 1, 2, 2, 2, 99, 2, 1, 1, 1, 99, 99, 99, 99, 99, 99 });
	odd->generate_mipmaps();
	const std::vector<uint8_t> bytes = image_bytes(odd);
	EXPECT_EQ(bytes[15], 2); // 1, 2, 2, 1 rounds up
	EXPECT_EQ(bytes[16], 2); // 2, 2, 1, 1
	EXPECT_EQ(bytes.size(), 15u + 2 + 1);

	Ref<Image> one = make_image(1, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4 });
	EXPECT_EQ(one->generate_mipmaps(), OK);
	EXPECT_TRUE(one->has_mipmaps());
	// A 1 x 1 image has no smaller level, so the flag is set without adding bytes.
	EXPECT_EQ(one->get_data().size(), 4);
}

TEST(ImageMipmaps, RenormalisedNormals) {
	struct Case {
		uint8_t in[3];
		uint8_t out[3];
	};
	// Bytes map to -1 to 1, are scaled to length one and are mapped back with the fraction cut
	// off. Three times 128 is a tiny positive vector, which becomes 0.577 per axis: (0.577 / 2 +
	// 0.5) x 255 = 201. For 127 and 0 the axes are equal and negative, giving 53. Cutting off also
	// turns 255 into 254.
	const Case cases[] = {
		{ { 255, 128, 128 }, { 254, 127, 127 } },
		{ { 128, 128, 255 }, { 127, 127, 254 } },
		{ { 128, 128, 128 }, { 201, 201, 201 } },
		{ { 127, 127, 127 }, { 53, 53, 53 } },
		{ { 0, 0, 0 }, { 53, 53, 53 } },
	};
	for (const Case &c : cases) {
		std::vector<uint8_t> block;
		for (int i = 0; i < 4; i++) {
			// The four equal colours leave the average unchanged, while alpha runs 0, 10, 20, 30
			// with mean 15.
			block.insert(block.end(), { c.in[0], c.in[1], c.in[2], uint8_t(10 * i) });
		}
		Ref<Image> image = make_image(2, 2, Image::FORMAT_RGBA8, block);
		image->generate_mipmaps(true);
		const std::vector<uint8_t> bytes = image_bytes(image);
		EXPECT_EQ(bytes[16], c.out[0]) << int(c.in[0]);
		EXPECT_EQ(bytes[17], c.out[1]);
		EXPECT_EQ(bytes[18], c.out[2]);
		EXPECT_EQ(bytes[19], 15); // alpha is averaged, never renormalised
	}
	Ref<Image> zero;
	zero.instance();
	zero->create(2, 2, false, Image::FORMAT_RGBF);
	zero->generate_mipmaps(true);
	zero->lock();
	EXPECT_EQ(zero->get_pixel(0, 0), Color(0, 0, 0, 1));
	zero->unlock();
}

TEST(ImageMipmaps, FloatHalfAndSharedExponent) {
	Ref<Image> half;
	half.instance();
	half->create(2, 2, false, Image::FORMAT_RH);
	half->fill(Color(65504, 0, 0));
	half->generate_mipmaps();
	// 65504 is the largest finite half, so adding four of them as halves would overflow. The
	// average must come back as 0x7BFF, low byte first, behind the 8 bytes of the base level.
	EXPECT_EQ(image_bytes(half)[8], 0xFF);
	EXPECT_EQ(image_bytes(half)[9], 0x7B);

	Ref<Image> rgbe;
	rgbe.instance();
	rgbe->create(2, 2, false, Image::FORMAT_RGBE9995);
	rgbe->generate_mipmaps();
	EXPECT_EQ(image_bytes(rgbe), std::vector<uint8_t>(20, 0));
	rgbe->fill(Color(300, 2, 0.5f));
	rgbe->generate_mipmaps();
	const std::vector<uint8_t> bytes = image_bytes(rgbe);
	// Averaging four equal shared-exponent pixels has to reproduce the same 4 bytes.
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.end()), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4));

	// The bytes are the little-endian floats 1 and 2, so the single mipmap at byte 8 holds 1.5.
	Ref<Image> floats = make_image(2, 1, Image::FORMAT_RF, { 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40 });
	floats->generate_mipmaps();
	floats->lock();
	floats->unlock();
	const std::vector<uint8_t> fbytes = image_bytes(floats);
	float mean;
	memcpy(&mean, &fbytes[8], 4);
	EXPECT_EQ(mean, 1.5f);
}

TEST(ImageMipmaps, Refusals) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> packed;
	packed.instance();
	packed->create(4, 4, false, Image::FORMAT_RGBA4444);
	EXPECT_EQ(packed->generate_mipmaps(), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.last().error, "Condition \"format == FORMAT_RGBA4444 || format == FORMAT_RGBA5551\" is true. Returned: ERR_UNAVAILABLE");
	Ref<Image> dxt;
	dxt.instance();
	dxt->create(4, 4, false, Image::FORMAT_DXT1);
	EXPECT_EQ(dxt->generate_mipmaps(), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.last().error, "Condition \"!_can_modify(format)\" is true. Returned: ERR_UNAVAILABLE");
	Ref<Image> empty;
	empty.instance();
	EXPECT_EQ(empty->generate_mipmaps(), ERR_UNCONFIGURED);
	// The refused call did not set the mipmap flag.
	EXPECT_FALSE(packed->has_mipmaps());

	// A locked array cannot grow: no level is written.
	Ref<Image> locked = make_image(2, 2, Image::FORMAT_L8, { 1, 2, 3, 4 });
	locked->lock();
	EXPECT_NE(locked->generate_mipmaps(), OK);
	EXPECT_FALSE(locked->has_mipmaps());
	locked->unlock();
	EXPECT_EQ(locked->get_data().size(), 4);
}

TEST(ImageShrink, WithAndWithoutMipmaps) {
	Ref<Image> image;
	image.instance();
	image->create(4, 4, true, Image::FORMAT_RGBA8);
	image->fill(Color(1, 0, 0, 1));
	// Without this the smaller levels would still be zero after fill.
	image->generate_mipmaps();
	const std::vector<uint8_t> before = image_bytes(image);
	image->shrink_x2();
	EXPECT_EQ(image->get_width(), 2);
	EXPECT_TRUE(image->has_mipmaps());
	// With mipmaps, shrinking drops the 64 bytes of the 4 x 4 level and keeps the rest unchanged.
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>(before.begin() + 64, before.end()));

	Ref<Image> three;
	three.instance();
	three->create(3, 3, true, Image::FORMAT_L8);
	three->shrink_x2();
	EXPECT_EQ(three->get_width(), 1);
	EXPECT_EQ(three->get_data().size(), 1);

	Ref<Image> plain;
	plain.instance();
	plain->create(7, 5, false, Image::FORMAT_RGB8);
	plain->shrink_x2();
	EXPECT_EQ(plain->get_width(), 3);
	EXPECT_EQ(plain->get_height(), 2);
	// Without mipmaps, both sides are halved and rounded down: 3 x 2 pixels of 3 bytes.
	EXPECT_EQ(plain->get_data().size(), 18);

	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> thin;
	thin.instance();
	thin->create(1, 8, false, Image::FORMAT_L8);
	thin->shrink_x2();
	// Half of width 1 is 0, which leaves no bytes, so the image is refused and stays 1 x 8.
	EXPECT_EQ(capture.last().error, "Condition \"new_img.size() == 0\" is true.");
	EXPECT_EQ(thin->get_height(), 8);
	Ref<Image> empty;
	empty.instance();
	empty->shrink_x2();
	EXPECT_EQ(capture.last().error, "Condition \"data.size() == 0\" is true.");
}
