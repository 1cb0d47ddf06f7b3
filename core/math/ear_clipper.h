#pragma once

// Ear-clipping triangulation of a simple polygon given as its outline.
//
//     Vector<int> indices;
//     if (EarClipper::triangulate(outline, indices)) {
//         // three outline indices per triangle, each counter-clockwise
//     }

#include "core/math/vector2.h"
#include "core/vector.h"

class EarClipper {
public:
	// Shoelace area; positive for a counter-clockwise outline (y up).
	static real_t signed_area(const Vector<Vector2> &p_contour);

	// Appends three contour indices per triangle to r_result. A first pass
	// cuts only strictly convex ears with no other point on or in them; when
	// it stalls a relaxed pass accepts flat corners and points on edges.
	// False for fewer than three points or when no ear is left to cut;
	// triangles appended before that stay in r_result.
	static bool triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result);
};
