/*
 * Implements 3x3 matrix arithmetic and the conversions between a matrix and Euler angles,
 * quaternions, axis and angle, and scale. Rows are the storage and columns are the axes, so
 * scaling rows and scaling columns are different operations, and the scale methods depend on which
 * one is used. to_quat, get_euler, get_euler_xyz and get_axis_angle read the matrix as a pure
 * rotation, so scale has to be removed first; get_rotation and get_rotation_quat do that through
 * orthonormalized.
 */
#include "core/math/basis.h"

#include "core/error_macros.h"
#include "core/ustring.h"

// A 2x2 determinant of the current elements. Naming the columns in swapped order negates it, which
// is how invert gets the alternating cofactor signs.
#define cofac(row1, col1, row2, col2) \
	(elements[row1][col1] * elements[row2][col2] - elements[row1][col2] * elements[row2][col1])

void Basis::invert() {
	// The cofactors of row 0 serve twice: with row 0 they give the determinant, and divided by it
	// they become column 0 of the inverse. The other cofactors are arguments of set, so they are
	// read before any element is overwritten.
	real_t co[3] = {
		cofac(1, 1, 2, 2), cofac(1, 2, 2, 0), cofac(1, 0, 2, 1)
	};
	real_t det = elements[0][0] * co[0] +
				 elements[0][1] * co[1] +
				 elements[0][2] * co[2];
	real_t s = 1.0f / det;

	set(co[0] * s, cofac(0, 2, 2, 1) * s, cofac(0, 1, 1, 2) * s,
			co[1] * s, cofac(0, 0, 2, 2) * s, cofac(0, 2, 1, 0) * s,
			co[2] * s, cofac(0, 1, 2, 0) * s, cofac(0, 0, 1, 1) * s);
}

#undef cofac

Basis Basis::inverse() const {
	Basis inv = *this;
	inv.invert();
	return inv;
}

void Basis::transpose() {
	SWAP(elements[0][1], elements[1][0]);
	SWAP(elements[0][2], elements[2][0]);
	SWAP(elements[1][2], elements[2][1]);
}

Basis Basis::transposed() const {
	Basis tr = *this;
	tr.transpose();
	return tr;
}

real_t Basis::determinant() const {
	// Expansion down column 0. A negative result means a mirrored basis, which get_scale and
	// get_rotation test for.
	return elements[0][0] * (elements[1][1] * elements[2][2] - elements[2][1] * elements[1][2]) -
		   elements[1][0] * (elements[0][1] * elements[2][2] - elements[2][1] * elements[0][2]) +
		   elements[2][0] * (elements[0][1] * elements[1][2] - elements[1][1] * elements[0][2]);
}

void Basis::orthonormalize() {
	// Gram-Schmidt on the columns; a column that becomes zero stays zero.
	Vector3 x = get_axis(0);
	Vector3 y = get_axis(1);
	Vector3 z = get_axis(2);

	x.normalize();
	// The order matters: x keeps its direction, y loses its part along x, and z loses both parts.
	// With x = (2, 0, 0) and y = (1, 1, 0), x becomes (1, 0, 0) and y becomes (1, 1, 0) - 1 * (1,
	// 0, 0) = (0, 1, 0). x must already have unit length for the dot product to measure the
	// projection.
	y = (y - x * (x.dot(y)));
	y.normalize();
	z = (z - x * (x.dot(z)) - y * (y.dot(z)));
	z.normalize();

	set_axis(0, x);
	set_axis(1, y);
	set_axis(2, z);
}

Basis Basis::orthonormalized() const {
	Basis c = *this;
	c.orthonormalize();
	return c;
}

void Basis::set_diagonal(const Vector3 &p_diag) {
	set(p_diag.x, 0, 0,
			0, p_diag.y, 0,
			0, 0, p_diag.z);
}

void Basis::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

Basis Basis::rotated(const Vector3 &p_axis, real_t p_phi) const {
	return Basis(p_axis, p_phi) * (*this);
}

void Basis::post_rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = (*this) * Basis(p_axis, p_phi);
}

void Basis::scale(const Vector3 &p_scale) {
	elements[0][0] *= p_scale.x;
	elements[0][1] *= p_scale.x;
	elements[0][2] *= p_scale.x;
	elements[1][0] *= p_scale.y;
	elements[1][1] *= p_scale.y;
	elements[1][2] *= p_scale.y;
	elements[2][0] *= p_scale.z;
	elements[2][1] *= p_scale.z;
	elements[2][2] *= p_scale.z;
}

Basis Basis::scaled(const Vector3 &p_scale) const {
	Basis m = *this;
	m.scale(p_scale);
	return m;
}

// This measures columns, whereas scale multiplies rows, so on a rotated basis the factors given to
// scale are in general not what comes back. set_euler_scale and set_quat_scale put their factors
// on the columns, where this finds them.
Vector3 Basis::get_scale_abs() const {
	return Vector3(
			Vector3(elements[0][0], elements[1][0], elements[2][0]).length(),
			Vector3(elements[0][1], elements[1][1], elements[2][1]).length(),
			Vector3(elements[0][2], elements[1][2], elements[2][2]).length());
}

Vector3 Basis::get_scale() const {
	// The determinant cannot tell which axis was mirrored, so the sign goes on all three: diag(-2,
	// 3, 4) gives (-2, -3, -4). A zero determinant counts as positive.
	real_t det_sign = determinant() < 0 ? -1.0f : 1.0f;
	return det_sign * get_scale_abs();
}

Vector3 Basis::decompose_rotation_scale(Basis &r_rotation) const {
	Vector3 scale = get_scale();
	// No scale component may be zero: a column of zeros gives an infinite reciprocal and then NaN
	// elements.
	Vector3 inv_scale(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
	r_rotation = *this;
	for (int i = 0; i < 3; i++) {
		// Multiplying a row component by component divides each column by its own scale. In a
		// mirrored basis the negative scale also flips the three columns, so r_rotation gets a
		// positive determinant.
		r_rotation.elements[i] *= inv_scale;
	}
	return scale.abs();
}

Vector3 Basis::get_rotation() const {
	Basis m = orthonormalized();
	// Orthonormalising keeps the handedness, so a mirrored basis arrives here with determinant -1.
	// Negating three rows multiplies that by (-1)^3 and gives 1, the proper rotation that
	// get_euler expects.
	real_t det = m.determinant();
	if (det < 0) {
		// A mirrored basis: flip it so the rotation is proper.
		m.scale(Vector3(-1, -1, -1));
	}
	return m.get_euler();
}

Quat Basis::get_rotation_quat() const {
	Basis m = orthonormalized();
	real_t det = m.determinant();
	if (det < 0) {
		m.scale(Vector3(-1, -1, -1));
	}
	return m.to_quat();
}

void Basis::get_axis_angle(Vector3 &r_axis, real_t &r_angle) const {
	real_t angle, x, y, z;
	real_t epsilon = 0.01f;
	real_t epsilon2 = 0.1f;

	// In a rotation these differences are 2 * sin(angle) times an axis component. When all three
	// are small, the general formula at the end would divide by almost nothing.
	if ((Math::abs(elements[1][0] - elements[0][1]) < epsilon) && (Math::abs(elements[2][0] - elements[0][2]) < epsilon) && (Math::abs(elements[2][1] - elements[1][2]) < epsilon)) {
		// A symmetric matrix: the angle is 0 or pi.
		if ((Math::abs(elements[1][0] + elements[0][1]) < epsilon2) && (Math::abs(elements[2][0] + elements[0][2]) < epsilon2) && (Math::abs(elements[2][1] + elements[1][2]) < epsilon2) && (Math::abs(elements[0][0] + elements[1][1] + elements[2][2] - 3) < epsilon2)) {
			r_axis = Vector3(0, 1, 0);
			r_angle = 0;
			return;
		}
		angle = (real_t)Math_PI;
		real_t xx = (elements[0][0] + 1) / 2;
		real_t yy = (elements[1][1] + 1) / 2;
		real_t zz = (elements[2][2] + 1) / 2;
		real_t xy = (elements[1][0] + elements[0][1]) / 4;
		real_t xz = (elements[2][0] + elements[0][2]) / 4;
		real_t yz = (elements[2][1] + elements[1][2]) / 4;
		// The largest square supplies the divisor, which keeps it away from zero. The positive
		// root is enough, because n and -n describe the same half turn.
		if ((xx > yy) && (xx > zz)) {
			if (xx < epsilon) {
				x = 0;
				y = (real_t)Math_SQRT12;
				z = (real_t)Math_SQRT12;
			} else {
				x = Math::sqrt(xx);
				y = xy / x;
				z = xz / x;
			}
		} else if (yy > zz) {
			if (yy < epsilon) {
				x = (real_t)Math_SQRT12;
				y = 0;
				z = (real_t)Math_SQRT12;
			} else {
				y = Math::sqrt(yy);
				x = xy / y;
				z = yz / y;
			}
		} else {
			if (zz < epsilon) {
				x = (real_t)Math_SQRT12;
				y = (real_t)Math_SQRT12;
				z = 0;
			} else {
				z = Math::sqrt(zz);
				x = xz / z;
				y = yz / z;
			}
		}
		r_axis = Vector3(x, y, z);
		r_angle = angle;
		return;
	}

	// This is the length of the unscaled axis vector below, equal to twice the sine of the angle.
	// Some difference is at least 0.01 here, or the branch above would have returned.
	real_t s = Math::sqrt((elements[1][2] - elements[2][1]) * (elements[1][2] - elements[2][1]) + (elements[2][0] - elements[0][2]) * (elements[2][0] - elements[0][2]) + (elements[0][1] - elements[1][0]) * (elements[0][1] - elements[1][0]));

	// The trace of a rotation is 1 + 2 * cos(angle): a quarter turn has trace 1 and gives acos(0).
	angle = Math::acos((elements[0][0] + elements[1][1] + elements[2][2] - 1) / 2);
	r_axis = Vector3(elements[2][1] - elements[1][2], elements[0][2] - elements[2][0], elements[1][0] - elements[0][1]) / s;
	r_angle = angle;
}

Vector3 Basis::get_euler() const {
	// Y-X-Z: the rotation is Y(y) * X(x) * Z(z).
	Vector3 euler;
	// In Y * X * Z this element is -sin(x). Near 1 or -1 the cosine of x vanishes, and with it the
	// elements that separate y from z.
	double m12 = elements[1][2];

	if (m12 < 0.99999) {
		if (m12 > -0.99999) {
			// For 135 degrees about x, [1][2] and [1][1] are both about -0.707: atan2 gives 135,
			// while asin would give 45 with y and z at 180.
			if (elements[1][0] == 0.0f && elements[0][1] == 0.0f && elements[0][2] == 0 && elements[2][0] == 0 && elements[0][0] == 1) {
				// A pure rotation about x, whose angle asin cannot reach
				// beyond pi/2.
				euler.x = Math::atan2(-elements[1][2], elements[1][1]);
				euler.y = 0;
				euler.z = 0;
			} else {
				euler.x = Math::asin(-elements[1][2]);
				euler.y = Math::atan2(elements[0][2], elements[2][2]);
				euler.z = Math::atan2(elements[1][0], elements[1][1]);
			}
		} else {
			// With x at a quarter turn, y and z turn about the same line, so z is fixed at 0 and y
			// carries the whole turn. Row 0 is then (cos(y), sin(y), 0).
			euler.x = (real_t)(Math_PI * 0.5);
			euler.y = Math::atan2(elements[0][1], elements[0][0]);
			euler.z = 0;
		}
	} else {
		euler.x = -(real_t)(Math_PI * 0.5);
		euler.y = -Math::atan2(elements[0][1], elements[0][0]);
		euler.z = 0;
	}
	return euler;
}

void Basis::set_euler(const Vector3 &p_euler) {
	// c and s are reused, so each matrix must be built before the next pair is computed. The
	// product turns a vector about z first, then x, then y.
	real_t c, s;

	c = Math::cos(p_euler.x);
	s = Math::sin(p_euler.x);
	Basis xmat(1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c);

	c = Math::cos(p_euler.y);
	s = Math::sin(p_euler.y);
	Basis ymat(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);

	c = Math::cos(p_euler.z);
	s = Math::sin(p_euler.z);
	Basis zmat(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);

	*this = ymat * xmat * zmat;
}

Vector3 Basis::get_euler_xyz() const {
	Vector3 euler;
	// In X * Y * Z this element is sin(y), so y is the angle that locks near a quarter turn; z is
	// then fixed at 0 and x is read from column 1.
	double sy = elements[0][2];
	if (sy < 0.99999) {
		if (sy > -0.99999) {
			if (elements[1][0] == 0.0f && elements[0][1] == 0.0f && elements[1][2] == 0 && elements[2][1] == 0 && elements[1][1] == 1) {
				// A pure rotation about y.
				euler.x = 0;
				euler.y = Math::atan2(elements[0][2], elements[0][0]);
				euler.z = 0;
			} else {
				euler.x = Math::atan2(-elements[1][2], elements[2][2]);
				euler.y = Math::asin((real_t)sy);
				euler.z = Math::atan2(-elements[0][1], elements[0][0]);
			}
		} else {
			euler.x = Math::atan2(elements[2][1], elements[1][1]);
			euler.y = -(real_t)(Math_PI * 0.5);
			euler.z = 0.0f;
		}
	} else {
		euler.x = Math::atan2(elements[2][1], elements[1][1]);
		euler.y = (real_t)(Math_PI * 0.5);
		euler.z = 0.0f;
	}
	return euler;
}

Quat Basis::to_quat() const {
	real_t trace = elements[0][0] + elements[1][1] + elements[2][2];
	real_t temp[4];

	// In a rotation trace + 1 is 4 * w * w, so a positive trace means w is above 0.5 and fit to
	// divide by. The identity has trace 3, so s is 2 and w is 1.
	if (trace > 0.0f) {
		real_t s = (real_t)::sqrt(trace + 1.0);
		temp[3] = (real_t)(s * 0.5);
		s = (real_t)(0.5 / s);

		temp[0] = ((elements[2][1] - elements[1][2]) * s);
		temp[1] = ((elements[0][2] - elements[2][0]) * s);
		temp[2] = ((elements[1][0] - elements[0][1]) * s);
	} else {
		// With w small, the largest diagonal element picks the component to divide by. For
		// diag(-1, 1, -1), i is 1, s is sqrt(4) = 2, and the result is (0, 1, 0, 0). j and k
		// follow i cyclically, which keeps the sign of w right.
		int i = elements[0][0] < elements[1][1] ? (elements[1][1] < elements[2][2] ? 2 : 1) : (elements[0][0] < elements[2][2] ? 2 : 0);
		int j = (i + 1) % 3;
		int k = (i + 2) % 3;

		real_t s = (real_t)::sqrt((double)(elements[i][i] - elements[j][j] - elements[k][k]) + 1.0);
		temp[i] = (real_t)(s * 0.5);
		s = (real_t)(0.5 / s);

		temp[3] = (elements[k][j] - elements[j][k]) * s;
		temp[j] = (elements[j][i] + elements[i][j]) * s;
		temp[k] = (elements[k][i] + elements[i][k]) * s;
	}

	return Quat(temp[0], temp[1], temp[2], temp[3]);
}

void Basis::set_quat(const Quat &p_quat) {
	real_t d = p_quat.length_squared();
	// Dividing by the squared length cancels the quaternion's own length, so (0, 0, 0, 2) gives
	// the identity too. A zero quaternion gives NaN elements.
	real_t s = 2.0f / d;
	real_t xs = p_quat.x * s, ys = p_quat.y * s, zs = p_quat.z * s;
	real_t wx = p_quat.w * xs, wy = p_quat.w * ys, wz = p_quat.w * zs;
	real_t xx = p_quat.x * xs, xy = p_quat.x * ys, xz = p_quat.x * zs;
	real_t yy = p_quat.y * ys, yz = p_quat.y * zs, zz = p_quat.z * zs;
	set(1.0f - (yy + zz), xy - wz, xz + wy,
			xy + wz, 1.0f - (xx + zz), yz - wx,
			xz - wy, yz + wx, 1.0f - (xx + yy));
}

void Basis::set_axis_angle(const Vector3 &p_axis, real_t p_phi) {
	// The result is a rotation only for an axis of unit length. Each off-diagonal pair shares one
	// symmetric term and takes the sine term with opposite signs.
	Vector3 axis_sq(p_axis.x * p_axis.x, p_axis.y * p_axis.y, p_axis.z * p_axis.z);
	real_t cosine = Math::cos(p_phi);
	// The diagonal is formed in double precision.
	elements[0][0] = (real_t)(axis_sq.x + cosine * (1.0 - axis_sq.x));
	elements[1][1] = (real_t)(axis_sq.y + cosine * (1.0 - axis_sq.y));
	elements[2][2] = (real_t)(axis_sq.z + cosine * (1.0 - axis_sq.z));

	real_t sine = Math::sin(p_phi);
	real_t t = 1 - cosine;

	real_t xyzt = p_axis.x * p_axis.y * t;
	real_t zyxs = p_axis.z * sine;
	elements[0][1] = xyzt - zyxs;
	elements[1][0] = xyzt + zyxs;

	xyzt = p_axis.x * p_axis.z * t;
	zyxs = p_axis.y * sine;
	elements[0][2] = xyzt + zyxs;
	elements[2][0] = xyzt - zyxs;

	xyzt = p_axis.y * p_axis.z * t;
	zyxs = p_axis.x * sine;
	elements[1][2] = xyzt - zyxs;
	elements[2][1] = xyzt + zyxs;
}

void Basis::set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale) {
	// The scale is on the right of the product, so it stretches the columns, the basis's own axes.
	set_diagonal(p_scale);
	*this = Basis(p_euler) * (*this);
}

void Basis::set_quat_scale(const Quat &p_quat, const Vector3 &p_scale) {
	set_diagonal(p_scale);
	*this = Basis(p_quat) * (*this);
}

Basis Basis::slerp(const Basis &p_to, real_t p_weight) const {
	Quat from = to_quat();
	Quat to = p_to.to_quat();

	Basis b(from.slerp(to, p_weight));
	// The rows of b have unit length, so each factor becomes the new row length: lengths 1 and 3
	// at weight 0.5 give 2.
	b.elements[0] *= Math::lerp(elements[0].length(), p_to.elements[0].length(), p_weight);
	b.elements[1] *= Math::lerp(elements[1].length(), p_to.elements[1].length(), p_weight);
	b.elements[2] *= Math::lerp(elements[2].length(), p_to.elements[2].length(), p_weight);
	return b;
}

bool Basis::is_equal_approx(const Basis &p_basis) const {
	return elements[0].is_equal_approx(p_basis.elements[0]) && elements[1].is_equal_approx(p_basis.elements[1]) && elements[2].is_equal_approx(p_basis.elements[2]);
}

bool Basis::operator==(const Basis &p_matrix) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			// The comparison is exact, and a NaN element makes a matrix unequal even to itself.
			if (elements[i][j] != p_matrix.elements[i][j]) {
				return false;
			}
		}
	}
	return true;
}

bool Basis::operator!=(const Basis &p_matrix) const {
	return (!(*this == p_matrix));
}

void Basis::operator+=(const Basis &p_matrix) {
	for (int i = 0; i < 3; i++) {
		elements[i] += p_matrix.elements[i];
	}
}

Basis Basis::operator+(const Basis &p_matrix) const {
	Basis ret(*this);
	ret += p_matrix;
	return ret;
}

void Basis::operator-=(const Basis &p_matrix) {
	for (int i = 0; i < 3; i++) {
		elements[i] -= p_matrix.elements[i];
	}
}

Basis Basis::operator-(const Basis &p_matrix) const {
	Basis ret(*this);
	ret -= p_matrix;
	return ret;
}

void Basis::operator*=(real_t p_val) {
	for (int i = 0; i < 3; i++) {
		elements[i] *= p_val;
	}
}

Basis Basis::operator*(real_t p_val) const {
	Basis ret(*this);
	ret *= p_val;
	return ret;
}

// These are the rotations whose elements are -1, 0 or 1, each with determinant 1. Consecutive
// groups of four share the same third row.
static const Basis orthogonal_bases[24] = {
	Basis(1, 0, 0, 0, 1, 0, 0, 0, 1),
	Basis(0, -1, 0, 1, 0, 0, 0, 0, 1),
	Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1),
	Basis(0, 1, 0, -1, 0, 0, 0, 0, 1),
	Basis(1, 0, 0, 0, 0, -1, 0, 1, 0),
	Basis(0, 0, 1, 1, 0, 0, 0, 1, 0),
	Basis(-1, 0, 0, 0, 0, 1, 0, 1, 0),
	Basis(0, 0, -1, -1, 0, 0, 0, 1, 0),
	Basis(1, 0, 0, 0, -1, 0, 0, 0, -1),
	Basis(0, 1, 0, 1, 0, 0, 0, 0, -1),
	Basis(-1, 0, 0, 0, 1, 0, 0, 0, -1),
	Basis(0, -1, 0, -1, 0, 0, 0, 0, -1),
	Basis(1, 0, 0, 0, 0, 1, 0, -1, 0),
	Basis(0, 0, -1, 1, 0, 0, 0, -1, 0),
	Basis(-1, 0, 0, 0, 0, -1, 0, -1, 0),
	Basis(0, 0, 1, -1, 0, 0, 0, -1, 0),
	Basis(0, 0, 1, 0, 1, 0, -1, 0, 0),
	Basis(0, -1, 0, 0, 0, 1, -1, 0, 0),
	Basis(0, 0, -1, 0, -1, 0, -1, 0, 0),
	Basis(0, 1, 0, 0, 0, -1, -1, 0, 0),
	Basis(0, 0, 1, 0, -1, 0, 1, 0, 0),
	Basis(0, 1, 0, 0, 0, 1, 1, 0, 0),
	Basis(0, 0, -1, 0, 1, 0, 1, 0, 0),
	Basis(0, -1, 0, 0, 0, -1, 1, 0, 0)
};

int Basis::get_orthogonal_index() const {
	Basis orth = *this;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			real_t v = orth[i][j];
			// A turn of 80 degrees about z rounds to the quarter turn, entry 1. At 45 degrees the
			// elements of about 0.707 all round to 1 or -1, and no entry matches.
			if (v > 0.5f) {
				v = 1.0f;
			} else if (v < -0.5f) {
				v = -1.0f;
			} else {
				v = 0;
			}
			orth[i][j] = v;
		}
	}

	for (int i = 0; i < 24; i++) {
		if (orthogonal_bases[i] == orth) {
			return i;
		}
	}
	// Entry 0 is the identity, so a caller cannot tell it from no match. Mirrored bases end here
	// as well.
	return 0;
}

void Basis::set_orthogonal_index(int p_index) {
	// A rejected index leaves the basis unchanged.
	if (p_index < 0 || p_index >= 24) {
		report_index_error("set_orthogonal_index", "core/math/basis", __LINE__, p_index, 24, "p_index", "24");
		return;
	}
	*this = orthogonal_bases[p_index];
}

Basis::operator String() const {
	String mtx;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (i != 0 || j != 0) {
				mtx += ", ";
			}
			mtx += String::num(elements[i][j]);
		}
	}
	return mtx;
}
