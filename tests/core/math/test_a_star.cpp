/*
 * Exercises a graph path finder in its 3D and 2D forms: point and connection bookkeeping,
 * closest-point queries, searches, script-supplied costs and calls by method name. Most tests
 * build a tiny graph, change one thing and query again, so later expectations depend on the state
 * left by earlier lines. Rejected calls are checked through captured reports, whose text includes
 * the failed condition and the returned default, so rewording a check in the implementation
 * changes these strings. Paths are converted to standard vectors so that they can be compared with
 * literal id lists.
 */
#include "core/math/a_star.h"

#include "core/object.h"
#include "core/script_language.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The read access has to stay alive while its elements are copied, which is why it is held in a
// local for the whole loop.
std::vector<int> ids(const PoolVector<int> &p_path) {
	std::vector<int> out;
	PoolVector<int>::Read r = p_path.read();
	for (int i = 0; i < p_path.size(); i++) {
		out.push_back(r[i]);
	}
	return out;
}

// A diamond: a-b-c along x, d above b.
void build_diamond(AStar &g) {
	// Points 1, 2, 3 and 4 stand for a, b, c and d. The route from 1 to 3 through 2 is 2 long, and
	// the one through 4 is two diagonals, about 2.83.
	g.add_point(1, Vector3(0, 0, 0));
	g.add_point(2, Vector3(1, 0, 0));
	g.add_point(3, Vector3(2, 0, 0));
	g.add_point(4, Vector3(1, 1, 0));
	g.connect_points(1, 2);
	g.connect_points(2, 3);
	g.connect_points(1, 4);
	g.connect_points(4, 3);
}

} // namespace

TEST(AStarTest, AvailableIds) {
	Ref<AStar> g(memnew(AStar));
	// An empty graph proposes 1, although 0 would be free as well.
	EXPECT_EQ(g->get_available_point_id(), 1);
	g->add_point(1, Vector3());
	// With 1 taken the proposal falls back to 0, and once both are taken it moves on to 2.
	EXPECT_EQ(g->get_available_point_id(), 0);
	g->add_point(0, Vector3());
	EXPECT_EQ(g->get_available_point_id(), 2);
	g->add_point(5, Vector3());
	g->remove_point(5);
	// A removed id is proposed next, even though 2, 3 and 4 are also free.
	EXPECT_EQ(g->get_available_point_id(), 5);
	g->clear();
	// Clearing forgets the remembered 5 and gives the empty-graph answer again.
	EXPECT_EQ(g->get_available_point_id(), 1);
	EXPECT_EQ(g->get_point_capacity(), 64);
}

TEST(AStarTest, AddPointChecksAndUpdates) {
	Ref<AStar> g(memnew(AStar));
	QuietReports quiet;
	ReportCapture capture;
	g->add_point(-1, Vector3());
	EXPECT_EQ(capture.last().error, "Condition \"p_id < 0\" is true.");
	EXPECT_EQ(capture.last().file, "core/math/a_star");
	EXPECT_EQ(capture.last().function, "add_point");
	// A weight below 1 is refused before anything is stored, so the point count stays at 0.
	g->add_point(1, Vector3(), 0.5f);
	EXPECT_EQ(capture.last().error, "Condition \"p_weight_scale < 1\" is true.");
	EXPECT_EQ(g->get_point_count(), 0);

	g->add_point(1, Vector3(), 1.0f);
	g->add_point(2, Vector3());
	g->connect_points(1, 2);
	g->set_point_disabled(1);
	// Adding an id that exists updates its position and weight but keeps its disabled flag and its
	// connections.
	g->add_point(1, Vector3(3, 4, 5), 2.0f);
	EXPECT_EQ(g->get_point_position(1), Vector3(3, 4, 5));
	EXPECT_EQ(g->get_point_weight_scale(1), 2.0f);
	EXPECT_TRUE(g->is_point_disabled(1));
	EXPECT_TRUE(g->are_points_connected(1, 2));

	// Six failing calls follow, and the count at the end proves that each leaves exactly one
	// report.
	const size_t before = capture.count();
	EXPECT_EQ(g->get_point_position(9), Vector3());
	EXPECT_EQ(capture.last().error, "Condition \"!p_exists\" is true. Returned: Vector3()");
	// The 0 returned for a missing point cannot be confused with a stored weight, since weights
	// below 1 are refused.
	EXPECT_EQ(g->get_point_weight_scale(9), 0.0f);
	EXPECT_EQ(capture.last().error, "Condition \"!p_exists\" is true. Returned: 0");
	EXPECT_FALSE(g->is_point_disabled(9));
	EXPECT_EQ(capture.last().error, "Condition \"!p_exists\" is true. Returned: false");
	EXPECT_EQ(g->get_point_connections(9).size(), 0);
	EXPECT_EQ(capture.last().error, "Condition \"!p_exists\" is true. Returned: PoolVector<int>()");
	g->set_point_weight_scale(1, 0.5f);
	EXPECT_EQ(capture.last().error, "Condition \"p_weight_scale < 1\" is true.");
	g->remove_point(9);
	EXPECT_EQ(capture.last().error, "Condition \"!p_exists\" is true.");
	EXPECT_EQ(capture.count(), before + 6);
}

TEST(AStarTest, ConnectionBookkeeping) {
	Ref<AStar> g(memnew(AStar));
	QuietReports quiet;
	ReportCapture capture;
	g->add_point(1, Vector3());
	g->add_point(2, Vector3(1, 0, 0));
	g->connect_points(1, 1);
	EXPECT_EQ(capture.last().error, "Condition \"p_id == p_with_id\" is true.");
	g->connect_points(1, 7);
	EXPECT_EQ(capture.last().error, "Condition \"!to_exists\" is true.");
	g->disconnect_points(7, 1);
	EXPECT_EQ(capture.last().error, "Condition \"!a_exists\" is true.");
	// Remembered so that the later connects and disconnects can be shown to add no reports.
	const size_t reports = capture.count();

	// Two one-way connections make one two-way connection.
	g->connect_points(1, 2, false);
	EXPECT_TRUE(g->are_points_connected(1, 2, false));
	EXPECT_FALSE(g->are_points_connected(2, 1, false));
	// With true as the third argument a connection in either direction counts, so 2 to 1 is
	// accepted although just 1 to 2 exists.
	EXPECT_TRUE(g->are_points_connected(2, 1, true));
	// The neighbour list holds outgoing connections, so point 2 has none yet despite the link from
	// 1.
	EXPECT_EQ(ids(g->get_point_connections(2)), std::vector<int>{});
	g->connect_points(2, 1, false);
	EXPECT_TRUE(g->are_points_connected(2, 1, false));
	EXPECT_EQ(ids(g->get_point_connections(2)), std::vector<int>{ 1 });

	// One-way disconnect of a two-way connection leaves the other direction.
	g->disconnect_points(1, 2, false);
	EXPECT_FALSE(g->are_points_connected(1, 2, false));
	EXPECT_TRUE(g->are_points_connected(2, 1, false));
	EXPECT_EQ(ids(g->get_point_connections(1)), std::vector<int>{});
	EXPECT_EQ(ids(g->get_point_connections(2)), std::vector<int>{ 1 });
	g->disconnect_points(2, 1, false);
	EXPECT_FALSE(g->are_points_connected(1, 2));

	// Unconnected points: nothing changes, nothing reported.
	g->disconnect_points(1, 2);
	EXPECT_EQ(capture.count(), reports);

	// Removing a point erases one-way segments in either direction.
	g->add_point(3, Vector3(2, 0, 0));
	g->connect_points(1, 3, false);
	g->connect_points(3, 2, false);
	// Point 3 has one incoming and one outgoing segment here, so removal has to look beyond the
	// point's own outgoing list.
	g->remove_point(3);
	EXPECT_FALSE(g->are_points_connected(1, 3));
	EXPECT_FALSE(g->are_points_connected(3, 2));
	// A segment left over from point 3 would give (2, 0, 0) as the nearest position; the zero
	// vector shows that no segment remains.
	EXPECT_EQ(g->get_closest_position_in_segment(Vector3(5, 5, 5)), Vector3());
	// Reusing the id must not revive the old connection from 1, so the search finds no path.
	g->add_point(3, Vector3(2, 0, 0));
	EXPECT_EQ(ids(g->get_id_path(1, 3)), std::vector<int>{});
}

TEST(AStarTest, ClosestQueries) {
	Ref<AStar> g(memnew(AStar));
	EXPECT_EQ(g->get_closest_point(Vector3()), -1);
	g->add_point(5, Vector3(1, 0, 0));
	g->add_point(3, Vector3(-1, 0, 0));
	// Both points are at distance 1; the tie goes to the lower id, although 5 was added first.
	EXPECT_EQ(g->get_closest_point(Vector3()), 3);
	g->set_point_disabled(5);
	g->set_point_disabled(3);
	EXPECT_EQ(g->get_closest_point(Vector3()), -1);
	// The second argument includes disabled points, and the tie is settled the same way.
	EXPECT_EQ(g->get_closest_point(Vector3(), true), 3);

	g->add_point(1, Vector3(0, 0, 0));
	g->add_point(2, Vector3(10, 0, 0));
	g->add_point(4, Vector3(10, 0, 0));
	g->connect_points(1, 2);
	// The query is projected on the segment and clamped to its ends: x of 3 stays 3, -3 becomes 0
	// and 13 becomes 10.
	EXPECT_EQ(g->get_closest_position_in_segment(Vector3(3, 4, 0)), Vector3(3, 0, 0));
	EXPECT_EQ(g->get_closest_position_in_segment(Vector3(-3, 4, 0)), Vector3(0, 0, 0));
	EXPECT_EQ(g->get_closest_position_in_segment(Vector3(13, 4, 0)), Vector3(10, 0, 0));
	g->connect_points(2, 4);
	// A segment with a disabled end is ignored, which takes the one from 1 to 2 out of the query.
	g->set_point_disabled(1);
	// Only the degenerate segment of coinciding points remains.
	EXPECT_EQ(g->get_closest_position_in_segment(Vector3(3, 4, 0)), Vector3(10, 0, 0));
	// Now the segment between 2 and 4 has a disabled end too, so the answer falls back to the zero
	// vector.
	g->set_point_disabled(4);
	EXPECT_EQ(g->get_closest_position_in_segment(Vector3(3, 4, 0)), Vector3());
}

TEST(AStarTest, ReserveSpace) {
	Ref<AStar> g(memnew(AStar));
	QuietReports quiet;
	ReportCapture capture;
	g->reserve_space(0);
	EXPECT_EQ(capture.last().error, "Condition \"p_num_nodes <= 0\" is true.");
	// A new graph already has room for more than 10 points, and a request to shrink is refused
	// with a report.
	g->reserve_space(10);
	EXPECT_EQ(capture.last().error, "Condition \"(uint32_t)p_num_nodes < points.get_capacity()\" is true.");
	EXPECT_EQ(capture.count(), 2u);
	g->add_point(1, Vector3());
	// Asking for exactly the current capacity is accepted without a report, as the check is a
	// strict less-than.
	g->reserve_space(64);
	g->reserve_space(200);
	// The capacity becomes exactly what was asked for, and the point stored before the growth
	// survives it.
	EXPECT_EQ(g->get_point_capacity(), 200);
	EXPECT_TRUE(g->has_point(1));
	EXPECT_EQ(capture.count(), 2u);
}

TEST(AStarTest, SearchPaths) {
	Ref<AStar> g(memnew(AStar));
	// The first star gets the raw pointer out of the reference and the second dereferences it.
	build_diamond(**g);
	EXPECT_EQ(ids(g->get_id_path(1, 3)), (std::vector<int>{ 1, 2, 3 }));
	// The weight multiplies the step into point 2, so that route costs 3 + 1 = 4 and the one
	// through 4, about 2.83, wins.
	g->set_point_weight_scale(2, 3);
	EXPECT_EQ(ids(g->get_id_path(1, 3)), (std::vector<int>{ 1, 4, 3 }));
	PoolVector<Vector3> positions = g->get_point_path(1, 3);
	ASSERT_EQ(positions.size(), 3);
	EXPECT_EQ(positions[1], Vector3(1, 1, 0));

	// A disabled middle point is never entered; a disabled end gives nothing.
	g->set_point_disabled(4);
	// The weight of 3 is still set on point 2, but with 4 disabled its route is the one left.
	EXPECT_EQ(ids(g->get_id_path(1, 3)), (std::vector<int>{ 1, 2, 3 }));
	g->set_point_disabled(2);
	EXPECT_EQ(ids(g->get_id_path(1, 3)), std::vector<int>{});
	g->set_point_disabled(2, false);
	g->set_point_disabled(3);
	EXPECT_EQ(ids(g->get_id_path(1, 3)), std::vector<int>{});
	// A path from a point to itself is answered with that single id, even while the point is
	// disabled.
	EXPECT_EQ(ids(g->get_id_path(3, 3)), std::vector<int>{ 3 });
	// A disabled start still searches.
	g->set_point_disabled(3, false);
	g->set_point_disabled(1);
	EXPECT_EQ(ids(g->get_id_path(1, 3)), (std::vector<int>{ 1, 2, 3 }));

	// One-way connections are followed in their direction only.
	g->add_point(10, Vector3());
	g->add_point(11, Vector3(1, 0, 0));
	g->connect_points(10, 11, false);
	EXPECT_EQ(ids(g->get_id_path(10, 11)), (std::vector<int>{ 10, 11 }));
	EXPECT_EQ(ids(g->get_id_path(11, 10)), std::vector<int>{});
}

TEST(AStarTest, MissingIdsInPathQueries) {
	Ref<AStar> g(memnew(AStar));
	QuietReports quiet;
	ReportCapture capture;
	g->add_point(1, Vector3());
	// Both ids are missing, but the start is checked first and the call returns there, so one
	// report appears.
	EXPECT_EQ(g->get_id_path(8, 9).size(), 0);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!from_exists\" is true. Returned: PoolVector<int>()");
	EXPECT_EQ(g->get_point_path(1, 9).size(), 0);
	EXPECT_EQ(capture.last().error, "Condition \"!to_exists\" is true. Returned: PoolVector<Vector3>()");
	EXPECT_EQ(g->_compute_cost(1, 9), 0.0f);
	EXPECT_EQ(capture.last().error, "Condition \"!to_exists\" is true. Returned: 0");
	EXPECT_EQ(capture.last().function, "_compute_cost");

	Ref<AStar2D> g2(memnew(AStar2D));
	EXPECT_EQ(g2->get_point_path(1, 2).size(), 0);
	// The 2D path query reports with its own return type, so it makes this check itself.
	EXPECT_EQ(capture.last().error, "Condition \"!from_exists\" is true. Returned: PoolVector<Vector2>()");
	EXPECT_EQ(g2->get_point_position(1), Vector2());
	// The message names Vector3 although the caller receives a Vector2, because the check that
	// fails is in the 3D getter underneath.
	EXPECT_EQ(capture.last().error, "Condition \"!p_exists\" is true. Returned: Vector3()");
}

namespace {

// Unit step costs and no estimate: searches find the fewest steps.
class UniformCostScript : public ScriptInstance {
public:
	// Lets the test prove that the search really consulted the script.
	int calls = 0;
	bool set(const StringName &, const Variant &) override { return false; }
	bool get(const StringName &, Variant &) const override { return false; }
	void get_property_list(List<PropertyInfo> *) const override {}
	// Says yes to just the two cost hooks, which are the names that call() can answer.
	bool has_method(const StringName &p_method) const override {
		return p_method == StringName("_estimate_cost") || p_method == StringName("_compute_cost");
	}
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		calls++;
		r_error.error = Variant::CallError::CALL_OK;
		EXPECT_EQ(p_arg_count, 2);
		EXPECT_EQ(p_args[0]->get_type(), Variant::INT);
		// A step costs 1 whatever its length. The estimate of 0 never exceeds the true remaining
		// cost, so the search still finds the cheapest path.
		return p_method == StringName("_compute_cost") ? 1 : 0;
	}
	void call_multilevel(const StringName &, const Variant **, int) override {}
	void call_multilevel_reversed(const StringName &, const Variant **, int) override {}
	void notification(int) override {}
	RefPtr get_script() const override { return RefPtr(); }
};

} // namespace

TEST(AStarTest, ScriptCosts) {
	// A long straight path of three steps against two long steps.
	for (int kind = 0; kind < 2; kind++) {
		Ref<AStar> g3(memnew(AStar));
		Ref<AStar2D> g2(memnew(AStar2D));
		UniformCostScript *script = memnew(UniformCostScript);
		if (kind == 0) {
			g3->set_script_instance(script);
		} else {
			g2->set_script_instance(script);
		}
		// By distance the route 0, 1, 2, 3 costs 3 and the detour through 4 about 20.2. Counted in
		// steps the detour wins, 2 against 3.
		const Vector3 pts[] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(1.5f, 10, 0) };
		for (int i = 0; i < 5; i++) {
			g3->add_point(i, pts[i]);
			g2->add_point(i, Vector2(pts[i].x, pts[i].y));
		}
		const int links[][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 0, 4 }, { 4, 3 } };
		for (const auto &l : links) {
			g3->connect_points(l[0], l[1]);
			g2->connect_points(l[0], l[1]);
		}
		const std::vector<int> shortest{ 0, 1, 2, 3 };
		const std::vector<int> fewest{ 0, 4, 3 };
		EXPECT_EQ(ids(g3->get_id_path(0, 3)), kind == 0 ? fewest : shortest);
		EXPECT_EQ(ids(g2->get_id_path(0, 3)), kind == 1 ? fewest : shortest);
		EXPECT_GT(script->calls, 0);
	}
}

TEST(AStarTest, AStar2DForwards) {
	Ref<AStar2D> g(memnew(AStar2D));
	g->add_point(1, Vector2(1.5f, 2.5f));
	g->add_point(2, Vector2(4, 6));
	EXPECT_EQ(g->get_point_position(1), Vector2(1.5f, 2.5f));
	g->connect_points(2, 1, false);
	// The default query accepts either direction, although the connection runs from 2 to 1; the
	// path queries below do respect the direction.
	EXPECT_TRUE(g->are_points_connected(1, 2));
	EXPECT_TRUE(g->are_points_connected(2, 1));
	PoolVector<Vector2> path = g->get_point_path(2, 1);
	ASSERT_EQ(path.size(), 2);
	EXPECT_EQ(path[0], Vector2(4, 6));
	EXPECT_EQ(g->get_point_path(1, 2).size(), 0);
	g->connect_points(1, 2, false);
	// By default both directions are cut, including the one that was added separately.
	g->disconnect_points(1, 2);
	EXPECT_FALSE(g->are_points_connected(2, 1));
	EXPECT_EQ(g->get_point_connections(2).size(), 0);
	// Point 2 is 1 away from the query and point 1 about 3.5.
	EXPECT_EQ(g->get_closest_point(Vector2(4, 5)), 2);
}

TEST(AStarTest, ScriptInterface) {
	Ref<AStar2D> g(memnew(AStar2D));
	// Calls by name go through the registered bindings, so a missing binding or default argument
	// shows up here and not in the direct calls above.
	g->call("add_point", 1, Vector2(0, 0));
	g->call("add_point", 2, Vector2(3, 4));
	g->call("connect_points", 1, 2);
	EXPECT_TRUE(bool(g->call("are_points_connected", 2, 1)));
	// The weight was left out when the point was added, so the bound default of 1 applies.
	EXPECT_EQ(float(g->call("get_point_weight_scale", 2)), 1.0f);
	PoolVector<int> path = g->call("get_id_path", 1, 2);
	EXPECT_EQ(ids(path), (std::vector<int>{ 1, 2 }));
	EXPECT_TRUE(g->is_class("Reference"));

	Ref<AStar> g3(memnew(AStar));
	g3->call("add_point", 4, Vector3(1, 2, 3), 2.0);
	EXPECT_EQ(Vector3(g3->call("get_point_position", 4)), Vector3(1, 2, 3));
	g3->call("set_point_disabled", 4);
	EXPECT_TRUE(bool(g3->call("is_point_disabled", 4)));
	// The sole point was disabled through the omitted second argument, so the closest query finds
	// nothing.
	EXPECT_EQ(int(g3->call("get_closest_point", Vector3())), -1);
	EXPECT_EQ(Array(g3->call("get_points")).size(), 1);
}
