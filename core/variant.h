#pragma once

// The engine's dynamic value: a 32-bit type tag and a 16-byte payload. Numbers,
// small vectors, colours and RIDs live inline and copy without allocating;
// text, paths, containers, pooled arrays and objects are shared by one
// reference count; Transform2D, AABB, Basis and Transform are the only values
// kept on the heap, in a block owned by the Variant.
//
//     Variant v = 3;                  // int
//     v = "three";                    // String
//     String text = v;                // conversions never fail
//     int n = Variant("12.7");        // 12
//     Array list = Variant(Array());  // shares the record

#include "core/array.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/node_path.h"
#include "core/pool_vector.h"
#include "core/ref_ptr.h"
#include "core/rid.h"
#include "core/string_name.h"
#include "core/ustring.h"

#include <cstring>

struct Transform2D;
struct AABB;
struct Basis;
struct Transform;
class IP_Address;
class Object;
struct PropertyInfo;
struct MethodDescriptor;

typedef PoolVector<uint8_t> PoolByteArray;
typedef PoolVector<int> PoolIntArray;
typedef PoolVector<real_t> PoolRealArray;
typedef PoolVector<String> PoolStringArray;
typedef PoolVector<Vector2> PoolVector2Array;
typedef PoolVector<Vector3> PoolVector3Array;
typedef PoolVector<Color> PoolColorArray;

class Variant {
public:
	// The fixed type numbers; scripts see them as TYPE_NIL .. TYPE_COLOR_ARRAY.
	enum Type {
		NIL,
		BOOL,
		INT,
		REAL,
		STRING,
		VECTOR2,
		RECT2,
		VECTOR3,
		TRANSFORM2D,
		PLANE,
		QUAT,
		_AABB,
		BASIS,
		TRANSFORM,
		COLOR,
		NODE_PATH,
		_RID,
		OBJECT,
		DICTIONARY,
		ARRAY,
		POOL_BYTE_ARRAY,
		POOL_INT_ARRAY,
		POOL_REAL_ARRAY,
		POOL_STRING_ARRAY,
		POOL_VECTOR2_ARRAY,
		POOL_VECTOR3_ARRAY,
		POOL_COLOR_ARRAY,
		VARIANT_MAX
	};

	// The operators on values, numbered as scripts see them.
	enum Operator {
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,
		OP_ADD,
		OP_SUBTRACT,
		OP_MULTIPLY,
		OP_DIVIDE,
		OP_NEGATE,
		OP_POSITIVE,
		OP_MODULE,
		OP_STRING_CONCAT,
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
		OP_BIT_AND,
		OP_BIT_OR,
		OP_BIT_XOR,
		OP_BIT_NEGATE,
		OP_AND,
		OP_OR,
		OP_XOR,
		OP_NOT,
		OP_IN,
		OP_MAX
	};

	// What a call made by name fills in.
	struct CallError {
		enum Error {
			CALL_OK,
			CALL_ERROR_METHOD_NOT_FOUND,
			CALL_ERROR_INVALID_ARGUMENT,
			CALL_ERROR_TOO_MANY_ARGUMENTS,
			CALL_ERROR_TOO_FEW_ARGUMENTS,
			CALL_ERROR_INSTANCE_IS_NULL,
		};
		Error error = CALL_OK;
		// The offending argument's index, or the expected argument count.
		int argument = 0;
		// The type an invalid argument should have had.
		Type expected = NIL;
	};

private:
	// Payload of an Object value: the pointer, and a counted reference when
	// the object is a Reference.
	struct ObjData {
		Object *obj;
		RefPtr ref;
	};

	// Types whose payload owns something that must be released.
	static constexpr uint32_t OWNING_TYPES =
			(1u << STRING) | (1u << TRANSFORM2D) | (1u << _AABB) | (1u << BASIS) | (1u << TRANSFORM) |
			(1u << NODE_PATH) | (1u << OBJECT) | (1u << DICTIONARY) | (1u << ARRAY) |
			(1u << POOL_BYTE_ARRAY) | (1u << POOL_INT_ARRAY) | (1u << POOL_REAL_ARRAY) |
			(1u << POOL_STRING_ARRAY) | (1u << POOL_VECTOR2_ARRAY) | (1u << POOL_VECTOR3_ARRAY) |
			(1u << POOL_COLOR_ARRAY);

	_FORCE_INLINE_ static bool _owns(Type p_type) { return (OWNING_TYPES >> p_type) & 1u; }

	Type type = NIL;

	union Data {
		bool _bool;
		int64_t _int;
		double _real;
		Transform2D *_transform2d;
		::AABB *_aabb;
		Basis *_basis;
		Transform *_transform;
		alignas(8) uint8_t _mem[16];
	} _data;

	static_assert(sizeof(ObjData) <= sizeof(Data), "object payload fits");

	template <class T>
	_FORCE_INLINE_ T *_ptr() { return reinterpret_cast<T *>(_data._mem); }
	template <class T>
	_FORCE_INLINE_ const T *_ptr() const { return reinterpret_cast<const T *>(_data._mem); }

	// Releases the payload of an owning type; the type is left as it was.
	void _release();
	// Builds this (released, any type) as a copy of an owning-type value.
	void _copy_owning(const Variant &p_variant);
	void _assign_slow(const Variant &p_variant);
	void _init_object(Object *p_object);

	// Recursion-guarded forms of the structural operations, for containers
	// that contain themselves: one container (or pair of containers) on the
	// path of a walk, which stops where it meets one again.
	struct Visit {
		const void *a = nullptr;
		const void *b = nullptr;
		const Visit *parent = nullptr;

		// Whether the container (or pair) is already on the path.
		static bool has(const Visit *p_path, const void *p_a, const void *p_b) {
			for (const Visit *v = p_path; v; v = v->parent) {
				if (v->a == p_a && v->b == p_b) {
					return true;
				}
			}
			return false;
		}
	};
	uint32_t _hash(const Visit *p_path) const;
	bool _hash_compare(const Variant &p_other, const Visit *p_path) const;
	static bool _equal(const Variant &p_a, const Variant &p_b, bool &r_valid, const Visit *p_path);
	static bool _less(const Variant &p_a, const Variant &p_b, bool &r_valid, const Visit *p_path);

	friend class Array;
	friend class Dictionary;
	// Direct payload access for the operator table and member access.
	friend struct VariantInternal;

public:
	_FORCE_INLINE_ Type get_type() const { return type; }
	static String get_type_name(Variant::Type p_type);
	// Whether a value of one type converts to the other (the loose table
	// of one-argument construction).
	static bool can_convert(Type p_type_from, Type p_type_to);
	// The narrower table a script analyser uses for declared parameters.
	static bool can_convert_strictly(Type p_type_from, Type p_type_to);

	// Whether the value is its type's zero (false, 0, empty, identity...).
	bool is_zero_value() const;
	// The truth value: anything but its type's zero.
	_FORCE_INLINE_ bool booleanize() const { return !is_zero_value(); }
	// Whether an Object value holds a counted reference.
	bool is_ref() const;

	// Values of different types are unequal and ordered by type number;
	// values of one type compare by the operator table's ==, != and <.
	bool operator==(const Variant &p_variant) const;
	bool operator!=(const Variant &p_variant) const;
	bool operator<(const Variant &p_variant) const;

	// The comparison rules of the operator table's ==, < and >, for every
	// pair of types; r_valid is false for a pair the table does not define.
	static bool compare_equal(const Variant &p_a, const Variant &p_b, bool &r_valid);
	static bool compare_less(const Variant &p_a, const Variant &p_b, bool &r_valid);
	static bool compare_greater(const Variant &p_a, const Variant &p_b, bool &r_valid);

	// Structural hash, and the key equality that goes with it: same type,
	// and a NaN equals a NaN in every float-based value.
	uint32_t hash() const;
	bool hash_compare(const Variant &p_variant) const;

	// A copy that duplicates arrays and dictionaries instead of sharing them.
	Variant duplicate(bool p_deep = false) const;

	// Operators, iteration, member access and blending. None of them
	// reports: a validity flag tells whether the types allowed it, an
	// invalid read gives Nil and an invalid write changes nothing.
	//
	//     bool valid;
	//     Variant sum;
	//     Variant::evaluate(Variant::OP_ADD, 1, 2.5, sum, valid); // 3.5
	//     Variant x = Variant(Vector2(1, 2)).get("x", &valid);    // 1.0
	static void evaluate(Operator p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);
	static String get_operator_name(Operator p_op);

	// Starts and advances an iteration; the state is kept by the caller.
	bool iter_init(Variant &r_iter, bool &r_valid) const;
	bool iter_next(Variant &r_iter, bool &r_valid) const;
	// The element for an iteration state; r_valid is false (and the result
	// Nil) for a value that cannot be iterated or an object's failed call.
	Variant iter_get(const Variant &r_iter, bool &r_valid) const;

	// Keyed access: a number selects an element, a String a member, any
	// value a dictionary key; r_valid may be null except for set.
	Variant get(const Variant &p_key, bool *r_valid = nullptr) const;
	void set(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	// Named access: member names compared by their interned identity.
	Variant get_named(const StringName &p_name, bool *r_valid = nullptr) const;
	void set_named(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	// Appends the value's members (an object's properties, a dictionary's
	// String keys) as property descriptions.
	void get_property_list(List<PropertyInfo> *p_list) const;

	// Calls a method by name: an object's own method, or the built-in
	// method of the value's type. Missing trailing arguments take the
	// method's defaults; r_ret is written only when the call succeeds.
	//
	//     Variant::CallError error;
	//     const Variant *args[] = { &what };
	//     Variant at = text.call("find", args, 1, error);
	void call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error);
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error);
	// Builds a value of a type from zero, one (a conversion) or more
	// arguments (a registered constructor); strict refuses conversions
	// that can_convert does not allow.
	static Variant construct(Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict = true);
	bool has_method(const StringName &p_method) const;
	// Appends the built-in methods of the value's type.
	void get_method_list(List<MethodDescriptor> *p_list) const;
	static Vector<Variant> get_builtin_method_defaults(Type p_type, const StringName &p_method);
	static Type get_builtin_method_return_type(Type p_type, const StringName &p_method, bool *r_has_return = nullptr);
	// Appends the type's constructors, then its one-argument conversions.
	static void get_constructor_list(Type p_type, List<MethodDescriptor> *p_list);
	// The named constants of a type; a missing name reads as the int -1.
	static bool has_constant(Type p_type, const StringName &p_name);
	static Variant get_constant_value(Type p_type, const StringName &p_name, bool *r_valid = nullptr);
	static void get_constants_for_type(Type p_type, List<StringName> *p_constants);
	// The one-line text of a failed call: "'Class::method': " and the cause.
	static String get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const CallError &p_error);

	// Blends two values by a weight (0 gives a, 1 gives b).
	static void interpolate(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst);

	// Planes have no pooled array type: a list of planes becomes a new
	// Array of Plane values in the list's order.
	static Variant from_plane_vector(const Vector<Plane> &p_planes);
	static Variant from_plane_pool_vector(const PoolVector<Plane> &p_planes);

	// Conversions: an unaccepted type gives the target's neutral value.
	operator bool() const { return booleanize(); }
	operator signed char() const;
	operator unsigned char() const;
	operator short() const;
	operator unsigned short() const;
	operator int() const;
	operator unsigned int() const;
	operator long() const;
	operator unsigned long() const;
	operator long long() const;
	operator unsigned long long() const;
	operator float() const;
	operator double() const;

	operator String() const;
	operator StringName() const;
	operator NodePath() const;
	operator Vector2() const;
	operator Rect2() const;
	operator Vector3() const;
	operator Plane() const;
	operator ::AABB() const;
	operator Quat() const;
	operator Basis() const;
	operator Transform() const;
	operator Transform2D() const;
	operator Color() const;
	operator ::RID() const;
	operator IP_Address() const;

	operator Object *() const;
	operator RefPtr() const;

	operator Dictionary() const;
	operator Array() const;

	operator PoolVector<uint8_t>() const;
	operator PoolVector<int>() const;
	operator PoolVector<real_t>() const;
	operator PoolVector<String>() const;
	operator PoolVector<Vector2>() const;
	operator PoolVector<Vector3>() const;
	operator PoolVector<Color>() const;

	operator Vector<uint8_t>() const;
	operator Vector<int>() const;
	operator Vector<real_t>() const;
	operator Vector<String>() const;
	operator Vector<Vector2>() const;
	operator Vector<Vector3>() const;
	operator Vector<Color>() const;
	operator Vector<Plane>() const;
	operator Vector<Variant>() const;
	// Through the Array conversion, each element as an RID.
	operator Vector<::RID>() const;

	// The text form; arrays and dictionaries that contain themselves print
	// "[...]" and "{...}" where they recur.
	String stringify(Vector<const void *> &r_visited) const;

	// Releases the payload and becomes Nil.
	_FORCE_INLINE_ void clear() {
		if (_owns(type)) {
			_release();
		}
		type = NIL;
	}

	// Releases what this holds, then becomes a copy of the value.
	void copy_from(const Variant &p_variant);

	_FORCE_INLINE_ Variant &operator=(const Variant &p_variant) {
		if (unlikely(this == &p_variant)) {
			return *this;
		}
		if (!_owns(type) && !_owns(p_variant.type)) {
			type = p_variant.type;
			_data = p_variant._data;
			return *this;
		}
		_assign_slow(p_variant);
		return *this;
	}

	// Moves steal the payload and leave the source Nil.
	_FORCE_INLINE_ Variant &operator=(Variant &&p_variant) {
		if (unlikely(this == &p_variant)) {
			return *this;
		}
		// The source may live inside what this value holds: take it first.
		Type new_type = p_variant.type;
		Data new_data = p_variant._data;
		p_variant.type = NIL;
		if (_owns(type)) {
			_release();
		}
		type = new_type;
		_data = new_data;
		return *this;
	}

	_FORCE_INLINE_ Variant(const Variant &p_variant) {
		if (!_owns(p_variant.type)) {
			type = p_variant.type;
			_data = p_variant._data;
		} else {
			_copy_owning(p_variant);
		}
	}
	_FORCE_INLINE_ Variant(Variant &&p_variant) :
			type(p_variant.type), _data(p_variant._data) {
		p_variant.type = NIL;
	}

	// The payload is zeroed so that copying or moving a Nil value never reads
	// indeterminate bytes; it costs two stores.
	_FORCE_INLINE_ Variant() { memset(&_data, 0, sizeof(_data)); }

	_FORCE_INLINE_ Variant(bool p_bool) :
			type(BOOL) { _data._bool = p_bool; }
	_FORCE_INLINE_ Variant(signed char p_char) :
			type(INT) { _data._int = p_char; }
	_FORCE_INLINE_ Variant(unsigned char p_char) :
			type(INT) { _data._int = p_char; }
	_FORCE_INLINE_ Variant(short p_short) :
			type(INT) { _data._int = p_short; }
	_FORCE_INLINE_ Variant(unsigned short p_short) :
			type(INT) { _data._int = p_short; }
	_FORCE_INLINE_ Variant(int p_int) :
			type(INT) { _data._int = p_int; }
	_FORCE_INLINE_ Variant(unsigned int p_int) :
			type(INT) { _data._int = p_int; }
	_FORCE_INLINE_ Variant(long p_int) :
			type(INT) { _data._int = p_int; }
	_FORCE_INLINE_ Variant(unsigned long p_int) :
			type(INT) { _data._int = int64_t(p_int); }
	_FORCE_INLINE_ Variant(long long p_int) :
			type(INT) { _data._int = p_int; }
	_FORCE_INLINE_ Variant(unsigned long long p_int) :
			type(INT) { _data._int = int64_t(p_int); }
	_FORCE_INLINE_ Variant(float p_float) :
			type(REAL) { _data._real = p_float; }
	_FORCE_INLINE_ Variant(double p_double) :
			type(REAL) { _data._real = p_double; }

	_FORCE_INLINE_ Variant(const String &p_string) :
			type(STRING) { memnew_placement(_data._mem, String(p_string)); }
	Variant(const char *p_cstring);
	Variant(const CharType *p_wstring);
	Variant(const StringName &p_name);
	_FORCE_INLINE_ Variant(const NodePath &p_path) :
			type(NODE_PATH) { memnew_placement(_data._mem, NodePath(p_path)); }
	_FORCE_INLINE_ Variant(const ::RID &p_rid) :
			type(_RID) { memnew_placement(_data._mem, ::RID(p_rid)); }

	_FORCE_INLINE_ Variant(const Vector2 &p_vector2) :
			type(VECTOR2) { memnew_placement(_data._mem, Vector2(p_vector2)); }
	_FORCE_INLINE_ Variant(const Rect2 &p_rect2) :
			type(RECT2) { memnew_placement(_data._mem, Rect2(p_rect2)); }
	_FORCE_INLINE_ Variant(const Vector3 &p_vector3) :
			type(VECTOR3) { memnew_placement(_data._mem, Vector3(p_vector3)); }
	_FORCE_INLINE_ Variant(const Plane &p_plane) :
			type(PLANE) { memnew_placement(_data._mem, Plane(p_plane)); }
	_FORCE_INLINE_ Variant(const Quat &p_quat) :
			type(QUAT) { memnew_placement(_data._mem, Quat(p_quat)); }
	_FORCE_INLINE_ Variant(const Color &p_color) :
			type(COLOR) { memnew_placement(_data._mem, Color(p_color)); }
	// The heap-held types; should the block not be allocated (reported by
	// the allocator), the value stays Nil.
	Variant(const Transform2D &p_transform);
	Variant(const ::AABB &p_aabb);
	Variant(const Basis &p_basis);
	Variant(const Transform &p_transform);

	// A null pointer gives an Object value holding no object. A Reference
	// is held counted; a fresh one is taken over as by its first holder.
	Variant(const Object *p_object);
	Variant(const RefPtr &p_reference);

	Variant(const Dictionary &p_dictionary);
	Variant(const Array &p_array);

	Variant(const PoolVector<uint8_t> &p_array);
	Variant(const PoolVector<int> &p_array);
	Variant(const PoolVector<real_t> &p_array);
	Variant(const PoolVector<String> &p_array);
	Variant(const PoolVector<Vector2> &p_array);
	Variant(const PoolVector<Vector3> &p_array);
	Variant(const PoolVector<Color> &p_array);

	// Vectors become the pooled array of their element type, or an Array.
	Variant(const Vector<uint8_t> &p_array);
	Variant(const Vector<int> &p_array);
	Variant(const Vector<real_t> &p_array);
	Variant(const Vector<String> &p_array);
	Variant(const Vector<Vector2> &p_array);
	Variant(const Vector<Vector3> &p_array);
	Variant(const Vector<Color> &p_array);
	Variant(const Vector<Variant> &p_array);

	_FORCE_INLINE_ ~Variant() {
		if (_owns(type)) {
			_release();
		}
	}
};

static_assert(sizeof(Variant) == 24, "a Variant is a 32-bit tag and a 16-byte payload");

// Every element of a pooled array as the Variant of its element type.
Array convert_to_array(const Variant &p_variant);
PoolVector<Vector2> convert_to_pool_vector2_array(const Variant &p_variant);
PoolVector<Vector3> convert_to_pool_vector3_array(const Variant &p_variant);

// Formats a text with the leading non-Nil values (printf-style); a bad
// format reports and gives the empty text.
String vformat(const String &p_text, const Variant &p_value1 = Variant(), const Variant &p_value2 = Variant(), const Variant &p_value3 = Variant(), const Variant &p_value4 = Variant(), const Variant &p_value5 = Variant());

// Fill and empty the built-in method table: once at start-up, once at exit.
void register_variant_methods();
void unregister_variant_methods();
