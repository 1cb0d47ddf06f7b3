#pragma once

// Direct access to a Variant's payload for the operator table, member access
// and iteration. The caller has checked the type: no accessor checks it.

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/variant.h"

#include <type_traits>

struct VariantInternal {
	_FORCE_INLINE_ static bool get_bool(const Variant &p_v) { return p_v._data._bool; }
	_FORCE_INLINE_ static int64_t get_int(const Variant &p_v) { return p_v._data._int; }
	_FORCE_INLINE_ static double get_real(const Variant &p_v) { return p_v._data._real; }
	// An int or a float as a double.
	_FORCE_INLINE_ static double get_number(const Variant &p_v) {
		return p_v.type == Variant::INT ? double(p_v._data._int) : p_v._data._real;
	}
	// An int or a float narrowed to a single float, as the math types take it.
	_FORCE_INLINE_ static float get_scalar(const Variant &p_v) {
		return p_v.type == Variant::INT ? float(p_v._data._int) : float(p_v._data._real);
	}
	_FORCE_INLINE_ static Object *get_object(const Variant &p_v) { return p_v._ptr<Variant::ObjData>()->obj; }

	// The value of the inline and shared types, and of the heap-held ones.
	template <class T>
	_FORCE_INLINE_ static const T &get(const Variant &p_v) {
		if constexpr (std::is_same<T, Transform2D>::value) {
			return *p_v._data._transform2d;
		} else if constexpr (std::is_same<T, ::AABB>::value) {
			return *p_v._data._aabb;
		} else if constexpr (std::is_same<T, Basis>::value) {
			return *p_v._data._basis;
		} else if constexpr (std::is_same<T, Transform>::value) {
			return *p_v._data._transform;
		} else {
			return *p_v._ptr<T>();
		}
	}
	template <class T>
	_FORCE_INLINE_ static T &get_writable(Variant &p_v) {
		return const_cast<T &>(get<T>(p_v));
	}

	// Writes an int in place, without releasing anything first; the
	// iteration state is overwritten this way on every step.
	_FORCE_INLINE_ static void set_int(Variant &p_v, int64_t p_value) {
		if (Variant::_owns(p_v.type)) {
			p_v._release();
		}
		p_v.type = Variant::INT;
		p_v._data._int = p_value;
	}
};
