/*
 * Turns two edges touching along the collector's normal into contact pairs. The four end points
 * are projected onto the tangent and sorted, then each of the middle two is matched with a point
 * on the other edge's line. Pairs that pass the depth test go through one delivery helper, which
 * applies the swapped flag and skips a missing callback.
 */
#include "servers/physics_2d/collision_solver_2d_sat.h"

#include "core/sort_array.h"

namespace {

struct EdgeContactEntryCompare {
	_FORCE_INLINE_ bool operator()(const EdgeContactEntry &p_a, const EdgeContactEntry &p_b) const { return p_a.d < p_b.d; }
};

_FORCE_INLINE_ void deliver_contact(const ContactCollector2D *p_collector, const Vector2 &p_point_A, const Vector2 &p_point_B) {
	if (!p_collector->callback) {
		return;
	}
	if (p_collector->swapped) {
		p_collector->callback(p_point_B, p_point_A, p_collector->user_data);
	} else {
		p_collector->callback(p_point_A, p_point_B, p_collector->user_data);
	}
}

} // namespace

void contacts_from_two_edges_2d(const Vector2 *p_points_A, const Vector2 *p_points_B, ContactCollector2D *p_collector) {
	ERR_FAIL_NULL(p_points_A);
	ERR_FAIL_NULL(p_points_B);
	ERR_FAIL_NULL(p_collector);

	const Vector2 n = p_collector->normal;
	const Vector2 t(n.y, -n.x);

	EdgeContactEntry entries[4];
	entries[0] = { true, 0, t.dot(p_points_A[0]) };
	entries[1] = { true, 1, t.dot(p_points_A[1]) };
	entries[2] = { false, 0, t.dot(p_points_B[0]) };
	entries[3] = { false, 1, t.dot(p_points_B[1]) };

	// Four entries sort by insertion, so equal projections keep their order.
	ArraySorter<EdgeContactEntry, EdgeContactEntryCompare> sorter;
	sorter.sort(entries, 4);

	// The two middle end points bound the overlap of the edges.
	for (int i = 1; i <= 2; i++) {
		const EdgeContactEntry &e = entries[i];
		if (e.from_a) {
			const Vector2 &a = p_points_A[e.index];
			real_t db = n.dot(p_points_B[0]);
			// B's first point stands for the whole edge, so B must be perpendicular to n. With n =
			// (0, 1), a = (4, -0.1) and B at y = 0, b becomes (4, 0) and the pair is 0.1 deep.
			Vector2 b = a - n * (n.dot(a) - db);
			if (double(n.dot(a)) <= double(n.dot(b)) - 0.00001) {
				deliver_contact(p_collector, a, b);
			}
		} else {
			const Vector2 &b = p_points_B[e.index];
			real_t da = n.dot(p_points_A[0]);
			Vector2 a = b - n * (n.dot(b) - da);
			if (double(n.dot(a)) <= double(n.dot(b)) - 0.00001) {
				deliver_contact(p_collector, a, b);
			}
		}
	}
}
