/*
 * Composes, inverts and applies 3D transforms built from a basis and an origin. Many operations
 * come as an in-place method and a const partner that copies the transform, changes the copy and
 * returns it; rotate() instead assigns the result of rotated(). Products, rotations and the plane
 * and box overloads all rest on the point versions of xform() and xform_inv(). Basis and origin
 * depend on each other during a change, so the order in which the two are updated matters in the
 * inverses and in the product.
 */
#include "core/math/transform.h"

#include "core/ustring.h"

void Transform::affine_invert() {
	basis.invert();
	// Solving p' = B * p + o for p gives B^-1 * p' + B^-1 * (-o), so the basis must already be
	// inverted here. With a basis scaling by 2 and origin (4, 0, 0), the result scales by 0.5 and
	// has origin (-2, 0, 0).
	origin = basis.xform(-origin);
}

Transform Transform::affine_inverse() const {
	Transform ret = *this;
	ret.affine_invert();
	return ret;
}

void Transform::invert() {
	// Transposing equals inverting only while the axes are orthonormal; a scaled basis needs
	// affine_invert().
	basis.transpose();
	origin = basis.xform(-origin);
}

Transform Transform::inverse() const {
	Transform ret = *this;
	ret.invert();
	return ret;
}

void Transform::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

Transform Transform::rotated(const Vector3 &p_axis, real_t p_phi) const {
	// The rotation stands on the left, so it acts after this transform and swings the origin
	// around the parent's zero point: a quarter turn about z takes origin (1, 0, 0) to (0, 1, 0).
	// rotate_basis() leaves the origin alone.
	return Transform(Basis(p_axis, p_phi), Vector3()) * (*this);
}

void Transform::rotate_basis(const Vector3 &p_axis, real_t p_phi) {
	basis.rotate(p_axis, p_phi);
}

Transform Transform::looking_at(const Vector3 &p_target, const Vector3 &p_up) const {
	Transform t = *this;
	t.set_look_at(origin, p_target, p_up);
	return t;
}

void Transform::set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up) {
	Vector3 v_x, v_y, v_z;

	// The z axis points from the target back to the eye, which makes -Z the viewing direction.
	v_z = p_eye - p_target;
	v_z.normalize();

	v_y = p_up;
	// p_up need not be unit length or perpendicular to the view: only its direction across z
	// survives the two cross products.
	v_x = v_y.cross(v_z);

	// y from the unnormalised x, then both normalised.
	v_y = v_z.cross(v_x);

	v_x.normalize();
	v_y.normalize();

	basis.set_axis(0, v_x);
	basis.set_axis(1, v_y);
	basis.set_axis(2, v_z);
	origin = p_eye;
}

Transform Transform::interpolate_with(const Transform &p_transform, real_t p_c) const {
	Vector3 src_scale = basis.get_scale();
	Quat src_rot = basis.get_rotation_quat();
	Vector3 src_loc = origin;

	Vector3 dst_scale = p_transform.basis.get_scale();
	Quat dst_rot = p_transform.basis.get_rotation_quat();
	Vector3 dst_loc = p_transform.origin;

	Transform interp;
	// The slerp result is normalised again so that rounding does not leak into the basis as extra
	// scale. p_c is not clamped here, so values outside 0 to 1 extrapolate scale and origin.
	interp.basis.set_quat_scale(src_rot.slerp(dst_rot, p_c).normalized(), src_scale.linear_interpolate(dst_scale, p_c));
	interp.origin = src_loc.linear_interpolate(dst_loc, p_c);
	return interp;
}

void Transform::scale(const Vector3 &p_scale) {
	basis.scale(p_scale);
	origin *= p_scale;
}

Transform Transform::scaled(const Vector3 &p_scale) const {
	Transform t = *this;
	t.scale(p_scale);
	return t;
}

void Transform::scale_basis(const Vector3 &p_scale) {
	basis.scale(p_scale);
}

void Transform::translate(real_t p_tx, real_t p_ty, real_t p_tz) {
	translate(Vector3(p_tx, p_ty, p_tz));
}

void Transform::translate(const Vector3 &p_translation) {
	for (int i = 0; i < 3; i++) {
		// basis[i] is a row, so the dot product is component i of the translation carried into the
		// parent frame. With a basis scaling by 2, translating by (1, 0, 0) moves the origin by 2.
		origin[i] += basis[i].dot(p_translation);
	}
}

Transform Transform::translated(const Vector3 &p_translation) const {
	Transform t = *this;
	t.translate(p_translation);
	return t;
}

void Transform::orthonormalize() {
	basis.orthonormalize();
}

Transform Transform::orthonormalized() const {
	Transform t = *this;
	t.orthonormalize();
	return t;
}

bool Transform::is_equal_approx(const Transform &p_transform) const {
	return basis.is_equal_approx(p_transform.basis) && origin.is_equal_approx(p_transform.origin);
}

bool Transform::operator==(const Transform &p_transform) const {
	return (basis == p_transform.basis && origin == p_transform.origin);
}

bool Transform::operator!=(const Transform &p_transform) const {
	return (basis != p_transform.basis || origin != p_transform.origin);
}

Plane Transform::xform(const Plane &p_plane) const {
	// For a unit normal this is the plane's point nearest zero. That point and a second one a step
	// along the normal are transformed, and the plane is rebuilt from them. Normal (0, 1, 0) with
	// d 2, moved by origin (0, 3, 0), gives points at y 5 and 6, hence d 5.
	Vector3 point = p_plane.normal * p_plane.d;
	Vector3 point_dir = point + p_plane.normal;
	point = xform(point);
	point_dir = xform(point_dir);

	Vector3 normal = point_dir - point;
	normal.normalize();
	real_t d = normal.dot(point);

	return Plane(normal, d);
}

Plane Transform::xform_inv(const Plane &p_plane) const {
	Vector3 point = p_plane.normal * p_plane.d;
	Vector3 point_dir = point + p_plane.normal;
	point = xform_inv(point);
	point_dir = xform_inv(point_dir);

	Vector3 normal = point_dir - point;
	// The basis may have stretched the step between the points, and d is a distance only when
	// measured along a unit normal.
	normal.normalize();
	real_t d = normal.dot(point);

	return Plane(normal, d);
}

AABB Transform::xform(const AABB &p_aabb) const {
	// Each output axis gathers, per input axis, the smaller and the larger
	// of the basis element times the box's two bounds.
	Vector3 min = p_aabb.position;
	Vector3 max = p_aabb.position + p_aabb.size;
	Vector3 tmin, tmax;
	for (int i = 0; i < 3; i++) {
		// Both bounds start at the origin, so the translation is included once per axis.
		tmin[i] = tmax[i] = origin[i];
		for (int j = 0; j < 3; j++) {
			real_t e = basis[i][j] * min[j];
			real_t f = basis[i][j] * max[j];
			// A negative element swaps the roles of the bounds: element -2 with bounds 1 and 3
			// gives e = -2 and f = -6, so -6 goes to the minimum and -2 to the maximum.
			if (e < f) {
				tmin[i] += e;
				tmax[i] += f;
			} else {
				tmin[i] += f;
				tmax[i] += e;
			}
		}
	}
	AABB r_aabb;
	r_aabb.position = tmin;
	r_aabb.size = tmax - tmin;
	return r_aabb;
}

AABB Transform::xform_inv(const AABB &p_aabb) const {
	Vector3 vertices[8] = {
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z),
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y, p_aabb.position.z),
		Vector3(p_aabb.position.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z),
		Vector3(p_aabb.position.x, p_aabb.position.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x, p_aabb.position.y, p_aabb.position.z)
	};

	AABB ret;
	// The box starts on a real corner; growing a default box instead could draw in a point that is
	// not part of the result.
	ret.position = xform_inv(vertices[0]);
	for (int i = 1; i < 8; i++) {
		ret.expand_to(xform_inv(vertices[i]));
	}
	return ret;
}

void Transform::operator*=(const Transform &p_transform) {
	// The origin must be computed first, because xform() needs the basis as it was before the
	// multiplication.
	origin = xform(p_transform.origin);
	basis *= p_transform.basis;
}

Transform Transform::operator*(const Transform &p_transform) const {
	Transform t = *this;
	t *= p_transform;
	return t;
}

Transform::operator String() const {
	return String(basis) + " - " + String(origin);
}
