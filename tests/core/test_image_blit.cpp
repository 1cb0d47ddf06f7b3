/*
 * Pins down how Image copies, blends, fills and crops rectangles of pixels. Most tests build small
 * images with known bytes, run one operation and compare the whole byte array, so a stray write
 * outside the target area also fails. Refusal tests silence the error output, capture the reports
 * and compare the last one right after the call that caused it. Clipping is silent, while unusable
 * images or formats are reported and leave the destination as it was.
 */
#include "core/image.h"

#include "test_image.h"
#include "test_utils.h"

#include <gtest/gtest.h>

// A w x h L8 image whose pixel (x, y) holds 10 * y + x + 1.
static Ref<Image> numbered(int p_width, int p_height) {
	std::vector<uint8_t> bytes;
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			bytes.push_back(uint8_t(10 * y + x + 1));
		}
	}
	return make_image(p_width, p_height, Image::FORMAT_L8, bytes);
}

// The tests count on create() zeroing the pixels: a 0 in an expected array means the operation did
// not write there.
static Ref<Image> blank(int p_width, int p_height, Image::Format p_format = Image::FORMAT_L8) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, p_format);
	return image;
}

TEST(ImageBlit, Clipping) {
	struct Case {
		Rect2 src_rect;
		Vector2 dest;
		std::vector<uint8_t> expected; // 4 x 4 destination
	};
	// First case: x and y from -2 to 2 overlap the source only in 0 to 2, so a 2 x 2 block remains
	// and the destination moves to (2, 2). Second: destination -2 drops two columns, so the source
	// starts at 3 and one pixel, value 4, lands at 0. Third: fractions are cut off before
	// clipping, giving a 2 x 2 block from (0, 0). The last three have no overlap or no area.
	const Case cases[] = {
		// Cut off above and left of the source: moves the destination.
		{ Rect2(-2, -2, 4, 4), Vector2(0, 0), { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 11, 12 } },
		// Cut off by the destination: the source start moves too.
		{ Rect2(1, 0, 3, 1), Vector2(-2, 0), { 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ Rect2(0.9f, 0.9f, 2.9f, 2.9f), Vector2(1, 1), { 0, 0, 0, 0, 0, 1, 2, 0, 0, 11, 12, 0, 0, 0, 0, 0 } },
		{ Rect2(0, 0, 4, 4), Vector2(4, 0), std::vector<uint8_t>(16, 0) },
		{ Rect2(5, 0, 2, 2), Vector2(0, 0), std::vector<uint8_t>(16, 0) },
		{ Rect2(0, 0, 0, 3), Vector2(0, 0), std::vector<uint8_t>(16, 0) },
	};
	QuietReports quiet;
	ReportCapture capture;
	for (const Case &c : cases) {
		Ref<Image> dst = blank(4, 4);
		dst->blit_rect(numbered(4, 4), c.src_rect, c.dest);
		EXPECT_EQ(image_bytes(dst), c.expected) << c.src_rect.position.x << "," << c.dest.x;
	}
	// Rectangles that miss the images are clipped to nothing without a report.
	EXPECT_EQ(capture.count(), 0u);

	// A wide source cut on the left by the destination.
	Ref<Image> dst = blank(4, 1);
	// Columns 5 to 10 hold 6 to 11. Destination -3 drops the first three, leaving 9, 10, 11, and
	// the height of 4 is cut to the single row.
	dst->blit_rect(numbered(11, 1), Rect2(5, 0, 6, 4), Vector2(-3, 0));
	EXPECT_EQ(image_bytes(dst), (std::vector<uint8_t>{ 9, 10, 11, 0 }));
}

TEST(ImageBlit, OntoItselfInVisitingOrder) {
	Ref<Image> image = numbered(4, 1);
	// Each pixel is read after its left neighbour was already overwritten, so the first value
	// spreads to the right. Copying the row as a block would give 1, 1, 2, 3 instead.
	image->blit_rect(image, Rect2(0, 0, 3, 1), Vector2(1, 0));
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 1, 1, 1, 1 }));
}

TEST(ImageBlit, Refusals) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> dst = blank(2, 2);
	Ref<Image> empty;
	empty.instance();
	dst->blit_rect(Ref<Image>(), Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(capture.last().error, "Condition \"p_src.is_null()\" is true.");
	EXPECT_EQ(capture.last().function, "blit_rect");
	empty->blit_rect(dst, Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(capture.last().error, "Condition \"dsize == 0\" is true.");
	dst->blit_rect(empty, Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(capture.last().error, "Condition \"srcdsize == 0\" is true.");
	dst->blit_rect(blank(2, 2, Image::FORMAT_RGB8), Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(capture.last().error, "Condition \"format != p_src->format\" is true.");
	Ref<Image> dxt = blank(4, 4, Image::FORMAT_DXT1);
	// Using the image as its own source keeps the formats equal, so the check for modifiable
	// formats is the one that reports.
	dxt->blit_rect(dxt, Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(capture.last().error, "Condition \"!_can_modify(format)\" is true.");
	// The widths agree and only the heights differ, which singles out the height check.
	dst->blit_rect_mask(numbered(2, 2), numbered(2, 3), Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(capture.last().error, "Condition \"p_src->height != p_mask->height\" is true.");
	dst->blend_rect_mask(numbered(2, 2), empty, Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(capture.last().error, "Condition \"maskdsize == 0\" is true.");
	dxt->fill(Color());
	EXPECT_EQ(capture.last().error, "Condition \"!_can_modify(format)\" is true.");
	empty->fill(Color());
	EXPECT_EQ(capture.last().error, "Condition \"data.size() == 0\" is true.");
	// None of the refused calls wrote to dst.
	EXPECT_EQ(image_bytes(dst), std::vector<uint8_t>(4, 0));
}

TEST(ImageBlit, Masks) {
	// RGBA8 mask: alpha 0 blocks, alpha 1/255 lets through.
	Ref<Image> mask = make_image(2, 1, Image::FORMAT_RGBA8, { 0, 0, 0, 0, 0, 0, 0, 1 });
	Ref<Image> dst = blank(2, 1);
	dst->blit_rect_mask(numbered(2, 1), mask, Rect2(0, 0, 2, 1), Vector2());
	EXPECT_EQ(image_bytes(dst), (std::vector<uint8_t>{ 0, 2 }));
	EXPECT_FALSE(mask->is_locked());
	// A mask without alpha masks nothing.
	dst = blank(2, 1);
	// RGB8 has no alpha channel and reads as alpha 1, so even an all-zero mask lets each pixel
	// through.
	dst->blit_rect_mask(numbered(2, 1), blank(2, 1, Image::FORMAT_RGB8), Rect2(0, 0, 2, 1), Vector2());
	EXPECT_EQ(image_bytes(dst), (std::vector<uint8_t>{ 1, 2 }));
}

TEST(ImageBlend, OverCompositing) {
	Ref<Image> src = make_image(3, 1, Image::FORMAT_RGBA8, { 200, 0, 0, 0, 200, 0, 0, 255, 255, 0, 0, 128 });
	Ref<Image> dst = make_image(3, 1, Image::FORMAT_RGBA8, { 0, 100, 0, 255, 0, 100, 0, 255, 0, 0, 255, 0 });
	// Blending ends with the destination unlocked even if the caller had locked it, so a caller
	// must lock again before further pixel access.
	dst->lock();
	dst->blend_rect(src, Rect2(0, 0, 3, 1), Vector2());
	EXPECT_FALSE(dst->is_locked());
	// Alpha 0 leaves the destination, alpha 1 replaces it, a transparent
	// destination takes the source colour.
	EXPECT_EQ(image_bytes(dst), (std::vector<uint8_t>{ 0, 100, 0, 255, 200, 0, 0, 255, 255, 0, 0, 128 }));

	Ref<Image> rgb = make_image(1, 1, Image::FORMAT_RGB8, { 0, 0, 0 });
	rgb->blend_rect(make_image(1, 1, Image::FORMAT_RGB8, { 10, 20, 30 }), Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(image_bytes(rgb), (std::vector<uint8_t>{ 10, 20, 30 }));

	Ref<Image> masked = make_image(2, 1, Image::FORMAT_RGBA8, std::vector<uint8_t>(8, 0));
	Ref<Image> mask = make_image(2, 1, Image::FORMAT_LA8, { 0, 0, 0, 255 });
	// get_rect picks the source pixels with alpha 0 and 255. The mask blocks the first and passes
	// the second.
	masked->blend_rect_mask(src->get_rect(Rect2(0, 0, 2, 1)), mask, Rect2(0, 0, 2, 1), Vector2());
	EXPECT_EQ(image_bytes(masked), (std::vector<uint8_t>{ 0, 0, 0, 0, 200, 0, 0, 255 }));
}

TEST(ImageFill, BaseLevelOnlyAndUnlocks) {
	Ref<Image> image;
	image.instance();
	image->create(2, 2, true, Image::FORMAT_RGBA8);
	image->lock();
	image->fill(Color(1, 0.5f, 0, 1));
	EXPECT_FALSE(image->is_locked());
	std::vector<uint8_t> expected;
	for (int i = 0; i < 4; i++) {
		// 0.5 x 255 is 127.5, and the fraction is cut off.
		expected.insert(expected.end(), { 255, 127, 0, 255 });
	}
	// The 1 x 1 mipmap keeps its zeros: fill leaves smaller levels stale until generate_mipmaps
	// runs.
	expected.insert(expected.end(), { 0, 0, 0, 0 });
	EXPECT_EQ(image_bytes(image), expected);
}

TEST(ImageCrop, CropAndRect) {
	Ref<Image> image = numbered(2, 2);
	// The source rows are 1, 2 and 11, 12. The added column is zero and the second row is dropped.
	image->crop(3, 1);
	EXPECT_EQ(image->get_width(), 3);
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 1, 2, 0 }));
	image->crop(3, 1);
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 1, 2, 0 }));

	// The mipmap byte 0 is deliberately wrong. After the crop the levels are rebuilt from the new
	// base: (4 + 8 + 12 + 16) / 4 = 10 beside an empty block, then (10 + 0) / 2 = 5.
	Ref<Image> mipmapped = make_image(2, 2, Image::FORMAT_L8, { 4, 8, 12, 16, 0 }, true);
	mipmapped->crop(4, 2);
	EXPECT_TRUE(mipmapped->has_mipmaps());
	EXPECT_EQ(image_bytes(mipmapped), (std::vector<uint8_t>{ 4, 8, 0, 0, 12, 16, 0, 0, 10, 0, 5 }));

	Ref<Image> empty;
	empty.instance();
	empty->crop(2, 1);
	EXPECT_EQ(image_bytes(empty), (std::vector<uint8_t>{ 0, 0 }));

	// The size is truncated to 2 x 3, starting at pixel (1, 1), which holds 12.
	Ref<Image> rect = numbered(4, 4)->get_rect(Rect2(1, 1, 2.9f, 3.9f));
	EXPECT_EQ(rect->get_width(), 2);
	EXPECT_EQ(rect->get_height(), 3);
	EXPECT_EQ(image_bytes(rect), (std::vector<uint8_t>{ 12, 13, 22, 23, 32, 33 }));

	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> dxt = blank(4, 4, Image::FORMAT_DXT1);
	dxt->crop(8, 8);
	EXPECT_EQ(capture.last().error, "Condition \"!_can_modify(format)\" is true.");
	image->crop(16385, 1);
	EXPECT_EQ(capture.last().error, "Condition \"p_x + p_width > MAX_WIDTH\" is true.");
	image->crop(1, 0);
	EXPECT_EQ(capture.last().error, "Condition \"p_height <= 0\" is true.");
	EXPECT_EQ(image->get_width(), 3);
}
