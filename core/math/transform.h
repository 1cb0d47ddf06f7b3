#pragma once

// The 3D affine transform: a basis and an origin.
// xform(p) = basis.xform(p) + origin.
//
//     Transform t;
//     t.set_look_at(eye, target, Vector3(0, 1, 0));
//     Vector3 world = t.xform(local);
//     Transform both = parent * t; // t applied first

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"

struct Transform {
	Basis basis;
	Vector3 origin;

	// Inverse of an orthonormal transform: the basis transposed.
	void invert();
	Transform inverse() const;

	// General inverse; the determinant is not tested.
	void affine_invert();
	Transform affine_inverse() const;

	// Rotation in the parent frame, origin included; the axis is used as given.
	Transform rotated(const Vector3 &p_axis, real_t p_phi) const;
	void rotate(const Vector3 &p_axis, real_t p_phi);
	void rotate_basis(const Vector3 &p_axis, real_t p_phi);

	// Looks along -Z from eye towards target. Nothing is tested: eye equal
	// to target, or up along the view, gives zero axes.
	void set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up);
	Transform looking_at(const Vector3 &p_target, const Vector3 &p_up) const;

	// Scale in the parent frame, origin included.
	void scale(const Vector3 &p_scale);
	Transform scaled(const Vector3 &p_scale) const;
	void scale_basis(const Vector3 &p_scale);
	// Moves the origin along the transform's own axes.
	void translate(real_t p_tx, real_t p_ty, real_t p_tz);
	void translate(const Vector3 &p_translation);
	Transform translated(const Vector3 &p_translation) const;

	const Basis &get_basis() const { return basis; }
	void set_basis(const Basis &p_basis) { basis = p_basis; }
	const Vector3 &get_origin() const { return origin; }
	void set_origin(const Vector3 &p_origin) { origin = p_origin; }

	void orthonormalize();
	Transform orthonormalized() const;
	bool is_equal_approx(const Transform &p_transform) const;

	// The basis's text, " - ", then the origin's.
	operator String() const;

	// All twelve floats exactly equal; NaN is never equal.
	bool operator==(const Transform &p_transform) const;
	bool operator!=(const Transform &p_transform) const;

	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const {
		return Vector3(
				basis[0].dot(p_vector) + origin.x,
				basis[1].dot(p_vector) + origin.y,
				basis[2].dot(p_vector) + origin.z);
	}
	// The transposed basis applied to (v - origin): the inverse only for an
	// orthonormal basis.
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const {
		Vector3 v = p_vector - origin;
		return Vector3(
				(basis.elements[0][0] * v.x) + (basis.elements[1][0] * v.y) + (basis.elements[2][0] * v.z),
				(basis.elements[0][1] * v.x) + (basis.elements[1][1] * v.y) + (basis.elements[2][1] * v.z),
				(basis.elements[0][2] * v.x) + (basis.elements[1][2] * v.y) + (basis.elements[2][2] * v.z));
	}

	Plane xform(const Plane &p_plane) const;
	Plane xform_inv(const Plane &p_plane) const;
	// The axis-aligned box around the placed box.
	AABB xform(const AABB &p_aabb) const;
	AABB xform_inv(const AABB &p_aabb) const;

	// this = this * p: p is applied first.
	void operator*=(const Transform &p_transform);
	Transform operator*(const Transform &p_transform) const;

	// Scale, rotation (quaternion slerp) and origin interpolated separately.
	Transform interpolate_with(const Transform &p_transform, real_t p_c) const;

	void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t tx, real_t ty, real_t tz) {
		basis.set(xx, xy, xz, yx, yy, yz, zx, zy, zz);
		origin.x = tx;
		origin.y = ty;
		origin.z = tz;
	}

	Transform(const Basis &p_basis, const Vector3 &p_origin = Vector3()) :
			basis(p_basis),
			origin(p_origin) {}
	Transform(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t ox, real_t oy, real_t oz) {
		set(xx, xy, xz, yx, yy, yz, zx, zy, zz, ox, oy, oz);
	}
	Transform() {}
};
