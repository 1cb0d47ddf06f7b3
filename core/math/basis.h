#pragma once

// The 3x3 rotation-and-scale matrix, held as three rows. Column k is the
// k-th axis of the frame; xform(v) is (row 0 . v, row 1 . v, row 2 . v).
// Euler angles are applied in Y-X-Z order.
//
//     Basis b(Vector3(0, 1, 0), Math_PI / 2);
//     Vector3 v = b.xform(Vector3(1, 0, 0)); // (0, 0, -1)
//     Quat q = b.get_rotation_quat();

#include "core/math/quat.h"
#include "core/math/vector3.h"

struct Basis {
	Vector3 elements[3] = {
		Vector3(1, 0, 0),
		Vector3(0, 1, 0),
		Vector3(0, 0, 1)
	};

	_FORCE_INLINE_ const Vector3 &operator[](int axis) const { return elements[axis]; }
	_FORCE_INLINE_ Vector3 &operator[](int axis) { return elements[axis]; }

	// The adjugate over the determinant, which is not tested: a singular
	// basis gives infinite or NaN elements.
	void invert();
	Basis inverse() const;
	void transpose();
	Basis transposed() const;
	real_t determinant() const;

	// Column p_axis.
	_FORCE_INLINE_ Vector3 get_axis(int p_axis) const { return Vector3(elements[0][p_axis], elements[1][p_axis], elements[2][p_axis]); }
	_FORCE_INLINE_ void set_axis(int p_axis, const Vector3 &p_value) {
		elements[0][p_axis] = p_value.x;
		elements[1][p_axis] = p_value.y;
		elements[2][p_axis] = p_value.z;
	}

	// this = R(axis, phi) * this: the rotation in the parent frame. The axis
	// is used as given.
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Basis rotated(const Vector3 &p_axis, real_t p_phi) const;
	// this = this * R(axis, phi): the rotation in the basis's own frame.
	void post_rotate(const Vector3 &p_axis, real_t p_phi);

	// Euler angles of the orthonormalised copy, negated first when mirrored.
	Vector3 get_rotation() const;
	Quat get_rotation_quat() const;
	// Axis and angle of the matrix taken as a rotation.
	void get_axis_angle(Vector3 &r_axis, real_t &r_angle) const;

	// Y-X-Z Euler angles.
	Vector3 get_euler() const;
	void set_euler(const Vector3 &p_euler);
	// X-Y-Z Euler angles.
	Vector3 get_euler_xyz() const;

	// Quaternion of the matrix taken as a rotation, not orthonormalised.
	Quat to_quat() const;
	void set_quat(const Quat &p_quat);
	void set_axis_angle(const Vector3 &p_axis, real_t p_phi);

	// this = diag(s) * this: row i scaled by s[i].
	void scale(const Vector3 &p_scale);
	Basis scaled(const Vector3 &p_scale) const;
	// Column lengths, all negated when the determinant is negative.
	Vector3 get_scale() const;
	Vector3 get_scale_abs() const;
	// Writes this * diag(1 / s) for the signed scale s and returns |s|.
	Vector3 decompose_rotation_scale(Basis &r_rotation) const;

	// R(euler) * diag(scale) and R(quat) * diag(scale).
	void set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale);
	void set_quat_scale(const Quat &p_quat, const Vector3 &p_scale);

	// Rotation interpolated through quaternions, row lengths linearly.
	Basis slerp(const Basis &p_to, real_t p_weight) const;

	bool is_equal_approx(const Basis &p_basis) const;

	// The nine elements row by row, separated by ", ".
	operator String() const;

	bool operator==(const Basis &p_matrix) const;
	bool operator!=(const Basis &p_matrix) const;

	// Column p dotted with v.
	_FORCE_INLINE_ real_t tdotx(const Vector3 &v) const { return elements[0][0] * v[0] + elements[1][0] * v[1] + elements[2][0] * v[2]; }
	_FORCE_INLINE_ real_t tdoty(const Vector3 &v) const { return elements[0][1] * v[0] + elements[1][1] * v[1] + elements[2][1] * v[2]; }
	_FORCE_INLINE_ real_t tdotz(const Vector3 &v) const { return elements[0][2] * v[0] + elements[1][2] * v[1] + elements[2][2] * v[2]; }

	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const {
		return Vector3(elements[0].dot(p_vector), elements[1].dot(p_vector), elements[2].dot(p_vector));
	}
	// The transpose applied: the inverse only for an orthonormal basis.
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const {
		return Vector3(
				(elements[0][0] * p_vector.x) + (elements[1][0] * p_vector.y) + (elements[2][0] * p_vector.z),
				(elements[0][1] * p_vector.x) + (elements[1][1] * p_vector.y) + (elements[2][1] * p_vector.z),
				(elements[0][2] * p_vector.x) + (elements[1][2] * p_vector.y) + (elements[2][2] * p_vector.z));
	}

	// The ordinary matrix product.
	_FORCE_INLINE_ void operator*=(const Basis &p_matrix) {
		set(
				p_matrix.tdotx(elements[0]), p_matrix.tdoty(elements[0]), p_matrix.tdotz(elements[0]),
				p_matrix.tdotx(elements[1]), p_matrix.tdoty(elements[1]), p_matrix.tdotz(elements[1]),
				p_matrix.tdotx(elements[2]), p_matrix.tdoty(elements[2]), p_matrix.tdotz(elements[2]));
	}
	_FORCE_INLINE_ Basis operator*(const Basis &p_matrix) const {
		return Basis(
				p_matrix.tdotx(elements[0]), p_matrix.tdoty(elements[0]), p_matrix.tdotz(elements[0]),
				p_matrix.tdotx(elements[1]), p_matrix.tdoty(elements[1]), p_matrix.tdotz(elements[1]),
				p_matrix.tdotx(elements[2]), p_matrix.tdoty(elements[2]), p_matrix.tdotz(elements[2]));
	}
	void operator+=(const Basis &p_matrix);
	Basis operator+(const Basis &p_matrix) const;
	void operator-=(const Basis &p_matrix);
	Basis operator-(const Basis &p_matrix) const;
	void operator*=(real_t p_val);
	Basis operator*(real_t p_val) const;

	// The index of this basis, each element rounded to -1, 0 or 1, in the
	// table of the 24 orthogonal bases; 0 when it matches none. The table
	// order is stored in saved data.
	int get_orthogonal_index() const;
	// Sets entry p_index of that table; an index outside 0..23 is reported.
	void set_orthogonal_index(int p_index);

	void set_diagonal(const Vector3 &p_diag);

	void orthonormalize();
	Basis orthonormalized() const;

	_FORCE_INLINE_ void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		elements[0][0] = xx;
		elements[0][1] = xy;
		elements[0][2] = xz;
		elements[1][0] = yx;
		elements[1][1] = yy;
		elements[1][2] = yz;
		elements[2][0] = zx;
		elements[2][1] = zy;
		elements[2][2] = zz;
	}

	Basis(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		set(xx, xy, xz, yx, yy, yz, zx, zy, zz);
	}
	Basis(const Vector3 &row0, const Vector3 &row1, const Vector3 &row2) {
		elements[0] = row0;
		elements[1] = row1;
		elements[2] = row2;
	}
	explicit Basis(const Quat &p_quat) { set_quat(p_quat); }
	Basis(const Quat &p_quat, const Vector3 &p_scale) { set_quat_scale(p_quat, p_scale); }
	explicit Basis(const Vector3 &p_euler) { set_euler(p_euler); }
	Basis(const Vector3 &p_euler, const Vector3 &p_scale) { set_euler_scale(p_euler, p_scale); }
	Basis(const Vector3 &p_axis, real_t p_phi) { set_axis_angle(p_axis, p_phi); }
	Basis() {}
};

_FORCE_INLINE_ Vector3 operator*(const Basis &p_basis, const Vector3 &p_vector) {
	return p_basis.xform(p_vector);
}
