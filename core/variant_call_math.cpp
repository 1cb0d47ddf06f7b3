// Built-in methods of the math value types, registered in two groups so the
// type order of the table holds: Vector2, Rect2, Vector3, Plane, Quat, Color,
// RID and NodePath before the containers; AABB, Transform2D, Basis and
// Transform after the pooled arrays.
//
// Every callback reads its receiver in place and converts its arguments with
// the Variant conversions; the math runs in single precision and a float
// result is the single-precision value widened to the Variant's double.

#include "core/color.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/node_path.h"
#include "core/pool_vector.h"
#include "core/rid.h"
#include "core/ustring.h"
#include "core/variant_call_registry.h"
#include "core/variant_internal.h"

namespace {

// A callback of the table's shape with its body inline; each body uses only
// what it needs of the three parameters.
#define MATH_METHOD(...) \
	[]([[maybe_unused]] Variant &r_ret, [[maybe_unused]] Variant &p_self, [[maybe_unused]] const Variant **p_args) { __VA_ARGS__; }

// The result refers to the value inside the Variant, so nothing is copied or converted, and T has
// to be exactly the stored type. Callbacks rely on being called with a receiver of the type they
// are registered under; where an argument is read this way, its get_type() is tested first.
template <class T>
_FORCE_INLINE_ const T &self(const Variant &p_self) {
	return VariantInternal::get<T>(p_self);
}

// Argument number p_index converted to the declared type: floats, ints,
// vectors, boxes, planes, rotations and transforms by the Variant
// conversions (a value that does not convert gives zero or the identity);
// bools are true unless the value is its type's zero.
template <class T>
_FORCE_INLINE_ T arg(const Variant **p_args, int p_index) {
	// The return type T selects the conversion operator of Variant, which is why callers have to
	// spell it out: arg<float> and arg<int> on the same argument take different conversions. The
	// index is not checked, so a callback may read only as many arguments as its registration
	// lists; cubic_interpolate reads 0 to 3 and lists four.
	return *p_args[p_index];
}

// The type given here and the T the callback reads are written separately and must be kept in step
// by hand: REAL goes with arg<float>, INT with arg<int>. NIL stands for an argument that the
// callback sorts out by its stored type, as the xform methods do.
_FORCE_INLINE_ BuiltinMethodArg param(const char *p_name, Variant::Type p_type) {
	return BuiltinMethodArg(StringName(p_name), p_type);
}

// A constant method that returns a value of p_return (none for NIL).
void add_method(Variant::Type p_type, Variant::Type p_return, const char *p_name, BuiltinMethodFunc p_func,
		const BuiltinMethodArg &p_arg1 = BuiltinMethodArg(), const BuiltinMethodArg &p_arg2 = BuiltinMethodArg(),
		const BuiltinMethodArg &p_arg3 = BuiltinMethodArg(), const BuiltinMethodArg &p_arg4 = BuiltinMethodArg()) {
	// Whether there is a result is derived from p_return: REAL for "length" passes true, NIL for
	// "set_euler" passes false. A method whose result type varies therefore can't be registered
	// here, as its NIL would read as "no result". The defaults are an empty vector, and argument
	// slots not given stay default-constructed.
	add_builtin_method(true, p_type, p_return, p_return != Variant::NIL, StringName(p_name), p_func, Vector<Variant>(), p_arg1, p_arg2, p_arg3, p_arg4);
}

// A constant method with defaults for its last arguments.
void add_method_defaults(Variant::Type p_type, Variant::Type p_return, const char *p_name, BuiltinMethodFunc p_func, const Vector<Variant> &p_defaults,
		const BuiltinMethodArg &p_arg1, const BuiltinMethodArg &p_arg2 = BuiltinMethodArg(),
		const BuiltinMethodArg &p_arg3 = BuiltinMethodArg(), const BuiltinMethodArg &p_arg4 = BuiltinMethodArg()) {
	// The result flag is fixed to true, so p_return has to be a real type here. Defaults count
	// from the end: one value for two parameters, as in Rect2 "intersects", belongs to the second.
	// Callbacks read that argument without testing for it, so the default has to be in p_args when
	// the caller leaves it out.
	add_builtin_method(true, p_type, p_return, true, StringName(p_name), p_func, p_defaults, p_arg1, p_arg2, p_arg3, p_arg4);
}

// A constant method whose result may be of any type.
void add_method_any(Variant::Type p_type, const char *p_name, BuiltinMethodFunc p_func, const BuiltinMethodArg &p_arg1) {
	// NIL together with a true flag says that there is a result but its type is not fixed. The
	// callback picks the type at run time from its single argument, or stores Nil when it can't
	// handle it.
	add_builtin_method(true, p_type, Variant::NIL, true, StringName(p_name), p_func, Vector<Variant>(), p_arg1);
}

// The intersection point, or Nil when there is none.
_FORCE_INLINE_ void assign_hit(Variant &r_ret, bool p_hit, const Vector3 &p_point) {
	// On a miss the point holds nothing useful, and returning it could pass for a real hit at the
	// origin. Nil keeps the two apart, so methods declared as VECTOR3 that end here can still give
	// Nil, and their callers have to test for it.
	if (p_hit) {
		r_ret = p_point;
	} else {
		r_ret = Variant();
	}
}

// A new pool holding p_xform of every element of the pool argument.
template <class T, class F>
Variant map_pool(const Variant &p_pool, F p_xform) {
	// Read in place like a receiver, so p_pool must already be known to hold a pool of T; the
	// switch cases that call this function see to that. The source is only read, and the mapped
	// values go to a separate pool.
	const PoolVector<T> &source = VariantInternal::get<PoolVector<T>>(p_pool);
	const int size = source.size();
	PoolVector<T> result;
	// An empty pool maps to an empty pool, not to Nil. The early return is needed because a pool
	// without elements may have no memory to point to, which the null test further down would take
	// for a failure.
	if (size == 0) {
		return result;
	}
	// If the memory can't be had, the caller gets Nil rather than a pool that is too short. Past
	// this point both pools have the same size, so one index serves both in the loop.
	if (result.resize(size) != OK) {
		return Variant();
	}
	typename PoolVector<T>::Read r = source.read();
	typename PoolVector<T>::Write w = result.write();
	if (!w.ptr()) {
		return Variant();
	}
	for (int i = 0; i < size; i++) {
		w[i] = p_xform(r[i]);
	}
	// Assigning an empty accessor ends the write access before the result is turned into a
	// Variant. Without it, w would live until the function is left, which is after the return
	// value is built, so the pool would be copied while still held for writing.
	w = typename PoolVector<T>::Write();
	return result;
}

// Assigning to r_ret picks the Variant type from the C++ type of the result: a float becomes REAL,
// a bool BOOL, a Vector2 VECTOR2. The declared return type does not convert anything, so it has to
// match what the math method returns.
void register_vector2_methods() {
	const Variant::Type V2 = Variant::VECTOR2;
	const Variant::Type REAL = Variant::REAL;

	add_method(V2, REAL, "angle", MATH_METHOD(r_ret = self<Vector2>(p_self).angle()));
	add_method(V2, REAL, "angle_to", MATH_METHOD(r_ret = self<Vector2>(p_self).angle_to(arg<Vector2>(p_args, 0))), param("to", V2));
	// Unlike angle_to, which compares two directions from the origin, this treats both vectors as
	// positions and measures the line between them. For (1, 0) and (1, 1), angle_to gives an
	// eighth of a turn, while the line between the points is vertical. Angles are in radians.
	add_method(V2, REAL, "angle_to_point", MATH_METHOD(r_ret = self<Vector2>(p_self).angle_to_point(arg<Vector2>(p_args, 0))), param("to", V2));
	add_method(V2, V2, "direction_to", MATH_METHOD(r_ret = self<Vector2>(p_self).direction_to(arg<Vector2>(p_args, 0))), param("b", V2));
	add_method(V2, REAL, "distance_to", MATH_METHOD(r_ret = self<Vector2>(p_self).distance_to(arg<Vector2>(p_args, 0))), param("to", V2));
	// Skips the square root, which is enough for comparing distances: from (0, 0) to (3, 4) it
	// gives 25 where distance_to gives 5. A limit compared with it has to be squared too.
	add_method(V2, REAL, "distance_squared_to", MATH_METHOD(r_ret = self<Vector2>(p_self).distance_squared_to(arg<Vector2>(p_args, 0))), param("to", V2));
	add_method(V2, REAL, "length", MATH_METHOD(r_ret = self<Vector2>(p_self).length()));
	add_method(V2, REAL, "length_squared", MATH_METHOD(r_ret = self<Vector2>(p_self).length_squared()));
	// A zero vector has no direction and stays zero instead of dividing by its length, so the
	// result is not certain to pass is_normalized.
	add_method(V2, V2, "normalized", MATH_METHOD(r_ret = self<Vector2>(p_self).normalized()));
	add_method(V2, Variant::BOOL, "is_normalized", MATH_METHOD(r_ret = self<Vector2>(p_self).is_normalized()));
	add_method(V2, Variant::BOOL, "is_equal_approx", MATH_METHOD(r_ret = self<Vector2>(p_self).is_equal_approx(arg<Vector2>(p_args, 0))), param("v", V2));
	// Works on each component and takes the sign of the divisor, unlike the C remainder: (-1, 4)
	// with mod 3 gives (2, 1), where fmod would leave -1 in x. posmodv does the same with a
	// separate divisor for each component.
	add_method(V2, V2, "posmod", MATH_METHOD(r_ret = self<Vector2>(p_self).posmod(arg<float>(p_args, 0))), param("mod", REAL));
	add_method(V2, V2, "posmodv", MATH_METHOD(r_ret = self<Vector2>(p_self).posmodv(arg<Vector2>(p_args, 0))), param("modv", V2));
	add_method(V2, V2, "project", MATH_METHOD(r_ret = self<Vector2>(p_self).project(arg<Vector2>(p_args, 0))), param("b", V2));
	// The weight is not clamped, so values outside 0 to 1 run past the ends. From (0, 0) to (4,
	// 8), a t of 0.25 gives (1, 2) and a t of 2 gives (8, 16).
	add_method(V2, V2, "linear_interpolate", MATH_METHOD(r_ret = self<Vector2>(p_self).linear_interpolate(arg<Vector2>(p_args, 0), arg<float>(p_args, 1))),
			param("b", V2), param("t", REAL));
	// Follows the arc where linear_interpolate cuts straight across. Halfway between (1, 0) and
	// (0, 1) the arc gives about (0.707, 0.707), still of length 1, and the straight line gives
	// (0.5, 0.5).
	add_method(V2, V2, "slerp", MATH_METHOD(r_ret = self<Vector2>(p_self).slerp(arg<Vector2>(p_args, 0), arg<float>(p_args, 1))),
			param("b", V2), param("t", REAL));
	// The arguments are not in path order. The curve runs pre_a, receiver, b, post_b, but b comes
	// first in the call; the outer two points only shape the curve between the receiver and b. The
	// Vector3 version and the cubic_slerp of Quat use the same order.
	add_method(V2, V2, "cubic_interpolate",
			MATH_METHOD(r_ret = self<Vector2>(p_self).cubic_interpolate(arg<Vector2>(p_args, 0), arg<Vector2>(p_args, 1), arg<Vector2>(p_args, 2), arg<float>(p_args, 3))),
			param("b", V2), param("pre_a", V2), param("post_b", V2), param("t", REAL));
	// Here delta is a distance, not a fraction, and the step stops at the target: from (0, 0)
	// toward (10, 0), a delta of 3 gives (3, 0) and a delta of 12 gives (10, 0).
	add_method(V2, V2, "move_toward", MATH_METHOD(r_ret = self<Vector2>(p_self).move_toward(arg<Vector2>(p_args, 0), arg<float>(p_args, 1))),
			param("to", V2), param("delta", REAL));
	add_method(V2, V2, "rotated", MATH_METHOD(r_ret = self<Vector2>(p_self).rotated(arg<float>(p_args, 0))), param("phi", REAL));
	add_method(V2, V2, "tangent", MATH_METHOD(r_ret = self<Vector2>(p_self).tangent()));
	add_method(V2, V2, "floor", MATH_METHOD(r_ret = self<Vector2>(p_self).floor()));
	add_method(V2, V2, "ceil", MATH_METHOD(r_ret = self<Vector2>(p_self).ceil()));
	add_method(V2, V2, "round", MATH_METHOD(r_ret = self<Vector2>(p_self).round()));
	// Rounds each component to the nearest multiple of its own step: (7, 12) by (5, 5) gives (5,
	// 10). A step of zero leaves that component as it is.
	add_method(V2, V2, "snapped", MATH_METHOD(r_ret = self<Vector2>(p_self).snapped(arg<Vector2>(p_args, 0))), param("by", V2));
	// Divides x by y, so (16, 8) gives 2. A y of zero is not caught and gives infinity, or
	// not-a-number when x is zero as well.
	add_method(V2, REAL, "aspect", MATH_METHOD(r_ret = self<Vector2>(p_self).aspect()));
	add_method(V2, REAL, "dot", MATH_METHOD(r_ret = self<Vector2>(p_self).dot(arg<Vector2>(p_args, 0))), param("with", V2));
	// slide, bounce and reflect expect n to have length 1. For (1, -1) and the normal (0, 1),
	// slide drops the part along n and gives (1, 0), bounce turns that part around and gives (1,
	// 1), and reflect gives the opposite of bounce, (-1, -1).
	add_method(V2, V2, "slide", MATH_METHOD(r_ret = self<Vector2>(p_self).slide(arg<Vector2>(p_args, 0))), param("n", V2));
	add_method(V2, V2, "bounce", MATH_METHOD(r_ret = self<Vector2>(p_self).bounce(arg<Vector2>(p_args, 0))), param("n", V2));
	add_method(V2, V2, "reflect", MATH_METHOD(r_ret = self<Vector2>(p_self).reflect(arg<Vector2>(p_args, 0))), param("n", V2));
	add_method(V2, REAL, "cross", MATH_METHOD(r_ret = self<Vector2>(p_self).cross(arg<Vector2>(p_args, 0))), param("with", V2));
	add_method(V2, V2, "abs", MATH_METHOD(r_ret = self<Vector2>(p_self).abs()));
	// Limits the length of the vector and not its components: (6, 8) with a length of 5 becomes
	// (3, 4), keeping its direction. A shorter vector comes back unchanged.
	add_method(V2, V2, "clamped", MATH_METHOD(r_ret = self<Vector2>(p_self).clamped(arg<float>(p_args, 0))), param("length", REAL));
	add_method(V2, V2, "sign", MATH_METHOD(r_ret = self<Vector2>(p_self).sign()));
}

void register_rect2_methods() {
	const Variant::Type R2 = Variant::RECT2;
	const Variant::Type V2 = Variant::VECTOR2;
	const Variant::Type REAL = Variant::REAL;
	const Variant::Type BOOL = Variant::BOOL;

	add_method(R2, REAL, "get_area", MATH_METHOD(r_ret = self<Rect2>(p_self).get_area()));
	add_method(R2, BOOL, "has_no_area", MATH_METHOD(r_ret = self<Rect2>(p_self).has_no_area()));
	// The left and top edges belong to the rectangle, the right and bottom ones do not. One at (0,
	// 0) with size (10, 10) has the point (0, 0) but not (10, 10), so tiles laid side by side
	// never share a point.
	add_method(R2, BOOL, "has_point", MATH_METHOD(r_ret = self<Rect2>(p_self).has_point(arg<Vector2>(p_args, 0))), param("point", V2));
	add_method(R2, BOOL, "is_equal_approx", MATH_METHOD(r_ret = self<Rect2>(p_self).is_equal_approx(arg<Rect2>(p_args, 0))), param("rect", R2));
	// Decides whether touching counts. Rectangles at (0, 0) and (10, 0), both of size (10, 10),
	// share only an edge: the default of false says they do not intersect, true says they do.
	add_method_defaults(R2, BOOL, "intersects", MATH_METHOD(r_ret = self<Rect2>(p_self).intersects(arg<Rect2>(p_args, 0), arg<bool>(p_args, 1))),
			make_variant_vector(false), param("b", R2), param("include_borders", BOOL));
	add_method(R2, BOOL, "encloses", MATH_METHOD(r_ret = self<Rect2>(p_self).encloses(arg<Rect2>(p_args, 0))), param("b", R2));
	// Rectangles that do not overlap give an empty rectangle at the origin, so the result needs a
	// has_no_area test before its position means anything.
	add_method(R2, R2, "clip", MATH_METHOD(r_ret = self<Rect2>(p_self).clip(arg<Rect2>(p_args, 0))), param("b", R2));
	add_method(R2, R2, "merge", MATH_METHOD(r_ret = self<Rect2>(p_self).merge(arg<Rect2>(p_args, 0))), param("b", R2));
	add_method(R2, R2, "expand", MATH_METHOD(r_ret = self<Rect2>(p_self).expand(arg<Vector2>(p_args, 0))), param("to", V2));
	// Moves every side outward, so the size changes by twice the amount: position (10, 10) and
	// size (20, 20) grown by 5 become (5, 5) and (30, 30). A negative amount shrinks the
	// rectangle.
	add_method(R2, R2, "grow", MATH_METHOD(r_ret = self<Rect2>(p_self).grow(arg<float>(p_args, 0))), param("by", REAL));
	// The side arrives as a plain int and has to be tested before the cast, since a cast to Margin
	// accepts numbers that name no side. Two comparisons are enough because the four sides are
	// consecutive, from left at 0 to bottom at 3. A margin of 4 returns the rectangle as it was,
	// without reading the amount.
	add_method(R2, R2, "grow_margin", MATH_METHOD({
		const Rect2 &rect = self<Rect2>(p_self);
		const int margin = arg<int>(p_args, 0);
		// Only the four sides are known; any other number changes nothing.
		if (margin < MARGIN_LEFT || margin > MARGIN_BOTTOM) {
			r_ret = rect;
		} else {
			r_ret = rect.grow_margin(Margin(margin), arg<float>(p_args, 1));
		}
	}),
			param("margin", Variant::INT), param("by", REAL));
	add_method(R2, R2, "grow_individual",
			MATH_METHOD(r_ret = self<Rect2>(p_self).grow_individual(arg<float>(p_args, 0), arg<float>(p_args, 1), arg<float>(p_args, 2), arg<float>(p_args, 3))),
			param("left", REAL), param("top", REAL), param("right", REAL), param("bottom", REAL));
	// Sizes may be negative, while tests such as has_point and intersects count on positive ones.
	// This keeps the covered area and moves the position to the top left corner: (10, 10) with
	// size (-4, -4) becomes (6, 6) with size (4, 4).
	add_method(R2, R2, "abs", MATH_METHOD(r_ret = self<Rect2>(p_self).abs()));
}

void register_vector3_methods() {
	const Variant::Type V3 = Variant::VECTOR3;
	const Variant::Type REAL = Variant::REAL;

	// Gives the number of the component, 0 for x, 1 for y and 2 for z, not its value. For (3, 1,
	// 2), min_axis is 1 and max_axis is 0.
	add_method(V3, Variant::INT, "min_axis", MATH_METHOD(r_ret = self<Vector3>(p_self).min_axis()));
	add_method(V3, Variant::INT, "max_axis", MATH_METHOD(r_ret = self<Vector3>(p_self).max_axis()));
	// Gives an unsigned angle from 0 to pi, unlike the signed one of Vector2: in space there is no
	// fixed side from which to call a turn positive.
	add_method(V3, REAL, "angle_to", MATH_METHOD(r_ret = self<Vector3>(p_self).angle_to(arg<Vector3>(p_args, 0))), param("to", V3));
	add_method(V3, V3, "direction_to", MATH_METHOD(r_ret = self<Vector3>(p_self).direction_to(arg<Vector3>(p_args, 0))), param("b", V3));
	add_method(V3, REAL, "distance_to", MATH_METHOD(r_ret = self<Vector3>(p_self).distance_to(arg<Vector3>(p_args, 0))), param("b", V3));
	add_method(V3, REAL, "distance_squared_to", MATH_METHOD(r_ret = self<Vector3>(p_self).distance_squared_to(arg<Vector3>(p_args, 0))), param("b", V3));
	add_method(V3, REAL, "length", MATH_METHOD(r_ret = self<Vector3>(p_self).length()));
	add_method(V3, REAL, "length_squared", MATH_METHOD(r_ret = self<Vector3>(p_self).length_squared()));
	add_method(V3, V3, "normalized", MATH_METHOD(r_ret = self<Vector3>(p_self).normalized()));
	add_method(V3, Variant::BOOL, "is_normalized", MATH_METHOD(r_ret = self<Vector3>(p_self).is_normalized()));
	add_method(V3, Variant::BOOL, "is_equal_approx", MATH_METHOD(r_ret = self<Vector3>(p_self).is_equal_approx(arg<Vector3>(p_args, 0))), param("v", V3));
	// The inverse is the reciprocal of each component, not the negated vector: (2, 4, 5) gives
	// (0.5, 0.25, 0.2). A zero component becomes infinite.
	add_method(V3, V3, "inverse", MATH_METHOD(r_ret = self<Vector3>(p_self).inverse()));
	add_method(V3, V3, "snapped", MATH_METHOD(r_ret = self<Vector3>(p_self).snapped(arg<Vector3>(p_args, 0))), param("by", V3));
	// The axis has to have length 1, otherwise the rotation formula does not describe a pure
	// rotation. phi is in radians.
	add_method(V3, V3, "rotated", MATH_METHOD(r_ret = self<Vector3>(p_self).rotated(arg<Vector3>(p_args, 0), arg<float>(p_args, 1))),
			param("axis", V3), param("phi", REAL));
	add_method(V3, V3, "linear_interpolate", MATH_METHOD(r_ret = self<Vector3>(p_self).linear_interpolate(arg<Vector3>(p_args, 0), arg<float>(p_args, 1))),
			param("b", V3), param("t", REAL));
	add_method(V3, V3, "slerp", MATH_METHOD(r_ret = self<Vector3>(p_self).slerp(arg<Vector3>(p_args, 0), arg<float>(p_args, 1))),
			param("b", V3), param("t", REAL));
	add_method(V3, V3, "cubic_interpolate",
			MATH_METHOD(r_ret = self<Vector3>(p_self).cubic_interpolate(arg<Vector3>(p_args, 0), arg<Vector3>(p_args, 1), arg<Vector3>(p_args, 2), arg<float>(p_args, 3))),
			param("b", V3), param("pre_a", V3), param("post_b", V3), param("t", REAL));
	add_method(V3, V3, "move_toward", MATH_METHOD(r_ret = self<Vector3>(p_self).move_toward(arg<Vector3>(p_args, 0), arg<float>(p_args, 1))),
			param("to", V3), param("delta", REAL));
	add_method(V3, REAL, "dot", MATH_METHOD(r_ret = self<Vector3>(p_self).dot(arg<Vector3>(p_args, 0))), param("b", V3));
	add_method(V3, V3, "cross", MATH_METHOD(r_ret = self<Vector3>(p_self).cross(arg<Vector3>(p_args, 0))), param("b", V3));
	// Both this and to_diagonal_matrix build a Basis. The outer product holds the receiver's
	// component i times the argument's component j in row i, column j; the diagonal matrix puts
	// the receiver's components on the diagonal, with zeros elsewhere, which makes it a scaling.
	add_method(V3, Variant::BASIS, "outer", MATH_METHOD(r_ret = self<Vector3>(p_self).outer(arg<Vector3>(p_args, 0))), param("b", V3));
	add_method(V3, Variant::BASIS, "to_diagonal_matrix", MATH_METHOD(r_ret = self<Vector3>(p_self).to_diagonal_matrix()));
	add_method(V3, V3, "abs", MATH_METHOD(r_ret = self<Vector3>(p_self).abs()));
	add_method(V3, V3, "floor", MATH_METHOD(r_ret = self<Vector3>(p_self).floor()));
	add_method(V3, V3, "ceil", MATH_METHOD(r_ret = self<Vector3>(p_self).ceil()));
	add_method(V3, V3, "round", MATH_METHOD(r_ret = self<Vector3>(p_self).round()));
	add_method(V3, V3, "posmod", MATH_METHOD(r_ret = self<Vector3>(p_self).posmod(arg<float>(p_args, 0))), param("mod", REAL));
	add_method(V3, V3, "posmodv", MATH_METHOD(r_ret = self<Vector3>(p_self).posmodv(arg<Vector3>(p_args, 0))), param("modv", V3));
	add_method(V3, V3, "project", MATH_METHOD(r_ret = self<Vector3>(p_self).project(arg<Vector3>(p_args, 0))), param("b", V3));
	add_method(V3, V3, "slide", MATH_METHOD(r_ret = self<Vector3>(p_self).slide(arg<Vector3>(p_args, 0))), param("n", V3));
	add_method(V3, V3, "bounce", MATH_METHOD(r_ret = self<Vector3>(p_self).bounce(arg<Vector3>(p_args, 0))), param("n", V3));
	add_method(V3, V3, "reflect", MATH_METHOD(r_ret = self<Vector3>(p_self).reflect(arg<Vector3>(p_args, 0))), param("n", V3));
	add_method(V3, V3, "sign", MATH_METHOD(r_ret = self<Vector3>(p_self).sign()));
}

void register_plane_methods() {
	const Variant::Type PL = Variant::PLANE;
	const Variant::Type V3 = Variant::VECTOR3;
	const Variant::Type BOOL = Variant::BOOL;

	// Divides the normal and the distance by the same length, so the plane stays where it is. A
	// zero normal can't be scaled and gives a plane of zeros. The distance methods below give true
	// lengths only for a unit normal.
	add_method(PL, PL, "normalized", MATH_METHOD(r_ret = self<Plane>(p_self).normalized()));
	add_method(PL, V3, "center", MATH_METHOD(r_ret = self<Plane>(p_self).center()));
	add_method(PL, V3, "get_any_point", MATH_METHOD(r_ret = self<Plane>(p_self).get_any_point()));
	add_method(PL, BOOL, "is_equal_approx", MATH_METHOD(r_ret = self<Plane>(p_self).is_equal_approx(arg<Plane>(p_args, 0))), param("plane", PL));
	add_method(PL, BOOL, "is_point_over", MATH_METHOD(r_ret = self<Plane>(p_self).is_point_over(arg<Vector3>(p_args, 0))), param("point", V3));
	// The distance is signed, positive on the side the normal points to. With the normal (0, 1, 0)
	// and d of 2, the point (0, 5, 0) gives 3 and the origin gives -2; is_point_over is true just
	// for the first.
	add_method(PL, Variant::REAL, "distance_to", MATH_METHOD(r_ret = self<Plane>(p_self).distance_to(arg<Vector3>(p_args, 0))), param("point", V3));
	// Computed distances are seldom exactly zero, so a point counts as on the plane when its
	// distance, on either side, is within the tolerance. The default serves coordinates of
	// ordinary size; larger ones lose precision and may need a wider value.
	add_method_defaults(PL, BOOL, "has_point", MATH_METHOD(r_ret = self<Plane>(p_self).has_point(arg<Vector3>(p_args, 0), arg<float>(p_args, 1))),
			make_variant_vector(CMP_EPSILON), param("point", V3), param("epsilon", Variant::REAL));
	add_method(PL, V3, "project", MATH_METHOD(r_ret = self<Plane>(p_self).project(arg<Vector3>(p_args, 0))), param("point", V3));
	// Three planes meet in a single point only if their normals do not lie in one plane. Two
	// parallel planes, or three that share a direction, give no hit and so Nil.
	add_method(PL, V3, "intersect_3", MATH_METHOD({
		Vector3 point;
		bool hit = self<Plane>(p_self).intersect_3(arg<Plane>(p_args, 0), arg<Plane>(p_args, 1), &point);
		assign_hit(r_ret, hit, point);
	}),
			param("b", PL), param("c", PL));
	// Only hits in the direction of dir count, at whatever distance, and a ray parallel to the
	// plane gives Nil. dir need not have length 1, since the hit is found as a multiple of it.
	add_method(PL, V3, "intersects_ray", MATH_METHOD({
		Vector3 point;
		bool hit = self<Plane>(p_self).intersects_ray(arg<Vector3>(p_args, 0), arg<Vector3>(p_args, 1), &point);
		assign_hit(r_ret, hit, point);
	}),
			param("from", V3), param("dir", V3));
	// Unlike the ray, the segment ends at its second point. For the plane y = 0 and a begin of (0,
	// 2, 0), an end of (0, -2, 0) hits at the origin and an end of (0, 1, 0) gives Nil, though a
	// ray in that same direction would hit.
	add_method(PL, V3, "intersects_segment", MATH_METHOD({
		Vector3 point;
		bool hit = self<Plane>(p_self).intersects_segment(arg<Vector3>(p_args, 0), arg<Vector3>(p_args, 1), &point);
		assign_hit(r_ret, hit, point);
	}),
			param("begin", V3), param("end", V3));
}

void register_quat_methods() {
	const Variant::Type Q = Variant::QUAT;
	const Variant::Type V3 = Variant::VECTOR3;
	const Variant::Type REAL = Variant::REAL;

	add_method(Q, REAL, "length", MATH_METHOD(r_ret = self<Quat>(p_self).length()));
	add_method(Q, REAL, "length_squared", MATH_METHOD(r_ret = self<Quat>(p_self).length_squared()));
	add_method(Q, Q, "normalized", MATH_METHOD(r_ret = self<Quat>(p_self).normalized()));
	add_method(Q, Variant::BOOL, "is_normalized", MATH_METHOD(r_ret = self<Quat>(p_self).is_normalized()));
	add_method(Q, Variant::BOOL, "is_equal_approx", MATH_METHOD(r_ret = self<Quat>(p_self).is_equal_approx(arg<Quat>(p_args, 0))), param("quat", Q));
	// Flips the sign of the vector part, which undoes the rotation only for a quaternion of length
	// 1; one that has drifted has to be normalized first.
	add_method(Q, Q, "inverse", MATH_METHOD(r_ret = self<Quat>(p_self).inverse()));
	add_method(Q, REAL, "dot", MATH_METHOD(r_ret = self<Quat>(p_self).dot(arg<Quat>(p_args, 0))), param("b", Q));
	add_method(Q, V3, "xform", MATH_METHOD(r_ret = self<Quat>(p_self).xform(arg<Vector3>(p_args, 0))), param("v", V3));
	// A quaternion and its negative describe the same rotation, so slerp flips one end when the
	// dot product is negative and takes the shorter way. slerpni leaves out that flip and may go
	// the long way round.
	add_method(Q, Q, "slerp", MATH_METHOD(r_ret = self<Quat>(p_self).slerp(arg<Quat>(p_args, 0), arg<float>(p_args, 1))), param("b", Q), param("t", REAL));
	add_method(Q, Q, "slerpni", MATH_METHOD(r_ret = self<Quat>(p_self).slerpni(arg<Quat>(p_args, 0), arg<float>(p_args, 1))), param("b", Q), param("t", REAL));
	add_method(Q, Q, "cubic_slerp",
			MATH_METHOD(r_ret = self<Quat>(p_self).cubic_slerp(arg<Quat>(p_args, 0), arg<Quat>(p_args, 1), arg<Quat>(p_args, 2), arg<float>(p_args, 3))),
			param("b", Q), param("pre_a", Q), param("post_b", Q), param("t", REAL));
	add_method(Q, V3, "get_euler", MATH_METHOD(r_ret = self<Quat>(p_self).get_euler()));
	// The two setters change the receiver and store no result.
	add_method(Q, Variant::NIL, "set_euler", MATH_METHOD(VariantInternal::get_writable<Quat>(p_self).set_euler(arg<Vector3>(p_args, 0))), param("euler", V3));
	// get_writable takes the place of self here, because self hands out a const reference that
	// can't be changed. The axis is expected to have length 1, and the angle is in radians.
	add_method(Q, Variant::NIL, "set_axis_angle",
			MATH_METHOD(VariantInternal::get_writable<Quat>(p_self).set_axis_angle(arg<Vector3>(p_args, 0), arg<float>(p_args, 1))),
			param("axis", V3), param("angle", REAL));
}

void register_color_methods() {
	const Variant::Type C = Variant::COLOR;
	const Variant::Type INT = Variant::INT;
	const Variant::Type REAL = Variant::REAL;

	// Each channel becomes 8 bits, with the first letter of the name in the highest byte. The
	// unsigned 32-bit value fits the Variant's 64-bit int and stays positive: opaque red gives
	// 0xFFFF0000, that is 4294901760.
	add_method(C, INT, "to_argb32", MATH_METHOD(r_ret = self<Color>(p_self).to_argb32()));
	add_method(C, INT, "to_abgr32", MATH_METHOD(r_ret = self<Color>(p_self).to_abgr32()));
	add_method(C, INT, "to_rgba32", MATH_METHOD(r_ret = self<Color>(p_self).to_rgba32()));
	// The 64-bit forms fill the whole signed int.
	add_method(C, INT, "to_argb64", MATH_METHOD(r_ret = int64_t(self<Color>(p_self).to_argb64())));
	// With 16 bits for each channel the top bit lands on the sign, so a high first channel makes
	// the number negative: opaque black gives 0xFFFF000000000000, read as -281474976710656. The
	// bits are unchanged, so channels should be taken out by shift and mask, not by comparing or
	// dividing.
	add_method(C, INT, "to_abgr64", MATH_METHOD(r_ret = int64_t(self<Color>(p_self).to_abgr64())));
	add_method(C, INT, "to_rgba64", MATH_METHOD(r_ret = int64_t(self<Color>(p_self).to_rgba64())));
	add_method(C, REAL, "gray", MATH_METHOD(r_ret = self<Color>(p_self).gray()));
	add_method(C, C, "inverted", MATH_METHOD(r_ret = self<Color>(p_self).inverted()));
	add_method(C, C, "contrasted", MATH_METHOD(r_ret = self<Color>(p_self).contrasted()));
	add_method(C, C, "linear_interpolate", MATH_METHOD(r_ret = self<Color>(p_self).linear_interpolate(arg<Color>(p_args, 0), arg<float>(p_args, 1))),
			param("b", C), param("t", REAL));
	add_method(C, C, "blend", MATH_METHOD(r_ret = self<Color>(p_self).blend(arg<Color>(p_args, 0))), param("over", C));
	// Moves each color channel toward 1 by the given share of what is left, while darkened moves
	// it toward 0; alpha is kept. A channel of 0.2 with an amount of 0.5 becomes 0.6 when
	// lightened and 0.1 when darkened.
	add_method(C, C, "lightened", MATH_METHOD(r_ret = self<Color>(p_self).lightened(arg<float>(p_args, 0))), param("amount", REAL));
	add_method(C, C, "darkened", MATH_METHOD(r_ret = self<Color>(p_self).darkened(arg<float>(p_args, 0))), param("amount", REAL));
	// With alpha the text has eight hex digits, without it six. There is no leading number sign.
	add_method_defaults(C, Variant::STRING, "to_html", MATH_METHOD(r_ret = self<Color>(p_self).to_html(arg<bool>(p_args, 0))),
			make_variant_vector(true), param("with_alpha", Variant::BOOL));
	// The receiver plays no part: the color is built from the arguments alone. The single default
	// belongs to a, so h, s and v are enough for an opaque color.
	add_method_defaults(C, C, "from_hsv", MATH_METHOD(r_ret = Color::from_hsv(arg<float>(p_args, 0), arg<float>(p_args, 1), arg<float>(p_args, 2), arg<float>(p_args, 3))),
			make_variant_vector(1.0), param("h", REAL), param("s", REAL), param("v", REAL), param("a", REAL));
	add_method(C, Variant::BOOL, "is_equal_approx", MATH_METHOD(r_ret = self<Color>(p_self).is_equal_approx(arg<Color>(p_args, 0))), param("color", C));
}

void register_rid_methods() {
	add_method(Variant::_RID, Variant::INT, "get_id", MATH_METHOD(r_ret = self<RID>(p_self).get_id()));
}

void register_node_path_methods() {
	const Variant::Type NP = Variant::NODE_PATH;
	const Variant::Type INT = Variant::INT;
	const Variant::Type STRING = Variant::STRING;

	// Names come back as Strings, not StringNames.
	add_method(NP, Variant::BOOL, "is_absolute", MATH_METHOD(r_ret = self<NodePath>(p_self).is_absolute()));
	add_method(NP, INT, "get_name_count", MATH_METHOD(r_ret = self<NodePath>(p_self).get_name_count()));
	// Valid indexes run from 0 to get_name_count() minus 1, and names and subnames are counted
	// separately. The path "A/B:position:x" has the names A and B and the subnames position and x,
	// so index 1 gives B here and x in get_subname.
	add_method(NP, STRING, "get_name", MATH_METHOD(r_ret = String(self<NodePath>(p_self).get_name(arg<int>(p_args, 0)))), param("idx", INT));
	add_method(NP, INT, "get_subname_count", MATH_METHOD(r_ret = self<NodePath>(p_self).get_subname_count()));
	add_method(NP, STRING, "get_subname", MATH_METHOD(r_ret = String(self<NodePath>(p_self).get_subname(arg<int>(p_args, 0)))), param("idx", INT));
	add_method(NP, STRING, "get_concatenated_subnames", MATH_METHOD(r_ret = String(self<NodePath>(p_self).get_concatenated_subnames())));
	// Turns the node names into the first subname, so the whole path reads as a property:
	// "A/B:position:x" becomes ":A/B:position:x".
	add_method(NP, NP, "get_as_property_path", MATH_METHOD(r_ret = self<NodePath>(p_self).get_as_property_path()));
	add_method(NP, Variant::BOOL, "is_empty", MATH_METHOD(r_ret = self<NodePath>(p_self).is_empty()));
}

void register_aabb_methods() {
	const Variant::Type BOX = Variant::_AABB;
	const Variant::Type V3 = Variant::VECTOR3;
	const Variant::Type REAL = Variant::REAL;
	const Variant::Type BOOL = Variant::BOOL;

	add_method(BOX, BOX, "abs", MATH_METHOD(r_ret = self<AABB>(p_self).abs()));
	// The result is the product of all three sizes, a volume despite the name. A flat box of size
	// (2, 3, 0) gives 0 and has_no_area is true for it, while has_no_surface is false, since that
	// needs all three sizes to be without extent.
	add_method(BOX, REAL, "get_area", MATH_METHOD(r_ret = self<AABB>(p_self).get_area()));
	add_method(BOX, BOOL, "has_no_area", MATH_METHOD(r_ret = self<AABB>(p_self).has_no_area()));
	add_method(BOX, BOOL, "has_no_surface", MATH_METHOD(r_ret = self<AABB>(p_self).has_no_surface()));
	// Includes the far faces, unlike the Rect2 method of the same name: a box at the origin with
	// size (1, 1, 1) has the point (1, 1, 1).
	add_method(BOX, BOOL, "has_point", MATH_METHOD(r_ret = self<AABB>(p_self).has_point(arg<Vector3>(p_args, 0))), param("point", V3));
	add_method(BOX, BOOL, "is_equal_approx", MATH_METHOD(r_ret = self<AABB>(p_self).is_equal_approx(arg<AABB>(p_args, 0))), param("aabb", BOX));
	add_method(BOX, BOOL, "intersects", MATH_METHOD(r_ret = self<AABB>(p_self).intersects(arg<AABB>(p_args, 0))), param("with", BOX));
	add_method(BOX, BOOL, "encloses", MATH_METHOD(r_ret = self<AABB>(p_self).encloses(arg<AABB>(p_args, 0))), param("with", BOX));
	add_method(BOX, BOOL, "intersects_plane", MATH_METHOD(r_ret = self<AABB>(p_self).intersects_plane(arg<Plane>(p_args, 0))), param("plane", Variant::PLANE));
	add_method(BOX, BOOL, "intersects_segment", MATH_METHOD(r_ret = self<AABB>(p_self).intersects_segment(arg<Vector3>(p_args, 0), arg<Vector3>(p_args, 1))),
			param("from", V3), param("to", V3));
	// Boxes that do not meet give an empty box at the origin, so test the result or call
	// intersects before using its position.
	add_method(BOX, BOX, "intersection", MATH_METHOD(r_ret = self<AABB>(p_self).intersection(arg<AABB>(p_args, 0))), param("with", BOX));
	add_method(BOX, BOX, "merge", MATH_METHOD(r_ret = self<AABB>(p_self).merge(arg<AABB>(p_args, 0))), param("with", BOX));
	add_method(BOX, BOX, "expand", MATH_METHOD(r_ret = self<AABB>(p_self).expand(arg<Vector3>(p_args, 0))), param("to_point", V3));
	add_method(BOX, BOX, "grow", MATH_METHOD(r_ret = self<AABB>(p_self).grow(arg<float>(p_args, 0))), param("by", REAL));
	// Gives the corner that lies farthest along dir. Only the signs of its components matter, so
	// dir need not have length 1.
	add_method(BOX, V3, "get_support", MATH_METHOD(r_ret = self<AABB>(p_self).get_support(arg<Vector3>(p_args, 0))), param("dir", V3));
	// The axis, index and size methods describe the same side in three ways. For a size of (2, 5,
	// 3) the longest gives (0, 1, 0), 1 and 5, and the shortest gives (1, 0, 0), 0 and 2.
	add_method(BOX, V3, "get_longest_axis", MATH_METHOD(r_ret = self<AABB>(p_self).get_longest_axis()));
	add_method(BOX, Variant::INT, "get_longest_axis_index", MATH_METHOD(r_ret = self<AABB>(p_self).get_longest_axis_index()));
	add_method(BOX, REAL, "get_longest_axis_size", MATH_METHOD(r_ret = self<AABB>(p_self).get_longest_axis_size()));
	add_method(BOX, V3, "get_shortest_axis", MATH_METHOD(r_ret = self<AABB>(p_self).get_shortest_axis()));
	add_method(BOX, Variant::INT, "get_shortest_axis_index", MATH_METHOD(r_ret = self<AABB>(p_self).get_shortest_axis_index()));
	add_method(BOX, REAL, "get_shortest_axis_size", MATH_METHOD(r_ret = self<AABB>(p_self).get_shortest_axis_size()));
	// The eight corners are numbered 0 to 7, with the bits choosing the far side: 4 for x, 2 for y
	// and 1 for z. Index 5 is thus the corner far in x and z and near in y.
	add_method(BOX, V3, "get_endpoint", MATH_METHOD(r_ret = self<AABB>(p_self).get_endpoint(arg<int>(p_args, 0))), param("idx", Variant::INT));
}

void register_transform2d_methods() {
	const Variant::Type T2 = Variant::TRANSFORM2D;
	const Variant::Type V2 = Variant::VECTOR2;
	const Variant::Type REAL = Variant::REAL;

	// Transposes the axes instead of solving for the inverse, which holds only for a transform
	// without scale or skew. With a scale of 2 the result still scales by 2; affine_inverse
	// divides by the determinant and gives 0.5, but needs a determinant other than zero.
	add_method(T2, T2, "inverse", MATH_METHOD(r_ret = self<Transform2D>(p_self).inverse()));
	add_method(T2, T2, "affine_inverse", MATH_METHOD(r_ret = self<Transform2D>(p_self).affine_inverse()));
	add_method(T2, REAL, "get_rotation", MATH_METHOD(r_ret = self<Transform2D>(p_self).get_rotation()));
	add_method(T2, V2, "get_origin", MATH_METHOD(r_ret = self<Transform2D>(p_self).get_origin()));
	add_method(T2, V2, "get_scale", MATH_METHOD(r_ret = self<Transform2D>(p_self).get_scale()));
	add_method(T2, T2, "orthonormalized", MATH_METHOD(r_ret = self<Transform2D>(p_self).orthonormalized()));
	add_method(T2, T2, "rotated", MATH_METHOD(r_ret = self<Transform2D>(p_self).rotated(arg<float>(p_args, 0))), param("phi", REAL));
	add_method(T2, T2, "scaled", MATH_METHOD(r_ret = self<Transform2D>(p_self).scaled(arg<Vector2>(p_args, 0))), param("scale", V2));
	// The offset is taken along the transform's own axes: with a scale of 2, an offset of (1, 0)
	// moves the origin by (2, 0). rotated and scaled work from outside and change the origin as
	// well, so the order of such calls matters.
	add_method(T2, T2, "translated", MATH_METHOD(r_ret = self<Transform2D>(p_self).translated(arg<Vector2>(p_args, 0))), param("offset", V2));
	// Sorts by the stored type instead of converting, because the type decides both the math and
	// the result type. Inside a case the type is proven, so self can read the argument in place. A
	// type without a case gives Nil.
	add_method_any(T2, "xform", MATH_METHOD({
		const Transform2D &t = self<Transform2D>(p_self);
		const Variant &v = *p_args[0];
		switch (v.get_type()) {
			case Variant::VECTOR2:
				r_ret = t.xform(self<Vector2>(v));
				break;
			// The result is again an upright rectangle, the smallest around the four mapped
			// corners. Under a rotation it is larger than the shape itself: a 2 by 2 square turned
			// by 45 degrees gives one about 2.83 wide.
			case Variant::RECT2:
				r_ret = t.xform(self<Rect2>(v));
				break;
			case Variant::POOL_VECTOR2_ARRAY:
				// The inner lambda holds the receiver by reference, which is sound because
				// map_pool is done with it before it returns. The outer callback captures nothing
				// and gets all it needs from its three parameters.
				r_ret = map_pool<Vector2>(v, [&t](const Vector2 &p_point) { return t.xform(p_point); });
				break;
			default:
				r_ret = Variant();
		}
	}),
			param("v", Variant::NIL));
	// Subtracts the origin and applies the transposed axes, so it undoes xform only without scale
	// or skew. With a scale of 2 at the origin, xform takes (1, 0) to (2, 0) and xform_inv takes
	// that to (4, 0). Use affine_inverse and then xform for such transforms.
	add_method_any(T2, "xform_inv", MATH_METHOD({
		const Transform2D &t = self<Transform2D>(p_self);
		const Variant &v = *p_args[0];
		switch (v.get_type()) {
			case Variant::VECTOR2:
				r_ret = t.xform_inv(self<Vector2>(v));
				break;
			case Variant::RECT2:
				r_ret = t.xform_inv(self<Rect2>(v));
				break;
			case Variant::POOL_VECTOR2_ARRAY:
				r_ret = map_pool<Vector2>(v, [&t](const Vector2 &p_point) { return t.xform_inv(p_point); });
				break;
			default:
				r_ret = Variant();
		}
	}),
			param("v", Variant::NIL));
	// Only a Vector2 is mapped; anything else gives Nil.
	add_method(T2, V2, "basis_xform", MATH_METHOD({
		const Variant &v = *p_args[0];
		if (v.get_type() == Variant::VECTOR2) {
			// Leaves out the origin, which suits directions and sizes. For an unrotated transform
			// with its origin at (5, 5), xform takes (1, 0) to (6, 5) and this gives (1, 0).
			r_ret = self<Transform2D>(p_self).basis_xform(self<Vector2>(v));
		} else {
			r_ret = Variant();
		}
	}),
			param("v", V2));
	add_method(T2, V2, "basis_xform_inv", MATH_METHOD({
		const Variant &v = *p_args[0];
		if (v.get_type() == Variant::VECTOR2) {
			r_ret = self<Transform2D>(p_self).basis_xform_inv(self<Vector2>(v));
		} else {
			r_ret = Variant();
		}
	}),
			param("v", V2));
	add_method(T2, T2, "interpolate_with",
			MATH_METHOD(r_ret = self<Transform2D>(p_self).interpolate_with(arg<Transform2D>(p_args, 0), arg<float>(p_args, 1))),
			param("transform", T2), param("weight", REAL));
	add_method(T2, Variant::BOOL, "is_equal_approx", MATH_METHOD(r_ret = self<Transform2D>(p_self).is_equal_approx(arg<Transform2D>(p_args, 0))),
			param("transform", T2));
}

void register_basis_methods() {
	const Variant::Type B = Variant::BASIS;
	const Variant::Type V3 = Variant::VECTOR3;
	const Variant::Type REAL = Variant::REAL;

	// A full inverse that copes with scale and skew, unlike the one of Transform, but it needs a
	// determinant other than zero. For a pure rotation, transposed gives the same matrix with less
	// work.
	add_method(B, B, "inverse", MATH_METHOD(r_ret = self<Basis>(p_self).inverse()));
	add_method(B, B, "transposed", MATH_METHOD(r_ret = self<Basis>(p_self).transposed()));
	add_method(B, B, "orthonormalized", MATH_METHOD(r_ret = self<Basis>(p_self).orthonormalized()));
	add_method(B, REAL, "determinant", MATH_METHOD(r_ret = self<Basis>(p_self).determinant()));
	add_method(B, B, "rotated", MATH_METHOD(r_ret = self<Basis>(p_self).rotated(arg<Vector3>(p_args, 0), arg<float>(p_args, 1))),
			param("axis", V3), param("phi", REAL));
	add_method(B, B, "scaled", MATH_METHOD(r_ret = self<Basis>(p_self).scaled(arg<Vector3>(p_args, 0))), param("scale", V3));
	add_method(B, V3, "get_scale", MATH_METHOD(r_ret = self<Basis>(p_self).get_scale()));
	add_method(B, V3, "get_euler", MATH_METHOD(r_ret = self<Basis>(p_self).get_euler()));
	// Takes the dot product with a column of the matrix, x being the first; xform uses the rows.
	// The three results together are the components that xform_inv gives.
	add_method(B, REAL, "tdotx", MATH_METHOD(r_ret = self<Basis>(p_self).tdotx(arg<Vector3>(p_args, 0))), param("with", V3));
	add_method(B, REAL, "tdoty", MATH_METHOD(r_ret = self<Basis>(p_self).tdoty(arg<Vector3>(p_args, 0))), param("with", V3));
	add_method(B, REAL, "tdotz", MATH_METHOD(r_ret = self<Basis>(p_self).tdotz(arg<Vector3>(p_args, 0))), param("with", V3));
	add_method(B, V3, "xform", MATH_METHOD(r_ret = self<Basis>(p_self).xform(arg<Vector3>(p_args, 0))), param("v", V3));
	add_method(B, V3, "xform_inv", MATH_METHOD(r_ret = self<Basis>(p_self).xform_inv(arg<Vector3>(p_args, 0))), param("v", V3));
	// Numbers the 24 orientations made of right-angle turns from 0 to 23. Another basis is first
	// rounded to whole axes, so the index does not tell whether the basis was exact.
	add_method(B, Variant::INT, "get_orthogonal_index", MATH_METHOD(r_ret = self<Basis>(p_self).get_orthogonal_index()));
	add_method(B, B, "slerp", MATH_METHOD(r_ret = self<Basis>(p_self).slerp(arg<Basis>(p_args, 0), arg<float>(p_args, 1))), param("b", B), param("t", REAL));
	// The epsilon is read but has no effect: the comparison is relative.
	add_method_defaults(B, Variant::BOOL, "is_equal_approx", MATH_METHOD({
		const Basis other = arg<Basis>(p_args, 0);
		(void)arg<float>(p_args, 1);
		r_ret = self<Basis>(p_self).is_equal_approx(other);
	}),
			make_variant_vector(CMP_EPSILON), param("b", B), param("epsilon", REAL));
	// Removes the scale before converting, since a quaternion holds a rotation alone.
	add_method(B, Variant::QUAT, "get_rotation_quat", MATH_METHOD(r_ret = self<Basis>(p_self).get_rotation_quat()));
}

void register_transform_methods() {
	const Variant::Type T = Variant::TRANSFORM;
	const Variant::Type V3 = Variant::VECTOR3;

	// Transposes the basis, so scale or skew makes the result wrong, as with Transform2D;
	// affine_inverse takes the full inverse of the basis.
	add_method(T, T, "inverse", MATH_METHOD(r_ret = self<Transform>(p_self).inverse()));
	add_method(T, T, "affine_inverse", MATH_METHOD(r_ret = self<Transform>(p_self).affine_inverse()));
	add_method(T, T, "orthonormalized", MATH_METHOD(r_ret = self<Transform>(p_self).orthonormalized()));
	add_method(T, T, "rotated", MATH_METHOD(r_ret = self<Transform>(p_self).rotated(arg<Vector3>(p_args, 0), arg<float>(p_args, 1))),
			param("axis", V3), param("phi", Variant::REAL));
	add_method(T, T, "scaled", MATH_METHOD(r_ret = self<Transform>(p_self).scaled(arg<Vector3>(p_args, 0))), param("scale", V3));
	add_method(T, T, "translated", MATH_METHOD(r_ret = self<Transform>(p_self).translated(arg<Vector3>(p_args, 0))), param("offset", V3));
	// Keeps the origin and turns the negative z axis toward the target. The target must differ
	// from the origin and up must not be parallel to the line between them, or no set of axes can
	// be built.
	add_method(T, T, "looking_at", MATH_METHOD(r_ret = self<Transform>(p_self).looking_at(arg<Vector3>(p_args, 0), arg<Vector3>(p_args, 1))),
			param("target", V3), param("up", V3));
	add_method(T, T, "interpolate_with", MATH_METHOD(r_ret = self<Transform>(p_self).interpolate_with(arg<Transform>(p_args, 0), arg<float>(p_args, 1))),
			param("transform", T), param("weight", Variant::REAL));
	add_method(T, Variant::BOOL, "is_equal_approx", MATH_METHOD(r_ret = self<Transform>(p_self).is_equal_approx(arg<Transform>(p_args, 0))),
			param("transform", T));
	// Follows the same scheme as the Transform2D version, for the types of 3D space. A Vector2 or
	// its pooled array has no case here and gives Nil.
	add_method_any(T, "xform", MATH_METHOD({
		const Transform &t = self<Transform>(p_self);
		const Variant &v = *p_args[0];
		switch (v.get_type()) {
			case Variant::VECTOR3:
				r_ret = t.xform(self<Vector3>(v));
				break;
			case Variant::PLANE:
				r_ret = t.xform(self<Plane>(v));
				break;
			// As with Rect2, the result is the smallest upright box around the mapped one, so
			// mapping a box there and back can leave it larger than it was.
			case Variant::_AABB:
				r_ret = t.xform(self<AABB>(v));
				break;
			case Variant::POOL_VECTOR3_ARRAY:
				r_ret = map_pool<Vector3>(v, [&t](const Vector3 &p_point) { return t.xform(p_point); });
				break;
			default:
				r_ret = Variant();
		}
	}),
			param("v", Variant::NIL));
	// The point cases use the transposed basis, so for a scaled transform they do not undo xform;
	// affine_inverse followed by xform does.
	add_method_any(T, "xform_inv", MATH_METHOD({
		const Transform &t = self<Transform>(p_self);
		const Variant &v = *p_args[0];
		switch (v.get_type()) {
			case Variant::VECTOR3:
				r_ret = t.xform_inv(self<Vector3>(v));
				break;
			case Variant::PLANE:
				r_ret = t.xform_inv(self<Plane>(v));
				break;
			case Variant::_AABB:
				r_ret = t.xform_inv(self<AABB>(v));
				break;
			case Variant::POOL_VECTOR3_ARRAY:
				r_ret = map_pool<Vector3>(v, [&t](const Vector3 &p_point) { return t.xform_inv(p_point); });
				break;
			default:
				r_ret = Variant();
		}
	}),
			param("v", Variant::NIL));
}

#undef MATH_METHOD

} // namespace

// The calls hand nothing to one another and share only the table that add_builtin_method fills, so
// their order is all that ties them together. A function for a further type belongs at the place
// of that type in the table.
void register_variant_methods_math() {
	register_vector2_methods();
	register_rect2_methods();
	register_vector3_methods();
	register_plane_methods();
	register_quat_methods();
	register_color_methods();
	register_rid_methods();
	register_node_path_methods();
}

void register_variant_methods_transforms() {
	register_aabb_methods();
	register_transform2d_methods();
	register_basis_methods();
	register_transform_methods();
}
