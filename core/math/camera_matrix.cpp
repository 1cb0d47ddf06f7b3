/*
 * Builds 4x4 projection matrices and reads the frustum back out of them as planes, corner points,
 * near and far distances and field of view. The first index of matrix is the column and the second
 * the row, so in the flat view used by the extraction methods element [c][r] is number 4 * c + r.
 * Those methods add or subtract the fourth row (3, 7, 11, 15) and another row to get a clip plane,
 * and write it as normal . p = d, which decides the signs. The camera looks along -z, and depths
 * from near to far map to -1 to 1.
 */
#include "core/math/camera_matrix.h"

#include "core/error_macros.h"
#include "core/vector.h"

void CameraMatrix::set_identity() {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			matrix[i][j] = (i == j) ? 1 : 0;
		}
	}
}

void CameraMatrix::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov) {
	if (p_flip_fov) {
		// The given angle is horizontal: convert it to the vertical one.
		real_t rad = (real_t)(p_fovy_degrees * Math_PI / 180.0);
		real_t inv_aspect = 1.0f / p_aspect;
		// The tangents of the half angles are in the ratio of the aspect: 90 degrees horizontally
		// at aspect 2 gives 2 * atan(0.5), about 53.1 degrees vertically.
		p_fovy_degrees = (real_t)(Math::atan(inv_aspect * Math::tan(rad * 0.5)) * 2.0 * 180.0 / Math_PI);
	}

	real_t radians = (real_t)(p_fovy_degrees / 2.0 * Math_PI / 180.0);

	real_t delta_z = p_z_far - p_z_near;
	real_t sine = Math::sin(radians);

	// Each of these is a divisor below. Returning before set_identity leaves the earlier matrix
	// whole.
	if ((delta_z == 0) || (sine == 0) || (p_aspect == 0)) {
		return;
	}
	real_t cotangent = Math::cos(radians) / sine;

	set_identity();

	matrix[0][0] = cotangent / p_aspect;
	matrix[1][1] = cotangent;
	// With near 1 and far 3 this is -2 and [3][2] is -3. A point at z = -1 gets depth 2 - 3 = -1
	// over w = 1, and one at z = -3 gets 6 - 3 = 3 over w = 3, which is 1.
	matrix[2][2] = -(p_z_far + p_z_near) / delta_z;
	matrix[2][3] = -1;
	matrix[3][2] = -2 * p_z_near * p_z_far / delta_z;
	matrix[3][3] = 0;
}

void CameraMatrix::set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar) {
	set_identity();

	// Each axis is scaled to a span of 2 and shifted to centre on 0, with w left at 1. Opposite
	// bounds must differ, since their differences are divisors.
	matrix[0][0] = 2.0f / (p_right - p_left);
	matrix[3][0] = -((p_right + p_left) / (p_right - p_left));
	matrix[1][1] = 2.0f / (p_top - p_bottom);
	matrix[3][1] = -((p_top + p_bottom) / (p_top - p_bottom));
	matrix[2][2] = -2.0f / (p_zfar - p_znear);
	matrix[3][2] = -((p_zfar + p_znear) / (p_zfar - p_znear));
	matrix[3][3] = 1.0f;
}

void CameraMatrix::set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov) {
	if (!p_flip_fov) {
		// p_size becomes the width here; with p_flip_fov it already is. Size 10 at aspect 2 gives
		// 20 by 10 without the flip and 10 by 5 with it.
		p_size *= p_aspect;
	}
	set_orthogonal(-p_size / 2, +p_size / 2, -p_size / p_aspect / 2, +p_size / p_aspect / 2, p_znear, p_zfar);
}

void CameraMatrix::set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	// Any bad pair of bounds is reported and leaves the matrix as it was.
	if (p_right <= p_left) {
		report_error("set_frustum", "core/math/camera_matrix", __LINE__, "Condition \"p_right <= p_left\" is true.");
		return;
	}
	if (p_top <= p_bottom) {
		report_error("set_frustum", "core/math/camera_matrix", __LINE__, "Condition \"p_top <= p_bottom\" is true.");
		return;
	}
	if (p_far <= p_near) {
		report_error("set_frustum", "core/math/camera_matrix", __LINE__, "Condition \"p_far <= p_near\" is true.");
		return;
	}

	real_t *te = &matrix[0][0];
	real_t x = 2 * p_near / (p_right - p_left);
	real_t y = 2 * p_near / (p_top - p_bottom);

	real_t a = (p_right + p_left) / (p_right - p_left);
	real_t b = (p_top + p_bottom) / (p_top - p_bottom);
	real_t c = -(p_far + p_near) / (p_far - p_near);
	real_t d = -2 * p_far * p_near / (p_far - p_near);

	te[0] = x;
	te[1] = 0;
	te[2] = 0;
	te[3] = 0;
	te[4] = 0;
	te[5] = y;
	te[6] = 0;
	te[7] = 0;
	// These two shift the centre for off-axis bounds and are 0 for a symmetric frustum, which is
	// what get_fov tests.
	te[8] = a;
	te[9] = b;
	te[10] = c;
	te[11] = -1;
	te[12] = 0;
	te[13] = 0;
	te[14] = d;
	te[15] = 0;
}

real_t CameraMatrix::get_z_far() const {
	const real_t *matrix = (const real_t *)this->matrix;
	Plane new_plane = Plane(matrix[3] - matrix[2],
			matrix[7] - matrix[6],
			matrix[11] - matrix[10],
			matrix[15] - matrix[14]);

	// The inside of the far plane is n . p + d >= 0. Negating only the normal turns that into -n .
	// p <= d, so d is the distance along -z. With near 1 and far 3 the plane is (0, 0, 1) with d =
	// 3, giving 3.
	new_plane.normal = -new_plane.normal;
	new_plane.normalize();

	return new_plane.d;
}

real_t CameraMatrix::get_z_near() const {
	const real_t *matrix = (const real_t *)this->matrix;
	Plane new_plane = Plane(matrix[3] + matrix[2],
			matrix[7] + matrix[6],
			matrix[11] + matrix[10],
			-matrix[15] - matrix[14]);

	// Here d was negated instead of the normal, and normalising matters: with near 1 and far 3 the
	// plane is (0, 0, -3) with d = 3, and dividing by 3 gives 1.
	new_plane.normalize();
	return new_plane.d;
}

Vector2 CameraMatrix::near_plane_half_extents() const {
	const real_t *matrix = (const real_t *)this->matrix;
	Plane near_plane = Plane(matrix[3] + matrix[2],
			matrix[7] + matrix[6],
			matrix[11] + matrix[10],
			-matrix[15] - matrix[14]);
	near_plane.normalize();

	Plane right_plane = Plane(matrix[3] - matrix[0],
			matrix[7] - matrix[4],
			matrix[11] - matrix[8],
			-matrix[15] + matrix[12]);
	right_plane.normalize();

	Plane top_plane = Plane(matrix[3] - matrix[1],
			matrix[7] - matrix[5],
			matrix[11] - matrix[9],
			-matrix[15] + matrix[13]);
	top_plane.normalize();

	// Planes that do not meet leave the point at the origin.
	Vector3 res;
	// The three planes meet at the top right corner of the near plane. Its x and y are half the
	// width and height only when the frustum is centred; 90 degrees vertically at aspect 2 with
	// near 1 gives (2, 1).
	near_plane.intersect_3(right_plane, top_plane, &res);

	return Vector2(res.x, res.y);
}

void CameraMatrix::get_frustum_planes(const Transform &p_transform, Plane r_planes[6]) const {
	const real_t *matrix = (const real_t *)this->matrix;

	// Each plane combines the fourth row with one other row; the normals
	// point out of the frustum.
	const Plane clip_planes[6] = {
		Plane(matrix[3] + matrix[2], matrix[7] + matrix[6], matrix[11] + matrix[10], matrix[15] + matrix[14]), // near
		Plane(matrix[3] - matrix[2], matrix[7] - matrix[6], matrix[11] - matrix[10], matrix[15] - matrix[14]), // far
		Plane(matrix[3] + matrix[0], matrix[7] + matrix[4], matrix[11] + matrix[8], matrix[15] + matrix[12]),  // left
		Plane(matrix[3] - matrix[1], matrix[7] - matrix[5], matrix[11] - matrix[9], matrix[15] - matrix[13]),  // top
		Plane(matrix[3] - matrix[0], matrix[7] - matrix[4], matrix[11] - matrix[8], matrix[15] - matrix[12]),  // right
		Plane(matrix[3] + matrix[1], matrix[7] + matrix[5], matrix[11] + matrix[9], matrix[15] + matrix[13]),  // bottom
	};

	// The order of clip_planes is part of the contract, because get_endpoints indexes the result
	// with the PLANE_ constants.
	for (int i = 0; i < 6; i++) {
		Plane plane = clip_planes[i];
		plane.normal = -plane.normal;
		plane.normalize();
		r_planes[i] = p_transform.xform(plane);
	}
}

Vector<Plane> CameraMatrix::frustum_planes(const Transform &p_transform) const {
	Plane planes[6];
	get_frustum_planes(p_transform, planes);

	Vector<Plane> result;
	if (result.resize(6) != OK) {
		return result;
	}
	// The pointer is taken after resize, which may move the storage.
	Plane *w = result.ptrw();
	for (int i = 0; i < 6; i++) {
		w[i] = planes[i];
	}
	return result;
}

bool CameraMatrix::get_endpoints(const Transform &p_transform, Vector3 *p_8points) const {
	Plane planes[6];
	// The identity transform keeps the planes in camera space, so p_transform is applied just
	// once, to the finished corners.
	get_frustum_planes(Transform(), planes);

	const Planes intersections[8][3] = {
		{ PLANE_FAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_FAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_BOTTOM },
	};

	for (int i = 0; i < 8; i++) {
		Vector3 point;
		bool res = planes[intersections[i][0]].intersect_3(planes[intersections[i][1]], planes[intersections[i][2]], &point);
		// Corners found before the failure have already been written to p_8points.
		if (!res) {
			report_error("get_endpoints", "core/math/camera_matrix", __LINE__, "Condition \"!res\" is true. Returned: false");
			return false;
		}
		p_8points[i] = p_transform.xform(point);
	}
	return true;
}

real_t CameraMatrix::get_fov() const {
	const real_t *matrix = (const real_t *)this->matrix;

	Plane right_plane = Plane(matrix[3] - matrix[0],
			matrix[7] - matrix[4],
			matrix[11] - matrix[8],
			matrix[15] - matrix[12]);
	right_plane.normalize();

	// The angle between the side plane's normal and the x axis is half the horizontal field of
	// view. At 90 degrees and aspect 1 the normal's x is about 0.707 in size, giving 45, doubled
	// below.
	real_t right_degrees = (real_t)((double)Math::acos(Math::abs(right_plane.normal.x)) * 180.0 / Math_PI);

	if ((matrix[8] == 0) && (matrix[9] == 0)) {
		return right_degrees * 2.0f;
	}

	// An asymmetric frustum: both halves separately.
	Plane left_plane = Plane(matrix[3] + matrix[0],
			matrix[7] + matrix[4],
			matrix[11] + matrix[8],
			matrix[15] + matrix[12]);
	left_plane.normalize();

	real_t left_degrees = (real_t)((double)Math::acos(Math::abs(left_plane.normal.x)) * 180.0 / Math_PI);
	return right_degrees + left_degrees;
}

// The plane serves as a plain four-component vector, with d as w. The result is not divided by w.
Plane CameraMatrix::xform4(const Plane &p_vec4) const {
	Plane ret;
	ret.normal.x = matrix[0][0] * p_vec4.normal.x + matrix[1][0] * p_vec4.normal.y + matrix[2][0] * p_vec4.normal.z + matrix[3][0] * p_vec4.d;
	ret.normal.y = matrix[0][1] * p_vec4.normal.x + matrix[1][1] * p_vec4.normal.y + matrix[2][1] * p_vec4.normal.z + matrix[3][1] * p_vec4.d;
	ret.normal.z = matrix[0][2] * p_vec4.normal.x + matrix[1][2] * p_vec4.normal.y + matrix[2][2] * p_vec4.normal.z + matrix[3][2] * p_vec4.d;
	ret.d = matrix[0][3] * p_vec4.normal.x + matrix[1][3] * p_vec4.normal.y + matrix[2][3] * p_vec4.normal.z + matrix[3][3] * p_vec4.d;
	return ret;
}

// Starting from the identity gives a defined matrix even when a setter rejects its arguments.
CameraMatrix::CameraMatrix() {
	set_identity();
}
