#pragma once

// Axis-aligned rectangles: Rect2 in floats and Rect2i in 32-bit integers.
// The rectangle spans position to position + size; sizes are not kept
// positive (see abs()).
//
//     Rect2 r(0, 0, 10, 10);
//     if (r.has_point(p)) { ... }
//     Rect2 both = r.merge(other);

#include "core/math/vector2.h"

struct Transform2D;

// Sides of a rectangle, as the script constants number them.
enum Margin {
	MARGIN_LEFT,
	MARGIN_TOP,
	MARGIN_RIGHT,
	MARGIN_BOTTOM,
};

struct Rect2 {
	Point2 position;
	Size2 size;

	const Vector2 &get_position() const { return position; }
	void set_position(const Vector2 &p_pos) { position = p_pos; }
	const Vector2 &get_size() const { return size; }
	void set_size(const Vector2 &p_size) { size = p_size; }
	Vector2 get_end() const { return position + size; }
	void set_end(const Vector2 &p_end) { size = p_end - position; }

	real_t get_area() const { return size.width * size.height; }
	_FORCE_INLINE_ bool has_no_area() const { return size.x <= 0 || size.y <= 0; }

	// Strict overlap; with borders included, touching rectangles overlap too.
	_FORCE_INLINE_ bool intersects(const Rect2 &p_rect, bool p_include_borders = false) const {
		if (p_include_borders) {
			if (position.x > (p_rect.position.x + p_rect.size.width)) {
				return false;
			}
			if ((position.x + size.width) < p_rect.position.x) {
				return false;
			}
			if (position.y > (p_rect.position.y + p_rect.size.height)) {
				return false;
			}
			if ((position.y + size.height) < p_rect.position.y) {
				return false;
			}
		} else {
			if (position.x >= (p_rect.position.x + p_rect.size.width)) {
				return false;
			}
			if ((position.x + size.width) <= p_rect.position.x) {
				return false;
			}
			if (position.y >= (p_rect.position.y + p_rect.size.height)) {
				return false;
			}
			if ((position.y + size.height) <= p_rect.position.y) {
				return false;
			}
		}
		return true;
	}

	// Whether this rectangle overlaps rect placed by xform.
	bool intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const;

	// The other rectangle lies inside, borders included.
	inline bool encloses(const Rect2 &p_rect) const {
		return (p_rect.position.x >= position.x) && (p_rect.position.y >= position.y) &&
			   ((p_rect.position.x + p_rect.size.x) <= (position.x + size.x)) &&
			   ((p_rect.position.y + p_rect.size.y) <= (position.y + size.y));
	}

	// The overlap, or the zero rectangle when they do not overlap.
	Rect2 clip(const Rect2 &p_rect) const;
	// The smallest rectangle holding both; a zero-size rectangle still counts.
	Rect2 merge(const Rect2 &p_rect) const;

	// Left and top edges inside, right and bottom edges outside.
	_FORCE_INLINE_ bool has_point(const Point2 &p_point) const {
		if (p_point.x < position.x) {
			return false;
		}
		if (p_point.y < position.y) {
			return false;
		}
		if (p_point.x >= (position.x + size.x)) {
			return false;
		}
		if (p_point.y >= (position.y + size.y)) {
			return false;
		}
		return true;
	}

	bool is_equal_approx(const Rect2 &p_rect) const;

	// "x, y, width, height".
	operator String() const;

	bool operator==(const Rect2 &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2 &p_rect) const { return position != p_rect.position || size != p_rect.size; }

	inline Rect2 grow(real_t p_by) const {
		Rect2 g = *this;
		g.position.x -= p_by;
		g.position.y -= p_by;
		g.size.width += p_by * 2;
		g.size.height += p_by * 2;
		return g;
	}
	// Moves one side outwards; an unknown side leaves the rectangle as it is.
	Rect2 grow_margin(Margin p_margin, real_t p_amount) const;
	inline Rect2 grow_individual(real_t p_left, real_t p_top, real_t p_right, real_t p_bottom) const {
		Rect2 g = *this;
		g.position.x -= p_left;
		g.position.y -= p_top;
		g.size.width += p_left + p_right;
		g.size.height += p_top + p_bottom;
		return g;
	}

	// Grown to hold the point.
	_FORCE_INLINE_ Rect2 expand(const Vector2 &p_vector) const {
		Rect2 r = *this;
		r.expand_to(p_vector);
		return r;
	}
	inline void expand_to(const Vector2 &p_vector) {
		Vector2 begin = position;
		Vector2 end = position + size;
		if (p_vector.x < begin.x) {
			begin.x = p_vector.x;
		}
		if (p_vector.y < begin.y) {
			begin.y = p_vector.y;
		}
		if (p_vector.x > end.x) {
			end.x = p_vector.x;
		}
		if (p_vector.y > end.y) {
			end.y = p_vector.y;
		}
		position = begin;
		size = end - begin;
	}

	// The same area with a non-negative size.
	_FORCE_INLINE_ Rect2 abs() const {
		return Rect2(Point2(position.x + MIN(size.x, (real_t)0), position.y + MIN(size.y, (real_t)0)), size.abs());
	}

	Rect2() {}
	Rect2(real_t p_x, real_t p_y, real_t p_width, real_t p_height) :
			position(Point2(p_x, p_y)),
			size(Size2(p_width, p_height)) {}
	Rect2(const Point2 &p_pos, const Size2 &p_size) :
			position(p_pos),
			size(p_size) {}
};

// Edge sums are taken in 64 bits so extreme rectangles compare correctly.
struct Rect2i {
	Point2i position;
	Size2i size;

	const Point2i &get_position() const { return position; }
	void set_position(const Point2i &p_position) { position = p_position; }
	const Point2i &get_size() const { return size; }
	void set_size(const Point2i &p_size) { size = p_size; }
	Point2i get_end() const { return position + size; }

	int64_t get_area() const { return (int64_t)size.width * size.height; }
	_FORCE_INLINE_ bool has_no_area() const { return size.x <= 0 || size.y <= 0; }

	// Strict overlap: rectangles that only touch do not intersect.
	inline bool intersects(const Rect2i &p_rect) const {
		if (position.x >= ((int64_t)p_rect.position.x + p_rect.size.width)) {
			return false;
		}
		if (((int64_t)position.x + size.width) <= p_rect.position.x) {
			return false;
		}
		if (position.y >= ((int64_t)p_rect.position.y + p_rect.size.height)) {
			return false;
		}
		if (((int64_t)position.y + size.height) <= p_rect.position.y) {
			return false;
		}
		return true;
	}

	inline bool encloses(const Rect2i &p_rect) const {
		return (p_rect.position.x >= position.x) && (p_rect.position.y >= position.y) &&
			   (((int64_t)p_rect.position.x + p_rect.size.x) <= ((int64_t)position.x + size.x)) &&
			   (((int64_t)p_rect.position.y + p_rect.size.y) <= ((int64_t)position.y + size.y));
	}

	// The overlap; touching rectangles give a size of 0 on that axis, apart
	// ones the zero rectangle.
	Rect2i clip(const Rect2i &p_rect) const;
	Rect2i merge(const Rect2i &p_rect) const;

	bool has_point(const Point2i &p_point) const {
		if (p_point.x < position.x) {
			return false;
		}
		if (p_point.y < position.y) {
			return false;
		}
		if (p_point.x >= ((int64_t)position.x + size.x)) {
			return false;
		}
		if (p_point.y >= ((int64_t)position.y + size.y)) {
			return false;
		}
		return true;
	}

	bool operator==(const Rect2i &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2i &p_rect) const { return position != p_rect.position || size != p_rect.size; }

	Rect2i grow(int32_t p_by) const {
		Rect2i g = *this;
		g.position -= Point2i(p_by, p_by);
		g.size += Point2i(p_by, p_by) * 2;
		return g;
	}

	operator Rect2() const { return Rect2(Vector2(position), Vector2(size)); }

	// Truncates each of the four floats toward zero.
	explicit Rect2i(const Rect2 &p_r2) :
			position(p_r2.position),
			size(p_r2.size) {}
	Rect2i() {}
	Rect2i(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height) :
			position(Point2i(p_x, p_y)),
			size(Size2i(p_width, p_height)) {}
	Rect2i(const Point2i &p_pos, const Size2i &p_size) :
			position(p_pos),
			size(p_size) {}
};
