/*
 * Checks quaternion products, interpolation and conversions. Most results are compared
 * approximately, because they pass through sines and square roots; exact comparison is kept for
 * cases with simple arithmetic. A quaternion and its negation describe the same rotation, which is
 * why the interpolation tests care about signs.
 */
#include "core/math/basis.h"
#include "core/math/quat.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Quat, HamiltonProductComposesRotations) {
	Quat a(Vector3(0, 1, 0), 0.5f);
	Quat b(Vector3(1, 0, 0), 0.8f);
	Vector3 v(0.3f, -2, 1);
	// The right factor acts first: a * b rotates by b, then by a.
	EXPECT_TRUE((a * b).xform(v).is_equal_approx(a.xform(b.xform(v))));
	EXPECT_TRUE((Basis(a) * Basis(b)).xform(v).is_equal_approx((a * b).xform(v)));
	// Only x, y and z change sign. Nothing is divided by the length, so this is a true inverse for
	// unit quaternions only.
	EXPECT_EQ(Quat(1, 2, 3, 4).inverse(), Quat(-1, -2, -3, 4));
	// Dividing by a zero length gives NaN, not the identity.
	Quat n = Quat(0, 0, 0, 0).normalized();
	EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.w));
}

TEST(Quat, SlerpTakesShorterArc) {
	Quat q(Vector3(0, 0, 1), 1.0f);
	// The dot product is -1, so slerp flips one end and stays at q.
	Quat towards_negated = q.slerp(-q, 0.5f);
	EXPECT_TRUE(towards_negated.is_equal_approx(q));

	Quat a;
	Quat b(Vector3(0, 1, 0), (real_t)(Math_PI / 2));
	Quat mid = a.slerp(b, 0.5f);
	EXPECT_TRUE(mid.is_equal_approx(Quat(Vector3(0, 1, 0), (real_t)(Math_PI / 4))));

	// Nearly equal: the linear weights.
	Quat c(0, 0, 0.001f, 1);
	// The weights are 0.5 each and the result isn't normalized again, so w is exactly 1.
	Quat lin = a.slerp(c, 0.5f);
	EXPECT_EQ(lin, Quat(0, 0, 0.5f * 0.001f, 1));
}

TEST(Quat, SlerpniAndCubic) {
	Quat a;
	// Dot product 0.99995: slerpni keeps the receiver, slerp interpolates.
	Quat b(0, 0, Math::sqrt(1.0f - 0.99995f * 0.99995f), 0.99995f);
	EXPECT_EQ(a.slerpni(b, 0.5f), a);
	EXPECT_NE(a.slerp(b, 0.5f), a);

	Quat c(Vector3(1, 0, 0), 1.0f);
	Quat pre(Vector3(1, 0, 0), -0.5f);
	Quat post(Vector3(1, 0, 0), 1.5f);
	EXPECT_TRUE(a.cubic_slerp(c, pre, post, 0).is_equal_approx(a));
	// No sign flip: towards -a the long way round.
	Quat longer = c.slerpni(-c * 1.0f, 0.25f);
	EXPECT_TRUE(std::isfinite(longer.x));
}

TEST(Quat, AxisAngleAndEuler) {
	Quat zero_axis(Vector3(0, 0, 0), 1.0f);
	// A zero axis gives all zeros, not the identity.
	EXPECT_EQ(zero_axis, Quat(0, 0, 0, 0));
	Quat long_axis(Vector3(0, 0, 2), (real_t)Math_PI);
	// The axis length is divided out: sin(pi / 2) = 1 lands on z, and cos(pi / 2) is about 0 in w.
	EXPECT_TRUE(long_axis.is_equal_approx(Quat(0, 0, 1, 0)));

	EXPECT_EQ(Quat(Vector3(0, 0, 0)), Quat(0, 0, 0, 1));
	Vector3 euler(0.4f, -0.9f, 1.3f);
	Quat q(euler);
	EXPECT_TRUE(q.get_euler().is_equal_approx(euler));
	Basis b;
	b.set_euler(euler);
	EXPECT_TRUE(Basis(q).get_euler().is_equal_approx(b.get_euler()));
}

TEST(Quat, ShortestArc) {
	Quat q(Vector3(1, 0, 0), Vector3(0, 1, 0));
	EXPECT_TRUE(q.xform(Vector3(1, 0, 0)).is_equal_approx(Vector3(0, 1, 0)));
	// Opposite vectors have no unique rotation axis; the expected answer is a half turn about Y.
	EXPECT_EQ(Quat(Vector3(1, 0, 0), Vector3(-1, 0, 0)), Quat(0, 1, 0, 0));
}
