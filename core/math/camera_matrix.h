#pragma once

// The 4x4 projection matrix. matrix[i][j]: the first index selects a column,
// the second a row, so a point (x, y, z, 1) maps to component j =
// m[0][j] x + m[1][j] y + m[2][j] z + m[3][j].
//
//     CameraMatrix proj;
//     proj.set_perspective(70, 16.0 / 9.0, 0.05, 100);
//     Vector3 corners[8];
//     proj.get_endpoints(camera_transform, corners);

#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/vector2.h"

template <class T>
class Vector;

struct CameraMatrix {
	// The frustum planes, in the order the plane getters use.
	enum Planes {
		PLANE_NEAR,
		PLANE_FAR,
		PLANE_LEFT,
		PLANE_TOP,
		PLANE_RIGHT,
		PLANE_BOTTOM
	};

	real_t matrix[4][4];

	void set_identity();
	// fovy in degrees; with flip_fov the angle is horizontal and converted
	// through the aspect. A zero depth range, aspect or angle leaves the
	// matrix unchanged.
	void set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov = false);
	void set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar);
	void set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov = false);
	// Off-centre perspective; an empty or inverted range is reported and
	// leaves the matrix unchanged.
	void set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);

	real_t get_z_far() const;
	real_t get_z_near() const;
	// The horizontal field of view in degrees.
	real_t get_fov() const;

	// The six planes in clip space (the PLANE_* order), normalised, placed
	// by the transform.
	void get_frustum_planes(const Transform &p_transform, Plane r_planes[6]) const;
	Vector<Plane> frustum_planes(const Transform &p_transform) const;
	// The eight corners placed by the transform, far ones first; false
	// (reported) when three planes do not meet.
	bool get_endpoints(const Transform &p_transform, Vector3 *p_8points) const;
	// Half width and half height of the near plane.
	Vector2 near_plane_half_extents() const;

	// The matrix applied to a homogeneous point held as (normal, d).
	Plane xform4(const Plane &p_vec4) const;

	CameraMatrix();
};
