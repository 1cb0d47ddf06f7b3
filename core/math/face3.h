#pragma once

// A triangle of three vertices, in their stored order.
//
//     Face3 f(a, b, c);
//     Vector3 nearest = f.get_closest_point_to(p);

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/vector3.h"

struct Face3 {
	Vector3 vertex[3];

	// The plane through the three vertices (the zero plane when degenerate);
	// the vertex order decides which side the normal faces.
	_FORCE_INLINE_ Plane get_plane() const { return Plane(vertex[0], vertex[1], vertex[2]); }
	Vector3 get_median_point() const;
	real_t get_area() const;
	_FORCE_INLINE_ AABB get_aabb() const {
		AABB aabb(vertex[0], Vector3());
		aabb.expand_to(vertex[1]);
		aabb.expand_to(vertex[2]);
		return aabb;
	}

	// The point of the triangle (inside, on an edge or a vertex) nearest p.
	Vector3 get_closest_point_to(const Vector3 &p_point) const;

	bool operator==(const Face3 &p_face) const { return vertex[0] == p_face.vertex[0] && vertex[1] == p_face.vertex[1] && vertex[2] == p_face.vertex[2]; }
	bool operator!=(const Face3 &p_face) const { return !(*this == p_face); }

	Face3() {}
	Face3(const Vector3 &p_v1, const Vector3 &p_v2, const Vector3 &p_v3) {
		vertex[0] = p_v1;
		vertex[1] = p_v2;
		vertex[2] = p_v3;
	}
};
