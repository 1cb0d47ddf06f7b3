/*
 * Computes a triangle's centroid, its area and its nearest point to a given position, all straight
 * from the three stored vertices.
 */
#include "core/math/face3.h"

Vector3 Face3::get_median_point() const {
	return (vertex[0] + vertex[1] + vertex[2]) / 3.0f;
}

real_t Face3::get_area() const {
	// The cross product's length is the parallelogram's area, hence the half: perpendicular sides
	// of 3 and 4 give 6.
	return (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]).length() * 0.5f;
}

Vector3 Face3::get_closest_point_to(const Vector3 &p_point) const {
	// Minimises the distance over the triangle's (s, t) parameters, region by
	// region of the parameter plane.
	Vector3 edge0 = vertex[1] - vertex[0];
	Vector3 edge1 = vertex[2] - vertex[0];
	Vector3 v0 = vertex[0] - p_point;

	real_t a = edge0.dot(edge0);
	real_t b = edge0.dot(edge1);
	real_t c = edge1.dot(edge1);
	real_t d = edge0.dot(v0);
	real_t e = edge1.dot(v0);

	real_t det = a * c - b * b;
	// Here s and t are still scaled by det, so the region tests compare against 0 and det, and
	// only the interior case has to divide by it.
	real_t s = b * e - c * d;
	real_t t = b * d - a * e;

	if (s + t < det) {
		if (s < 0.0f) {
			if (t < 0.0f) {
				if (d < 0.0f) {
					s = CLAMP(-d / a, 0.0f, 1.0f);
					t = 0.0f;
				} else {
					s = 0.0f;
					t = CLAMP(-e / c, 0.0f, 1.0f);
				}
			} else {
				s = 0.0f;
				t = CLAMP(-e / c, 0.0f, 1.0f);
			}
		} else if (t < 0.0f) {
			s = CLAMP(-d / a, 0.0f, 1.0f);
			t = 0.0f;
		} else {
			real_t inv_det = 1.0f / det;
			s *= inv_det;
			t *= inv_det;
		}
	} else {
		if (s < 0.0f) {
			// This corner region borders two edges; the comparison picks the slanted edge, where s
			// + t = 1, or the edge where s = 0.
			if (c + e > b + d) {
				real_t numer = c + e - b - d;
				real_t denom = a - 2 * b + c;
				s = CLAMP(numer / denom, 0.0f, 1.0f);
				t = 1 - s;
			} else {
				t = CLAMP(-e / c, 0.0f, 1.0f);
				s = 0.0f;
			}
		} else if (t < 0.0f) {
			if (a + d > b + e) {
				real_t numer = c + e - b - d;
				real_t denom = a - 2 * b + c;
				s = CLAMP(numer / denom, 0.0f, 1.0f);
				t = 1 - s;
			} else {
				s = CLAMP(-d / a, 0.0f, 1.0f);
				t = 0.0f;
			}
		} else {
			// With vertices (0,0,0), (1,0,0), (0,1,0) and point (2,2,0), numer is 1 and denom 2,
			// giving s = t = 0.5.
			real_t numer = c + e - b - d;
			real_t denom = a - 2 * b + c;
			s = CLAMP(numer / denom, 0.0f, 1.0f);
			t = 1.0f - s;
		}
	}

	return vertex[0] + s * edge0 + t * edge1;
}
