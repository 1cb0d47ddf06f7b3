// Built-in methods of the math value types, registered in two groups so the
// type order of the table holds: Vector2, Rect2, Vector3, Plane, Quat, Color,
// RID and NodePath before the containers; AABB, Transform2D, Basis and
// Transform after the pooled arrays.

#include "core/variant_call_registry.h"

void register_variant_methods_math() {
}

void register_variant_methods_transforms() {
}
