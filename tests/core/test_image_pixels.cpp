/*
 * Checks how a Color is stored in and read back from the uncompressed pixel formats, and the
 * half-float and shared-exponent conversions behind some of them. Most tests write one pixel
 * through a helper, then compare both the colour read back and the raw bytes, since a matching
 * error in writing and reading would cancel out in the colour alone. Pixel access needs a lock;
 * without one, or outside the image, it is reported and has no effect.
 */
#include "core/image.h"

#include "test_image.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

// Returns what get_pixel reads after set_pixel on a 1 x 1 image, so the result shows the precision
// and channels lost by the format. r_bytes, if given, receives the stored bytes.
static Color roundtrip(Image::Format p_format, const Color &p_color, std::vector<uint8_t> *r_bytes = nullptr) {
	Ref<Image> image;
	image.instance();
	image->create(1, 1, false, p_format);
	image->lock();
	image->set_pixel(0, 0, p_color);
	const Color read = image->get_pixel(0, 0);
	image->unlock();
	if (r_bytes) {
		*r_bytes = image_bytes(image);
	}
	return read;
}

TEST(ImagePixels, EightBitChannels) {
	std::vector<uint8_t> bytes;
	// L8 keeps the largest channel, 0.6 x 255 = 153, and reads it back as grey.
	EXPECT_EQ(roundtrip(Image::FORMAT_L8, Color(0.2f, 0.6f, 0.4f, 1), &bytes), Color(0.6f, 0.6f, 0.6f, 1));
	EXPECT_EQ(bytes, std::vector<uint8_t>{ 153 });

	struct Case {
		float channel;
		uint8_t stored;
	};
	// Channels are clamped to 0 to 1, multiplied by 255 and cut off, not rounded: 0.999 gives
	// 254.7 and is stored as 254. NaN becomes 0.
	const Case cases[] = { { 0.5f, 127 }, { 0.999f, 254 }, { 1.0f, 255 }, { 1.5f, 255 }, { -0.2f, 0 }, { NAN, 0 } };
	for (const Case &c : cases) {
		roundtrip(Image::FORMAT_R8, Color(c.channel, 0, 0), &bytes);
		EXPECT_EQ(bytes[0], c.stored) << c.channel;
	}
	EXPECT_FLOAT_EQ(roundtrip(Image::FORMAT_R8, Color(0.5f, 0, 0)).r, float(127 / 255.0));

	EXPECT_EQ(roundtrip(Image::FORMAT_LA8, Color(0.1f, 0.2f, 1, 0.5f), &bytes), Color(1, 1, 1, float(127 / 255.0)));
	// Channels the format lacks read as 0 for colour and 1 for alpha.
	EXPECT_EQ(roundtrip(Image::FORMAT_RG8, Color(1, 0, 1, 0)), Color(1, 0, 0, 1));
	EXPECT_EQ(roundtrip(Image::FORMAT_RGB8, Color(1, 0, 1, 0)), Color(1, 0, 1, 1));
	EXPECT_EQ(roundtrip(Image::FORMAT_RGBA8, Color(1, 0, 1, 0)), Color(1, 0, 1, 0));
}

TEST(ImagePixels, PackedWords) {
	std::vector<uint8_t> bytes;
	roundtrip(Image::FORMAT_RGBA4444, Color(1, 0.5f, 0, 1), &bytes);
	// Red fills the top four bits and alpha the lowest: 15, 7, 0, 15 make 0xF70F, stored low byte
	// first. Green is 0.5 x 15 = 7.5, cut to 7.
	EXPECT_EQ(bytes, (std::vector<uint8_t>{ 0x0F, 0xF7 }));

	// Alpha has a single bit, so 0.5 is cut to 0.
	EXPECT_EQ(roundtrip(Image::FORMAT_RGBA5551, Color(1, 0, 0, 0.5f), &bytes), Color(1, 0, 0, 0));
	EXPECT_EQ(bytes, (std::vector<uint8_t>{ 0x00, 0xF8 }));
	// The words are 0xF801, full red with the alpha bit set, and 0x07C0, full green without it.
	Ref<Image> image = make_image(2, 1, Image::FORMAT_RGBA5551, { 0x01, 0xF8, 0xC0, 0x07 });
	image->lock();
	EXPECT_EQ(image->get_pixel(0, 0), Color(1, 0, 0, 1));
	EXPECT_EQ(image->get_pixel(1, 0), Color(0, 1, 0, 0));
	image->unlock();
}

TEST(ImagePixels, FloatsPassUnchanged) {
	EXPECT_EQ(roundtrip(Image::FORMAT_RF, Color(2.5f, 9, 9, 0)), Color(2.5f, 0, 0, 1));
	// Float formats are not clamped, so negative, large and infinite values survive.
	EXPECT_EQ(roundtrip(Image::FORMAT_RGBAF, Color(-3, 1000, INFINITY, 0.25f)), Color(-3, 1000, INFINITY, 0.25f));
	EXPECT_TRUE(isnan(roundtrip(Image::FORMAT_RGF, Color(0, NAN, 0)).g));
}

TEST(ImagePixels, HalfConversions) {
	struct Case {
		float value;
		uint16_t half;
	};
	// Narrowing cuts off extra bits: 65535 stays at the largest finite half, and 1.000732421875,
	// three quarters of a step above 1, falls back to 1. From 65536 on the result is infinity.
	// Values below 2^-14, the smallest normal half, become 0, and negative zero loses its sign.
	const Case cases[] = {
		{ 1.0f, 0x3C00 },
		{ -2.0f, 0xC000 },
		{ 65504.0f, 0x7BFF },
		{ 65535.0f, 0x7BFF },
		{ 65536.0f, 0x7C00 },
		{ -70000.0f, 0xFC00 },
		{ 1.000732421875f, 0x3C00 },
		{ 0.00006103515625f, 0x0400 },
		{ 0.00001f, 0x0000 },
		{ -0.0f, 0x0000 },
		{ -INFINITY, 0xFC00 },
		{ NAN, 0x7FFF },
		{ -NAN, 0xFFFF },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Image::float_to_half(c.value), c.half) << c.value;
	}
	// Widening does handle the subnormal halves that narrowing never produces: 0x0001 is 2^-24.
	EXPECT_EQ(Image::half_to_float(0x0001), ldexpf(1, -24));
	EXPECT_EQ(Image::half_to_float(0x83FF), -ldexpf(1023, -24));
	EXPECT_EQ(Image::half_to_float(0x7BFF), 65504.0f);
	EXPECT_EQ(Image::half_to_float(0xFC00), -INFINITY);
	EXPECT_TRUE(isnan(Image::half_to_float(0x7E00)));
	EXPECT_TRUE(signbit(Image::half_to_float(0x8000)));
	// Every finite half widens and narrows back to itself.
	for (uint32_t h = 0; h < 0x10000; h++) {
		// Exponent 31 is skipped because NaN bits need not survive, and exponent 0 because
		// narrowing flushes subnormals to zero.
		if ((h & 0x7C00) == 0x7C00 || (h & 0x7C00) == 0) {
			continue;
		}
		ASSERT_EQ(Image::float_to_half(Image::half_to_float(uint16_t(h))), h);
	}
	EXPECT_EQ(Image::average_4_halves(0x7BFF, 0x7BFF, 0x7BFF, 0x7BFF), 0x7BFF);
	// The mean is -2^-15, too small for a normal half, so it becomes positive zero.
	EXPECT_EQ(Image::average_4_halves(0x8400, 0x8400, 0x0000, 0x0000), 0x0000);

	std::vector<uint8_t> bytes;
	roundtrip(Image::FORMAT_RH, Color(65535, 0, 0), &bytes);
	EXPECT_EQ(bytes, (std::vector<uint8_t>{ 0xFF, 0x7B }));
	EXPECT_EQ(roundtrip(Image::FORMAT_RGBAH, Color(0.5f, -1, 2, 0.25f)), Color(0.5f, -1, 2, 0.25f));
}

TEST(ImagePixels, SharedExponent) {
	// Three 9-bit mantissas share a 5-bit exponent, and a channel is worth mantissa x 2^(e - 24).
	auto word = [](uint32_t r, uint32_t g, uint32_t b, uint32_t e) { return r | (g << 9) | (b << 18) | (e << 27); };
	EXPECT_EQ(Image::encode_rgbe9995(1, 0.5f, 0.25f), word(256, 128, 64, 16));
	// With exponent 24 the value would round to 512, which does not fit 9 bits, so the exponent
	// rises to 25 and the mantissa becomes 256, worth 512.
	EXPECT_EQ(Image::encode_rgbe9995(511.9f, 0, 0), word(256, 0, 0, 25));
	// 70000 is clamped to 511 x 128 = 65408. At that step of 128 the green 1 rounds to 0.
	EXPECT_EQ(Image::encode_rgbe9995(70000, 1, 0), word(511, 0, 0, 31));
	// Negative values become 0. Exponent 6 gives steps of 2^-18, and 0.001 is about 262 of them.
	EXPECT_EQ(Image::encode_rgbe9995(-1, 0.001f, 0), word(0, 262, 0, 6));
	EXPECT_EQ(Image::encode_rgbe9995(0, 0, 0), 0u);
	EXPECT_EQ(Image::encode_rgbe9995(NAN, INFINITY, 0), word(0, 511, 0, 31));

	EXPECT_EQ(roundtrip(Image::FORMAT_RGBE9995, Color(511.9f, 0, 0)), Color(512, 0, 0, 1));
	EXPECT_EQ(roundtrip(Image::FORMAT_RGBE9995, Color(1, 0.5f, 0.25f, 0.3f)), Color(1, 0.5f, 0.25f, 1));
}

TEST(ImagePixels, VectorFormsTruncate) {
	Ref<Image> image = make_image(3, 1, Image::FORMAT_L8, { 0, 0, 51 });
	image->lock();
	// Truncation goes towards zero, so -0.5 selects row 0 and not -1. Pixel 2 holds 51 / 255 =
	// 0.2.
	EXPECT_FLOAT_EQ(image->get_pixelv(Vector2(2.9f, -0.5f)).r, 0.2f);
	image->set_pixelv(Vector2(1.7f, 0.2f), Color(1, 1, 1));
	image->unlock();
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 0, 255, 51 }));
}

TEST(ImagePixels, Refusals) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> dxt;
	dxt.instance();
	dxt->create(4, 4, false, Image::FORMAT_DXT1);
	dxt->lock();
	EXPECT_EQ(dxt->get_pixel(0, 0), Color(0, 0, 0, 1));
	EXPECT_EQ(capture.last().error, "Method failed. Returning: Color()");
	EXPECT_EQ(capture.last().function, "get_pixel");
	dxt->set_pixel(0, 0, Color(1, 1, 1));
	EXPECT_EQ(capture.last().error, "Method failed.");
	dxt->unlock();
	EXPECT_EQ(image_bytes(dxt), std::vector<uint8_t>(8, 0));

	// Unlocked and outside the image: reported, nothing read or written.
	Ref<Image> image = make_image(1, 1, Image::FORMAT_L8, { 3 });
	const size_t before = capture.count();
	EXPECT_EQ(image->get_pixel(0, 0), Color());
	image->lock();
	image->set_pixel(1, 0, Color(1, 1, 1));
	EXPECT_EQ(image->get_pixel(0, -1), Color());
	image->unlock();
	// One report each for the unlocked read, the write at x = 1 and the read at y = -1.
	EXPECT_EQ(capture.count(), before + 3);
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>{ 3 });
}
