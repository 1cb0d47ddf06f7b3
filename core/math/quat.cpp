/*
 * Builds, combines and interpolates rotations held as four numbers. Euler angles, an axis with an
 * angle, or a pair of vectors are turned into components through half angles, and the way back to
 * Euler angles goes through a Basis. The interpolators weight two quaternions by sines of the
 * angle between them, and cubic_slerp is put together from the other two. They expect unit inputs
 * and do not normalise the result.
 */
#include "core/math/quat.h"

#include "core/math/basis.h"
#include "core/ustring.h"

real_t Quat::length() const {
	return Math::sqrt(length_squared());
}

void Quat::normalize() {
	*this /= length();
}

Quat Quat::normalized() const {
	return *this / length();
}

bool Quat::is_normalized() const {
	return Math::is_equal_approx(length_squared(), 1.0f, (real_t)UNIT_EPSILON);
}

Quat Quat::inverse() const {
	return Quat(-x, -y, -z, w);
}

// The product of the Y, X and Z turns, written out, with a1 for y, a2 for x and a3 for z. For (0,
// PI, 0), half_a1 is PI/2 and the result is (0, 1, 0, 0).
void Quat::set_euler(const Vector3 &p_euler) {
	real_t half_a1 = p_euler.y * 0.5f;
	real_t half_a2 = p_euler.x * 0.5f;
	real_t half_a3 = p_euler.z * 0.5f;

	real_t cos_a1 = Math::cos(half_a1);
	real_t sin_a1 = Math::sin(half_a1);
	real_t cos_a2 = Math::cos(half_a2);
	real_t sin_a2 = Math::sin(half_a2);
	real_t cos_a3 = Math::cos(half_a3);
	real_t sin_a3 = Math::sin(half_a3);

	set(sin_a1 * cos_a2 * sin_a3 + cos_a1 * sin_a2 * cos_a3,
			sin_a1 * cos_a2 * cos_a3 - cos_a1 * sin_a2 * sin_a3,
			-sin_a1 * sin_a2 * cos_a3 + cos_a1 * cos_a2 * sin_a3,
			sin_a1 * sin_a2 * sin_a3 + cos_a1 * cos_a2 * cos_a3);
}

Vector3 Quat::get_euler() const {
	Basis m(*this);
	return m.get_euler();
}

Quat Quat::slerp(const Quat &p_to, real_t p_weight) const {
	Quat to1;
	real_t omega, cosom, sinom, scale0, scale1;

	cosom = dot(p_to);
	if (cosom < 0.0f) {
		cosom = -cosom;
		to1 = -p_to;
	} else {
		to1 = p_to;
	}

	// A dot product rounded slightly above 1 also fails this test, so acos is not given a value
	// outside its domain here.
	if ((1.0 - cosom) > CMP_EPSILON) {
		omega = Math::acos(cosom);
		sinom = Math::sin(omega);
		scale0 = (real_t)(Math::sin((1.0 - p_weight) * omega) / sinom);
		scale1 = Math::sin(p_weight * omega) / sinom;
	} else {
		// Nearly equal: linear weights avoid dividing by a tiny sine.
		scale0 = 1.0f - p_weight;
		scale1 = p_weight;
	}

	return Quat(scale0 * x + scale1 * to1.x,
			scale0 * y + scale1 * to1.y,
			scale0 * z + scale1 * to1.z,
			scale0 * w + scale1 * to1.w);
}

Quat Quat::slerpni(const Quat &p_to, real_t p_weight) const {
	const Quat &from = *this;

	real_t dot = from.dot(p_to);

	// Near 1 or -1 the sine below approaches zero and its reciprocal blows up, so the start is
	// returned whatever the weight.
	if ((double)Math::abs(dot) > 0.9999) {
		return from;
	}

	real_t theta = Math::acos(dot);
	real_t sin_t = 1.0f / Math::sin(theta);
	real_t new_factor = Math::sin(p_weight * theta) * sin_t;
	real_t inv_factor = (real_t)(Math::sin((1.0 - p_weight) * theta) * sin_t);

	return Quat(inv_factor * from.x + new_factor * p_to.x,
			inv_factor * from.y + new_factor * p_to.y,
			inv_factor * from.z + new_factor * p_to.z,
			inv_factor * from.w + new_factor * p_to.w);
}

Quat Quat::cubic_slerp(const Quat &p_b, const Quat &p_pre_a, const Quat &p_post_b, real_t p_weight) const {
	// The pull towards the outer curve is 0 at both ends and peaks at 0.5 for weight 0.5, so the
	// curve still meets its end points.
	real_t t2 = (real_t)((1.0 - p_weight) * p_weight * 2);
	Quat sp = slerp(p_b, p_weight);
	Quat sq = p_pre_a.slerpni(p_post_b, p_weight);
	return sp.slerpni(sq, t2);
}

void Quat::set_axis_angle(const Vector3 &p_axis, real_t p_angle) {
	real_t d = p_axis.length();
	if (d == 0) {
		set(0, 0, 0, 0);
	} else {
		double half = p_angle * 0.5;
		real_t sin_angle = (real_t)::sin(half);
		real_t cos_angle = (real_t)::cos(half);
		// Dividing by d here normalises the axis: (0, 2, 0) with angle PI gives s = 0.5 and y = 1.
		real_t s = sin_angle / d;
		set(p_axis.x * s, p_axis.y * s, p_axis.z * s, cos_angle);
	}
}

void Quat::operator*=(const Quat &p_q) {
	set(w * p_q.x + x * p_q.w + y * p_q.z - z * p_q.y,
			w * p_q.y + y * p_q.w + z * p_q.x - x * p_q.z,
			w * p_q.z + z * p_q.w + x * p_q.y - y * p_q.x,
			w * p_q.w - x * p_q.x - y * p_q.y - z * p_q.z);
}

Quat Quat::operator*(const Quat &p_q) const {
	Quat r = *this;
	r *= p_q;
	return r;
}

bool Quat::is_equal_approx(const Quat &p_q) const {
	return Math::is_equal_approx(x, p_q.x) && Math::is_equal_approx(y, p_q.y) && Math::is_equal_approx(z, p_q.z) && Math::is_equal_approx(w, p_q.w);
}

Quat::Quat(const Vector3 &p_v0, const Vector3 &p_v1) {
	Vector3 c = p_v0.cross(p_v1);
	real_t d = p_v0.dot(p_v1);

	if ((double)d < -1.0 + CMP_EPSILON) {
		// Opposite vectors: any perpendicular axis serves; y is the fixed one.
		x = 0;
		y = 1;
		z = 0;
		w = 0;
	} else {
		// With unit inputs s is twice the cosine of the half angle, so c / s has the half angle's
		// sine as its length. Perpendicular vectors give d = 0, s = 1.414 and w = 0.707.
		real_t s = (real_t)::sqrt((1.0 + d) * 2.0);
		x = c.x / s;
		y = c.y / s;
		z = c.z / s;
		w = s * 0.5f;
	}
}

Quat::operator String() const {
	return String::num(x) + ", " + String::num(y) + ", " + String::num(z) + ", " + String::num(w);
}
