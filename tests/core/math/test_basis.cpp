/*
 * Checks a 3x3 basis against its conversions to and from Euler angles, quaternions, axis with
 * angle, scale and orthogonal index. Where rounding matters, results are compared element by
 * element within a tolerance, and exact equality is kept for cases that have to come out exact.
 * Constructor values are given row by row, while the axes are the columns, which matters when
 * reading the scale and orthonormalization cases.
 */
#include "core/math/basis.h"

#include "test_utils.h"

#include <cmath>
#include <gtest/gtest.h>

static bool basis_near(const Basis &a, const Basis &b, real_t tolerance = 1e-5f) {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (Math::abs(a[i][j] - b[i][j]) > tolerance) {
				return false;
			}
		}
	}
	return true;
}

TEST(Basis, EulerRoundTripAndPoles) {
	// The x angles stay within plus and minus pi/2, the range in which these angles come back
	// unchanged from the matrix.
	const Vector3 angles[] = {
		Vector3(0.3f, -1.2f, 2.0f),
		Vector3(-1.0f, 2.5f, -0.4f),
		Vector3(1.2f, 0.1f, 0.0f),
	};
	for (const Vector3 &e : angles) {
		Basis b;
		b.set_euler(e);
		EXPECT_TRUE(b.get_euler().is_equal_approx(e)) << e.x << " " << e.y << " " << e.z;
		EXPECT_TRUE(basis_near(Basis(b.get_euler()), b));
	}

	// The 1 at row 1, column 2 puts x at its pole, where y and z turn about the same axis: z is
	// fixed at 0 and y takes the whole angle. The 0.5 gives y a value other than zero to check.
	Basis up(1, 0.5f, 0, 0, 0, 1, 0, -1, 0);
	Vector3 e = up.get_euler();
	EXPECT_EQ(e.x, -(real_t)(Math_PI / 2));
	EXPECT_EQ(e.y, -Math::atan2(0.5f, 1.0f));
	EXPECT_EQ(e.z, 0.0f);
	Basis down(1, 0.5f, 0, 0, 0, -1, 0, 1, 0);
	e = down.get_euler();
	EXPECT_EQ(e.x, (real_t)(Math_PI / 2));
	EXPECT_EQ(e.y, Math::atan2(0.5f, 1.0f));

	// A pure rotation about x beyond pi/2 comes back through atan2.
	Basis rx(Vector3(1, 0, 0), 3.0f);
	EXPECT_NEAR(rx.get_euler().x, 3.0f, 1e-6f);
	EXPECT_EQ(rx.get_euler().y, 0.0f);
}

TEST(Basis, ToQuatBranches) {
	EXPECT_EQ(Basis().to_quat(), Quat(0, 0, 0, 1));
	Quat q = Basis(Vector3(0, 1, 0), (real_t)Math_PI).to_quat();
	// A quaternion and its negative describe the same rotation, so the sign of y is left open.
	EXPECT_NEAR(Math::abs(q.y), 1.0f, 1e-6f);
	EXPECT_NEAR(q.x, 0.0f, 1e-6f);
	EXPECT_NEAR(q.w, 0.0f, 1e-6f);
	// At 2.9 radians the diagonal sums to 1 + 2 cos 2.9, about -0.94, so the plain formula based
	// on that sum does not suit. The matrices are compared because the quaternion's sign may
	// differ.
	for (const Vector3 &axis : { Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0.6f, 0, 0.8f) }) {
		Basis b(axis, 2.9f);
		Basis back(b.to_quat());
		EXPECT_TRUE(basis_near(back, b)) << axis.x << " " << axis.z;
	}
}

TEST(Basis, QuatAndAxisAngleAgree) {
	Quat q(Vector3(0, 0.6f, 0.8f), 1.1f);
	Basis from_quat(q);
	Basis from_axis(Vector3(0, 0.6f, 0.8f), 1.1f);
	EXPECT_TRUE(basis_near(from_quat, from_axis));
	// Non-unit quaternions still give a rotation.
	EXPECT_TRUE(basis_near(Basis(q * 3.0f), from_axis));
	// With zero length the normalizing scale becomes infinite, and infinity times zero gives NaN.
	EXPECT_TRUE(std::isnan(Basis(Quat(0, 0, 0, 0))[0][0]));

	Vector3 axis;
	real_t angle;
	from_axis.get_axis_angle(axis, angle);
	EXPECT_NEAR(angle, 1.1f, 1e-5f);
	EXPECT_TRUE(axis.is_equal_approx(Vector3(0, 0.6f, 0.8f)));
	Basis().get_axis_angle(axis, angle);
	// The identity has no axis of its own, so a fixed one is returned together with the angle 0.
	EXPECT_EQ(axis, Vector3(0, 1, 0));
	EXPECT_EQ(angle, 0.0f);
}

TEST(Basis, ScaleAndOrthonormalize) {
	Basis d(2, 0, 0, 0, 3, 0, 0, 0, -4);
	// The determinant is -24, and a negative determinant flips the sign of the whole scale, not
	// just of the mirrored axis.
	EXPECT_EQ(d.get_scale(), Vector3(-2, -3, -4));
	EXPECT_EQ(d.get_scale_abs(), Vector3(2, 3, 4));
	EXPECT_EQ(Basis(1, 0, 0, 0, 1, 0, 0, 0, 0).get_scale(), Vector3(1, 1, 0));

	Basis rot;
	Vector3 s = d.decompose_rotation_scale(rot);
	EXPECT_EQ(s, Vector3(2, 3, 4));
	// The rotation part has determinant 1, so the mirroring is in neither part: rotation times
	// scale gives the diagonal -2, -3, 4.
	EXPECT_EQ(rot, Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1));

	EXPECT_EQ(Basis().scaled(Vector3(2, 1, 1)), Basis(2, 0, 0, 0, 1, 0, 0, 0, 1));
	Basis rows(1, 2, 3, 4, 5, 6, 7, 8, 10);
	// Scaling multiplies rows, so the factor 2 for x turns the first row 1, 2, 3 into 2, 4, 6.
	EXPECT_EQ(rows.scaled(Vector3(2, 1, 1))[0], Vector3(2, 4, 6));

	Basis skew(2, 1, 0, 0, 3, 0, 0, 0, 5);
	Basis on = skew.orthonormalized();
	EXPECT_TRUE(basis_near(on * on.transposed(), Basis()));
	EXPECT_EQ(on.get_axis(0), Vector3(1, 0, 0));
	// A degenerate column stays zero.
	Basis flat(1, 1, 0, 0, 0, 0, 0, 0, 1);
	// Column 1 is parallel to column 0, so nothing is left of it after the projection is removed,
	// and it must not be divided by its zero length.
	EXPECT_EQ(flat.orthonormalized().get_axis(1), Vector3());
}

TEST(Basis, RotationQuatOfMirroredBasis) {
	Basis r(Vector3(0, 1, 0), 0.7f);
	// Scaling by -2 gives -2 times the rotation; removing the length and then the negative
	// determinant's sign leads back to the original rotation.
	Basis mirrored = r.scaled(Vector3(-2, -2, -2));
	Quat q = mirrored.get_rotation_quat();
	EXPECT_TRUE(basis_near(Basis(q), r));
	EXPECT_TRUE(mirrored.get_rotation().is_equal_approx(r.get_euler()));
}

TEST(Basis, InverseAndDeterminant) {
	Basis m(2, 1, 0, 0, 3, 1, 1, 0, 4);
	// Expanded along the first row: 2 * (3 * 4 - 1 * 0) - 1 * (0 * 4 - 1 * 1) = 24 + 1.
	EXPECT_FLOAT_EQ(m.determinant(), 25.0f);
	EXPECT_TRUE(basis_near(m * m.inverse(), Basis()));
	Basis zero(0, 0, 0, 0, 0, 0, 0, 0, 0);
	// A zero determinant is divided by as it is, so the result is not finite.
	zero.invert();
	EXPECT_FALSE(std::isfinite(zero[0][0]));

	Basis a(Vector3(1, 0, 0), 0.5f);
	// This rotation is applied on the parent side, in front of the basis; post_rotate below
	// applies it on the local side, behind it.
	Basis b = a.rotated(Vector3(0, 1, 0), 0.3f);
	EXPECT_TRUE(basis_near(b, Basis(Vector3(0, 1, 0), 0.3f) * a));
	Basis local = a;
	local.post_rotate(Vector3(0, 1, 0), 0.3f);
	EXPECT_TRUE(basis_near(local, a * Basis(Vector3(0, 1, 0), 0.3f)));
}

TEST(Basis, OrthogonalIndex) {
	EXPECT_EQ(Basis(0, -1, 0, 1, 0, 0, 0, 0, 1).get_orthogonal_index(), 1);
	EXPECT_EQ(Basis(1, 0.4f, 0, 0, 1, 0, 0, 0, 1).get_orthogonal_index(), 0);
	// 0 also comes back for a basis this far from the axes, so on its own it does not prove an
	// exact match.
	EXPECT_EQ(Basis(1, 0.7f, 0, 0, 1, 0, 0, 0, 1).get_orthogonal_index(), 0);
	// The indices 0 to 23 cover the axis-aligned rotations without mirroring, hence the
	// determinant of 1.
	for (int i = 0; i < 24; i++) {
		Basis b;
		b.set_orthogonal_index(i);
		EXPECT_EQ(b.get_orthogonal_index(), i);
		EXPECT_EQ(b.determinant(), 1.0f);
	}
	Basis b;
	b.set_orthogonal_index(23);
	EXPECT_EQ(b, Basis(0, -1, 0, 0, 0, -1, 1, 0, 0));

	QuietReports quiet;
	ReportCapture capture;
	Basis kept(Vector3(1, 0, 0), 0.2f);
	Basis before = kept;
	// Rejected indices must leave the basis untouched, one just past the end and one below zero.
	kept.set_orthogonal_index(24);
	kept.set_orthogonal_index(-1);
	EXPECT_EQ(kept, before);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].error, "Index p_index = 24 is out of bounds (24 = 24).");
	EXPECT_EQ(capture.reports[0].function, "set_orthogonal_index");
	EXPECT_EQ(capture.reports[0].file, "core/math/basis");
}

TEST(Basis, Slerp) {
	Basis a(Vector3(0, 1, 0), 0.2f);
	EXPECT_TRUE(basis_near(a.slerp(Basis(), 0), a));
	Basis twice = Basis().scaled(Vector3(2, 2, 2));
	// Lengths are blended along with the rotation: halfway between 2 and 1 is 1.5.
	Basis half = twice.slerp(Basis(), 0.5f);
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(half[i].length(), 1.5f, 1e-5f);
	}
}
