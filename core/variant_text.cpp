// The text form of values: what converting a Variant to String gives. It is
// for people, not for parsing back: strings are not quoted, dictionary keys
// are sorted and some types print only their name.

#include "core/variant.h"

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object.h"
#include "core/sort_array.h"

namespace {

_FORCE_INLINE_ String number_text(double p_value) {
	return String::num(p_value);
}

String vector2_text(const Vector2 &p_vector) {
	return "(" + number_text(p_vector.x) + ", " + number_text(p_vector.y) + ")";
}

String vector3_text(const Vector3 &p_vector) {
	return "(" + number_text(p_vector.x) + ", " + number_text(p_vector.y) + ", " + number_text(p_vector.z) + ")";
}

// Compares addresses, not contents, so two separate arrays with equal elements do not count as
// repeats. The scan is linear over the containers met so far in one conversion.
bool visited(const Vector<const void *> &p_visited, const void *p_id) {
	const void *const *ids = p_visited.ptr();
	for (int i = 0; i < p_visited.size(); i++) {
		if (ids[i] == p_id) {
			return true;
		}
	}
	return false;
}

// Joins the elements with ", " inside brackets; an empty pool gives "[]" without taking read
// access. The access is held for the whole loop, since r[i] reads through it.
template <class T, class F>
String pool_text(const PoolVector<T> &p_pool, F p_element_text) {
	String text = "[";
	int size = p_pool.size();
	if (size > 0) {
		typename PoolVector<T>::Read r = p_pool.read();
		for (int i = 0; i < size; i++) {
			if (i > 0) {
				text += ", ";
			}
			text += p_element_text(r[i]);
		}
	}
	text += "]";
	return text;
}

struct KeyValueText {
	String key;
	String value;
};

// Orders by the printed key, not by the key's value: integer keys 9 and 10 come out as 10, then 9,
// because the text "10" sorts before "9".
struct KeyTextLess {
	_FORCE_INLINE_ bool operator()(const KeyValueText &p_a, const KeyValueText &p_b) const { return p_a.key < p_b.key; }
};

String bracketed_name(Variant::Type p_type) {
	return "[" + Variant::get_type_name(p_type) + "]";
}

} // namespace

Variant::operator String() const {
	switch (type) {
		// The common leaves need no visited list.
		case NIL:
			return "Null";
		case BOOL:
			return _data._bool ? "True" : "False";
		case INT:
			return int_to_string(_data._int);
		case REAL:
			return number_text(_data._real);
		case STRING:
			return *_ptr<String>();
		default: {
			// One list serves the whole nested conversion: stringify passes it down by reference,
			// so a container that holds itself is recognised at deeper levels.
			Vector<const void *> visited_ids;
			return stringify(visited_ids);
		}
	}
}

// Nested elements and keys enter here directly, not through the String operator, which is why the
// simple types are handled again. A change to one of those texts belongs in both switches, or a
// value would print differently alone and inside an array.
String Variant::stringify(Vector<const void *> &r_visited) const {
	switch (type) {
		case NIL:
			return "Null";
		case BOOL:
			return _data._bool ? "True" : "False";
		case INT:
			return int_to_string(_data._int);
		case REAL:
			return number_text(_data._real);
		case STRING:
			return *_ptr<String>();
		case VECTOR2:
			return vector2_text(*_ptr<Vector2>());
		case RECT2: {
			const Rect2 &r = *_ptr<Rect2>();
			return "(" + number_text(r.position.x) + ", " + number_text(r.position.y) + ", " + number_text(r.size.x) + ", " + number_text(r.size.y) + ")";
		}
		case VECTOR3:
			return vector3_text(*_ptr<Vector3>());
		case TRANSFORM2D: {
			const Transform2D &t = *_data._transform2d;
			return "(" + vector2_text(t.elements[0]) + ", " + vector2_text(t.elements[1]) + ", " + vector2_text(t.elements[2]) + ")";
		}
		case PLANE:
			return String(*_ptr<Plane>());
		case QUAT: {
			const Quat &q = *_ptr<Quat>();
			return "(" + number_text(q.x) + ", " + number_text(q.y) + ", " + number_text(q.z) + ", " + number_text(q.w) + ")";
		}
		case _AABB:
			return String(*_data._aabb);
		case BASIS: {
			const Basis &b = *_data._basis;
			String text = "(";
			for (int i = 0; i < 3; i++) {
				if (i > 0) {
					text += ", ";
				}
				text += vector3_text(b.elements[i]);
			}
			text += ")";
			return text;
		}
		case TRANSFORM:
			return String(*_data._transform);
		case COLOR: {
			const Color &c = *_ptr<Color>();
			// Unlike the vectors, a color has neither parentheses nor spaces: components 1, 0.5,
			// 0, 1 give "1,0.5,0,1".
			return number_text(c.r) + "," + number_text(c.g) + "," + number_text(c.b) + "," + number_text(c.a);
		}
		case NODE_PATH:
			return String(*_ptr<NodePath>());
		case OBJECT: {
			const ObjData &data = *_ptr<ObjData>();
			if (!data.obj) {
				return "[Object:null]";
			}
			// A plain pointer may dangle: ask the registry before touching it.
			if (data.ref.is_null() && !ObjectDB::instance_validate(data.obj)) {
				return "[Deleted Object]";
			}
			return data.obj->to_string();
		}
		case DICTIONARY: {
			const Dictionary &d = *_ptr<Dictionary>();
			const void *id = d.id();
			if (visited(r_visited, id)) {
				return "{...}";
			}
			// The id goes in before the children are converted; otherwise a dictionary containing
			// itself would recurse without end. It stays in the list afterwards, so a second
			// occurrence elsewhere in the same value also prints as "{...}".
			r_visited.push_back(id);

			List<Variant> keys;
			d.collect_keys(&keys);
			Vector<KeyValueText> pairs;
			if (pairs.resize(keys.size()) != OK) {
				return "{}";
			}
			KeyValueText *w = pairs.ptrw();
			int i = 0;
			for (const List<Variant>::Element *e = keys.front(); e; e = e->next()) {
				// Texts are made in the order collect_keys gives, before sorting. If one container
				// sits under two keys, the full text goes to the entry visited first, which need
				// not be the one printed first.
				w[i].key = e->get().stringify(r_visited);
				const Variant *value = d.getptr(e->get());
				w[i].value = value ? value->stringify(r_visited) : String("Null");
				i++;
			}
			pairs.sort_custom<KeyTextLess>();

			String text = "{";
			const KeyValueText *r = pairs.ptr();
			for (int j = 0; j < pairs.size(); j++) {
				if (j > 0) {
					text += ", ";
				}
				text += r[j].key + ":" + r[j].value;
			}
			text += "}";
			return text;
		}
		case ARRAY: {
			// A share keeps the elements alive while they are printed.
			Array array = *_ptr<Array>();
			const void *id = array.id();
			if (visited(r_visited, id)) {
				return "[...]";
			}
			// With a = [1], the array [a, a] gives "[[1], [...]]": the first element records the
			// id of a and the second finds it.
			r_visited.push_back(id);
			String text = "[";
			for (int i = 0; i < array.size(); i++) {
				if (i > 0) {
					text += ", ";
				}
				text += array[i].stringify(r_visited);
			}
			text += "]";
			return text;
		}
		case POOL_INT_ARRAY:
			return pool_text(*_ptr<PoolVector<int>>(), [](int p_value) { return int_to_string(p_value); });
		case POOL_REAL_ARRAY:
			return pool_text(*_ptr<PoolVector<real_t>>(), [](real_t p_value) { return number_text(p_value); });
		case POOL_STRING_ARRAY:
			// Elements are joined unquoted, so the single string "a, b" prints as "[a, b]", the
			// same as two strings "a" and "b".
			return pool_text(*_ptr<PoolVector<String>>(), [](const String &p_value) { return p_value; });
		case POOL_VECTOR2_ARRAY:
			return pool_text(*_ptr<PoolVector<Vector2>>(), vector2_text);
		case POOL_VECTOR3_ARRAY:
			return pool_text(*_ptr<PoolVector<Vector3>>(), vector3_text);
		default:
			// RID, PoolByteArray, PoolColorArray and unknown numbers.
			return bracketed_name(type);
	}
}
