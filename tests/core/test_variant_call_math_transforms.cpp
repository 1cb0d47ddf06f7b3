// Built-in methods of AABB, Transform2D, Basis and Transform, called by name
// as scripts call them.

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/pool_vector.h"
#include "tests/core/test_variant_call_math.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A Variant converts implicitly, so a result of the wrong type could quietly become a default box
// and still match. The type is therefore checked before the conversion. The check is an EXPECT
// because gtest's ASSERT macros need a function that returns void.
AABB box(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::_AABB);
	return p_value;
}

Transform2D xform2d(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::TRANSFORM2D);
	return p_value;
}

Basis basis(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::BASIS);
	return p_value;
}

Transform xform3d(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::TRANSFORM);
	return p_value;
}

// For results that pass through sine and cosine, where exact equality would fail on rounding. The
// tolerance is absolute and applies to each component separately, not to the distance between the
// vectors.
void expect_near(const Vector2 &p_actual, const Vector2 &p_expected, double p_tolerance = 1e-5) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance);
}

void expect_near(const Vector3 &p_actual, const Vector3 &p_expected, double p_tolerance = 1e-5) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tolerance);
}

// One NaN or infinity among the nine elements is enough to return false, since std::isfinite
// rejects both.
bool all_finite(const Basis &p_basis) {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (!std::isfinite(p_basis[i][j])) {
				return false;
			}
		}
	}
	return true;
}

} // namespace

TEST(VariantCallTransforms, AabbTests) {
	const AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	const AABB neighbour(Vector3(1, 0, 0), Vector3(1, 1, 1));
	// The two boxes share only the face x = 1, and touching does not count as intersecting. A
	// point on that same face does count as inside.
	EXPECT_EQ(call_method(unit, "intersects", { neighbour }), Variant(false));
	EXPECT_EQ(call_method(unit, "has_point", { Vector3(1, 0.5f, 0.5f) }), Variant(true));
	EXPECT_EQ(call_method(unit, "has_point", { Vector3(1.01f, 0.5f, 0.5f) }), Variant(false));

	// A box does not enclose itself. The next box shares the lower corner and is enclosed, so it
	// is the coinciding upper corner that decides.
	EXPECT_EQ(call_method(unit, "encloses", { unit }), Variant(false));
	EXPECT_EQ(call_method(unit, "encloses", { AABB(Vector3(), Vector3(0.5f, 0.5f, 0.5f)) }), Variant(true));
	EXPECT_EQ(call_method(unit, "encloses", { AABB(Vector3(0.25f, 0.25f, 0.25f), Vector3(0.5f, 0.5f, 0.5f)) }), Variant(true));

	// Disjoint boxes give the default box. Boxes that only touch give a flat one, here at x = 1
	// with size 0 along x, even though intersects returns false for them.
	EXPECT_EQ(box(call_method(unit, "intersection", { AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)) })), AABB());
	EXPECT_EQ(box(call_method(unit, "intersection", { neighbour })), AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)));
	// The string converts to a default box, an empty one at the origin. It still takes part in the
	// merge, so the result spans from the origin to (3, 3, 3).
	EXPECT_EQ(box(call_method(AABB(Vector3(2, 2, 2), Vector3(1, 1, 1)), "merge", { "not a box" })), AABB(Vector3(), Vector3(3, 3, 3)));
	// The box stretches just far enough to reach the point: x now runs from -1 to 1, y from 0 to
	// 2, and z already contains 0.5.
	EXPECT_EQ(box(call_method(unit, "expand", { Vector3(-1, 2, 0.5f) })), AABB(Vector3(-1, 0, 0), Vector3(2, 2, 1)));
	// Each side moves out by 1, so every size grows by 2.
	EXPECT_EQ(box(call_method(unit, "grow", { 1 })), AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)));
	// A negative size moves the position to the lower end: x runs from 0 to -1, which becomes
	// position -1 and size 1.
	EXPECT_EQ(box(call_method(AABB(Vector3(), Vector3(-1, 2, -3)), "abs")), AABB(Vector3(-1, 0, -3), Vector3(1, 2, 3)));
	EXPECT_EQ(call_method(unit, "is_equal_approx", { AABB(Vector3(0, 0, 0.000001f), Vector3(1, 1, 1)) }), Variant(true));
}

TEST(VariantCallTransforms, AabbMeasures) {
	// One zero dimension is enough for has_no_area, while has_no_surface stays false as long as
	// two dimensions remain.
	EXPECT_EQ(call_method(AABB(Vector3(), Vector3(1, 1, 0)), "has_no_area"), Variant(true));
	EXPECT_EQ(call_method(AABB(Vector3(), Vector3(1, 1, 0)), "has_no_surface"), Variant(false));
	// The area is the product of all three sizes, with its sign kept: 2 * -1 * 1 = -2.
	EXPECT_EQ(double(call_method(AABB(Vector3(), Vector3(2, -1, 1)), "get_area")), -2.0);

	const AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	// A positive component of the direction selects the lower end of that axis; a negative or zero
	// one selects the upper end. So (1, 0, 1) gives (0, 1, 0).
	EXPECT_EQ(Vector3(call_method(unit, "get_support", { Vector3(1, 1, 1) })), Vector3(0, 0, 0));
	EXPECT_EQ(Vector3(call_method(unit, "get_support", { Vector3(-1, -1, -1) })), Vector3(1, 1, 1));
	EXPECT_EQ(Vector3(call_method(unit, "get_support", { Vector3(1, 0, 1) })), Vector3(0, 1, 0));

	struct Case {
		Vector3 size;
		int longest;
		int shortest;
	};
	// The first three rows hold ties, which go to the lowest axis index for both longest and
	// shortest: (2, 2, 1) has longest axis 0, and (2, 1, 1) has shortest axis 1.
	const Case cases[] = {
		{ Vector3(2, 2, 1), 0, 2 },
		{ Vector3(1, 1, 2), 2, 0 },
		{ Vector3(2, 1, 1), 0, 1 },
		{ Vector3(1, 3, 2), 1, 0 },
	};
	for (const Case &c : cases) {
		const AABB b(Vector3(), c.size);
		EXPECT_EQ(int(call_method(b, "get_longest_axis_index")), c.longest);
		EXPECT_EQ(int(call_method(b, "get_shortest_axis_index")), c.shortest);
		Vector3 axis;
		axis[c.longest] = 1;
		EXPECT_EQ(Vector3(call_method(b, "get_longest_axis")), axis);
		EXPECT_EQ(double(call_method(b, "get_longest_axis_size")), double(c.size[c.longest]));
		EXPECT_EQ(double(call_method(b, "get_shortest_axis_size")), double(c.size[c.shortest]));
	}
}

TEST(VariantCallTransforms, AabbEndpoints) {
	// Three different sizes make every corner distinct. The index works as bits: 4 adds the x
	// size, 2 the y size and 1 the z size, so 5 gives (1 + 10, 2, 3 + 30).
	const AABB b(Vector3(1, 2, 3), Vector3(10, 20, 30));
	EXPECT_EQ(Vector3(call_method(b, "get_endpoint", { 0 })), Vector3(1, 2, 3));
	EXPECT_EQ(Vector3(call_method(b, "get_endpoint", { 1 })), Vector3(1, 2, 33));
	EXPECT_EQ(Vector3(call_method(b, "get_endpoint", { 4 })), Vector3(11, 2, 3));
	EXPECT_EQ(Vector3(call_method(b, "get_endpoint", { 5 })), Vector3(11, 2, 33));
	EXPECT_EQ(Vector3(call_method(b, "get_endpoint", { 7 })), Vector3(11, 22, 33));

	QuietReports quiet;
	// The values just outside the valid range 0 to 7. The call itself still ends in CALL_OK, which
	// call_method checks; the failure shows only as a zero vector and one report.
	for (int index : { 8, -1 }) {
		// Created anew for each index, so that the count of 1 below covers a single call.
		ReportCapture capture;
		Variant corner = call_method(b, "get_endpoint", { index });
		EXPECT_EQ(corner.get_type(), Variant::VECTOR3);
		EXPECT_EQ(Vector3(corner), Vector3());
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Method failed. Returning: Vector3()");
		EXPECT_EQ(capture.last().function, "get_endpoint");
	}
}

TEST(VariantCallTransforms, AabbPlanesAndSegments) {
	const AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	// A corner on the plane counts on the negative side.
	EXPECT_EQ(call_method(unit, "intersects_plane", { Plane(1, 0, 0, 1) }), Variant(false));
	// Four corners lie on this plane and count as negative, and the four at x = 1 are in front of
	// it, so both sides are occupied.
	EXPECT_EQ(call_method(unit, "intersects_plane", { Plane(1, 0, 0, 0) }), Variant(true));
	EXPECT_EQ(call_method(unit, "intersects_plane", { Plane(1, 0, 0, 0.5f) }), Variant(true));
	// The string converts to a default plane with a zero normal. Every corner is then at distance
	// 0, so none is in front.
	EXPECT_EQ(call_method(unit, "intersects_plane", { "not a plane" }), Variant(false));

	// A segment that ends exactly on a face counts as a hit, and so does one that lies wholly
	// inside and crosses no face.
	EXPECT_EQ(call_method(unit, "intersects_segment", { Vector3(-1, 0.5f, 0.5f), Vector3(0, 0.5f, 0.5f) }), Variant(true));
	EXPECT_EQ(call_method(unit, "intersects_segment", { Vector3(0.2f, 0.2f, 0.2f), Vector3(0.8f, 0.8f, 0.8f) }), Variant(true));
	EXPECT_EQ(call_method(unit, "intersects_segment", { Vector3(-1, 2, 0.5f), Vector3(2, 2, 0.5f) }), Variant(false));
}

TEST(VariantCallTransforms, Transform2DArithmetic) {
	const Transform2D turned(Math_PI / 2, Vector2());
	// The offset is applied along the transform's own axes, so a quarter turn sends (1, 0) to (0,
	// 1). By contrast, rotated and scaled act from outside and change the existing origin too.
	expect_near(xform2d(call_method(turned, "translated", { Vector2(1, 0) })).get_origin(), Vector2(0, 1));
	EXPECT_EQ(xform2d(call_method(Transform2D(), "translated", { Vector2(1, 0) })).get_origin(), Vector2(1, 0));
	expect_near(xform2d(call_method(Transform2D(0, Vector2(1, 0)), "rotated", { Math_PI / 2 })).get_origin(), Vector2(0, 1));
	EXPECT_EQ(xform2d(call_method(Transform2D(0, Vector2(1, 1)), "scaled", { Vector2(2, 3) })).get_origin(), Vector2(2, 3));

	// The determinant is 0, and the inverse is still returned, with non-finite elements rather
	// than a default transform.
	const Transform2D zero(0, 0, 0, 0, 0, 0);
	const Transform2D inverse = xform2d(call_method(zero, "affine_inverse"));
	EXPECT_FALSE(std::isfinite(inverse.elements[0].x));

	const Transform2D doubled(2, 0, 0, 2, 1, 1);
	const Transform2D wrong = xform2d(call_method(doubled, "inverse"));
	const Transform2D right = xform2d(call_method(doubled, "affine_inverse"));
	// The plain inverse only transposes the axes, which is right for pure rotations. With a scale
	// of 2 the product has 2 * 2 = 4 on the diagonal instead of 1, while affine_inverse divides
	// the scale out.
	EXPECT_NE((doubled * wrong).elements[0], Vector2(1, 0));
	EXPECT_TRUE((doubled * right).is_equal_approx(Transform2D()));

	// The numbers are the x axis, the y axis and the origin, in pairs. A zero axis stays zero
	// instead of turning into NaN, (3, 4) is divided by its length 5, and the origin is left
	// alone.
	const Transform2D degenerate(0, 0, 3, 4, 5, 6);
	const Transform2D ortho = xform2d(call_method(degenerate, "orthonormalized"));
	EXPECT_EQ(ortho.elements[0], Vector2(0, 0));
	EXPECT_EQ(ortho.elements[1], Vector2(0.6f, 0.8f));
	EXPECT_EQ(ortho.elements[2], Vector2(5, 6));

	// Axis lengths alone would give (2, 3). The negative determinant, -6, puts the minus sign on
	// y.
	const Vector2 mirrored_scale = call_method(Transform2D(2, 0, 0, -3, 0, 0), "get_scale");
	EXPECT_EQ(mirrored_scale, Vector2(2, -3));
	EXPECT_FLOAT_EQ(float(double(call_method(turned, "get_rotation"))), float(Math_PI / 2));
	EXPECT_EQ(Vector2(call_method(Transform2D(0, Vector2(7, 8)), "get_origin")), Vector2(7, 8));
	EXPECT_EQ(call_method(Transform2D(), "is_equal_approx", { Transform2D(1, 0, 0, 1, 0, 0.000001f) }), Variant(true));

	const Transform2D halfway = xform2d(call_method(Transform2D(), "interpolate_with", { Transform2D(0, Vector2(4, 2)), 0.5 }));
	expect_near(halfway.get_origin(), Vector2(2, 1));
}

TEST(VariantCallTransforms, Transform2DMapping) {
	const Transform2D move(0, Vector2(10, 20));
	EXPECT_EQ(Vector2(call_method(move, "xform", { Vector2(1, 2) })), Vector2(11, 22));
	EXPECT_EQ(Vector2(call_method(move, "xform_inv", { Vector2(11, 22) })), Vector2(1, 2));
	// Only the types the transform maps are accepted.
	EXPECT_EQ(call_method(move, "xform", { Vector3(1, 2, 3) }).get_type(), Variant::NIL);
	// An unsupported argument type is not a call error: the call succeeds and returns nil.
	EXPECT_EQ(call_method(move, "basis_xform", { Vector3(1, 2, 3) }).get_type(), Variant::NIL);
	EXPECT_EQ(call_method(move, "basis_xform_inv", { 5 }).get_type(), Variant::NIL);
	EXPECT_EQ(Vector2(call_method(move, "basis_xform", { Vector2(1, 2) })), Vector2(1, 2));
	// The vector is multiplied by the transposed axes, so a scale is applied again rather than
	// undone: (1, 1) becomes (2, 3). The origin (5, 5) plays no part.
	EXPECT_EQ(Vector2(call_method(Transform2D(2, 0, 0, 3, 5, 5), "basis_xform_inv", { Vector2(1, 1) })), Vector2(2, 3));

	const Rect2 moved = call_method(move, "xform", { Rect2(0, 0, 2, 3) });
	EXPECT_EQ(moved, Rect2(10, 20, 2, 3));
	const Transform2D turned(Math_PI / 4, Vector2());
	// The result is the axis-aligned box around the turned square, whose side is cos 45 + sin 45
	// degrees, about 1.414.
	const Rect2 around = call_method(turned, "xform_inv", { Rect2(0, 0, 1, 1) });
	EXPECT_NEAR(around.size.x, std::sqrt(2.0), 1e-5);
	EXPECT_NEAR(around.size.y, std::sqrt(2.0), 1e-5);

	PoolVector<Vector2> points;
	points.push_back(Vector2(1, 1));
	points.push_back(Vector2(-1, 0));
	Variant mapped = call_method(move, "xform", { points });
	ASSERT_EQ(mapped.get_type(), Variant::POOL_VECTOR2_ARRAY);
	PoolVector<Vector2> result = mapped;
	ASSERT_EQ(result.size(), 2);
	EXPECT_EQ(result[0], Vector2(11, 21));
	EXPECT_EQ(result[1], Vector2(9, 20));
	// Mapping returns a new array and leaves the source points as they were.
	EXPECT_EQ(points[0], Vector2(1, 1));
	PoolVector<Vector2> back = call_method(move, "xform_inv", { mapped });
	EXPECT_EQ(back[1], Vector2(-1, 0));
	EXPECT_EQ(PoolVector<Vector2>(call_method(move, "xform", { PoolVector<Vector2>() })).size(), 0);
}

TEST(VariantCallTransforms, BasisMethods) {
	// The constructor takes the elements row by row, and scaling multiplies whole rows, so only 1,
	// 2, 3 is doubled.
	EXPECT_EQ(basis(call_method(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "scaled", { Vector3(2, 1, 1) })), Basis(2, 4, 6, 4, 5, 6, 7, 8, 9));
	EXPECT_EQ(basis(call_method(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "transposed")), Basis(1, 4, 7, 2, 5, 8, 3, 6, 9));
	EXPECT_EQ(double(call_method(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), "determinant")), 24.0);
	// Powers of two have exact reciprocals, which lets this compare without a tolerance.
	EXPECT_EQ(basis(call_method(Basis(2, 0, 0, 0, 4, 0, 0, 0, 8), "inverse")), Basis(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f));
	EXPECT_FALSE(all_finite(basis(call_method(Basis(0, 0, 0, 0, 0, 0, 0, 0, 0), "inverse"))));

	const Basis flat(1, 0, 0, 0, 1, 0, 0, 0, 0);
	// The lengths come back unnegated although the determinant is 0, so zero counts as a positive
	// sign.
	const Vector3 scale = call_method(flat, "get_scale");
	EXPECT_EQ(scale, Vector3(1, 1, 0));
	// A negative determinant negates all three components, even though only x is mirrored here.
	EXPECT_EQ(Vector3(call_method(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1), "get_scale")), Vector3(-1, -1, -1));

	const Basis m(1, 2, 3, 4, 5, 6, 7, 8, 9);
	// These take the dot product with one column: 1 + 4 + 7 = 12 for x. The two calls below each
	// pick out a single element of their column.
	EXPECT_EQ(double(call_method(m, "tdotx", { Vector3(1, 1, 1) })), 12.0);
	EXPECT_EQ(double(call_method(m, "tdoty", { Vector3(1, 0, 0) })), 2.0);
	EXPECT_EQ(double(call_method(m, "tdotz", { Vector3(0, 0, 1) })), 9.0);
	EXPECT_EQ(Vector3(call_method(m, "xform", { Vector3(1, 0, 0) })), Vector3(1, 4, 7));
	// This multiplies by the transpose, so it yields the first row. The matrix is singular and has
	// no true inverse.
	EXPECT_EQ(Vector3(call_method(m, "xform_inv", { Vector3(1, 0, 0) })), Vector3(1, 2, 3));
	EXPECT_EQ(int(call_method(Basis(0, -1, 0, 1, 0, 0, 0, 0, 1), "get_orthogonal_index")), 1);

	const Basis quarter(Vector3(0, 1, 0), Math_PI / 2);
	expect_near(Vector3(call_method(quarter, "get_euler")), Vector3(0, Math_PI / 2, 0));
	EXPECT_TRUE(Quat(call_method(quarter, "get_rotation_quat")).is_equal_approx(quarter.to_quat()));
	EXPECT_TRUE(basis(call_method(Basis(), "rotated", { Vector3(0, 1, 0), Math_PI / 2 })).is_equal_approx(quarter));
	// The first column is kept, and its share is removed from the second: (1, 1, 0) becomes (0, 1,
	// 0).
	EXPECT_TRUE(basis(call_method(Basis(1, 1, 0, 0, 1, 0, 0, 0, 1), "orthonormalized")).is_equal_approx(Basis(1, 0, 0, 0, 1, 0, 0, 0, 1)));
}

TEST(VariantCallTransforms, BasisComparisonAndSlerp) {
	const Basis a(1, 0, 0, 0, 1, 0, 0, 0, 1);
	const Basis near_a(1, 0, 0, 0, 1, 0, 0, 0, 1.000001f);
	const Basis far(1, 0, 0, 0, 1, 0, 0, 0, 1.1f);
	// The epsilon has no effect.
	EXPECT_EQ(call_method(a, "is_equal_approx", { near_a }), Variant(true));
	EXPECT_EQ(call_method(a, "is_equal_approx", { far }), Variant(false));
	// A tolerance of 0.5 would cover the difference of 0.1, and the 0.0 below would reject a
	// difference of 0.000001, yet both results match the calls without it.
	EXPECT_EQ(call_method(a, "is_equal_approx", { far, 0.5 }), Variant(false));
	EXPECT_EQ(call_method(a, "is_equal_approx", { near_a, 0.0 }), Variant(true));

	const Basis rotation(Vector3(1, 0, 0), 0.7f);
	EXPECT_TRUE(basis(call_method(rotation, "slerp", { Basis(), 0.0 })).is_equal_approx(rotation));
	// Both bases have the same orientation, so only the scale is blended: halfway between 2 and 1,
	// every row has length 1.5.
	const Basis twice(2, 0, 0, 0, 2, 0, 0, 0, 2);
	const Basis blended = basis(call_method(twice, "slerp", { Basis(), 0.5 }));
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(blended[i].length(), 1.5, 1e-5);
	}
}

TEST(VariantCallTransforms, TransformArithmetic) {
	const Transform turned(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3());
	// A quarter turn about y sends z to x and x to -z. The first call turns the offset, the second
	// turns the origin already there.
	expect_near(xform3d(call_method(turned, "translated", { Vector3(0, 0, 1) })).origin, Vector3(1, 0, 0));
	expect_near(xform3d(call_method(Transform(Basis(), Vector3(1, 0, 0)), "rotated", { Vector3(0, 1, 0), Math_PI / 2 })).origin, Vector3(0, 0, -1));
	const Transform scaled = xform3d(call_method(Transform(Basis(), Vector3(1, 1, 1)), "scaled", { Vector3(2, 3, 4) }));
	EXPECT_EQ(scaled.origin, Vector3(2, 3, 4));
	EXPECT_EQ(scaled.basis, Basis(2, 0, 0, 0, 3, 0, 0, 0, 4));

	// The target equals the origin, so there is no direction to look in. The basis collapses to
	// zeros while the origin is kept.
	const Transform looking = xform3d(call_method(Transform(Basis(), Vector3()), "looking_at", { Vector3(), Vector3(0, 1, 0) }));
	EXPECT_EQ(looking.basis, Basis(0, 0, 0, 0, 0, 0, 0, 0, 0));
	EXPECT_EQ(looking.origin, Vector3());
	// The view direction is -z, so looking from z = 5 towards the origin needs no rotation.
	const Transform towards = xform3d(call_method(Transform(Basis(), Vector3(0, 0, 5)), "looking_at", { Vector3(), Vector3(0, 1, 0) }));
	EXPECT_TRUE(towards.basis.is_equal_approx(Basis()));
	EXPECT_EQ(towards.origin, Vector3(0, 0, 5));

	const Transform stretched(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(1, 2, 3));
	const Transform inverse = xform3d(call_method(stretched, "affine_inverse"));
	EXPECT_TRUE((stretched * inverse).is_equal_approx(Transform()));
	// The plain inverse is enough here because the basis is a pure rotation; the scaled transform
	// above needs affine_inverse.
	EXPECT_TRUE((turned * xform3d(call_method(turned, "inverse"))).is_equal_approx(Transform()));
	EXPECT_TRUE(xform3d(call_method(Transform(Basis(1, 1, 0, 0, 1, 0, 0, 0, 1), Vector3(4, 5, 6)), "orthonormalized")).is_equal_approx(Transform(Basis(), Vector3(4, 5, 6))));
	EXPECT_EQ(call_method(Transform(), "is_equal_approx", { Transform(Basis(), Vector3(0, 0, 0.000001f)) }), Variant(true));
	EXPECT_EQ(call_method(Transform(), "is_equal_approx", { Transform(Basis(), Vector3(0, 0, 0.1f)) }), Variant(false));

	const Transform halfway = xform3d(call_method(Transform(), "interpolate_with", { Transform(Basis(), Vector3(2, 4, 6)), 0.5 }));
	expect_near(halfway.origin, Vector3(1, 2, 3));
}

TEST(VariantCallTransforms, TransformMapping) {
	const Transform move(Basis(), Vector3(1, 2, 3));
	EXPECT_EQ(Vector3(call_method(move, "xform", { Vector3(1, 1, 1) })), Vector3(2, 3, 4));
	EXPECT_EQ(Vector3(call_method(move, "xform_inv", { Vector3(2, 3, 4) })), Vector3(1, 1, 1));
	// No conversion to Vector3 is attempted; a Vector2 gives nil.
	EXPECT_EQ(call_method(move, "xform", { Vector2(1, 1) }).get_type(), Variant::NIL);
	EXPECT_EQ(call_method(move, "xform_inv", { "text" }).get_type(), Variant::NIL);

	const Variant plane = call_method(move, "xform", { Plane(0, 1, 0, 1) });
	ASSERT_EQ(plane.get_type(), Variant::PLANE);
	// The plane y = 1 moves up by the y offset of 2, so its distance becomes 3 and its normal is
	// unchanged.
	EXPECT_EQ(Plane(plane), Plane(0, 1, 0, 3));
	EXPECT_EQ(Plane(call_method(move, "xform_inv", { plane })), Plane(0, 1, 0, 1));
	// A zero normal must stay zero rather than become NaN through normalization.
	EXPECT_EQ(Plane(call_method(move, "xform", { Plane(0, 0, 0, 0) })).normal, Vector3(0, 0, 0));

	const Transform turned(Basis(Vector3(0, 0, 1), Math_PI / 4), Vector3());
	const AABB unit(Vector3(), Vector3(1, 1, 1));
	const AABB wider = box(call_method(turned, "xform", { unit }));
	// Turned by 45 degrees about z, the unit box needs about 1.414 along x, so the bound of 1.4
	// shows that the result encloses the rotated corners.
	EXPECT_GT(wider.size.x, 1.4f);
	const AABB same = box(call_method(Transform(), "xform_inv", { unit }));
	EXPECT_TRUE(same.is_equal_approx(unit));

	PoolVector<Vector3> points;
	points.push_back(Vector3(1, 0, 0));
	Variant mapped = call_method(move, "xform", { points });
	ASSERT_EQ(mapped.get_type(), Variant::POOL_VECTOR3_ARRAY);
	EXPECT_EQ(PoolVector<Vector3>(mapped)[0], Vector3(2, 2, 3));
	EXPECT_EQ(PoolVector<Vector3>(call_method(move, "xform_inv", { mapped }))[0], Vector3(1, 0, 0));
}
