/*
 * Checks how two edges and a normal become contact pairs. contacts() wires a collector to
 * record(), which appends each reported pair to a local vector, so the tests can compare both the
 * order and the position of the points.
 */
#include "servers/physics_2d/collision_solver_2d_sat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Pair {
	Vector2 a, b;
};

void record(const Vector2 &p_a, const Vector2 &p_b, void *p_user_data) {
	static_cast<std::vector<Pair> *>(p_user_data)->push_back({ p_a, p_b });
}

std::vector<Pair> contacts(const Vector2 (&p_a)[2], const Vector2 (&p_b)[2], const Vector2 &p_normal, bool p_swapped = false) {
	std::vector<Pair> pairs;
	ContactCollector2D collector;
	collector.callback = &record;
	collector.user_data = &pairs;
	collector.swapped = p_swapped;
	collector.normal = p_normal;
	contacts_from_two_edges_2d(p_a, p_b, &collector);
	return pairs;
}

} // namespace

TEST(EdgeContacts, OverlappingParallelEdges) {
	const Vector2 a[2] = { Vector2(0, 0), Vector2(2, 0) };
	const Vector2 b[2] = { Vector2(1, -0.5f), Vector2(3, -0.5f) };

	// B lies below A along a normal that points up: no penetration.
	EXPECT_TRUE(contacts(a, b, Vector2(0, 1)).empty());

	// Pointing down, the middle entries are A1 then B0.
	std::vector<Pair> pairs = contacts(a, b, Vector2(0, -1));
	// The edges share x from 1 to 2, so there is one contact at each end of that span: A1 with the
	// point across from it on B, then B0 with the point across from it on A.
	ASSERT_EQ(pairs.size(), 2u);
	EXPECT_EQ(pairs[0].a, Vector2(2, 0));
	EXPECT_EQ(pairs[0].b, Vector2(2, -0.5f));
	EXPECT_EQ(pairs[1].a, Vector2(1, 0));
	EXPECT_EQ(pairs[1].b, Vector2(1, -0.5f));

	// Swapping exchanges the two points within a pair; the pair at x = 2 still comes first.
	std::vector<Pair> swapped = contacts(a, b, Vector2(0, -1), true);
	ASSERT_EQ(swapped.size(), 2u);
	EXPECT_EQ(swapped[0].a, Vector2(2, -0.5f));
	EXPECT_EQ(swapped[0].b, Vector2(2, 0));
}

TEST(EdgeContacts, EqualProjectionsKeepEntryOrder) {
	// All four ends project to 0 on the tangent: the middle entries stay
	// A1 and B0.
	const Vector2 a[2] = { Vector2(0, 0), Vector2(0, 1) };
	const Vector2 b[2] = { Vector2(0, -1), Vector2(0, -2) };
	std::vector<Pair> pairs = contacts(a, b, Vector2(0, -1));
	ASSERT_EQ(pairs.size(), 2u);
	EXPECT_EQ(pairs[0].a, Vector2(0, 1));
	EXPECT_EQ(pairs[0].b, Vector2(0, -1));
	EXPECT_EQ(pairs[1].a, Vector2(0, 0));
	EXPECT_EQ(pairs[1].b, Vector2(0, -1));
}

TEST(EdgeContacts, ShallowDepthOrNoCallback) {
	const Vector2 a[2] = { Vector2(0, 0), Vector2(2, 0) };
	const Vector2 b[2] = { Vector2(1, -0.000005f), Vector2(3, -0.000005f) };
	// The edges overlap by only 0.000005 along the normal, too shallow to be reported.
	EXPECT_TRUE(contacts(a, b, Vector2(0, -1)).empty());

	const Vector2 deep[2] = { Vector2(1, -0.5f), Vector2(3, -0.5f) };
	ContactCollector2D collector;
	collector.normal = Vector2(0, -1);
	// The same edges gave two contacts in the first test, so here the missing callback is what
	// holds them back. No expectation follows: returning normally is the check.
	contacts_from_two_edges_2d(a, deep, &collector);
}
