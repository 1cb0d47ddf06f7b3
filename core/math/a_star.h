/*
 * Declares a graph whose points live by pointer in a hash map keyed by id, with a set of segments
 * recording which pairs are joined and in which direction. The search state sits in the points
 * themselves, so a search writes to its graph and two searches on one graph cannot be interleaved.
 * The static templates take the graph and the cost object as separate arguments, which lets the
 * planar class keep its points in an inner 3D graph while still supplying its own costs.
 */
#pragma once

// Point graphs searched with A*: `AStar` on 3D positions and `AStar2D` on
// planar ones. Points carry a weight scale that multiplies the cost of every
// step entering them; connections are one-way or two-way.

#include "core/array.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/probing_hash_map.h"
#include "core/reference.h"
#include "core/set.h"

class AStar2D;

class AStar : public Reference {
	OVCLASS(AStar, Reference);

	// Gives the planar class access to the private Point type, which its run_search() names, and
	// to the shared templates.
	friend class AStar2D;

	struct Point {
		int id = 0;
		Vector3 position;
		real_t weight_scale = 1;
		bool enabled = true;

		// Both maps hold raw pointers, so a point's entries in other points' maps must be gone
		// before it is freed.
		ProbingHashMap<int, Point *> neighbours{ 4 };
		ProbingHashMap<int, Point *> incoming_neighbours{ 4 };

		// Search state: valid only where the pass marks equal the graph's pass.
		Point *came_from = nullptr;
		real_t g_score = 0;
		real_t f_score = 0;
		// A mark of 0 never equals the graph's first pass, 1, so a new point starts out neither
		// opened nor closed.
		uint64_t opened_in_pass = 0;
		uint64_t closed_in_pass = 0;
	};

	struct Segment {
		// Smaller id in the low 32 bits, larger in the high 32 bits.
		uint64_t key = 0;
		uint8_t direction = 0;

		// Direction is left out of the order, so a set holds one entry per pair of ids, whichever
		// way round they were given.
		bool operator<(const Segment &p_other) const { return key < p_other.key; }

		Segment() {}
		// Segment(7, 3) and Segment(3, 7) both get low id 3 and high id 7, with directions 2 and
		// 1. Ids compare as unsigned: for -1 and 5, the low id is 5 and the high id -1.
		Segment(int p_from, int p_to) {
			const uint32_t a = uint32_t(p_from);
			const uint32_t b = uint32_t(p_to);
			if (a < b) {
				key = uint64_t(a) | (uint64_t(b) << 32);
				direction = DIRECTION_ASCENDING;
			} else {
				key = uint64_t(b) | (uint64_t(a) << 32);
				direction = DIRECTION_DESCENDING;
			}
		}
		int low_id() const { return int(uint32_t(key & 0xFFFFFFFFu)); }
		int high_id() const { return int(uint32_t(key >> 32)); }
	};

	int free_id_hint = 0;
	// Changing this number makes the search state of every point stale at once, without visiting
	// the points.
	uint64_t search_pass = 1;
	ProbingHashMap<int, Point *> points{ 64 };
	Set<Segment> segments;

	void _free_points();

	// The search and the path read-back, shared by both classes; p_costs
	// supplies the cost functions.
	template <class C>
	static bool _search(C *p_costs, AStar &p_graph, Point *p_begin, Point *p_end);
	template <class C>
	static PoolVector<int> _id_path(C *p_costs, AStar &p_graph, int p_from_id, int p_to_id);
	template <class C>
	static real_t _script_or_distance(C *p_object, AStar &p_graph, const StringName &p_name, const char *p_function, int p_from_id, int p_to_id);

public:
	// Bit flags, seen from the low id: 1 | 2 gives 3, both ways.
	enum {
		DIRECTION_NONE = 0,
		DIRECTION_ASCENDING = 1,
		DIRECTION_DESCENDING = 2,
		DIRECTION_BOTH = 3,
	};

	static void register_bindings();

	// Costs; a script method of the same name replaces each.
	virtual real_t _estimate_cost(int p_from_id, int p_to_id);
	virtual real_t _compute_cost(int p_from_id, int p_to_id);

	int get_available_point_id() const;

	void add_point(int p_id, const Vector3 &p_pos, real_t p_weight_scale = 1);
	Vector3 get_point_position(int p_id) const;
	void set_point_position(int p_id, const Vector3 &p_pos);
	real_t get_point_weight_scale(int p_id) const;
	void set_point_weight_scale(int p_id, real_t p_weight_scale);
	void remove_point(int p_id);
	bool has_point(int p_id) const;
	PoolVector<int> get_point_connections(int p_id);
	Array get_points();

	void set_point_disabled(int p_id, bool p_disabled = true);
	bool is_point_disabled(int p_id) const;

	void connect_points(int p_id, int p_with_id, bool p_bidirectional = true);
	void disconnect_points(int p_id, int p_with_id, bool p_bidirectional = true);
	bool are_points_connected(int p_id, int p_with_id, bool p_bidirectional = true) const;

	int get_point_count() const;
	int get_point_capacity() const;
	void reserve_space(int p_num_nodes);
	void clear();

	int get_closest_point(const Vector3 &p_point, bool p_include_disabled = false) const;
	Vector3 get_closest_position_in_segment(const Vector3 &p_point) const;

	PoolVector<Vector3> get_point_path(int p_from_id, int p_to_id);
	PoolVector<int> get_id_path(int p_from_id, int p_to_id);

	bool run_search(Point *p_begin, Point *p_end);

	AStar() {}
	~AStar() override;
};

class AStar2D : public Reference {
	OVCLASS(AStar2D, Reference);

	// Held by value, so it lives exactly as long as its wrapper.
	AStar graph;

public:
	static void register_bindings();

	// These are separate from the virtuals of the inner graph, so an override here takes effect
	// only when this object is passed as the cost object.
	virtual real_t _estimate_cost(int p_from_id, int p_to_id);
	virtual real_t _compute_cost(int p_from_id, int p_to_id);

	int get_available_point_id() const;

	void add_point(int p_id, const Vector2 &p_pos, real_t p_weight_scale = 1);
	Vector2 get_point_position(int p_id) const;
	void set_point_position(int p_id, const Vector2 &p_pos);
	real_t get_point_weight_scale(int p_id) const;
	void set_point_weight_scale(int p_id, real_t p_weight_scale);
	void remove_point(int p_id);
	bool has_point(int p_id) const;
	PoolVector<int> get_point_connections(int p_id);
	Array get_points();

	void set_point_disabled(int p_id, bool p_disabled = true);
	bool is_point_disabled(int p_id) const;

	void connect_points(int p_id, int p_with_id, bool p_bidirectional = true);
	// Unlike connect_points(), this and are_points_connected() offer no choice of direction.
	void disconnect_points(int p_id, int p_with_id);
	bool are_points_connected(int p_id, int p_with_id) const;

	int get_point_count() const;
	int get_point_capacity() const;
	void reserve_space(int p_num_nodes);
	void clear();

	int get_closest_point(const Vector2 &p_point, bool p_include_disabled = false) const;
	Vector2 get_closest_position_in_segment(const Vector2 &p_point) const;

	PoolVector<Vector2> get_point_path(int p_from_id, int p_to_id);
	PoolVector<int> get_id_path(int p_from_id, int p_to_id);

	// Public because AStar is no friend of this class, so its templates can reach only public
	// members here.
	bool run_search(AStar::Point *p_begin, AStar::Point *p_end);
};
