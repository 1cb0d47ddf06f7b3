#pragma once

// The 2D affine transform: three columns, the x axis, the y axis and the
// origin. xform(p) = x axis * p.x + y axis * p.y + origin.
//
//     Transform2D t(Math_PI / 2, Vector2(10, 0));
//     Vector2 world = t.xform(local);
//     Transform2D both = parent * t; // t applied first

#include "core/math/rect2.h"

struct Transform2D {
	// elements[0] is the x axis, elements[1] the y axis, elements[2] the
	// origin.
	Vector2 elements[3];

	// Row r of the 2x2 part dotted with v.
	_FORCE_INLINE_ real_t tdotx(const Vector2 &v) const { return elements[0][0] * v.x + elements[1][0] * v.y; }
	_FORCE_INLINE_ real_t tdoty(const Vector2 &v) const { return elements[0][1] * v.x + elements[1][1] * v.y; }

	const Vector2 &operator[](int p_idx) const { return elements[p_idx]; }
	Vector2 &operator[](int p_idx) { return elements[p_idx]; }

	_FORCE_INLINE_ Vector2 get_axis(int p_axis) const { return elements[p_axis]; }
	_FORCE_INLINE_ void set_axis(int p_axis, const Vector2 &p_vec) { elements[p_axis] = p_vec; }

	// Inverse of an orthonormal transform: the 2x2 part transposed.
	void invert();
	Transform2D inverse() const;

	// General inverse through the determinant, which is not tested: a
	// singular transform gives infinite or NaN components.
	void affine_invert();
	Transform2D affine_inverse() const;

	// Replaces the rotation and keeps the scale get_scale() reports.
	void set_rotation(real_t p_rot);
	real_t get_rotation() const;
	void set_rotation_and_scale(real_t p_rot, const Size2 &p_scale);
	void rotate(real_t p_phi);

	// Multiplies the three columns component-wise (a scale in the parent frame).
	void scale(const Size2 &p_scale);
	// Multiplies the two axes component-wise, leaving the origin.
	void scale_basis(const Size2 &p_scale);
	// Moves the origin along the transform's own axes.
	void translate(real_t p_tx, real_t p_ty);
	void translate(const Vector2 &p_translation);

	real_t basis_determinant() const;

	// (length of the x axis, s * length of the y axis), s = -1 for a negative
	// determinant and +1 otherwise.
	Size2 get_scale() const;

	_FORCE_INLINE_ const Vector2 &get_origin() const { return elements[2]; }
	_FORCE_INLINE_ void set_origin(const Vector2 &p_origin) { elements[2] = p_origin; }

	Transform2D scaled(const Size2 &p_scale) const;
	Transform2D basis_scaled(const Size2 &p_scale) const;
	Transform2D translated(const Vector2 &p_offset) const;
	Transform2D rotated(real_t p_phi) const;
	Transform2D untranslated() const;

	// Gram-Schmidt of the two axes; the origin stays.
	void orthonormalize();
	Transform2D orthonormalized() const;
	bool is_equal_approx(const Transform2D &p_transform) const;

	bool operator==(const Transform2D &p_transform) const;
	bool operator!=(const Transform2D &p_transform) const;

	// this = this * p: p is applied first.
	void operator*=(const Transform2D &p_transform);
	Transform2D operator*(const Transform2D &p_transform) const;

	// Rotation by angle, scale and origin interpolated separately.
	Transform2D interpolate_with(const Transform2D &p_transform, real_t p_c) const;

	_FORCE_INLINE_ Vector2 basis_xform(const Vector2 &p_vec) const {
		return Vector2(tdotx(p_vec), tdoty(p_vec));
	}
	// The transposed 2x2 part applied: the inverse only for orthonormal axes.
	_FORCE_INLINE_ Vector2 basis_xform_inv(const Vector2 &p_vec) const {
		return Vector2(elements[0].dot(p_vec), elements[1].dot(p_vec));
	}
	_FORCE_INLINE_ Vector2 xform(const Vector2 &p_vec) const {
		return Vector2(tdotx(p_vec), tdoty(p_vec)) + elements[2];
	}
	_FORCE_INLINE_ Vector2 xform_inv(const Vector2 &p_vec) const {
		Vector2 v = p_vec - elements[2];
		return Vector2(elements[0].dot(v), elements[1].dot(v));
	}
	// The smallest rectangle holding the four placed corners.
	Rect2 xform(const Rect2 &p_rect) const;
	Rect2 xform_inv(const Rect2 &p_rect) const;

	Transform2D(real_t xx, real_t xy, real_t yx, real_t yy, real_t ox, real_t oy) {
		elements[0][0] = xx;
		elements[0][1] = xy;
		elements[1][0] = yx;
		elements[1][1] = yy;
		elements[2][0] = ox;
		elements[2][1] = oy;
	}
	// x axis (cos, sin), y axis (-sin, cos).
	Transform2D(real_t p_rot, const Vector2 &p_pos);
	Transform2D() {
		elements[0][0] = 1.0;
		elements[1][1] = 1.0;
	}
};
