#include "core/image.h"

#include "test_image.h"
#include "test_utils.h"

#include <gtest/gtest.h>

typedef std::vector<uint8_t> Bytes;

// A 3 x 3 RGBA8 image: the centre, its four edge neighbours and its four
// corners.
static Ref<Image> neighbourhood(const Bytes &p_centre, const Bytes &p_edges, const Bytes &p_corners) {
	Bytes bytes;
	const Bytes *layout[9] = { &p_corners, &p_edges, &p_corners, &p_edges, &p_centre, &p_edges, &p_corners, &p_edges, &p_corners };
	for (const Bytes *pixel : layout) {
		bytes.insert(bytes.end(), pixel->begin(), pixel->end());
	}
	return make_image(3, 3, Image::FORMAT_RGBA8, bytes);
}

// The four output pixels of the centre.
static std::vector<Bytes> centre_block(const Ref<Image> &p_image) {
	const Bytes bytes = image_bytes(p_image);
	std::vector<Bytes> block;
	const int offsets[4] = { (2 * 6 + 2) * 4, (2 * 6 + 3) * 4, (3 * 6 + 2) * 4, (3 * 6 + 3) * 4 };
	for (int offset : offsets) {
		block.push_back(Bytes(bytes.begin() + offset, bytes.begin() + offset + 4));
	}
	return block;
}

TEST(ImageHq2x, FlatAndSinglePixels) {
	Ref<Image> one = make_image(1, 1, Image::FORMAT_RGBA8, { 10, 20, 30, 40 });
	one->expand_x2_hq2x();
	EXPECT_EQ(one->get_width(), 2);
	Bytes expected;
	for (int i = 0; i < 4; i++) {
		expected.insert(expected.end(), { 10, 20, 30, 40 });
	}
	EXPECT_EQ(image_bytes(one), expected);

	Ref<Image> flat;
	flat.instance();
	flat->create(5, 3, false, Image::FORMAT_RGBA8);
	flat->fill(Color(0.2f, 0.4f, 0.6f, 1));
	Ref<Image> reference = flat->duplicate();
	reference->resize(10, 6, Image::INTERPOLATE_NEAREST);
	flat->expand_x2_hq2x();
	EXPECT_EQ(image_bytes(flat), image_bytes(reference));
}

TEST(ImageHq2x, PatternRules) {
	const Bytes black = { 0, 0, 0, 255 };
	const Bytes white = { 255, 255, 255, 255 };
	// Every neighbour differs and the edge pairs are alike: Interp10 of the
	// centre with its two edge neighbours, (14 x 0 + 2 x 255) / 16.
	Ref<Image> dot = neighbourhood(black, white, white);
	dot->expand_x2_hq2x();
	for (const Bytes &pixel : centre_block(dot)) {
		EXPECT_EQ(pixel, (Bytes{ 31, 31, 31, 255 }));
	}
	// Only the edge neighbours differ: Interp7, (6 x 0 + 2 x 255) / 8.
	Ref<Image> cross = neighbourhood(black, white, black);
	cross->expand_x2_hq2x();
	for (const Bytes &pixel : centre_block(cross)) {
		EXPECT_EQ(pixel, (Bytes{ 63, 63, 63, 255 }));
	}
	// Only the corners differ: Interp2 with the two edge neighbours, which
	// equal the centre.
	Ref<Image> corners = neighbourhood(black, black, white);
	corners->expand_x2_hq2x();
	for (const Bytes &pixel : centre_block(corners)) {
		EXPECT_EQ(pixel, black);
	}
}

TEST(ImageHq2x, AlphaThreshold) {
	// An alpha difference of 80 is alike (a flat image), 81 is different.
	const Bytes centre = { 0, 0, 0, 200 };
	Ref<Image> alike = neighbourhood(centre, { 0, 0, 0, 120 }, { 0, 0, 0, 120 });
	alike->expand_x2_hq2x();
	EXPECT_EQ(centre_block(alike)[0], (Bytes{ 0, 0, 0, 160 })); // Interp2(w5, w4, w2)
	Ref<Image> different = neighbourhood(centre, { 0, 0, 0, 119 }, { 0, 0, 0, 119 });
	different->expand_x2_hq2x();
	EXPECT_EQ(centre_block(different)[0], (Bytes{ 0, 0, 0, 189 })); // Interp10
}

TEST(ImageHq2x, FormatsAndMipmaps) {
	Ref<Image> rgb = make_image(2, 1, Image::FORMAT_RGB8, { 255, 0, 0, 0, 0, 255 }, false);
	rgb->expand_x2_hq2x();
	EXPECT_EQ(rgb->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(rgb->get_width(), 4);
	EXPECT_EQ(rgb->get_height(), 2);

	Ref<Image> floats;
	floats.instance();
	floats->create(2, 2, true, Image::FORMAT_RGBAF);
	floats->fill(Color(0.5f, 0.25f, 1, 1));
	floats->expand_x2_hq2x();
	EXPECT_EQ(floats->get_format(), Image::FORMAT_RGBAF);
	EXPECT_TRUE(floats->has_mipmaps());
	int levels = 0;
	EXPECT_EQ(floats->get_data().size(), Image::compute_data_size(4, 4, Image::FORMAT_RGBAF, levels));
	floats->lock();
	EXPECT_NEAR(floats->get_pixel(3, 3).r, 0.5f, 1 / 255.0f);
	floats->unlock();

	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> dxt;
	dxt.instance();
	dxt->create(4, 4, false, Image::FORMAT_DXT1);
	dxt->expand_x2_hq2x();
	EXPECT_EQ(capture.last().error, "Condition \"!_can_modify(format)\" is true.");
	rgb->lock();
	rgb->expand_x2_hq2x();
	EXPECT_EQ(capture.last().error, "Condition \"write_lock.ptr()\" is true.");
	rgb->unlock();
	Ref<Image> empty;
	empty.instance();
	empty->expand_x2_hq2x();
	EXPECT_EQ(capture.last().error, "Condition \"!r.ptr()\" is true.");
	EXPECT_EQ(rgb->get_width(), 4);
}
