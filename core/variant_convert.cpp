// Conversions of a Variant to native values. None fails or reports: a type
// a conversion does not accept gives the target's neutral value.

#include "core/color.h"
#include "core/variant.h"

#include "core/core_string_names.h"
#include "core/io/ip_address.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object.h"
#include "core/reference.h"

#include <climits>

namespace {

// Truncation toward zero; out of range and NaN give the most negative value
// of the width, as the processor's conversion does.
_FORCE_INLINE_ int32_t truncate_32(double p_value) {
	// The lower bound is one below the smallest int and is excluded, because -2147483648.9 still
	// truncates to a value that fits. NaN fails both comparisons, and the negation sends it to the
	// fallback; casting it would be undefined.
	if (!(p_value > -2147483649.0 && p_value < 2147483648.0)) {
		return INT32_MIN;
	}
	return int32_t(p_value);
}

_FORCE_INLINE_ int64_t truncate_64(double p_value) {
	// The largest 64-bit integer has no double of its own, so the upper bound is 2^63 and
	// excluded. The lower bound, -2^63, is exact and fits, so it is included.
	if (!(p_value >= -9223372036854775808.0 && p_value < 9223372036854775808.0)) {
		return INT64_MIN;
	}
	return int64_t(p_value);
}

} // namespace

// Numbers.

Variant::operator int() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			// Only the low 32 bits survive: 4294967297 becomes 1.
			return int(_data._int);
		case REAL:
			return truncate_32(_data._real);
		case STRING:
			return _ptr<String>()->to_int();
		default:
			return 0;
	}
}

Variant::operator unsigned int() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return uint32_t(_data._int);
		case REAL:
			// Truncating at 64 bits first keeps the upper half of the unsigned range: 3000000000.0
			// stays 3000000000, where truncate_32 would fall back to its most negative value. A
			// negative number wraps, so -1.0 gives 4294967295.
			return uint32_t(uint64_t(truncate_64(_data._real)));
		case STRING:
			return uint32_t(_ptr<String>()->to_int());
		default:
			return 0;
	}
}

Variant::operator unsigned char() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return uint8_t(_data._int);
		case REAL:
			// Truncated, then reduced modulo 256: 300.7 becomes 300 and then 44.
			return uint8_t(truncate_32(_data._real));
		case STRING:
			return uint8_t(_ptr<String>()->to_int());
		default:
			return 0;
	}
}

// The value is narrowed in a second step from int, so 200 comes out as -56. The two short
// conversions work the same way at 16 bits.
Variant::operator signed char() const {
	return (signed char)(operator int());
}

Variant::operator short() const {
	return short(operator int());
}

Variant::operator unsigned short() const {
	return (unsigned short)(operator int());
}

Variant::operator long() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return _data._int;
		case REAL:
			return truncate_64(_data._real);
		case STRING:
			// Text is parsed by to_int64 here, not by to_int as in the int conversion, so long
			// digit strings keep their value.
			return _ptr<String>()->to_int64();
		default:
			return 0;
	}
}

Variant::operator long long() const {
	return operator long();
}

Variant::operator unsigned long() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return uint64_t(_data._int);
		case REAL: {
			const double value = _data._real;
			const double top = 9223372036854775808.0;
			// Below 2^63, and for NaN, the signed conversion does the work, and a negative number
			// wraps: -1.0 gives 2^64 - 1.
			if (!(value >= top)) {
				return uint64_t(truncate_64(value));
			}
			// From 2^63 up, the value is shifted down into signed range and the top bit is put
			// back afterwards. For 2^63 + 2048 the difference is 2048, and setting bit 63 restores
			// the sum. From 2^64 on, truncate_64 returns just the top bit, the exclusive or clears
			// it, and the result is 0.
			return uint64_t(truncate_64(value - top)) ^ (uint64_t(1) << 63);
		}
		case STRING:
			return uint64_t(int64_t(_ptr<String>()->to_int()));
		default:
			return 0;
	}
}

Variant::operator unsigned long long() const {
	return operator unsigned long();
}

Variant::operator double() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1.0 : 0.0;
		case INT:
			// Beyond 2^53 not every integer has a double: 9007199254740993 becomes
			// 9007199254740992.
			return double(_data._int);
		case REAL:
			return _data._real;
		case STRING:
			return _ptr<String>()->to_double();
		default:
			return 0.0;
	}
}

Variant::operator float() const {
	return float(operator double());
}

// Names and paths.

Variant::operator StringName() const {
	if (type == STRING) {
		return StringName(*_ptr<String>());
	}
	if (type == NODE_PATH) {
		const NodePath &path = *_ptr<NodePath>();
		// A path of exactly one name is that name, with no detour through text. Paths with several
		// names or with a subname take the text route below.
		if (path.get_name_count() == 1 && path.get_subname_count() == 0) {
			return path.get_name(0);
		}
	}
	// Every other type is turned into text first, so this conversion yields a name for numbers and
	// containers too.
	return StringName(operator String());
}

Variant::operator NodePath() const {
	if (type == NODE_PATH) {
		return *_ptr<NodePath>();
	}
	if (type == STRING) {
		return NodePath(*_ptr<String>());
	}
	return NodePath();
}

// Math values.

Variant::operator Vector2() const {
	if (type == VECTOR2) {
		return *_ptr<Vector2>();
	}
	if (type == VECTOR3) {
		const Vector3 &v = *_ptr<Vector3>();
		// z is dropped. The Vector3 conversion fills in 0 for it, so a Vector2 survives the trip
		// there and back.
		return Vector2(v.x, v.y);
	}
	return Vector2();
}

Variant::operator Vector3() const {
	if (type == VECTOR3) {
		return *_ptr<Vector3>();
	}
	if (type == VECTOR2) {
		const Vector2 &v = *_ptr<Vector2>();
		return Vector3(v.x, v.y, 0);
	}
	return Vector3();
}

Variant::operator Rect2() const {
	return type == RECT2 ? *_ptr<Rect2>() : Rect2();
}

Variant::operator Plane() const {
	return type == PLANE ? *_ptr<Plane>() : Plane();
}

Variant::operator ::AABB() const {
	// The box is held on the heap and reached through its own _data pointer, as are Transform2D,
	// Basis and Transform; the smaller math types are read with _ptr.
	return type == _AABB ? *_data._aabb : ::AABB();
}

// Only the rotation part of a Transform is used; its origin is lost. A Vector3 is not taken as
// Euler angles here, although the Basis conversion does so: it gives the default Quat.
Variant::operator Quat() const {
	switch (type) {
		case QUAT:
			return *_ptr<Quat>();
		case BASIS:
			return _data._basis->to_quat();
		case TRANSFORM:
			return _data._transform->basis.to_quat();
		default:
			return Quat();
	}
}

Variant::operator Basis() const {
	switch (type) {
		case BASIS:
			return *_data._basis;
		case TRANSFORM:
			return _data._transform->basis;
		case QUAT: {
			Basis basis;
			basis.set_quat(*_ptr<Quat>());
			return basis;
		}
		case VECTOR3: {
			Basis basis;
			// The vector is read as Euler angles, not as an axis or a scale.
			basis.set_euler(*_ptr<Vector3>());
			return basis;
		}
		default:
			return Basis();
	}
}

Variant::operator Transform2D() const {
	if (type == TRANSFORM2D) {
		return *_data._transform2d;
	}
	if (type == TRANSFORM) {
		const Transform &t = *_data._transform;
		Transform2D m;
		// Basis elements are indexed by row and then column, so an axis is a column: the 2D x axis
		// is made of entries [0][0] and [1][0]. The z parts of the axes and of the origin are
		// dropped.
		m.elements[0] = Vector2(t.basis.elements[0][0], t.basis.elements[1][0]);
		m.elements[1] = Vector2(t.basis.elements[0][1], t.basis.elements[1][1]);
		m.elements[2] = Vector2(t.origin.x, t.origin.y);
		return m;
	}
	return Transform2D();
}

Variant::operator Transform() const {
	switch (type) {
		case TRANSFORM:
			return *_data._transform;
		case BASIS:
			return Transform(*_data._basis, Vector3());
		case QUAT: {
			Basis basis;
			basis.set_quat(*_ptr<Quat>());
			return Transform(basis, Vector3());
		}
		case TRANSFORM2D: {
			const Transform2D &t = *_data._transform2d;
			Transform m;
			// The reverse of the Transform2D conversion: the 2D axes become the first two columns,
			// so each row takes one component from both. The third row and column are those of the
			// identity, which leaves z unchanged.
			m.basis.elements[0] = Vector3(t.elements[0].x, t.elements[1].x, 0);
			m.basis.elements[1] = Vector3(t.elements[0].y, t.elements[1].y, 0);
			m.basis.elements[2] = Vector3(0, 0, 1);
			m.origin = Vector3(t.elements[2].x, t.elements[2].y, 0);
			return m;
		}
		default:
			return Transform();
	}
}

Variant::operator Color() const {
	if (type == COLOR) {
		return *_ptr<Color>();
	}
	if (type == INT) {
		// The integer read as hexadecimal RRGGBBAA.
		const uint32_t v = uint32_t(int32_t(_data._int));
		// Red needs no mask, since shifting a 32-bit value by 24 leaves just 8 bits. 0xFF8000FF
		// gives red 1, green 128 / 255, about 0.502, blue 0 and alpha 1.
		return Color(float((v >> 24) / 255.0), float(((v >> 16) & 0xFF) / 255.0), float(((v >> 8) & 0xFF) / 255.0), float((v & 0xFF) / 255.0));
	}
	if (type == STRING) {
		return Color::html(*_ptr<String>());
	}
	return Color();
}

// Objects and handles.

Variant::operator ::RID() const {
	if (type == _RID) {
		return *_ptr<::RID>();
	}
	if (type != OBJECT) {
		return ::RID();
	}
	const ObjData &data = *_ptr<ObjData>();
	// Counted objects give their handle as resources do; a plain object is
	// asked by name, and only while it is still alive.
	if (!data.obj || !data.ref.is_null() || !ObjectDB::instance_validate(data.obj)) {
		return ::RID();
	}
	const CoreStringNames *names = CoreStringNames::get_singleton();
	// The name table may not exist at this moment; the name is then made from the literal, so the
	// call below still has one.
	const StringName get_rid_name = names ? names->get_rid : StringName(StringName::StaticText{ "get_rid" });
	Variant::CallError error;
	Variant result = data.obj->call(get_rid_name, nullptr, 0, error);
	// A call that failed and one that returned some other type both end in the empty handle.
	if (error.error == Variant::CallError::CALL_OK && result.type == _RID) {
		return *result._ptr<::RID>();
	}
	return ::RID();
}

Variant::operator Object *() const {
	// The pointer is handed out as stored, with no check that the object still lives. Callers that
	// may hold a dead object ask ObjectDB first, as the RID conversion does.
	return type == OBJECT ? _ptr<ObjData>()->obj : nullptr;
}

Variant::operator RefPtr() const {
	return type == OBJECT ? _ptr<ObjData>()->ref : RefPtr();
}

// Containers.

Variant::operator Dictionary() const {
	return type == DICTIONARY ? *_ptr<Dictionary>() : Dictionary();
}

namespace {

template <class T>
Array array_from_pool(const PoolVector<T> &p_pool) {
	Array array;
	int size = p_pool.size();
	// An empty source and a failed resize both return the empty Array.
	if (size == 0 || array.resize(size) != OK) {
		return array;
	}
	typename PoolVector<T>::Read r = p_pool.read();
	for (int i = 0; i < size; i++) {
		array[i] = Variant(r[i]);
	}
	return array;
}

} // namespace

// The ARRAY case calls the Array operator, and that operator calls this function for the other
// types. The two do not recurse endlessly because the operator returns an ARRAY value directly.
Array convert_to_array(const Variant &p_variant) {
	switch (p_variant.get_type()) {
		case Variant::ARRAY:
			return p_variant.operator Array();
		case Variant::POOL_BYTE_ARRAY:
			return array_from_pool(p_variant.operator PoolVector<uint8_t>());
		case Variant::POOL_INT_ARRAY:
			return array_from_pool(p_variant.operator PoolVector<int>());
		case Variant::POOL_REAL_ARRAY:
			return array_from_pool(p_variant.operator PoolVector<real_t>());
		case Variant::POOL_STRING_ARRAY:
			return array_from_pool(p_variant.operator PoolVector<String>());
		case Variant::POOL_VECTOR2_ARRAY:
			return array_from_pool(p_variant.operator PoolVector<Vector2>());
		case Variant::POOL_VECTOR3_ARRAY:
			return array_from_pool(p_variant.operator PoolVector<Vector3>());
		case Variant::POOL_COLOR_ARRAY:
			return array_from_pool(p_variant.operator PoolVector<Color>());
		default:
			return Array();
	}
}

Variant::operator Array() const {
	if (type == ARRAY) {
		return *_ptr<Array>();
	}
	return convert_to_array(*this);
}

namespace {

// A pool of element type T filled from an Array or another pooled array,
// each element converted through a temporary Variant.
template <class T, class S>
void fill_pool(PoolVector<T> &r_pool, const PoolVector<S> &p_source) {
	int size = p_source.size();
	if (size == 0 || r_pool.resize(size) != OK) {
		return;
	}
	typename PoolVector<S>::Read r = p_source.read();
	typename PoolVector<T>::Write w = r_pool.write();
	for (int i = 0; i < size; i++) {
		// An element that does not convert becomes the neutral value of T and is not dropped, so
		// both pools have equal length: ints 5 and 300 give the bytes 5 and 44.
		w[i] = T(Variant(r[i]));
	}
}

template <class T>
PoolVector<T> convert_to_pool(const Variant &p_variant, Variant::Type p_own_type) {
	PoolVector<T> pool;
	const Variant::Type type = p_variant.get_type();
	// p_own_type must be the tag of PoolVector<T>. Were an operator to pass some other tag, a
	// value of that tag would bounce between the operator and this function without end.
	if (type == p_own_type) {
		return p_variant.operator PoolVector<T>();
	}
	switch (type) {
		case Variant::ARRAY: {
			Array array = p_variant.operator Array();
			int size = array.size();
			if (size == 0 || pool.resize(size) != OK) {
				// Leaves the switch with the pool still empty; the element loop below may run only
				// after a successful resize.
				break;
			}
			typename PoolVector<T>::Write w = pool.write();
			for (int i = 0; i < size; i++) {
				w[i] = T(array[i]);
			}
		} break;
		case Variant::POOL_BYTE_ARRAY:
			fill_pool(pool, p_variant.operator PoolVector<uint8_t>());
			break;
		case Variant::POOL_INT_ARRAY:
			fill_pool(pool, p_variant.operator PoolVector<int>());
			break;
		case Variant::POOL_REAL_ARRAY:
			fill_pool(pool, p_variant.operator PoolVector<real_t>());
			break;
		case Variant::POOL_STRING_ARRAY:
			fill_pool(pool, p_variant.operator PoolVector<String>());
			break;
		case Variant::POOL_VECTOR2_ARRAY:
			fill_pool(pool, p_variant.operator PoolVector<Vector2>());
			break;
		case Variant::POOL_VECTOR3_ARRAY:
			fill_pool(pool, p_variant.operator PoolVector<Vector3>());
			break;
		case Variant::POOL_COLOR_ARRAY:
			fill_pool(pool, p_variant.operator PoolVector<Color>());
			break;
		default:
			// A value that is no container gives an empty pool, not a pool with that one value in
			// it.
			break;
	}
	return pool;
}

// Copies the elements out, so the Vector is independent of the pool even where the pool itself was
// shared with the Variant.
template <class T>
Vector<T> vector_from_pool(const PoolVector<T> &p_pool) {
	Vector<T> vector;
	int size = p_pool.size();
	if (size == 0 || vector.resize(size) != OK) {
		return vector;
	}
	typename PoolVector<T>::Read r = p_pool.read();
	T *w = vector.ptrw();
	for (int i = 0; i < size; i++) {
		w[i] = r[i];
	}
	return vector;
}

} // namespace

// A value of the pool's own type is shared; the others convert through
// convert_to_pool, which calls back here only for that shared case.
Variant::operator PoolVector<uint8_t>() const {
	if (type == POOL_BYTE_ARRAY) {
		return *_ptr<PoolVector<uint8_t>>();
	}
	return convert_to_pool<uint8_t>(*this, POOL_BYTE_ARRAY);
}

Variant::operator PoolVector<int>() const {
	if (type == POOL_INT_ARRAY) {
		return *_ptr<PoolVector<int>>();
	}
	return convert_to_pool<int>(*this, POOL_INT_ARRAY);
}

Variant::operator PoolVector<real_t>() const {
	if (type == POOL_REAL_ARRAY) {
		return *_ptr<PoolVector<real_t>>();
	}
	return convert_to_pool<real_t>(*this, POOL_REAL_ARRAY);
}

Variant::operator PoolVector<String>() const {
	if (type == POOL_STRING_ARRAY) {
		return *_ptr<PoolVector<String>>();
	}
	return convert_to_pool<String>(*this, POOL_STRING_ARRAY);
}

Variant::operator PoolVector<Vector2>() const {
	if (type == POOL_VECTOR2_ARRAY) {
		return *_ptr<PoolVector<Vector2>>();
	}
	return convert_to_pool<Vector2>(*this, POOL_VECTOR2_ARRAY);
}

Variant::operator PoolVector<Vector3>() const {
	if (type == POOL_VECTOR3_ARRAY) {
		return *_ptr<PoolVector<Vector3>>();
	}
	return convert_to_pool<Vector3>(*this, POOL_VECTOR3_ARRAY);
}

Variant::operator PoolVector<Color>() const {
	if (type == POOL_COLOR_ARRAY) {
		return *_ptr<PoolVector<Color>>();
	}
	return convert_to_pool<Color>(*this, POOL_COLOR_ARRAY);
}

PoolVector<Vector2> convert_to_pool_vector2_array(const Variant &p_variant) {
	return p_variant.operator PoolVector<Vector2>();
}

PoolVector<Vector3> convert_to_pool_vector3_array(const Variant &p_variant) {
	return p_variant.operator PoolVector<Vector3>();
}

Variant::operator Vector<uint8_t>() const {
	return vector_from_pool(operator PoolVector<uint8_t>());
}

Variant::operator Vector<int>() const {
	return vector_from_pool(operator PoolVector<int>());
}

Variant::operator Vector<real_t>() const {
	return vector_from_pool(operator PoolVector<real_t>());
}

Variant::operator Vector<String>() const {
	return vector_from_pool(operator PoolVector<String>());
}

Variant::operator Vector<Vector2>() const {
	return vector_from_pool(operator PoolVector<Vector2>());
}

Variant::operator Vector<Vector3>() const {
	return vector_from_pool(operator PoolVector<Vector3>());
}

Variant::operator Vector<Color>() const {
	return vector_from_pool(operator PoolVector<Color>());
}

Variant::operator Vector<Variant>() const {
	Array array = operator Array();
	Vector<Variant> vector;
	int size = array.size();
	if (size == 0 || vector.resize(size) != OK) {
		return vector;
	}
	Variant *w = vector.ptrw();
	for (int i = 0; i < size; i++) {
		w[i] = array[i];
	}
	return vector;
}

// None of the pooled types holds planes, so they travel in an Array. Each element is converted on
// its own, and one that is not a Plane becomes the default Plane.
Variant::operator Vector<Plane>() const {
	Array array = operator Array();
	Vector<Plane> vector;
	int size = array.size();
	if (size == 0 || vector.resize(size) != OK) {
		return vector;
	}
	Plane *w = vector.ptrw();
	for (int i = 0; i < size; i++) {
		w[i] = array[i];
	}
	return vector;
}

// Four integers (from any numeric pooled array) are the bytes of an IPv4
// address; anything else is parsed from its text form.
Variant::operator IP_Address() const {
	if (type == POOL_REAL_ARRAY || type == POOL_INT_ARRAY || type == POOL_BYTE_ARRAY) {
		PoolVector<int> addr = operator PoolVector<int>();
		// Reals have been truncated to int by now. Pools of any other length go on to the text
		// route below.
		if (addr.size() == 4) {
			PoolVector<int>::Read r = addr.read();
			uint8_t bytes[4];
			for (int i = 0; i < 4; i++) {
				// Only the low byte of each number counts: 256 becomes 0 and -1 becomes 255.
				bytes[i] = uint8_t(r[i] & 0xFF);
			}
			IP_Address ip;
			ip.set_ipv4(bytes);
			return ip;
		}
	}
	return IP_Address(operator String());
}

// The counterpart of the Vector<Plane> conversion: the planes are wrapped one by one in an Array,
// which that operator can read back in the same order.
Variant Variant::from_plane_vector(const Vector<Plane> &p_planes) {
	Array planes;
	planes.resize(p_planes.size());
	for (int i = 0; i < p_planes.size(); i++) {
		planes[i] = p_planes[i];
	}
	return planes;
}

Variant Variant::from_plane_pool_vector(const PoolVector<Plane> &p_planes) {
	Array planes;
	planes.resize(p_planes.size());
	for (int i = 0; i < p_planes.size(); i++) {
		planes[i] = p_planes.get(i);
	}
	return planes;
}
