/*
 * Grows a convex hull from a tetrahedron and then joins coplanar triangles into polygons. Input is
 * checked and near-duplicates are masked out, after which four well-spread points form the first
 * faces. Each round takes the farthest point above the last face, removes every face that point
 * sees and closes the hole with triangles to it. The remaining points are handed from removed
 * faces to new ones until no face has any left. Indices refer to the input array throughout, and
 * the result is written only at the end.
 */
#include "core/math/quick_hull.h"

#include "core/map.h"
#include "core/math/aabb.h"
#include "core/set.h"

#include <cmath>

namespace {

const char *const QUICK_HULL_FILE = "core/math/quick_hull";

// Points closer than the duplicate snap step are one point, so a simplex
// thinner than that encloses no volume.
const real_t DEGENERATE_TOLERANCE = 0.0001f;

// Faces on either side of an edge of the output mesh.
struct OutputEdgeFaces {
	// Set to the face whose loop runs from the smaller index to the larger; the face listing the
	// edge the other way round goes in right.
	List<Geometry::PolyhedronData::Face>::Element *left = nullptr;
	List<Geometry::PolyhedronData::Face>::Element *right = nullptr;
};

// Orients a face so the hull's inner point is below it.
void orient_face(QuickHull::WorkFace &r_face, const Vector3 *p_points, const Vector3 &p_center) {
	r_face.plane = Plane(p_points[r_face.vertices[0]], p_points[r_face.vertices[1]], p_points[r_face.vertices[2]]);
	if (r_face.plane.is_point_over(p_center)) {
		// Swapping two corners reverses the winding to match the negated plane. With all faces
		// wound alike, two neighbours list their shared edge in opposite directions, which the
		// left and right slots depend on.
		SWAP(r_face.vertices[0], r_face.vertices[1]);
		r_face.plane = -r_face.plane;
	}
}

} // namespace

Error QuickHull::build(const Vector<Vector3> &p_points, HullMeshData &r_mesh) {
	const int point_count = p_points.size();
	const Vector3 *points = p_points.ptr();

	// Done before any comparison, because NaN compares false with everything and would upset the
	// ordered set and the searches for extremes.
	for (int i = 0; i < point_count; i++) {
		if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z)) {
			report_error("build", QUICK_HULL_FILE, __LINE__, "Condition \"!is_finite(p_points[i])\" is true. Returned: ERR_INVALID_PARAMETER");
			return ERR_INVALID_PARAMETER;
		}
	}

	/* Bounding box and duplicate removal */

	AABB aabb;
	for (int i = 0; i < point_count; i++) {
		if (i == 0) {
			aabb.position = points[i];
		} else {
			aabb.expand_to(points[i]);
		}
	}
	// This also stops an empty input before points[0] is read further down.
	if (aabb.size == Vector3()) {
		return ERR_CANT_CREATE;
	}

	Vector<bool> valid_points;
	if (valid_points.resize(point_count) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	bool *valid = valid_points.ptrw();
	{
		Set<Vector3> seen;
		for (int i = 0; i < point_count; i++) {
			Vector3 snapped = points[i].snapped(Vector3(0.0001f, 0.0001f, 0.0001f));
			// The first point of each snapped position is kept: 0.30001 and 0.30002 both snap to
			// 0.3, so the second is masked. Points are flagged, not removed, so indices stay those
			// of the input. Index 0 is always kept, since nothing was seen before it, and the
			// searches below can start from it.
			valid[i] = !seen.has(snapped);
			if (valid[i]) {
				seen.insert(snapped);
			}
		}
	}

	/* Initial simplex */

	int simplex[4] = { 0, 0, 0, 0 };
	{
		const int longest_axis = aabb.get_longest_axis_index();

		// The two extremes on the longest axis.
		real_t min_val = points[0][longest_axis];
		real_t max_val = min_val;
		// Point 0 stands for both extremes until another one beats it.
		for (int i = 1; i < point_count; i++) {
			if (!valid[i]) {
				continue;
			}
			if (points[i][longest_axis] < min_val) {
				simplex[0] = i;
				min_val = points[i][longest_axis];
			}
			if (points[i][longest_axis] > max_val) {
				simplex[1] = i;
				max_val = points[i][longest_axis];
			}
		}

		// The point farthest from their line.
		const Vector3 rel = points[simplex[0]] - points[simplex[1]];
		real_t max_dist = 0;
		for (int i = 0; i < point_count; i++) {
			if (!valid[i]) {
				continue;
			}
			// The first cross product is normal to the plane through the line and the point; the
			// second turns that into a direction in the plane, perpendicular to the line. For a
			// line from (0, 0, 0) to (4, 0, 0) and the point (1, 3, 0), n is (0, -1, 0) and the
			// distance is 3.
			Vector3 n = rel.cross(points[simplex[0]] - points[i]).cross(rel).normalized();
			real_t dist = Math::abs(n.dot(points[simplex[0]]) - n.dot(points[i]));
			if (i == 0 || dist > max_dist) {
				max_dist = dist;
				simplex[2] = i;
			}
		}
		if (max_dist <= DEGENERATE_TOLERANCE) {
			report_error("build", QUICK_HULL_FILE, __LINE__, "Condition \"max_dist <= DEGENERATE_TOLERANCE\" is true. Returned: ERR_CANT_CREATE", "The points are collinear; their hull has no volume.");
			return ERR_CANT_CREATE;
		}

		// The point farthest from the plane of the three.
		const Plane base(points[simplex[0]], points[simplex[1]], points[simplex[2]]);
		max_dist = 0;
		for (int i = 0; i < point_count; i++) {
			if (!valid[i]) {
				continue;
			}
			// The fourth corner may lie on either side of the base, hence the absolute value.
			real_t dist = Math::abs(base.distance_to(points[i]));
			if (i == 0 || dist > max_dist) {
				max_dist = dist;
				simplex[3] = i;
			}
		}
		if (max_dist <= DEGENERATE_TOLERANCE) {
			report_error("build", QUICK_HULL_FILE, __LINE__, "Condition \"max_dist <= DEGENERATE_TOLERANCE\" is true. Returned: ERR_CANT_CREATE", "The points are coplanar; their hull has no volume.");
			return ERR_CANT_CREATE;
		}
	}

	// Inside the hull from the start; every face is oriented away from it.
	const Vector3 center = (points[simplex[0]] + points[simplex[1]] + points[simplex[2]] + points[simplex[3]]) * 0.25f;

	// A linked list, because lit_faces, new_faces and the edge maps hold element pointers that
	// must survive insertion and removal of other faces.
	List<WorkFace> faces;
	{
		// Each row leaves out one of the four corners. The winding here does not matter, as
		// orient_face corrects it.
		static const int face_order[4][3] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };
		for (int i = 0; i < 4; i++) {
			WorkFace f;
			for (int j = 0; j < 3; j++) {
				f.vertices[j] = simplex[face_order[i][j]];
			}
			orient_face(f, points, center);
			faces.push_back(f);
		}
	}

	// Scales with the cloud: a 1 x 1 x 1 box gives 0.009. A point no farther than this above every
	// face is not assigned to one and does not become a corner.
	const real_t over_tolerance = real_t(double(aabb.size.x + aabb.size.y + aabb.size.z) * 0.003);

	// Each outside point goes to the first face it is above.
	for (int i = 0; i < point_count; i++) {
		if (!valid[i] || i == simplex[0] || i == simplex[1] || i == simplex[2] || i == simplex[3]) {
			continue;
		}
		for (List<WorkFace>::Element *e = faces.front(); e; e = e->next()) {
			if (e->get().plane.distance_to(points[i]) > over_tolerance) {
				e->get().points_over.push_back(i);
				// Stopping at the first match keeps a point in one list only, so it cannot be
				// picked twice.
				break;
			}
		}
	}

	// Faces with points go to the back and stay there.
	faces.sort();

	/* Grow the hull by the farthest point of the last face */

	Vector<List<WorkFace>::Element *> lit_faces;
	Vector<List<WorkFace>::Element *> new_faces;

	for (uint32_t iteration = 0; iteration < 0xFFFFFFFF; iteration++) {
		// Faces without points are kept ahead of those with some, so an empty list on the last
		// face means that no points are left at all.
		if (faces.empty() || faces.back()->get().points_over.empty()) {
			break;
		}
		WorkFace &f = faces.back()->get();

		int next = -1;
		real_t next_dist = 0;
		for (int i = 0; i < f.points_over.size(); i++) {
			real_t dist = f.plane.distance_to(points[f.points_over[i]]);
			if (dist > next_dist) {
				next_dist = dist;
				next = f.points_over[i];
			}
		}
		// Points are stored only when they lie beyond a positive tolerance, so finding none above
		// the plane means the lists are inconsistent.
		if (next == -1) {
			report_error("build", QUICK_HULL_FILE, __LINE__, "Condition \"next == -1\" is true. Returned: ERR_BUG");
			return ERR_BUG;
		}
		const Vector3 &v = points[next];

		// Every face the point sees, with the edges around them.
		lit_faces.clear();
		new_faces.clear();
		Map<EdgeKey, EdgeFaces> lit_edges;
		for (List<WorkFace>::Element *e = faces.front(); e; e = e->next()) {
			// Compared with 0 and not with over_tolerance, so any face the point is above goes.
			// The face it was picked from is among them, and with it the list that holds the
			// point.
			if (e->get().plane.distance_to(v) > 0) {
				lit_faces.push_back(e);
				for (int k = 0; k < 3; k++) {
					int a = e->get().vertices[k];
					int b = e->get().vertices[(k + 1) % 3];
					EdgeKey key(a, b);
					Map<EdgeKey, EdgeFaces>::Element *edge = lit_edges.find(key);
					if (!edge) {
						edge = lit_edges.insert(key, EdgeFaces());
					}
					// The direction of travel picks the slot: a lit face going 2 to 5 is left, its
					// neighbour going 5 to 2 is right.
					if (a < b) {
						edge->get().left = e;
					} else {
						edge->get().right = e;
					}
				}
			}
		}

		// The horizon: edges with a lit face on one side only.
		for (Map<EdgeKey, EdgeFaces>::Element *edge = lit_edges.front(); edge; edge = edge->next()) {
			const EdgeFaces &sides = edge->get();
			// An edge between two lit faces disappears with them.
			if (sides.left && sides.right) {
				continue;
			}
			WorkFace face;
			face.vertices[0] = next;
			face.vertices[1] = int(edge->key().vertices[0]);
			face.vertices[2] = int(edge->key().vertices[1]);
			orient_face(face, points, center);
			new_faces.push_back(faces.push_back(face));
		}

		// Points of the lit faces go to the first new face they are above;
		// the rest are now inside.
		for (int i = 0; i < lit_faces.size(); i++) {
			const Vector<int> &over = lit_faces[i]->get().points_over;
			for (int j = 0; j < over.size(); j++) {
				int p = over[j];
				// This point is now a corner of every new face.
				if (p == next) {
					continue;
				}
				for (int k = 0; k < new_faces.size(); k++) {
					WorkFace &nf = new_faces[k]->get();
					if (nf.plane.distance_to(points[p]) > over_tolerance) {
						nf.points_over.push_back(p);
						break;
					}
				}
			}
		}

		// Erasing must wait until the points are handed on, as their lists live inside these
		// faces.
		for (int i = 0; i < lit_faces.size(); i++) {
			faces.erase(lit_faces[i]);
		}
		for (int i = 0; i < new_faces.size(); i++) {
			if (new_faces[i]->get().points_over.empty()) {
				// Restores the order that the loop's exit test relies on.
				faces.move_to_front(new_faces[i]);
			}
		}
	}

	/* Output faces, then coplanar neighbours merged */

	List<Geometry::PolyhedronData::Face> ret_faces;
	Map<EdgeKey, OutputEdgeFaces> ret_edges;
	for (const List<WorkFace>::Element *e = faces.front(); e; e = e->next()) {
		Geometry::PolyhedronData::Face face;
		face.plane = e->get().plane;
		face.indices = { e->get().vertices[0], e->get().vertices[1], e->get().vertices[2] };
		List<Geometry::PolyhedronData::Face>::Element *out = ret_faces.push_back(face);

		for (int k = 0; k < 3; k++) {
			int a = e->get().vertices[k];
			int b = e->get().vertices[(k + 1) % 3];
			EdgeKey key(a, b);
			Map<EdgeKey, OutputEdgeFaces>::Element *edge = ret_edges.find(key);
			if (!edge) {
				edge = ret_edges.insert(key, OutputEdgeFaces());
			}
			if (a < b) {
				edge->get().left = out;
			} else {
				edge->get().right = out;
			}
		}
	}

	for (List<Geometry::PolyhedronData::Face>::Element *E = ret_faces.front(); E; E = E->next()) {
		Geometry::PolyhedronData::Face &f = E->get();

		for (int i = 0; i < f.indices.size(); i++) {
			int a = f.indices[i];
			int b = f.indices[(i + 1) % f.indices.size()];
			Map<EdgeKey, OutputEdgeFaces>::Element *F = ret_edges.find(EdgeKey(a, b));
			if (!F) {
				report_error("build", QUICK_HULL_FILE, __LINE__, "Condition \"!F\" is true. Continuing.");
				continue;
			}
			List<Geometry::PolyhedronData::Face>::Element *O = F->get().left == E ? F->get().right : F->get().left;
			// Merging a face with itself would erase the element the outer loop is standing on.
			if (O == E) {
				report_error("build", QUICK_HULL_FILE, __LINE__, "Condition \"O == E\" is true. Continuing.");
				continue;
			}
			if (O == nullptr) {
				report_error("build", QUICK_HULL_FILE, __LINE__, "Condition \"O == __null\" is true. Continuing.");
				continue;
			}
			// Normal and distance must both agree, so only faces in the same plane and facing the
			// same way are joined.
			if (!O->get().plane.is_equal_approx(f.plane)) {
				continue;
			}

			// Splice O's loop into E between a and b; O's edges become E's.
			const Vector<int> other = O->get().indices;
			const int other_size = other.size();
			// With E = 0, 1, 2 at the edge from 1 to 2 and O = 2, 1, 3, copying starts at 1,
			// inserts 3 and stops on reaching 2 to 1, leaving 0, 1, 3, 2. Advancing i with each
			// insertion makes the outer loop go on from b.
			for (int j = 0; j < other_size; j++) {
				if (other[j] != a) {
					continue;
				}
				for (int k = 0; k < other_size; k++) {
					int idx = other[(j + k) % other_size];
					int idxn = other[(j + k + 1) % other_size];
					if (idx == b && idxn == a) {
						break;
					}
					if (idx != a) {
						f.indices.insert(i + 1, idx);
						i++;
					}
					Map<EdgeKey, OutputEdgeFaces>::Element *F2 = ret_edges.find(EdgeKey(idx, idxn));
					if (!F2) {
						report_error("build", QUICK_HULL_FILE, __LINE__, "Condition \"!F2\" is true. Continuing.");
						continue;
					}
					if (F2->get().left == O) {
						F2->get().left = E;
					} else if (F2->get().right == O) {
						F2->get().right = E;
					}
				}
				break;
			}

			// No edge may keep a pointer to O once it is erased below.
			for (Map<EdgeKey, OutputEdgeFaces>::Element *G = ret_edges.front(); G; G = G->next()) {
				if (G->get().left == O) {
					G->get().left = nullptr;
				}
				if (G->get().right == O) {
					G->get().right = nullptr;
				}
			}
			// The shared edge is now inside the polygon, so it must not appear among the output
			// edges.
			ret_edges.erase(F);
			ret_faces.erase(O);
		}
	}

	/* Result */

	r_mesh.faces.clear();
	r_mesh.faces.resize(ret_faces.size());
	int idx = 0;
	for (const List<Geometry::PolyhedronData::Face>::Element *e = ret_faces.front(); e; e = e->next()) {
		r_mesh.faces.write[idx++] = e->get();
	}
	r_mesh.edges.resize(ret_edges.size());
	idx = 0;
	for (const Map<EdgeKey, OutputEdgeFaces>::Element *e = ret_edges.front(); e; e = e->next()) {
		Geometry::PolyhedronData::Edge edge;
		edge.a = int(e->key().vertices[0]);
		edge.b = int(e->key().vertices[1]);
		r_mesh.edges.write[idx++] = edge;
	}
	// Stored whole, with duplicates and inner points, so the face and edge indices need no
	// renumbering.
	r_mesh.vertices = p_points;
	return OK;
}
