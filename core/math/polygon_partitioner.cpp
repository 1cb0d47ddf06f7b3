/*
 * Splits polygons with holes into convex parts. Holes are first spliced into outer polygons, so
 * that the later stages work on single closed outlines; each outline is then cut into triangles
 * through a linked ring of vertices, and neighbouring triangles are merged back while the corners
 * stay convex. The orientation tests share one cross product whose sign means a left or right
 * turn, so outer polygons must be counter-clockwise before they enter.
 */
#include "core/math/polygon_partitioner.h"

#include "core/os/memory.h"

int PartitionPoly::get_orientation() const {
	int64_t count = get_count();
	if (count <= 0) {
		return 0;
	}
	const Vector2 *p = points.ptr();
	real_t area = 0;
	for (int64_t i = 0; i < count - 1; i++) {
		area += p[i].x * p[i + 1].y - p[i].y * p[i + 1].x;
	}
	// The closing edge completes a sum that is twice the signed area: the square (0, 0), (1, 0),
	// (1, 1), (0, 1) gives 2, hence counter-clockwise.
	area += p[count - 1].x * p[0].y - p[0].x * p[count - 1].y;
	if (area > 0) {
		return PARTITION_CCW;
	}
	if (area < 0) {
		return PARTITION_CW;
	}
	return 0;
}

void PartitionPoly::orient(int p_orientation) {
	int orientation = get_orientation();
	if (orientation != 0 && orientation != p_orientation) {
		points.invert();
	}
}

// True for a strict left turn from a over b to c. Collinear points are neither convex nor reflex.
bool PolygonPartitioner::is_convex(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	return (p_c.y - p_a.y) * (p_b.x - p_a.x) - (p_c.x - p_a.x) * (p_b.y - p_a.y) > 0;
}

bool PolygonPartitioner::is_reflex(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	return (p_c.y - p_a.y) * (p_b.x - p_a.x) - (p_c.x - p_a.x) * (p_b.y - p_a.y) < 0;
}

bool PolygonPartitioner::is_inside(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c, const Vector2 &p_point) {
	// For a counter-clockwise triangle, this holds when the point lies strictly to the right of
	// the edge from a to b, hence outside.
	if (is_convex(p_a, p_point, p_b)) {
		return false;
	}
	if (is_convex(p_b, p_point, p_c)) {
		return false;
	}
	if (is_convex(p_c, p_point, p_a)) {
		return false;
	}
	return true;
}

bool PolygonPartitioner::segments_cross(const Vector2 &p11, const Vector2 &p12, const Vector2 &p21, const Vector2 &p22) {
	if (p11 == p21 || p11 == p22 || p12 == p21 || p12 == p22) {
		return false;
	}

	Vector2 v1_ortho(p12.y - p11.y, p11.x - p12.x);
	Vector2 v2_ortho(p22.y - p21.y, p21.x - p22.x);

	// The signs tell on which side of one segment's line each end of the other lies. A positive
	// product below means both ends share a side, which rules out a crossing.
	real_t dot21 = (p21 - p11).dot(v1_ortho);
	real_t dot22 = (p22 - p11).dot(v1_ortho);
	real_t dot11 = (p11 - p21).dot(v2_ortho);
	real_t dot12 = (p12 - p21).dot(v2_ortho);

	if (dot11 * dot12 > 0) {
		return false;
	}
	if (dot21 * dot22 > 0) {
		return false;
	}
	return true;
}

bool PolygonPartitioner::bridge_holes(const List<PartitionPoly> &p_input, List<PartitionPoly> &r_output) {
	bool has_holes = false;
	for (const List<PartitionPoly>::Element *e = p_input.front(); e; e = e->next()) {
		if (e->get().hole) {
			has_holes = true;
			break;
		}
	}
	if (!has_holes) {
		for (const List<PartitionPoly>::Element *e = p_input.front(); e; e = e->next()) {
			r_output.push_back(e->get());
		}
		return true;
	}

	// A hole without points encloses nothing and has no point to bridge.
	List<PartitionPoly> polys;
	for (const List<PartitionPoly>::Element *e = p_input.front(); e; e = e->next()) {
		if (e->get().hole && e->get().get_count() == 0) {
			continue;
		}
		polys.push_back(e->get());
	}

	while (true) {
		// The hole point farthest to the right; the first one wins ties.
		List<PartitionPoly>::Element *hole_element = nullptr;
		int64_t hole_point_index = 0;
		for (List<PartitionPoly>::Element *e = polys.front(); e; e = e->next()) {
			const PartitionPoly &poly = e->get();
			if (!poly.hole) {
				continue;
			}
			if (!hole_element) {
				hole_element = e;
				hole_point_index = 0;
			}
			for (int64_t i = 0; i < poly.get_count(); i++) {
				// Starting from the rightmost hole point keeps the bridge clear of the other
				// holes: it runs to a vertex strictly further right, where no remaining hole
				// reaches. The visibility test can therefore skip holes.
				if (poly[i].x > hole_element->get()[hole_point_index].x) {
					hole_element = e;
					hole_point_index = i;
				}
			}
		}
		if (!hole_element) {
			break;
		}
		const Vector2 hole_point = hole_element->get()[hole_point_index];

		// An outer vertex to the right that sees the hole point, preferring
		// the one most nearly straight to the right.
		bool found = false;
		List<PartitionPoly>::Element *outer_element = nullptr;
		int64_t bridge_index = 0;
		Vector2 best_point;
		for (List<PartitionPoly>::Element *e = polys.front(); e; e = e->next()) {
			const PartitionPoly &poly = e->get();
			if (poly.hole) {
				continue;
			}
			int64_t n = poly.get_count();
			for (int64_t i = 0; i < n; i++) {
				const Vector2 &prev = poly[(i + n - 1) % n];
				const Vector2 &point = poly[i];
				const Vector2 &next = poly[(i + 1) % n];
				if (!(point.x > hole_point.x)) {
					continue;
				}
				// The bridge must leave the vertex into the polygon's interior. At a convex corner
				// the hole point has to lie left of both edges; at any other corner, left of one
				// is enough.
				if (is_convex(prev, point, next)) {
					if (!is_convex(prev, point, hole_point) || !is_convex(point, next, hole_point)) {
						continue;
					}
				} else if (!is_convex(prev, point, hole_point) && !is_convex(point, next, hole_point)) {
					continue;
				}
				if (found) {
					// The x of a unit direction grows as it turns towards the right: from (0, 0),
					// the vertex (4, 3) scores 0.8 and beats (3, 4) with 0.6. An equal score does
					// not skip the candidate, so a later visible one replaces the earlier.
					Vector2 candidate_dir = (point - hole_point).normalized();
					Vector2 best_dir = (best_point - hole_point).normalized();
					if (candidate_dir.x < best_dir.x) {
						continue;
					}
				}

				bool visible = true;
				for (const List<PartitionPoly>::Element *f = polys.front(); f && visible; f = f->next()) {
					const PartitionPoly &other = f->get();
					if (other.hole) {
						continue;
					}
					int64_t m = other.get_count();
					for (int64_t j = 0; j < m; j++) {
						// Edges that meet at the candidate vertex share an end with the bridge and
						// so do not block it.
						if (segments_cross(hole_point, point, other[j], other[(j + 1) % m])) {
							visible = false;
							break;
						}
					}
				}
				if (!visible) {
					continue;
				}

				found = true;
				outer_element = e;
				bridge_index = i;
				best_point = point;
			}
		}
		if (!found) {
			return false;
		}

		const PartitionPoly &outer = outer_element->get();
		const PartitionPoly &hole = hole_element->get();
		int64_t outer_count = outer.get_count();
		int64_t hole_count = hole.get_count();

		PartitionPoly bridged;
		// The bridge is walked both ways, so its two ends appear twice: an outline of 4 points and
		// a hole of 3 give 9.
		if (bridged.points.resize(int(outer_count + hole_count + 2)) != OK) {
			return false;
		}
		Vector2 *w = bridged.points.ptrw();
		int64_t k = 0;
		for (int64_t i = 0; i <= bridge_index; i++) {
			w[k++] = outer[i];
		}
		// Begins at the bridged hole point and wraps round to it again. The hole's stored order is
		// kept, so a clockwise hole leaves the interior on the left, as the outline does.
		for (int64_t i = 0; i <= hole_count; i++) {
			w[k++] = hole[(i + hole_point_index) % hole_count];
		}
		for (int64_t i = bridge_index; i < outer_count; i++) {
			w[k++] = outer[i];
		}

		// outer and hole refer into these elements, so the erasing has to wait until the points
		// are copied. The joined polygon is not marked as a hole and can take the next bridge.
		polys.erase(hole_element);
		polys.erase(outer_element);
		polys.push_back(bridged);
	}

	for (const List<PartitionPoly>::Element *e = polys.front(); e; e = e->next()) {
		r_output.push_back(e->get());
	}
	return true;
}

void PolygonPartitioner::refresh_vertex(EarVertex *p_vertex, const EarVertex *p_vertices, int64_t p_vertex_count) {
	const EarVertex *v1 = p_vertex->previous;
	const EarVertex *v3 = p_vertex->next;

	p_vertex->convex = is_convex(v1->p, p_vertex->p, v3->p);

	Vector2 vec1 = (v1->p - p_vertex->p).normalized();
	Vector2 vec3 = (v3->p - p_vertex->p).normalized();
	// Both vectors have unit length, so a larger value means a sharper corner: 0 for a right
	// angle, 0.5 for 60 degrees.
	p_vertex->angle = vec3.x * vec1.x + vec3.y * vec1.y;

	if (!p_vertex->convex) {
		p_vertex->ear = false;
		return;
	}
	p_vertex->ear = true;
	for (int64_t i = 0; i < p_vertex_count; i++) {
		const Vector2 &q = p_vertices[i].p;
		// Compared by position, not by pointer: bridging duplicates points, and a copy lying on a
		// corner would count as inside and spoil the ear.
		if (q == p_vertex->p || q == v1->p || q == v3->p) {
			continue;
		}
		if (is_inside(v1->p, p_vertex->p, v3->p, q)) {
			p_vertex->ear = false;
			break;
		}
	}
}

bool PolygonPartitioner::convex_partition(const PartitionPoly &p_poly, List<PartitionPoly> &r_parts) {
	int64_t count = p_poly.get_count();
	if (count <= 0) {
		r_parts.push_back(p_poly);
		return true;
	}

	bool has_reflex = false;
	for (int64_t i = 0; i < count; i++) {
		int64_t prev = (i == 0) ? count - 1 : i - 1;
		int64_t next = (i == count - 1) ? 0 : i + 1;
		if (is_reflex(p_poly[prev], p_poly[i], p_poly[next])) {
			has_reflex = true;
			break;
		}
	}
	if (!has_reflex) {
		r_parts.push_back(p_poly);
		return true;
	}

	List<PartitionPoly> triangles;
	if (count == 3) {
		triangles.push_back(p_poly);
	} else {
		// The ring's links point into this array, which therefore stays in place until the last
		// triangle is taken.
		EarVertex *vertices = memnew_arr(EarVertex, count);
		ERR_FAIL_NULL_V(vertices, false);
		for (int64_t i = 0; i < count; i++) {
			vertices[i].active = true;
			vertices[i].p = p_poly[i];
			vertices[i].next = &vertices[i == count - 1 ? 0 : i + 1];
			vertices[i].previous = &vertices[i == 0 ? count - 1 : i - 1];
		}
		for (int64_t i = 0; i < count; i++) {
			refresh_vertex(&vertices[i], vertices, count);
		}

		// Each cut removes one vertex, so count - 3 cuts leave a final triangle: 6 vertices give 3
		// cuts and 4 triangles.
		for (int64_t step = 0; step < count - 3; step++) {
			// The sharpest ear; the first one wins ties.
			EarVertex *ear = nullptr;
			for (int64_t j = 0; j < count; j++) {
				if (!vertices[j].active || !vertices[j].ear) {
					continue;
				}
				if (!ear || vertices[j].angle > ear->angle) {
					ear = &vertices[j];
				}
			}
			if (!ear) {
				memdelete_arr(vertices);
				return false;
			}

			triangles.push_back(PartitionPoly({ ear->previous->p, ear->p, ear->next->p }));

			ear->active = false;
			ear->previous->next = ear->next;
			ear->next->previous = ear->previous;

			// Three vertices remain after the last cut and are emitted without an ear test, so
			// their flags need no refresh.
			if (step == count - 4) {
				break;
			}
			// Only these two corners got a new neighbour from the cut.
			refresh_vertex(ear->previous, vertices, count);
			refresh_vertex(ear->next, vertices, count);
		}
		for (int64_t j = 0; j < count; j++) {
			if (vertices[j].active) {
				triangles.push_back(PartitionPoly({ vertices[j].previous->p, vertices[j].p, vertices[j].next->p }));
				break;
			}
		}
		memdelete_arr(vertices);
	}

	// Remove each diagonal whose two end corners stay convex without it.
	for (List<PartitionPoly>::Element *e1 = triangles.front(); e1; e1 = e1->next()) {
		PartitionPoly &poly1 = e1->get();
		for (int64_t i11 = 0; i11 < poly1.get_count(); i11++) {
			int64_t count1 = poly1.get_count();
			const Vector2 d1 = poly1[i11];
			int64_t i12 = (i11 + 1) % count1;
			const Vector2 d2 = poly1[i12];

			List<PartitionPoly>::Element *e2 = nullptr;
			int64_t i21 = 0;
			int64_t i22 = 0;
			for (List<PartitionPoly>::Element *e = e1->next(); e && !e2; e = e->next()) {
				const PartitionPoly &candidate = e->get();
				int64_t m = candidate.get_count();
				for (int64_t j = 0; j < m; j++) {
					// Two counter-clockwise parts run along a shared diagonal in opposite
					// directions, so the match is d2 followed by d1.
					if (candidate[j] != d2 || candidate[(j + 1) % m] != d1) {
						continue;
					}
					e2 = e;
					i21 = j;
					i22 = (j + 1) % m;
					break;
				}
			}
			if (!e2) {
				continue;
			}
			const PartitionPoly &poly2 = e2->get();
			int64_t count2 = poly2.get_count();

			const Vector2 &before_d1 = poly1[i11 == 0 ? count1 - 1 : i11 - 1];
			const Vector2 &after_d1 = poly2[i22 == count2 - 1 ? 0 : i22 + 1];
			// Without the diagonal, the corner at d1 joins an edge from each part. The strict test
			// keeps the diagonal when that corner would be straight.
			if (!is_convex(before_d1, d1, after_d1)) {
				continue;
			}
			const Vector2 &before_d2 = poly2[i21 == 0 ? count2 - 1 : i21 - 1];
			const Vector2 &after_d2 = poly1[i12 == count1 - 1 ? 0 : i12 + 1];
			if (!is_convex(before_d2, d2, after_d2)) {
				continue;
			}

			Vector<Vector2> merged;
			// Both parts hold the two diagonal ends, which are counted once: two triangles give 3
			// + 3 - 2 = 4 points.
			if (merged.resize(int(count1 + count2 - 2)) != OK) {
				return false;
			}
			Vector2 *w = merged.ptrw();
			int64_t k = 0;
			// Copies d2 up to the point before d1; the second loop continues with d1 and stops
			// before d2, closing the outline.
			for (int64_t j = i12; j != i11; j = (j + 1) % count1) {
				w[k++] = poly1[j];
			}
			for (int64_t j = i22; j != i21; j = (j + 1) % count2) {
				w[k++] = poly2[j];
			}

			triangles.erase(e2);
			poly1.points = merged;
			// The loop's increment makes this 0, so the enlarged polygon is searched again from
			// its first edge; the old indices no longer fit it.
			i11 = -1;
		}
	}

	for (const List<PartitionPoly>::Element *e = triangles.front(); e; e = e->next()) {
		r_parts.push_back(e->get());
	}
	return true;
}

bool PolygonPartitioner::convex_partition(const List<PartitionPoly> &p_input, List<PartitionPoly> &r_parts) {
	List<PartitionPoly> bridged;
	// Bridging fills a local list, so a failure here leaves r_parts as it was.
	if (!bridge_holes(p_input, bridged)) {
		return false;
	}
	for (const List<PartitionPoly>::Element *e = bridged.front(); e; e = e->next()) {
		if (!convex_partition(e->get(), r_parts)) {
			return false;
		}
	}
	return true;
}
