/*
 * Overlap, intersection, union and growth of axis-aligned rectangles given as a position and a
 * size. The operations work on edges: they derive the end corner from position plus size, compare,
 * and turn the outcome back into a size. The integer versions do the same with 64-bit sums. Sizes
 * are expected not to be negative, since the position is taken as the lower corner.
 */
#include "core/math/rect2.h"

#include "core/math/transform_2d.h"
#include "core/ustring.h"

// A separating-axis test: the shapes are apart as soon as one direction is found in which their
// extents do not overlap.
bool Rect2::intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const {
	// The placed corners of rect, tested first against this rectangle's
	// bounds, then both corner sets projected on the transform's axes.
	const Vector2 xf_points[4] = {
		p_xform.xform(p_rect.position),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y)),
		p_xform.xform(Vector2(p_rect.position.x, p_rect.position.y + p_rect.size.y)),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y + p_rect.size.y)),
	};

	bool low_limit;

	// Each of these four passes looks for a corner on the inner side of one edge. If there is
	// none, that edge separates the shapes. The comparisons are strict, so with this rectangle
	// spanning y 0 to 10, corners that all have y of 10 or more count as apart.
	low_limit = false;
	for (const Vector2 &q : xf_points) {
		if (q.y > position.y) {
			low_limit = true;
			break;
		}
	}
	if (!low_limit) {
		return false;
	}

	low_limit = false;
	for (const Vector2 &q : xf_points) {
		if (q.y < position.y + size.y) {
			low_limit = true;
			break;
		}
	}
	if (!low_limit) {
		return false;
	}

	low_limit = false;
	for (const Vector2 &q : xf_points) {
		if (q.x > position.x) {
			low_limit = true;
			break;
		}
	}
	if (!low_limit) {
		return false;
	}

	low_limit = false;
	for (const Vector2 &q : xf_points) {
		if (q.x < position.x + size.x) {
			low_limit = true;
			break;
		}
	}
	if (!low_limit) {
		return false;
	}

	const Vector2 own_points[4] = {
		position,
		Vector2(position.x + size.x, position.y),
		Vector2(position.x, position.y + size.y),
		Vector2(position.x + size.x, position.y + size.y),
	};

	for (int axis = 0; axis < 2; axis++) {
		// The axis need not have unit length, because both corner sets are projected on it and
		// scale alike.
		const Vector2 &dir = p_xform.elements[axis];
		real_t own_min = own_points[0].dot(dir);
		real_t own_max = own_min;
		for (int i = 1; i < 4; i++) {
			real_t d = own_points[i].dot(dir);
			own_min = MIN(own_min, d);
			own_max = MAX(own_max, d);
		}
		real_t xf_min = xf_points[0].dot(dir);
		real_t xf_max = xf_min;
		for (int i = 1; i < 4; i++) {
			real_t d = xf_points[i].dot(dir);
			xf_min = MIN(xf_min, d);
			xf_max = MAX(xf_max, d);
		}
		// Unlike the edge passes above, extents that merely touch on this axis do not separate the
		// shapes.
		if (own_min > xf_max) {
			return false;
		}
		if (xf_min > own_max) {
			return false;
		}
	}

	return true;
}

Rect2 Rect2::clip(const Rect2 &p_rect) const {
	Rect2 new_rect = p_rect;
	if (!intersects(new_rect)) {
		return Rect2();
	}

	new_rect.position.x = MAX(p_rect.position.x, position.x);
	new_rect.position.y = MAX(p_rect.position.y, position.y);

	Point2 p_rect_end = p_rect.position + p_rect.size;
	Point2 end = position + size;

	// The size is measured from the new position, which must be set first. Spans 0 to 10 and 5 to
	// 15 give position 5, end 10 and size 5.
	new_rect.size.x = MIN(p_rect_end.x, end.x) - new_rect.position.x;
	new_rect.size.y = MIN(p_rect_end.y, end.y) - new_rect.position.y;
	return new_rect;
}

Rect2 Rect2::merge(const Rect2 &p_rect) const {
	Rect2 new_rect;

	new_rect.position.x = MIN(p_rect.position.x, position.x);
	new_rect.position.y = MIN(p_rect.position.y, position.y);

	// Until the subtraction below, size holds the far corner. Spans 0 to 2 and 5 to 6 give
	// position 0, end 6 and size 6.
	new_rect.size.x = MAX(p_rect.position.x + p_rect.size.x, position.x + size.x);
	new_rect.size.y = MAX(p_rect.position.y + p_rect.size.y, position.y + size.y);

	new_rect.size = new_rect.size - new_rect.position;
	return new_rect;
}

bool Rect2::is_equal_approx(const Rect2 &p_rect) const {
	return position.is_equal_approx(p_rect.position) && size.is_equal_approx(p_rect.size);
}

Rect2 Rect2::grow_margin(Margin p_margin, real_t p_amount) const {
	Rect2 g = *this;
	switch (p_margin) {
		case MARGIN_LEFT:
			// Moving the left or top edge shifts the position and changes the size by the same
			// amount, which keeps the opposite edge in place. A negative amount shrinks the
			// rectangle.
			g.position.x -= p_amount;
			g.size.x += p_amount;
			break;
		case MARGIN_TOP:
			g.position.y -= p_amount;
			g.size.y += p_amount;
			break;
		case MARGIN_RIGHT:
			g.size.x += p_amount;
			break;
		case MARGIN_BOTTOM:
			g.size.y += p_amount;
			break;
	}
	return g;
}

Rect2i Rect2i::clip(const Rect2i &p_rect) const {
	Rect2i new_rect = p_rect;

	// Sums are widened because an end can exceed 32 bits: 2000000000 + 1000000000 does. Rectangles
	// that only touch pass this test, so spans 0 to 10 and 10 to 20 give position 10 with size 0,
	// not the default rectangle.
	if (position.x > (int64_t)p_rect.position.x + p_rect.size.x || (int64_t)position.x + size.x < p_rect.position.x ||
			position.y > (int64_t)p_rect.position.y + p_rect.size.y || (int64_t)position.y + size.y < p_rect.position.y) {
		return Rect2i();
	}

	new_rect.position.x = MAX(p_rect.position.x, position.x);
	new_rect.position.y = MAX(p_rect.position.y, position.y);

	int64_t rect_end_x = (int64_t)p_rect.position.x + p_rect.size.x;
	int64_t rect_end_y = (int64_t)p_rect.position.y + p_rect.size.y;
	int64_t end_x = (int64_t)position.x + size.x;
	int64_t end_y = (int64_t)position.y + size.y;

	new_rect.size.x = (int32_t)(MIN(rect_end_x, end_x) - new_rect.position.x);
	new_rect.size.y = (int32_t)(MIN(rect_end_y, end_y) - new_rect.position.y);
	return new_rect;
}

Rect2i Rect2i::merge(const Rect2i &p_rect) const {
	Rect2i new_rect;

	new_rect.position.x = MIN(p_rect.position.x, position.x);
	new_rect.position.y = MIN(p_rect.position.y, position.y);

	// The far ends are compared in 64 bits, so a sum that would wrap cannot be mistaken for the
	// smaller one.
	int64_t end_x = MAX((int64_t)p_rect.position.x + p_rect.size.x, (int64_t)position.x + size.x);
	int64_t end_y = MAX((int64_t)p_rect.position.y + p_rect.size.y, (int64_t)position.y + size.y);

	new_rect.size.x = (int32_t)(end_x - new_rect.position.x);
	new_rect.size.y = (int32_t)(end_y - new_rect.position.y);
	return new_rect;
}

Rect2::operator String() const {
	return String(position) + ", " + String(size);
}
