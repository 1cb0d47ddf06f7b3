/*
 * Checks how colours are packed into integers, converted to and from hue, saturation and value,
 * blended and turned into text. Expected values are mostly written out as literals, so a change in
 * rounding or channel order shows up directly. Exact comparison is used where the arithmetic gives
 * exact floats, and approximate comparison where hue conversion or wrapping leaves small errors.
 * The deprecation test reads its result from captured reports instead of a return value.
 */
#include "core/color.h"
#include "core/ustring.h"

#include "test_utils.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Color, PackingWrapsOutOfRangeChannels) {
	Color white(1, 1, 1, 1);
	EXPECT_EQ(white.to_rgba32(), 0xFFFFFFFFu);
	EXPECT_EQ(white.to_argb32(), 0xFFFFFFFFu);
	EXPECT_EQ((int64_t)white.to_rgba64(), -1);
	EXPECT_EQ((int64_t)white.to_argb64(), -1);
	EXPECT_EQ((int64_t)white.to_abgr64(), -1);

	Color black(0, 0, 0, 1);
	EXPECT_EQ(black.to_rgba32(), 255u);
	EXPECT_EQ(black.to_argb32(), 255u << 24);
	// Alpha fills the top 16 bits, giving 0xFFFF000000000000, which is minus 2^48 when read as
	// signed.
	EXPECT_EQ((int64_t)black.to_abgr64(), -(int64_t(1) << 48));

	EXPECT_EQ(Color(0.5f, 0.5f, 0.5f, 1).to_rgba32(), 0x808080FFu);
	// Packing wraps instead of clamping: 1.002 * 255 rounds to 256 and keeps 0x00, while -0.002 *
	// 255 rounds to -1 and keeps 0xFF.
	EXPECT_EQ(Color(1.002f, -0.002f, 0, 0).to_rgba32(), 0x00FF0000u);
	EXPECT_EQ(Color(0.2f, 0.4f, 0.6f, 0.8f).to_abgr32(), 0xCC996633u);
	// Far out of range or not a number: still a value, never a trap.
	EXPECT_EQ(Color(NAN, 1e30f, -1e30f, 1).to_rgba32() & 0xFF, 0xFFu);
}

TEST(Color, HsvRoundTrip) {
	EXPECT_EQ(Color::from_hsv(0, 1, 1), Color(1, 0, 0, 1));
	EXPECT_TRUE(Color::from_hsv(1.0f / 3.0f, 1, 1).is_equal_approx(Color(0, 1, 0, 1)));
	EXPECT_EQ(Color::from_hsv(0.5f, 0, 0.3f, 0.5f), Color(0.3f, 0.3f, 0.3f, 0.5f));
	// Hue wraps, so -0.1 acts as 0.9. 0.9 * 6 = 5.4 lies 0.4 into the last sector, where blue has
	// fallen to 0.6.
	EXPECT_TRUE(Color::from_hsv(-0.1f, 1, 1).is_equal_approx(Color(1, 0, 0.6f, 1)));
	EXPECT_TRUE(std::isfinite(Color::from_hsv(NAN, 1, 1).r));

	Color c(0.2f, 0.6f, 0.4f, 0.7f);
	EXPECT_TRUE(Color::from_hsv(c.get_h(), c.get_s(), c.get_v(), c.a).is_equal_approx(c));
	EXPECT_EQ(Color(0.3f, 0.3f, 0.3f).get_h(), 0.0f);
	EXPECT_EQ(Color(0, 0, 0).get_s(), 0.0f);
	EXPECT_NEAR(Color(1, 0, 0.5f).get_h(), 1.0f - 0.5f / 6.0f, 1e-6f);
}

TEST(Color, BlendAndChannelTransforms) {
	Color base(0.2f, 0.3f, 0.4f, 0.5f);
	EXPECT_EQ(base.blend(Color(0.9f, 0.8f, 0.7f, 1)), Color(0.9f, 0.8f, 0.7f, 1));
	// With both alphas at zero there is nothing to divide by, and the result is all zeros, not the
	// white of the top colour.
	EXPECT_EQ(Color(0, 0, 0, 0).blend(Color(1, 1, 1, 0)), Color(0, 0, 0, 0));
	EXPECT_TRUE(Color(0.2f, 0.5f, 0.9f, 1).contrasted().is_equal_approx(Color(0.7f, 0, 0.4f, 1)));
	// Adding 0.5 gives -0.2, and the wrap keeps the sign instead of moving it up to 0.8.
	EXPECT_TRUE(Color(-0.7f, 0, 0, 1).contrasted().is_equal_approx(Color(-0.2f, 0.5f, 0.5f, 1)));
	EXPECT_EQ(base.inverted(), Color(0.8f, 0.7f, 0.6f, 0.5f));
	EXPECT_EQ(base.lightened(1), Color(1, 1, 1, 0.5f));
	EXPECT_EQ(base.darkened(1), Color(0, 0, 0, 0.5f));
	// Negation flips alpha as well, unlike inverted(), which keeps it.
	EXPECT_EQ(-Color(1, 0.25f, 0, 1), Color(0, 0.75f, 1, 0));
	EXPECT_EQ(Color(0.5f, 0.5f, 0.5f, 1) * 2, Color(1, 1, 1, 2));
	EXPECT_EQ(base.linear_interpolate(Color(1, 1, 1, 1), 0), base);
	EXPECT_EQ(Color(0, 0, 0, 0).linear_interpolate(Color(1, 1, 1, 1), 0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(Color, GrayWarnsOnce) {
	QuietReports quiet;
	// The warning comes only on the first call, so the capture has to be in place before it.
	ReportCapture capture;
	EXPECT_FLOAT_EQ(Color(0.3f, 0.6f, 0.9f).gray(), 0.6f);
	Color(1, 1, 1).gray();
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().kind, ERROR_KIND_WARNING);
	EXPECT_EQ(capture.last().function, "gray");
	EXPECT_EQ(capture.last().file, "core/color.cpp");
	EXPECT_EQ(capture.last().error, "This method has been deprecated and will be removed in the future.");
	EXPECT_EQ(capture.last().message, "'Color.gray()' is deprecated and will be removed in a future version. Use 'Color.v' for a better grayscale approximation.");
}

TEST(Color, Text) {
	EXPECT_TRUE(String(Color(1, 1, 1, 1)) == "1, 1, 1, 1");
	EXPECT_TRUE(String(Color(0.94f, 0.97f, 1, 1)) == "0.94, 0.97, 1, 1");
	EXPECT_EQ(Color().a, 1.0f);
}
