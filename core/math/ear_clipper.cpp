/*
 * Cuts a polygon outline into triangles by clipping one corner at a time. triangulate uses only
 * the sign of signed_area, which decides the order of a working index list. Each try then takes
 * three neighbouring entries and tests the corner they form; it either appends them to the result
 * and removes the middle one, or moves on to the next vertex.
 */
#include "core/math/ear_clipper.h"

real_t EarClipper::signed_area(const Vector<Vector2> &p_contour) {
	int n = p_contour.size();
	const Vector2 *c = p_contour.ptr();

	real_t area = 0.0;
	// p trails q and starts at the last point, so the closing edge is counted too.
	for (int p = n - 1, q = 0; q < n; p = q++) {
		area += c[p].x * c[q].y - c[q].x * c[p].y;
	}
	return area * 0.5f;
}

bool EarClipper::triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result) {
	int n = p_contour.size();
	if (n < 3) {
		return false;
	}

	Vector<int> working;
	if (working.resize(n) != OK) {
		return false;
	}
	int *indices = working.ptrw();
	const Vector2 *contour = p_contour.ptr();

	// Walk the outline counter-clockwise whatever its given orientation.
	if (signed_area(p_contour) > 0.0f) {
		for (int i = 0; i < n; i++) {
			indices[i] = i;
		}
	} else {
		for (int i = 0; i < n; i++) {
			indices[i] = (n - 1) - i;
		}
	}

	int nv = n;
	// Each remaining vertex gets two tries before the pass is declared stuck.
	int budget = 2 * nv;
	bool relaxed = false;

	for (int v = nv - 1; nv > 2;) {
		// A clip refills the budget but does not reset relaxed, so after one stall the rest of the
		// outline is cut under the relaxed tests.
		if (budget <= 0) {
			if (relaxed) {
				return false;
			}
			relaxed = true;
			budget = 2 * nv;
		} else {
			budget--;
		}

		int u = v;
		if (nv <= u) {
			u = 0;
		}
		v = u + 1;
		if (nv <= v) {
			v = 0;
		}
		int w = v + 1;
		if (nv <= w) {
			w = 0;
		}

		const Vector2 &a = contour[indices[u]];
		const Vector2 &b = contour[indices[v]];
		const Vector2 &c = contour[indices[w]];

		const double threshold = relaxed ? -0.00001 : 0.00001;
		real_t corner = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
		if (threshold > corner) {
			continue;
		}

		bool blocked = false;
		for (int p = 0; p < nv; p++) {
			if (p == u || p == v || p == w) {
				continue;
			}
			const Vector2 &q = contour[indices[p]];
			// Cross products of q against the edges bc, ca and ab; all three are positive when q
			// lies inside the counter-clockwise triangle.
			real_t c1 = (c.x - b.x) * (q.y - b.y) - (c.y - b.y) * (q.x - b.x);
			real_t c2 = (a.x - c.x) * (q.y - c.y) - (a.y - c.y) * (q.x - c.x);
			real_t c3 = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
			if (relaxed ? (c1 > 0.0f && c2 > 0.0f && c3 > 0.0f) : (c1 >= 0.0f && c2 >= 0.0f && c3 >= 0.0f)) {
				blocked = true;
				break;
			}
		}
		if (blocked) {
			continue;
		}

		r_result.push_back(indices[u]);
		r_result.push_back(indices[v]);
		r_result.push_back(indices[w]);

		// Drop the clipped vertex; the next try starts at the one after it.
		for (int s = v, t = v + 1; t < nv; s++, t++) {
			indices[s] = indices[t];
		}
		nv--;
		budget = 2 * nv;
	}

	return true;
}
