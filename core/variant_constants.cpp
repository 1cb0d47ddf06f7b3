// Named constants of the built-in value types: the named colours, the axis
// numbers, the unit vectors and the identity and mirror transforms.

#include "core/color.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/variant_call_registry.h"

namespace {

// The trailing pointer completes the callback signature that for_each_named_color expects. The
// call below passes nullptr for it and nothing here reads it.
void add_color_constant(const String &p_name, const Color &p_color, void *) {
	add_builtin_variant_constant(Variant::COLOR, StringName(p_name), p_color);
}

// The Variant parameter lets the calls below pass a native value, which is converted on the way
// in. p_type decides which type the constant is listed under and has to agree with the value; a
// mismatch would still compile.
void add_value(Variant::Type p_type, const char *p_name, const Variant &p_value) {
	add_builtin_variant_constant(p_type, StringName(p_name), p_value);
}

} // namespace

void register_variant_constants() {
	// Every named colour under its table name, in text order of the names.
	Color::populate_named_colors();
	// The table is filled first, so that this walk finds the entries and hands each one to
	// add_color_constant.
	Color::for_each_named_color(add_color_constant, nullptr);

	// Axis numbers are plain integers and go through add_builtin_constant; values of a built-in
	// type go through add_value instead.
	add_builtin_constant(Variant::VECTOR3, StringName("AXIS_X"), Vector3::AXIS_X);
	add_builtin_constant(Variant::VECTOR3, StringName("AXIS_Y"), Vector3::AXIS_Y);
	add_builtin_constant(Variant::VECTOR3, StringName("AXIS_Z"), Vector3::AXIS_Z);
	add_value(Variant::VECTOR3, "ZERO", Vector3(0, 0, 0));
	add_value(Variant::VECTOR3, "ONE", Vector3(1, 1, 1));
	add_value(Variant::VECTOR3, "INF", Vector3(Math_INF, Math_INF, Math_INF));
	add_value(Variant::VECTOR3, "LEFT", Vector3(-1, 0, 0));
	add_value(Variant::VECTOR3, "RIGHT", Vector3(1, 0, 0));
	add_value(Variant::VECTOR3, "UP", Vector3(0, 1, 0));
	add_value(Variant::VECTOR3, "DOWN", Vector3(0, -1, 0));
	// Forward is negative z, which keeps the system right-handed: RIGHT x UP, (1, 0, 0) x (0, 1,
	// 0), is (0, 0, 1), the value of BACK.
	add_value(Variant::VECTOR3, "FORWARD", Vector3(0, 0, -1));
	add_value(Variant::VECTOR3, "BACK", Vector3(0, 0, 1));

	// In two dimensions y grows downwards: UP is negative y.
	add_builtin_constant(Variant::VECTOR2, StringName("AXIS_X"), Vector2::AXIS_X);
	add_builtin_constant(Variant::VECTOR2, StringName("AXIS_Y"), Vector2::AXIS_Y);
	add_value(Variant::VECTOR2, "ZERO", Vector2(0, 0));
	add_value(Variant::VECTOR2, "ONE", Vector2(1, 1));
	add_value(Variant::VECTOR2, "INF", Vector2(Math_INF, Math_INF));
	add_value(Variant::VECTOR2, "LEFT", Vector2(-1, 0));
	add_value(Variant::VECTOR2, "RIGHT", Vector2(1, 0));
	add_value(Variant::VECTOR2, "UP", Vector2(0, -1));
	add_value(Variant::VECTOR2, "DOWN", Vector2(0, 1));

	add_value(Variant::TRANSFORM2D, "IDENTITY", Transform2D());
	// Two axis pairs, then the origin pair: FLIP_X takes the point (3, 4) to (-3, 4).
	add_value(Variant::TRANSFORM2D, "FLIP_X", Transform2D(-1, 0, 0, 1, 0, 0));
	add_value(Variant::TRANSFORM2D, "FLIP_Y", Transform2D(1, 0, 0, -1, 0, 0));

	add_value(Variant::TRANSFORM, "IDENTITY", Transform());
	// Nine basis numbers followed by the origin. A single -1 on the diagonal mirrors one axis, so
	// FLIP_X takes (2, 3, 4) to (-2, 3, 4).
	add_value(Variant::TRANSFORM, "FLIP_X", Transform(-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0));
	add_value(Variant::TRANSFORM, "FLIP_Y", Transform(1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0));
	add_value(Variant::TRANSFORM, "FLIP_Z", Transform(1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0));

	add_value(Variant::BASIS, "IDENTITY", Basis());
	// These mirrors have determinant -1, so they are not rotations and no quaternion can stand for
	// them.
	add_value(Variant::BASIS, "FLIP_X", Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1));
	add_value(Variant::BASIS, "FLIP_Y", Basis(1, 0, 0, 0, -1, 0, 0, 0, 1));
	add_value(Variant::BASIS, "FLIP_Z", Basis(1, 0, 0, 0, 1, 0, 0, 0, -1));

	// The first three numbers are the normal and the last is the distance, so each plane is named
	// after the two axes it contains and has the third as its normal.
	add_value(Variant::PLANE, "PLANE_YZ", Plane(1, 0, 0, 0));
	add_value(Variant::PLANE, "PLANE_XZ", Plane(0, 1, 0, 0));
	add_value(Variant::PLANE, "PLANE_XY", Plane(0, 0, 1, 0));

	// The real part w comes last; four zeros would not be a rotation.
	add_value(Variant::QUAT, "IDENTITY", Quat(0, 0, 0, 1));
}
