/*
 * Routes reads and writes on a Variant by the type it holds and the type of the key. Dictionaries
 * take the key as it is, live objects are asked through their own accessors, a String key on a
 * built-in struct becomes a Member, and other keys select elements by number. The named accessors
 * match interned names instead of text but end in the same get_member and set_member. These
 * helpers, like get_element and set_element, return false without storing anything when key or
 * value does not fit, and that result reaches the validity flag. get_property_list enumerates the
 * members that can be accessed this way.
 */
#include "core/variant.h"

#include "core/core_string_names.h"
#include "core/error_macros.h"
#include "core/object.h"
#include "core/variant_internal.h"

#include <cmath>

// Member and element access of values. A String key or an interned name
// selects a member, a number an element; nothing is reported, the validity
// flag tells the caller.

namespace {

using V = Variant;
using VI = VariantInternal;

// The order is part of the logic: the accessors subtract the first member of a run to get a
// component index, so MEMBER_Z - MEMBER_X is 2 and MEMBER_B8 - MEMBER_R8 is 2. The runs x to w, r
// to a and r8 to a8 must stay contiguous, and both lookup tables must follow the same sequence.
enum Member {
	MEMBER_X,
	MEMBER_Y,
	MEMBER_Z,
	MEMBER_W,
	MEMBER_R,
	MEMBER_G,
	MEMBER_B,
	MEMBER_A,
	MEMBER_POSITION,
	MEMBER_SIZE,
	MEMBER_END,
	MEMBER_BASIS,
	MEMBER_ORIGIN,
	MEMBER_NORMAL,
	MEMBER_D,
	MEMBER_H,
	MEMBER_S,
	MEMBER_V,
	MEMBER_R8,
	MEMBER_G8,
	MEMBER_B8,
	MEMBER_A8,
	MEMBER_MAX,
	// Equals the count, so it lies one past the last table entry and must never be used as an
	// index.
	MEMBER_NONE = MEMBER_MAX,
};

// Entry i is the text of Member(i). The size comes from MEMBER_MAX, so a forgotten entry still
// compiles and leaves a null pointer at the end.
const char *const member_texts[MEMBER_MAX] = {
	"x",
	"y",
	"z",
	"w",
	"r",
	"g",
	"b",
	"a",
	"position",
	"size",
	"end",
	"basis",
	"origin",
	"normal",
	"d",
	"h",
	"s",
	"v",
	"r8",
	"g8",
	"b8",
	"a8",
};

// Bool is not accepted, so true can neither be written to a float member nor select an element.
_FORCE_INLINE_ bool is_number(Variant::Type p_type) {
	return p_type == V::INT || p_type == V::REAL;
}

// Whether the type has named members at all.
_FORCE_INLINE_ bool has_members(Variant::Type p_type) {
	// The accessors choose the member path by this test, so a type listed here needs a case in
	// get_member and set_member as well. Strings and arrays are absent, which is why a String key
	// on them fails.
	switch (p_type) {
		case V::VECTOR2:
		case V::RECT2:
		case V::VECTOR3:
		case V::TRANSFORM2D:
		case V::PLANE:
		case V::QUAT:
		case V::_AABB:
		case V::BASIS:
		case V::TRANSFORM:
		case V::COLOR:
			return true;
		default:
			return false;
	}
}

// The match is exact and case sensitive, so "X" yields MEMBER_NONE. A new name longer than
// "position" would need the length limit raised, or it could never be found.
Member member_from_text(const String &p_text) {
	// Every member name is at most 8 characters long.
	if (p_text.length() > 8) {
		return MEMBER_NONE;
	}
	for (int i = 0; i < MEMBER_MAX; i++) {
		if (p_text == member_texts[i]) {
			return Member(i);
		}
	}
	return MEMBER_NONE;
}

// By identity of the interned names, never by text.
Member member_from_name(const StringName &p_name) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	// Holds pointers, so no StringName is copied per call. Two entries out of enum order would
	// compile and silently swap members, for instance reading y when x was asked for.
	const StringName *table[MEMBER_MAX] = {
		&names->x,
		&names->y,
		&names->z,
		&names->w,
		&names->r,
		&names->g,
		&names->b,
		&names->a,
		&names->position,
		&names->size,
		&names->end,
		&names->basis,
		&names->origin,
		&names->normal,
		&names->d,
		&names->h,
		&names->s,
		&names->v,
		&names->r8,
		&names->g8,
		&names->b8,
		&names->a8,
	};
	for (int i = 0; i < MEMBER_MAX; i++) {
		if (p_name == *table[i]) {
			return Member(i);
		}
	}
	return MEMBER_NONE;
}

// Channel x 255, rounded half away from zero in double precision.
int channel_to_8bit(float p_channel) {
	// A float times 255 fits a double exactly, so the rounding below works on the true product.
	double x = double(p_channel) * 255.0;
	// Each sign is rounded by its magnitude: 0.5 gives 127.5 and then 128, and -0.5 gives -127.5
	// and then -128. A plain floor(x + 0.5) would turn the latter into -127.
	double rounded = x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x);
	// Negated on purpose: comparisons with NaN are false, so NaN enters this branch, fails both
	// sign tests and becomes 0, while infinities saturate. The test has to precede the cast,
	// because converting a double outside the int range is undefined.
	if (!(rounded >= double(INT32_MIN) && rounded <= double(INT32_MAX))) {
		// NaN and channels far outside 0..1 have no 32-bit value.
		return rounded > 0 ? INT32_MAX : (rounded < 0 ? INT32_MIN : 0);
	}
	return int(rounded);
}

// Leaves r_value untouched on failure, and get_named depends on that when it returns its own
// variable without looking at the result.
bool get_member(const Variant &p_self, Member p_member, Variant &r_value) {
	switch (p_self.get_type()) {
		case V::VECTOR2: {
			const Vector2 &v = VI::get<Vector2>(p_self);
			if (p_member == MEMBER_X || p_member == MEMBER_Y) {
				r_value = double(p_member == MEMBER_X ? v.x : v.y);
				return true;
			}
		} break;
		case V::RECT2: {
			const Rect2 &v = VI::get<Rect2>(p_self);
			if (p_member == MEMBER_POSITION) {
				r_value = v.position;
				return true;
			} else if (p_member == MEMBER_SIZE) {
				r_value = v.size;
				return true;
			} else if (p_member == MEMBER_END) {
				// The end is not stored but derived: position (2, 3) and size (8, 7) give (10,
				// 10).
				r_value = v.position + v.size;
				return true;
			}
		} break;
		case V::VECTOR3: {
			const Vector3 &v = VI::get<Vector3>(p_self);
			if (p_member >= MEMBER_X && p_member <= MEMBER_Z) {
				r_value = double(v[p_member - MEMBER_X]);
				return true;
			}
		} break;
		case V::TRANSFORM2D: {
			const Transform2D &v = VI::get<Transform2D>(p_self);
			if (p_member == MEMBER_X || p_member == MEMBER_Y) {
				// elements[0] and elements[1] are the axes and elements[2] is the origin, so each
				// member here reads as a Vector2.
				r_value = v.elements[p_member - MEMBER_X];
				return true;
			} else if (p_member == MEMBER_ORIGIN) {
				r_value = v.elements[2];
				return true;
			}
		} break;
		case V::PLANE: {
			const Plane &v = VI::get<Plane>(p_self);
			// x, y and z are the components of the normal under shorter names, so a write to
			// normal shows up in them.
			if (p_member >= MEMBER_X && p_member <= MEMBER_Z) {
				r_value = double(v.normal[p_member - MEMBER_X]);
				return true;
			} else if (p_member == MEMBER_D) {
				r_value = double(v.d);
				return true;
			} else if (p_member == MEMBER_NORMAL) {
				r_value = v.normal;
				return true;
			}
		} break;
		case V::QUAT: {
			const Quat &v = VI::get<Quat>(p_self);
			// Copied into an array so that the member offset can pick one; the order has to match
			// x, y, z, w in the enum.
			const float components[4] = { v.x, v.y, v.z, v.w };
			if (p_member >= MEMBER_X && p_member <= MEMBER_W) {
				r_value = double(components[p_member - MEMBER_X]);
				return true;
			}
		} break;
		case V::_AABB: {
			const ::AABB &v = VI::get<::AABB>(p_self);
			if (p_member == MEMBER_POSITION) {
				r_value = v.position;
				return true;
			} else if (p_member == MEMBER_SIZE) {
				r_value = v.size;
				return true;
			} else if (p_member == MEMBER_END) {
				r_value = v.position + v.size;
				return true;
			}
		} break;
		case V::BASIS: {
			if (p_member >= MEMBER_X && p_member <= MEMBER_Z) {
				// Goes through get_axis because indexing a Basis yields a row of the matrix, while
				// these members are its columns.
				r_value = VI::get<Basis>(p_self).get_axis(p_member - MEMBER_X);
				return true;
			}
		} break;
		case V::TRANSFORM: {
			const Transform &v = VI::get<Transform>(p_self);
			if (p_member == MEMBER_BASIS) {
				r_value = v.basis;
				return true;
			} else if (p_member == MEMBER_ORIGIN) {
				r_value = v.origin;
				return true;
			}
		} break;
		case V::COLOR: {
			const Color &v = VI::get<Color>(p_self);
			switch (p_member) {
				case MEMBER_R:
				case MEMBER_G:
				case MEMBER_B:
				case MEMBER_A:
					r_value = double(v.components[p_member - MEMBER_R]);
					return true;
				case MEMBER_H:
					// Hue, saturation and value are computed from red, green and blue at each
					// read.
					r_value = double(v.get_h());
					return true;
				case MEMBER_S:
					r_value = double(v.get_s());
					return true;
				case MEMBER_V:
					r_value = double(v.get_v());
					return true;
				case MEMBER_R8:
				case MEMBER_G8:
				case MEMBER_B8:
				case MEMBER_A8:
					// The result is not limited to 0..255: a channel of 2.0 reads as 510.
					r_value = channel_to_8bit(v.components[p_member - MEMBER_R8]);
					return true;
				default:
					break;
			}
		} break;
		default:
			break;
	}
	return false;
}

// Writes a member; float members take an int or a float. The 8-bit colour
// channels divide in double precision by name, in single by key.
bool set_member(Variant &p_self, Member p_member, const Variant &p_value, bool p_double_8bit) {
	// The type of the value is compared before each store, so a mismatch leaves p_self with its
	// old contents. Structured values must match exactly; a Vector2 is not accepted where a
	// Vector3 belongs.
	const V::Type value_type = p_value.get_type();
	const bool number = is_number(value_type);
	switch (p_self.get_type()) {
		case V::VECTOR2: {
			if ((p_member == MEMBER_X || p_member == MEMBER_Y) && number) {
				VI::get_writable<Vector2>(p_self)[p_member - MEMBER_X] = float(p_value);
				return true;
			}
		} break;
		case V::RECT2: {
			// Each Rect2 member is a Vector2, so one test covers them. It must come before VI::get
			// below, which reads p_value as that type.
			if (value_type != V::VECTOR2) {
				return false;
			}
			Rect2 &v = VI::get_writable<Rect2>(p_self);
			const Vector2 &value = VI::get<Vector2>(p_value);
			if (p_member == MEMBER_POSITION) {
				v.position = value;
				return true;
			} else if (p_member == MEMBER_SIZE) {
				v.size = value;
				return true;
			} else if (p_member == MEMBER_END) {
				// Writing the end keeps the position and changes the size: with position (2, 3),
				// an end of (10, 10) stores the size (8, 7). An end that lies before the position
				// is stored as a negative size.
				v.size = value - v.position;
				return true;
			}
		} break;
		case V::VECTOR3: {
			if (p_member >= MEMBER_X && p_member <= MEMBER_Z && number) {
				VI::get_writable<Vector3>(p_self)[p_member - MEMBER_X] = float(p_value);
				return true;
			}
		} break;
		case V::TRANSFORM2D: {
			if (value_type != V::VECTOR2) {
				return false;
			}
			Transform2D &v = VI::get_writable<Transform2D>(p_self);
			if (p_member == MEMBER_X || p_member == MEMBER_Y) {
				v.elements[p_member - MEMBER_X] = VI::get<Vector2>(p_value);
				return true;
			} else if (p_member == MEMBER_ORIGIN) {
				v.elements[2] = VI::get<Vector2>(p_value);
				return true;
			}
		} break;
		case V::PLANE: {
			Plane &v = VI::get_writable<Plane>(p_self);
			if (p_member >= MEMBER_X && p_member <= MEMBER_Z && number) {
				// One component is replaced as given, without normalizing the vector.
				v.normal[p_member - MEMBER_X] = float(p_value);
				return true;
			} else if (p_member == MEMBER_D && number) {
				v.d = float(p_value);
				return true;
			} else if (p_member == MEMBER_NORMAL && value_type == V::VECTOR3) {
				v.normal = VI::get<Vector3>(p_value);
				return true;
			}
		} break;
		case V::QUAT: {
			if (p_member >= MEMBER_X && p_member <= MEMBER_W && number) {
				Quat &v = VI::get_writable<Quat>(p_self);
				// Pointers rather than copies, since the selected component is written through
				// them.
				float *components[4] = { &v.x, &v.y, &v.z, &v.w };
				*components[p_member - MEMBER_X] = float(p_value);
				return true;
			}
		} break;
		case V::_AABB: {
			if (value_type != V::VECTOR3) {
				return false;
			}
			::AABB &v = VI::get_writable<::AABB>(p_self);
			const Vector3 &value = VI::get<Vector3>(p_value);
			if (p_member == MEMBER_POSITION) {
				v.position = value;
				return true;
			} else if (p_member == MEMBER_SIZE) {
				v.size = value;
				return true;
			} else if (p_member == MEMBER_END) {
				// As with Rect2, the position stays and the size absorbs the change.
				v.size = value - v.position;
				return true;
			}
		} break;
		case V::BASIS: {
			if (p_member >= MEMBER_X && p_member <= MEMBER_Z && value_type == V::VECTOR3) {
				VI::get_writable<Basis>(p_self).set_axis(p_member - MEMBER_X, VI::get<Vector3>(p_value));
				return true;
			}
		} break;
		case V::TRANSFORM: {
			Transform &v = VI::get_writable<Transform>(p_self);
			if (p_member == MEMBER_BASIS && value_type == V::BASIS) {
				v.basis = VI::get<Basis>(p_value);
				return true;
			} else if (p_member == MEMBER_ORIGIN && value_type == V::VECTOR3) {
				v.origin = VI::get<Vector3>(p_value);
				return true;
			}
		} break;
		case V::COLOR: {
			if (!number) {
				return false;
			}
			Color &v = VI::get_writable<Color>(p_self);
			switch (p_member) {
				case MEMBER_R:
				case MEMBER_G:
				case MEMBER_B:
				case MEMBER_A:
					v.components[p_member - MEMBER_R] = float(p_value);
					return true;
				// Hue, saturation and value are not stored, so the two parts that stay are derived
				// from the current channels and the whole colour is rebuilt. Alpha is handed
				// through because set_hsv writes it too.
				case MEMBER_H:
					v.set_hsv(float(p_value), v.get_s(), v.get_v(), v.a);
					return true;
				case MEMBER_S:
					v.set_hsv(v.get_h(), float(p_value), v.get_v(), v.a);
					return true;
				case MEMBER_V:
					v.set_hsv(v.get_h(), v.get_s(), float(p_value), v.a);
					return true;
				case MEMBER_R8:
				case MEMBER_G8:
				case MEMBER_B8:
				case MEMBER_A8:
					// 128 becomes about 0.50196, which get_member reads back as 128. set passes
					// false here and set_named true; a value that a float cannot hold exactly is
					// rounded before the division on the single precision route, so the two
					// results may differ slightly.
					if (p_double_8bit) {
						v.components[p_member - MEMBER_R8] = float(double(p_value) / 255.0);
					} else {
						v.components[p_member - MEMBER_R8] = float(p_value) / 255.0f;
					}
					return true;
				default:
					break;
			}
		} break;
		default:
			break;
	}
	return false;
}

// A number key as an index into p_count elements: truncated, a negative one
// counted from the end once.
bool number_index(const Variant &p_key, int p_count, int &r_index) {
	if (!is_number(p_key.get_type())) {
		return false;
	}
	// With p_count 4, 2.9 selects 2, -1 selects 3 and -0.5 truncates to 0, the first element. -5
	// becomes -1 and is refused below, since the count is added just once.
	int64_t index = int(p_key);
	if (index < 0) {
		index += p_count;
	}
	// Guarantees callers an index within 0..p_count - 1, so they use it unchecked. An empty
	// container refuses every key: 0 is not below 0, and -1 stays negative.
	if (index < 0 || index >= p_count) {
		return false;
	}
	r_index = int(index);
	return true;
}

template <class T>
_FORCE_INLINE_ int pool_size(const Variant &p_self) {
	return VI::get<PoolVector<T>>(p_self).size();
}

// The number of elements a number key may select, or -1 for types without.
int element_count(const Variant &p_self) {
	// Rect2, Plane, Quat and AABB end in -1 and are reachable by member name alone. An empty array
	// gives 0 instead, which means the type is indexable but no key fits.
	switch (p_self.get_type()) {
		case V::STRING:
			return VI::get<String>(p_self).length();
		case V::VECTOR2:
			return 2;
		case V::VECTOR3:
		case V::TRANSFORM2D:
		case V::BASIS:
			return 3;
		// A Transform counts its three basis axes and then the origin; a Color counts r, g, b and
		// a.
		case V::TRANSFORM:
		case V::COLOR:
			return 4;
		case V::ARRAY:
			return VI::get<Array>(p_self).size();
		case V::POOL_BYTE_ARRAY:
			return pool_size<uint8_t>(p_self);
		case V::POOL_INT_ARRAY:
			return pool_size<int>(p_self);
		case V::POOL_REAL_ARRAY:
			return pool_size<real_t>(p_self);
		case V::POOL_STRING_ARRAY:
			return pool_size<String>(p_self);
		case V::POOL_VECTOR2_ARRAY:
			return pool_size<Vector2>(p_self);
		case V::POOL_VECTOR3_ARRAY:
			return pool_size<Vector3>(p_self);
		case V::POOL_COLOR_ARRAY:
			return pool_size<Color>(p_self);
		default:
			return -1;
	}
}

// The switch has to cover each type that element_count gives a count for; a type added there but
// not here falls to the default and fails.
bool get_element(const Variant &p_self, const Variant &p_key, Variant &r_value) {
	int count = element_count(p_self);
	if (count < 0) {
		return false;
	}
	// Colours take int indices only.
	if (p_self.get_type() == V::COLOR && p_key.get_type() != V::INT) {
		return false;
	}
	int index;
	if (!number_index(p_key, count, index)) {
		return false;
	}
	switch (p_self.get_type()) {
		case V::STRING:
			// A character comes back as a String of length one.
			r_value = VI::get<String>(p_self).substr(index, 1);
			break;
		case V::VECTOR2:
			r_value = double(VI::get<Vector2>(p_self)[index]);
			break;
		case V::VECTOR3:
			r_value = double(VI::get<Vector3>(p_self)[index]);
			break;
		case V::TRANSFORM2D:
			r_value = VI::get<Transform2D>(p_self).elements[index];
			break;
		case V::BASIS:
			r_value = VI::get<Basis>(p_self).get_axis(index);
			break;
		case V::TRANSFORM: {
			const Transform &t = VI::get<Transform>(p_self);
			// Index 3 is the origin, and so is -1, which number_index has already turned into 3.
			r_value = index == 3 ? t.origin : t.basis.get_axis(index);
		} break;
		case V::COLOR:
			r_value = double(VI::get<Color>(p_self).components[index]);
			break;
		case V::ARRAY:
			r_value = VI::get<Array>(p_self)[index];
			break;
		case V::POOL_BYTE_ARRAY:
			// Widened so that the Variant holds an ordinary INT.
			r_value = int(VI::get<PoolByteArray>(p_self)[index]);
			break;
		case V::POOL_INT_ARRAY:
			r_value = VI::get<PoolIntArray>(p_self)[index];
			break;
		case V::POOL_REAL_ARRAY:
			r_value = double(VI::get<PoolRealArray>(p_self)[index]);
			break;
		case V::POOL_STRING_ARRAY:
			r_value = VI::get<PoolStringArray>(p_self)[index];
			break;
		case V::POOL_VECTOR2_ARRAY:
			r_value = VI::get<PoolVector2Array>(p_self)[index];
			break;
		case V::POOL_VECTOR3_ARRAY:
			r_value = VI::get<PoolVector3Array>(p_self)[index];
			break;
		case V::POOL_COLOR_ARRAY:
			r_value = VI::get<PoolColorArray>(p_self)[index];
			break;
		default:
			return false;
	}
	return true;
}

// Each case checks the value before it stores. Int and float are interchangeable where a number is
// wanted, other types must match, and an Array takes whatever it is given.
bool set_element(Variant &p_self, const Variant &p_key, const Variant &p_value) {
	int count = element_count(p_self);
	if (count < 0) {
		return false;
	}
	if (p_self.get_type() == V::COLOR && p_key.get_type() != V::INT) {
		return false;
	}
	int index;
	if (!number_index(p_key, count, index)) {
		return false;
	}
	const V::Type value_type = p_value.get_type();
	const bool number = is_number(value_type);
	switch (p_self.get_type()) {
		case V::STRING: {
			String replacement;
			if (number) {
				// A number is a character code: writing 65 at index 1 of "abc" gives "aAc".
				replacement = String::from_char(CharType(int(p_value)));
			} else if (value_type == V::STRING) {
				replacement = VI::get<String>(p_value);
			} else {
				return false;
			}
			String &text = VI::get_writable<String>(p_self);
			// The replacement may have any length, so the text can grow or shrink and later
			// characters move: "abc" at index 1 becomes "aXYc" with "XY" and "ac" with an empty
			// String.
			text = text.substr(0, index) + replacement + text.substr(index + 1);
		} break;
		case V::VECTOR2:
			if (!number) {
				return false;
			}
			VI::get_writable<Vector2>(p_self)[index] = float(p_value);
			break;
		case V::VECTOR3:
			if (!number) {
				return false;
			}
			VI::get_writable<Vector3>(p_self)[index] = float(p_value);
			break;
		case V::TRANSFORM2D:
			if (value_type != V::VECTOR2) {
				return false;
			}
			VI::get_writable<Transform2D>(p_self).elements[index] = VI::get<Vector2>(p_value);
			break;
		case V::BASIS:
			if (value_type != V::VECTOR3) {
				return false;
			}
			VI::get_writable<Basis>(p_self).set_axis(index, VI::get<Vector3>(p_value));
			break;
		case V::TRANSFORM: {
			if (value_type != V::VECTOR3) {
				return false;
			}
			Transform &t = VI::get_writable<Transform>(p_self);
			if (index == 3) {
				// Keeps the same numbering as get_element, so a value written at an index is read
				// back at that index.
				t.origin = VI::get<Vector3>(p_value);
			} else {
				t.basis.set_axis(index, VI::get<Vector3>(p_value));
			}
		} break;
		case V::COLOR:
			if (!number) {
				return false;
			}
			VI::get_writable<Color>(p_self).components[index] = float(p_value);
			break;
		case V::ARRAY:
			VI::get_writable<Array>(p_self)[index] = p_value;
			break;
		case V::POOL_BYTE_ARRAY:
			if (!number) {
				return false;
			}
			VI::get_writable<PoolByteArray>(p_self).set(index, uint8_t(p_value));
			break;
		case V::POOL_INT_ARRAY:
			if (!number) {
				return false;
			}
			VI::get_writable<PoolIntArray>(p_self).set(index, int(p_value));
			break;
		case V::POOL_REAL_ARRAY:
			if (!number) {
				return false;
			}
			VI::get_writable<PoolRealArray>(p_self).set(index, float(p_value));
			break;
		case V::POOL_STRING_ARRAY:
			if (value_type != V::STRING) {
				return false;
			}
			VI::get_writable<PoolStringArray>(p_self).set(index, VI::get<String>(p_value));
			break;
		case V::POOL_VECTOR2_ARRAY:
			if (value_type != V::VECTOR2) {
				return false;
			}
			VI::get_writable<PoolVector2Array>(p_self).set(index, VI::get<Vector2>(p_value));
			break;
		case V::POOL_VECTOR3_ARRAY:
			if (value_type != V::VECTOR3) {
				return false;
			}
			VI::get_writable<PoolVector3Array>(p_self).set(index, VI::get<Vector3>(p_value));
			break;
		case V::POOL_COLOR_ARRAY:
			if (value_type != V::COLOR) {
				return false;
			}
			VI::get_writable<PoolColorArray>(p_self).set(index, VI::get<Color>(p_value));
			break;
		default:
			return false;
	}
	return true;
}

// The object of an Object value, or null when it holds none or it was deleted.
Object *live_object(const Variant &p_self) {
	// The stored pointer can outlive its object, so it is looked up in ObjectDB before anything is
	// called through it. Use this instead of the raw pointer wherever the object is accessed.
	Object *object = VI::get_object(p_self);
	return object && ObjectDB::instance_validate(object) ? object : nullptr;
}

_FORCE_INLINE_ void set_flag(bool *r_valid, bool p_value) {
	// The flag is optional; callers that pass null simply do not learn the outcome.
	if (r_valid) {
		*r_valid = p_value;
	}
}

} // namespace

// Dictionaries and objects are tested before the String key because they give such keys their own
// meaning: "x" on a Dictionary is an entry, not a member. A missing key and an entry holding Nil
// both return Nil, so only the flag tells them apart.
Variant Variant::get(const Variant &p_key, bool *r_valid) const {
	set_flag(r_valid, false);
	Variant value;
	bool found = false;
	if (type == DICTIONARY) {
		if (const Variant *entry = _ptr<Dictionary>()->getptr(p_key)) {
			value = *entry;
			found = true;
		}
	} else if (type == OBJECT) {
		if (Object *object = live_object(*this)) {
			if (p_key.type == STRING) {
				// The object itself decides whether the property exists and reports it through
				// found. Keys that are not Strings go to get_keyed unchanged.
				value = object->get(StringName(*p_key._ptr<String>()), &found);
			} else {
				value = object->get_keyed(p_key, &found);
			}
		}
	} else if (p_key.type == STRING) {
		if (has_members(type)) {
			Member member = member_from_text(*p_key._ptr<String>());
			found = member != MEMBER_NONE && get_member(*this, member, value);
		}
	} else {
		// Also reached with keys such as Nil or bool, which number_index refuses.
		found = get_element(*this, p_key, value);
	}
	// Drops whatever an object may have put into value while reporting failure.
	if (!found) {
		return Variant();
	}
	set_flag(r_valid, true);
	return value;
}

// Mirrors the order of tests in get, so a key that reads a member, entry or element also addresses
// the same one for writing.
void Variant::set(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	set_flag(r_valid, false);
	bool written = false;
	if (type == DICTIONARY) {
		(*_ptr<Dictionary>())[p_key] = p_value;
		// The subscript creates a missing entry, so a Dictionary write counts as successful for
		// any key.
		written = true;
	} else if (type == OBJECT) {
		// For a null or deleted object nothing is called and written stays false.
		if (Object *object = live_object(*this)) {
			if (p_key.type == STRING) {
				object->set(StringName(*p_key._ptr<String>()), p_value, &written);
			} else {
				object->set_keyed(p_key, p_value, &written);
			}
		}
	} else if (p_key.type == STRING) {
		if (has_members(type)) {
			Member member = member_from_text(*p_key._ptr<String>());
			written = member != MEMBER_NONE && set_member(*this, member, p_value, false);
		}
	} else {
		written = set_element(*this, p_key, p_value);
	}
	set_flag(r_valid, written);
}

Variant Variant::get_named(const StringName &p_name, bool *r_valid) const {
	if (has_members(type)) {
		Variant value;
		// Compares interned names by identity, where get has to compare text.
		Member member = member_from_name(p_name);
		bool found = member != MEMBER_NONE && get_member(*this, member, value);
		set_flag(r_valid, found);
		// Still Nil when nothing was found, so no separate return is needed.
		return value;
	}
	if (type == OBJECT) {
		Object *object = live_object(*this);
		if (!object) {
			set_flag(r_valid, false);
			return Variant();
		}
		bool found = false;
		Variant value = object->get(p_name, &found);
		set_flag(r_valid, found);
		return found ? value : Variant();
	}
	// The remaining types, dictionaries among them, take the general route with the name wrapped
	// as a key; get sets the flag there.
	return get(Variant(p_name), r_valid);
}

void Variant::set_named(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	// A local flag, because r_valid may be null while the branches need a bool to write to. It
	// starts as false, which covers the dead object.
	bool written = false;
	if (has_members(type)) {
		Member member = member_from_name(p_name);
		written = member != MEMBER_NONE && set_member(*this, member, p_value, true);
	} else if (type == OBJECT) {
		if (Object *object = live_object(*this)) {
			object->set(p_name, p_value, &written);
		}
	} else {
		set(Variant(p_name), p_value, &written);
	}
	set_flag(r_valid, written);
}

// Appends to p_list without clearing it. For struct types the result depends on the type alone,
// while objects and dictionaries are asked for their current contents.
void Variant::get_property_list(List<PropertyInfo> *p_list) const {
	ERR_FAIL_NULL(p_list);
	struct MemberEntry {
		Type type;
		const char *name;
	};
	// Nothing ties these tables to the accessors: each name must be one that member_from_text
	// knows, and each type the one get_member yields. A member added there stays unlisted until it
	// gets an entry here.
	static const MemberEntry vector2[] = { { REAL, "x" }, { REAL, "y" } };
	static const MemberEntry rect2[] = { { VECTOR2, "position" }, { VECTOR2, "size" }, { VECTOR2, "end" } };
	static const MemberEntry vector3[] = { { REAL, "x" }, { REAL, "y" }, { REAL, "z" } };
	static const MemberEntry transform2d[] = { { VECTOR2, "x" }, { VECTOR2, "y" }, { VECTOR2, "origin" } };
	static const MemberEntry plane[] = { { VECTOR3, "normal" }, { REAL, "x" }, { REAL, "y" }, { REAL, "z" }, { REAL, "d" } };
	static const MemberEntry quat[] = { { REAL, "x" }, { REAL, "y" }, { REAL, "z" }, { REAL, "w" } };
	static const MemberEntry aabb[] = { { VECTOR3, "position" }, { VECTOR3, "size" }, { VECTOR3, "end" } };
	static const MemberEntry basis[] = { { VECTOR3, "x" }, { VECTOR3, "y" }, { VECTOR3, "z" } };
	static const MemberEntry transform[] = { { BASIS, "basis" }, { VECTOR3, "origin" } };
	static const MemberEntry color[] = { { REAL, "r" }, { REAL, "g" }, { REAL, "b" }, { REAL, "a" }, { REAL, "h" }, { REAL, "s" }, { REAL, "v" }, { INT, "r8" }, { INT, "g8" }, { INT, "b8" }, { INT, "a8" } };

	const MemberEntry *members = nullptr;
	int count = 0;
	switch (type) {
// The count comes from sizeof, which works only while m_table names a real array; given a pointer
// it would yield a wrong count.
#define MEMBERS(m_type, m_table)                           \
	case m_type:                                           \
		members = m_table;                                 \
		count = int(sizeof(m_table) / sizeof(m_table[0])); \
		break;
		MEMBERS(VECTOR2, vector2)
		MEMBERS(RECT2, rect2)
		MEMBERS(VECTOR3, vector3)
		MEMBERS(TRANSFORM2D, transform2d)
		MEMBERS(PLANE, plane)
		MEMBERS(QUAT, quat)
		MEMBERS(_AABB, aabb)
		MEMBERS(BASIS, basis)
		MEMBERS(TRANSFORM, transform)
		MEMBERS(COLOR, color)
#undef MEMBERS
		case OBJECT:
			// A null or deleted object adds nothing to the list.
			if (Object *object = live_object(*this)) {
				object->get_property_list(p_list, false);
			}
			return;
		case DICTIONARY: {
			const Dictionary &dictionary = *_ptr<Dictionary>();
			// Passing null starts the walk, and each key then leads to the next until null ends
			// it. Keys that are not Strings are skipped.
			for (const Variant *key = dictionary.next(nullptr); key; key = dictionary.next(key)) {
				if (key->type == STRING) {
					p_list->push_back(PropertyInfo(STRING, *key->_ptr<String>()));
				}
			}
			return;
		}
		default:
			return;
	}
	// Reached only by the struct types, since the other cases have returned; entries keep the
	// order of their table.
	for (int i = 0; i < count; i++) {
		p_list->push_back(PropertyInfo(members[i].type, members[i].name));
	}
}
