/*
 * Checks image resizing against expected bytes and colours for nearest, bilinear, cubic, Lanczos
 * and trilinear filtering. Small cases go through resized, which builds an image from raw bytes,
 * resizes it and returns the new bytes; a sweep over many columns compares such bytes with a
 * scalar form of the bilinear rule. Direct pixel access is bracketed by lock and unlock, and a
 * resize of a locked image is refused, so unlock has to come before the next resize. The last test
 * covers refused arguments and rounding to powers of two.
 */
#include "core/image.h"

#include "test_image.h"
#include "test_utils.h"

#include <gtest/gtest.h>

// The width check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value. Callers compare the returned bytes, whose number depends on both dimensions.
static std::vector<uint8_t> resized(int p_width, int p_height, Image::Format p_format, const std::vector<uint8_t> &p_bytes, int p_new_width, int p_new_height, Image::Interpolation p_interpolation) {
	Ref<Image> image = make_image(p_width, p_height, p_format, p_bytes);
	image->resize(p_new_width, p_new_height, p_interpolation);
	EXPECT_EQ(image->get_width(), p_new_width);
	return image_bytes(image);
}

typedef std::vector<uint8_t> Bytes;

TEST(ImageScale, NearestAndBilinear) {
	// Nearest reads source index x * 4 / 2, here 0 and 2. Sampling at pixel centres would pick 1
	// and 3 and give { 2, 4 }.
	EXPECT_EQ(resized(4, 1, Image::FORMAT_L8, { 1, 2, 3, 4 }, 2, 1, Image::INTERPOLATE_NEAREST), (Bytes{ 1, 3 }));
	EXPECT_EQ(resized(2, 1, Image::FORMAT_L8, { 1, 2 }, 4, 1, Image::INTERPOLATE_NEAREST), (Bytes{ 1, 1, 2, 2 }));
	// Output 1 has its centre a quarter of the way from the first source pixel to the second: 255
	// * 64 / 256 = 63.75, stored as 63. Output 2 has weight 192, giving 191.25 and so 191. The
	// outer two lie beyond the source centres and copy the edge pixels.
	EXPECT_EQ(resized(2, 1, Image::FORMAT_L8, { 0, 255 }, 4, 1, Image::INTERPOLATE_BILINEAR), (Bytes{ 0, 63, 191, 255 }));
	EXPECT_EQ(resized(4, 1, Image::FORMAT_L8, { 10, 20, 30, 40 }, 2, 1, Image::INTERPOLATE_BILINEAR), (Bytes{ 15, 35 }));
	// A falling edge floors toward minus infinity.
	EXPECT_EQ(resized(2, 1, Image::FORMAT_L8, { 255, 0 }, 4, 1, Image::INTERPOLATE_BILINEAR), (Bytes{ 255, 191, 63, 0 }));

	// Equal width: the rows alone are resampled, columns copied exactly.
	Bytes noise;
	for (int i = 0; i < 3 * 2 * 4; i++) {
		// The product wraps modulo 256 in the cast, which gives neighbouring bytes unrelated
		// values, so a column blended by mistake would show.
		noise.push_back(uint8_t(i * 37));
	}
	const Bytes tall = resized(3, 2, Image::FORMAT_RGBA8, noise, 3, 4, Image::INTERPOLATE_BILINEAR);
	// One row is 3 pixels of 4 bytes, so 12 bytes. The first output row lies above the centre of
	// the first source row and must equal it.
	EXPECT_EQ(Bytes(tall.begin(), tall.begin() + 12), Bytes(noise.begin(), noise.begin() + 12));

	Ref<Image> half;
	half.instance();
	half->create(2, 1, false, Image::FORMAT_RGH);
	half->lock();
	// Pixel 0 is left as created, and the result below counts on it being zero. Output 1 then
	// takes a quarter of this colour: 1 becomes 0.25 and 8 becomes 2, with no clamping to 1 in a
	// half-float format.
	half->set_pixel(1, 0, Color(1, 8, 0));
	half->unlock();
	half->resize(4, 1, Image::INTERPOLATE_BILINEAR);
	half->lock();
	EXPECT_EQ(half->get_pixel(1, 0), Color(0.25f, 2, 0, 1));
	half->unlock();
}

// The 8-bit bilinear rule of one row: floor((T + floor((U - T) * fy / 256))
// / 256) with U = T on a single row.
static uint8_t bilinear_row_byte(const Bytes &p_row, uint32_t p_x, uint32_t p_dst_width) {
	const uint32_t src_width = uint32_t(p_row.size());
	// Centre of the output pixel in source space, in 1/256 of a pixel. Halving a width of 4 gives
	// 0.5 * 4 * 256 / 2 = 256 for x = 0, the border between sources 0 and 1.
	const uint32_t position = uint32_t((p_x + 0.5) * src_width * 256 / p_dst_width);
	// Source centres lie 128 units into each pixel, hence the shift by half a pixel. The test for
	// 128 keeps the unsigned subtraction from wrapping at the left edge, where pixel 0 is used.
	const uint32_t left = position >= 128 ? (position - 128) >> 8 : 0;
	const uint32_t right = MIN((position + 128) >> 8, src_width - 1);
	// The weight of the right pixel, 0 to 255. For position 256 it is 384 & 255 = 128, an even
	// blend of 10 and 20 that gives 15.
	const int32_t fx = int32_t((position + 128) & 255);
	const int32_t t = 256 * p_row[left] + (int32_t(p_row[right]) - int32_t(p_row[left])) * fx;
	return uint8_t((t >= 0 ? t : t - 255) / 256);
}

TEST(ImageScale, BilinearAcrossManyColumns) {
	Bytes row;
	for (int i = 0; i < 300; i++) {
		row.push_back(uint8_t((i * 97) ^ (i >> 2)));
	}
	// One exact doubling, then an uneven reduction and a reduction to less than half, so the
	// weights run through many different values.
	for (int width : { 600, 257, 113 }) {
		const Bytes scaled = resized(300, 1, Image::FORMAT_L8, row, width, 1, Image::INTERPOLATE_BILINEAR);
		for (int x = 0; x < width; x++) {
			ASSERT_EQ(scaled[x], bilinear_row_byte(row, x, width)) << width << " " << x;
		}
	}
}

TEST(ImageScale, Cubic) {
	Ref<Image> image;
	image.instance();
	image->create(4, 4, false, Image::FORMAT_L8);
	image->fill(Color(100 / 255.0f, 0, 0));
	image->resize(8, 8, Image::INTERPOLATE_CUBIC);
	const Bytes bytes = image_bytes(image);
	// Odd output coordinates reproduce source pixels exactly, while coordinate 0 gains about 6
	// percent at the border. Output (0, 0) gains on both axes and gives 113; (1, 0) and (0, 1)
	// gain on one axis and give 106.
	EXPECT_EQ(bytes[0], 113);
	EXPECT_EQ(bytes[1], 106);
	EXPECT_EQ(bytes[8], 106);
	// Index 27 is column 3 of row 3, away from the border, where a constant image keeps its value.
	EXPECT_EQ(bytes[9 * 3], 100);

	// Doubling reproduces source pixel (k, l) at (2k + 1, 2l + 1).
	Bytes source;
	for (int i = 0; i < 16; i++) {
		source.push_back(uint8_t(i * 13 + 5));
	}
	const Bytes doubled = resized(4, 4, Image::FORMAT_L8, source, 8, 8, Image::INTERPOLATE_CUBIC);
	for (int l = 0; l < 4; l++) {
		for (int k = 0; k < 4; k++) {
			EXPECT_EQ(doubled[(2 * l + 1) * 8 + 2 * k + 1], source[l * 4 + k]);
		}
	}
	// Overshoot is clamped.
	const Bytes edge = resized(4, 1, Image::FORMAT_L8, { 0, 0, 255, 255 }, 8, 1, Image::INTERPOLATE_CUBIC);
	// Output 5 is 2k + 1 for k = 2 and so lies on a source pixel that is already 255. A sum above
	// that has to saturate, since wrapping in a byte would turn it dark.
	EXPECT_EQ(edge[5], 255);
}

TEST(ImageScale, LanczosKeepsConstants) {
	const Image::Format formats[] = { Image::FORMAT_RGBA8, Image::FORMAT_LA8, Image::FORMAT_RGBF, Image::FORMAT_RH };
	for (Image::Format format : formats) {
		Ref<Image> image;
		image.instance();
		image->create(37, 11, false, format);
		image->fill(Color(0.4f, 0.6f, 0.8f, 1));
		Ref<Image> reference = image->duplicate();
		// Nearest copies stored pixels, so the reference holds the fill colour as this format
		// rounds it. The size grows in x and shrinks in y, which takes the filter through both
		// directions.
		reference->resize(100, 7, Image::INTERPOLATE_NEAREST);
		image->resize(100, 7, Image::INTERPOLATE_LANCZOS);
		image->lock();
		reference->lock();
		for (int y = 0; y < 7; y++) {
			for (int x = 0; x < 100; x++) {
				const Color c = image->get_pixel(x, y);
				const Color r = reference->get_pixel(x, y);
				ASSERT_NEAR(c.r, r.r, 0.002f) << format << " " << x << "," << y;
				ASSERT_NEAR(c.g, r.g, 0.002f);
				// Relies on the enum order: the two 8-bit formats in the list compare at or below
				// FORMAT_RGBA8 and must match exactly, while the float formats get the tolerance.
				if (format <= Image::FORMAT_RGBA8) {
					ASSERT_EQ(c, r);
				}
			}
		}
		image->unlock();
		reference->unlock();
	}
}

TEST(ImageScale, Trilinear) {
	Ref<Image> image;
	image.instance();
	image->create(512, 512, false, Image::FORMAT_L8);
	image->fill(Color(200 / 255.0f, 0, 0));
	image->generate_mipmaps();
	// Level 2 of the chain holds 100, so the blend of levels 1 and 2 with
	// k = 149 gives 158.
	{
		PoolVector<uint8_t> data = image->get_data();
		PoolVector<uint8_t>::Write w = data.write();
		const int offset = image->get_mipmap_offset(2);
		for (int i = offset; i < image->get_mipmap_offset(3); i++) {
			w[i] = 100;
		}
		w.release();
		// The edit was made in the local vector, so it has to be handed back to the image. Passing
		// true says that the buffer holds the mipmap chain as well as the base level.
		image->create(512, 512, true, Image::FORMAT_L8, data);
	}
	Ref<Image> copy = image->duplicate();
	copy->resize(192, 192, Image::INTERPOLATE_TRILINEAR);
	// log2(512 / 192) is about 1.415, so level 1 has weight 149 of 256 and level 2 the other 107:
	// (200 * 149 + 100 * 107) / 256 = 158.2.
	EXPECT_EQ(image_bytes(copy)[0], 158);
	EXPECT_TRUE(copy->has_mipmaps());
	int levels = 0;
	EXPECT_EQ(copy->get_data().size(), Image::compute_data_size(192, 192, Image::FORMAT_L8, levels));

	// Level exactly 1 samples that level alone.
	copy = image->duplicate();
	copy->resize(256, 256, Image::INTERPOLATE_TRILINEAR);
	EXPECT_EQ(image_bytes(copy)[0], 200);
	copy = image->duplicate();
	copy->resize(128, 128, Image::INTERPOLATE_TRILINEAR);
	// A quarter of the size is level 2 exactly, so the 200 of level 1 must not leak in.
	EXPECT_EQ(image_bytes(copy)[0], 100);

	// Without mipmaps, or when enlarging, it is bilinear.
	const Bytes source = { 0, 255, 9, 77 };
	EXPECT_EQ(resized(2, 2, Image::FORMAT_L8, source, 1, 1, Image::INTERPOLATE_TRILINEAR), resized(2, 2, Image::FORMAT_L8, source, 1, 1, Image::INTERPOLATE_BILINEAR));
	EXPECT_EQ(resized(2, 2, Image::FORMAT_L8, source, 5, 3, Image::INTERPOLATE_TRILINEAR), resized(2, 2, Image::FORMAT_L8, source, 5, 3, Image::INTERPOLATE_BILINEAR));
}

TEST(ImageScale, PackedFormatsAreResampled) {
	Ref<Image> image;
	image.instance();
	image->create(2, 2, false, Image::FORMAT_RGBA4444);
	image->fill(Color(1, 0, 1, 1));
	image->resize(3, 3, Image::INTERPOLATE_LANCZOS);
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA4444);
	image->lock();
	EXPECT_EQ(image->get_pixel(2, 2), Color(1, 0, 1, 1));
	image->unlock();
	image->resize(5, 1, Image::INTERPOLATE_NEAREST);
	// Two bytes a pixel, four bits a channel: the zero green channel is the one 0 digit in each
	// pair. Channels at 0 or full survive the resampling without rounding loss.
	EXPECT_EQ(image_bytes(image), (Bytes{ 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0 }));
}

TEST(ImageScale, ChecksAndPowersOfTwo) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> image;
	image.instance();
	image->resize(2, 2);
	EXPECT_EQ(capture.last().error, "Condition \"data.size() == 0\" is true.");
	image->create(100, 20, true, Image::FORMAT_RGB8);
	image->resize(100, 20);
	// Counted after the resize to the same size, so the difference at the end belongs to the four
	// refused calls. The unchanged width then shows that none of them altered the image.
	const size_t before = capture.count();
	image->resize(0, 4);
	EXPECT_EQ(capture.last().error, "Condition \"p_width <= 0\" is true.");
	image->resize(4, 16385);
	EXPECT_EQ(capture.last().error, "Condition \"p_height > MAX_HEIGHT\" is true.");
	image->lock();
	image->resize(4, 4);
	EXPECT_EQ(capture.last().error, "Condition \"write_lock.ptr()\" is true.");
	image->unlock();
	image->resize(4, 4, Image::Interpolation(7));
	EXPECT_EQ(capture.last().error, "Index p_interpolation = 7 is out of bounds (INTERPOLATE_LANCZOS + 1 = 5).");
	EXPECT_EQ(capture.count(), before + 4);
	EXPECT_EQ(image->get_width(), 100);

	image->resize_to_po2();
	// Each side rounds up on its own, 100 to 128 and 20 to 32. With true the smaller side follows
	// the larger, and a side that is already a power of two stays as it is.
	EXPECT_EQ(image->get_width(), 128);
	EXPECT_EQ(image->get_height(), 32);
	EXPECT_TRUE(image->has_mipmaps());
	image->resize_to_po2(true);
	EXPECT_EQ(image->get_height(), 128);
	image->create(64, 64, false, Image::FORMAT_L8);
	image->resize_to_po2();
	EXPECT_EQ(image->get_width(), 64);

	Ref<Image> dxt;
	dxt.instance();
	dxt->create(4, 4, false, Image::FORMAT_DXT1);
	dxt->resize_to_po2();
	dxt->resize(8, 8);
	EXPECT_EQ(capture.last().error, "Condition \"!_can_modify(format)\" is true.");
}
