/*
 * Checks 3D transforms by sending points, planes and boxes through them and comparing the results
 * with known positions. Composition applies the right-hand transform first, and the inverse tests
 * undo a forward mapping to recover the original point. Results involving trigonometry are
 * compared approximately, while simple cases are compared exactly.
 */
#include "core/math/transform.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Transform, CompositionAndInverses) {
	Transform a(Basis(Vector3(0, 1, 0), 0.7f), Vector3(1, 2, 3));
	Transform b(Basis(Vector3(1, 0, 0), -0.3f).scaled(Vector3(2, 2, 2)), Vector3(-1, 0, 5));
	Vector3 p(0.5f, -1, 2);
	EXPECT_TRUE((a * b).xform(p).is_equal_approx(a.xform(b.xform(p))));
	// The scale of 2 in b calls for the full affine inverse; a is a pure rotation and translation,
	// so the cheaper inverses below suffice.
	EXPECT_TRUE(b.affine_inverse().xform(b.xform(p)).is_equal_approx(p));
	EXPECT_TRUE(a.inverse().xform(a.xform(p)).is_equal_approx(p));
	EXPECT_TRUE(a.xform_inv(a.xform(p)).is_equal_approx(p));
}

TEST(Transform, EqualityIsExact) {
	Transform a;
	Transform b;
	EXPECT_EQ(a, b);
	a.origin.x = NAN;
	b.origin.x = NAN;
	// NaN differs from itself, so otherwise identical transforms compare unequal.
	EXPECT_FALSE(a == b);
	EXPECT_TRUE(a != b);
}

TEST(Transform, LookAt) {
	Transform t;
	t.set_look_at(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
	EXPECT_EQ(t.basis, Basis());
	t.set_look_at(Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(0, 1, 0));
	// When eye and target coincide there is no direction to face, so the basis becomes zero, but
	// the origin is still set.
	EXPECT_EQ(t.basis, Basis(0, 0, 0, 0, 0, 0, 0, 0, 0));
	EXPECT_EQ(t.origin, Vector3(1, 2, 3));
	Transform looking = Transform().looking_at(Vector3(5, 0, 0), Vector3(0, 1, 0));
	// Forward is -Z, so it must map onto the direction of the target, +X.
	EXPECT_TRUE(looking.basis.xform(Vector3(0, 0, -1)).is_equal_approx(Vector3(1, 0, 0)));
}

TEST(Transform, InterpolateKeepsScaleAndRotationApart) {
	Transform a;
	Transform b(Basis().scaled(Vector3(3, 3, 3)), Vector3(2, 0, 0));
	Transform mid = a.interpolate_with(b, 0.5f);
	EXPECT_TRUE(mid.basis.get_scale().is_equal_approx(Vector3(2, 2, 2)));
	EXPECT_TRUE(mid.origin.is_equal_approx(Vector3(1, 0, 0)));

	Transform r(Basis(Vector3(0, 0, 1), 1.0f), Vector3());
	Transform half = Transform().interpolate_with(r, 0.5f);
	EXPECT_TRUE(half.basis.get_euler().is_equal_approx(Vector3(0, 0, 0.5f)));
	EXPECT_TRUE(Transform().interpolate_with(r, 1).basis.get_euler().is_equal_approx(Vector3(0, 0, 1)));
}

TEST(Transform, ParentFrameHelpers) {
	Transform rot(Basis(Vector3(0, 1, 0), (real_t)(Math_PI / 2)), Vector3());
	// The offset is taken in local axes: a quarter turn about Y carries +Z to +X.
	EXPECT_TRUE(rot.translated(Vector3(0, 0, 1)).origin.is_equal_approx(Vector3(1, 0, 0)));
	Transform moved(Basis(), Vector3(1, 0, 0));
	// Unlike translated, this works in the parent frame and swings the origin as well.
	EXPECT_TRUE(moved.rotated(Vector3(0, 1, 0), (real_t)(Math_PI / 2)).origin.is_equal_approx(Vector3(0, 0, -1)));
	EXPECT_EQ(moved.scaled(Vector3(2, 3, 4)).origin, Vector3(2, 0, 0));
}

TEST(Transform, PlanesAndBoxes) {
	Transform shift(Basis(), Vector3(0, 5, 0));
	Plane moved = shift.xform(Plane(0, 1, 0, 1));
	// The plane y = 1 moved up by 5 becomes y = 6.
	EXPECT_TRUE(moved.is_equal_approx(Plane(0, 1, 0, 6)));
	EXPECT_TRUE(shift.xform_inv(moved).is_equal_approx(Plane(0, 1, 0, 1)));
	// A zero normal must stay zero and not turn into NaN when normalised.
	EXPECT_EQ(shift.xform(Plane(0, 0, 0, 0)).normal, Vector3());

	Transform rot(Basis(Vector3(0, 0, 1), (real_t)(Math_PI / 4)), Vector3());
	AABB box(Vector3(0, 0, 0), Vector3(1, 1, 1));
	AABB wide = rot.xform(box);
	// Corners (1, 0) and (0, 1) land at x = 0.707 and -0.707, giving a width of sqrt(2).
	EXPECT_NEAR(wide.size.x, Math_SQRT2, 1e-5);
	EXPECT_NEAR(wide.position.x, -Math_SQRT12, 1e-5);
	EXPECT_TRUE(Transform().xform_inv(box).is_equal_approx(box));
}
