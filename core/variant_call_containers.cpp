// Built-in methods of Dictionary, Array and the pooled arrays other than
// PoolByteArray. Dictionary and Array values share one record between their
// copies, so the mutating methods are seen through every holder; the pooled
// arrays copy on write.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/variant_call_registry.h"
#include "core/variant_internal.h"

#include <cstring>
#include <type_traits>

// Adapts Dictionary, Array and the pooled arrays to the one callback signature of the method
// table, so that call_ptr can run their methods by name. A callback takes its container out of
// p_self, through get for reading or get_writable where the call needs a mutable receiver,
// converts its arguments and stores any result in r_ret. The pooled arrays share a single set of
// templates, with PoolElement supplying what differs between element types. The two register
// functions enter the callbacks together with argument types and defaults, and need the tables to
// be allocated first.
#define ARG_INT(m_index) int(*p_args[m_index])
// These macros expect the enclosing callback to name its parameter p_args. They index it without a
// bounds check, which holds because call_ptr completes the array up to the declared argument count
// before it calls.
#define ARG_BOOL(m_index) p_args[m_index]->booleanize()
// The name is turned into text by the preprocessor and never compiled as an identifier, which is
// why even the keyword default can be used as one below.
#define ARG(m_name, m_type) BuiltinMethodArg(#m_name, Variant::m_type)

// An Array argument: shared when it is an Array, else converted (pooled
// arrays element by element, anything else empty).
static Array _array_arg(const Variant &p_value) {
	// Hands out the same record the caller holds, so no elements are copied for the common case.
	if (p_value.get_type() == Variant::ARRAY) {
		return VariantInternal::get<Array>(p_value);
	}
	return convert_to_array(p_value);
}

// An Object argument: the live object of an Object value, else none.
static Object *_object_arg(const Variant &p_value) {
	// Other types count as no object instead of being converted; sort_custom and bsearch_custom
	// then receive a null pointer.
	if (p_value.get_type() != Variant::OBJECT) {
		return nullptr;
	}
	Object *object = VariantInternal::get_object(p_value);
	// A freed object that is not reference-counted leaves a stale pointer.
	return ObjectDB::instance_validate(object) ? object : nullptr;
}

// Dictionary.

#define SELF_DICT VariantInternal::get<Dictionary>(p_self)
// For methods that change the dictionary. The change is made in the record shared by all copies of
// the value, so it does not stay with p_self.
#define SELF_DICT_W VariantInternal::get_writable<Dictionary>(p_self)

static void _dictionary_size(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_DICT.size();
}

static void _dictionary_empty(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_DICT.empty();
}

// r_ret is left unnamed in callbacks without a result. call_ptr starts from a fresh Variant, so
// the caller sees Nil.
static void _dictionary_clear(Variant &, Variant &p_self, const Variant **) {
	SELF_DICT_W.clear();
}

static void _dictionary_has(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The key goes in as the Variant it came as, with no conversion.
	r_ret = SELF_DICT.has(*p_args[0]);
}

static void _dictionary_has_all(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A pooled array of keys works too, since _array_arg converts it; a value that is no array at
	// all becomes an empty list of keys.
	r_ret = SELF_DICT.has_all(_array_arg(*p_args[0]));
}

static void _dictionary_erase(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = SELF_DICT_W.erase(*p_args[0]);
}

static void _dictionary_hash(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_DICT.hash();
}

static void _dictionary_keys(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_DICT.keys();
}

static void _dictionary_values(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_DICT.values();
}

static void _dictionary_duplicate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = SELF_DICT.duplicate(ARG_BOOL(0));
}

static void _dictionary_get(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The second argument is what the caller wants back for a missing key. If it was left out,
	// call_ptr has already put the registered Nil in its place, so index 1 can be read here.
	r_ret = SELF_DICT.get(*p_args[0], *p_args[1]);
}

// Array.

#define SELF_ARRAY VariantInternal::get<Array>(p_self)
// The mutable counterpart of SELF_ARRAY, again acting on the record that all holders share.
#define SELF_ARRAY_W VariantInternal::get_writable<Array>(p_self)

static void _array_size(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_ARRAY.size();
}

static void _array_empty(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_ARRAY.empty();
}

static void _array_clear(Variant &, Variant &p_self, const Variant **) {
	SELF_ARRAY_W.clear();
}

static void _array_hash(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_ARRAY.hash();
}

static void _array_push_back(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_ARRAY_W.push_back(*p_args[0]);
}

static void _array_push_front(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_ARRAY_W.push_front(*p_args[0]);
}

static void _array_append_array(Variant &, Variant &p_self, const Variant **p_args) {
	// Elements of a pooled array are first turned into Variants in a temporary Array by
	// _array_arg.
	SELF_ARRAY_W.append_array(_array_arg(*p_args[0]));
}

static void _array_resize(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_ARRAY_W.resize(ARG_INT(0));
}

static void _array_insert(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_ARRAY_W.insert(ARG_INT(0), *p_args[1]);
}

static void _array_remove(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_ARRAY_W.remove(ARG_INT(0));
}

static void _array_erase(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_ARRAY_W.erase(*p_args[0]);
}

static void _array_front(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_ARRAY.front();
}

static void _array_back(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_ARRAY.back();
}

static void _array_find(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The start index is optional for callers but always present here, filled in from the defaults
	// given at registration.
	r_ret = SELF_ARRAY.find(*p_args[0], ARG_INT(1));
}

static void _array_rfind(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = SELF_ARRAY.rfind(*p_args[0], ARG_INT(1));
}

static void _array_find_last(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = SELF_ARRAY.find_last(*p_args[0]);
}

static void _array_count(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = SELF_ARRAY.count(*p_args[0]);
}

static void _array_has(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = SELF_ARRAY.has(*p_args[0]);
}

static void _array_pop_back(Variant &r_ret, Variant &p_self, const Variant **) {
	// Both changes the array and returns a value, hence the writable receiver together with r_ret.
	r_ret = SELF_ARRAY_W.pop_back();
}

static void _array_pop_front(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_ARRAY_W.pop_front();
}

static void _array_sort(Variant &, Variant &p_self, const Variant **) {
	SELF_ARRAY_W.sort();
}

static void _array_sort_custom(Variant &, Variant &p_self, const Variant **p_args) {
	// The object is checked to be alive here, once, before the sort starts. The method name
	// arrives as an ordinary value and is made a StringName for the lookup.
	SELF_ARRAY_W.sort_custom(_object_arg(*p_args[0]), StringName(*p_args[1]));
}

static void _array_shuffle(Variant &, Variant &p_self, const Variant **) {
	SELF_ARRAY_W.shuffle();
}

static void _array_bsearch(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = SELF_ARRAY_W.bsearch(*p_args[0], ARG_BOOL(1));
}

static void _array_bsearch_custom(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Arguments two and three play the same part as the two of sort_custom: the object and the
	// name of its comparison method.
	r_ret = SELF_ARRAY_W.bsearch_custom(*p_args[0], _object_arg(*p_args[1]), StringName(*p_args[2]), ARG_BOOL(3));
}

static void _array_invert(Variant &, Variant &p_self, const Variant **) {
	SELF_ARRAY_W.invert();
}

static void _array_duplicate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = SELF_ARRAY.duplicate(ARG_BOOL(0));
}

static void _array_slice(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// All four arguments can be read even after a call with two, because call_ptr supplies the
	// step and the deep flag.
	r_ret = SELF_ARRAY.slice(ARG_INT(0), ARG_INT(1), ARG_INT(2), ARG_BOOL(3));
}

static void _array_max(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_ARRAY.max();
}

static void _array_min(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_ARRAY.min();
}

// Each entry lists the const flag, the type, the result type, whether there is a result, the name,
// the callback, the defaults and the arguments. add_builtin_method writes straight into the
// tables, so this has to run after they are allocated.
void register_variant_methods_containers() {
	const Vector<Variant> none;

	add_builtin_method(true, Variant::DICTIONARY, Variant::INT, true, "size", _dictionary_size, none);
	add_builtin_method(true, Variant::DICTIONARY, Variant::BOOL, true, "empty", _dictionary_empty, none);
	add_builtin_method(false, Variant::DICTIONARY, Variant::NIL, false, "clear", _dictionary_clear, none);
	// NIL as an argument type stands for a value of any type. call_ptr does not compare arguments
	// with the declared types; whatever conversion is needed happens in the callback.
	add_builtin_method(true, Variant::DICTIONARY, Variant::BOOL, true, "has", _dictionary_has, none, ARG(key, NIL));
	add_builtin_method(true, Variant::DICTIONARY, Variant::BOOL, true, "has_all", _dictionary_has_all, none, ARG(keys, ARRAY));
	add_builtin_method(false, Variant::DICTIONARY, Variant::BOOL, true, "erase", _dictionary_erase, none, ARG(key, NIL));
	add_builtin_method(true, Variant::DICTIONARY, Variant::INT, true, "hash", _dictionary_hash, none);
	add_builtin_method(true, Variant::DICTIONARY, Variant::ARRAY, true, "keys", _dictionary_keys, none);
	add_builtin_method(true, Variant::DICTIONARY, Variant::ARRAY, true, "values", _dictionary_values, none);
	add_builtin_method(true, Variant::DICTIONARY, Variant::DICTIONARY, true, "duplicate", _dictionary_duplicate, make_variant_vector(false), ARG(deep, BOOL));
	// One default for two arguments makes only the key required: get("a") runs with Nil as the
	// second argument. The result type is NIL because the stored value can be of any type.
	add_builtin_method(true, Variant::DICTIONARY, Variant::NIL, true, "get", _dictionary_get, make_variant_vector(Variant()), ARG(key, NIL), ARG(default, NIL));

	add_builtin_method(true, Variant::ARRAY, Variant::INT, true, "size", _array_size, none);
	add_builtin_method(true, Variant::ARRAY, Variant::BOOL, true, "empty", _array_empty, none);
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "clear", _array_clear, none);
	add_builtin_method(true, Variant::ARRAY, Variant::INT, true, "hash", _array_hash, none);
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "push_back", _array_push_back, none, ARG(value, NIL));
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "push_front", _array_push_front, none, ARG(value, NIL));
	// A second name for push_back, sharing its callback, so a change to _array_push_back affects
	// both.
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "append", _array_push_back, none, ARG(value, NIL));
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "append_array", _array_append_array, none, ARG(array, ARRAY));
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "resize", _array_resize, none, ARG(size, INT));
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "insert", _array_insert, none, ARG(position, INT), ARG(value, NIL));
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "remove", _array_remove, none, ARG(position, INT));
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "erase", _array_erase, none, ARG(value, NIL));
	add_builtin_method(true, Variant::ARRAY, Variant::NIL, true, "front", _array_front, none);
	add_builtin_method(true, Variant::ARRAY, Variant::NIL, true, "back", _array_back, none);
	// The defaults differ between the two directions: find starts from 0 and rfind is given -1.
	add_builtin_method(true, Variant::ARRAY, Variant::INT, true, "find", _array_find, make_variant_vector(0), ARG(what, NIL), ARG(from, INT));
	add_builtin_method(true, Variant::ARRAY, Variant::INT, true, "rfind", _array_rfind, make_variant_vector(-1), ARG(what, NIL), ARG(from, INT));
	add_builtin_method(true, Variant::ARRAY, Variant::INT, true, "find_last", _array_find_last, none, ARG(value, NIL));
	add_builtin_method(true, Variant::ARRAY, Variant::INT, true, "count", _array_count, none, ARG(value, NIL));
	add_builtin_method(true, Variant::ARRAY, Variant::BOOL, true, "has", _array_has, none, ARG(value, NIL));
	// A NIL result type with the has-return flag set means a result of varying type, whereas the
	// flag cleared, as for sort, means no result.
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, true, "pop_back", _array_pop_back, none);
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, true, "pop_front", _array_pop_front, none);
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "sort", _array_sort, none);
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "sort_custom", _array_sort_custom, none, ARG(obj, OBJECT), ARG(func, STRING));
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "shuffle", _array_shuffle, none);
	add_builtin_method(true, Variant::ARRAY, Variant::INT, true, "bsearch", _array_bsearch, make_variant_vector(true), ARG(value, NIL), ARG(before, BOOL));
	add_builtin_method(true, Variant::ARRAY, Variant::INT, true, "bsearch_custom", _array_bsearch_custom, make_variant_vector(true), ARG(value, NIL), ARG(obj, OBJECT), ARG(func, STRING), ARG(before, BOOL));
	add_builtin_method(false, Variant::ARRAY, Variant::NIL, false, "invert", _array_invert, none);
	add_builtin_method(true, Variant::ARRAY, Variant::ARRAY, true, "duplicate", _array_duplicate, make_variant_vector(false), ARG(deep, BOOL));
	// The two defaults belong to the last two arguments: slice(1, 3) runs with a step of 1 and
	// deep set to false. A call with only one argument is refused, as begin and end are both
	// required.
	add_builtin_method(true, Variant::ARRAY, Variant::ARRAY, true, "slice", _array_slice, make_variant_vector(1, false), ARG(begin, INT), ARG(end, INT), ARG(step, INT), ARG(deep, BOOL));
	add_builtin_method(true, Variant::ARRAY, Variant::NIL, true, "max", _array_max, none);
	add_builtin_method(true, Variant::ARRAY, Variant::NIL, true, "min", _array_min, none);
}

// The pooled arrays: one family of callbacks over the element type.

template <class T>
struct PoolElement;

// The general template has no body, so using the callbacks with an element type that lacks a
// specialization fails to compile. A specialization supplies the Variant type to register under,
// the conversion of one element and the conversion of a whole array.
template <>
struct PoolElement<int> {
	static constexpr Variant::Type TYPE = Variant::POOL_INT_ARRAY;
	// The declared return type selects which conversion operator of Variant runs.
	static int from(const Variant &p_value) { return p_value; }
	static PoolVector<int> array_from(const Variant &p_value) { return p_value; }
};

template <>
struct PoolElement<real_t> {
	static constexpr Variant::Type TYPE = Variant::POOL_REAL_ARRAY;
	static real_t from(const Variant &p_value) { return float(p_value); }
	static PoolVector<real_t> array_from(const Variant &p_value) { return p_value; }
};

template <>
struct PoolElement<String> {
	static constexpr Variant::Type TYPE = Variant::POOL_STRING_ARRAY;
	static String from(const Variant &p_value) { return p_value; }
	static PoolVector<String> array_from(const Variant &p_value) { return p_value; }
};

template <>
struct PoolElement<Vector2> {
	static constexpr Variant::Type TYPE = Variant::POOL_VECTOR2_ARRAY;
	static Vector2 from(const Variant &p_value) { return p_value; }
	static PoolVector<Vector2> array_from(const Variant &p_value) { return convert_to_pool_vector2_array(p_value); }
};

template <>
struct PoolElement<Vector3> {
	static constexpr Variant::Type TYPE = Variant::POOL_VECTOR3_ARRAY;
	static Vector3 from(const Variant &p_value) { return p_value; }
	static PoolVector<Vector3> array_from(const Variant &p_value) { return convert_to_pool_vector3_array(p_value); }
};

template <>
struct PoolElement<Color> {
	static constexpr Variant::Type TYPE = Variant::POOL_COLOR_ARRAY;
	// The conversion reads a String as a colour code, an int as 0xRRGGBBAA.
	static Color from(const Variant &p_value) { return p_value; }
	static PoolVector<Color> array_from(const Variant &p_value) { return p_value; }
};

// Usable only inside a template whose parameter is called T and whose receiver is called p_self.
#define SELF_POOL VariantInternal::get<PoolVector<T>>(p_self)
// The array obtained here copies on write, so in contrast to Array a change does not show in other
// values that held the same elements.
#define SELF_POOL_W VariantInternal::get_writable<PoolVector<T>>(p_self)

template <class T>
static void _pool_size(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_POOL.size();
}

template <class T>
static void _pool_empty(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF_POOL.size() == 0;
}

template <class T>
static void _pool_set(Variant &, Variant &p_self, const Variant **p_args) {
	// The new value is converted to the element type first, since the pool stores plain T and not
	// Variants.
	SELF_POOL_W.set(ARG_INT(0), PoolElement<T>::from(*p_args[1]));
}

template <class T>
static void _pool_push_back(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_POOL_W.push_back(PoolElement<T>::from(*p_args[0]));
}

template <class T>
static void _pool_append_array(Variant &, Variant &p_self, const Variant **p_args) {
	// Held for the whole call, so an array appended to itself keeps its old
	// elements while the receiver grows into a private copy.
	const PoolVector<T> other = PoolElement<T>::array_from(*p_args[0]);
	const int count = other.size();
	// Returning before the writable access leaves the receiver entirely untouched when there is
	// nothing to add.
	if (count == 0) {
		return;
	}
	PoolVector<T> &self = SELF_POOL_W;
	// Remembered before the resize, because it is also the position where the first new element
	// goes.
	const int old_size = self.size();
	// The check subtracts so that it cannot overflow itself. With 2147483000 elements there is
	// room for 647 more, so adding 1000 is refused before the sum is ever formed.
	if (count > INT32_MAX - old_size || self.resize(old_size + count) != OK) {
		return;
	}
	// Taken after the resize, since the pointer has to refer to the enlarged storage.
	typename PoolVector<T>::Write w = self.write();
	if (!w.ptr()) {
		return;
	}
	typename PoolVector<T>::Read r = other.read();
	for (int i = 0; i < count; i++) {
		// Appending an array of three to itself grows it to six and fills positions 3 to 5 from
		// elements 0 to 2 of the copy held in other.
		w[old_size + i] = r[i];
	}
}

template <class T>
static void _pool_remove(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_POOL_W.remove(ARG_INT(0));
}

template <class T>
static void _pool_insert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The outcome of the insertion is passed on as a plain number, in line with the INT result
	// type it is registered with.
	r_ret = int(SELF_POOL_W.insert(ARG_INT(0), PoolElement<T>::from(*p_args[1])));
}

template <class T>
static void _pool_resize(Variant &, Variant &p_self, const Variant **p_args) {
	PoolVector<T> &self = SELF_POOL_W;
	// Read first because the resize changes it, and the zeroing below needs to know where the new
	// part begins.
	const int old_size = self.size();
	const int new_size = ARG_INT(0);
	// Shrinking must stop here as well as failure: going from 8 to 3 would make the element count
	// below -5, which turns into a huge unsigned size for memset.
	if (self.resize(new_size) != OK || new_size <= old_size) {
		return;
	}
	// Plain numbers are not initialised by the growth: zero them, so no
	// stale memory reaches a script.
	if (std::is_arithmetic<T>::value) {
		// This is an ordinary if, so the block is compiled for String and the vector types too,
		// although it runs for numbers only. The cast to a void pointer keeps the memset
		// acceptable to compilers for those types.
		typename PoolVector<T>::Write w = self.write();
		if (w.ptr()) {
			// Growing from 3 to 8 clears the five elements from index 3 on and leaves the first
			// three as they were.
			memset(static_cast<void *>(w.ptr() + old_size), 0, sizeof(T) * (new_size - old_size));
		}
	}
}

template <class T>
static void _pool_invert(Variant &, Variant &p_self, const Variant **) {
	SELF_POOL_W.invert();
}

// Exists for strings only, so it is a plain function outside the templates and is registered
// separately.
static void _pool_string_join(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolVector<String> &self = VariantInternal::get<PoolVector<String>>(p_self);
	const String delimiter = *p_args[0];
	String joined;
	const int count = self.size();
	// An empty array skips the read access and gives an empty String, not Nil.
	if (count > 0) {
		PoolVector<String>::Read r = self.read();
		for (int i = 0; i < count; i++) {
			// The delimiter goes before every element but the first, so "a", "b" and "c" joined
			// with "-" give "a-b-c" with nothing at the end.
			if (i > 0) {
				joined += delimiter;
			}
			joined += r[i];
		}
	}
	// call_ptr passes this on without looking at the has-return flag, so callers going through it
	// do receive the text.
	r_ret = joined;
}

// Enters the whole family for one element type. The name and type passed in describe the
// single-element argument only; the array type comes from PoolElement, so the two have to match in
// the calls below.
template <class T>
static void _register_pool_methods(const char *p_value_name, Variant::Type p_value_type) {
	const Variant::Type type = PoolElement<T>::TYPE;
	const Vector<Variant> none;
	// Built once and reused by the four kinds of entry that take an element: set, push_back,
	// append and insert.
	const BuiltinMethodArg value(p_value_name, p_value_type);
	add_builtin_method(true, type, Variant::INT, true, "size", _pool_size<T>, none);
	add_builtin_method(true, type, Variant::BOOL, true, "empty", _pool_empty<T>, none);
	add_builtin_method(true, type, Variant::NIL, false, "set", _pool_set<T>, none, ARG(idx, INT), value);
	add_builtin_method(true, type, Variant::NIL, false, "push_back", _pool_push_back<T>, none, value);
	add_builtin_method(true, type, Variant::NIL, false, "append", _pool_push_back<T>, none, value);
	// The argument is declared with the receiver's own array type, but other values are still
	// accepted as far as array_from converts them.
	add_builtin_method(true, type, Variant::NIL, false, "append_array", _pool_append_array<T>, none, BuiltinMethodArg("array", type));
	add_builtin_method(true, type, Variant::NIL, false, "remove", _pool_remove<T>, none, ARG(idx, INT));
	add_builtin_method(true, type, Variant::INT, true, "insert", _pool_insert<T>, none, ARG(idx, INT), value);
	add_builtin_method(true, type, Variant::NIL, false, "resize", _pool_resize<T>, none, ARG(idx, INT));
	add_builtin_method(true, type, Variant::NIL, false, "invert", _pool_invert<T>, none);
}

// Instantiates the callbacks for six element types. A further one needs a PoolElement
// specialization as well as a line here.
void register_variant_methods_pool_arrays() {
	_register_pool_methods<int>("integer", Variant::INT);
	_register_pool_methods<real_t>("value", Variant::REAL);
	_register_pool_methods<String>("string", Variant::STRING);
	// Registered with the String result type but without the has-return flag.
	add_builtin_method(true, Variant::POOL_STRING_ARRAY, Variant::STRING, false, "join", _pool_string_join, Vector<Variant>(), ARG(delimiter, STRING));
	_register_pool_methods<Vector2>("vector2", Variant::VECTOR2);
	_register_pool_methods<Vector3>("vector3", Variant::VECTOR3);
	_register_pool_methods<Color>("color", Variant::COLOR);
}
