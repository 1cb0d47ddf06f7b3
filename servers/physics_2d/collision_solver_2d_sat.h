#pragma once

// Contact generation of the 2D separating-axis collision solver.

#include "core/math/vector2.h"

// Receives one contact: the point on shape A, the point on shape B.
typedef void (*ContactCallback)(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_user_data);

// What a contact generator reads of the solver's call.
struct ContactCollector2D {
	ContactCallback callback = nullptr;
	void *user_data = nullptr;
	// The solver tested the shapes in the opposite order: the two points
	// of every contact are handed over exchanged.
	bool swapped = false;
	// The separating normal, pointing from shape B towards shape A.
	Vector2 normal;
};

// One end point of the two edges, placed along the contact tangent.
struct EdgeContactEntry {
	bool from_a = false;
	int index = 0;
	real_t d = 0.0f;
};

// Contacts between edge A (p_points_A[0..1]) and edge B (p_points_B[0..1])
// touching along the collector's normal: each of the two middle end points
// along the tangent that lies deeper than the other edge's line gives one
// pair, so at most two pairs reach the callback.
void contacts_from_two_edges_2d(const Vector2 *p_points_A, const Vector2 *p_points_B, ContactCollector2D *p_collector);
