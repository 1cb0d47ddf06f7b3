/*
 * Compares, combines and clips boxes, tests them against rays, segments and planes, and picks axes
 * and corners. The far corner is computed as position + size, and the tests expect it not to lie
 * below position, so a box with a negative size should go through abs() first. The ray and segment
 * tests share one idea: each axis narrows the stretch of the line that lies within the box, and an
 * empty stretch means a miss.
 */
#include "core/math/aabb.h"

#include "core/error_macros.h"
#include "core/ustring.h"

// The sign is kept: size (-1, 2, 3) gives -6.
real_t AABB::get_area() const {
	return size.x * size.y * size.z;
}

bool AABB::operator==(const AABB &p_rval) const {
	return ((position == p_rval.position) && (size == p_rval.size));
}

bool AABB::operator!=(const AABB &p_rval) const {
	return ((position != p_rval.position) || (size != p_rval.size));
}

bool AABB::is_equal_approx(const AABB &p_aabb) const {
	return position.is_equal_approx(p_aabb.position) && size.is_equal_approx(p_aabb.size);
}

// Works on corners, since sizes alone say nothing when positions differ. On x, position 0 size 2
// merged with position 5 size 1 spans 0 to 6, so size 6. A zero-size box at the origin therefore
// stretches the result to the origin.
void AABB::merge_with(const AABB &p_aabb) {
	Vector3 beg_1, beg_2;
	Vector3 end_1, end_2;
	Vector3 min, max;

	beg_1 = position;
	beg_2 = p_aabb.position;
	end_1 = Vector3(size.x, size.y, size.z) + beg_1;
	end_2 = Vector3(p_aabb.size.x, p_aabb.size.y, p_aabb.size.z) + beg_2;

	min.x = (beg_1.x < beg_2.x) ? beg_1.x : beg_2.x;
	min.y = (beg_1.y < beg_2.y) ? beg_1.y : beg_2.y;
	min.z = (beg_1.z < beg_2.z) ? beg_1.z : beg_2.z;

	max.x = (end_1.x > end_2.x) ? end_1.x : end_2.x;
	max.y = (end_1.y > end_2.y) ? end_1.y : end_2.y;
	max.z = (end_1.z > end_2.z) ? end_1.z : end_2.z;

	position = min;
	size = max - min;
}

AABB AABB::merge(const AABB &p_with) const {
	AABB aabb = *this;
	aabb.merge_with(p_with);
	return aabb;
}

AABB AABB::intersection(const AABB &p_aabb) const {
	Vector3 src_min = position;
	Vector3 src_max = position + size;
	Vector3 dst_min = p_aabb.position;
	Vector3 dst_max = p_aabb.position + p_aabb.size;

	Vector3 min, max;

	// Touching boxes pass: spans 0 to 2 and 2 to 5 give a box at 2 with size 0 on that axis.
	// has_no_area() is thus true both for a touch and for a miss.
	if (src_min.x > dst_max.x || src_max.x < dst_min.x) {
		return AABB();
	}
	min.x = (src_min.x > dst_min.x) ? src_min.x : dst_min.x;
	max.x = (src_max.x < dst_max.x) ? src_max.x : dst_max.x;

	if (src_min.y > dst_max.y || src_max.y < dst_min.y) {
		return AABB();
	}
	min.y = (src_min.y > dst_min.y) ? src_min.y : dst_min.y;
	max.y = (src_max.y < dst_max.y) ? src_max.y : dst_max.y;

	if (src_min.z > dst_max.z || src_max.z < dst_min.z) {
		return AABB();
	}
	min.z = (src_min.z > dst_min.z) ? src_min.z : dst_min.z;
	max.z = (src_max.z < dst_max.z) ? src_max.z : dst_max.z;

	return AABB(min, max - min);
}

// near and far are the entry and exit as multiples of p_dir, which need not be unit length. For a
// box from 0 to 1, a ray from (-2, 0.5, 0.5) along (1, 0, 0) gets near 2, far 3, entry point (0,
// 0.5, 0.5) and normal (-1, 0, 0). The outputs are written only on a hit, and either may be null.
bool AABB::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_clip, Vector3 *r_normal) const {
	Vector3 end = position + size;
	real_t near = -1e20f;
	real_t far = 1e20f;
	// Stays -1 when the direction is zero on every axis; the start then counts as inside and the
	// normal is never indexed.
	int axis = -1;

	for (int i = 0; i < 3; i++) {
		// Parallel to these two sides, the ray can't cross them, so only its start decides, and
		// dividing by zero is avoided.
		if (p_dir[i] == 0) {
			if ((p_from[i] < position[i]) || (p_from[i] > end[i])) {
				return false;
			}
		} else {
			real_t c1 = (position[i] - p_from[i]) / p_dir[i];
			real_t c2 = (end[i] - p_from[i]) / p_dir[i];

			// A negative direction meets the high side first.
			if (c1 > c2) {
				SWAP(c1, c2);
			}
			// Strict, so a ray that enters exactly through an edge keeps the earlier axis for its
			// normal.
			if (c1 > near) {
				near = c1;
				axis = i;
			}
			if (c2 < far) {
				far = c2;
			}
			// Either the ray leaves one pair of sides before entering another, or the whole box
			// lies behind the start.
			if ((near > far) || (far < 0)) {
				return false;
			}
		}
	}

	// A ray starting inside the box enters at its start, through no face.
	bool inside = axis < 0 || near < 0;
	if (r_clip) {
		*r_clip = inside ? p_from : p_from + p_dir * near;
	}
	if (r_normal) {
		*r_normal = Vector3();
		if (!inside) {
			(*r_normal)[axis] = p_dir[axis] > 0 ? -1.0f : 1.0f;
		}
	}
	return true;
}

// min and max are fractions of the segment. From x = -1 to 3 against a box from 0 to 1, the length
// is 4, so min is 0.25, max 0.5 and the entry is at x = 0.
bool AABB::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_clip, Vector3 *r_normal) const {
	real_t min = 0, max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < 3; i++) {
		real_t seg_from = p_from[i];
		real_t seg_to = p_to[i];
		real_t box_begin = position[i];
		real_t box_end = box_begin + size[i];
		real_t cmin, cmax;
		real_t csign;

		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			csign = -1.0;
		} else {
			// Equal coordinates also come here. Passing this test puts them within the box's span,
			// so neither division by the zero length below is reached.
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			// Negative here, as are the numerators, so the fractions come out positive: from 3 to
			// -1 against 0 to 1, cmin is -2 / -4 = 0.5.
			real_t length = seg_to - seg_from;
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1.0;
		}

		// A start exactly on a face gives cmin 0, just like one inside, so the normal stays zero
		// for it too.
		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}

	Vector3 rel = p_to - p_from;

	if (r_normal) {
		Vector3 normal;
		normal[axis] = sign;
		*r_normal = normal;
	}

	if (r_clip) {
		*r_clip = p_from + rel * min;
	}

	return true;
}

// Touching is one-sided: a box resting on the plane from above intersects it, while one touching
// it from below has no corner over it and does not.
bool AABB::intersects_plane(const Plane &p_plane) const {
	Vector3 points[8] = {
		Vector3(position.x, position.y, position.z),
		Vector3(position.x, position.y, position.z + size.z),
		Vector3(position.x, position.y + size.y, position.z),
		Vector3(position.x, position.y + size.y, position.z + size.z),
		Vector3(position.x + size.x, position.y, position.z),
		Vector3(position.x + size.x, position.y, position.z + size.z),
		Vector3(position.x + size.x, position.y + size.y, position.z),
		Vector3(position.x + size.x, position.y + size.y, position.z + size.z),
	};

	bool over = false;
	bool under = false;

	for (int i = 0; i < 8; i++) {
		if (p_plane.distance_to(points[i]) > 0) {
			over = true;
		} else {
			under = true;
		}
	}

	return under && over;
}

Vector3 AABB::get_longest_axis() const {
	Vector3 axis(1, 0, 0);
	real_t max_size = size.x;

	if (size.y > max_size) {
		axis = Vector3(0, 1, 0);
		// Without this update, size (1, 3, 2) would pick z, as 2 exceeds 1. Ties keep the earlier
		// axis.
		max_size = size.y;
	}
	if (size.z > max_size) {
		axis = Vector3(0, 0, 1);
	}
	return axis;
}

int AABB::get_longest_axis_index() const {
	int axis = 0;
	real_t max_size = size.x;

	if (size.y > max_size) {
		axis = 1;
		max_size = size.y;
	}
	if (size.z > max_size) {
		axis = 2;
	}
	return axis;
}

// Ties go to the earlier axis here as well, so a cube has x as both its longest and its shortest
// axis.
Vector3 AABB::get_shortest_axis() const {
	Vector3 axis(1, 0, 0);
	real_t min_size = size.x;

	if (size.y < min_size) {
		axis = Vector3(0, 1, 0);
		min_size = size.y;
	}
	if (size.z < min_size) {
		axis = Vector3(0, 0, 1);
	}
	return axis;
}

int AABB::get_shortest_axis_index() const {
	int axis = 0;
	real_t min_size = size.x;

	if (size.y < min_size) {
		axis = 1;
		min_size = size.y;
	}
	if (size.z < min_size) {
		axis = 2;
	}
	return axis;
}

// A negative amount shrinks the box and is not clamped: size 1 grown by -0.6 becomes about -0.2.
AABB AABB::grow(real_t p_by) const {
	AABB aabb = *this;
	aabb.grow_by(p_by);
	return aabb;
}

AABB AABB::expand(const Vector3 &p_vector) const {
	AABB aabb = *this;
	aabb.expand_to(p_vector);
	return aabb;
}

// Corner 5 is binary 101: high x, low y, high z. The corner array in intersects_plane() follows
// the same order.
Vector3 AABB::get_endpoint(int p_point) const {
	switch (p_point) {
		case 0:
			return Vector3(position.x, position.y, position.z);
		case 1:
			return Vector3(position.x, position.y, position.z + size.z);
		case 2:
			return Vector3(position.x, position.y + size.y, position.z);
		case 3:
			return Vector3(position.x, position.y + size.y, position.z + size.z);
		case 4:
			return Vector3(position.x + size.x, position.y, position.z);
		case 5:
			return Vector3(position.x + size.x, position.y, position.z + size.z);
		case 6:
			return Vector3(position.x + size.x, position.y + size.y, position.z);
		case 7:
			return Vector3(position.x + size.x, position.y + size.y, position.z + size.z);
	}

	// Reached only for a number outside 0 to 7.
	ERR_FAIL_V(Vector3());
}

AABB::operator String() const {
	return String(position) + " - " + String(size);
}
