#include "core/math/geometry.h"

#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

struct AtlasCase {
	const char *name;
	Vector<Size2i> rects;
	Vector<Point2i> positions;
	Size2i size;
};

TEST(GeometryAtlas, PacksAsSpecifiedLayouts) {
	const AtlasCase cases[] = {
		{ "single", { Size2i(10, 10) }, { Point2i(0, 0) }, Size2i(10, 10) },
		// w = 4 stacks (4 x 8) and w = 8 puts them side by side (8 x 4): same
		// aspect, and the narrower trial wins the tie.
		{ "tie keeps narrower", { Size2i(4, 4), Size2i(4, 4) }, { Point2i(0, 0), Point2i(0, 4) }, Size2i(4, 8) },
		// A tall first rectangle lets two short ones stack beside it.
		{ "stack within row", { Size2i(4, 8), Size2i(4, 2), Size2i(4, 2) }, { Point2i(0, 0), Point2i(4, 0), Point2i(4, 2) }, Size2i(8, 8) },
		// Sorted by decreasing width; results come back in input order.
		{ "input order kept", { Size2i(2, 2), Size2i(8, 2) }, { Point2i(0, 2), Point2i(0, 0) }, Size2i(8, 4) },
	};
	for (const AtlasCase &c : cases) {
		SCOPED_TRACE(c.name);
		Vector<Point2i> positions;
		Size2i size;
		Geometry::make_atlas(c.rects, positions, size);
		ASSERT_EQ(positions.size(), c.positions.size());
		for (int i = 0; i < positions.size(); i++) {
			EXPECT_EQ(positions[i].x, c.positions[i].x) << i;
			EXPECT_EQ(positions[i].y, c.positions[i].y) << i;
		}
		EXPECT_EQ(size.width, c.size.width);
		EXPECT_EQ(size.height, c.size.height);
	}
}

TEST(GeometryAtlas, NewRowWhenTheRowIsFull) {
	// In the w = 8 trial the second rectangle starts a new row at (0, 2).
	Vector<Point2i> positions;
	Size2i size;
	Geometry::make_atlas({ Size2i(8, 2), Size2i(4, 4) }, positions, size);
	ASSERT_EQ(positions.size(), 2);
	EXPECT_EQ(positions[1].x, 0);
	EXPECT_EQ(positions[1].y, 2);
}

TEST(GeometryAtlas, BadInputReportsAndLeavesOutputs) {
	struct BadCase {
		Vector<Size2i> rects;
		const char *error;
	};
	const BadCase cases[] = {
		{ {}, "Condition \"p_rects.size() == 0\" is true." },
		{ { Size2i(4, 4), Size2i(0, 5) }, "Condition \"p_rects[i].width <= 0\" is true." },
		{ { Size2i(4, -1) }, "Condition \"p_rects[i].height <= 0\" is true." },
		{ { Size2i(5000, 4) }, "Condition \"rects[0].width > max_atlas_width\" is true." },
	};
	for (const BadCase &c : cases) {
		ReportCapture capture;
		QuietReports quiet;
		Vector<Point2i> positions = { Point2i(7, 7) };
		Size2i size(3, 3);
		Geometry::make_atlas(c.rects, positions, size);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, c.error);
		EXPECT_EQ(capture.last().function, "make_atlas");
		ASSERT_EQ(positions.size(), 1);
		EXPECT_EQ(positions[0].x, 7);
		EXPECT_EQ(size.width, 3);
	}
}

} // namespace
