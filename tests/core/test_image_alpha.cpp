/*
 * Checks the Image operations that look at or rewrite pixel values: alpha detection, the used
 * rectangle, premultiplying, colour spread under transparent edges, colour space conversion and
 * normal maps. Small images are built from literal bytes, passed through one operation and
 * compared byte by byte, so the rounding of each conversion is pinned as well. Operations that
 * write must leave duplicates sharing the data untouched, and a wrong format, a held lock or
 * missing data is refused with a report.
 */
#include "core/image.h"

#include "test_image.h"
#include "test_utils.h"

#include <gtest/gtest.h>

// Builds a single row with one pixel per alpha value. The colour is the same throughout, so alpha
// alone decides the outcome.
static Ref<Image> rgba_with_alphas(const std::vector<uint8_t> &p_alphas) {
	std::vector<uint8_t> bytes;
	for (uint8_t a : p_alphas) {
		bytes.insert(bytes.end(), { 10, 20, 30, a });
	}
	return make_image(int(p_alphas.size()), 1, Image::FORMAT_RGBA8, bytes);
}

// Alpha that is nearly 0 or nearly 255 still counts as a plain cut-out: 1 and 254 give ALPHA_BIT,
// while a single 2 already needs blending.
TEST(ImageAlpha, DetectAndInvisible) {
	EXPECT_EQ(rgba_with_alphas({ 0, 255 })->detect_alpha(), Image::ALPHA_BIT);
	EXPECT_EQ(rgba_with_alphas({ 1, 254 })->detect_alpha(), Image::ALPHA_BIT);
	EXPECT_EQ(rgba_with_alphas({ 255, 2 })->detect_alpha(), Image::ALPHA_BLEND);
	EXPECT_EQ(rgba_with_alphas({ 255, 255 })->detect_alpha(), Image::ALPHA_NONE);
	EXPECT_EQ(make_image(1, 1, Image::FORMAT_RGB8, { 0, 0, 0 })->detect_alpha(), Image::ALPHA_NONE);
	EXPECT_EQ(make_image(1, 1, Image::FORMAT_LA8, { 0, 128 })->detect_alpha(), Image::ALPHA_BLEND);
	Ref<Image> dxt5;
	dxt5.instance();
	dxt5->create(4, 4, false, Image::FORMAT_DXT5);
	// The blocks are all zero, so the answer follows from the format and not from decoded alpha
	// values.
	EXPECT_EQ(dxt5->detect_alpha(), Image::ALPHA_BLEND);
	EXPECT_FALSE(dxt5->is_invisible());

	EXPECT_TRUE(rgba_with_alphas({ 0, 0 })->is_invisible());
	EXPECT_FALSE(rgba_with_alphas({ 0, 1 })->is_invisible());
	EXPECT_TRUE(make_image(1, 1, Image::FORMAT_LA8, { 9, 0 })->is_invisible());
	EXPECT_FALSE(make_image(1, 1, Image::FORMAT_RGB8, { 0, 0, 0 })->is_invisible());
	EXPECT_TRUE(make_image(1, 1, Image::FORMAT_R8, { 255 })->is_invisible());
	EXPECT_TRUE(make_image(1, 1, Image::FORMAT_RGBA4444, { 255, 255 })->is_invisible());
	// A new image is L8, decided before its missing data is looked at.
	Ref<Image> empty;
	empty.instance();
	EXPECT_FALSE(empty->is_invisible());
}

TEST(ImageAlpha, UsedRect) {
	Ref<Image> image;
	image.instance();
	image->create(8, 8, false, Image::FORMAT_RGBA8);
	EXPECT_EQ(image->get_used_rect(), Rect2());
	image->lock();
	image->set_pixel(2, 3, Color(0, 0, 0, 0.5f));
	image->set_pixel(5, 4, Color(0, 0, 0, 1));
	// The rectangle spans both pixels inclusively: columns 2 to 5 make a width of 4, rows 3 to 4 a
	// height of 2.
	EXPECT_EQ(image->get_used_rect(), Rect2(2, 3, 4, 2));
	// get_used_rect releases the lock its caller took, so further pixel access needs a new lock().
	EXPECT_FALSE(image->is_locked());

	Ref<Image> rgb;
	rgb.instance();
	rgb->create(8, 8, false, Image::FORMAT_RGB8);
	// Without an alpha channel each pixel counts as used, even in an all-zero image.
	EXPECT_EQ(rgb->get_used_rect(), Rect2(0, 0, 8, 8));
}

TEST(ImageAlpha, Premultiply) {
	Ref<Image> image = make_image(2, 1, Image::FORMAT_RGBA8, { 255, 128, 0, 128, 255, 255, 255, 255 });
	image->premultiply_alpha();
	// Each colour becomes (c * a) >> 8: 255 * 128 gives 127 and 128 * 128 gives 64. Dividing by
	// 256 instead of 255 turns opaque white into 254. Alpha itself is kept.
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 127, 64, 0, 128, 254, 254, 254, 255 }));
	Ref<Image> la = make_image(1, 1, Image::FORMAT_LA8, { 200, 0 });
	la->premultiply_alpha();
	// LA8 is left as it is, although its alpha of 0 would have cleared the 200.
	EXPECT_EQ(image_bytes(la), (std::vector<uint8_t>{ 200, 0 }));
}

TEST(ImageAlpha, FixAlphaEdges) {
	// 6 x 6: the transparent pixel (1, 1) has opaque neighbours above and to
	// the left at the same distance: the one above is visited first.
	std::vector<uint8_t> bytes(6 * 6 * 4, 0);
	// The red value marks where a colour came from; green and blue stay 0.
	auto set = [&](int x, int y, uint8_t r, uint8_t a) {
		bytes[(y * 6 + x) * 4] = r;
		bytes[(y * 6 + x) * 4 + 3] = a;
	};
	set(1, 0, 100, 255);
	set(0, 1, 200, 20);
	set(5, 5, 50, 19);
	Ref<Image> image = make_image(6, 6, Image::FORMAT_RGBA8, bytes);
	Ref<Image> shared = image->duplicate();
	image->fix_alpha_edges();
	const std::vector<uint8_t> out = image_bytes(image);
	// The transparent pixel takes the colour 100 from above and not the 200 from the left, and its
	// own alpha stays 0.
	EXPECT_EQ(out[(1 * 6 + 1) * 4], 100);
	EXPECT_EQ(out[(1 * 6 + 1) * 4 + 3], 0);
	// Too far from any opaque pixel: unchanged.
	EXPECT_EQ(out[(5 * 6 + 5) * 4], 50);
	// The duplicate shared its data with image, so the operation must have written to a private
	// copy.
	EXPECT_EQ(image_bytes(shared), bytes);
}

TEST(ImageColorSpace, SRGBToLinearTable) {
	const uint8_t in[] = { 0, 12, 13, 64, 128, 192, 254, 255 };
	// The curve is flat near black, where 12 still gives 0 and 13 gives 1, while both ends map to
	// themselves.
	const uint8_t out[] = { 0, 0, 1, 13, 55, 134, 252, 255 };
	std::vector<uint8_t> bytes;
	for (uint8_t c : in) {
		bytes.insert(bytes.end(), { c, c, c, 77 });
	}
	Ref<Image> image = make_image(8, 1, Image::FORMAT_RGBA8, bytes);
	image->srgb_to_linear();
	const std::vector<uint8_t> result = image_bytes(image);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(result[i * 4], out[i]) << int(in[i]);
		EXPECT_EQ(result[i * 4 + 3], 77);
	}
	QuietReports quiet;
	ReportCapture capture;
	make_image(1, 1, Image::FORMAT_LA8, { 1, 2 })->srgb_to_linear();
	EXPECT_EQ(capture.last().error, "Condition \"format != FORMAT_RGB8 && format != FORMAT_RGBA8\" is true.");
}

TEST(ImageColorSpace, RGBEToSRGB) {
	Ref<Image> hdr;
	hdr.instance();
	hdr->create(2, 1, false, Image::FORMAT_RGBE9995);
	hdr->lock();
	hdr->set_pixel(0, 0, Color(1, 0.5f, 0));
	hdr->set_pixel(1, 0, Color(2, 0, 0));
	hdr->unlock();
	Ref<Image> srgb = hdr->rgbe_to_srgb();
	ASSERT_TRUE(srgb.is_valid());
	EXPECT_EQ(srgb->get_format(), Image::FORMAT_RGB8);
	// Linear 0.5 becomes about 0.7354 in sRGB, times 255 is 187.5, cut to 187. The 2 lies beyond
	// the range of 8 bits and is clamped to 255.
	EXPECT_EQ(image_bytes(srgb), (std::vector<uint8_t>{ 255, 187, 0, 255, 0, 0 }));

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_TRUE(srgb->rgbe_to_srgb().is_null());
	EXPECT_EQ(capture.last().error, "Condition \"format != FORMAT_RGBE9995\" is true. Returned: Ref<Image>()");
}

TEST(ImageNormals, NormalmapToXYAndBumpmap) {
	Ref<Image> normal = make_image(1, 1, Image::FORMAT_RGBA8, { 10, 20, 30, 40 });
	normal->normalmap_to_xy();
	EXPECT_EQ(normal->get_format(), Image::FORMAT_LA8);
	// Green goes to luminance and red to alpha, so y comes before x in the bytes; blue and the old
	// alpha are dropped.
	EXPECT_EQ(image_bytes(normal), (std::vector<uint8_t>{ 20, 10 }));

	Ref<Image> flat;
	flat.instance();
	flat->create(3, 2, true, Image::FORMAT_L8);
	flat->bumpmap_to_normalmap();
	EXPECT_EQ(flat->get_format(), Image::FORMAT_RGBA8);
	EXPECT_FALSE(flat->has_mipmaps());
	std::vector<uint8_t> expected;
	for (int i = 0; i < 6; i++) {
		// A flat surface has the normal (0, 0, 1). Mapping -1..1 to 0..255 turns a 0 into 127.5,
		// cut to 127, and the 1 into 255.
		expected.insert(expected.end(), { 127, 127, 255, 255 });
	}
	EXPECT_EQ(image_bytes(flat), expected);

	// A slope to the right tilts the normal to the left.
	Ref<Image> slope = make_image(2, 1, Image::FORMAT_L8, { 0, 255 });
	slope->bumpmap_to_normalmap(1.0f);
	const std::vector<uint8_t> bytes = image_bytes(slope);
	// The right neighbour is higher, so x is negative and falls below the neutral 127.
	EXPECT_LT(bytes[0], 127);
	EXPECT_GT(bytes[4], 127); // wraps around to the first column

	QuietReports quiet;
	ReportCapture capture;
	// A held lock points into the data that both conversions would replace, so they refuse and the
	// format stays L8.
	Ref<Image> locked = make_image(1, 1, Image::FORMAT_L8, { 1 });
	locked->lock();
	locked->bumpmap_to_normalmap();
	EXPECT_EQ(capture.last().error, "Condition \"write_lock.ptr()\" is true.");
	locked->normalmap_to_xy();
	EXPECT_EQ(locked->get_format(), Image::FORMAT_L8);
	locked->unlock();
	Ref<Image> empty;
	empty.instance();
	empty->bumpmap_to_normalmap();
	EXPECT_EQ(capture.last().error, "Condition \"!rp.ptr()\" is true.");
}
