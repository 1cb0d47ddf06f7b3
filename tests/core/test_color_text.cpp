/*
 * Checks the text side of colours: parsing hex strings, writing them back, testing their validity
 * and looking up names. Valid input must produce no report, while bad input must produce exactly
 * one report and the default opaque black. Captured reports are compared word for word, so the
 * condition texts, function names and file strings in the colour code are part of what is tested.
 */
#include "core/color.h"
#include "core/ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

// Compares within a few float steps, because the parser's division by 255 need not match the
// literal bit for bit.
void expect_color(const Color &p_color, float p_r, float p_g, float p_b, float p_a) {
	EXPECT_FLOAT_EQ(p_color.r, p_r);
	EXPECT_FLOAT_EQ(p_color.g, p_g);
	EXPECT_FLOAT_EQ(p_color.b, p_b);
	EXPECT_FLOAT_EQ(p_color.a, p_a);
}

} // namespace

TEST(ColorText, ParsesEveryForm) {
	ReportCapture capture;
	expect_color(Color::html("#FFF"), 1, 1, 1, 1);
	expect_color(Color::html("fff"), 1, 1, 1, 1);
	expect_color(Color::html("#ffffff"), 1, 1, 1, 1);
	// The four- and eight-digit forms put alpha first.
	expect_color(Color::html("#F00F"), 0, 0, 1, 1);
	// The leading 80 is alpha, 128 / 255, and the remaining six digits are red, green and blue.
	expect_color(Color::html("#80ff0000"), 1, 0, 0, float(128 / 255.0));
	expect_color(Color::html("ff8000"), 1, float(128 / 255.0), 0, 1);
	// An empty string gives the default colour silently, whereas a lone "#" is an error in the
	// next test.
	expect_color(Color::html(""), 0, 0, 0, 1);
	EXPECT_TRUE(capture.reports.empty());
}

TEST(ColorText, BadTextIsReported) {
	QuietReports quiet;
	struct Case {
		const char *text;
		const char *error;
	};
	// The quoted condition tells which channel failed. In "11zz33" the pairs are 11, zz and 33, so
	// green is named.
	const Case cases[] = {
		{ "#", "Method failed. Returning: Color()" },
		{ "12345", "Method failed. Returning: Color()" },
		// One "#" is removed; the rest expands to eight characters.
		{ "##fff", "Condition \"a < 0\" is true. Returned: Color()" },
		{ "#ggg", "Condition \"r < 0\" is true. Returned: Color()" },
		{ "zz112233", "Condition \"a < 0\" is true. Returned: Color()" },
		{ "11zz33", "Condition \"g < 0\" is true. Returned: Color()" },
		{ "1122zz", "Condition \"b < 0\" is true. Returned: Color()" },
	};
	for (const Case &c : cases) {
		// A fresh capture for each case keeps the count at one and puts that case's report at
		// index 0.
		ReportCapture capture;
		expect_color(Color::html(c.text), 0, 0, 0, 1);
		ASSERT_EQ(capture.reports.size(), 1u) << c.text;
		EXPECT_EQ(capture.reports[0].error, c.error);
		EXPECT_EQ(capture.reports[0].function, "html");
		EXPECT_EQ(capture.reports[0].file, "core/color");
	}
}

TEST(ColorText, ValidityAndWriting) {
	// Stricter than html(): the three-digit form parses there but is not valid here.
	EXPECT_FALSE(Color::is_valid_html("#fff"));
	EXPECT_FALSE(Color::is_valid_html(""));
	EXPECT_FALSE(Color::is_valid_html("#ffff0g"));
	EXPECT_TRUE(Color::is_valid_html("#ffffff"));
	EXPECT_TRUE(Color::is_valid_html("ffffffff"));

	EXPECT_EQ(Color(1, 0.5, 0, 1).to_html(false), String("ff8000"));
	EXPECT_EQ(Color(1, 0.5, 0, 1).to_html(), String("ffff8000"));
	// Writing clamps, so 1.5 becomes ff and -0.2 becomes 00, whereas integer packing wraps.
	EXPECT_EQ(Color(1.5, -0.2, 0, 0).to_html(false), String("ff0000"));
	EXPECT_EQ(Color::parse_hex_pair("xA0", 1), 160);
	// A pair needs both digits inside the string; a missing second digit or a negative offset
	// gives -1.
	EXPECT_EQ(Color::parse_hex_pair("A", 0), -1);
	EXPECT_EQ(Color::parse_hex_pair("A0", -1), -1);

	// Channels in 0..1 survive the trip through text within half a step.
	const double kHalfStep = 1.0 / 510 + 1e-6;
	// For i = 1, 0.05 * 255 = 12.75 is written as 13, which reads back as 0.05098, well within the
	// half step of 0.00196.
	for (int i = 0; i <= 20; i++) {
		float channel = i / 20.0f;
		Color back = Color::html(Color(channel, 1 - channel, channel * 0.5f, channel).to_html());
		EXPECT_NEAR(back.r, channel, kHalfStep);
		EXPECT_NEAR(back.g, 1 - channel, kHalfStep);
		EXPECT_NEAR(back.b, channel * 0.5f, kHalfStep);
		EXPECT_NEAR(back.a, channel, kHalfStep);
	}
}

TEST(ColorText, Names) {
	// Case, spaces, underscores and hyphens do not matter in a name.
	for (const char *name : { "Alice Blue", "alice_blue", "ALICE-BLUE", "aliceblue" }) {
		expect_color(Color::named(name), 0.94f, 0.97f, 1, 1);
	}
	expect_color(Color::named("transparent"), 1, 1, 1, 0);
	// The table's gray is 0.75, not the 0.5 that CSS uses.
	expect_color(Color::named("gray"), 0.75f, 0.75f, 0.75f, 1);
	expect_color(Color::named("rebeccapurple"), 0.4f, 0.2f, 0.6f, 1);
	expect_color(Color::named("yellowgreen"), 0.6f, 0.8f, 0.2f, 1);

	QuietReports quiet;
	ReportCapture capture;
	// An unknown name returns opaque black and reports once.
	expect_color(Color::named("navy"), 0, 0, 0, 1);
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].error, "Parameter \"color\" is null.");
	EXPECT_EQ(capture.reports[0].function, "named");
	EXPECT_EQ(capture.reports[0].file, "core/color");
}
