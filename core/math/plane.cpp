/*
 * Normalises planes, builds them from three points and intersects them with other planes, rays and
 * segments. The intersection tests first compute a denominator and answer false when it is nearly
 * zero, before anything is divided by it.
 */
#include "core/math/plane.h"

#include "core/ustring.h"

void Plane::normalize() {
	real_t l = normal.length();
	if (l == 0) {
		*this = Plane(0, 0, 0, 0);
		return;
	}
	// Scaling both by one factor keeps the same set of points: normal (0, 2, 0) with d 4 becomes
	// (0, 1, 0) with d 2.
	normal /= l;
	d /= l;
}

Plane Plane::normalized() const {
	Plane p = *this;
	p.normalize();
	return p;
}

Vector3 Plane::get_any_point() const {
	return get_normal() * d;
}

Vector3 Plane::get_any_perpendicular_normal() const {
	static const Vector3 p1 = Vector3(1, 0, 0);
	static const Vector3 p2 = Vector3(0, 1, 0);
	Vector3 p;

	if (ABS(normal.dot(p1)) > 0.99f) {
		// Too close to the x axis: use y instead.
		p = p2;
	} else {
		p = p1;
	}

	// Takes away the part of the axis along the normal, which leaves a perpendicular vector only
	// if the normal has unit length.
	p -= normal * normal.dot(p);
	p.normalize();
	return p;
}

bool Plane::intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result) const {
	const Plane &p_plane0 = *this;
	Vector3 normal0 = p_plane0.normal;
	Vector3 normal1 = p_plane1.normal;
	Vector3 normal2 = p_plane2.normal;

	real_t denom = normal0.cross(normal1).dot(normal2);

	if ((double)Math::abs(denom) < CMP_EPSILON) {
		return false;
	}

	if (r_result) {
		*r_result = ((normal1.cross(normal2) * p_plane0.d) +
							(normal2.cross(normal0) * p_plane1.d) +
							(normal0.cross(normal1) * p_plane2.d)) /
					denom;
	}
	return true;
}

bool Plane::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection) const {
	Vector3 segment = p_dir;
	real_t den = normal.dot(segment);

	if ((double)Math::abs(den) < CMP_EPSILON) {
		return false;
	}

	// Negative when the plane lies ahead: from height 5 straight down to height 0, den is -1 and
	// dist is -5, negated below to 5.
	real_t dist = (normal.dot(p_from) - d) / den;

	if ((double)dist > CMP_EPSILON) {
		// The crossing lies behind the ray's start.
		return false;
	}

	dist = -dist;
	*p_intersection = p_from + segment * dist;
	return true;
}

bool Plane::intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *p_intersection) const {
	// Runs from end to begin, so dist is 0 at p_begin and 1 at p_end.
	Vector3 segment = p_begin - p_end;
	real_t den = normal.dot(segment);

	if ((double)Math::abs(den) < CMP_EPSILON) {
		return false;
	}

	real_t dist = (normal.dot(p_begin) - d) / den;

	if ((double)dist < -CMP_EPSILON || (double)dist > (1.0 + CMP_EPSILON)) {
		return false;
	}

	dist = -dist;
	*p_intersection = p_begin + segment * dist;
	return true;
}

bool Plane::is_equal_approx(const Plane &p_plane) const {
	return normal.is_equal_approx(p_plane.normal) && Math::is_equal_approx(d, p_plane.d);
}

Plane::Plane(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3) {
	// The points run clockwise seen from the side the normal faces: (0, 0, 0), (1, 0, 0), (0, 1,
	// 0) give (0, 0, -1).
	normal = (p_point1 - p_point3).cross(p_point1 - p_point2);
	normal.normalize();
	d = normal.dot(p_point1);
}

Plane::operator String() const {
	return String(normal) + ", " + String::num(d);
}
