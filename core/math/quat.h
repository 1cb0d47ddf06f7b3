#pragma once

// The rotation quaternion (x, y, z, w); the identity is (0, 0, 0, 1).
//
//     Quat q(Vector3(0, 1, 0), Math_PI / 2);
//     Vector3 v = q.xform(Vector3(1, 0, 0));
//     Quat mid = q.slerp(other, 0.5);

#include "core/math/vector3.h"

struct Quat {
	real_t x = 0;
	real_t y = 0;
	real_t z = 0;
	real_t w = 1;

	_FORCE_INLINE_ real_t length_squared() const { return dot(*this); }
	real_t length() const;
	void normalize();
	// Multiplied by 1 / length(); a zero quaternion gives NaN.
	Quat normalized() const;
	bool is_normalized() const;
	// The conjugate, which inverts a unit quaternion.
	Quat inverse() const;
	_FORCE_INLINE_ real_t dot(const Quat &p_q) const { return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w; }

	// Euler angles in the basis order, Y-X-Z.
	void set_euler(const Vector3 &p_euler);
	Vector3 get_euler() const;

	// Along the shorter arc (the target is negated when the dot product is
	// negative); linear when the two are nearly equal. Not normalised.
	Quat slerp(const Quat &p_to, real_t p_weight) const;
	// As slerp without the sign flip, so it may take the longer arc.
	Quat slerpni(const Quat &p_to, real_t p_weight) const;
	Quat cubic_slerp(const Quat &p_b, const Quat &p_pre_a, const Quat &p_post_b, real_t p_weight) const;

	// The axis is divided by its length; a zero axis gives (0, 0, 0, 0).
	void set_axis_angle(const Vector3 &p_axis, real_t p_angle);

	// Hamilton product: this * q applies q first.
	void operator*=(const Quat &p_q);
	Quat operator*(const Quat &p_q) const;

	// Rotates v; a non-unit quaternion also scales and skews.
	_FORCE_INLINE_ Vector3 xform(const Vector3 &v) const {
		Vector3 u(x, y, z);
		Vector3 uv = u.cross(v);
		return v + ((uv * w) + u.cross(uv)) * ((real_t)2);
	}

	_FORCE_INLINE_ void operator+=(const Quat &p_q) {
		x += p_q.x;
		y += p_q.y;
		z += p_q.z;
		w += p_q.w;
	}
	_FORCE_INLINE_ void operator-=(const Quat &p_q) {
		x -= p_q.x;
		y -= p_q.y;
		z -= p_q.z;
		w -= p_q.w;
	}
	_FORCE_INLINE_ void operator*=(real_t s) {
		x *= s;
		y *= s;
		z *= s;
		w *= s;
	}
	_FORCE_INLINE_ void operator/=(real_t s) { *this *= 1.0f / s; }
	_FORCE_INLINE_ Quat operator+(const Quat &q2) const { return Quat(x + q2.x, y + q2.y, z + q2.z, w + q2.w); }
	_FORCE_INLINE_ Quat operator-(const Quat &q2) const { return Quat(x - q2.x, y - q2.y, z - q2.z, w - q2.w); }
	_FORCE_INLINE_ Quat operator-() const { return Quat(-x, -y, -z, -w); }
	_FORCE_INLINE_ Quat operator*(real_t s) const { return Quat(x * s, y * s, z * s, w * s); }
	_FORCE_INLINE_ Quat operator/(real_t s) const { return *this * (1.0f / s); }

	_FORCE_INLINE_ bool operator==(const Quat &p_q) const { return x == p_q.x && y == p_q.y && z == p_q.z && w == p_q.w; }
	_FORCE_INLINE_ bool operator!=(const Quat &p_q) const { return !(*this == p_q); }
	bool is_equal_approx(const Quat &p_q) const;

	// "x, y, z, w".
	operator String() const;

	_FORCE_INLINE_ void set(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
		x = p_x;
		y = p_y;
		z = p_z;
		w = p_w;
	}

	_FORCE_INLINE_ Quat(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
	Quat(const Vector3 &p_axis, real_t p_angle) { set_axis_angle(p_axis, p_angle); }
	explicit Quat(const Vector3 &p_euler) { set_euler(p_euler); }
	// The shortest arc turning unit vector v0 onto unit vector v1.
	Quat(const Vector3 &p_v0, const Vector3 &p_v1);
	Quat() {}
};
