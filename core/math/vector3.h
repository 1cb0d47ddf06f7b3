#pragma once

// The 3D vector.
//
//     Vector3 n = a.cross(b).normalized();
//     real_t d = n.dot(p);
//     Vector3 r = v.rotated(Vector3(0, 1, 0), Math_PI / 2);

#include "core/math/math_funcs.h"

class String;
struct Basis;

struct Vector3 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	union {
		struct {
			real_t x;
			real_t y;
			real_t z;
		};
		real_t coord[3] = { 0, 0, 0 };
	};

	_FORCE_INLINE_ const real_t &operator[](int p_axis) const { return coord[p_axis]; }
	_FORCE_INLINE_ real_t &operator[](int p_axis) { return coord[p_axis]; }

	void set_axis(int p_axis, real_t p_value);
	real_t get_axis(int p_axis) const;

	// Index of the smallest and largest component; ties as the comparisons
	// fall: (1, 1, 1) gives 2 and 0.
	_FORCE_INLINE_ int min_axis() const { return x < y ? (x < z ? 0 : 2) : (y < z ? 1 : 2); }
	_FORCE_INLINE_ int max_axis() const { return x < y ? (y < z ? 2 : 1) : (x < z ? 2 : 0); }

	_FORCE_INLINE_ real_t length() const { return Math::sqrt(x * x + y * y + z * z); }
	_FORCE_INLINE_ real_t length_squared() const { return x * x + y * y + z * z; }

	// Divides by the length; a vector whose squared length is exactly 0
	// becomes (0, 0, 0).
	_FORCE_INLINE_ void normalize() {
		real_t lengthsq = length_squared();
		if (lengthsq == 0) {
			x = y = z = 0;
		} else {
			real_t length = Math::sqrt(lengthsq);
			x /= length;
			y /= length;
			z /= length;
		}
	}
	_FORCE_INLINE_ Vector3 normalized() const {
		Vector3 v = *this;
		v.normalize();
		return v;
	}
	// Squared length within 0.001 of 1.
	bool is_normalized() const;
	_FORCE_INLINE_ Vector3 inverse() const { return Vector3(1.0f / x, 1.0f / y, 1.0f / z); }

	_FORCE_INLINE_ void zero() { x = y = z = 0; }

	// Each component snapped to the matching step (a zero step keeps it).
	void snap(const Vector3 &p_val);
	Vector3 snapped(const Vector3 &p_val) const;

	// Through the rotation basis of axis and phi; the axis is used as given,
	// not normalised.
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Vector3 rotated(const Vector3 &p_axis, real_t p_phi) const;

	_FORCE_INLINE_ Vector3 linear_interpolate(const Vector3 &p_b, real_t p_t) const {
		return Vector3(x + (p_t * (p_b.x - x)), y + (p_t * (p_b.y - y)), z + (p_t * (p_b.z - z)));
	}
	// Rotates towards b about their common normal, keeping this length.
	Vector3 slerp(const Vector3 &p_b, real_t p_t) const;
	// Catmull-Rom through pre_a, this, b and post_b.
	Vector3 cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const;
	Vector3 move_toward(const Vector3 &p_to, real_t p_delta) const;

	_FORCE_INLINE_ Vector3 cross(const Vector3 &p_b) const {
		return Vector3((y * p_b.z) - (z * p_b.y), (z * p_b.x) - (x * p_b.z), (x * p_b.y) - (y * p_b.x));
	}
	_FORCE_INLINE_ real_t dot(const Vector3 &p_b) const { return x * p_b.x + y * p_b.y + z * p_b.z; }
	// The matrix of this times b transposed.
	Basis outer(const Vector3 &p_b) const;
	Basis to_diagonal_matrix() const;

	_FORCE_INLINE_ Vector3 abs() const { return Vector3(Math::abs(x), Math::abs(y), Math::abs(z)); }
	_FORCE_INLINE_ Vector3 floor() const { return Vector3(Math::floor(x), Math::floor(y), Math::floor(z)); }
	// -1 below zero, 1 otherwise (zero and NaN included).
	_FORCE_INLINE_ Vector3 sign() const { return Vector3(x < 0 ? -1.0f : 1.0f, y < 0 ? -1.0f : 1.0f, z < 0 ? -1.0f : 1.0f); }
	_FORCE_INLINE_ Vector3 ceil() const { return Vector3(Math::ceil(x), Math::ceil(y), Math::ceil(z)); }
	// Halves away from zero, in double precision.
	Vector3 round() const;

	_FORCE_INLINE_ real_t distance_to(const Vector3 &p_b) const { return (p_b - *this).length(); }
	_FORCE_INLINE_ real_t distance_squared_to(const Vector3 &p_b) const { return (p_b - *this).length_squared(); }

	Vector3 posmod(real_t p_mod) const;
	Vector3 posmodv(const Vector3 &p_modv) const;
	// Onto b; a zero b gives NaN components.
	Vector3 project(const Vector3 &p_b) const;

	_FORCE_INLINE_ real_t angle_to(const Vector3 &p_b) const { return Math::atan2(cross(p_b).length(), dot(p_b)); }
	_FORCE_INLINE_ Vector3 direction_to(const Vector3 &p_b) const {
		Vector3 ret(p_b.x - x, p_b.y - y, p_b.z - z);
		ret.normalize();
		return ret;
	}

	_FORCE_INLINE_ Vector3 slide(const Vector3 &p_normal) const { return *this - p_normal * this->dot(p_normal); }
	_FORCE_INLINE_ Vector3 bounce(const Vector3 &p_normal) const { return -reflect(p_normal); }
	_FORCE_INLINE_ Vector3 reflect(const Vector3 &p_normal) const { return p_normal * 2.0f * this->dot(p_normal) - *this; }

	// Approximate equality per component, tolerance from this vector.
	bool is_equal_approx(const Vector3 &p_v) const;

	// "x, y, z", each number in its shortest text.
	operator String() const;

	_FORCE_INLINE_ Vector3 &operator+=(const Vector3 &p_v) {
		x += p_v.x;
		y += p_v.y;
		z += p_v.z;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator+(const Vector3 &p_v) const { return Vector3(x + p_v.x, y + p_v.y, z + p_v.z); }
	_FORCE_INLINE_ Vector3 &operator-=(const Vector3 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
		z -= p_v.z;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator-(const Vector3 &p_v) const { return Vector3(x - p_v.x, y - p_v.y, z - p_v.z); }
	_FORCE_INLINE_ Vector3 &operator*=(const Vector3 &p_v) {
		x *= p_v.x;
		y *= p_v.y;
		z *= p_v.z;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator*(const Vector3 &p_v) const { return Vector3(x * p_v.x, y * p_v.y, z * p_v.z); }
	_FORCE_INLINE_ Vector3 &operator/=(const Vector3 &p_v) {
		x /= p_v.x;
		y /= p_v.y;
		z /= p_v.z;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator/(const Vector3 &p_v) const { return Vector3(x / p_v.x, y / p_v.y, z / p_v.z); }
	_FORCE_INLINE_ Vector3 &operator*=(real_t p_scalar) {
		x *= p_scalar;
		y *= p_scalar;
		z *= p_scalar;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator*(real_t p_scalar) const { return Vector3(x * p_scalar, y * p_scalar, z * p_scalar); }
	_FORCE_INLINE_ Vector3 &operator/=(real_t p_scalar) {
		x /= p_scalar;
		y /= p_scalar;
		z /= p_scalar;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator/(real_t p_scalar) const { return Vector3(x / p_scalar, y / p_scalar, z / p_scalar); }
	_FORCE_INLINE_ Vector3 operator-() const { return Vector3(-x, -y, -z); }

	_FORCE_INLINE_ bool operator==(const Vector3 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	_FORCE_INLINE_ bool operator!=(const Vector3 &p_v) const { return x != p_v.x || y != p_v.y || z != p_v.z; }
	// Ordered by x, then y, then z.
	_FORCE_INLINE_ bool operator<(const Vector3 &p_v) const {
		if (x == p_v.x) {
			if (y == p_v.y) {
				return z < p_v.z;
			}
			return y < p_v.y;
		}
		return x < p_v.x;
	}
	_FORCE_INLINE_ bool operator<=(const Vector3 &p_v) const {
		if (x == p_v.x) {
			if (y == p_v.y) {
				return z <= p_v.z;
			}
			return y < p_v.y;
		}
		return x < p_v.x;
	}
	_FORCE_INLINE_ bool operator>(const Vector3 &p_v) const { return p_v < *this; }
	_FORCE_INLINE_ bool operator>=(const Vector3 &p_v) const { return p_v <= *this; }

	_FORCE_INLINE_ Vector3(real_t p_x, real_t p_y, real_t p_z) :
			x(p_x), y(p_y), z(p_z) {}
	_FORCE_INLINE_ Vector3() {}
};

_FORCE_INLINE_ Vector3 operator*(float p_scalar, const Vector3 &p_vec) {
	return p_vec * p_scalar;
}

_FORCE_INLINE_ Vector3 operator*(double p_scalar, const Vector3 &p_vec) {
	return p_vec * (real_t)p_scalar;
}

_FORCE_INLINE_ Vector3 operator*(int64_t p_scalar, const Vector3 &p_vec) {
	return p_vec * (real_t)p_scalar;
}
