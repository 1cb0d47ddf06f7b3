/*
 * Turns Variant values into a flat run of bytes and back. Each value opens with a 4-byte word,
 * type in the low byte and a form flag in bit 16, and its payload is padded so that the next value
 * starts on a multiple of 4. The two public functions enter private recursive ones at depth 0, and
 * containers and object properties re-enter those one level deeper. Encoding with a null buffer
 * runs the same path but only counts, so a caller can measure, allocate and then encode again.
 * Decoding moves a cursor and a remaining length together and stops at the first error.
 */
#include "core/io/marshalls.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/method_bind.h"
#include "core/method_bind_ext.inc"
#include "core/node_path.h"
#include "core/object.h"
#include "core/pool_vector.h"

#include <cmath>

// Fixed name given to report_error in place of __FILE__, so the reported path does not vary with
// where the source was built.
#define _MARSHALLS_FILE "core/io/marshalls"

// Reports a failed check of the decoder or the encoder and leaves with the
// error.
#define _MFAIL_COND(m_func, m_cond, m_err)                                                                                     \
	do {                                                                                                                       \
		if (unlikely(m_cond)) {                                                                                                \
			report_error(m_func, _MARSHALLS_FILE, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returned: " _STR(m_err)); \
			return m_err;                                                                                                      \
		}                                                                                                                      \
	} while (0)

// Deepest nesting of containers and objects that is read or written; peers
// control the input, and the stack is finite.
#define MAX_NESTING_DEPTH 512

// Both macros report under a fixed function name: checks inside _decode_variant show up as
// "decode_variant". The condition's own source text goes into the report, so rewording a condition
// also changes the message.
#define DFAIL(m_cond, m_err) _MFAIL_COND("decode_variant", m_cond, m_err)
#define SFAIL(m_cond, m_err) _MFAIL_COND("_decode_string", m_cond, m_err)

namespace {

// Reads a 4-byte length, that many UTF-8 bytes and the padding up to a multiple of 4. buf and len
// are references, so on success the caller's cursor already stands on the next field. r_len may be
// null; otherwise the bytes used are added to it, not assigned. r_string is written only after the
// text has decoded.
Error _decode_string(const uint8_t *&buf, int &len, int *r_len, String &r_string) {
	SFAIL(len < 4, ERR_INVALID_DATA);

	int32_t strlen = int32_t(decode_uint32(buf));
	int32_t pad = 0;
	// The stored length leaves out the padding, so it is worked out again here: a length of 5
	// gives 5 % 4 = 1 and a pad of 3, while a length of 8 needs none.
	if (strlen % 4) {
		pad = 4 - strlen % 4;
	}
	buf += 4;
	len -= 4;

	// Must come before the next check, which adds strlen and pad. A length of 0x7fffffff has a pad
	// of 1, and their sum would overflow a signed 32-bit integer; here it fails because 0x7fffffff
	// is greater than 0x7ffffffe.
	SFAIL(((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 0x7fffffff - ((int32_t)pad), ERR_FILE_EOF);
	// The padding has to be present too: a 5-byte string needs 8 bytes left after its length word.
	SFAIL(strlen < 0 || strlen + pad > len, ERR_FILE_EOF);

	String str;
	if (str.decode_utf8(reinterpret_cast<const char *>(buf), strlen)) {
		report_error("_decode_string", _MARSHALLS_FILE, __LINE__, "Condition \"str.parse_utf8((const char *)buf, strlen)\" is true. Returned: ERR_INVALID_DATA");
		return ERR_INVALID_DATA;
	}
	r_string = str;

	buf += strlen + pad;
	len -= strlen + pad;
	if (r_len) {
		*r_len += 4 + strlen + pad;
	}
	return OK;
}

// Reads the count of a pooled array of fixed-size elements and checks it
// against the bytes left, before anything is allocated.
#define DECODE_POOL_COUNT(m_elem_size, m_elem_text)                                                                                                                                         \
	DFAIL(len < 4, ERR_INVALID_DATA);                                                                                                                                                       \
	int32_t count = int32_t(decode_uint32(buf));                                                                                                                                            \
	buf += 4;                                                                                                                                                                               \
	len -= 4;                                                                                                                                                                               \
	if (unlikely(count < 0 || count > 0x7fffffff / (m_elem_size))) {                                                                                                                        \
		report_error("decode_variant", _MARSHALLS_FILE, __LINE__,                                                                                                                           \
				"Condition \"((int32_t)count) < 0 || ((int32_t)" m_elem_text ") <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)" m_elem_text ")\" is true. Returned: ERR_INVALID_DATA"); \
		return ERR_INVALID_DATA;                                                                                                                                                            \
	}                                                                                                                                                                                       \
	if (unlikely(count * (m_elem_size) > len)) {                                                                                                                                            \
		report_error("decode_variant", _MARSHALLS_FILE, __LINE__, "Condition \"count < 0 || count * " m_elem_text " > len\" is true. Returned: ERR_INVALID_DATA");                          \
		return ERR_INVALID_DATA;                                                                                                                                                            \
	}

// Reads count elements of m_comps singles each into a pooled array.
template <class T, int C>
Error _decode_real_pool(const uint8_t *&buf, int count, Variant &r_variant, void (*p_set)(T &, const float *)) {
	// The length has been checked by DECODE_POOL_COUNT before this runs, so no bounds are tested
	// here. Elements are stored as 4-byte singles whatever the component type of T is, and p_set
	// turns C of them into one T. A count of zero skips the write access and yields an empty
	// array.
	PoolVector<T> data;
	if (count) {
		Error err = data.resize(count);
		if (err != OK) {
			return err;
		}
		typename PoolVector<T>::Write w = data.write();
		T *dst = w.ptr();
		float comps[C];
		for (int i = 0; i < count; i++) {
			for (int c = 0; c < C; c++) {
				comps[c] = decode_float(buf + c * 4);
			}
			p_set(dst[i], comps);
			buf += 4 * C;
		}
	}
	// The write access ended with the block above, so the array is no longer held for writing when
	// the variant takes it.
	r_variant = data;
	return OK;
}

// Releases an object made for a full-form value that failed to decode.
void _free_decoded(Object *p_object) {
	// A Reference is freed through its count: the temporary Ref takes hold of it and drops it at
	// the end of the scope. Any other object has no count and is deleted directly.
	if (Reference *ref = object_cast<Reference>(p_object)) {
		Ref<Reference> owner(ref);
	} else {
		memdelete(p_object);
	}
}

// Writes the form that _decode_string reads. The padding is driven by the running r_len, so r_len
// must be a multiple of 4 on entry. For "abcde" starting from 0, 4 + 5 gives 9 and three zero
// bytes bring it to 12. With a null buf the same steps only count.
void _encode_string(const String &p_string, uint8_t *&buf, int &r_len) {
	NarrowString utf8 = p_string.encode_utf8();
	int n = utf8.length();
	if (buf) {
		encode_uint32(uint32_t(n), buf);
		buf += 4;
		memcpy(buf, utf8.char_ptr(), size_t(n));
		buf += n;
	}
	r_len += 4 + n;
	while (r_len % 4) {
		r_len++;
		if (buf) {
			*(buf++) = 0;
		}
	}
}

// Writes the components of a fixed-size value as singles.
void _encode_floats(const float *p_values, int p_count, uint8_t *&buf, int &r_len) {
	// A null buf means that only the size is wanted; r_len grows by the same amount either way,
	// which keeps the measuring and the writing pass in agreement.
	if (buf) {
		for (int i = 0; i < p_count; i++) {
			encode_float(p_values[i], buf + i * 4);
		}
		buf += 4 * p_count;
	}
	r_len += 4 * p_count;
}

// Declared ahead because this function and _encode_nested call each other.
Error _encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects, int p_depth);

// Encodes a nested value at the current position and steps over it.
Error _encode_nested(const Variant &p_value, uint8_t *&buf, int &r_len, bool p_full_objects, int p_depth) {
	// _encode_variant sets len from zero and takes its buffer pointer by value, so the caller's
	// total and cursor have to be moved on here. The depth goes up by one at this single place for
	// every nested value the encoder writes.
	int len;
	Error err = _encode_variant(p_value, buf, len, p_full_objects, p_depth + 1);
	if (err) {
		return err;
	}
	// The padding loops rely on totals that are multiples of 4. A nested value of another size
	// would shift the padding of everything after it, so it is refused as an internal error.
	if (unlikely(len % 4)) {
		report_error("encode_variant", _MARSHALLS_FILE, __LINE__, "Condition \"len % 4\" is true. Returned: ERR_BUG");
		return ERR_BUG;
	}
	r_len += len;
	if (buf) {
		buf += len;
	}
	return OK;
}

} // namespace

// Exposes the held id to scripts and the property system as the integer property object_id. The
// accessor names passed to add_property match the names bound just above.
void EncodedObjectAsID::register_bindings() {
	ClassDB::bind_native_method("set_object_id", &EncodedObjectAsID::set_object_id);
	ClassDB::bind_native_method("get_object_id", &EncodedObjectAsID::get_object_id);
	ClassDB::add_property("EncodedObjectAsID", PropertyInfo(Variant::INT, "object_id"), "set_object_id", "get_object_id");
}

namespace {

// Decodes one value and the values nested in it. r_len may be null; otherwise it ends up holding
// the bytes consumed, header and padding included. r_variant is assigned only once a value is
// complete, so a failure leaves it as it was, although r_len may already hold a partial count.
Error _decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects, int p_depth) {
	const uint8_t *buf = p_buffer;
	int len = p_len;

	DFAIL(len < 4, ERR_INVALID_DATA);
	// The outermost value is at depth 0, so depth 512 is still read and depth 513 fails.
	if (unlikely(p_depth > MAX_NESTING_DEPTH)) {
		report_error("decode_variant", _MARSHALLS_FILE, __LINE__, "Condition \"p_depth > MAX_NESTING_DEPTH\" is true. Returned: ERR_INVALID_DATA", "Values are nested too deeply.");
		return ERR_INVALID_DATA;
	}

	uint32_t type = decode_uint32(buf);
	// Only the low byte selects the type. It is checked here against the enum's end, while values
	// inside the range that have no case reach the default branch below.
	DFAIL((type & 0xFF) >= Variant::VARIANT_MAX, ERR_INVALID_DATA);

	buf += 4;
	len -= 4;
	// Assigned, not added: the count restarts for each value. This is why the container loops can
	// reuse one variable for the sizes of key and value.
	if (r_len) {
		*r_len = 4;
	}
	// Selects the wide 8-byte form for INT and REAL and the id form for OBJECT. The other types do
	// not look at it.
	const bool flag = (type & 0x10000) != 0;

	switch (type & 0xFF) {
		case Variant::NIL: {
			r_variant.clear();
		} break;
		case Variant::BOOL: {
			DFAIL(len < 4, ERR_INVALID_DATA);
			r_variant = decode_uint32(buf) != 0;
			if (r_len) {
				*r_len += 4;
			}
		} break;
		case Variant::INT: {
			if (flag) {
				DFAIL(len < 8, ERR_INVALID_DATA);
				r_variant = int64_t(decode_uint64(buf));
				if (r_len) {
					*r_len += 8;
				}
			} else {
				DFAIL(len < 4, ERR_INVALID_DATA);
				// The cast through int32_t keeps the sign when the value is widened: 0xFFFFFFFF
				// becomes -1, not 4294967295.
				r_variant = int32_t(decode_uint32(buf));
				if (r_len) {
					*r_len += 4;
				}
			}
		} break;
		case Variant::REAL: {
			if (flag) {
				DFAIL(len < 8, ERR_INVALID_DATA);
				r_variant = decode_double(buf);
				if (r_len) {
					*r_len += 8;
				}
			} else {
				DFAIL(len < 4, ERR_INVALID_DATA);
				r_variant = double(decode_float(buf));
				if (r_len) {
					*r_len += 4;
				}
			}
		} break;
		case Variant::STRING: {
			String str;
			Error err = _decode_string(buf, len, r_len, str);
			if (err) {
				return err;
			}
			r_variant = str;
		} break;
		case Variant::VECTOR2: {
			DFAIL(len < 4 * 2, ERR_INVALID_DATA);
			r_variant = Vector2(decode_float(buf), decode_float(buf + 4));
			if (r_len) {
				*r_len += 4 * 2;
			}
		} break;
		case Variant::RECT2: {
			DFAIL(len < 4 * 4, ERR_INVALID_DATA);
			r_variant = Rect2(decode_float(buf), decode_float(buf + 4), decode_float(buf + 8), decode_float(buf + 12));
			if (r_len) {
				*r_len += 4 * 4;
			}
		} break;
		case Variant::VECTOR3: {
			DFAIL(len < 4 * 3, ERR_INVALID_DATA);
			r_variant = Vector3(decode_float(buf), decode_float(buf + 4), decode_float(buf + 8));
			if (r_len) {
				*r_len += 4 * 3;
			}
		} break;
		case Variant::TRANSFORM2D: {
			DFAIL(len < 4 * 6, ERR_INVALID_DATA);
			Transform2D val;
			// Three x and y pairs, one per element vector, 8 bytes apart: the last pair sits at
			// offsets 16 and 20, which fills the 24 bytes checked above.
			for (int i = 0; i < 3; i++) {
				val.elements[i].x = decode_float(buf + i * 8);
				val.elements[i].y = decode_float(buf + i * 8 + 4);
			}
			r_variant = val;
			if (r_len) {
				*r_len += 4 * 6;
			}
		} break;
		case Variant::PLANE: {
			DFAIL(len < 4 * 4, ERR_INVALID_DATA);
			r_variant = Plane(decode_float(buf), decode_float(buf + 4), decode_float(buf + 8), decode_float(buf + 12));
			if (r_len) {
				*r_len += 4 * 4;
			}
		} break;
		case Variant::QUAT: {
			DFAIL(len < 4 * 4, ERR_INVALID_DATA);
			r_variant = Quat(decode_float(buf), decode_float(buf + 4), decode_float(buf + 8), decode_float(buf + 12));
			if (r_len) {
				*r_len += 4 * 4;
			}
		} break;
		case Variant::_AABB: {
			DFAIL(len < 4 * 6, ERR_INVALID_DATA);
			r_variant = ::AABB(Vector3(decode_float(buf), decode_float(buf + 4), decode_float(buf + 8)),
					Vector3(decode_float(buf + 12), decode_float(buf + 16), decode_float(buf + 20)));
			if (r_len) {
				*r_len += 4 * 6;
			}
		} break;
		case Variant::BASIS: {
			DFAIL(len < 4 * 9, ERR_INVALID_DATA);
			Basis val;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					// The first index moves slowest: elements[1][2] is read from (1 * 3 + 2) * 4 =
					// offset 20. The encoder fills its array in the same order.
					val.elements[i][j] = decode_float(buf + (i * 3 + j) * 4);
				}
			}
			r_variant = val;
			if (r_len) {
				*r_len += 4 * 9;
			}
		} break;
		case Variant::TRANSFORM: {
			DFAIL(len < 4 * 12, ERR_INVALID_DATA);
			Transform val;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					val.basis.elements[i][j] = decode_float(buf + (i * 3 + j) * 4);
				}
			}
			// The nine basis components take 36 bytes, so the origin starts at offset 36.
			val.origin = Vector3(decode_float(buf + 36), decode_float(buf + 40), decode_float(buf + 44));
			r_variant = val;
			if (r_len) {
				*r_len += 4 * 12;
			}
		} break;
		case Variant::COLOR: {
			DFAIL(len < 4 * 4, ERR_INVALID_DATA);
			r_variant = Color(decode_float(buf), decode_float(buf + 4), decode_float(buf + 8), decode_float(buf + 12));
			if (r_len) {
				*r_len += 4 * 4;
			}
		} break;
		case Variant::NODE_PATH: {
			DFAIL(len < 4, ERR_INVALID_DATA);
			uint32_t strlen = decode_uint32(buf);
			// The top bit of the first word marks the layout handled here, in which the low 31
			// bits are the name count. A word without it is rejected.
			if (!(strlen & 0x80000000)) {
				report_error("decode_variant", _MARSHALLS_FILE, __LINE__, "Method failed. Returning: ERR_INVALID_DATA");
				return ERR_INVALID_DATA;
			}
			DFAIL(len < 12, ERR_INVALID_DATA);
			uint32_t namecount = strlen & 0x7FFFFFFF;
			uint32_t subnamecount = decode_uint32(buf + 4);
			uint32_t flags = decode_uint32(buf + 8);
			buf += 12;
			len -= 12;
			if (r_len) {
				*r_len += 12;
			}
			// Every string field takes at least its 4-byte count: a total
			// beyond what the bytes can hold fails before anything is kept.
			uint64_t total = uint64_t(namecount) + subnamecount + ((flags & 2) ? 1 : 0);
			if (unlikely(total > uint64_t(len) / 4)) {
				report_error("_decode_string", _MARSHALLS_FILE, __LINE__, "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA");
				return ERR_INVALID_DATA;
			}
			Vector<StringName> names;
			Vector<StringName> subnames;
			// Names come first and everything after them is a subname, including the extra string
			// announced by bit 1 of the flags. _decode_string moves buf and len and adds to r_len,
			// so the loop does no counting of its own.
			for (uint32_t i = 0; i < total; i++) {
				String str;
				Error err = _decode_string(buf, len, r_len, str);
				if (err) {
					return err;
				}
				if (i < namecount) {
					names.push_back(StringName(str));
				} else {
					subnames.push_back(StringName(str));
				}
			}
			r_variant = NodePath(names, subnames, (flags & 1) != 0);
		} break;
		// Nothing follows the header for this type. The id is not carried, so the result is a
		// newly made, empty RID.
		case Variant::_RID: {
			r_variant = ::RID();
		} break;
		case Variant::OBJECT: {
			if (flag) {
				DFAIL(len < 8, ERR_INVALID_DATA);
				ObjectID id = decode_uint64(buf);
				if (r_len) {
					*r_len += 8;
				}
				// An id of 0 stands for null. Any other id is not looked up; it is wrapped in a
				// holder object from which the receiver can read it.
				if (id == 0) {
					r_variant = static_cast<Object *>(nullptr);
				} else {
					Ref<EncodedObjectAsID> holder;
					holder.instance();
					holder->set_object_id(id);
					r_variant = holder;
				}
			} else {
				// The full form creates an instance of a class named by the input and sets its
				// properties, so it is refused before the name is even read unless the caller
				// allows objects.
				DFAIL(!p_allow_objects, ERR_UNAUTHORIZED);
				String class_name;
				Error err = _decode_string(buf, len, r_len, class_name);
				if (err) {
					return err;
				}
				// An empty class name is how the encoder writes a null object; no property count
				// follows it.
				if (class_name.empty()) {
					r_variant = static_cast<Object *>(nullptr);
				} else {
					Object *obj = ClassDB::instance(StringName(class_name));
					DFAIL(!obj, ERR_UNAVAILABLE);
					// Written out instead of using DFAIL because the new object has to be freed
					// before leaving. From here on, each error path must release obj.
					if (unlikely(len < 4)) {
						report_error("decode_variant", _MARSHALLS_FILE, __LINE__, "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA");
						_free_decoded(obj);
						return ERR_INVALID_DATA;
					}
					int32_t count = int32_t(decode_uint32(buf));
					buf += 4;
					len -= 4;
					if (r_len) {
						*r_len += 4;
					}
					for (int32_t i = 0; i < count; i++) {
						String name;
						err = _decode_string(buf, len, r_len, name);
						if (err == OK) {
							Variant value;
							int used = 0;
							// Passing true is right here because this branch is reached only when
							// p_allow_objects is set.
							err = _decode_variant(value, buf, len, &used, true, p_depth + 1);
							if (err == OK) {
								buf += used;
								len -= used;
								if (r_len) {
									*r_len += used;
								}
								// Properties are applied one by one in stream order, so a setter
								// runs before the later properties have been read.
								obj->set(StringName(name), value);
							}
						}
						if (err) {
							_free_decoded(obj);
							return err;
						}
					}
					// A Reference is handed over inside a Ref so that the variant shares in its
					// count. Other objects are passed as a plain pointer.
					Reference *ref = object_cast<Reference>(obj);
					if (ref) {
						r_variant = Ref<Reference>(ref);
					} else {
						r_variant = obj;
					}
				}
			}
		} break;
		case Variant::DICTIONARY: {
			DFAIL(len < 4, ERR_INVALID_DATA);
			// The top bit of the count is masked off and ignored. Nothing is reserved from the
			// count: each key and each value takes at least 4 bytes, so a count larger than the
			// data runs into the length check and fails.
			int32_t count = int32_t(decode_uint32(buf) & 0x7FFFFFFF);
			buf += 4;
			len -= 4;
			if (r_len) {
				*r_len += 4;
			}
			Dictionary d;
			for (int32_t i = 0; i < count; i++) {
				Variant key, value;
				int used = 0;
				Error err = _decode_variant(key, buf, len, &used, p_allow_objects, p_depth + 1);
				// Reports again and passes the inner error on unchanged, so a bad value inside
				// three nested arrays produces its own report and then one for each array around
				// it.
				DFAIL(err != OK, err);
				buf += used;
				len -= used;
				if (r_len) {
					*r_len += used;
				}
				err = _decode_variant(value, buf, len, &used, p_allow_objects, p_depth + 1);
				DFAIL(err != OK, err);
				buf += used;
				len -= used;
				if (r_len) {
					*r_len += used;
				}
				// If a key occurs twice in the data, the later value replaces the earlier one.
				d[key] = value;
			}
			r_variant = d;
		} break;
		case Variant::ARRAY: {
			DFAIL(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf) & 0x7FFFFFFF);
			buf += 4;
			len -= 4;
			if (r_len) {
				*r_len += 4;
			}
			Array varr;
			for (int32_t i = 0; i < count; i++) {
				Variant value;
				int used = 0;
				Error err = _decode_variant(value, buf, len, &used, p_allow_objects, p_depth + 1);
				DFAIL(err != OK, err);
				buf += used;
				len -= used;
				if (r_len) {
					*r_len += used;
				}
				varr.push_back(value);
			}
			r_variant = varr;
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			DFAIL(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf));
			buf += 4;
			len -= 4;
			DFAIL(count < 0 || count > len, ERR_INVALID_DATA);
			PoolVector<uint8_t> data;
			if (count) {
				Error err = data.resize(count);
				if (err != OK) {
					return err;
				}
				PoolVector<uint8_t>::Write w = data.write();
				memcpy(w.ptr(), buf, size_t(count));
			}
			r_variant = data;
			if (r_len) {
				*r_len += 4 + count + ((count % 4) ? 4 - count % 4 : 0);
			}
		} break;
		case Variant::POOL_INT_ARRAY: {
			// Declares count in this scope and moves buf and len past it, but leaves r_len alone.
			// That is why the pool cases using it add 4 plus the element bytes at the end.
			DECODE_POOL_COUNT(4, "4");
			PoolVector<int> data;
			if (count) {
				Error err = data.resize(count);
				if (err != OK) {
					return err;
				}
				PoolVector<int>::Write w = data.write();
				int *dst = w.ptr();
				for (int32_t i = 0; i < count; i++) {
					dst[i] = int32_t(decode_uint32(buf + i * 4));
				}
			}
			r_variant = data;
			if (r_len) {
				*r_len += 4 + count * 4;
			}
		} break;
		case Variant::POOL_REAL_ARRAY: {
			DECODE_POOL_COUNT(4, "4");
			Error err = _decode_real_pool<real_t, 1>(buf, count, r_variant, [](real_t &r_v, const float *p_c) { r_v = p_c[0]; });
			if (err != OK) {
				return err;
			}
			if (r_len) {
				*r_len += 4 + count * 4;
			}
		} break;
		case Variant::POOL_STRING_ARRAY: {
			DFAIL(len < 4, ERR_INVALID_DATA);
			int32_t count = int32_t(decode_uint32(buf));
			buf += 4;
			len -= 4;
			if (r_len) {
				*r_len += 4;
			}
			PoolVector<String> strings;
			// The comparison divides len instead of multiplying count, so it cannot overflow. A
			// count of zero or less skips the block and gives an empty array.
			if (count > 0) {
				// Each field takes at least its 4-byte count.
				if (unlikely(count > len / 4)) {
					report_error("_decode_string", _MARSHALLS_FILE, __LINE__, "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA");
					return ERR_INVALID_DATA;
				}
				Error err = strings.resize(count);
				if (err != OK) {
					return err;
				}
				PoolVector<String>::Write w = strings.write();
				for (int32_t i = 0; i < count; i++) {
					// Decodes straight into the array slot. r_len grows inside the call, so this
					// case adds only the 4 bytes of the count itself.
					err = _decode_string(buf, len, r_len, w[i]);
					if (err) {
						return err;
					}
				}
			}
			r_variant = strings;
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			DECODE_POOL_COUNT(4 * 2, "4 * 2");
			Error err = _decode_real_pool<Vector2, 2>(buf, count, r_variant, [](Vector2 &r_v, const float *p_c) { r_v = Vector2(p_c[0], p_c[1]); });
			if (err != OK) {
				return err;
			}
			if (r_len) {
				*r_len += 4 + count * 4 * 2;
			}
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			DECODE_POOL_COUNT(4 * 3, "4 * 3");
			Error err = _decode_real_pool<Vector3, 3>(buf, count, r_variant, [](Vector3 &r_v, const float *p_c) { r_v = Vector3(p_c[0], p_c[1], p_c[2]); });
			if (err != OK) {
				return err;
			}
			if (r_len) {
				*r_len += 4 + count * 4 * 3;
			}
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			DECODE_POOL_COUNT(4 * 4, "4 * 4");
			Error err = _decode_real_pool<Color, 4>(buf, count, r_variant, [](Color &r_v, const float *p_c) { r_v = Color(p_c[0], p_c[1], p_c[2], p_c[3]); });
			if (err != OK) {
				return err;
			}
			if (r_len) {
				*r_len += 4 + count * 4 * 4;
			}
		} break;
		// Reached by a type number below VARIANT_MAX that has no case above.
		default: {
			report_error("decode_variant", _MARSHALLS_FILE, __LINE__, "Method failed. Returning: ERR_BUG");
			return ERR_BUG;
		}
	}
	return OK;
}

} // namespace

// Keeps the nesting depth out of the public signature.
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects) {
	return _decode_variant(r_variant, p_buffer, p_len, r_len, p_allow_objects, 0);
}

namespace {

// Encodes one value at r_buffer, or only measures it when r_buffer is null. r_len restarts at 0
// and ends as the value's full size. The buffer's capacity is not known here: it must hold at
// least the size measured for the same value in the same mode. After an error the buffer may be
// partly written.
Error _encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects, int p_depth) {
	uint8_t *buf = r_buffer;
	r_len = 0;
	// A container holding itself would recurse for ever.
	if (unlikely(p_depth > MAX_NESTING_DEPTH)) {
		report_error("encode_variant", _MARSHALLS_FILE, __LINE__, "Condition \"p_depth > MAX_NESTING_DEPTH\" is true. Returned: ERR_INVALID_DATA", "Values are nested too deeply.");
		return ERR_INVALID_DATA;
	}

	uint32_t flags = 0;
	// The flag is settled in a pass of its own because it belongs to the header, which is written
	// before any payload.
	switch (p_variant.get_type()) {
		case Variant::INT: {
			int64_t val = p_variant;
			// Values from -2147483648 to 2147483647 take 4 bytes; 2147483648 is the first positive
			// one that needs 8.
			if (val > int64_t(0x7FFFFFFF) || val < -int64_t(0x80000000)) {
				flags |= 0x10000;
			}
		} break;
		case Variant::REAL: {
			double d = p_variant;
			float f = float(d);
			// The short form is used only if nothing is lost by the round trip: 0.5 fits a single
			// exactly, 0.1 does not. NaN never compares equal to itself, so it takes the 8-byte
			// form.
			if (double(f) != d) {
				flags |= 0x10000;
			}
		} break;
		case Variant::OBJECT: {
			if (!p_full_objects) {
				flags |= 0x10000;
			}
		} break;
		default: {
		}
	}
	if (buf) {
		encode_uint32(uint32_t(p_variant.get_type()) | flags, buf);
		buf += 4;
	}
	r_len += 4;

	switch (p_variant.get_type()) {
		case Variant::NIL:
		case Variant::_RID: {
		} break;
		case Variant::BOOL: {
			if (buf) {
				encode_uint32(bool(p_variant) ? 1 : 0, buf);
			}
			r_len += 4;
		} break;
		case Variant::INT: {
			int64_t val = p_variant;
			// For this type flags is either 0 or the wide bit, so testing it for non-zero repeats
			// the choice made for the header.
			if (flags) {
				if (buf) {
					encode_uint64(uint64_t(val), buf);
				}
				r_len += 8;
			} else {
				if (buf) {
					encode_uint32(uint32_t(int32_t(val)), buf);
				}
				r_len += 4;
			}
		} break;
		case Variant::REAL: {
			double d = p_variant;
			if (flags) {
				if (buf) {
					encode_double(d, buf);
				}
				r_len += 8;
			} else {
				if (buf) {
					encode_float(float(d), buf);
				}
				r_len += 4;
			}
		} break;
		case Variant::STRING: {
			_encode_string(p_variant, buf, r_len);
		} break;
		case Variant::VECTOR2: {
			Vector2 v = p_variant;
			float c[2] = { float(v.x), float(v.y) };
			_encode_floats(c, 2, buf, r_len);
		} break;
		case Variant::RECT2: {
			Rect2 v = p_variant;
			float c[4] = { float(v.position.x), float(v.position.y), float(v.size.x), float(v.size.y) };
			_encode_floats(c, 4, buf, r_len);
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_variant;
			float c[3] = { float(v.x), float(v.y), float(v.z) };
			_encode_floats(c, 3, buf, r_len);
		} break;
		case Variant::TRANSFORM2D: {
			Transform2D v = p_variant;
			float c[6];
			for (int i = 0; i < 3; i++) {
				c[i * 2] = float(v.elements[i].x);
				c[i * 2 + 1] = float(v.elements[i].y);
			}
			_encode_floats(c, 6, buf, r_len);
		} break;
		case Variant::PLANE: {
			Plane v = p_variant;
			float c[4] = { float(v.normal.x), float(v.normal.y), float(v.normal.z), float(v.d) };
			_encode_floats(c, 4, buf, r_len);
		} break;
		case Variant::QUAT: {
			Quat v = p_variant;
			float c[4] = { float(v.x), float(v.y), float(v.z), float(v.w) };
			_encode_floats(c, 4, buf, r_len);
		} break;
		case Variant::_AABB: {
			::AABB v = p_variant;
			float c[6] = { float(v.position.x), float(v.position.y), float(v.position.z), float(v.size.x), float(v.size.y), float(v.size.z) };
			_encode_floats(c, 6, buf, r_len);
		} break;
		// Both types share one path: a lone basis is placed in a Transform first. All 12
		// components are gathered, but only the first 9 are written for a basis.
		case Variant::BASIS:
		case Variant::TRANSFORM: {
			Transform t;
			if (p_variant.get_type() == Variant::BASIS) {
				t.basis = p_variant;
			} else {
				t = p_variant;
			}
			float c[12];
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					c[i * 3 + j] = float(t.basis.elements[i][j]);
				}
			}
			c[9] = float(t.origin.x);
			c[10] = float(t.origin.y);
			c[11] = float(t.origin.z);
			_encode_floats(c, p_variant.get_type() == Variant::BASIS ? 9 : 12, buf, r_len);
		} break;
		case Variant::COLOR: {
			Color v = p_variant;
			float c[4] = { float(v.r), float(v.g), float(v.b), float(v.a) };
			_encode_floats(c, 4, buf, r_len);
		} break;
		case Variant::NODE_PATH: {
			NodePath np = p_variant;
			if (buf) {
				// The decoder rejects a path whose top bit is missing. In the flags word only bit
				// 0, for an absolute path, is set, so the counts written here cover every string
				// that follows.
				encode_uint32(uint32_t(np.get_name_count()) | 0x80000000, buf);
				encode_uint32(uint32_t(np.get_subname_count()), buf + 4);
				encode_uint32(np.is_absolute() ? 1 : 0, buf + 8);
				buf += 12;
			}
			r_len += 12;
			for (int i = 0; i < np.get_name_count(); i++) {
				_encode_string(np.get_name(i), buf, r_len);
			}
			for (int i = 0; i < np.get_subname_count(); i++) {
				_encode_string(np.get_subname(i), buf, r_len);
			}
		} break;
		case Variant::OBJECT: {
			// A freed object is never touched: it travels as null.
			Object *obj = p_variant;
			if (obj && !ObjectDB::instance_validate(obj)) {
				obj = nullptr;
			}
			// The id form ends here with break, which leaves the whole switch; the code below
			// deals only with the full form.
			if (flags) {
				if (buf) {
					encode_uint64(obj ? uint64_t(obj->get_instance_id()) : 0, buf);
					buf += 8;
				}
				r_len += 8;
				break;
			}
			if (!obj) {
				if (buf) {
					// A zero length reads back as an empty class name, which the decoder turns
					// into null, so neither a class nor a property count is written.
					encode_uint32(0, buf);
					buf += 4;
				}
				r_len += 4;
				break;
			}
			_encode_string(obj->get_class(), buf, r_len);

			List<PropertyInfo> props;
			obj->get_property_list(&props);
			// The count precedes the properties in the stream, so the list is walked twice. Both
			// walks must use the same storage filter, or the decoder would read the wrong number
			// of name and value pairs.
			uint32_t count = 0;
			for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				if (E->get().usage & PROPERTY_USAGE_STORAGE) {
					count++;
				}
			}
			if (buf) {
				encode_uint32(count, buf);
				buf += 4;
			}
			r_len += 4;
			for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				_encode_string(E->get().name, buf, r_len);
				// An object reached through a property is encoded in full as well, since
				// p_full_objects is passed down; objects that refer to each other are stopped by
				// the depth limit.
				Error err = _encode_nested(obj->get(E->get().name), buf, r_len, p_full_objects, p_depth);
				if (err) {
					return err;
				}
			}
		} break;
		case Variant::DICTIONARY: {
			Dictionary d = p_variant;
			if (buf) {
				encode_uint32(uint32_t(d.size()), buf);
				buf += 4;
			}
			r_len += 4;
			for (const Variant *key = d.next(); key; key = d.next(key)) {
				const Variant *value = d.getptr(*key);
				Error err;
				// A key whose lookup finds nothing is still counted in d.size(), so a placeholder
				// key and a null value are written to keep the number of pairs right. Several such
				// keys become a single entry when decoded, because the placeholder text is the
				// same.
				if (value) {
					err = _encode_nested(*key, buf, r_len, p_full_objects, p_depth);
					if (err == OK) {
						err = _encode_nested(*value, buf, r_len, p_full_objects, p_depth);
					}
				} else {
					err = _encode_nested("[Deleted Object]", buf, r_len, p_full_objects, p_depth);
					if (err == OK) {
						err = _encode_nested(Variant(), buf, r_len, p_full_objects, p_depth);
					}
				}
				if (err) {
					return err;
				}
			}
		} break;
		case Variant::ARRAY: {
			Array v = p_variant;
			if (buf) {
				encode_uint32(uint32_t(v.size()), buf);
				buf += 4;
			}
			r_len += 4;
			for (int i = 0; i < v.size(); i++) {
				Error err = _encode_nested(v[i], buf, r_len, p_full_objects, p_depth);
				if (err) {
					return err;
				}
			}
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			PoolVector<uint8_t> data = p_variant;
			int count = data.size();
			if (buf) {
				encode_uint32(uint32_t(count), buf);
				buf += 4;
				if (count) {
					PoolVector<uint8_t>::Read r = data.read();
					memcpy(buf, r.ptr(), size_t(count));
				}
				buf += count;
			}
			r_len += 4 + count;
			// The count holds the real number of bytes and the padding is extra: 5 bytes give 4 +
			// 5 = 9, padded to 12, which is the size the decoder adds to r_len.
			while (r_len % 4) {
				r_len++;
				if (buf) {
					*(buf++) = 0;
				}
			}
		} break;
		case Variant::POOL_INT_ARRAY: {
			PoolVector<int> data = p_variant;
			int count = data.size();
			if (buf) {
				encode_uint32(uint32_t(count), buf);
				buf += 4;
				PoolVector<int>::Read r = data.read();
				for (int i = 0; i < count; i++) {
					encode_uint32(uint32_t(r[i]), buf + i * 4);
				}
			}
			r_len += 4 + count * 4;
		} break;
		case Variant::POOL_REAL_ARRAY: {
			PoolVector<real_t> data = p_variant;
			int count = data.size();
			if (buf) {
				encode_uint32(uint32_t(count), buf);
				buf += 4;
				PoolVector<real_t>::Read r = data.read();
				for (int i = 0; i < count; i++) {
					// Narrowed to a single whatever real_t is. Pool elements have no wide form,
					// unlike a lone REAL.
					encode_float(float(r[i]), buf + i * 4);
				}
			}
			r_len += 4 + count * 4;
		} break;
		case Variant::POOL_STRING_ARRAY: {
			PoolVector<String> data = p_variant;
			int count = data.size();
			if (buf) {
				encode_uint32(uint32_t(count), buf);
				buf += 4;
			}
			r_len += 4;
			PoolVector<String>::Read r = data.read();
			for (int i = 0; i < count; i++) {
				NarrowString utf8 = r[i].encode_utf8();
				int n = utf8.length();
				if (buf) {
					// Strings in this array count a closing zero byte in their length, unlike
					// those from _encode_string. "abcd" is stored with length 5 and takes 4 + 5 =
					// 9, padded to 12, where _encode_string would use 8. The size added below must
					// include that extra byte.
					encode_uint32(uint32_t(n + 1), buf);
					buf += 4;
					memcpy(buf, utf8.char_ptr(), size_t(n));
					buf += n;
					*(buf++) = 0;
				}
				r_len += 4 + n + 1;
				while (r_len % 4) {
					r_len++;
					if (buf) {
						*(buf++) = 0;
					}
				}
			}
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			PoolVector<Vector2> data = p_variant;
			int count = data.size();
			if (buf) {
				encode_uint32(uint32_t(count), buf);
				buf += 4;
				PoolVector<Vector2>::Read r = data.read();
				for (int i = 0; i < count; i++) {
					// Elements are packed without gaps, 8 bytes each, so the offset follows from
					// the index and buf itself stays at the first element.
					encode_float(float(r[i].x), buf + i * 8);
					encode_float(float(r[i].y), buf + i * 8 + 4);
				}
			}
			r_len += 4 + count * 8;
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			PoolVector<Vector3> data = p_variant;
			int count = data.size();
			if (buf) {
				encode_uint32(uint32_t(count), buf);
				buf += 4;
				PoolVector<Vector3>::Read r = data.read();
				for (int i = 0; i < count; i++) {
					encode_float(float(r[i].x), buf + i * 12);
					encode_float(float(r[i].y), buf + i * 12 + 4);
					encode_float(float(r[i].z), buf + i * 12 + 8);
				}
			}
			r_len += 4 + count * 12;
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			PoolVector<Color> data = p_variant;
			int count = data.size();
			if (buf) {
				encode_uint32(uint32_t(count), buf);
				buf += 4;
				PoolVector<Color>::Read r = data.read();
				for (int i = 0; i < count; i++) {
					// Written in the order r, g, b, a, which is the order in which the decoder
					// passes the four components to Color.
					encode_float(float(r[i].r), buf + i * 16);
					encode_float(float(r[i].g), buf + i * 16 + 4);
					encode_float(float(r[i].b), buf + i * 16 + 8);
					encode_float(float(r[i].a), buf + i * 16 + 12);
				}
			}
			r_len += 4 + count * 16;
		} break;
		default: {
			report_error("encode_variant", _MARSHALLS_FILE, __LINE__, "Method failed. Returning: ERR_BUG");
			return ERR_BUG;
		}
	}
	return OK;
}

} // namespace

// Meant to be called twice for a value of unknown size: first with a null r_buffer to get r_len,
// then with a buffer of that size. The value must not change in between, or the second pass may
// write more than was measured.
Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects) {
	return _encode_variant(p_variant, r_buffer, r_len, p_full_objects, 0);
}
