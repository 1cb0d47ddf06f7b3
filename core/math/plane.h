#pragma once

// A plane: the points p with normal . p = d. The normal is not kept unit
// length except by normalize().
//
//     Plane ground(Vector3(0, 1, 0), 0);
//     Vector3 hit;
//     if (ground.intersects_segment(from, to, &hit)) { ... }

#include "core/math/vector3.h"

struct Plane {
	Vector3 normal;
	real_t d = 0;

	void set_normal(const Vector3 &p_normal) { normal = p_normal; }
	_FORCE_INLINE_ const Vector3 &get_normal() const { return normal; }

	// Divides normal and d by the normal's length; a zero normal gives the
	// zero plane.
	void normalize();
	Plane normalized() const;

	// The point of the plane nearest the origin.
	_FORCE_INLINE_ Vector3 center() const { return normal * d; }
	Vector3 get_any_point() const;
	Vector3 get_any_perpendicular_normal() const;

	_FORCE_INLINE_ bool is_point_over(const Vector3 &p_point) const { return (normal.dot(p_point) > d); }
	_FORCE_INLINE_ real_t distance_to(const Vector3 &p_point) const { return (normal.dot(p_point) - d); }
	_FORCE_INLINE_ bool has_point(const Vector3 &p_point, real_t _epsilon = (real_t)CMP_EPSILON) const {
		real_t dist = normal.dot(p_point) - d;
		dist = ABS(dist);
		return (dist <= _epsilon);
	}

	// The common point of this plane and two others; false when they do not
	// meet in one point. Without an out point only the test is made.
	bool intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result = nullptr) const;
	// The crossing of the ray, or false when parallel or behind from.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection) const;
	// The crossing within the segment; its ends count with a small margin.
	bool intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *p_intersection) const;

	_FORCE_INLINE_ Vector3 project(const Vector3 &p_point) const { return p_point - normal * distance_to(p_point); }

	Plane operator-() const { return Plane(-normal, -d); }
	bool is_equal_approx(const Plane &p_plane) const;

	// The normal's text, ", ", then d.
	operator String() const;

	_FORCE_INLINE_ bool operator==(const Plane &p_plane) const { return normal == p_plane.normal && d == p_plane.d; }
	_FORCE_INLINE_ bool operator!=(const Plane &p_plane) const { return normal != p_plane.normal || d != p_plane.d; }

	_FORCE_INLINE_ Plane() {}
	_FORCE_INLINE_ Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c),
			d(p_d) {}
	_FORCE_INLINE_ Plane(const Vector3 &p_normal, real_t p_d) :
			normal(p_normal),
			d(p_d) {}
	// Through a point with a normal.
	_FORCE_INLINE_ Plane(const Vector3 &p_point, const Vector3 &p_normal) :
			normal(p_normal),
			d(p_normal.dot(p_point)) {}
	// Through three points: normal = normalised((p1 - p3) x (p1 - p2)), the
	// zero plane when they are collinear.
	Plane(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3);
};
