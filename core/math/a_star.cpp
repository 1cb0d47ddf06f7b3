/*
 * Keeps a graph of numbered, weighted points joined by one-way or two-way links and finds paths
 * through it with the A* algorithm. Points live in a hash table by id and point at their
 * neighbours, while an ordered set keeps one segment per linked pair; code that links, unlinks or
 * removes must change both together. A path request looks up its two ends, runs the search, which
 * leaves scores and back pointers in the points, then follows those pointers from the end to the
 * start. The 2D class forwards to an inner 3D graph but supplies its own costs. Script bindings
 * for both classes come last.
 */
#include "core/math/a_star.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/script_language.h"

#include <cmath>

// Reports carry this file text rather than the compiler's path.
#define ASTAR_FILE "core/math/a_star"

// The condition's source text becomes part of the message, so renaming a tested variable changes
// the report. As a macro it also makes __FUNCTION__ and __LINE__ name the failing method rather
// than a shared helper.
#define ASTAR_FAIL_COND(m_cond)                                                                      \
	if (unlikely(m_cond)) {                                                                          \
		report_error(__FUNCTION__, ASTAR_FILE, __LINE__, "Condition \"" _STR(m_cond) "\" is true."); \
		return;                                                                                      \
	}

// m_rettext is joined to the neighbouring string literals, so it must be a literal too; it spells
// out m_retval for the report.
#define ASTAR_FAIL_COND_V(m_cond, m_retval, m_rettext)                                                                    \
	if (unlikely(m_cond)) {                                                                                               \
		report_error(__FUNCTION__, ASTAR_FILE, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returned: " m_rettext); \
		return m_retval;                                                                                                  \
	}

namespace {

// The name is built on the first call and then shared, so the search does not build it again for
// every cost it asks for.
const StringName &estimate_cost_name() {
	static const StringName name(StringName::StaticText{ "_estimate_cost" });
	return name;
}

const StringName &compute_cost_name() {
	static const StringName name(StringName::StaticText{ "_compute_cost" });
	return name;
}

} // namespace

AStar::~AStar() {
	_free_points();
}

// The points table owns the points, while the neighbour tables only refer to them, so walking this
// one table frees each point once. Its pointers dangle until the clear that follows; no lookup may
// come in between.
void AStar::_free_points() {
	for (ProbingHashMap<int, Point *>::Iterator it = points.iter(); it.valid; it = points.next_iter(it)) {
		memdelete(*it.value);
	}
	points.clear();
	segments.clear();
}

// Suggests an unused id without reserving it: until a point is added under that id, repeated calls
// give the same answer. An empty graph gives 1.
int AStar::get_available_point_id() const {
	if (points.empty()) {
		return 1;
	}
	if (!points.has(free_id_hint)) {
		return free_id_hint;
	}
	// Casting away const: the hint only caches the answer.
	int &hint = const_cast<AStar *>(this)->free_id_hint;
	// Searches upwards from the hint and stores the result there. With hint 5 and points 5 and 6
	// present, it returns 7, and the next call starts at 7.
	int id = hint;
	while (points.has(id)) {
		id++;
	}
	hint = id;
	return id;
}

// Adding an id that is already present only moves the point and changes its weight; its links and
// its disabled state stay as they were.
void AStar::add_point(int p_id, const Vector3 &p_pos, real_t p_weight_scale) {
	ASTAR_FAIL_COND(p_id < 0);
	// A weight of at least 1 keeps a step from costing less than its length, so the default
	// straight-line estimate does not exceed the real remaining cost. A* relies on that to find
	// the cheapest path.
	ASTAR_FAIL_COND(p_weight_scale < 1);

	Point *found = nullptr;
	if (points.lookup(p_id, found)) {
		found->position = p_pos;
		found->weight_scale = p_weight_scale;
		return;
	}
	Point *pt = memnew(Point);
	pt->id = p_id;
	pt->position = p_pos;
	pt->weight_scale = p_weight_scale;
	points.set(p_id, pt);
}

Vector3 AStar::get_point_position(int p_id) const {
	Point *p = nullptr;
	bool p_exists = points.lookup(p_id, p);
	ASTAR_FAIL_COND_V(!p_exists, Vector3(), "Vector3()");
	return p->position;
}

void AStar::set_point_position(int p_id, const Vector3 &p_pos) {
	Point *p = nullptr;
	bool p_exists = points.lookup(p_id, p);
	ASTAR_FAIL_COND(!p_exists);
	p->position = p_pos;
}

// Reports an unknown id and returns 0, a value that the weight checks on adding and setting
// refuse.
real_t AStar::get_point_weight_scale(int p_id) const {
	Point *p = nullptr;
	bool p_exists = points.lookup(p_id, p);
	ASTAR_FAIL_COND_V(!p_exists, 0, "0");
	return p->weight_scale;
}

void AStar::set_point_weight_scale(int p_id, real_t p_weight_scale) {
	Point *p = nullptr;
	bool p_exists = points.lookup(p_id, p);
	ASTAR_FAIL_COND(!p_exists);
	ASTAR_FAIL_COND(p_weight_scale < 1);
	p->weight_scale = p_weight_scale;
}

// Visits both neighbour tables because outgoing and two-way links are in one and links that only
// come in are in the other. Missing either would leave some other point with a pointer to freed
// memory.
void AStar::remove_point(int p_id) {
	Point *p = nullptr;
	bool p_exists = points.lookup(p_id, p);
	ASTAR_FAIL_COND(!p_exists);

	// The entries removed in the loop are in the other points' tables. A point cannot be linked to
	// itself, so the table being iterated does not change.
	for (ProbingHashMap<int, Point *>::Iterator it = p->neighbours.iter(); it.valid; it = p->neighbours.next_iter(it)) {
		segments.erase(Segment(p_id, *it.key));
		(*it.value)->neighbours.remove(p->id);
		(*it.value)->incoming_neighbours.remove(p->id);
	}
	for (ProbingHashMap<int, Point *>::Iterator it = p->incoming_neighbours.iter(); it.valid; it = p->incoming_neighbours.next_iter(it)) {
		segments.erase(Segment(p_id, *it.key));
		(*it.value)->neighbours.remove(p->id);
		(*it.value)->incoming_neighbours.remove(p->id);
	}

	memdelete(p);
	points.remove(p_id);
	// The freed id becomes the hint, so it is the next one suggested while other points remain.
	free_id_hint = p_id;
}

bool AStar::has_point(int p_id) const {
	return points.has(p_id);
}

// Lists the ids that can be reached from this point in one step; a one-way link coming in is not
// included.
PoolVector<int> AStar::get_point_connections(int p_id) {
	Point *p = nullptr;
	bool p_exists = points.lookup(p_id, p);
	ASTAR_FAIL_COND_V(!p_exists, PoolVector<int>(), "PoolVector<int>()");

	PoolVector<int> result;
	if (result.resize(int(p->neighbours.get_size())) != OK) {
		return PoolVector<int>();
	}
	PoolVector<int>::Write w = result.write();
	int i = 0;
	for (ProbingHashMap<int, Point *>::Iterator it = p->neighbours.iter(); it.valid; it = p->neighbours.next_iter(it)) {
		w[i++] = *it.key;
	}
	return result;
}

Array AStar::get_points() {
	Array result;
	for (ProbingHashMap<int, Point *>::Iterator it = points.iter(); it.valid; it = points.next_iter(it)) {
		result.push_back(*it.key);
	}
	return result;
}

// A disabled point keeps its links and its place in the table. Searches do not step onto it, and
// the closest-position query ignores its segments.
void AStar::set_point_disabled(int p_id, bool p_disabled) {
	Point *p = nullptr;
	bool p_exists = points.lookup(p_id, p);
	ASTAR_FAIL_COND(!p_exists);
	p->enabled = !p_disabled;
}

bool AStar::is_point_disabled(int p_id) const {
	Point *p = nullptr;
	bool p_exists = points.lookup(p_id, p);
	ASTAR_FAIL_COND_V(!p_exists, false, "false");
	return !p->enabled;
}

// Links two existing, different points, or adds a direction to a link they already have. The rule
// kept here is that incoming_neighbours records one-way links only: a two-way link appears in the
// neighbours of both points and in neither incoming table.
void AStar::connect_points(int p_id, int p_with_id, bool p_bidirectional) {
	ASTAR_FAIL_COND(p_id == p_with_id);

	Point *a = nullptr;
	bool from_exists = points.lookup(p_id, a);
	ASTAR_FAIL_COND(!from_exists);
	Point *b = nullptr;
	bool to_exists = points.lookup(p_with_id, b);
	ASTAR_FAIL_COND(!to_exists);

	a->neighbours.set(b->id, b);
	if (p_bidirectional) {
		b->neighbours.set(a->id, a);
	} else {
		b->incoming_neighbours.set(a->id, a);
	}

	// The segment's direction follows the order of the two ids, yet the set finds the pair's
	// segment whichever direction it stores. This is what allows the merge below.
	Segment s(p_id, p_with_id);
	if (p_bidirectional) {
		s.direction = DIRECTION_BOTH;
	}
	Set<Segment>::Element *element = segments.find(s);
	if (element) {
		s.direction |= element->get().direction;
		// Two opposite one-way links become one two-way link. After 3 to 7 and then 7 to 3, the
		// merged direction is DIRECTION_BOTH, so the incoming entries made by the two calls must
		// go.
		if (s.direction == DIRECTION_BOTH) {
			a->incoming_neighbours.remove(b->id);
			b->incoming_neighbours.remove(a->id);
		}
		segments.erase(element);
	}
	segments.insert(s);
}

// Removes the link from p_id to p_with_id, or the whole link when p_bidirectional is set. Points
// without a link are left alone, with no report.
void AStar::disconnect_points(int p_id, int p_with_id, bool p_bidirectional) {
	Point *a = nullptr;
	bool a_exists = points.lookup(p_id, a);
	ASTAR_FAIL_COND(!a_exists);
	Point *b = nullptr;
	bool b_exists = points.lookup(p_with_id, b);
	ASTAR_FAIL_COND(!b_exists);

	Segment s(p_id, p_with_id);
	const uint8_t remove_direction = p_bidirectional ? uint8_t(DIRECTION_BOTH) : s.direction;

	Set<Segment>::Element *element = segments.find(s);
	if (!element) {
		return;
	}
	// Copied before any erase, because the element is gone afterwards and the steps below still
	// depend on the old direction.
	const uint8_t stored = element->get().direction;

	a->neighbours.remove(b->id);
	if (p_bidirectional) {
		b->neighbours.remove(a->id);
		// Incoming entries exist only for a one-way link, and it may run either way, so both
		// tables are cleared.
		if (stored != DIRECTION_BOTH) {
			a->incoming_neighbours.remove(b->id);
			b->incoming_neighbours.remove(a->id);
		}
		segments.erase(element);
		return;
	}

	// Takes the removed direction out of the stored one. If 3 and 7 are linked both ways, removing
	// 3 to 7 leaves 7 to 3.
	s.direction = uint8_t(stored & ~remove_direction);
	if (s.direction == DIRECTION_NONE) {
		b->incoming_neighbours.remove(a->id);
		segments.erase(element);
	} else {
		// What remains runs from b to a. It is now one-way, so a has to record b as incoming, or
		// removing a later would miss the pointer that b still holds.
		a->incoming_neighbours.set(b->id, b);
		segments.erase(element);
		segments.insert(s);
	}
}

// With p_bidirectional set, a link in either direction is enough, even a one-way link from
// p_with_id to p_id. Without it, the direction from p_id to p_with_id must be present.
bool AStar::are_points_connected(int p_id, int p_with_id, bool p_bidirectional) const {
	const Segment s(p_id, p_with_id);
	const Set<Segment>::Element *element = segments.find(s);
	if (!element) {
		return false;
	}
	return p_bidirectional || (element->get().direction & s.direction) == s.direction;
}

int AStar::get_point_count() const {
	return int(points.get_size());
}

int AStar::get_point_capacity() const {
	return int(points.get_capacity());
}

// Refuses a count below the present capacity, so this call cannot be used to shrink the table; a
// count equal to the capacity is accepted.
void AStar::reserve_space(int p_num_nodes) {
	ASTAR_FAIL_COND(p_num_nodes <= 0);
	ASTAR_FAIL_COND((uint32_t)p_num_nodes < points.get_capacity());
	points.reserve(uint32_t(p_num_nodes));
}

void AStar::clear() {
	free_id_hint = 0;
	_free_points();
}

// Compares squared distances, which gives the same order without a square root. Returns -1 when no
// point qualifies, including when every squared distance is 1e20 or more.
int AStar::get_closest_point(const Vector3 &p_point, bool p_include_disabled) const {
	int closest_id = -1;
	real_t closest_dist = 1e20f;

	for (ProbingHashMap<int, Point *>::Iterator it = points.iter(); it.valid; it = points.next_iter(it)) {
		const Point *p = *it.value;
		if (!p_include_disabled && !p->enabled) {
			continue;
		}
		const Vector3 d = p->position - p_point;
		const real_t d2 = (d.x * d.x + d.y * d.y) + d.z * d.z;
		// On equal distance the lower id wins, so the answer does not depend on the iteration
		// order of the hash table.
		if (d2 < closest_dist || (d2 == closest_dist && p->id <= closest_id)) {
			closest_dist = d2;
			closest_id = p->id;
		}
	}
	return closest_id;
}

// Projects the point onto each segment whose two ends are enabled and keeps the nearest result.
// Without such a segment the result is a default-constructed vector, which cannot be told apart
// from a real position.
Vector3 AStar::get_closest_position_in_segment(const Vector3 &p_point) const {
	real_t closest_dist = 1e20f;
	Vector3 closest_point;

	for (const Set<Segment>::Element *e = segments.front(); e; e = e->next()) {
		Point *from_point = nullptr;
		Point *to_point = nullptr;
		points.lookup(e->get().low_id(), from_point);
		points.lookup(e->get().high_id(), to_point);
		if (!from_point || !to_point || !from_point->enabled || !to_point->enabled) {
			continue;
		}

		const Vector3 a = from_point->position;
		const Vector3 n = to_point->position - a;
		const real_t l2 = n.x * n.x + n.y * n.y + n.z * n.z;
		Vector3 candidate;
		// The ends practically coincide, so there is no direction to project on, and dividing by
		// l2 would give a useless t.
		if (double(l2) < 1e-20) {
			candidate = a;
		} else {
			// t is the position along the segment, 0 at a and 1 at the other end; values outside
			// are clamped to the ends. For a segment from (0,0,0) to (10,0,0) and the point
			// (3,4,0), t is 30 / 100 = 0.3, the candidate is (3,0,0) and d is 16.
			const real_t t = (p_point - a).dot(n) / l2;
			if (t <= 0) {
				candidate = a;
			} else if (t >= 1) {
				candidate = to_point->position;
			} else {
				candidate = a + n * t;
			}
		}

		const real_t d = p_point.distance_squared_to(candidate);
		if (d < closest_dist) {
			closest_point = candidate;
			closest_dist = d;
		}
	}
	return closest_point;
}

// Heap order: the lower f first; of equal f, the larger g.
static _FORCE_INLINE_ bool astar_better(const real_t p_f, const real_t p_g, const real_t q_f, const real_t q_g) {
	return p_f < q_f || (p_f == q_f && p_g > q_g);
}

// Treats p_index as a hole: worse parents move down into it until p_value fits, and only then is
// p_value written. The slot's old content is overwritten, so the caller must already hold that
// pointer.
template <class P>
static void astar_sift_up(Vector<P *> &p_heap, int p_index, P *p_value) {
	P **data = p_heap.ptrw();
	while (p_index > 0) {
		const int parent = (p_index - 1) / 2;
		if (!astar_better(p_value->f_score, p_value->g_score, data[parent]->f_score, data[parent]->g_score)) {
			break;
		}
		data[p_index] = data[parent];
		p_index = parent;
	}
	data[p_index] = p_value;
}

// Removes the best element of a heap that must not be empty. The hole at the top sinks to the
// bottom along the better children, then the former last element is put there and sifted up.
template <class P>
static void astar_pop(Vector<P *> &p_heap) {
	P **data = p_heap.ptrw();
	const int n = p_heap.size();
	P *last = data[n - 1];
	data[n - 1] = data[0];

	// Refill the hole at the top over the first n - 1 elements.
	const int len = n - 1;
	int hole = 0;
	// child is the right child of the hole, and child - 1 the left one. Starting from hole 0 these
	// are 2 and 1; the better of the two moves up.
	int child = 2;
	while (child < len) {
		if (astar_better(data[child - 1]->f_score, data[child - 1]->g_score, data[child]->f_score, data[child]->g_score)) {
			child--;
		}
		data[hole] = data[child];
		hole = child;
		child = 2 * child + 2;
	}
	// Here the hole has a left child only. With three elements before the pop, len is 2, so
	// element 1 moves to the top and the hole becomes 1.
	if (child == len) {
		data[hole] = data[child - 1];
		hole = child - 1;
	}
	if (len > 0) {
		astar_sift_up(p_heap, hole, last);
	}
	p_heap.resize(len);
}

// Runs A* from p_begin to p_end and returns whether the end was reached. On success the came_from
// pointers lead from p_end back to p_begin; they stay valid only until another search overwrites
// them. Costs come from p_costs and points from p_graph, which lets the 2D class search its inner
// graph with its own costs.
template <class C>
bool AStar::_search(C *p_costs, AStar &p_graph, Point *p_begin, Point *p_end) {
	// Points remember the pass in which they were opened or closed. A new number makes all old
	// marks stale at once, so no loop has to reset the points.
	const uint64_t pass = ++p_graph.search_pass;

	// Disabled neighbours are skipped, so without this test the search would explore everything
	// reachable before failing. The start is not tested: a path may begin at a disabled point.
	if (!p_end->enabled) {
		return false;
	}

	p_begin->g_score = 0;
	p_begin->f_score = p_costs->_estimate_cost(p_begin->id, p_end->id);

	Vector<Point *> open_list;
	open_list.push_back(p_begin);

	while (!open_list.empty()) {
		Point *p = open_list[0];
		// The end is checked when it reaches the top of the heap, not when first discovered,
		// because a cheaper route to it may still turn up in between.
		if (p == p_end) {
			return true;
		}
		astar_pop(open_list);
		p->closed_in_pass = pass;

		for (ProbingHashMap<int, Point *>::Iterator it = p->neighbours.iter(); it.valid; it = p->neighbours.next_iter(it)) {
			Point *e = *it.value;
			// A closed point is not reopened. This gives the cheapest path as long as the
			// estimates are consistent; script estimates that are too high can lead to a costlier
			// one.
			if (!e->enabled || e->closed_in_pass == pass) {
				continue;
			}

			// The weight belongs to the point being entered, so the start's own weight does not
			// count. A step of cost 5 onto a point of weight 2, from a point with g 3, gives 13.
			const real_t tentative = p_costs->_compute_cost(p->id, e->id) * e->weight_scale + p->g_score;
			bool is_new = false;
			if (e->opened_in_pass != pass) {
				e->opened_in_pass = pass;
				open_list.push_back(e);
				is_new = true;
			} else if (tentative >= e->g_score) {
				continue;
			}

			e->came_from = p;
			e->g_score = tentative;
			e->f_score = tentative + p_costs->_estimate_cost(e->id, p_end->id);

			int index = open_list.size() - 1;
			// A new point sits in the last slot, while one already open has to be found by a
			// linear scan. Its g has just dropped, so with an unchanged estimate it can only move
			// towards the top.
			if (!is_new) {
				index = open_list.find(e);
			}
			astar_sift_up(open_list, index, e);
		}
	}
	return false;
}

// Returns the ids from start to end, both included, or an empty list after a failed lookup or
// search.
template <class C>
PoolVector<int> AStar::_id_path(C *p_costs, AStar &p_graph, int p_from_id, int p_to_id) {
	Point *a = nullptr;
	bool from_exists = p_graph.points.lookup(p_from_id, a);
	ASTAR_FAIL_COND_V(!from_exists, PoolVector<int>(), "PoolVector<int>()");
	Point *b = nullptr;
	bool to_exists = p_graph.points.lookup(p_to_id, b);
	ASTAR_FAIL_COND_V(!to_exists, PoolVector<int>(), "PoolVector<int>()");

	PoolVector<int> path;
	// Answered without a search, so a point has a path to itself even when it is disabled.
	if (a == b) {
		path.push_back(a->id);
		return path;
	}
	if (!_search(p_costs, p_graph, a, b)) {
		return path;
	}

	// Counts first so that the list can be sized once and filled from the back. For a path 4, 7, 9
	// the count is 3, and 9 goes to slot 2, 7 to slot 1 and 4 to slot 0. Both walks stop at a
	// before reading its came_from, which may be left over from an earlier search.
	int count = 1;
	for (Point *p = b; p != a; p = p->came_from) {
		count++;
	}
	if (path.resize(count) != OK) {
		return PoolVector<int>();
	}
	PoolVector<int>::Write w = path.write();
	int index = count - 1;
	for (Point *p = b; p != a; p = p->came_from) {
		w[index--] = p->id;
	}
	w[0] = a->id;
	return path;
}

// Gives the cost between two points: the script's method p_name if p_object has one, otherwise the
// straight-line distance. p_object and p_graph are the same for AStar but differ for AStar2D,
// whose script is attached to the outer object.
template <class C>
real_t AStar::_script_or_distance(C *p_object, AStar &p_graph, const StringName &p_name, const char *p_function, int p_from_id, int p_to_id) {
	ScriptInstance *script = p_object->get_script_instance();
	if (script && script->has_method(p_name)) {
		const Variant from = p_from_id;
		const Variant to = p_to_id;
		const Variant *args[2] = { &from, &to };
		Variant::CallError error;
		return float(script->call(p_name, args, 2, error));
	}

	Point *a = nullptr;
	bool from_exists = p_graph.points.lookup(p_from_id, a);
	if (unlikely(!from_exists)) {
		// Uses p_function instead of the macro, since __FUNCTION__ would name this helper and not
		// the cost method that was called.
		report_error(p_function, ASTAR_FILE, __LINE__, "Condition \"!from_exists\" is true. Returned: 0");
		return 0;
	}
	Point *b = nullptr;
	bool to_exists = p_graph.points.lookup(p_to_id, b);
	if (unlikely(!to_exists)) {
		report_error(p_function, ASTAR_FILE, __LINE__, "Condition \"!to_exists\" is true. Returned: 0");
		return 0;
	}
	const Vector3 d = b->position - a->position;
	return std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
}

real_t AStar::_estimate_cost(int p_from_id, int p_to_id) {
	return _script_or_distance(this, *this, estimate_cost_name(), "_estimate_cost", p_from_id, p_to_id);
}

real_t AStar::_compute_cost(int p_from_id, int p_to_id) {
	return _script_or_distance(this, *this, compute_cost_name(), "_compute_cost", p_from_id, p_to_id);
}

bool AStar::run_search(Point *p_begin, Point *p_end) {
	return _search(this, *this, p_begin, p_end);
}

PoolVector<int> AStar::get_id_path(int p_from_id, int p_to_id) {
	return _id_path(this, *this, p_from_id, p_to_id);
}

// Repeats the walk of the id path but stores positions, again from start to end. The points are
// read after the search, so positions are those the points have at that moment.
PoolVector<Vector3> AStar::get_point_path(int p_from_id, int p_to_id) {
	Point *a = nullptr;
	bool from_exists = points.lookup(p_from_id, a);
	ASTAR_FAIL_COND_V(!from_exists, PoolVector<Vector3>(), "PoolVector<Vector3>()");
	Point *b = nullptr;
	bool to_exists = points.lookup(p_to_id, b);
	ASTAR_FAIL_COND_V(!to_exists, PoolVector<Vector3>(), "PoolVector<Vector3>()");

	PoolVector<Vector3> path;
	if (a == b) {
		path.push_back(a->position);
		return path;
	}
	if (!run_search(a, b)) {
		return path;
	}

	int count = 1;
	for (Point *p = b; p != a; p = p->came_from) {
		count++;
	}
	if (path.resize(count) != OK) {
		return PoolVector<Vector3>();
	}
	PoolVector<Vector3>::Write w = path.write();
	int index = count - 1;
	for (Point *p = b; p != a; p = p->came_from) {
		w[index--] = p->position;
	}
	w[0] = a->position;
	return path;
}

// AStar2D: the same graph with z = 0, searched with its own costs.

real_t AStar2D::_estimate_cost(int p_from_id, int p_to_id) {
	// The script is looked up on this object, while the points come from the inner graph.
	return AStar::_script_or_distance(this, graph, estimate_cost_name(), "_estimate_cost", p_from_id, p_to_id);
}

real_t AStar2D::_compute_cost(int p_from_id, int p_to_id) {
	return AStar::_script_or_distance(this, graph, compute_cost_name(), "_compute_cost", p_from_id, p_to_id);
}

int AStar2D::get_available_point_id() const {
	return graph.get_available_point_id();
}

// z is 0 for each stored point and each query, so 3D distances in the inner graph equal 2D
// distances.
void AStar2D::add_point(int p_id, const Vector2 &p_pos, real_t p_weight_scale) {
	graph.add_point(p_id, Vector3(p_pos.x, p_pos.y, 0), p_weight_scale);
}

Vector2 AStar2D::get_point_position(int p_id) const {
	const Vector3 p = graph.get_point_position(p_id);
	return Vector2(p.x, p.y);
}

void AStar2D::set_point_position(int p_id, const Vector2 &p_pos) {
	graph.set_point_position(p_id, Vector3(p_pos.x, p_pos.y, 0));
}

real_t AStar2D::get_point_weight_scale(int p_id) const {
	return graph.get_point_weight_scale(p_id);
}

void AStar2D::set_point_weight_scale(int p_id, real_t p_weight_scale) {
	graph.set_point_weight_scale(p_id, p_weight_scale);
}

void AStar2D::remove_point(int p_id) {
	graph.remove_point(p_id);
}

bool AStar2D::has_point(int p_id) const {
	return graph.has_point(p_id);
}

PoolVector<int> AStar2D::get_point_connections(int p_id) {
	return graph.get_point_connections(p_id);
}

Array AStar2D::get_points() {
	return graph.get_points();
}

void AStar2D::set_point_disabled(int p_id, bool p_disabled) {
	graph.set_point_disabled(p_id, p_disabled);
}

bool AStar2D::is_point_disabled(int p_id) const {
	return graph.is_point_disabled(p_id);
}

void AStar2D::connect_points(int p_id, int p_with_id, bool p_bidirectional) {
	graph.connect_points(p_id, p_with_id, p_bidirectional);
}

// Removes the link in both directions, although connect_points can create one-way links here too.
void AStar2D::disconnect_points(int p_id, int p_with_id) {
	graph.disconnect_points(p_id, p_with_id, true);
}

// Passing true means a link in either direction counts, so a one-way link is reported whichever
// order the ids are given in.
bool AStar2D::are_points_connected(int p_id, int p_with_id) const {
	return graph.are_points_connected(p_id, p_with_id, true);
}

int AStar2D::get_point_count() const {
	return graph.get_point_count();
}

int AStar2D::get_point_capacity() const {
	return graph.get_point_capacity();
}

void AStar2D::reserve_space(int p_num_nodes) {
	graph.reserve_space(p_num_nodes);
}

void AStar2D::clear() {
	graph.clear();
}

int AStar2D::get_closest_point(const Vector2 &p_point, bool p_include_disabled) const {
	return graph.get_closest_point(Vector3(p_point.x, p_point.y, 0), p_include_disabled);
}

Vector2 AStar2D::get_closest_position_in_segment(const Vector2 &p_point) const {
	const Vector3 p = graph.get_closest_position_in_segment(Vector3(p_point.x, p_point.y, 0));
	return Vector2(p.x, p.y);
}

// Passes this rather than the graph as the source of costs; calling the graph's own search would
// ignore cost methods in a script attached to this object.
bool AStar2D::run_search(AStar::Point *p_begin, AStar::Point *p_end) {
	return AStar::_search(this, graph, p_begin, p_end);
}

PoolVector<int> AStar2D::get_id_path(int p_from_id, int p_to_id) {
	return AStar::_id_path(this, graph, p_from_id, p_to_id);
}

PoolVector<Vector2> AStar2D::get_point_path(int p_from_id, int p_to_id) {
	AStar::Point *a = nullptr;
	bool from_exists = graph.points.lookup(p_from_id, a);
	ASTAR_FAIL_COND_V(!from_exists, PoolVector<Vector2>(), "PoolVector<Vector2>()");
	AStar::Point *b = nullptr;
	bool to_exists = graph.points.lookup(p_to_id, b);
	ASTAR_FAIL_COND_V(!to_exists, PoolVector<Vector2>(), "PoolVector<Vector2>()");

	PoolVector<Vector2> path;
	if (a == b) {
		path.push_back(Vector2(a->position.x, a->position.y));
		return path;
	}
	if (!run_search(a, b)) {
		return path;
	}

	int count = 1;
	for (AStar::Point *p = b; p != a; p = p->came_from) {
		count++;
	}
	if (path.resize(count) != OK) {
		return PoolVector<Vector2>();
	}
	PoolVector<Vector2>::Write w = path.write();
	int index = count - 1;
	for (AStar::Point *p = b; p != a; p = p->came_from) {
		w[index--] = Vector2(p->position.x, p->position.y);
	}
	w[0] = Vector2(a->position.x, a->position.y);
	return path;
}

// Script bindings: each binder unpacks its arguments (missing trailing ones
// from the registered defaults) and calls the native method.

namespace {

// The bound lambdas capture nothing, which is what lets them convert to this plain function
// pointer.
typedef Variant (*AStarCall)(Object *p_object, const Variant *const *p_args);

// Adapts one such function to the method interface of the engine: it checks the argument count,
// fills in defaults and leaves type conversion to the function. It keeps the owner's name as a
// bare pointer, so that text must outlive the bind.
class AStarMethodBind : public MethodBind {
	const char *owner;
	AStarCall function;

public:
	AStarMethodBind(const char *p_owner, AStarCall p_function, int p_argument_count, bool p_const, bool p_returns) :
			owner(p_owner), function(p_function) {
		argument_count = p_argument_count;
		const_method = p_const;
		returns_value = p_returns;
	}

	String get_owner_class() const override { return String(owner); }

	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		if (p_arg_count > argument_count) {
			r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
			r_error.argument = argument_count;
			return Variant();
		}
		// Defaults cover trailing arguments only. add_point has three arguments and one default,
		// so two are enough; with one, the error reports 2 as the required count.
		if (p_arg_count < argument_count - get_default_count()) {
			r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
			r_error.argument = argument_count - get_default_count();
			return Variant();
		}
		// Holds the default values on the stack while args points at them, so they live through
		// the call below. Both arrays and the loop are limited to three arguments; a method with
		// more needs all three places changed.
		Variant defaults[3];
		const Variant *args[3] = { nullptr, nullptr, nullptr };
		for (int i = 0; i < argument_count && i < 3; i++) {
			if (i < p_arg_count) {
				args[i] = p_args[i];
			} else {
				defaults[i] = get_default_argument(i);
				args[i] = &defaults[i];
			}
		}
		r_error.error = Variant::CallError::CALL_OK;
		return function(p_object, args);
	}
};

template <class T>
void bind(const char *p_name, AStarCall p_function, int p_argument_count, bool p_const, bool p_returns, const Vector<Variant> &p_defaults = Vector<Variant>()) {
	const uint32_t flags = p_const ? uint32_t(METHOD_FLAGS_DEFAULT | METHOD_FLAG_CONST) : uint32_t(METHOD_FLAGS_DEFAULT);
	ClassDB::bind_methodfi(flags, memnew(AStarMethodBind(T::get_class_static(), p_function, p_argument_count, p_const, p_returns)), StringName(p_name), p_defaults);
}

// A single default applies to the last parameter, such as the weight of add_point or the direction
// flag of connect_points.
Vector<Variant> defaults_of(const Variant &p_value) {
	Vector<Variant> defaults;
	defaults.push_back(p_value);
	return defaults;
}

// Registers the methods both classes share; V is the position type.
template <class T, class V>
void bind_common_first(T *) {
// Expects a type T and a variable p_object where it is used. It stays defined past this function
// because the later binders need it as well.
#define SELF static_cast<T *>(p_object)
	bind<T>(
			"get_available_point_id", [](Object *p_object, const Variant *const *) -> Variant { return SELF->get_available_point_id(); }, 0, true, true);
	bind<T>(
			"add_point", [](Object *p_object, const Variant *const *a) -> Variant { SELF->add_point(int(*a[0]), V(*a[1]), float(*a[2])); return Variant(); }, 3, false, false, defaults_of(1.0));
	bind<T>(
			"get_point_position", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->get_point_position(int(*a[0])); }, 1, true, true);
	bind<T>(
			"set_point_position", [](Object *p_object, const Variant *const *a) -> Variant { SELF->set_point_position(int(*a[0]), V(*a[1])); return Variant(); }, 2, false, false);
	bind<T>(
			"get_point_weight_scale", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->get_point_weight_scale(int(*a[0])); }, 1, true, true);
	bind<T>(
			"set_point_weight_scale", [](Object *p_object, const Variant *const *a) -> Variant { SELF->set_point_weight_scale(int(*a[0]), float(*a[1])); return Variant(); }, 2, false, false);
	bind<T>(
			"remove_point", [](Object *p_object, const Variant *const *a) -> Variant { SELF->remove_point(int(*a[0])); return Variant(); }, 1, false, false);
	bind<T>(
			"has_point", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->has_point(int(*a[0])); }, 1, true, true);
	bind<T>(
			"get_point_connections", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->get_point_connections(int(*a[0])); }, 1, false, true);
	bind<T>(
			"get_points", [](Object *p_object, const Variant *const *) -> Variant { return SELF->get_points(); }, 0, false, true);
	bind<T>(
			"set_point_disabled", [](Object *p_object, const Variant *const *a) -> Variant { SELF->set_point_disabled(int(*a[0]), bool(*a[1])); return Variant(); }, 2, false, false, defaults_of(true));
	bind<T>(
			"is_point_disabled", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->is_point_disabled(int(*a[0])); }, 1, true, true);
	bind<T>(
			"connect_points", [](Object *p_object, const Variant *const *a) -> Variant { SELF->connect_points(int(*a[0]), int(*a[1]), bool(*a[2])); return Variant(); }, 3, false, false, defaults_of(true));
}

// Registers the remaining shared methods. The split leaves room between the halves for the two
// methods whose argument lists differ, so both classes register the same names in the same order.
template <class T, class V>
void bind_common_last(T *) {
	bind<T>(
			"get_point_count", [](Object *p_object, const Variant *const *) -> Variant { return SELF->get_point_count(); }, 0, true, true);
	bind<T>(
			"get_point_capacity", [](Object *p_object, const Variant *const *) -> Variant { return SELF->get_point_capacity(); }, 0, true, true);
	bind<T>(
			"reserve_space", [](Object *p_object, const Variant *const *a) -> Variant { SELF->reserve_space(int(*a[0])); return Variant(); }, 1, false, false);
	bind<T>(
			"clear", [](Object *p_object, const Variant *const *) -> Variant { SELF->clear(); return Variant(); }, 0, false, false);
	bind<T>(
			"get_closest_point", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->get_closest_point(V(*a[0]), bool(*a[1])); }, 2, true, true, defaults_of(false));
	bind<T>(
			"get_closest_position_in_segment", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->get_closest_position_in_segment(V(*a[0])); }, 1, true, true);
	bind<T>(
			"get_point_path", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->get_point_path(int(*a[0]), int(*a[1])); }, 2, false, true);
	bind<T>(
			"get_id_path", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->get_id_path(int(*a[0]), int(*a[1])); }, 2, false, true);
}

} // namespace

void AStar::register_bindings() {
	// SELF casts to T, so outside the templates the name has to be supplied by hand.
	typedef AStar T;
	bind_common_first<AStar, Vector3>(nullptr);
	bind<T>(
			"disconnect_points", [](Object *p_object, const Variant *const *a) -> Variant { SELF->disconnect_points(int(*a[0]), int(*a[1]), bool(*a[2])); return Variant(); }, 3, false, false, defaults_of(true));
	bind<T>(
			"are_points_connected", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->are_points_connected(int(*a[0]), int(*a[1]), bool(*a[2])); }, 3, true, true, defaults_of(true));
	bind_common_last<AStar, Vector3>(nullptr);
}

void AStar2D::register_bindings() {
	typedef AStar2D T;
	bind_common_first<AStar2D, Vector2>(nullptr);
	// Takes no direction flag, unlike the 3D version, and therefore has no default either.
	bind<T>(
			"disconnect_points", [](Object *p_object, const Variant *const *a) -> Variant { SELF->disconnect_points(int(*a[0]), int(*a[1])); return Variant(); }, 2, false, false);
	bind<T>(
			"are_points_connected", [](Object *p_object, const Variant *const *a) -> Variant { return SELF->are_points_connected(int(*a[0]), int(*a[1])); }, 2, true, true);
	bind_common_last<AStar2D, Vector2>(nullptr);
#undef SELF
}
