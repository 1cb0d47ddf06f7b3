// Multi-argument construction of the built-in value types and the typed
// vector conversions kept with it.

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/rid.h"
#include "core/variant.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// The argument pointers refer straight to the elements of the initializer list, which the caller's
// expression keeps alive until this call has returned. The pointer array has eight slots and the
// loop does not check the count, so a call may pass at most eight arguments. This overload makes
// no checks itself: tests that expect a refusal use it and inspect r_error.
Variant construct(Variant::Type p_type, std::initializer_list<Variant> p_args, Variant::CallError &r_error) {
	const Variant *args[8];
	int count = 0;
	for (const Variant &arg : p_args) {
		args[count++] = &arg;
	}
	return Variant::construct(p_type, args, count, r_error);
}

// For constructions that must succeed. EXPECT is used because the fatal ASSERT macros need a void
// function and this one returns a value. Checking the type here matters: callers convert the
// result to a native type at once, and that conversion could turn a value of the wrong type into a
// plausible one.
Variant construct(Variant::Type p_type, std::initializer_list<Variant> p_args) {
	Variant::CallError error;
	Variant result = construct(p_type, p_args, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(result.get_type(), p_type);
	return result;
}

} // namespace

TEST(VariantConstruct, VectorsRectanglesAndColours) {
	EXPECT_EQ(Vector2(construct(Variant::VECTOR2, { 1.5, 2 })), Vector2(1.5f, 2));
	// Each argument is converted to a real by itself: the text "2" becomes 2 and true becomes 1.
	EXPECT_EQ(Vector3(construct(Variant::VECTOR3, { 1, "2", true })), Vector3(1, 2, 1));
	EXPECT_EQ(Rect2(construct(Variant::RECT2, { Vector2(1, 2), Vector2(3, 4) })), Rect2(1, 2, 3, 4));
	// The argument count picks the form: two vectors give position and size, four numbers give the
	// same rectangle component by component.
	EXPECT_EQ(Rect2(construct(Variant::RECT2, { 1, 2, 3, 4 })), Rect2(1, 2, 3, 4));
	// With three components the alpha is filled in as 1; the four-component form below takes it
	// from the last argument.
	EXPECT_EQ(Color(construct(Variant::COLOR, { 0.5, 0.5, 0.5 })), Color(0.5f, 0.5f, 0.5f, 1.0f));
	EXPECT_EQ(Color(construct(Variant::COLOR, { 0.1, 0.2, 0.3, 0.4 })), Color(0.1f, 0.2f, 0.3f, 0.4f));
	EXPECT_EQ(AABB(construct(Variant::_AABB, { Vector3(1, 2, 3), Vector3(4, 5, 6) })), AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));

	// Single precision: the double 0.1 is narrowed.
	EXPECT_EQ(Vector2(construct(Variant::VECTOR2, { 0.1, 0 })).x, 0.1f);
}

TEST(VariantConstruct, ArgumentsAreCheckedBeforeTheCallback) {
	// A Vector3 does not convert to a Vector2, so the rectangle is refused.
	Variant::CallError error;
	Variant rect = construct(Variant::RECT2, { Vector3(1, 2, 3), Vector2(4, 5) }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	// The index counts from zero, so 0 names the Vector3. Together with the expected type it tells
	// a caller which argument to correct, and the returned value is NIL rather than a partly
	// filled rectangle.
	EXPECT_EQ(error.argument, 0);
	EXPECT_EQ(error.expected, Variant::VECTOR2);
	EXPECT_EQ(rect.get_type(), Variant::NIL);
	// A Quat is accepted where a Basis is declared.
	const Transform rotated = construct(Variant::TRANSFORM, { Quat(Vector3(0, 1, 0), 1.0f), Vector3(1, 2, 3) });
	EXPECT_TRUE(rotated.basis.is_equal_approx(Basis(Vector3(0, 1, 0), 1.0f)));
}

TEST(VariantConstruct, Planes) {
	// The order of the points fixes the side the normal faces. With a=(0,0,0), b=(1,0,0),
	// c=(0,1,0), (a-c) x (a-b) = (0,-1,0) x (-1,0,0) = (0,0,-1). Swapping two points would flip
	// the sign.
	Plane plane = construct(Variant::PLANE, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) });
	EXPECT_EQ(plane.normal, Vector3(0, 0, -1));
	EXPECT_EQ(plane.d, 0);
	// Two equal points span no area, so no normal exists; the result is the all-zero plane,
	// without NaN from dividing by a zero length.
	plane = construct(Variant::PLANE, { Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 1, 0) });
	EXPECT_EQ(plane, Plane(0, 0, 0, 0));
	// Same winding, moved to z = 5: d is the normal times a point on the plane, (0,0,-1) . (0,1,5)
	// = -5.
	plane = construct(Variant::PLANE, { Vector3(0, 1, 5), Vector3(1, 1, 5), Vector3(0, 2, 5) });
	EXPECT_EQ(plane, Plane(0, 0, -1, -5));
	// The normal is kept as given.
	EXPECT_EQ(Plane(construct(Variant::PLANE, { Vector3(0, 2, 0), 3 })), Plane(0, 2, 0, 3));
	EXPECT_EQ(Plane(construct(Variant::PLANE, { 1, 2, 3, 4 })), Plane(1, 2, 3, 4));
}

TEST(VariantConstruct, Rotations) {
	// An axis of zero length gives the all-zero quaternion, not the identity, so the result is not
	// a usable rotation.
	EXPECT_EQ(Quat(construct(Variant::QUAT, { Vector3(0, 0, 0), 1.0 })), Quat(0, 0, 0, 0));
	// The axis has length 2 on purpose: z = sin(pi/2) = 1 comes out only if the axis length is
	// divided away. w = cos(pi/2) is zero up to rounding, hence the tolerance.
	const Quat about_z = construct(Variant::QUAT, { Vector3(0, 0, 2), Math_PI });
	EXPECT_NEAR(about_z.z, 1, 1e-6);
	EXPECT_NEAR(about_z.w, 0, 1e-6);
	EXPECT_EQ(Quat(construct(Variant::QUAT, { 1, 2, 3, 4 })), Quat(1, 2, 3, 4));

	// The three vectors become columns, while the nine-number Basis constructor reads rows. That
	// is why the first vector (1,2,3) shows up as the first number of each row in the expected
	// value.
	const Basis columns = construct(Variant::BASIS, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9) });
	EXPECT_EQ(columns, Basis(1, 4, 7, 2, 5, 8, 3, 6, 9));
	const Basis quarter = construct(Variant::BASIS, { Vector3(0, 1, 0), Math_PI / 2 });
	EXPECT_TRUE(quarter.is_equal_approx(Basis(Vector3(0, 1, 0), Math_PI / 2)));
}

TEST(VariantConstruct, QuatFromEulerAnglesInStrictConstruction) {
	// Vector3 does not convert to Quat, so a strict one-argument
	// construction reaches the Euler constructor.
	EXPECT_EQ(Quat(construct(Variant::QUAT, { Vector3(0.1f, 0.2f, 0.3f) })), Quat(Vector3(0.1f, 0.2f, 0.3f)));
	// Zero Euler angles mean no rotation and give the identity, unlike the zero axis with an
	// angle, which gives all zeros.
	EXPECT_EQ(Quat(construct(Variant::QUAT, { Vector3() })), Quat(0, 0, 0, 1));
}

TEST(VariantConstruct, Transforms) {
	// The first argument is an angle in radians. Elements 0 and 1 hold the x and y axes and
	// element 2 the origin, so angle 0 leaves the unit axes.
	Transform2D t = construct(Variant::TRANSFORM2D, { 0.0, Vector2(3, 4) });
	EXPECT_EQ(t.elements[0], Vector2(1, 0));
	EXPECT_EQ(t.elements[1], Vector2(0, 1));
	EXPECT_EQ(t.elements[2], Vector2(3, 4));
	// A quarter turn carries the x axis to (0,1) and the y axis to (-1,0).
	t = construct(Variant::TRANSFORM2D, { Math_PI / 2, Vector2() });
	EXPECT_NEAR(t.elements[0].x, 0, 1e-6);
	EXPECT_NEAR(t.elements[0].y, 1, 1e-6);
	EXPECT_NEAR(t.elements[1].x, -1, 1e-6);
	t = construct(Variant::TRANSFORM2D, { Vector2(1, 2), Vector2(3, 4), Vector2(5, 6) });
	EXPECT_EQ(t, Transform2D(1, 2, 3, 4, 5, 6));

	// The first three vectors are the basis columns and the fourth is the origin.
	Transform xform = construct(Variant::TRANSFORM, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(10, 11, 12) });
	EXPECT_EQ(xform.basis, Basis(1, 4, 7, 2, 5, 8, 3, 6, 9));
	EXPECT_EQ(xform.origin, Vector3(10, 11, 12));
	// The scale of 2 has to survive: the given basis is stored without being orthonormalised.
	xform = construct(Variant::TRANSFORM, { Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(1, 0, 0) });
	EXPECT_EQ(xform, Transform(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(1, 0, 0)));
}

TEST(VariantConstruct, RefusedConstructions) {
	Variant::CallError error;
	// No Vector2 constructor takes three arguments. This is reported as a missing method, not as a
	// bad argument.
	Variant result = construct(Variant::VECTOR2, { 1, 2, 3 }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(result.get_type(), Variant::NIL);

	// A fresh error keeps the values left by one case from satisfying the checks of the next.
	error = Variant::CallError();
	result = construct(Variant::VECTOR2, { 1, Dictionary() }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(error.argument, 1);
	EXPECT_EQ(error.expected, Variant::REAL);
	EXPECT_EQ(result.get_type(), Variant::NIL);

	// Types without constructors of their own.
	error = Variant::CallError();
	construct(Variant::STRING, { 1, 2 }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
}

TEST(VariantConstruct, ListingStartsWithTheRegisteredConstructors) {
	List<MethodDescriptor> list;
	Variant::get_constructor_list(Variant::VECTOR2, &list);
	ASSERT_FALSE(list.empty());
	// The reference points into the list, so it must not be used once the list is cleared for the
	// second half of the test.
	const MethodDescriptor &first = list.front()->get();
	EXPECT_EQ(first.name, "Vector2");
	ASSERT_EQ(first.arguments.size(), 2);
	EXPECT_EQ(first.arguments.front()->get().name, "x");
	EXPECT_EQ(first.arguments.front()->get().type, Variant::REAL);
	EXPECT_EQ(first.arguments.back()->get().name, "y");

	list.clear();
	Variant::get_constructor_list(Variant::TRANSFORM, &list);
	// At least two entries are required before the second one is dereferenced below. The order is
	// part of the check: the four-vector form comes first, the Basis form second.
	ASSERT_GE(list.size(), 2);
	EXPECT_EQ(list.front()->get().arguments.size(), 4);
	EXPECT_EQ(list.front()->next()->get().arguments.front()->get().type, Variant::BASIS);
}

TEST(VariantConstruct, ColourVectorBecomesAColourPool) {
	Vector<Color> colors;
	colors.push_back(Color(1, 0, 0));
	colors.push_back(Color(0, 0, 1, 0.5f));
	Variant value = colors;
	ASSERT_EQ(value.get_type(), Variant::POOL_COLOR_ARRAY);
	PoolVector<Color> pool = value;
	ASSERT_EQ(pool.size(), 2);
	EXPECT_EQ(pool[0], Color(1, 0, 0));
	EXPECT_EQ(pool[1], Color(0, 0, 1, 0.5f));

	// An empty vector still gives a typed, empty pool and not NIL.
	Variant empty = Vector<Color>();
	EXPECT_EQ(empty.get_type(), Variant::POOL_COLOR_ARRAY);
	EXPECT_EQ(PoolVector<Color>(empty).size(), 0);
}

TEST(VariantConstruct, ValueBecomesAVectorOfHandles) {
	struct Record : public RID_Data {};
	RID_Owner<Record> owner;
	Record record;
	// The record lives on the stack and has to outlive its handle, so the handle is freed as the
	// last step of the test.
	RID rid = owner.make_rid(&record);

	Array array;
	array.push_back(rid);
	array.push_back("not a handle");
	Vector<RID> rids = Variant(array);
	// The text entry is not dropped: it becomes an empty handle, so positions in the vector still
	// match those in the array.
	ASSERT_EQ(rids.size(), 2);
	EXPECT_EQ(rids[0], rid);
	EXPECT_EQ(rids[1], RID());

	// A value that is not an array gives an empty vector, not a vector of one empty handle.
	EXPECT_EQ(Vector<RID>(Variant(5)).size(), 0);
	owner.free(rid);
}
