/*
 * Checks how 2D transforms split into scale, rotation and origin, and how they compose, invert,
 * interpolate and bound rectangles. Interpolation depends on that split: the parts are blended
 * separately and the axes rebuilt, so an error in get_scale or get_rotation also shows up in the
 * blend tests. The angle between the two rotations decides which blend is used.
 */
#include "core/math/transform_2d.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Transform2D, ScaleSignAndRotation) {
	for (real_t angle : { 0.0f, 0.7f, -2.0f, 3.0f }) {
		Transform2D t(angle, Vector2(5, -3));
		EXPECT_TRUE(t.get_scale().is_equal_approx(Vector2(1, 1))) << angle;
		// The angles all lie between -pi and pi, so each reads back as given and not as an
		// equivalent angle.
		EXPECT_NEAR(t.get_rotation(), angle, 1e-6f);
	}
	Transform2D mirrored(1, 0, 0, -2, 0, 0);
	// The determinant is 1 * -2, so the transform mirrors; the sign is reported on the y scale.
	EXPECT_EQ(mirrored.get_scale(), Vector2(1, -2));
	EXPECT_EQ(Transform2D(0, 0, 0, 0, 0, 0).get_scale(), Vector2(0, 0));

	Transform2D scaled(2, 0, 0, 3, 4, 5);
	// Only the angle changes: the axis lengths 2 and 3 and the origin must survive.
	scaled.set_rotation((real_t)(Math_PI / 2));
	EXPECT_TRUE(scaled.get_scale().is_equal_approx(Vector2(2, 3)));
	EXPECT_NEAR(scaled.get_rotation(), Math_PI / 2, 1e-6);
	EXPECT_EQ(scaled.get_origin(), Vector2(4, 5));
}

TEST(Transform2D, CompositionAndInverse) {
	Transform2D a(0.5f, Vector2(1, 2));
	Transform2D b(Transform2D(-1.2f, Vector2(-3, 4)).scaled(Vector2(2, 3)));
	Vector2 p(0.25f, -7);
	EXPECT_TRUE((a * b).xform(p).is_equal_approx(a.xform(b.xform(p))));

	Transform2D inv = b.affine_inverse();
	EXPECT_TRUE(inv.xform(b.xform(p)).is_equal_approx(p));
	Transform2D singular(0, 0, 0, 0, 1, 1);
	singular.affine_invert();
	// The determinant is 0 and no inverse exists. The result holds non-finite values, so callers
	// have to rule out this case themselves.
	EXPECT_FALSE(std::isfinite(singular.elements[0].x));

	Transform2D rigid(0.3f, Vector2(2, 1));
	// The short inverse is enough here because this transform has no scale.
	EXPECT_TRUE(rigid.inverse().xform(rigid.xform(p)).is_equal_approx(p));
}

TEST(Transform2D, ParentFrameHelpers) {
	Transform2D rot90((real_t)(Math_PI / 2), Vector2());
	EXPECT_TRUE(rot90.translated(Vector2(1, 0)).get_origin().is_equal_approx(Vector2(0, 1)));
	Transform2D moved(0, Vector2(1, 0));
	EXPECT_TRUE(moved.rotated((real_t)(Math_PI / 2)).get_origin().is_equal_approx(Vector2(0, 1)));
	EXPECT_EQ(Transform2D(0, Vector2(1, 1)).scaled(Vector2(2, 3)).get_origin(), Vector2(2, 3));

	Transform2D zero_x(0, 0, 3, 4, 0, 0);
	Transform2D on = zero_x.orthonormalized();
	// A zero axis stays zero instead of becoming NaN, and the other is still normalised: (3, 4) /
	// 5.
	EXPECT_EQ(on.elements[0], Vector2(0, 0));
	EXPECT_EQ(on.elements[1], Vector2(0.6f, 0.8f));
}

TEST(Transform2D, InterpolateWith) {
	// Scales (1, 1) and (3, 3) at equal rotation blend to 2.
	Transform2D a(0.4f, Vector2(0, 0));
	Transform2D b = Transform2D(0.4f, Vector2(10, 20)).basis_scaled(Vector2(3, 3));
	Transform2D mid = a.interpolate_with(b, 0.5f);
	EXPECT_TRUE(mid.get_scale().is_equal_approx(Vector2(2, 2)));
	EXPECT_NEAR(mid.get_rotation(), 0.4f, 1e-5f);
	EXPECT_TRUE(mid.get_origin().is_equal_approx(Vector2(5, 10)));

	// Wide angle: the spherical branch.
	Transform2D c((real_t)(Math_PI / 2), Vector2());
	EXPECT_NEAR(Transform2D().interpolate_with(c, 0.5f).get_rotation(), Math_PI / 4, 1e-6);
	// Within 1.8 degrees: the normalised linear blend.
	Transform2D d(0.02f, Vector2());
	Transform2D near_mid = Transform2D().interpolate_with(d, 0.5f);
	// The angle is read back from d instead of reusing 0.02, because the exact comparison below
	// needs the same rounding at every step.
	real_t r2 = d.get_rotation();
	Vector2 blend = Vector2(1, 0).linear_interpolate(Vector2(Math::cos(r2), Math::sin(r2)), 0.5f).normalized();
	real_t angle = Math::atan2(blend.y, blend.x);
	Vector2 scale = Transform2D().get_scale().linear_interpolate(d.get_scale(), 0.5f);
	EXPECT_EQ(near_mid.elements[0], Vector2(Math::cos(angle) * scale.x, Math::sin(angle) * scale.y));
	// Opposite directions: the perpendicular stays zero.
	Transform2D e((real_t)Math_PI, Vector2());
	// Halfway round a half turn could lie on either side, so only a finite answer is required.
	EXPECT_TRUE(std::isfinite(Transform2D().interpolate_with(e, 0.5f).get_rotation()));
}

TEST(Transform2D, RectBounds) {
	Transform2D rot((real_t)(Math_PI / 4), Vector2());
	Rect2 r = rot.xform(Rect2(0, 0, 1, 1));
	EXPECT_NEAR(r.size.x, Math_SQRT2, 1e-5);
	EXPECT_NEAR(r.size.y, Math_SQRT2, 1e-5);
	Rect2 back = rot.xform_inv(Rect2(0, 0, 1, 1));
	// Bounds of the square turned the other way are also about 1.414 wide.
	EXPECT_GT(back.size.x, 1.4f);
	EXPECT_TRUE(Transform2D().xform_inv(Rect2(1, 2, 3, 4)).is_equal_approx(Rect2(1, 2, 3, 4)));
}
