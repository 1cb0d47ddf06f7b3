/*
 * Implements the tagged value that holds one of the engine's types behind a single type field,
 * with storage either inside _data or, for Transform2D, AABB, Basis and Transform, in a heap block
 * that the value owns. Constructors and _copy_owning build a payload and set the tag that _release
 * and _assign_slow later use to pick the right destructor or assignment. Comparison comes in a
 * loose form (compare_equal, compare_less, compare_greater), which reports whether the pair is
 * comparable, and in operators that first demand equal types. Hashing has its own equality,
 * hash_compare, in which NaN matches NaN. Equality, ordering and hash comparison of nested arrays
 * pass down a chain of Visit records kept on the stack, so an array that contains itself does not
 * recurse forever.
 */
#include "core/variant.h"

#include "core/core_string_names.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object.h"
#include "core/reference.h"

#include <new>

namespace {

// Heap blocks of the four large math types come from the engine allocator;
// null (reported by the allocator) when memory ran out.
template <class T>
T *new_block(const T &p_value) {
	// Allocation and construction are separate steps so that running out of memory can be seen
	// before anything is built. Callers must test for null and leave their type tag alone in that
	// case.
	void *mem = Memory::alloc_static(sizeof(T));
	if (unlikely(!mem)) {
		return nullptr;
	}
	return new (mem) T(p_value);
}

// Gives back memory obtained by new_block without running a destructor. The assertion guards that
// shortcut: a math type that gained a member with resources would leak them here, so it has to
// stop compiling instead.
template <class T>
void free_block(T *p_block) {
	static_assert(std::is_trivially_destructible<T>::value, "math values hold no resources");
	Memory::free_static(p_block);
}

// Pooled arrays compare element by element under one read access each.
template <class T>
bool pool_equal(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	int size = p_a.size();
	if (size != p_b.size()) {
		return false;
	}
	// Two empty arrays are equal, and leaving here means no read access is taken on storage that
	// has no elements.
	if (size == 0) {
		return true;
	}
	typename PoolVector<T>::Read ra = p_a.read();
	typename PoolVector<T>::Read rb = p_b.read();
	const T *a = ra.ptr();
	const T *b = rb.ptr();
	for (int i = 0; i < size; i++) {
		// Uses the element type's own equality, so a NaN in a real array makes the array unequal
		// even to itself. pool_components_hash_equal is the variant to use where NaN has to match.
		if (!(a[i] == b[i])) {
			return false;
		}
	}
	return true;
}

// Lexicographic by the element type's less-than, a shorter prefix first.
template <class T>
bool pool_less(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	int size_a = p_a.size();
	int size_b = p_b.size();
	int common = MIN(size_a, size_b);
	if (common > 0) {
		typename PoolVector<T>::Read ra = p_a.read();
		typename PoolVector<T>::Read rb = p_b.read();
		const T *a = ra.ptr();
		const T *b = rb.ptr();
		for (int i = 0; i < common; i++) {
			if (a[i] < b[i]) {
				return true;
			}
			// The reverse test tells "greater" apart from "tied"; only a tie goes on to the next
			// element. With {1, 2} and {1, 2, 0} both common elements tie, and the sizes decide: 2
			// < 3, so the first is less.
			if (b[i] < a[i]) {
				return false;
			}
		}
	}
	return size_a < size_b;
}

// NaN is the one value that differs from itself, so the second half is true only when both sides
// are NaN. Plain equality covers the rest, which also makes 0.0 and -0.0 match.
_FORCE_INLINE_ bool float_hash_equal(double p_a, double p_b) {
	return p_a == p_b || (p_a != p_a && p_b != p_b);
}

// Every component equal, or NaN in both.
template <class T>
bool components_hash_equal(const T &p_a, const T &p_b) {
	// The component count comes from the size alone, so T must consist of real_t members without
	// padding. A Vector3 of three 4-byte components gives 12 / 4 = 3 comparisons. The assertion
	// catches only a size that does not divide evenly.
	static_assert(sizeof(T) % sizeof(real_t) == 0, "made of real_t components");
	real_t a[sizeof(T) / sizeof(real_t)];
	real_t b[sizeof(T) / sizeof(real_t)];
	// Copying the bytes into real_t arrays lets any of these types be read as a flat list without
	// accessing its memory through an unrelated pointer type.
	memcpy(a, &p_a, sizeof(T));
	memcpy(b, &p_b, sizeof(T));
	for (size_t i = 0; i < sizeof(T) / sizeof(real_t); i++) {
		if (!float_hash_equal(a[i], b[i])) {
			return false;
		}
	}
	return true;
}

// Works like pool_equal, but compares the components of each element so that NaN matches NaN. A
// plain real_t element simply counts as one component.
template <class T>
bool pool_components_hash_equal(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	int size = p_a.size();
	if (size != p_b.size()) {
		return false;
	}
	if (size == 0) {
		return true;
	}
	typename PoolVector<T>::Read ra = p_a.read();
	typename PoolVector<T>::Read rb = p_b.read();
	for (int i = 0; i < size; i++) {
		if (!components_hash_equal(ra[i], rb[i])) {
			return false;
		}
	}
	return true;
}

// The float chain over every component of every element.
template <class T>
uint32_t pool_components_hash(const PoolVector<T> &p_array) {
	// The starting value is also the result for an empty array. Each component is folded into the
	// running hash, so the outcome depends on the order of the components as well as on their
	// values.
	uint32_t h = 5831;
	int size = p_array.size();
	if (size == 0) {
		return h;
	}
	typename PoolVector<T>::Read r = p_array.read();
	for (int i = 0; i < size; i++) {
		real_t c[sizeof(T) / sizeof(real_t)];
		memcpy(c, &r[i], sizeof(T));
		for (size_t j = 0; j < sizeof(T) / sizeof(real_t); j++) {
			h = hash_djb2_one_float(c[j], h);
		}
	}
	return h;
}

// djb2 over the raw bytes of the elements; p_empty for an empty array.
template <class T>
uint32_t pool_bytes_hash(const PoolVector<T> &p_array, uint32_t p_empty) {
	int size = p_array.size();
	if (size == 0) {
		return p_empty;
	}
	typename PoolVector<T>::Read r = p_array.read();
	// The length is in bytes, not elements: three 4-byte ints are hashed as 12 bytes. Equal
	// elements must therefore have equal bytes for their hashes to agree.
	return hash_djb2_buffer(reinterpret_cast<const uint8_t *>(r.ptr()), int(size * sizeof(T)));
}

// Indexed directly by the type value, so the order must follow the Type enum exactly. A new type
// needs its name at the same position; an entry left off the end would be a null pointer rather
// than a compile error.
const char *const type_names[Variant::VARIANT_MAX] = {
	"Nil",
	"bool",
	"int",
	"float",
	"String",
	"Vector2",
	"Rect2",
	"Vector3",
	"Transform2D",
	"Plane",
	"Quat",
	"AABB",
	"Basis",
	"Transform",
	"Color",
	"NodePath",
	"RID",
	"Object",
	"Dictionary",
	"Array",
	"PoolByteArray",
	"PoolIntArray",
	"PoolRealArray",
	"PoolStringArray",
	"PoolVector2Array",
	"PoolVector3Array",
	"PoolColorArray",
};

} // namespace

String Variant::get_type_name(Variant::Type p_type) {
	// The unsigned cast turns a negative value into a very large one, so a single comparison
	// rejects both ends of the range before the table is indexed. An invalid type yields an empty
	// string.
	if (uint32_t(p_type) >= uint32_t(VARIANT_MAX)) {
		return String();
	}
	return type_names[p_type];
}

// Answers from the types alone, without looking at a value, by building a bit mask of the source
// types that the target accepts. For int to bool the mask has the bits of int, float and String
// (types 2, 3 and 4: 4 + 8 + 16 = 28), and the bit of int, 4, is in it, so the answer is true.
bool Variant::can_convert(Variant::Type p_type_from, Variant::Type p_type_to) {
	if (p_type_from == p_type_to) {
		return true;
	}
	if (p_type_to == NIL) {
		return true;
	}
	// Nil as a source converts only to Object, where it stands for a null object. Handling it here
	// also keeps it out of the String mask below, which would otherwise accept it.
	if (p_type_from == NIL) {
		return p_type_to == OBJECT;
	}
	auto bit = [](Type t) { return uint32_t(1) << t; };
	// Pooled arrays convert to and from Array but not directly into each other, so PoolIntArray to
	// PoolRealArray is refused even though both contain numbers.
	const uint32_t pools = bit(POOL_BYTE_ARRAY) | bit(POOL_INT_ARRAY) | bit(POOL_REAL_ARRAY) | bit(POOL_STRING_ARRAY) |
						   bit(POOL_VECTOR2_ARRAY) | bit(POOL_VECTOR3_ARRAY) | bit(POOL_COLOR_ARRAY);
	uint32_t accepted = 0;
	switch (p_type_to) {
		case BOOL:
			accepted = bit(INT) | bit(REAL) | bit(STRING);
			break;
		case INT:
			accepted = bit(BOOL) | bit(REAL) | bit(STRING);
			break;
		case REAL:
			accepted = bit(BOOL) | bit(INT) | bit(STRING);
			break;
		case STRING:
			// The inverted mask accepts everything except Object. It also sets bits that belong to
			// no type, which does no harm because the range check at the end runs first.
			accepted = ~bit(OBJECT);
			break;
		case TRANSFORM2D:
			accepted = bit(TRANSFORM);
			break;
		case QUAT:
			accepted = bit(BASIS);
			break;
		case BASIS:
			accepted = bit(QUAT) | bit(VECTOR3);
			break;
		case TRANSFORM:
			accepted = bit(TRANSFORM2D) | bit(QUAT) | bit(BASIS);
			break;
		case COLOR:
			accepted = bit(STRING) | bit(INT);
			break;
		case NODE_PATH:
			accepted = bit(STRING);
			break;
		case _RID:
			accepted = bit(OBJECT);
			break;
		case ARRAY:
			accepted = pools;
			break;
		case POOL_BYTE_ARRAY:
		case POOL_INT_ARRAY:
		case POOL_REAL_ARRAY:
		case POOL_STRING_ARRAY:
		case POOL_VECTOR2_ARRAY:
		case POOL_VECTOR3_ARRAY:
		case POOL_COLOR_ARRAY:
			accepted = bit(ARRAY);
			break;
		default:
			return false;
	}
	// The range check has to come before the shift: shifting a 32-bit value by 32 or more is
	// undefined. The mask approach itself works only while there are at most 32 types.
	return uint32_t(p_type_from) < uint32_t(VARIANT_MAX) && (accepted & bit(p_type_from));
}

// Follows the same steps as can_convert but drops the conversions through text: a String no longer
// becomes a bool, int or float, and only a NodePath still becomes a String. So int to String is
// accepted by can_convert and refused here, while the math, color and array rules are the same in
// both.
bool Variant::can_convert_strictly(Variant::Type p_type_from, Variant::Type p_type_to) {
	if (p_type_from == p_type_to) {
		return true;
	}
	if (p_type_to == NIL) {
		return true;
	}
	if (p_type_from == NIL) {
		return p_type_to == OBJECT;
	}
	auto bit = [](Type t) { return uint32_t(1) << t; };
	uint32_t accepted = 0;
	switch (p_type_to) {
		case BOOL:
			accepted = bit(INT) | bit(REAL);
			break;
		case INT:
			accepted = bit(BOOL) | bit(REAL);
			break;
		case REAL:
			accepted = bit(BOOL) | bit(INT);
			break;
		case STRING:
			accepted = bit(NODE_PATH);
			break;
		case TRANSFORM2D:
			accepted = bit(TRANSFORM);
			break;
		case QUAT:
			accepted = bit(BASIS);
			break;
		case BASIS:
			accepted = bit(QUAT) | bit(VECTOR3);
			break;
		case TRANSFORM:
			accepted = bit(TRANSFORM2D) | bit(QUAT) | bit(BASIS);
			break;
		case COLOR:
			accepted = bit(STRING) | bit(INT);
			break;
		case NODE_PATH:
			accepted = bit(STRING);
			break;
		case _RID:
			accepted = bit(OBJECT);
			break;
		case ARRAY:
			accepted = bit(POOL_BYTE_ARRAY) | bit(POOL_INT_ARRAY) | bit(POOL_REAL_ARRAY) | bit(POOL_STRING_ARRAY) |
					   bit(POOL_VECTOR2_ARRAY) | bit(POOL_VECTOR3_ARRAY) | bit(POOL_COLOR_ARRAY);
			break;
		case POOL_BYTE_ARRAY:
		case POOL_INT_ARRAY:
		case POOL_REAL_ARRAY:
		case POOL_STRING_ARRAY:
		case POOL_VECTOR2_ARRAY:
		case POOL_VECTOR3_ARRAY:
		case POOL_COLOR_ARRAY:
			accepted = bit(ARRAY);
			break;
		default:
			return false;
	}
	return uint32_t(p_type_from) < uint32_t(VARIANT_MAX) && (accepted & bit(p_type_from));
}

String vformat(const String &p_text, const Variant &p_value1, const Variant &p_value2, const Variant &p_value3, const Variant &p_value4, const Variant &p_value5) {
	// The values up to the first Nil.
	const Variant *values[5] = { &p_value1, &p_value2, &p_value3, &p_value4, &p_value5 };
	// A Nil ends the argument list and cannot itself be formatted. With the values 1, Nil, 3 only
	// the 1 reaches printf_format, and the 3 is ignored.
	Array args;
	for (const Variant *value : values) {
		if (value->get_type() == Variant::NIL) {
			break;
		}
		args.push_back(*value);
	}
	bool error = false;
	const String formatted = p_text.printf_format(args, &error);
	// A formatting error gives an empty string, so callers never receive partly formatted text.
	ERR_FAIL_COND_V(error, String());
	return formatted;
}

// Construction, copying and release.

Variant::Variant(const char *p_cstring) :
		type(STRING) {
	// The payload lives in raw storage that has no constructor of its own, so it must be built in
	// place. Plain assignment would treat leftover bytes as an existing String.
	memnew_placement(_data._mem, String(p_cstring));
}

Variant::Variant(const CharType *p_wstring) :
		type(STRING) {
	memnew_placement(_data._mem, String(p_wstring));
}

// The name is stored as an ordinary String. The value does not remember that it came from a
// StringName, and it compares and hashes as text.
Variant::Variant(const StringName &p_name) :
		type(STRING) {
	memnew_placement(_data._mem, String(p_name));
}

Variant::Variant(const Transform2D &p_transform) {
	_data._transform2d = new_block(p_transform);
	// The tag is set only once the block exists. Other methods dereference the pointer whenever
	// the type says TRANSFORM2D, without a null test, so the tag must not be set after a failed
	// allocation. The other three block types follow the same rule.
	if (_data._transform2d) {
		type = TRANSFORM2D;
	}
}

Variant::Variant(const ::AABB &p_aabb) {
	_data._aabb = new_block(p_aabb);
	if (_data._aabb) {
		type = _AABB;
	}
}

Variant::Variant(const Basis &p_basis) {
	_data._basis = new_block(p_basis);
	if (_data._basis) {
		type = BASIS;
	}
}

Variant::Variant(const Transform &p_transform) {
	_data._transform = new_block(p_transform);
	if (_data._transform) {
		type = TRANSFORM;
	}
}

// Stores the raw pointer and, if the object derives from Reference, also a counted reference that
// keeps it alive. For other objects only the pointer is kept, so this value does not extend their
// life. Null is accepted and gives a value of type OBJECT with no object, which is distinct from
// Nil.
void Variant::_init_object(Object *p_object) {
	// ObjData contains a RefPtr, so it must be constructed before either member is assigned:
	// assigning a RefPtr acts on the reference it already holds.
	ObjData *data = memnew_placement(_data._mem, ObjData);
	data->obj = p_object;
	type = OBJECT;
	if (p_object) {
		Reference *reference = object_cast<Reference>(p_object);
		if (reference) {
			// Takes a fresh object over the way its first holder does.
			data->ref = RefPtr(reference);
		}
	}
}

Variant::Variant(const Object *p_object) {
	_init_object(const_cast<Object *>(p_object));
}

Variant::Variant(const RefPtr &p_reference) {
	ObjData *data = memnew_placement(_data._mem, ObjData);
	data->ref = p_reference;
	// The pointer is read from the stored reference, so obj and ref name the same object. Code
	// that compares, hashes or calls the object uses obj, while ref only governs its lifetime.
	data->obj = data->ref.get();
	type = OBJECT;
}

Variant::Variant(const Dictionary &p_dictionary) :
		type(DICTIONARY) {
	memnew_placement(_data._mem, Dictionary(p_dictionary));
}

Variant::Variant(const Array &p_array) :
		type(ARRAY) {
	memnew_placement(_data._mem, Array(p_array));
}

Variant::Variant(const PoolVector<uint8_t> &p_array) :
		type(POOL_BYTE_ARRAY) {
	memnew_placement(_data._mem, PoolVector<uint8_t>(p_array));
}

Variant::Variant(const PoolVector<int> &p_array) :
		type(POOL_INT_ARRAY) {
	memnew_placement(_data._mem, PoolVector<int>(p_array));
}

Variant::Variant(const PoolVector<real_t> &p_array) :
		type(POOL_REAL_ARRAY) {
	memnew_placement(_data._mem, PoolVector<real_t>(p_array));
}

Variant::Variant(const PoolVector<String> &p_array) :
		type(POOL_STRING_ARRAY) {
	memnew_placement(_data._mem, PoolVector<String>(p_array));
}

Variant::Variant(const PoolVector<Vector2> &p_array) :
		type(POOL_VECTOR2_ARRAY) {
	memnew_placement(_data._mem, PoolVector<Vector2>(p_array));
}

Variant::Variant(const PoolVector<Vector3> &p_array) :
		type(POOL_VECTOR3_ARRAY) {
	memnew_placement(_data._mem, PoolVector<Vector3>(p_array));
}

Variant::Variant(const PoolVector<Color> &p_array) :
		type(POOL_COLOR_ARRAY) {
	memnew_placement(_data._mem, PoolVector<Color>(p_array));
}

namespace {

// Copies a Vector into a new pool for the constructors below, which then assign it to themselves
// through the matching PoolVector constructor. If the resize fails, the pool is returned without
// any element written, so those constructors yield a pooled array value rather than Nil.
template <class T>
PoolVector<T> pool_from_vector(const Vector<T> &p_vector) {
	PoolVector<T> pool;
	int size = p_vector.size();
	if (size == 0 || pool.resize(size) != OK) {
		return pool;
	}
	typename PoolVector<T>::Write w = pool.write();
	const T *r = p_vector.ptr();
	for (int i = 0; i < size; i++) {
		w[i] = r[i];
	}
	return pool;
}

} // namespace

Variant::Variant(const Vector<uint8_t> &p_array) {
	*this = pool_from_vector(p_array);
}

Variant::Variant(const Vector<int> &p_array) {
	*this = pool_from_vector(p_array);
}

Variant::Variant(const Vector<real_t> &p_array) {
	*this = pool_from_vector(p_array);
}

Variant::Variant(const Vector<String> &p_array) {
	*this = pool_from_vector(p_array);
}

Variant::Variant(const Vector<Vector2> &p_array) {
	*this = pool_from_vector(p_array);
}

Variant::Variant(const Vector<Vector3> &p_array) {
	*this = pool_from_vector(p_array);
}

// Unlike the typed vectors above, mixed values have no pooled form, so they are stored as an
// Array. The elements are copied only when the resize succeeds; otherwise the array is stored as
// it is.
Variant::Variant(const Vector<Variant> &p_array) {
	Array array;
	int size = p_array.size();
	if (size > 0 && array.resize(size) == OK) {
		for (int i = 0; i < size; i++) {
			array[i] = p_array[i];
		}
	}
	*this = array;
}

// Builds a copy of the source's payload over whatever _data contains, without releasing it. The
// caller must make sure this value owns nothing at that point, or the old payload leaks.
void Variant::_copy_owning(const Variant &p_variant) {
	// The value stays Nil until its payload is complete. When a block allocation fails, the early
	// return leaves a valid Nil, and the real tag is written only as the last step.
	type = NIL;
	switch (p_variant.type) {
		case STRING:
			memnew_placement(_data._mem, String(*p_variant._ptr<String>()));
			break;
		case TRANSFORM2D:
			_data._transform2d = new_block(*p_variant._data._transform2d);
			if (!_data._transform2d) {
				return;
			}
			break;
		case _AABB:
			_data._aabb = new_block(*p_variant._data._aabb);
			if (!_data._aabb) {
				return;
			}
			break;
		case BASIS:
			_data._basis = new_block(*p_variant._data._basis);
			if (!_data._basis) {
				return;
			}
			break;
		case TRANSFORM:
			_data._transform = new_block(*p_variant._data._transform);
			if (!_data._transform) {
				return;
			}
			break;
		case NODE_PATH:
			memnew_placement(_data._mem, NodePath(*p_variant._ptr<NodePath>()));
			break;
		case OBJECT: {
			const ObjData *source = p_variant._ptr<ObjData>();
			ObjData *data = memnew_placement(_data._mem, ObjData);
			// Both copies point at the same object; the object itself is not duplicated. Copying
			// ref adds a holder if the object is reference counted.
			data->obj = source->obj;
			data->ref = source->ref;
		} break;
		case DICTIONARY:
			memnew_placement(_data._mem, Dictionary(*p_variant._ptr<Dictionary>()));
			break;
		case ARRAY:
			memnew_placement(_data._mem, Array(*p_variant._ptr<Array>()));
			break;
		case POOL_BYTE_ARRAY:
			memnew_placement(_data._mem, PoolVector<uint8_t>(*p_variant._ptr<PoolVector<uint8_t>>()));
			break;
		case POOL_INT_ARRAY:
			memnew_placement(_data._mem, PoolVector<int>(*p_variant._ptr<PoolVector<int>>()));
			break;
		case POOL_REAL_ARRAY:
			memnew_placement(_data._mem, PoolVector<real_t>(*p_variant._ptr<PoolVector<real_t>>()));
			break;
		case POOL_STRING_ARRAY:
			memnew_placement(_data._mem, PoolVector<String>(*p_variant._ptr<PoolVector<String>>()));
			break;
		case POOL_VECTOR2_ARRAY:
			memnew_placement(_data._mem, PoolVector<Vector2>(*p_variant._ptr<PoolVector<Vector2>>()));
			break;
		case POOL_VECTOR3_ARRAY:
			memnew_placement(_data._mem, PoolVector<Vector3>(*p_variant._ptr<PoolVector<Vector3>>()));
			break;
		case POOL_COLOR_ARRAY:
			memnew_placement(_data._mem, PoolVector<Color>(*p_variant._ptr<PoolVector<Color>>()));
			break;
		default:
			// The remaining types hold their whole value inline and own nothing, so copying the
			// storage is enough. A new type that owns memory needs its own case here, in _release
			// and in _assign_slow.
			_data = p_variant._data;
			break;
	}
	type = p_variant.type;
}

void Variant::_release() {
	// Become Nil before anything is destroyed: the destructors of what this
	// value held (objects, nested containers) may look at it again. Every
	// payload is movable bit for bit, so it is released from a copy.
	Type old_type = type;
	// This is a bitwise copy, not a second owner. From here on only the local copy may be
	// destroyed; the bytes still in _data no longer count, because the type is Nil.
	Data data = _data;
	type = NIL;
	switch (old_type) {
		case STRING:
			reinterpret_cast<String *>(data._mem)->~String();
			break;
		case TRANSFORM2D:
			// The large math types need only their memory returned, whereas the inline payloads
			// below need an explicit destructor call, since nothing else destroys objects built in
			// raw storage.
			free_block(data._transform2d);
			break;
		case _AABB:
			free_block(data._aabb);
			break;
		case BASIS:
			free_block(data._basis);
			break;
		case TRANSFORM:
			free_block(data._transform);
			break;
		case NODE_PATH:
			reinterpret_cast<NodePath *>(data._mem)->~NodePath();
			break;
		case OBJECT: {
			ObjData *object = reinterpret_cast<ObjData *>(data._mem);
			object->obj = nullptr;
			object->ref.~RefPtr();
		} break;
		case DICTIONARY:
			reinterpret_cast<Dictionary *>(data._mem)->~Dictionary();
			break;
		case ARRAY:
			reinterpret_cast<Array *>(data._mem)->~Array();
			break;
		case POOL_BYTE_ARRAY:
			reinterpret_cast<PoolVector<uint8_t> *>(data._mem)->~PoolVector();
			break;
		case POOL_INT_ARRAY:
			reinterpret_cast<PoolVector<int> *>(data._mem)->~PoolVector();
			break;
		case POOL_REAL_ARRAY:
			reinterpret_cast<PoolVector<real_t> *>(data._mem)->~PoolVector();
			break;
		case POOL_STRING_ARRAY:
			reinterpret_cast<PoolVector<String> *>(data._mem)->~PoolVector();
			break;
		case POOL_VECTOR2_ARRAY:
			reinterpret_cast<PoolVector<Vector2> *>(data._mem)->~PoolVector();
			break;
		case POOL_VECTOR3_ARRAY:
			reinterpret_cast<PoolVector<Vector3> *>(data._mem)->~PoolVector();
			break;
		case POOL_COLOR_ARRAY:
			reinterpret_cast<PoolVector<Color> *>(data._mem)->~PoolVector();
			break;
		default:
			break;
	}
}

void Variant::copy_from(const Variant &p_variant) {
	if (this == &p_variant) {
		return;
	}
	// Copy before releasing: the source may be owned by what this holds (an
	// element of an array only this value keeps alive).
	Variant copy(p_variant);
	*this = static_cast<Variant &&>(copy);
}

// Assigns into the existing payload when both types match, which spares the math types a free and
// a new allocation. Different types go through copy_from, since the present payload must then be
// destroyed and another kind built.
void Variant::_assign_slow(const Variant &p_variant) {
	if (type != p_variant.type) {
		copy_from(p_variant);
		return;
	}
	switch (type) {
		case STRING:
			*_ptr<String>() = *p_variant._ptr<String>();
			break;
		// Copies the value into the block already owned here. Copying the pointer instead would
		// leave two values freeing the same block.
		case TRANSFORM2D:
			*_data._transform2d = *p_variant._data._transform2d;
			break;
		case _AABB:
			*_data._aabb = *p_variant._data._aabb;
			break;
		case BASIS:
			*_data._basis = *p_variant._data._basis;
			break;
		case TRANSFORM:
			*_data._transform = *p_variant._data._transform;
			break;
		case NODE_PATH:
			*_ptr<NodePath>() = *p_variant._ptr<NodePath>();
			break;
		case OBJECT: {
			// The new reference is taken before the old one goes, which may
			// delete an object that owns the source.
			ObjData *data = _ptr<ObjData>();
			const ObjData *source = p_variant._ptr<ObjData>();
			RefPtr new_ref = source->ref;
			data->obj = source->obj;
			data->ref = new_ref;
		} break;
		case DICTIONARY:
			*_ptr<Dictionary>() = *p_variant._ptr<Dictionary>();
			break;
		case ARRAY:
			*_ptr<Array>() = *p_variant._ptr<Array>();
			break;
		case POOL_BYTE_ARRAY:
			*_ptr<PoolVector<uint8_t>>() = *p_variant._ptr<PoolVector<uint8_t>>();
			break;
		case POOL_INT_ARRAY:
			*_ptr<PoolVector<int>>() = *p_variant._ptr<PoolVector<int>>();
			break;
		case POOL_REAL_ARRAY:
			*_ptr<PoolVector<real_t>>() = *p_variant._ptr<PoolVector<real_t>>();
			break;
		case POOL_STRING_ARRAY:
			*_ptr<PoolVector<String>>() = *p_variant._ptr<PoolVector<String>>();
			break;
		case POOL_VECTOR2_ARRAY:
			*_ptr<PoolVector<Vector2>>() = *p_variant._ptr<PoolVector<Vector2>>();
			break;
		case POOL_VECTOR3_ARRAY:
			*_ptr<PoolVector<Vector3>>() = *p_variant._ptr<PoolVector<Vector3>>();
			break;
		case POOL_COLOR_ARRAY:
			*_ptr<PoolVector<Color>>() = *p_variant._ptr<PoolVector<Color>>();
			break;
		default:
			_data = p_variant._data;
			break;
	}
}

// Asks for the counted reference, not the pointer: a value holding a plain Object answers false
// even though its object is not null.
bool Variant::is_ref() const {
	return type == OBJECT && !_ptr<ObjData>()->ref.is_null();
}

// Only Dictionary and Array have contents to duplicate, and p_deep is passed on to them. For other
// types the result is an ordinary copy and p_deep has no effect; an Object value still refers to
// the same object.
Variant Variant::duplicate(bool p_deep) const {
	switch (type) {
		case DICTIONARY:
			return _ptr<Dictionary>()->duplicate(p_deep);
		case ARRAY:
			return _ptr<Array>()->duplicate(p_deep);
		default:
			return *this;
	}
}

// Zero values and truth.

bool Variant::is_zero_value() const {
	// For the math types "zero" means equal to the default-constructed value, whatever its
	// components are. Containers count as zero when empty, and an Object when its pointer is null;
	// the pointer is not checked for a live object.
	switch (type) {
		case NIL:
			return true;
		case BOOL:
			return !_data._bool;
		case INT:
			return _data._int == 0;
		case REAL:
			return _data._real == 0.0;
		case STRING:
			return _ptr<String>()->empty();
		case VECTOR2:
			return *_ptr<Vector2>() == Vector2();
		case RECT2:
			return *_ptr<Rect2>() == Rect2();
		case VECTOR3:
			return *_ptr<Vector3>() == Vector3();
		case TRANSFORM2D:
			return *_data._transform2d == Transform2D();
		case PLANE:
			return *_ptr<Plane>() == Plane();
		case QUAT:
			return *_ptr<Quat>() == Quat();
		case _AABB:
			return *_data._aabb == ::AABB();
		case BASIS:
			return *_data._basis == Basis();
		case TRANSFORM:
			return *_data._transform == Transform();
		case COLOR:
			return *_ptr<Color>() == Color();
		case NODE_PATH:
			return _ptr<NodePath>()->is_empty();
		case _RID:
			return !_ptr<::RID>()->is_valid();
		case OBJECT:
			return _ptr<ObjData>()->obj == nullptr;
		case DICTIONARY:
			return _ptr<Dictionary>()->empty();
		case ARRAY:
			return _ptr<Array>()->empty();
		case POOL_BYTE_ARRAY:
			return _ptr<PoolVector<uint8_t>>()->size() == 0;
		case POOL_INT_ARRAY:
			return _ptr<PoolVector<int>>()->size() == 0;
		case POOL_REAL_ARRAY:
			return _ptr<PoolVector<real_t>>()->size() == 0;
		case POOL_STRING_ARRAY:
			return _ptr<PoolVector<String>>()->size() == 0;
		case POOL_VECTOR2_ARRAY:
			return _ptr<PoolVector<Vector2>>()->size() == 0;
		case POOL_VECTOR3_ARRAY:
			return _ptr<PoolVector<Vector3>>()->size() == 0;
		case POOL_COLOR_ARRAY:
			return _ptr<PoolVector<Color>>()->size() == 0;
		default:
			return false;
	}
}

// Comparison.

bool Variant::_equal(const Variant &p_a, const Variant &p_b, bool &r_valid, const Visit *p_path) {
	// r_valid tells "not equal" apart from "cannot be compared". It starts as true and is cleared
	// only for a pair of types with no rule, where the returned false says nothing about the
	// values.
	r_valid = true;
	const Type ta = p_a.type;
	const Type tb = p_b.type;
	if (ta == NIL) {
		// Nil equals Nil and also an Object value whose pointer is null, so a script-style null
		// check works for both. Against other types the result is a valid false, not an invalid
		// comparison.
		return tb == NIL || (tb == OBJECT && p_b._ptr<ObjData>()->obj == nullptr);
	}
	if (tb == NIL) {
		return ta == OBJECT && p_a._ptr<ObjData>()->obj == nullptr;
	}
	if (ta != tb) {
		if (ta == INT && tb == REAL) {
			// The int is widened to double rather than the real cut to an int, so 3 and 3.5
			// compare as 3.0 and 3.5 and stay different.
			return double(p_a._data._int) == p_b._data._real;
		}
		if (ta == REAL && tb == INT) {
			return p_a._data._real == double(p_b._data._int);
		}
		// For text against a path the right operand is converted to the left one's type: String
		// with NodePath compares strings, while NodePath with String compares paths.
		if (ta == STRING && tb == NODE_PATH) {
			return *p_a._ptr<String>() == String(*p_b._ptr<NodePath>());
		}
		if (ta == NODE_PATH && tb == STRING) {
			return *p_a._ptr<NodePath>() == NodePath(*p_b._ptr<String>());
		}
		r_valid = false;
		return false;
	}
	switch (ta) {
		case BOOL:
			return p_a._data._bool == p_b._data._bool;
		case INT:
			return p_a._data._int == p_b._data._int;
		case REAL:
			return p_a._data._real == p_b._data._real;
		case STRING:
			return *p_a._ptr<String>() == *p_b._ptr<String>();
		case VECTOR2:
			return *p_a._ptr<Vector2>() == *p_b._ptr<Vector2>();
		case RECT2:
			return *p_a._ptr<Rect2>() == *p_b._ptr<Rect2>();
		case VECTOR3:
			return *p_a._ptr<Vector3>() == *p_b._ptr<Vector3>();
		case TRANSFORM2D:
			return *p_a._data._transform2d == *p_b._data._transform2d;
		case PLANE:
			return *p_a._ptr<Plane>() == *p_b._ptr<Plane>();
		case QUAT:
			return *p_a._ptr<Quat>() == *p_b._ptr<Quat>();
		case _AABB:
			return *p_a._data._aabb == *p_b._data._aabb;
		case BASIS:
			return *p_a._data._basis == *p_b._data._basis;
		case TRANSFORM:
			return *p_a._data._transform == *p_b._data._transform;
		case COLOR:
			return *p_a._ptr<Color>() == *p_b._ptr<Color>();
		case NODE_PATH:
			return *p_a._ptr<NodePath>() == *p_b._ptr<NodePath>();
		case _RID:
			return *p_a._ptr<::RID>() == *p_b._ptr<::RID>();
		case OBJECT:
			return p_a._ptr<ObjData>()->obj == p_b._ptr<ObjData>()->obj;
		case DICTIONARY:
			// Dictionaries are equal only when they share the same record. Two separately built
			// ones with identical keys and values are unequal, whereas arrays below are compared
			// by content.
			return p_a._ptr<Dictionary>()->record() == p_b._ptr<Dictionary>()->record();
		case ARRAY: {
			const Array &a = *p_a._ptr<Array>();
			const Array &b = *p_b._ptr<Array>();
			int size = a.size();
			if (size != b.size()) {
				return false;
			}
			// Arrays met again on the way down compare equal: every
			// difference shows at a finite depth.
			if (Visit::has(p_path, a.record(), b.record())) {
				return true;
			}
			// The record lives on the stack and links to the caller's, so the chain contains just
			// the pairs now being compared, and it shrinks by itself as calls return. If a and b
			// each contain only themselves, comparing a[0] with b[0] meets the pair (a, b) again
			// and ends.
			Visit visit{ a.record(), b.record(), p_path };
			for (int i = 0; i < size; i++) {
				const Variant &ea = a[i];
				const Variant &eb = b[i];
				bool valid;
				// Elements must have the same type, which is stricter than at the top level: 1
				// equals 1.0 when compared directly, but an array of 1 does not equal an array of
				// 1.0. The element's valid flag is dropped, so r_valid stays true for the whole
				// array.
				if (ea.type != eb.type || !_equal(ea, eb, valid, &visit)) {
					return false;
				}
			}
			return true;
		}
		case POOL_BYTE_ARRAY:
			return pool_equal(*p_a._ptr<PoolVector<uint8_t>>(), *p_b._ptr<PoolVector<uint8_t>>());
		case POOL_INT_ARRAY:
			return pool_equal(*p_a._ptr<PoolVector<int>>(), *p_b._ptr<PoolVector<int>>());
		case POOL_REAL_ARRAY:
			return pool_equal(*p_a._ptr<PoolVector<real_t>>(), *p_b._ptr<PoolVector<real_t>>());
		case POOL_STRING_ARRAY:
			return pool_equal(*p_a._ptr<PoolVector<String>>(), *p_b._ptr<PoolVector<String>>());
		case POOL_VECTOR2_ARRAY:
			return pool_equal(*p_a._ptr<PoolVector<Vector2>>(), *p_b._ptr<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY:
			return pool_equal(*p_a._ptr<PoolVector<Vector3>>(), *p_b._ptr<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY:
			return pool_equal(*p_a._ptr<PoolVector<Color>>(), *p_b._ptr<PoolVector<Color>>());
		default:
			r_valid = false;
			return false;
	}
}

bool Variant::_less(const Variant &p_a, const Variant &p_b, bool &r_valid, const Visit *p_path) {
	r_valid = true;
	const Type ta = p_a.type;
	const Type tb = p_b.type;
	if (ta != tb) {
		if (ta == INT && tb == REAL) {
			return double(p_a._data._int) < p_b._data._real;
		}
		if (ta == REAL && tb == INT) {
			return p_a._data._real < double(p_b._data._int);
		}
		if (ta == STRING && tb == NODE_PATH) {
			return *p_a._ptr<String>() < String(*p_b._ptr<NodePath>());
		}
		// Pairs without an order end here, among them Nil with another type and a NodePath on the
		// left of a String. compare_greater handles that last pair separately because of this.
		r_valid = false;
		return false;
	}
	switch (ta) {
		case BOOL:
			return !p_a._data._bool && p_b._data._bool;
		case INT:
			return p_a._data._int < p_b._data._int;
		case REAL:
			return p_a._data._real < p_b._data._real;
		case STRING:
			return *p_a._ptr<String>() < *p_b._ptr<String>();
		case VECTOR2:
			return *p_a._ptr<Vector2>() < *p_b._ptr<Vector2>();
		case VECTOR3:
			return *p_a._ptr<Vector3>() < *p_b._ptr<Vector3>();
		case _RID:
			// Orders by address, as objects do below. The order is consistent while the items
			// exist but means nothing beyond that and can change between runs. The integer cast is
			// used because comparing unrelated pointers with less-than has no guaranteed result.
			return uintptr_t(p_a._ptr<::RID>()->get_data()) < uintptr_t(p_b._ptr<::RID>()->get_data());
		case OBJECT:
			return uintptr_t(p_a._ptr<ObjData>()->obj) < uintptr_t(p_b._ptr<ObjData>()->obj);
		case ARRAY: {
			// Lexicographic by the elements' order, a shorter prefix first.
			const Array &a = *p_a._ptr<Array>();
			const Array &b = *p_b._ptr<Array>();
			if (Visit::has(p_path, a.record(), b.record())) {
				// A pair already being compared counts as a tie: with neither side less, the outer
				// loop moves on and later elements or the sizes decide.
				return false;
			}
			Visit visit{ a.record(), b.record(), p_path };
			int size_a = a.size();
			int size_b = b.size();
			int common = MIN(size_a, size_b);
			for (int i = 0; i < common; i++) {
				const Variant &ea = a[i];
				const Variant &eb = b[i];
				if (ea.type != eb.type) {
					// Elements of different types are ordered by type, not by value. An array
					// holding the int 3 is therefore less than one holding the float 1.0, though 3
					// < 1.0 is false when compared directly.
					return ea.type < eb.type;
				}
				bool valid;
				if (_less(ea, eb, valid, &visit)) {
					return true;
				}
				// If neither direction is less, the elements tie and the next pair is examined.
				// This includes elements whose type has no order, such as two dictionaries,
				// because the valid flag is not consulted.
				if (_less(eb, ea, valid, &visit)) {
					return false;
				}
			}
			return size_a < size_b;
		}
		case POOL_BYTE_ARRAY:
			return pool_less(*p_a._ptr<PoolVector<uint8_t>>(), *p_b._ptr<PoolVector<uint8_t>>());
		case POOL_INT_ARRAY:
			return pool_less(*p_a._ptr<PoolVector<int>>(), *p_b._ptr<PoolVector<int>>());
		case POOL_REAL_ARRAY:
			return pool_less(*p_a._ptr<PoolVector<real_t>>(), *p_b._ptr<PoolVector<real_t>>());
		case POOL_STRING_ARRAY:
			return pool_less(*p_a._ptr<PoolVector<String>>(), *p_b._ptr<PoolVector<String>>());
		case POOL_VECTOR2_ARRAY:
			return pool_less(*p_a._ptr<PoolVector<Vector2>>(), *p_b._ptr<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY:
			return pool_less(*p_a._ptr<PoolVector<Vector3>>(), *p_b._ptr<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY:
			return pool_less(*p_a._ptr<PoolVector<Color>>(), *p_b._ptr<PoolVector<Color>>());
		default:
			r_valid = false;
			return false;
	}
}

bool Variant::compare_equal(const Variant &p_a, const Variant &p_b, bool &r_valid) {
	return _equal(p_a, p_b, r_valid, nullptr);
}

bool Variant::compare_less(const Variant &p_a, const Variant &p_b, bool &r_valid) {
	return _less(p_a, p_b, r_valid, nullptr);
}

bool Variant::compare_greater(const Variant &p_a, const Variant &p_b, bool &r_valid) {
	// a > b is b < a for every ordered pair except String with NodePath,
	// which is ordered only with the String on the left.
	if (p_a.type == STRING && p_b.type == NODE_PATH) {
		r_valid = true;
		// Keeps the String on the left's side of the supported order: the path is turned into
		// text, and the text comparison is made with the operands swapped.
		return String(*p_b._ptr<NodePath>()) < *p_a._ptr<String>();
	}
	if (p_a.type == NODE_PATH && p_b.type == STRING) {
		r_valid = false;
		return false;
	}
	return _less(p_b, p_a, r_valid, nullptr);
}

// Stricter than compare_equal: types must match before values are looked at. The int 1 and the
// float 1.0 are unequal here, as are Nil and an Object value holding null, although compare_equal
// accepts both pairs.
bool Variant::operator==(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return false;
	}
	bool valid;
	return _equal(*this, p_variant, valid, nullptr);
}

bool Variant::operator!=(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return true;
	}
	bool valid;
	return !_equal(*this, p_variant, valid, nullptr);
}

// Gives values of mixed types an order by putting the type first, so the int 5 is less than the
// float 1.0 here while compare_less says the opposite. Same-type values with no order yield false
// in both directions and so count as ties.
bool Variant::operator<(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return type < p_variant.type;
	}
	bool valid;
	bool less = _less(*this, p_variant, valid, nullptr);
	return valid && less;
}

// Hashing.

uint32_t Variant::hash() const {
	return _hash(nullptr);
}

// Picks a hash by type, and different types may share one: Nil, false and the int 0 all give 0.
// That is only a collision, since hash_compare rejects different types. p_path is passed on to
// nested containers.
uint32_t Variant::_hash(const Visit *p_path) const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			// Keeps the low 32 bits, so ints that differ only above them share a hash and are told
			// apart by comparison.
			return uint32_t(_data._int);
		case REAL:
			return hash_djb2_one_float(_data._real);
		case STRING:
			return _ptr<String>()->hash();
		case VECTOR2: {
			const Vector2 &v = *_ptr<Vector2>();
			return hash_djb2_one_float(v.y, hash_djb2_one_float(v.x));
		}
		case RECT2: {
			const Rect2 &r = *_ptr<Rect2>();
			uint32_t h = hash_djb2_one_float(r.position.x);
			h = hash_djb2_one_float(r.position.y, h);
			h = hash_djb2_one_float(r.size.x, h);
			return hash_djb2_one_float(r.size.y, h);
		}
		case VECTOR3: {
			const Vector3 &v = *_ptr<Vector3>();
			uint32_t h = hash_djb2_one_float(v.x);
			h = hash_djb2_one_float(v.y, h);
			return hash_djb2_one_float(v.z, h);
		}
		case TRANSFORM2D: {
			const Transform2D &t = *_data._transform2d;
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				h = hash_djb2_one_float(t.elements[i].x, h);
				h = hash_djb2_one_float(t.elements[i].y, h);
			}
			return h;
		}
		case PLANE: {
			const Plane &p = *_ptr<Plane>();
			uint32_t h = hash_djb2_one_float(p.normal.x);
			h = hash_djb2_one_float(p.normal.y, h);
			h = hash_djb2_one_float(p.normal.z, h);
			return hash_djb2_one_float(p.d, h);
		}
		case QUAT: {
			const Quat &q = *_ptr<Quat>();
			uint32_t h = hash_djb2_one_float(q.x);
			h = hash_djb2_one_float(q.y, h);
			h = hash_djb2_one_float(q.z, h);
			return hash_djb2_one_float(q.w, h);
		}
		case _AABB: {
			const ::AABB &b = *_data._aabb;
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				// Position and size are folded in alternately, axis by axis. Changing this order
				// changes the hash of every AABB that has differing components, so it must stay
				// the same wherever hashes are kept or compared.
				h = hash_djb2_one_float(b.position[i], h);
				h = hash_djb2_one_float(b.size[i], h);
			}
			return h;
		}
		case BASIS: {
			const Basis &b = *_data._basis;
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					h = hash_djb2_one_float(b.elements[i][j], h);
				}
			}
			return h;
		}
		case TRANSFORM: {
			const Transform &t = *_data._transform;
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					h = hash_djb2_one_float(t.basis.elements[i][j], h);
				}
				// Each basis row is followed by the origin component of the same index, giving
				// twelve components in all: three rows of three plus one each.
				h = hash_djb2_one_float(t.origin[i], h);
			}
			return h;
		}
		case COLOR: {
			const Color &c = *_ptr<Color>();
			uint32_t h = hash_djb2_one_float(c.r);
			h = hash_djb2_one_float(c.g, h);
			h = hash_djb2_one_float(c.b, h);
			return hash_djb2_one_float(c.a, h);
		}
		case NODE_PATH:
			return _ptr<NodePath>()->hash();
		case _RID:
			return 177573 + _ptr<::RID>()->get_id();
		case OBJECT:
			// Hashes the object's identity, not its contents, using the low 32 bits of its
			// address. The added constant keeps a null object at 177573, apart from the 0 of Nil.
			return 177573 + uint32_t(reinterpret_cast<uintptr_t>(_ptr<ObjData>()->obj));
		case DICTIONARY:
			return _ptr<Dictionary>()->_hash(p_path);
		case ARRAY:
			return _ptr<Array>()->_hash(p_path);
		case POOL_BYTE_ARRAY:
			return pool_bytes_hash(*_ptr<PoolVector<uint8_t>>(), 177573);
		case POOL_INT_ARRAY:
			return pool_bytes_hash(*_ptr<PoolVector<int>>(), 177573);
		case POOL_REAL_ARRAY:
			return pool_bytes_hash(*_ptr<PoolVector<real_t>>(), 720197712);
		case POOL_STRING_ARRAY: {
			const PoolVector<String> &array = *_ptr<PoolVector<String>>();
			uint32_t h = 5831;
			int size = array.size();
			if (size > 0) {
				PoolVector<String>::Read r = array.read();
				for (int i = 0; i < size; i++) {
					// Folds in each string's own hash, because the raw bytes of a String element
					// are not its text. An empty array keeps the starting value.
					h = hash_djb2_one_32(r[i].hash(), h);
				}
			}
			return h;
		}
		case POOL_VECTOR2_ARRAY:
			return pool_components_hash(*_ptr<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY:
			return pool_components_hash(*_ptr<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY:
			return pool_components_hash(*_ptr<PoolVector<Color>>());
		default:
			return 0;
	}
}

bool Variant::hash_compare(const Variant &p_variant) const {
	return _hash_compare(p_variant, nullptr);
}

// The equality meant to go with hashing. It differs from _equal for types made of reals, where NaN
// matches NaN; without that, a key containing NaN could never be found again after being stored.
// Types must match, so an int key and a float key remain separate.
bool Variant::_hash_compare(const Variant &p_variant, const Visit *p_path) const {
	if (type != p_variant.type) {
		return false;
	}
	switch (type) {
		case REAL:
			return float_hash_equal(_data._real, p_variant._data._real);
		case VECTOR2:
			return components_hash_equal(*_ptr<Vector2>(), *p_variant._ptr<Vector2>());
		case RECT2:
			return components_hash_equal(*_ptr<Rect2>(), *p_variant._ptr<Rect2>());
		case VECTOR3:
			return components_hash_equal(*_ptr<Vector3>(), *p_variant._ptr<Vector3>());
		case PLANE:
			return components_hash_equal(*_ptr<Plane>(), *p_variant._ptr<Plane>());
		case QUAT:
			return components_hash_equal(*_ptr<Quat>(), *p_variant._ptr<Quat>());
		case COLOR:
			return components_hash_equal(*_ptr<Color>(), *p_variant._ptr<Color>());
		case TRANSFORM2D:
			return components_hash_equal(*_data._transform2d, *p_variant._data._transform2d);
		case _AABB:
			return components_hash_equal(*_data._aabb, *p_variant._data._aabb);
		case BASIS:
			return components_hash_equal(*_data._basis, *p_variant._data._basis);
		case TRANSFORM:
			return components_hash_equal(*_data._transform, *p_variant._data._transform);
		case ARRAY: {
			const Array &a = *_ptr<Array>();
			const Array &b = *p_variant._ptr<Array>();
			int size = a.size();
			if (size != b.size()) {
				return false;
			}
			// The same guard against self-containing arrays as in _equal: a pair already on the
			// path is taken as matching, and any real difference is found by the comparison still
			// in progress.
			if (Visit::has(p_path, a.record(), b.record())) {
				return true;
			}
			Visit visit{ a.record(), b.record(), p_path };
			for (int i = 0; i < size; i++) {
				if (!a[i]._hash_compare(b[i], &visit)) {
					return false;
				}
			}
			return true;
		}
		case POOL_REAL_ARRAY:
			return pool_components_hash_equal(*_ptr<PoolVector<real_t>>(), *p_variant._ptr<PoolVector<real_t>>());
		case POOL_VECTOR2_ARRAY:
			return pool_components_hash_equal(*_ptr<PoolVector<Vector2>>(), *p_variant._ptr<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY:
			return pool_components_hash_equal(*_ptr<PoolVector<Vector3>>(), *p_variant._ptr<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY:
			return pool_components_hash_equal(*_ptr<PoolVector<Color>>(), *p_variant._ptr<PoolVector<Color>>());
		default: {
			bool valid;
			// The types left over have no components that need NaN handling here, so ordinary
			// equality serves; dictionaries therefore match by shared record. The valid flag can
			// be ignored because both types are the same.
			return _equal(*this, p_variant, valid, p_path);
		}
	}
}

// Iteration.

namespace {

// The element at an iteration index of a pooled array. A state that no
// longer fits (the array shrank during the loop) is reported and gives the
// neutral element, never a read outside the array.
template <class T>
T pool_element(const PoolVector<T> &p_array, int p_index) {
	const int size = p_array.size();
	if (unlikely(p_index < 0 || p_index >= size)) {
		report_index_error("iter_get", "core/variant", __LINE__, p_index, size, "p_index", "size()");
		return T();
	}
	// The read access is a temporary that lasts until the end of this statement, long enough for
	// the element to be copied into the returned value.
	return p_array.read()[p_index];
}

} // namespace

// Turns an iteration state into the element it stands for. For numbers, vectors and dictionaries
// the state already is the element; for strings and arrays it is an index; for objects it is
// handed to the object's own method. r_valid turns false only when the value cannot be iterated or
// the object's call fails.
Variant Variant::iter_get(const Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT:
		case REAL:
		case VECTOR2:
		case VECTOR3:
		case DICTIONARY:
			return r_iter;
		case STRING:
			return _ptr<String>()->substr(int(r_iter), 1);
		case ARRAY: {
			const Array &array = *_ptr<Array>();
			const int index = int(r_iter);
			if (unlikely(index < 0 || index >= array.size())) {
				report_index_error("iter_get", "core/variant", __LINE__, index, array.size(), "idx", "size()");
				// An index that no longer fits is reported and yields Nil, but r_valid stays true,
				// so the caller sees an element rather than a failed iteration. Pooled arrays
				// behave the same way through pool_element.
				return Variant();
			}
			return array.get(index);
		}
		case POOL_BYTE_ARRAY:
			// The byte is widened first so that the resulting value is built from an int.
			return int(pool_element(*_ptr<PoolVector<uint8_t>>(), int(r_iter)));
		case POOL_INT_ARRAY:
			return pool_element(*_ptr<PoolVector<int>>(), int(r_iter));
		case POOL_REAL_ARRAY:
			return pool_element(*_ptr<PoolVector<real_t>>(), int(r_iter));
		case POOL_STRING_ARRAY:
			return pool_element(*_ptr<PoolVector<String>>(), int(r_iter));
		case POOL_VECTOR2_ARRAY:
			return pool_element(*_ptr<PoolVector<Vector2>>(), int(r_iter));
		case POOL_VECTOR3_ARRAY:
			return pool_element(*_ptr<PoolVector<Vector3>>(), int(r_iter));
		case POOL_COLOR_ARRAY:
			return pool_element(*_ptr<PoolVector<Color>>(), int(r_iter));
		case OBJECT: {
			// An Object value without a live object has no elements.
			Object *object = _ptr<ObjData>()->obj;
			// The null test comes first, then the lookup in ObjectDB, because a plain object may
			// have been deleted while this value still holds its address. The pointer must not be
			// used for a call until both checks pass.
			if (!object || !ObjectDB::instance_validate(object)) {
				r_valid = false;
				return Variant();
			}
			const Variant *args[1] = { &r_iter };
			CallError error;
			Variant result = object->call(CoreStringNames::get_singleton()->iter_get, args, 1, error);
			// An object whose class lacks the iteration method, or whose call fails in another
			// way, is treated as not iterable; whatever the call returned is discarded.
			if (error.error != CallError::CALL_OK) {
				r_valid = false;
				return Variant();
			}
			return result;
		}
		default:
			r_valid = false;
			return Variant();
	}
}
