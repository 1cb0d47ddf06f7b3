// Multi-argument constructors of the built-in value types, and the
// conversions between typed vectors and values that go with them.
//
// Variant::construct has already checked each argument with can_convert;
// the callbacks convert with the Variant conversions and cannot fail.

#include "core/array.h"
#include "core/color.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/pool_vector.h"
#include "core/rid.h"
#include "core/variant_call_registry.h"

namespace {

// Argument number p_index converted to the declared type.
template <class T>
_FORCE_INLINE_ T arg(const Variant **p_args, int p_index) {
	// The return statement picks the Variant conversion operator for T. p_index is not checked
	// against the argument count, so a callback may read only as many arguments as its
	// registration below declares.
	return *p_args[p_index];
}

// Components are narrowed to single precision on the way: the integer 16777217 arrives as
// 16777216.
void vector2_from_components(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector2(arg<float>(p_args, 0), arg<float>(p_args, 1));
}

void rect2_from_position_size(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(arg<Vector2>(p_args, 0), arg<Vector2>(p_args, 1));
}

// The last two numbers are an extent and not the far corner: 1, 2, 3, 4 describes the rectangle
// from (1, 2) to (4, 6).
void rect2_from_components(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(arg<float>(p_args, 0), arg<float>(p_args, 1), arg<float>(p_args, 2), arg<float>(p_args, 3));
}

void transform2d_from_rotation_position(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform2D(arg<float>(p_args, 0), arg<Vector2>(p_args, 1));
}

// The axes are stored just as given, with no orthonormalising, so scale and skew in the arguments
// survive. Slot 2 is the origin, after the x and y axes.
void transform2d_from_axes(Variant &r_ret, const Variant **p_args) {
	Transform2D t;
	t.elements[0] = arg<Vector2>(p_args, 0);
	t.elements[1] = arg<Vector2>(p_args, 1);
	t.elements[2] = arg<Vector2>(p_args, 2);
	r_ret = t;
}

void vector3_from_components(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector3(arg<float>(p_args, 0), arg<float>(p_args, 1), arg<float>(p_args, 2));
}

void plane_from_components(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(arg<float>(p_args, 0), arg<float>(p_args, 1), arg<float>(p_args, 2), arg<float>(p_args, 3));
}

// Through three points; collinear points give the zero normal.
void plane_from_points(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(arg<Vector3>(p_args, 0), arg<Vector3>(p_args, 1), arg<Vector3>(p_args, 2));
}

// The normal is kept as given, not normalised.
void plane_from_normal_distance(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(arg<Vector3>(p_args, 0), arg<float>(p_args, 1));
}

void quat_from_components(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(arg<float>(p_args, 0), arg<float>(p_args, 1), arg<float>(p_args, 2), arg<float>(p_args, 3));
}

// A zero axis gives (0, 0, 0, 0), not the identity.
void quat_from_axis_angle(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(arg<Vector3>(p_args, 0), arg<float>(p_args, 1));
}

// Y-X-Z Euler angles; a value that is no vector gives the identity.
void quat_from_euler(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(arg<Vector3>(p_args, 0));
}

void color_from_rgba(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(arg<float>(p_args, 0), arg<float>(p_args, 1), arg<float>(p_args, 2), arg<float>(p_args, 3));
}

void color_from_rgb(Variant &r_ret, const Variant **p_args) {
	// Without an alpha argument the colour is fully opaque.
	r_ret = Color(arg<float>(p_args, 0), arg<float>(p_args, 1), arg<float>(p_args, 2), 1.0f);
}

void aabb_from_position_size(Variant &r_ret, const Variant **p_args) {
	r_ret = AABB(arg<Vector3>(p_args, 0), arg<Vector3>(p_args, 1));
}

// Basis keeps rows in its elements, while the arguments are axes, that is columns. set_axis puts
// each one in its column; assigning them to elements directly would build the transposed matrix.
void basis_from_axes(Variant &r_ret, const Variant **p_args) {
	Basis m;
	m.set_axis(0, arg<Vector3>(p_args, 0));
	m.set_axis(1, arg<Vector3>(p_args, 1));
	m.set_axis(2, arg<Vector3>(p_args, 2));
	r_ret = m;
}

void basis_from_axis_angle(Variant &r_ret, const Variant **p_args) {
	r_ret = Basis(arg<Vector3>(p_args, 0), arg<float>(p_args, 1));
}

// The first three arguments are treated as in basis_from_axes; the fourth is the translation.
void transform_from_axes_origin(Variant &r_ret, const Variant **p_args) {
	Transform t;
	t.basis.set_axis(0, arg<Vector3>(p_args, 0));
	t.basis.set_axis(1, arg<Vector3>(p_args, 1));
	t.basis.set_axis(2, arg<Vector3>(p_args, 2));
	t.origin = arg<Vector3>(p_args, 3);
	r_ret = t;
}

// The first argument goes through the Basis conversion of Variant, so a quaternion that passed
// can_convert is turned into its matrix here.
void transform_from_basis_origin(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform(arg<Basis>(p_args, 0), arg<Vector3>(p_args, 1));
}

} // namespace

// Each line ties a callback to its result type and to the name and type of each argument. All
// callbacks share one signature, so the compiler does not notice when the declared arguments
// differ in number or order from the indices the callback reads: change both together.
void register_variant_constructors() {
	const Variant::Type REAL = Variant::REAL;
	const Variant::Type V2 = Variant::VECTOR2;
	const Variant::Type V3 = Variant::VECTOR3;

	add_builtin_constructor(vector2_from_components, Variant::VECTOR2, "x", REAL, "y", REAL);

	add_builtin_constructor(rect2_from_position_size, Variant::RECT2, "position", V2, "size", V2);
	add_builtin_constructor(rect2_from_components, Variant::RECT2, "x", REAL, "y", REAL, "width", REAL, "height", REAL);

	add_builtin_constructor(transform2d_from_rotation_position, Variant::TRANSFORM2D, "rotation", REAL, "position", V2);
	add_builtin_constructor(transform2d_from_axes, Variant::TRANSFORM2D, "x_axis", V2, "y_axis", V2, "origin", V2);

	add_builtin_constructor(vector3_from_components, Variant::VECTOR3, "x", REAL, "y", REAL, "z", REAL);

	// The three forms of Plane differ in their argument count, four, three and two. The same holds
	// for the other types here that have several forms: no two forms of one type take the same
	// number.
	add_builtin_constructor(plane_from_components, Variant::PLANE, "a", REAL, "b", REAL, "c", REAL, "d", REAL);
	add_builtin_constructor(plane_from_points, Variant::PLANE, "v1", V3, "v2", V3, "v3", V3);
	add_builtin_constructor(plane_from_normal_distance, Variant::PLANE, "normal", V3, "d", REAL);

	add_builtin_constructor(quat_from_components, Variant::QUAT, "x", REAL, "y", REAL, "z", REAL, "w", REAL);
	add_builtin_constructor(quat_from_axis_angle, Variant::QUAT, "axis", V3, "angle", REAL);
	// This is the one form here with a single argument, so it has the shape of a type conversion.
	add_builtin_constructor(quat_from_euler, Variant::QUAT, "euler", V3);

	add_builtin_constructor(color_from_rgba, Variant::COLOR, "r", REAL, "g", REAL, "b", REAL, "a", REAL);
	add_builtin_constructor(color_from_rgb, Variant::COLOR, "r", REAL, "g", REAL, "b", REAL);

	add_builtin_constructor(aabb_from_position_size, Variant::_AABB, "position", V3, "size", V3);

	add_builtin_constructor(basis_from_axes, Variant::BASIS, "x_axis", V3, "y_axis", V3, "z_axis", V3);
	add_builtin_constructor(basis_from_axis_angle, Variant::BASIS, "axis", V3, "phi", REAL);

	add_builtin_constructor(transform_from_axes_origin, Variant::TRANSFORM, "x_axis", V3, "y_axis", V3, "z_axis", V3, "origin", V3);
	add_builtin_constructor(transform_from_basis_origin, Variant::TRANSFORM, "basis", Variant::BASIS, "origin", V3);
}

// The colours are copied into a new pool, so the Variant shares nothing with the vector. An empty
// vector, or a resize that fails, skips the copy, and the value is still a colour pool, not nil.
Variant::Variant(const Vector<Color> &p_array) {
	PoolVector<Color> pool;
	const int size = p_array.size();
	if (size > 0 && pool.resize(size) == OK) {
		// The write access lives in this inner scope, so it has ended by the time the pool is
		// assigned to the Variant.
		PoolVector<Color>::Write w = pool.write();
		if (w.ptr()) {
			const Color *source = p_array.ptr();
			for (int i = 0; i < size; i++) {
				w[i] = source[i];
			}
		}
	}
	*this = pool;
}

// The route through Array lets each container that the Array conversion accepts work here. Each
// element is then converted on its own, and one that yields no handle leaves an empty RID in its
// slot, so positions and count match the source.
Variant::operator Vector<::RID>() const {
	const Array array = operator Array();
	const int size = array.size();
	Vector<::RID> rids;
	if (size == 0 || rids.resize(size) != OK) {
		return rids;
	}
	::RID *w = rids.ptrw();
	for (int i = 0; i < size; i++) {
		w[i] = array[i];
	}
	return rids;
}
