/*
 * Implements the vector operations that need more than one inline expression. The in-place forms,
 * snap and rotate, do the work, and their const counterparts apply them to a copy. Rotation goes
 * through a Basis, and slerp builds on it. The header only forward-declares Basis, so code that
 * creates one belongs here.
 */
#include "core/math/vector3.h"

#include "core/math/basis.h"
#include "core/ustring.h"

void Vector3::set_axis(int p_axis, real_t p_value) {
	coord[p_axis] = p_value;
}

real_t Vector3::get_axis(int p_axis) const {
	return operator[](p_axis);
}

bool Vector3::is_normalized() const {
	// Comparing the squared length avoids a square root: length 1.0004 squares to about 1.0008 and
	// passes, 1.001 squares to about 1.002 and fails.
	return Math::is_equal_approx(length_squared(), 1.0f, (real_t)UNIT_EPSILON);
}

void Vector3::snap(const Vector3 &p_val) {
	x = (real_t)Math::snap_to_step(x, p_val.x);
	y = (real_t)Math::snap_to_step(y, p_val.y);
	z = (real_t)Math::snap_to_step(z, p_val.z);
}

Vector3 Vector3::snapped(const Vector3 &p_val) const {
	Vector3 v = *this;
	v.snap(p_val);
	return v;
}

void Vector3::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = Basis(p_axis, p_phi).xform(*this);
}

Vector3 Vector3::rotated(const Vector3 &p_axis, real_t p_phi) const {
	Vector3 r = *this;
	r.rotate(p_axis, p_phi);
	return r;
}

Vector3 Vector3::slerp(const Vector3 &p_b, real_t p_t) const {
	// From (1, 0, 0) to (0, 1, 0) with t 0.5, theta is a quarter turn about (0, 0, 1), so the
	// result is about (0.707, 0.707, 0).
	real_t theta = angle_to(p_b);
	return rotated(cross(p_b).normalized(), theta * p_t);
}

Vector3 Vector3::cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const {
	Vector3 p0 = p_pre_a;
	Vector3 p1 = *this;
	Vector3 p2 = p_b;
	Vector3 p3 = p_post_b;

	real_t t = p_t;
	real_t t2 = t * t;
	real_t t3 = t2 * t;

	// At t 0 this reduces to p1 and at t 1 to p2; p0 and p3 only shape the slopes there, (p2 - p0)
	// / 2 and (p3 - p1) / 2.
	return 0.5f * ((p1 * 2.0f) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 + (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

Vector3 Vector3::move_toward(const Vector3 &p_to, real_t p_delta) const {
	Vector3 v = *this;
	Vector3 vd = p_to - v;
	real_t len = vd.length();
	// Returning the target when it is within reach prevents overshoot, and the epsilon test keeps
	// a near-zero length out of the division.
	return len <= p_delta || len < CMP_EPSILON ? p_to : v + vd / len * p_delta;
}

Basis Vector3::outer(const Vector3 &p_b) const {
	Vector3 row0(x * p_b.x, x * p_b.y, x * p_b.z);
	Vector3 row1(y * p_b.x, y * p_b.y, y * p_b.z);
	Vector3 row2(z * p_b.x, z * p_b.y, z * p_b.z);
	return Basis(row0, row1, row2);
}

Basis Vector3::to_diagonal_matrix() const {
	return Basis(x, 0, 0,
			0, y, 0,
			0, 0, z);
}

Vector3 Vector3::round() const {
	return Vector3((real_t)Math::round((double)x), (real_t)Math::round((double)y), (real_t)Math::round((double)z));
}

Vector3 Vector3::posmod(real_t p_mod) const {
	return Vector3(Math::fposmod(x, p_mod), Math::fposmod(y, p_mod), Math::fposmod(z, p_mod));
}

Vector3 Vector3::posmodv(const Vector3 &p_modv) const {
	return Vector3(Math::fposmod(x, p_modv.x), Math::fposmod(y, p_modv.y), Math::fposmod(z, p_modv.z));
}

Vector3 Vector3::project(const Vector3 &p_b) const {
	// Dividing by the squared length means b need not be normalized: (3, 4, 0) onto (2, 0, 0)
	// scales b by 6 / 4 and gives (3, 0, 0).
	return p_b * (dot(p_b) / p_b.length_squared());
}

bool Vector3::is_equal_approx(const Vector3 &p_v) const {
	return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y) && Math::is_equal_approx(z, p_v.z);
}

Vector3::operator String() const {
	return String::num(x) + ", " + String::num(y) + ", " + String::num(z);
}
