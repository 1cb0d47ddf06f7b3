#pragma once

// The 2D vector (also the 2D point and size) and the integer point.
//
//     Vector2 dir = (target - position).normalized();
//     position += dir * speed * delta;
//     Point2i cell(3, 4);

#include "core/math/math_funcs.h"

class String;

struct Vector2 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	union {
		real_t x = 0;
		real_t width;
	};
	union {
		real_t y = 0;
		real_t height;
	};

	_FORCE_INLINE_ real_t &operator[](int p_idx) { return p_idx ? y : x; }
	_FORCE_INLINE_ const real_t &operator[](int p_idx) const { return p_idx ? y : x; }

	// Divides by the length; a vector whose squared length is exactly 0 is
	// left as it is.
	_FORCE_INLINE_ void normalize() {
		real_t l = x * x + y * y;
		if (l != 0) {
			l = Math::sqrt(l);
			x /= l;
			y /= l;
		}
	}
	_FORCE_INLINE_ Vector2 normalized() const {
		Vector2 v = *this;
		v.normalize();
		return v;
	}
	// Squared length within 0.001 of 1.
	bool is_normalized() const;

	_FORCE_INLINE_ real_t length() const { return Math::sqrt(x * x + y * y); }
	_FORCE_INLINE_ real_t length_squared() const { return x * x + y * y; }

	_FORCE_INLINE_ real_t distance_to(const Vector2 &p_vector2) const { return Math::sqrt((x - p_vector2.x) * (x - p_vector2.x) + (y - p_vector2.y) * (y - p_vector2.y)); }
	_FORCE_INLINE_ real_t distance_squared_to(const Vector2 &p_vector2) const { return (x - p_vector2.x) * (x - p_vector2.x) + (y - p_vector2.y) * (y - p_vector2.y); }
	real_t angle_to(const Vector2 &p_vector2) const;
	real_t angle_to_point(const Vector2 &p_vector2) const;
	_FORCE_INLINE_ Vector2 direction_to(const Vector2 &p_b) const {
		Vector2 ret(p_b.x - x, p_b.y - y);
		ret.normalize();
		return ret;
	}

	_FORCE_INLINE_ real_t dot(const Vector2 &p_other) const { return x * p_other.x + y * p_other.y; }
	_FORCE_INLINE_ real_t cross(const Vector2 &p_other) const { return x * p_other.y - y * p_other.x; }

	Vector2 posmod(real_t p_mod) const;
	Vector2 posmodv(const Vector2 &p_modv) const;
	// Onto b; a zero b gives NaN components.
	Vector2 project(const Vector2 &p_b) const;
	// Scaled down to the given length when longer.
	Vector2 clamped(real_t p_len) const;

	_FORCE_INLINE_ Vector2 linear_interpolate(const Vector2 &p_b, real_t p_t) const { return Vector2(x + (p_t * (p_b.x - x)), y + (p_t * (p_b.y - y))); }
	// Rotates towards b by t of the angle between them, keeping this length.
	Vector2 slerp(const Vector2 &p_b, real_t p_t) const;
	// Catmull-Rom through pre_a, this, b and post_b.
	Vector2 cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const;
	Vector2 move_toward(const Vector2 &p_to, real_t p_delta) const;

	_FORCE_INLINE_ Vector2 slide(const Vector2 &p_normal) const { return *this - p_normal * this->dot(p_normal); }
	_FORCE_INLINE_ Vector2 bounce(const Vector2 &p_normal) const { return -reflect(p_normal); }
	_FORCE_INLINE_ Vector2 reflect(const Vector2 &p_normal) const { return p_normal * 2.0f * this->dot(p_normal) - *this; }

	// Approximate equality per component, tolerance from this vector.
	bool is_equal_approx(const Vector2 &p_v) const;

	_FORCE_INLINE_ Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	_FORCE_INLINE_ void operator+=(const Vector2 &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	_FORCE_INLINE_ Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	_FORCE_INLINE_ void operator-=(const Vector2 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	_FORCE_INLINE_ Vector2 operator*(const Vector2 &p_v) const { return Vector2(x * p_v.x, y * p_v.y); }
	_FORCE_INLINE_ Vector2 operator*(real_t p_rvalue) const { return Vector2(x * p_rvalue, y * p_rvalue); }
	_FORCE_INLINE_ void operator*=(real_t p_rvalue) {
		x *= p_rvalue;
		y *= p_rvalue;
	}
	_FORCE_INLINE_ void operator*=(const Vector2 &p_v) {
		x *= p_v.x;
		y *= p_v.y;
	}
	_FORCE_INLINE_ Vector2 operator/(const Vector2 &p_v) const { return Vector2(x / p_v.x, y / p_v.y); }
	_FORCE_INLINE_ Vector2 operator/(real_t p_rvalue) const { return Vector2(x / p_rvalue, y / p_rvalue); }
	_FORCE_INLINE_ void operator/=(real_t p_rvalue) {
		x /= p_rvalue;
		y /= p_rvalue;
	}
	_FORCE_INLINE_ void operator/=(const Vector2 &p_v) {
		x /= p_v.x;
		y /= p_v.y;
	}
	_FORCE_INLINE_ Vector2 operator-() const { return Vector2(-x, -y); }

	_FORCE_INLINE_ bool operator==(const Vector2 &p_v) const { return x == p_v.x && y == p_v.y; }
	_FORCE_INLINE_ bool operator!=(const Vector2 &p_v) const { return x != p_v.x || y != p_v.y; }
	// Ordered by x, then y.
	_FORCE_INLINE_ bool operator<(const Vector2 &p_v) const { return x == p_v.x ? (y < p_v.y) : (x < p_v.x); }
	_FORCE_INLINE_ bool operator>(const Vector2 &p_v) const { return x == p_v.x ? (y > p_v.y) : (x > p_v.x); }
	_FORCE_INLINE_ bool operator<=(const Vector2 &p_v) const { return x == p_v.x ? (y <= p_v.y) : (x < p_v.x); }
	_FORCE_INLINE_ bool operator>=(const Vector2 &p_v) const { return x == p_v.x ? (y >= p_v.y) : (x > p_v.x); }

	_FORCE_INLINE_ real_t angle() const { return Math::atan2(y, x); }
	_FORCE_INLINE_ real_t aspect() const { return width / height; }

	// The absolute value of each component (sign bit cleared).
	_FORCE_INLINE_ Vector2 abs() const { return Vector2(Math::abs(x), Math::abs(y)); }
	Vector2 rotated(real_t p_by) const;
	// A quarter turn clockwise: (y, -x).
	_FORCE_INLINE_ Vector2 tangent() const { return Vector2(y, -x); }
	// -1 below zero, 1 otherwise (zero and NaN included).
	Vector2 sign() const;

	Vector2 floor() const;
	Vector2 ceil() const;
	// Halves away from zero, in double precision.
	Vector2 round() const;
	Vector2 snapped(const Vector2 &p_by) const;

	// "x, y", each number in its shortest text.
	operator String() const;

	_FORCE_INLINE_ Vector2(real_t p_x, real_t p_y) :
			x(p_x), y(p_y) {}
	_FORCE_INLINE_ Vector2() {}
};

_FORCE_INLINE_ Vector2 operator*(float p_scalar, const Vector2 &p_vec) {
	return p_vec * p_scalar;
}

_FORCE_INLINE_ Vector2 operator*(double p_scalar, const Vector2 &p_vec) {
	return p_vec * (real_t)p_scalar;
}

_FORCE_INLINE_ Vector2 operator*(int64_t p_scalar, const Vector2 &p_vec) {
	return p_vec * (real_t)p_scalar;
}

typedef Vector2 Size2;
typedef Vector2 Point2;

// Two signed 32-bit integers; arithmetic wraps around like the hardware.
struct Point2i {
	union {
		int32_t x = 0;
		int32_t width;
	};
	union {
		int32_t y = 0;
		int32_t height;
	};

	_FORCE_INLINE_ int32_t &operator[](int p_idx) { return p_idx ? y : x; }
	_FORCE_INLINE_ const int32_t &operator[](int p_idx) const { return p_idx ? y : x; }

	_FORCE_INLINE_ Point2i operator+(const Point2i &p_v) const { return Point2i((int32_t)((uint32_t)x + (uint32_t)p_v.x), (int32_t)((uint32_t)y + (uint32_t)p_v.y)); }
	_FORCE_INLINE_ void operator+=(const Point2i &p_v) { *this = *this + p_v; }
	_FORCE_INLINE_ Point2i operator-(const Point2i &p_v) const { return Point2i((int32_t)((uint32_t)x - (uint32_t)p_v.x), (int32_t)((uint32_t)y - (uint32_t)p_v.y)); }
	_FORCE_INLINE_ void operator-=(const Point2i &p_v) { *this = *this - p_v; }
	_FORCE_INLINE_ Point2i operator*(const Point2i &p_v) const { return Point2i((int32_t)((uint32_t)x * (uint32_t)p_v.x), (int32_t)((uint32_t)y * (uint32_t)p_v.y)); }
	_FORCE_INLINE_ Point2i operator*(int32_t p_rvalue) const { return *this * Point2i(p_rvalue, p_rvalue); }
	_FORCE_INLINE_ Point2i operator-() const { return Point2i(0, 0) - *this; }

	_FORCE_INLINE_ bool operator==(const Point2i &p_v) const { return x == p_v.x && y == p_v.y; }
	_FORCE_INLINE_ bool operator!=(const Point2i &p_v) const { return x != p_v.x || y != p_v.y; }
	// Ordered by x, then y.
	_FORCE_INLINE_ bool operator<(const Point2i &p_v) const { return x == p_v.x ? (y < p_v.y) : (x < p_v.x); }
	_FORCE_INLINE_ bool operator>(const Point2i &p_v) const { return x == p_v.x ? (y > p_v.y) : (x > p_v.x); }

	_FORCE_INLINE_ operator Vector2() const { return Vector2((real_t)x, (real_t)y); }

	// Truncates each component toward zero.
	_FORCE_INLINE_ explicit Point2i(const Vector2 &p_vec) :
			x((int32_t)p_vec.x), y((int32_t)p_vec.y) {}
	_FORCE_INLINE_ Point2i(int32_t p_x, int32_t p_y) :
			x(p_x), y(p_y) {}
	_FORCE_INLINE_ Point2i() {}
};

typedef Point2i Vector2i;
typedef Point2i Size2i;
