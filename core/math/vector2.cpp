/*
 * Implements the longer 2D vector operations: angles, projection, interpolation, stepping and
 * rounding. The methods are const and return new values, so no call order matters. Rotation works
 * in polar form, and slerp() builds on it together with angle_to().
 */
#include "core/math/vector2.h"

#include "core/ustring.h"

bool Vector2::is_normalized() const {
	// Compares the squared length, which avoids a square root; 1 squared is still 1.
	return Math::is_equal_approx(length_squared(), 1.0f, (real_t)UNIT_EPSILON);
}

real_t Vector2::angle_to(const Vector2 &p_vector2) const {
	// Cross and dot share the factor of both lengths, so atan2 gives a signed angle without
	// normalising.
	return Math::atan2(cross(p_vector2), dot(p_vector2));
}

real_t Vector2::angle_to_point(const Vector2 &p_vector2) const {
	// The direction runs from p_vector2 to this vector: (3, 3) against (1, 1) gives atan2(2, 2),
	// an eighth of a turn.
	return Math::atan2(y - p_vector2.y, x - p_vector2.x);
}

Vector2 Vector2::posmod(real_t p_mod) const {
	return Vector2(Math::fposmod(x, p_mod), Math::fposmod(y, p_mod));
}

Vector2 Vector2::posmodv(const Vector2 &p_modv) const {
	return Vector2(Math::fposmod(x, p_modv.x), Math::fposmod(y, p_modv.y));
}

Vector2 Vector2::project(const Vector2 &p_b) const {
	// Dividing by the squared length lets p_b have any length except zero.
	return p_b * (dot(p_b) / p_b.length_squared());
}

Vector2 Vector2::clamped(real_t p_len) const {
	real_t l = length();
	Vector2 v = *this;
	if (l > 0 && p_len < l) {
		v /= l;
		v *= p_len;
	}
	return v;
}

Vector2 Vector2::slerp(const Vector2 &p_b, real_t p_t) const {
	real_t theta = angle_to(p_b);
	// Only the direction moves towards p_b; the length stays that of this vector.
	return rotated(theta * p_t);
}

Vector2 Vector2::cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const {
	Vector2 p0 = p_pre_a;
	Vector2 p1 = *this;
	Vector2 p2 = p_b;
	Vector2 p3 = p_post_b;

	real_t t = p_t;
	real_t t2 = t * t;
	real_t t3 = t2 * t;

	// A Catmull-Rom curve: t = 0 gives p1 and t = 1 gives p2, while the outer points only shape
	// the tangents.
	return 0.5f * ((p1 * 2.0f) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 + (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

Vector2 Vector2::move_toward(const Vector2 &p_to, real_t p_delta) const {
	Vector2 v = *this;
	Vector2 vd = p_to - v;
	real_t len = vd.length();
	// Returning p_to itself prevents overshooting and avoids dividing by a tiny length. From (0,
	// 0) to (10, 0) with delta 3 the result is (3, 0).
	return len <= p_delta || len < CMP_EPSILON ? p_to : v + vd / len * p_delta;
}

bool Vector2::is_equal_approx(const Vector2 &p_v) const {
	return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y);
}

Vector2 Vector2::rotated(real_t p_by) const {
	Vector2 v;
	v.x = Math::cos(angle() + p_by);
	v.y = Math::sin(angle() + p_by);
	// The cosine and sine form a unit vector, so the length is restored here; a zero vector stays
	// zero.
	v *= length();
	return v;
}

Vector2 Vector2::sign() const {
	// Zero counts as positive, so no component of the result is 0.
	return Vector2(x < 0 ? -1.0f : 1.0f, y < 0 ? -1.0f : 1.0f);
}

Vector2 Vector2::floor() const {
	return Vector2(Math::floor(x), Math::floor(y));
}

Vector2 Vector2::ceil() const {
	return Vector2(Math::ceil(x), Math::ceil(y));
}

Vector2 Vector2::round() const {
	return Vector2((real_t)Math::round((double)x), (real_t)Math::round((double)y));
}

Vector2 Vector2::snapped(const Vector2 &p_by) const {
	return Vector2((real_t)Math::snap_to_step(x, p_by.x), (real_t)Math::snap_to_step(y, p_by.y));
}

Vector2::operator String() const {
	return String::num(x) + ", " + String::num(y);
}
