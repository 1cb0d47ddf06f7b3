/*
 * Checks splitting polygons into convex parts, with and without holes. bridge_holes turns an
 * outline and its holes into one loop by walking into the hole and back along the same edge;
 * convex_partition accepts holes as well and then cuts the result into parts. Outer outlines here
 * run counter-clockwise and holes clockwise. Vertex order is compared exactly, so a change in
 * where a cut starts or which diagonal is kept shows up as a failure.
 */
#include "core/math/polygon_partitioner.h"

#include <gtest/gtest.h>

namespace {

// Counter-clockwise with y up, starting at the lowest x and y.
Vector<Vector2> square(real_t p_x, real_t p_y, real_t p_size) {
	return { Vector2(p_x, p_y), Vector2(p_x + p_size, p_y), Vector2(p_x + p_size, p_y + p_size), Vector2(p_x, p_y + p_size) };
}

} // namespace

TEST(PolygonPartitioner, Orient) {
	PartitionPoly cw({ Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) });
	EXPECT_EQ(cw.get_orientation(), PARTITION_CW);
	cw.orient(PARTITION_CCW);
	EXPECT_EQ(cw.points, Vector<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }));

	// Collinear points enclose no area, so the orientation is 0 and orient() has no direction to
	// reverse; the order stays.
	PartitionPoly flat({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0) });
	EXPECT_EQ(flat.get_orientation(), 0);
	flat.orient(PARTITION_CW);
	EXPECT_EQ(flat.points[0], Vector2(0, 0));
}

TEST(PolygonPartitioner, LShapeMergesIntoTwoConvexParts) {
	List<PartitionPoly> in, parts;
	// The only reflex corner is (1, 1). One diagonal from it to (0, 0) is enough, and both parts
	// contain that edge.
	in.push_back(PartitionPoly({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1), Vector2(1, 2), Vector2(0, 2) }));
	ASSERT_TRUE(PolygonPartitioner::convex_partition(in, parts));
	ASSERT_EQ(parts.size(), 2);
	EXPECT_EQ(parts[0].points, Vector<Vector2>({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1) }));
	EXPECT_EQ(parts[1].points, Vector<Vector2>({ Vector2(0, 2), Vector2(0, 0), Vector2(1, 1), Vector2(1, 2) }));
}

TEST(PolygonPartitioner, TrivialPolygonsPassThrough) {
	// Even an empty polygon comes back as one part, with its points unchanged.
	const Vector<Vector2> inputs[] = { {}, { Vector2(1, 1) }, { Vector2(0, 0), Vector2(1, 0) }, square(0, 0, 1) };
	for (const Vector<Vector2> &points : inputs) {
		List<PartitionPoly> parts;
		ASSERT_TRUE(PolygonPartitioner::convex_partition(PartitionPoly(points), parts));
		ASSERT_EQ(parts.size(), 1);
		EXPECT_EQ(parts[0].points, points);
	}
}

TEST(PolygonPartitioner, BridgeHoleToVisibleOuterVertex) {
	List<PartitionPoly> in, out;
	in.push_back(PartitionPoly(square(0, 0, 4)));
	// Clockwise hole; (3, 1) and (3, 3) share the largest x, the first wins.
	in.push_back(PartitionPoly({ Vector2(1, 1), Vector2(1, 3), Vector2(3, 3), Vector2(3, 1) }, true));
	ASSERT_TRUE(PolygonPartitioner::bridge_holes(in, out));
	ASSERT_EQ(out.size(), 1);
	const PartitionPoly &bridged = out[0];
	EXPECT_FALSE(bridged.hole);
	// 4 outer points + 4 hole points + the 2 bridge ends repeated = 10.
	ASSERT_EQ(bridged.get_count(), 10);
	// (4, 4) sees the hole point more nearly to the right than (4, 0): outer
	// points up to it, the hole from (3, 3) all the way round back to it,
	// then the bridge vertex again.
	EXPECT_EQ(bridged.points, Vector<Vector2>({ Vector2(0, 0), Vector2(4, 0), Vector2(4, 4), Vector2(3, 3), Vector2(3, 1), Vector2(1, 1), Vector2(1, 3), Vector2(3, 3), Vector2(4, 4), Vector2(0, 4) }));

	List<PartitionPoly> parts;
	// Passes the unbridged input, hole included. The parts must cover the square minus the hole:
	// 16 - 4 = 12.
	ASSERT_TRUE(PolygonPartitioner::convex_partition(in, parts));
	real_t area = 0;
	for (int i = 0; i < parts.size(); i++) {
		const PartitionPoly &part = parts[i];
		for (int64_t j = 0; j < part.get_count(); j++) {
			const Vector2 &a = part[j];
			const Vector2 &b = part[(j + 1) % part.get_count()];
			// Shoelace formula: counter-clockwise parts add positive area, so a part wound the
			// wrong way would lower the sum.
			area += (a.x * b.y - b.x * a.y) * 0.5f;
		}
	}
	EXPECT_FLOAT_EQ(area, 12.0f);
}

TEST(PolygonPartitioner, BlockedOrEmptyHoles) {
	// Nothing of the outline lies to the right of the hole point.
	List<PartitionPoly> in, out;
	in.push_back(PartitionPoly(square(0, 0, 4)));
	// The hole spans x = 5 to 6, beyond the outline's largest x of 4, so no bridge vertex can be
	// found.
	in.push_back(PartitionPoly({ Vector2(5, 1), Vector2(5, 2), Vector2(6, 2), Vector2(6, 1) }, true));
	// Already in the list before the call, to show that a failure adds nothing and removes
	// nothing.
	out.push_back(PartitionPoly(square(9, 9, 1)));
	EXPECT_FALSE(PolygonPartitioner::bridge_holes(in, out));
	EXPECT_EQ(out.size(), 1);
	List<PartitionPoly> parts;
	EXPECT_FALSE(PolygonPartitioner::convex_partition(in, parts));

	// A hole without points is dropped instead of read out of bounds.
	List<PartitionPoly> in2, out2;
	in2.push_back(PartitionPoly(square(0, 0, 4)));
	in2.push_back(PartitionPoly(Vector<Vector2>(), true));
	// The call still succeeds, and the outline passes through without a bridge.
	ASSERT_TRUE(PolygonPartitioner::bridge_holes(in2, out2));
	ASSERT_EQ(out2.size(), 1);
	EXPECT_EQ(out2[0].points, square(0, 0, 4));
}
