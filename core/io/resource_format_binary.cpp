/*
 * Reads, writes and patches resources in a binary layout: header, string table, external
 * resources, internal resources with offsets, then the properties of each internal resource. On
 * loading, open() reads the tables and each successful poll() handles one external or internal
 * resource, the main one last. On saving, _find_resources() first orders the resources so that
 * nested ones precede their owners, then save() writes tables and bodies and fills in the offsets.
 * rename_dependencies() copies a file with other external paths and shifts its offsets. Tags,
 * padding and string forms must agree between reader and writer.
 */
#include "core/io/resource_format_binary.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/file_access_compressed.h"
#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/os/dir_access.h"
#include "core/project_settings.h"

#include <cstring>

#define _BINARY_FILE "core/io/resource_format_binary"

// Reports a failure of this file and leaves with the value.
#define _BFAIL_V(m_func, m_retval)                                                                 \
	do {                                                                                           \
		report_error(m_func, _BINARY_FILE, __LINE__, "Method failed. Returning: " _STR(m_retval)); \
		return m_retval;                                                                           \
	} while (0)

// The function name is passed in, so that helpers such as _parse_image() report under
// parse_variant, the operation they are a part of.
#define _BFAIL_COND_V(m_func, m_cond, m_retval)                                                                                \
	do {                                                                                                                       \
		if (unlikely(m_cond)) {                                                                                                \
			report_error(m_func, _BINARY_FILE, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returned: " _STR(m_retval)); \
			return m_retval;                                                                                                   \
		}                                                                                                                      \
	} while (0)

namespace {

// The engine version written into headers; files of a newer major version
// are refused.
constexpr uint32_t ENGINE_VERSION_MAJOR = 3;
// Written for information: the loader skips the minor version and compares only the major one.
constexpr uint32_t ENGINE_VERSION_MINOR = 3;
// The newest layout read and the one written. The reader still treats node paths of formats before
// 3 differently, and rename_dependencies() loads and resaves format 0 instead of patching it.
constexpr uint32_t FORMAT_VERSION = 3;

// A property whose resource value is taken once during discovery and written
// from there instead of being read from its owner again.
constexpr uint32_t USAGE_NOT_PERSISTENT = 1 << 24;

// These tags are stored in files, so a value in use must keep its number. A number without a tag
// here is read as ERR_FILE_CORRUPT.
enum {
	VARIANT_NIL = 1,
	VARIANT_BOOL = 2,
	VARIANT_INT = 3,
	VARIANT_REAL = 4,
	VARIANT_STRING = 5,
	VARIANT_VECTOR2 = 10,
	VARIANT_RECT2 = 11,
	VARIANT_VECTOR3 = 12,
	VARIANT_PLANE = 13,
	VARIANT_QUAT = 14,
	VARIANT_AABB = 15,
	VARIANT_MATRIX3 = 16,
	VARIANT_TRANSFORM = 17,
	VARIANT_MATRIX32 = 18,
	VARIANT_COLOR = 20,
	VARIANT_IMAGE = 21,
	VARIANT_NODE_PATH = 22,
	VARIANT_RID = 23,
	VARIANT_OBJECT = 24,
	VARIANT_DICTIONARY = 26,
	VARIANT_ARRAY = 30,
	VARIANT_RAW_ARRAY = 31,
	VARIANT_INT_ARRAY = 32,
	VARIANT_REAL_ARRAY = 33,
	VARIANT_STRING_ARRAY = 34,
	VARIANT_VECTOR3_ARRAY = 35,
	VARIANT_COLOR_ARRAY = 36,
	VARIANT_VECTOR2_ARRAY = 37,
	VARIANT_INT64 = 40,
	VARIANT_DOUBLE = 41,
};

// How an object value is stored: as null, by type and path, by the id of a resource in the same
// file, or by position in the external table.
enum {
	OBJECT_EMPTY = 0,
	OBJECT_EXTERNAL_RESOURCE = 1,
	OBJECT_INTERNAL_RESOURCE = 2,
	OBJECT_EXTERNAL_RESOURCE_INDEX = 3,
};

// Used only for reading. The writer has no case for the image tag and stores an image as an object
// like other resources.
enum {
	IMAGE_ENCODING_EMPTY = 0,
	IMAGE_ENCODING_RAW = 1,
	IMAGE_ENCODING_LOSSLESS = 2,
	IMAGE_ENCODING_LOSSY = 3,
};

// On a name reference this bit says that the text follows in place. On dictionary and array counts
// the reader masks it off.
constexpr uint32_t FLAG_BIT = 0x80000000;
// The largest block read or written in one call of the file layer.
constexpr uint64_t MAX_BLOCK_BYTES = 0x7FFFFFFF;

// _read_pool() fills arrays of these types straight from the file's bytes, so padding inside them
// would shift each element after the first.
static_assert(sizeof(Vector2) == 2 * sizeof(real_t), "Vector2 is read as one block of reals");
static_assert(sizeof(Vector3) == 3 * sizeof(real_t), "Vector3 is read as one block of reals");
static_assert(sizeof(Color) == 4 * sizeof(float), "Color is read as one block of floats");

String _localize(const String &p_path) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Without project settings, as in a tool that has not set them up, the path is used as given.
	return settings ? settings->localize_path(p_path) : p_path;
}

void _report_warning(const char *p_function, const String &p_text) {
	report_error(p_function, _BINARY_FILE, __LINE__, p_text, ERROR_KIND_WARNING);
}

void _skip_padding(FileAccess *p_f, uint32_t p_length) {
	// Brings a block to a multiple of 4: 5 bytes are followed by 3 more. The outer remainder turns
	// the 4 that a length of 8 would give into 0.
	const uint32_t extra = (4 - (p_length % 4)) % 4;
	for (uint32_t i = 0; i < extra; i++) {
		p_f->get_8();
	}
}

void _store_padding(FileAccess *p_f, uint32_t p_length) {
	// Must stay the same formula as in _skip_padding(), or whatever follows the block is read from
	// the wrong place.
	const uint32_t extra = (4 - (p_length % 4)) % 4;
	for (uint32_t i = 0; i < extra; i++) {
		p_f->store_8(0);
	}
}

// The writer's form of a counted string: byte count with the NUL, the bytes,
// the NUL; bit 31 of the count marks an inline name.
void _save_unicode_string(FileAccess *p_f, const String &p_string, bool p_bit_on_len = false) {
	const NarrowString utf8 = p_string.encode_utf8();
	// The count is in UTF-8 bytes, not characters: "abc" is stored as 4, its 3 bytes and the NUL.
	// An empty string is stored as 1 and the NUL alone.
	const uint32_t length = uint32_t(utf8.length()) + 1;
	p_f->store_32(p_bit_on_len ? (length | FLAG_BIT) : length);
	if (length > 1) {
		p_f->store_buffer(reinterpret_cast<const uint8_t *>(utf8.char_ptr()), length - 1);
	}
	p_f->store_8(0);
}

// Reads the elements of a pooled array of plain values: one block when the
// file's byte order is the machine's, else element by element.
template <class T, class ReadOne>
bool _read_pool(FileAccess *p_f, bool p_swap, uint32_t p_count, PoolVector<T> &r_array, ReadOne p_read_one) {
	if (r_array.resize(p_count) != OK) {
		return false;
	}
	typename PoolVector<T>::Write w = r_array.write();
	if (!p_swap) {
		// The product fits an int because callers pass the count through _fits() first, which caps
		// the block at MAX_BLOCK_BYTES.
		const int bytes = int(uint64_t(p_count) * sizeof(T));
		return p_f->get_buffer(reinterpret_cast<uint8_t *>(w.ptr()), bytes) == bytes;
	}
	// The reads here go through the file's byte swapping. A short file is not noticed in this
	// loop; poll() tests for the end of the file after each property value.
	for (uint32_t i = 0; i < p_count; i++) {
		w[i] = p_read_one();
	}
	return true;
}

} // namespace

// ResourceInteractiveLoaderBinary

uint64_t ResourceInteractiveLoaderBinary::_remaining() const {
	const uint64_t position = f->get_position();
	// A position at or past the end gives 0, where the plain subtraction would wrap to a huge
	// number.
	return position < file_length ? file_length - position : 0;
}

bool ResourceInteractiveLoaderBinary::_fits(uint64_t p_count, uint64_t p_element_size) const {
	// Tests a count from the file before memory is taken for it. Callers pass the fewest bytes an
	// element can take, so a false answer proves the count wrong, while a true one does not prove
	// it right. Counts have at most 32 bits and the sizes are small, so the products do not
	// overflow 64 bits. The second limit keeps later casts to int in range.
	return p_count * p_element_size <= _remaining() && p_count * p_element_size <= MAX_BLOCK_BYTES;
}

bool ResourceInteractiveLoaderBinary::_read_string_body(uint32_t p_length, String &r_string) {
	// A stored length of 0 has not even a NUL behind it and is accepted as the empty string.
	if (p_length == 0) {
		r_string = String();
		return true;
	}
	if (!_fits(p_length, 1)) {
		return false;
	}
	// The buffer is shared by all string reads of this loader and only grows, so most reads need
	// no allocation.
	if (str_buf.size() < int(p_length)) {
		str_buf.resize(p_length);
	}
	char *buf = str_buf.ptrw();
	if (f->get_buffer(reinterpret_cast<uint8_t *>(buf), int(p_length)) != int(p_length)) {
		return false;
	}
	// The text ends at the first NUL inside the counted bytes. Without one the string is corrupt,
	// and the search does not run past the count.
	const void *nul = memchr(buf, 0, p_length);
	if (!nul) {
		return false;
	}
	r_string = String();
	r_string.decode_utf8(buf, int(static_cast<const char *>(nul) - buf));
	return true;
}

bool ResourceInteractiveLoaderBinary::_read_counted_string(String &r_string) {
	return _read_string_body(f->get_32(), r_string);
}

bool ResourceInteractiveLoaderBinary::_read_string_reference(StringName &r_name) {
	const uint32_t word = f->get_32();
	// A word of 0x80000005 means 5 bytes of text follow, the NUL included. A word of 2 means the
	// third entry of the string table.
	if (word & FLAG_BIT) {
		String text;
		if (!_read_string_body(word & ~FLAG_BIT, text)) {
			return false;
		}
		r_name = text;
		return true;
	}
	if (word >= uint32_t(string_map.size())) {
		return false;
	}
	r_name = string_map[word];
	return true;
}

String ResourceInteractiveLoaderBinary::_absolute_path(const String &p_path) const {
	if (p_path.find("://") == -1 && p_path.is_rel_path()) {
		return _localize(res_path.get_base_dir().plus_file(p_path).collapse_path());
	}
	return p_path;
}

Error ResourceInteractiveLoaderBinary::_parse_object_reference(Variant &r_value) {
	const uint32_t kind = f->get_32();
	switch (kind) {
		// The callers here pass a new Variant, so an empty reference comes out as nil.
		case OBJECT_EMPTY: {
			// The value keeps what it held.
		} break;
		case OBJECT_EXTERNAL_RESOURCE: {
			String ext_type;
			String path;
			if (!_read_counted_string(ext_type) || !_read_counted_string(path)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			// The keys of remaps are full paths, so the path has to be made absolute before it is
			// looked up.
			path = _absolute_path(path);
			const Map<String, String>::Element *remapped = remaps.find(path);
			if (remapped) {
				path = remapped->get();
			}
			Ref<Resource> res = ResourceLoader::load(path, ext_type);
			// A missing dependency is a warning and a null value, not an error, so the rest of the
			// file still loads.
			if (res.is_null()) {
				_report_warning("parse_variant", "Couldn't load resource: " + path);
			}
			r_value = res;
		} break;
		case OBJECT_INTERNAL_RESOURCE: {
			const uint32_t index = f->get_32();
			const String path = res_path + "::" + String::from_int(index);
			Ref<Resource> res = ResourceLoader::load(path);
			if (res.is_null()) {
				_report_warning("parse_variant", "Couldn't load resource: " + path);
			}
			r_value = res;
		} break;
		case OBJECT_EXTERNAL_RESOURCE_INDEX: {
			const int32_t index = int32_t(f->get_32());
			// The word is taken as signed, so values from 0x80000000 up turn negative and are
			// caught by the first test. A bad index costs only this value: the reference has been
			// read in full, and parsing goes on behind it.
			if (index < 0 || index >= external_resources.size()) {
				_report_warning("parse_variant", "Broken external resource! (index out of size)");
				r_value = Variant();
				break;
			}
			const String ext_type = external_resources[index].type;
			const String path = _absolute_path(external_resources[index].path);
			Ref<Resource> res = ResourceLoader::load(path, ext_type);
			if (res.is_null()) {
				_report_warning("parse_variant", "Couldn't load resource: " + path);
			}
			r_value = res;
		} break;
		default: {
			_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
		}
	}
	return OK;
}

Error ResourceInteractiveLoaderBinary::_parse_image(Variant &r_value) {
	const uint32_t encoding = f->get_32();
	if (encoding == IMAGE_ENCODING_EMPTY) {
		r_value = Ref<Image>();
		return OK;
	}

	if (encoding == IMAGE_ENCODING_RAW) {
		const uint32_t width = f->get_32();
		const uint32_t height = f->get_32();
		const bool mipmaps = f->get_32() != 0;
		const uint32_t format = f->get_32();
		// The top byte is a version of the pixel format and only 0 is known. The format itself is
		// in the lower 24 bits.
		if (format >> 24) {
			report_error("parse_variant", _BINARY_FILE, __LINE__, "Format version for encoded binary image is too new.");
			return ERR_PARSE_ERROR;
		}
		const uint32_t length = f->get_32();
		// All header numbers are checked before the array is sized and before Image::create() gets
		// them, as they come straight from the file.
		if (!_fits(length, 1) || width > uint32_t(Image::MAX_WIDTH) || height > uint32_t(Image::MAX_HEIGHT) || (format & 0xFFFFFF) >= uint32_t(Image::FORMAT_MAX)) {
			_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
		}
		PoolVector<uint8_t> data;
		if (data.resize(length) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		{
			// The inner block ends the write access to the array before it is handed to the image.
			PoolVector<uint8_t>::Write w = data.write();
			if (f->get_buffer(w.ptr(), int(length)) != int(length)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
		}
		_skip_padding(f, length);

		Ref<Image> image = memnew(Image);
		image->create(int(width), int(height), mipmaps, Image::Format(format & 0xFFFFFF), data);
		r_value = image;
		return OK;
	}

	// Encoded pixels: decoded by the image class's unpacker when one is set.
	const uint32_t length = f->get_32();
	if (!_fits(length, 1)) {
		_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
	}
	PoolVector<uint8_t> data;
	if (data.resize(length) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	{
		PoolVector<uint8_t>::Write w = data.write();
		if (f->get_buffer(w.ptr(), int(length)) != int(length)) {
			_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
		}
	}
	_skip_padding(f, length);

	Ref<Image> image;
	// With no unpacker set for the encoding, the image stays null and the call still succeeds. The
	// data and its padding have been read by then, so the next property starts at the right place.
	if (encoding == IMAGE_ENCODING_LOSSLESS && Image::lossless_unpacker) {
		image = Image::lossless_unpacker(data);
	} else if (encoding == IMAGE_ENCODING_LOSSY && Image::lossy_unpacker) {
		image = Image::lossy_unpacker(data);
	}
	r_value = image;
	return OK;
}

// Reads one tagged value from the current position, calling itself for the contents of
// dictionaries and arrays. r_value is set only when a case completes; on an error the file
// position is of no use and the loader has to stop.
Error ResourceInteractiveLoaderBinary::parse_variant(Variant &r_value, int p_depth) {
	const uint32_t tag = f->get_32();
	// The end of the file shows only after a read beyond it, so the test follows the read of the
	// tag.
	if (f->eof_reached()) {
		_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
	}

	switch (tag) {
		case VARIANT_NIL: {
			r_value = Variant();
		} break;
		case VARIANT_BOOL: {
			r_value = f->get_32() != 0;
		} break;
		case VARIANT_INT: {
			// The cast to 32 signed bits comes first: 0xFFFFFFFF gives -1 and not 4294967295.
			r_value = int64_t(int32_t(f->get_32()));
		} break;
		case VARIANT_INT64: {
			r_value = int64_t(f->get_64());
		} break;
		case VARIANT_REAL: {
			r_value = double(f->get_real());
		} break;
		case VARIANT_DOUBLE: {
			r_value = f->get_double();
		} break;
		case VARIANT_STRING: {
			String text;
			if (!_read_counted_string(text)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			r_value = text;
		} break;
		case VARIANT_VECTOR2: {
			Vector2 v;
			v.x = f->get_real();
			v.y = f->get_real();
			r_value = v;
		} break;
		case VARIANT_RECT2: {
			Rect2 v;
			v.position.x = f->get_real();
			v.position.y = f->get_real();
			v.size.x = f->get_real();
			v.size.y = f->get_real();
			r_value = v;
		} break;
		case VARIANT_VECTOR3: {
			Vector3 v;
			v.x = f->get_real();
			v.y = f->get_real();
			v.z = f->get_real();
			r_value = v;
		} break;
		case VARIANT_PLANE: {
			Plane v;
			v.normal.x = f->get_real();
			v.normal.y = f->get_real();
			v.normal.z = f->get_real();
			v.d = f->get_real();
			r_value = v;
		} break;
		case VARIANT_QUAT: {
			Quat v;
			v.x = f->get_real();
			v.y = f->get_real();
			v.z = f->get_real();
			v.w = f->get_real();
			r_value = v;
		} break;
		case VARIANT_AABB: {
			AABB v;
			v.position.x = f->get_real();
			v.position.y = f->get_real();
			v.position.z = f->get_real();
			v.size.x = f->get_real();
			v.size.y = f->get_real();
			v.size.z = f->get_real();
			r_value = v;
		} break;
		case VARIANT_MATRIX32: {
			Transform2D v;
			for (int i = 0; i < 3; i++) {
				v.elements[i].x = f->get_real();
				v.elements[i].y = f->get_real();
			}
			r_value = v;
		} break;
		case VARIANT_MATRIX3: {
			Basis v;
			for (int i = 0; i < 3; i++) {
				v.elements[i].x = f->get_real();
				v.elements[i].y = f->get_real();
				v.elements[i].z = f->get_real();
			}
			r_value = v;
		} break;
		case VARIANT_TRANSFORM: {
			Transform v;
			for (int i = 0; i < 3; i++) {
				v.basis.elements[i].x = f->get_real();
				v.basis.elements[i].y = f->get_real();
				v.basis.elements[i].z = f->get_real();
			}
			v.origin.x = f->get_real();
			v.origin.y = f->get_real();
			v.origin.z = f->get_real();
			r_value = v;
		} break;
		case VARIANT_COLOR: {
			Color v;
			v.r = f->get_real();
			v.g = f->get_real();
			v.b = f->get_real();
			v.a = f->get_real();
			r_value = v;
		} break;
		case VARIANT_IMAGE: {
			return _parse_image(r_value);
		}
		case VARIANT_NODE_PATH: {
			const uint32_t name_count = f->get_16();
			const uint32_t word = f->get_16();
			// The second 16-bit word holds two things: bit 15 says whether the path is absolute,
			// the other 15 bits count the subnames. 0x8002 is an absolute path with two subnames.
			const bool absolute = word & 0x8000;
			uint32_t subname_count = word & 0x7FFF;
			if (ver_format < 3) {
				// Files of formats before 3 need one more than the stored number, or the last name
				// would be left in the stream and read as the next value.
				subname_count++;
			}
			// A name takes at least 4 bytes, its reference word, so false counts are stopped
			// before the vectors are sized.
			if (!_fits(uint64_t(name_count) + subname_count, 4)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			Vector<StringName> names;
			Vector<StringName> subnames;
			names.resize(name_count);
			subnames.resize(subname_count);
			for (uint32_t i = 0; i < name_count; i++) {
				if (!_read_string_reference(names.write[i])) {
					_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
				}
			}
			for (uint32_t i = 0; i < subname_count; i++) {
				if (!_read_string_reference(subnames.write[i])) {
					_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
				}
			}
			r_value = NodePath(names, subnames, absolute);
		} break;
		case VARIANT_RID: {
			r_value = int64_t(f->get_32());
		} break;
		case VARIANT_OBJECT: {
			return _parse_object_reference(r_value);
		}
		case VARIANT_DICTIONARY: {
			const uint32_t count = f->get_32() & ~FLAG_BIT;
			// The depth limit keeps a damaged file from using up the stack by nesting. An entry
			// needs at least 8 bytes, a tag for the key and one for the value.
			if (p_depth >= MAX_NESTING_DEPTH || !_fits(count, 8)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			Dictionary dict;
			for (uint32_t i = 0; i < count; i++) {
				Variant key;
				Error err = parse_variant(key, p_depth + 1);
				// An error inside a nested value ends the whole value, since the start of the next
				// element can no longer be found.
				_BFAIL_COND_V("parse_variant", err, ERR_FILE_CORRUPT);
				Variant value;
				err = parse_variant(value, p_depth + 1);
				_BFAIL_COND_V("parse_variant", err, ERR_FILE_CORRUPT);
				dict[key] = value;
			}
			r_value = dict;
		} break;
		case VARIANT_ARRAY: {
			const uint32_t count = f->get_32() & ~FLAG_BIT;
			if (p_depth >= MAX_NESTING_DEPTH || !_fits(count, 4)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			Array array;
			// The array gets its full size at once, which is bounded because each element needs at
			// least a 4-byte tag in the file.
			array.resize(count);
			for (uint32_t i = 0; i < count; i++) {
				Variant value;
				const Error err = parse_variant(value, p_depth + 1);
				_BFAIL_COND_V("parse_variant", err, ERR_FILE_CORRUPT);
				array[i] = value;
			}
			r_value = array;
		} break;
		case VARIANT_RAW_ARRAY: {
			const uint32_t length = f->get_32();
			if (!_fits(length, 1)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			PoolByteArray array;
			// Single bytes have no byte order, so swapping is off even for big-endian files, and
			// the element reader passed here is not called.
			if (!_read_pool(f, false, length, array, [] { return uint8_t(0); })) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			_skip_padding(f, length);
			r_value = array;
		} break;
		case VARIANT_INT_ARRAY: {
			const uint32_t count = f->get_32();
			PoolIntArray array;
			// The size test stands first, so _read_pool() does not run and allocate for a count
			// that the file cannot hold.
			if (!_fits(count, 4) || !_read_pool(f, big_endian, count, array, [this] { return int(int32_t(f->get_32())); })) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			r_value = array;
		} break;
		case VARIANT_REAL_ARRAY: {
			const uint32_t count = f->get_32();
			PoolRealArray array;
			if (!_fits(count, 4) || !_read_pool(f, big_endian, count, array, [this] { return f->get_real(); })) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			r_value = array;
		} break;
		case VARIANT_STRING_ARRAY: {
			const uint32_t count = f->get_32();
			if (!_fits(count, 4)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			PoolStringArray array;
			if (array.resize(count) != OK) {
				return ERR_OUT_OF_MEMORY;
			}
			PoolStringArray::Write w = array.write();
			for (uint32_t i = 0; i < count; i++) {
				if (!_read_counted_string(w[i])) {
					_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
				}
			}
			// Write access is ended before the array is stored in the value.
			w.release();
			r_value = array;
		} break;
		case VARIANT_VECTOR2_ARRAY: {
			const uint32_t count = f->get_32();
			PoolVector2Array array;
			auto read_one = [this] {
				Vector2 v;
				v.x = f->get_real();
				v.y = f->get_real();
				return v;
			};
			if (!_fits(count, 8) || !_read_pool(f, big_endian, count, array, read_one)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			r_value = array;
		} break;
		case VARIANT_VECTOR3_ARRAY: {
			const uint32_t count = f->get_32();
			PoolVector3Array array;
			auto read_one = [this] {
				Vector3 v;
				v.x = f->get_real();
				v.y = f->get_real();
				v.z = f->get_real();
				return v;
			};
			// 12 bytes are three reals of 32 bits; vectors of two take 8 and colors 16.
			if (!_fits(count, 12) || !_read_pool(f, big_endian, count, array, read_one)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			r_value = array;
		} break;
		case VARIANT_COLOR_ARRAY: {
			const uint32_t count = f->get_32();
			PoolColorArray array;
			auto read_one = [this] {
				Color v;
				v.r = f->get_real();
				v.g = f->get_real();
				v.b = f->get_real();
				v.a = f->get_real();
				return v;
			};
			if (!_fits(count, 16) || !_read_pool(f, big_endian, count, array, read_one)) {
				_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
			}
			r_value = array;
		} break;
		default: {
			_BFAIL_V("parse_variant", ERR_FILE_CORRUPT);
		}
	}
	return OK;
}

// Clearing the pointer lets the destructor call this again after poll() or a failed open() has
// closed the file.
void ResourceInteractiveLoaderBinary::_close_file() {
	if (f) {
		memdelete(f);
		f = nullptr;
	}
}

Error ResourceInteractiveLoaderBinary::poll() {
	// The error stays once set, so further calls after a failure or after the end do no work and
	// repeat it.
	if (error != OK) {
		return error;
	}

	// stage runs over the external resources first and then the internal ones. With 2 externals
	// and 3 internals, stages 0 and 1 load dependencies, 2 and 3 build nested resources and 4
	// builds the main one.
	int s = stage;
	if (s < external_resources.size()) {
		// Files saved with relative paths name their dependencies relative
		// to their own directory.
		String path = _absolute_path(external_resources[s].path);
		const Map<String, String>::Element *remapped = remaps.find(path);
		if (remapped) {
			path = remapped->get();
		}
		Ref<Resource> res = ResourceLoader::load(path, external_resources[s].type);
		if (res.is_valid()) {
			// Holding a reference keeps the dependency loaded until the properties that use it
			// have been read.
			resource_cache.push_back(res);
			stage++;
		} else if (ResourceLoader::get_abort_on_missing_resources()) {
			error = ERR_FILE_MISSING_DEPENDENCIES;
			report_error("poll", _BINARY_FILE, __LINE__, "Method failed. Returning: error");
		} else {
			// Without the abort setting a missing dependency is passed over. Values that refer to
			// it try the load again and become null with a warning.
			stage++;
		}
		return error;
	}

	s -= external_resources.size();
	if (s >= internal_resources.size()) {
		error = ERR_BUG;
		report_error("poll", _BINARY_FILE, __LINE__, "Condition \"s >= internal_resources.size()\" is true. Returned: error");
		return error;
	}

	// The main resource is the last internal one, as the saver appends a resource after those it
	// holds.
	const bool main = s == internal_resources.size() - 1;
	String path;
	int subindex = 0;
	if (main) {
		// If another resource already has this path in the cache, the new one is left without a
		// path and does not displace it.
		if (!ResourceCache::has(res_path)) {
			path = res_path;
		}
	} else {
		path = internal_resources[s].path;
		if (path.begins_with("local://")) {
			const String id = path.replace_first("local://", "");
			subindex = id.to_int();
			path = res_path + "::" + id;
		}
		// A nested resource already in the cache is used as it is. Its data in the file is not
		// read again, and references find the cached one by path.
		if (ResourceCache::has(path)) {
			stage++;
			error = OK;
			return error;
		}
	}

	// Each resource is found by its offset, since a skipped one or the end of the tables leaves
	// the file somewhere else.
	f->seek(internal_resources[s].offset);
	String resource_type;
	if (!_read_counted_string(resource_type)) {
		error = ERR_FILE_CORRUPT;
		_BFAIL_V("poll", ERR_FILE_CORRUPT);
	}

	Object *obj = ClassDB::instance(resource_type);
	if (!obj) {
		error = ERR_FILE_CORRUPT;
		_BFAIL_V("poll", ERR_FILE_CORRUPT);
	}
	Resource *created = object_cast<Resource>(obj);
	if (!created) {
		error = ERR_FILE_CORRUPT;
		// The object is not yet held by a reference, so it must be freed by hand. From the Ref
		// below on, leaving early frees the resource.
		memdelete(obj);
		_BFAIL_V("poll", ERR_FILE_CORRUPT);
	}

	Ref<Resource> res(created);
	// The path is set before the properties are read, so the resource has its identity by the time
	// its setters run.
	res->set_path(path);
	res->set_subindex(subindex);

	const uint32_t property_count = f->get_32();
	// A property takes at least 8 bytes, a name reference and a tag.
	if (f->eof_reached() || !_fits(property_count, 8)) {
		error = ERR_FILE_CORRUPT;
		_BFAIL_V("poll", ERR_FILE_CORRUPT);
	}
	for (uint32_t i = 0; i < property_count; i++) {
		StringName name;
		if (!_read_string_reference(name) || name == StringName()) {
			error = ERR_FILE_CORRUPT;
			_BFAIL_V("poll", ERR_FILE_CORRUPT);
		}
		Variant value;
		error = parse_variant(value);
		if (error != OK) {
			return error;
		}
		// A value cut short by the end of the file is not trusted.
		if (f->eof_reached()) {
			error = ERR_FILE_CORRUPT;
			_BFAIL_V("poll", ERR_FILE_CORRUPT);
		}
		res->set(name, value);
	}

	stage++;
	resource_cache.push_back(res);

	if (main) {
		// The file is no longer needed once the main resource is complete, so it does not stay
		// open for as long as the loader lives.
		_close_file();
		resource = res;
		resource->mark_translation_remapped(translation_remapped);
		// This call still returns OK; the next one returns ERR_FILE_EOF. Callers loop while the
		// result is OK and take ERR_FILE_EOF as success.
		error = ERR_FILE_EOF;
	} else {
		error = OK;
	}
	return OK;
}

// Takes over the file: from here on the loader deletes it, also when opening fails. There is no
// return value; the outcome is in error, which poll() repeats to its caller.
void ResourceInteractiveLoaderBinary::open(FileAccess *p_f) {
	error = OK;
	f = p_f;

	uint8_t header[4] = {};
	f->get_buffer(header, 4);
	if (memcmp(header, "RSCC", 4) == 0) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		error = fac->open_after_magic(f);
		if (error != OK) {
			// The wrapper owns the inner file only after a successful open_after_magic(), so on
			// failure both are deleted separately.
			memdelete(fac);
			_close_file();
			report_error("open", _BINARY_FILE, __LINE__, "Method failed.");
			return;
		}
		f = fac;
	} else if (memcmp(header, "RSRC", 4) != 0) {
		error = ERR_FILE_UNRECOGNIZED;
		_close_file();
		report_error("open", _BINARY_FILE, __LINE__, "Method failed.");
		return;
	}

	// Taken after the wrapper is in place, so for compressed files the limit is the length of the
	// unpacked data, as the positions are.
	file_length = f->get_len();
	// The flag is read before swapping is set and tested only against 0, so its own byte order
	// does not matter. The words read after it depend on the setting.
	big_endian = f->get_32() != 0;
	f->get_32(); // The real64 flag: every real is read as 32 bits.
	f->set_endian_swap(big_endian);

	const uint32_t ver_major = f->get_32();
	f->get_32(); // Minor version of the writer.
	ver_format = f->get_32();

	if (ver_format > FORMAT_VERSION || ver_major > ENGINE_VERSION_MAJOR) {
		_close_file();
		error = ERR_FILE_UNRECOGNIZED;
		report_error("open", _BINARY_FILE, __LINE__, "Method failed.");
		return;
	}

	// From here intact gathers the result of each step, and once it is false the later loops and
	// counts are skipped. One test at the end then deals with all failures.
	bool intact = _read_counted_string(type);
	importmd_ofs = f->get_64();
	for (int i = 0; i < 14; i++) {
		f->get_32();
	}

	const uint32_t string_count = f->get_32();
	intact = intact && _fits(string_count, 4);
	for (uint32_t i = 0; intact && i < string_count; i++) {
		String text;
		intact = _read_counted_string(text);
		string_map.push_back(text);
	}

	const uint32_t external_count = intact ? f->get_32() : 0;
	intact = intact && _fits(external_count, 8);
	for (uint32_t i = 0; intact && i < external_count; i++) {
		ExternalResource external;
		intact = _read_counted_string(external.type) && _read_counted_string(external.path);
		external_resources.push_back(external);
	}

	const uint32_t internal_count = intact ? f->get_32() : 0;
	// An entry takes at least 12 bytes: the length word of its path and a 64-bit offset.
	intact = intact && _fits(internal_count, 12);
	for (uint32_t i = 0; intact && i < internal_count; i++) {
		InternalResource internal;
		intact = _read_counted_string(internal.path);
		internal.offset = f->get_64();
		internal_resources.push_back(internal);
	}

	// A file without internal resources is refused too, since poll() takes the last one as the
	// main resource.
	if (!intact || f->eof_reached() || internal_resources.empty()) {
		error = ERR_FILE_CORRUPT;
		_close_file();
		report_error("open", _BINARY_FILE, __LINE__, "Method failed.");
	}
}

// Reads the header only as far as the type of the main resource and skips the tables, so asking
// for a type is cheap. Like open() it takes over the file; after a success the file stays open
// until the loader is destroyed.
String ResourceInteractiveLoaderBinary::recognize(FileAccess *p_f) {
	error = OK;
	f = p_f;

	uint8_t header[4] = {};
	f->get_buffer(header, 4);
	if (memcmp(header, "RSCC", 4) == 0) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		error = fac->open_after_magic(f);
		if (error != OK) {
			memdelete(fac);
			_close_file();
			return "";
		}
		f = fac;
	} else if (memcmp(header, "RSRC", 4) != 0) {
		error = ERR_FILE_UNRECOGNIZED;
		_close_file();
		return "";
	}

	file_length = f->get_len();
	big_endian = f->get_32() != 0;
	f->get_32();
	f->set_endian_swap(big_endian);
	const uint32_t ver_major = f->get_32();
	f->get_32();
	const uint32_t ver_fmt = f->get_32();
	if (ver_fmt > FORMAT_VERSION || ver_major > ENGINE_VERSION_MAJOR) {
		_close_file();
		return "";
	}

	String main_type;
	if (!_read_counted_string(main_type)) {
		return "";
	}
	return main_type;
}

void ResourceInteractiveLoaderBinary::get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types) {
	open(p_f);
	if (error != OK) {
		return;
	}
	for (int i = 0; i < external_resources.size(); i++) {
		String dependency = external_resources[i].path;
		if (p_add_types && !external_resources[i].type.empty()) {
			dependency += "::" + external_resources[i].type;
		}
		p_dependencies->push_back(dependency);
	}
}

ResourceInteractiveLoaderBinary::~ResourceInteractiveLoaderBinary() {
	_close_file();
}

// ResourceFormatLoaderBinary

Ref<ResourceInteractiveLoader> ResourceFormatLoaderBinary::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}

	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		report_error("load_interactive", _BINARY_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: Ref<ResourceInteractiveLoader>()");
		return Ref<ResourceInteractiveLoader>();
	}

	Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
	// The bytes come from p_path, but the resource is known by the original path when one is
	// given. Cache entries and relative dependencies then go by that path.
	loader->local_path = _localize(p_original_path.empty() ? p_path : p_original_path);
	loader->res_path = loader->local_path;
	// A failed open is not reported by the return value here: the loader is returned with its
	// error set, and the first poll() gives it.
	loader->open(f);
	return loader;
}

namespace {

// The extensions of the class database's resource classes, sorted and in
// lower case; with a type, only those of classes related to it.
void _binary_extensions(const String &p_type, List<String> *p_extensions) {
	List<String> extensions;
	ClassDB::get_resource_base_extensions(&extensions);
	Vector<String> picked;
	for (const List<String>::Element *e = extensions.front(); e; e = e->next()) {
		if (!p_type.empty()) {
			const StringName owner = ClassDB::get_resource_base_extension_class(e->get());
			// The relation counts both ways: asking for a base class also lists the extensions of
			// classes derived from it, and asking for a derived class lists those of its bases.
			if (!ClassDB::is_parent_class(owner, p_type) && !ClassDB::is_parent_class(p_type, owner)) {
				continue;
			}
		}
		picked.push_back(e->get());
	}
	picked.sort();
	for (int i = 0; i < picked.size(); i++) {
		p_extensions->push_back(picked[i].to_lower());
	}
}

} // namespace

void ResourceFormatLoaderBinary::get_recognized_extensions(List<String> *p_extensions) const {
	ERR_FAIL_NULL(p_extensions);
	_binary_extensions("", p_extensions);
}

void ResourceFormatLoaderBinary::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	ERR_FAIL_NULL(p_extensions);
	_binary_extensions(p_type, p_extensions);
}

String ResourceFormatLoaderBinary::get_resource_type(const String &p_path) const {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return "";
	}
	Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
	loader->local_path = _localize(p_path);
	loader->res_path = loader->local_path;
	// recognize() takes over the file, and the loader closes it when the last reference goes at
	// the end of this method.
	return loader->recognize(f);
}

void ResourceFormatLoaderBinary::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	ERR_FAIL_NULL(p_dependencies);
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		report_error("get_dependencies", _BINARY_FILE, __LINE__, "Condition \"!f\" is true.");
		return;
	}
	Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
	loader->local_path = _localize(p_path);
	loader->res_path = loader->local_path;
	loader->get_dependencies(f, p_dependencies, p_add_types);
}

namespace {

// Copies one counted string through the text form, as the writer stores it;
// false when the input string is corrupt.
bool _copy_counted_string(FileAccess *p_from, FileAccess *p_to, Vector<char> &r_buffer, String *r_text = nullptr) {
	const uint32_t length = p_from->get_32();
	String text;
	if (length > 0) {
		const uint64_t position = p_from->get_position();
		const uint64_t total = p_from->get_len();
		if (position > total || length > total - position || length > MAX_BLOCK_BYTES) {
			return false;
		}
		if (r_buffer.size() < int(length)) {
			r_buffer.resize(length);
		}
		char *buf = r_buffer.ptrw();
		if (p_from->get_buffer(reinterpret_cast<uint8_t *>(buf), int(length)) != int(length)) {
			return false;
		}
		const void *nul = memchr(buf, 0, length);
		if (!nul) {
			return false;
		}
		text.decode_utf8(buf, int(static_cast<const char *>(nul) - buf));
	}
	// The string is written anew and can change its size. A stored length of 0 takes 4 bytes in
	// the source but 5 in the copy, a count of 1 and the NUL, so offsets can move even if no path
	// was renamed.
	_save_unicode_string(p_to, text);
	if (r_text) {
		*r_text = text;
	}
	return true;
}

bool _read_counted_string_from(FileAccess *p_from, Vector<char> &r_buffer, String &r_text) {
	const uint32_t length = p_from->get_32();
	// The same rules as the loader's _read_string_body(), for use without a loader. The text is
	// cleared first, so a failure leaves it empty.
	r_text = String();
	if (length == 0) {
		return true;
	}
	const uint64_t position = p_from->get_position();
	const uint64_t total = p_from->get_len();
	if (position > total || length > total - position || length > MAX_BLOCK_BYTES) {
		return false;
	}
	if (r_buffer.size() < int(length)) {
		r_buffer.resize(length);
	}
	char *buf = r_buffer.ptrw();
	if (p_from->get_buffer(reinterpret_cast<uint8_t *>(buf), int(length)) != int(length)) {
		return false;
	}
	const void *nul = memchr(buf, 0, length);
	if (!nul) {
		return false;
	}
	r_text.decode_utf8(buf, int(static_cast<const char *>(nul) - buf));
	return true;
}

bool _has_room(FileAccess *p_f, uint64_t p_count, uint64_t p_element_size) {
	const uint64_t position = p_f->get_position();
	const uint64_t total = p_f->get_len();
	// Like the loader's _fits() but without the block limit, since these counts only drive loops
	// and size no buffer.
	return position <= total && p_count * p_element_size <= total - position;
}

} // namespace

Error ResourceFormatLoaderBinary::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	_BFAIL_COND_V("rename_dependencies", !f, ERR_CANT_OPEN);

	// The new content is written to a file beside the original, which is replaced only after the
	// copy is complete.
	const String depren_path = p_path + ".depren";
	const String base_dir = p_path.get_base_dir();
	FileAccess *fw = nullptr;

	uint8_t header[4] = {};
	f->get_buffer(header, 4);
	if (memcmp(header, "RSCC", 4) == 0) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		const Error err = fac->open_after_magic(f);
		if (err != OK) {
			// As in open(), a wrapper that failed to open has not taken the inner file, so both
			// are deleted.
			memdelete(fac);
			memdelete(f);
			report_error("rename_dependencies", _BINARY_FILE, __LINE__, "Method failed. Returning: err");
			return err;
		}
		f = fac;

		FileAccessCompressed *facw = memnew(FileAccessCompressed);
		facw->configure("RSCC", Compression::MODE_ZSTD);
		if (facw->_open(depren_path, FileAccess::WRITE) != OK) {
			memdelete(fac);
			memdelete(facw);
			report_error("rename_dependencies", _BINARY_FILE, __LINE__, "Condition \"err\" is true. Returned: ERR_FILE_CORRUPT");
			return ERR_FILE_CORRUPT;
		}
		fw = facw;
	} else if (memcmp(header, "RSRC", 4) != 0) {
		memdelete(f);
		_BFAIL_V("rename_dependencies", ERR_FILE_UNRECOGNIZED);
	} else {
		fw = FileAccess::open(depren_path, FileAccess::WRITE);
		if (!fw) {
			memdelete(f);
			report_error("rename_dependencies", _BINARY_FILE, __LINE__, "Condition \"!fw\" is true. Returned: ERR_CANT_CREATE");
			return ERR_CANT_CREATE;
		}
		fw->store_buffer(reinterpret_cast<const uint8_t *>("RSRC"), 4);
	}

	const uint32_t big_endian = f->get_32();
	f->set_endian_swap(big_endian != 0);
	// The flag is read and written before either side swaps, so its bytes pass unchanged. The
	// words after it are swapped on both sides and keep the order of the source.
	fw->store_32(big_endian);
	fw->set_endian_swap(big_endian != 0);
	fw->store_32(f->get_32()); // The real64 flag.

	const uint32_t ver_major = f->get_32();
	const uint32_t ver_minor = f->get_32();
	const uint32_t ver_format = f->get_32();

	if (ver_format == 0) {
		// Both files are closed before the unfinished copy is removed and the original is opened
		// again.
		memdelete(f);
		memdelete(fw);
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		if (da) {
			da->remove(depren_path);
			memdelete(da);
		}
		report_error("rename_dependencies", _BINARY_FILE, __LINE__, "This file is old, so it can't refactor dependencies, opening and resaving '" + p_path + "'.", ERROR_KIND_WARNING);

		Error err;
		f = FileAccess::open(p_path, FileAccess::READ, &err);
		_BFAIL_COND_V("rename_dependencies", err != OK, ERR_FILE_CANT_OPEN);

		Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
		loader->local_path = _localize(p_path);
		loader->res_path = loader->local_path;
		// The loader applies the renames while it resolves dependencies, and saving the loaded
		// resource then writes the new paths.
		loader->remaps = p_map;
		loader->open(f);
		err = loader->poll();
		while (err == OK) {
			err = loader->poll();
		}
		// ERR_FILE_EOF is how the loader reports that the main resource is complete; a loop that
		// ended with another code has failed.
		_BFAIL_COND_V("rename_dependencies", err != ERR_FILE_EOF, ERR_FILE_CORRUPT);
		Ref<Resource> res = loader->get_resource();
		_BFAIL_COND_V("rename_dependencies", !res.is_valid(), ERR_FILE_CORRUPT);
		if (!ResourceFormatSaverBinary::singleton) {
			return ERR_UNAVAILABLE;
		}
		return ResourceFormatSaverBinary::singleton->save(p_path, res);
	}

	if (ver_format > FORMAT_VERSION || ver_major > ENGINE_VERSION_MAJOR) {
		memdelete(f);
		memdelete(fw);
		_BFAIL_V("rename_dependencies", ERR_FILE_UNRECOGNIZED);
	}

	fw->store_32(ver_major);
	fw->store_32(ver_minor);
	fw->store_32(ver_format);

	Vector<char> buffer;
	bool intact = _copy_counted_string(f, fw, buffer);
	// The place of the metadata offset is kept, because its new value is known only after the
	// external table has been rewritten.
	const uint64_t md_at = fw->get_position();
	const uint64_t importmd_ofs = f->get_64();
	fw->store_64(0);
	for (int i = 0; i < 14; i++) {
		f->get_32();
		fw->store_32(0);
	}

	const uint32_t string_count = intact ? f->get_32() : 0;
	intact = intact && _has_room(f, string_count, 4);
	fw->store_32(intact ? string_count : 0);
	for (uint32_t i = 0; intact && i < string_count; i++) {
		intact = _copy_counted_string(f, fw, buffer);
	}

	const uint32_t external_count = intact ? f->get_32() : 0;
	intact = intact && _has_room(f, external_count, 8);
	fw->store_32(intact ? external_count : 0);
	for (uint32_t i = 0; intact && i < external_count; i++) {
		String ext_type;
		String path;
		intact = _read_counted_string_from(f, buffer, ext_type) && _read_counted_string_from(f, buffer, path);
		if (!intact) {
			break;
		}
		const bool relative = !path.begins_with("res://");
		if (relative) {
			path = base_dir.plus_file(path).collapse_path();
		}
		const Map<String, String>::Element *renamed = p_map.find(path);
		if (renamed) {
			path = renamed->get();
		}
		if (relative) {
			path = base_dir.relative_path_to_file(path);
		}
		_save_unicode_string(fw, ext_type);
		_save_unicode_string(fw, path);
	}

	// Every later byte moves by what the rewritten tables grew or shrank.
	const int64_t size_diff = intact ? int64_t(fw->get_position()) - int64_t(f->get_position()) : 0;

	const uint32_t internal_count = intact ? f->get_32() : 0;
	intact = intact && _has_room(f, internal_count, 12);
	if (intact) {
		fw->store_32(internal_count);
	}
	for (uint32_t i = 0; intact && i < internal_count; i++) {
		intact = _copy_counted_string(f, fw, buffer);
		// If the tables before this point grew by 6 bytes, a resource that was at offset 500 is
		// now at 506. size_diff is negative when they shrank.
		fw->store_64(uint64_t(int64_t(f->get_64()) + size_diff));
	}

	// The original has not been touched at this point, so removing the copy restores the state
	// before the call.
	if (!intact) {
		memdelete(f);
		memdelete(fw);
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		if (da) {
			da->remove(depren_path);
			memdelete(da);
		}
		_BFAIL_V("rename_dependencies", ERR_FILE_CORRUPT);
	}

	// The rest is copied byte for byte. The first read stands before the loop because
	// eof_reached() turns true only after a read beyond the end, and that last byte must not be
	// stored.
	uint8_t b = f->get_8();
	while (!f->eof_reached()) {
		fw->store_8(b);
		b = f->get_8();
	}

	const bool all_ok = fw->get_error() == OK;
	fw->seek(md_at);
	// An offset of 0 means that there is no metadata and must stay 0, not become size_diff.
	fw->store_64(importmd_ofs ? uint64_t(int64_t(importmd_ofs) + size_diff) : 0);
	// Both files have to be closed before the swap: the copy must be complete on disk, and Windows
	// may refuse to remove or rename an open file.
	memdelete(f);
	memdelete(fw);

	if (!all_ok) {
		return ERR_CANT_CREATE;
	}

	DirAccess *da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	if (da) {
		da->remove(p_path);
		da->rename(depren_path, p_path);
		memdelete(da);
	}
	return OK;
}

// BinaryResourceSaveState

int BinaryResourceSaveState::get_string_index(const String &p_string) {
	const StringName name = p_string;
	const Map<StringName, int>::Element *e = string_map.find(name);
	if (e) {
		return e->get();
	}
	// The index is the position in strings, which save() writes out in that order. New names must
	// therefore be added before the string table is written.
	const int index = strings.size();
	string_map[name] = index;
	strings.push_back(name);
	return index;
}

// Walks the values that can hold resources and fills the tables that save() writes. A resource is
// appended after those found in its properties: if A holds B and B holds C, the order is C, B, A.
// The loader depends on this, as it builds them in file order.
void BinaryResourceSaveState::_find_resources(const Variant &p_variant, bool p_main, int p_depth) {
	if (p_depth > ResourceInteractiveLoaderBinary::MAX_NESTING_DEPTH) {
		report_error("_find_resources", _BINARY_FILE, __LINE__, "Values are nested too deeply to be saved.");
		return;
	}

	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			Ref<Resource> res = p_variant;
			if (res.is_null() || external_resources.has(res)) {
				return;
			}
			// A path without "::" means the resource has a file of its own, so only a reference is
			// saved. The main resource is exempt, or it would be saved as a reference to itself,
			// and bundling turns the rule off.
			if (!p_main && !bundle_resources && !res->get_path().empty() && res->get_path().find("::") == -1) {
				if (res->get_path() == path) {
					report_error("_find_resources", _BINARY_FILE, __LINE__, "Circular reference to resource being saved found: '" + local_path + "' will be null next time it's loaded.");
					return;
				}
				const int index = external_resources.size();
				// The index is the number of externals found before, so the indices run from 0
				// without gaps and can serve as table positions.
				external_resources[res] = index;
				return;
			}
			// A resource being walked that is reached again through its own
			// properties is saved once, where the walk started.
			if (resource_set.has(res) || walking.has(res)) {
				return;
			}
			walking.insert(res);

			List<PropertyInfo> properties;
			res->get_property_list(&properties);
			for (const List<PropertyInfo>::Element *e = properties.front(); e; e = e->next()) {
				const PropertyInfo &property = e->get();
				if (!(property.usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				const Variant value = res->get(property.name);
				if (property.usage & USAGE_NOT_PERSISTENT) {
					Ref<Resource> held = value;
					if (held.is_valid()) {
						NonPersistentKey key;
						key.base = res;
						key.property = property.name;
						// write_variant() refers to the object that was listed for saving, so the
						// object fetched here is kept under its owner and property name.
						non_persistent_map[key] = held;
						if (!resource_set.has(held)) {
							resource_set.insert(held);
							saved_resources.push_back(held);
						}
					}
				} else {
					_find_resources(value, false, p_depth + 1);
				}
			}

			walking.erase(res);
			// The resource is marked as saved only after its properties have been walked, together
			// with its place in the list.
			resource_set.insert(res);
			saved_resources.push_back(res);
		} break;
		case Variant::ARRAY: {
			const Array array = p_variant;
			for (int i = 0; i < array.size(); i++) {
				_find_resources(array[i], false, p_depth + 1);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary dict = p_variant;
			for (const Variant *key = dict.next(); key; key = dict.next(key)) {
				_find_resources(*key, false, p_depth + 1);
				_find_resources(dict.get(*key, Variant()), false, p_depth + 1);
			}
		} break;
		case Variant::NODE_PATH: {
			const NodePath node_path = p_variant;
			for (int i = 0; i < node_path.get_name_count(); i++) {
				// Names are entered in the string table now, so write_variant() can store them as
				// indices.
				get_string_index(node_path.get_name(i));
			}
			for (int i = 0; i < node_path.get_subname_count(); i++) {
				get_string_index(node_path.get_subname(i));
			}
		} break;
		default: {
		}
	}
}

void BinaryResourceSaveState::write_variant(FileAccess *p_f, const Variant &p_property, Set<Ref<Resource>> &p_resource_set, Map<Ref<Resource>, int> &p_external_resources, Map<StringName, int> &p_string_map, int p_depth) {
	if (p_depth > ResourceInteractiveLoaderBinary::MAX_NESTING_DEPTH) {
		// Deeper values could not be read back: they are stored as nil.
		report_error("write_variant", _BINARY_FILE, __LINE__, "Values are nested too deeply to be saved.");
		p_f->store_32(VARIANT_NIL);
		return;
	}

	switch (p_property.get_type()) {
		case Variant::NIL: {
			p_f->store_32(VARIANT_NIL);
		} break;
		case Variant::BOOL: {
			p_f->store_32(VARIANT_BOOL);
			p_f->store_32(bool(p_property) ? 1 : 0);
		} break;
		case Variant::INT: {
			const int64_t value = p_property;
			// The narrow form is used when the value fits: 5 takes a tag and 4 bytes, while
			// 3000000000 exceeds INT32_MAX and takes 8 bytes.
			if (value >= INT32_MIN && value <= INT32_MAX) {
				p_f->store_32(VARIANT_INT);
				p_f->store_32(uint32_t(int32_t(value)));
			} else {
				p_f->store_32(VARIANT_INT64);
				p_f->store_64(uint64_t(value));
			}
		} break;
		case Variant::REAL: {
			const double value = p_property;
			const float narrowed = float(value);
			// A real is stored in 32 bits only if that loses nothing: 0.5 is, 0.1 needs the double
			// form. NaN is not equal to itself, so it goes the double way too.
			if (double(narrowed) == value) {
				p_f->store_32(VARIANT_REAL);
				p_f->store_real(narrowed);
			} else {
				p_f->store_32(VARIANT_DOUBLE);
				p_f->store_double(value);
			}
		} break;
		case Variant::STRING: {
			p_f->store_32(VARIANT_STRING);
			_save_unicode_string(p_f, p_property);
		} break;
		case Variant::VECTOR2: {
			p_f->store_32(VARIANT_VECTOR2);
			const Vector2 v = p_property;
			p_f->store_real(v.x);
			p_f->store_real(v.y);
		} break;
		case Variant::RECT2: {
			p_f->store_32(VARIANT_RECT2);
			const Rect2 v = p_property;
			p_f->store_real(v.position.x);
			p_f->store_real(v.position.y);
			p_f->store_real(v.size.x);
			p_f->store_real(v.size.y);
		} break;
		case Variant::VECTOR3: {
			p_f->store_32(VARIANT_VECTOR3);
			const Vector3 v = p_property;
			p_f->store_real(v.x);
			p_f->store_real(v.y);
			p_f->store_real(v.z);
		} break;
		case Variant::PLANE: {
			p_f->store_32(VARIANT_PLANE);
			const Plane v = p_property;
			p_f->store_real(v.normal.x);
			p_f->store_real(v.normal.y);
			p_f->store_real(v.normal.z);
			p_f->store_real(v.d);
		} break;
		case Variant::QUAT: {
			p_f->store_32(VARIANT_QUAT);
			const Quat v = p_property;
			p_f->store_real(v.x);
			p_f->store_real(v.y);
			p_f->store_real(v.z);
			p_f->store_real(v.w);
		} break;
		case Variant::_AABB: {
			p_f->store_32(VARIANT_AABB);
			const AABB v = p_property;
			p_f->store_real(v.position.x);
			p_f->store_real(v.position.y);
			p_f->store_real(v.position.z);
			p_f->store_real(v.size.x);
			p_f->store_real(v.size.y);
			p_f->store_real(v.size.z);
		} break;
		case Variant::TRANSFORM2D: {
			p_f->store_32(VARIANT_MATRIX32);
			const Transform2D v = p_property;
			for (int i = 0; i < 3; i++) {
				p_f->store_real(v.elements[i].x);
				p_f->store_real(v.elements[i].y);
			}
		} break;
		case Variant::BASIS: {
			p_f->store_32(VARIANT_MATRIX3);
			const Basis v = p_property;
			for (int i = 0; i < 3; i++) {
				p_f->store_real(v.elements[i].x);
				p_f->store_real(v.elements[i].y);
				p_f->store_real(v.elements[i].z);
			}
		} break;
		case Variant::TRANSFORM: {
			p_f->store_32(VARIANT_TRANSFORM);
			const Transform v = p_property;
			for (int i = 0; i < 3; i++) {
				p_f->store_real(v.basis.elements[i].x);
				p_f->store_real(v.basis.elements[i].y);
				p_f->store_real(v.basis.elements[i].z);
			}
			p_f->store_real(v.origin.x);
			p_f->store_real(v.origin.y);
			p_f->store_real(v.origin.z);
		} break;
		case Variant::COLOR: {
			p_f->store_32(VARIANT_COLOR);
			const Color v = p_property;
			p_f->store_real(v.r);
			p_f->store_real(v.g);
			p_f->store_real(v.b);
			p_f->store_real(v.a);
		} break;
		case Variant::NODE_PATH: {
			p_f->store_32(VARIANT_NODE_PATH);
			const NodePath node_path = p_property;
			p_f->store_16(uint16_t(node_path.get_name_count()));
			uint16_t word = uint16_t(node_path.get_subname_count());
			if (node_path.is_absolute()) {
				// Bit 15 shares the word with the subname count, as the reader expects.
				word |= 0x8000;
			}
			p_f->store_16(word);
			for (int i = 0; i < node_path.get_name_count() + node_path.get_subname_count(); i++) {
				// One loop covers both lists: with 2 names and 1 subname, i = 2 gives subname 0.
				// The reader expects the names first.
				const StringName name = i < node_path.get_name_count() ? node_path.get_name(i) : node_path.get_subname(i - node_path.get_name_count());
				const Map<StringName, int>::Element *e = p_string_map.find(name);
				if (e) {
					p_f->store_32(uint32_t(e->get()));
				} else {
					// A name missing from the table is stored in place, with the top bit on its
					// length so that the reader does not take it for an index.
					_save_unicode_string(p_f, name, true);
				}
			}
		} break;
		case Variant::_RID: {
			p_f->store_32(VARIANT_RID);
			report_error("write_variant", _BINARY_FILE, __LINE__, "Can't save RIDs.", ERROR_KIND_WARNING);
			const RID rid = p_property;
			// The reader turns this id into a plain integer, not back into a RID.
			p_f->store_32(rid.get_id());
		} break;
		case Variant::OBJECT: {
			p_f->store_32(VARIANT_OBJECT);
			Ref<Resource> res = p_property;
			if (res.is_null()) {
				p_f->store_32(OBJECT_EMPTY);
				return;
			}
			if (!res->get_path().empty() && res->get_path().find("::") == -1) {
				const Map<Ref<Resource>, int>::Element *e = p_external_resources.find(res);
				// The table from the walk decides: a resource listed there is written as its
				// index, and the path stands only once in the file.
				if (e) {
					p_f->store_32(OBJECT_EXTERNAL_RESOURCE_INDEX);
					p_f->store_32(uint32_t(e->get()));
					return;
				}
				if (p_resource_set.has(res) && res->get_path() != path) {
					// A resource with a file of its own bundled into this
					// one: the reader names it after that path, so the
					// reference goes by path and finds it in the cache.
					p_f->store_32(OBJECT_EXTERNAL_RESOURCE);
					_save_unicode_string(p_f, res->class_name_for_saving());
					_save_unicode_string(p_f, res->get_path());
					return;
				}
				// A resource referring back to the file being saved reads as
				// null, as its report said.
				p_f->store_32(OBJECT_EMPTY);
				return;
			}
			// The walk did not list this resource, so the file has no body for it, and a reference
			// by id would point to nothing.
			if (!p_resource_set.has(res)) {
				p_f->store_32(OBJECT_EMPTY);
				report_error("write_variant", _BINARY_FILE, __LINE__, "Method failed.");
				return;
			}
			p_f->store_32(OBJECT_INTERNAL_RESOURCE);
			// The id was given by save() while it wrote the internal table, so values must not be
			// written before that.
			p_f->store_32(uint32_t(res->get_subindex()));
		} break;
		case Variant::DICTIONARY: {
			p_f->store_32(VARIANT_DICTIONARY);
			const Dictionary dict = p_property;
			p_f->store_32(uint32_t(dict.size()));
			for (const Variant *key = dict.next(); key; key = dict.next(key)) {
				// Key and value are two full values in a row, as the reader takes them.
				write_variant(p_f, *key, p_resource_set, p_external_resources, p_string_map, p_depth + 1);
				write_variant(p_f, dict.get(*key, Variant()), p_resource_set, p_external_resources, p_string_map, p_depth + 1);
			}
		} break;
		case Variant::ARRAY: {
			p_f->store_32(VARIANT_ARRAY);
			const Array array = p_property;
			p_f->store_32(uint32_t(array.size()));
			for (int i = 0; i < array.size(); i++) {
				write_variant(p_f, array[i], p_resource_set, p_external_resources, p_string_map, p_depth + 1);
			}
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			p_f->store_32(VARIANT_RAW_ARRAY);
			const PoolByteArray array = p_property;
			const uint32_t length = uint32_t(array.size());
			p_f->store_32(length);
			PoolByteArray::Read r = array.read();
			p_f->store_buffer(r.ptr(), int(length));
			// The length word holds the true size, and the filler only keeps what follows at a
			// multiple of 4.
			_store_padding(p_f, length);
		} break;
		case Variant::POOL_INT_ARRAY: {
			p_f->store_32(VARIANT_INT_ARRAY);
			const PoolIntArray array = p_property;
			p_f->store_32(uint32_t(array.size()));
			PoolIntArray::Read r = array.read();
			// Elements are stored one by one so that each passes through the file's byte swapping.
			for (int i = 0; i < array.size(); i++) {
				p_f->store_32(uint32_t(r[i]));
			}
		} break;
		case Variant::POOL_REAL_ARRAY: {
			p_f->store_32(VARIANT_REAL_ARRAY);
			const PoolRealArray array = p_property;
			p_f->store_32(uint32_t(array.size()));
			PoolRealArray::Read r = array.read();
			for (int i = 0; i < array.size(); i++) {
				p_f->store_real(r[i]);
			}
		} break;
		case Variant::POOL_STRING_ARRAY: {
			p_f->store_32(VARIANT_STRING_ARRAY);
			const PoolStringArray array = p_property;
			p_f->store_32(uint32_t(array.size()));
			PoolStringArray::Read r = array.read();
			for (int i = 0; i < array.size(); i++) {
				_save_unicode_string(p_f, r[i]);
			}
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			p_f->store_32(VARIANT_VECTOR2_ARRAY);
			const PoolVector2Array array = p_property;
			p_f->store_32(uint32_t(array.size()));
			PoolVector2Array::Read r = array.read();
			for (int i = 0; i < array.size(); i++) {
				p_f->store_real(r[i].x);
				p_f->store_real(r[i].y);
			}
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			p_f->store_32(VARIANT_VECTOR3_ARRAY);
			const PoolVector3Array array = p_property;
			p_f->store_32(uint32_t(array.size()));
			PoolVector3Array::Read r = array.read();
			for (int i = 0; i < array.size(); i++) {
				p_f->store_real(r[i].x);
				p_f->store_real(r[i].y);
				p_f->store_real(r[i].z);
			}
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			p_f->store_32(VARIANT_COLOR_ARRAY);
			const PoolColorArray array = p_property;
			p_f->store_32(uint32_t(array.size()));
			PoolColorArray::Read r = array.read();
			for (int i = 0; i < array.size(); i++) {
				p_f->store_real(r[i].r);
				p_f->store_real(r[i].g);
				p_f->store_real(r[i].b);
				p_f->store_real(r[i].a);
			}
		} break;
		default: {
			report_error("write_variant", _BINARY_FILE, __LINE__, "Method failed.");
		}
	}
}

Error BinaryResourceSaveState::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	const String save_path = _localize(p_path);

	Error err = OK;
	const bool compressed = p_flags & ResourceSaver::FLAG_COMPRESS;
	if (compressed) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		fac->configure("RSCC", Compression::MODE_ZSTD);
		err = fac->_open(save_path, FileAccess::WRITE);
		if (err == OK) {
			f = fac;
		} else {
			memdelete(fac);
		}
	} else {
		f = FileAccess::open(save_path, FileAccess::WRITE, &err);
	}
	// When the file could not be opened, f is still unset and there is nothing to clean up.
	_BFAIL_COND_V("save", err != OK, err);

	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	skip_editor = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	big_endian = p_flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN;
	// Replacing paths changes the live resources, so besides the flag it needs a target inside the
	// project.
	takeover_paths = (p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS) && save_path.begins_with("res://");
	local_path = save_path.get_base_dir();
	path = save_path;

	// The walk uses path, local_path and bundle_resources, so it must follow their assignment. It
	// must precede the tables, which are made from its results.
	_find_resources(p_resource, true);

	// In a compressed file the mark comes from the wrapper, which was configured with its own.
	if (!compressed) {
		f->store_buffer(reinterpret_cast<const uint8_t *>("RSRC"), 4);
	}
	if (big_endian) {
		// The flag is written before swapping is turned on; the reader likewise reads it before it
		// sets its own.
		f->store_32(1);
		f->set_endian_swap(true);
	} else {
		f->store_32(0);
	}
	f->store_32(0); // Every real is stored as 32 bits.
	f->store_32(ENGINE_VERSION_MAJOR);
	f->store_32(ENGINE_VERSION_MINOR);
	f->store_32(FORMAT_VERSION);

	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF) {
		memdelete(f);
		f = nullptr;
		return ERR_CANT_CREATE;
	}

	_save_unicode_string(f, p_resource->get_class());
	f->store_64(0); // Import metadata offset.
	for (int i = 0; i < 14; i++) {
		f->store_32(0);
	}

	// The properties are gathered into records before the string table is written, because
	// gathering adds their names to it. The records keep the values, so the bodies can be written
	// later without asking the resources again.
	List<ResourceRecord> records;
	for (const List<Ref<Resource>>::Element *e = saved_resources.front(); e; e = e->next()) {
		const Ref<Resource> &res = e->get();
		ResourceRecord &record = records.push_back(ResourceRecord())->get();
		record.type = res->get_class();

		List<PropertyInfo> properties;
		res->get_property_list(&properties);
		for (const List<PropertyInfo>::Element *p = properties.front(); p; p = p->next()) {
			const PropertyInfo &property = p->get();
			if (skip_editor && property.name.begins_with("__editor")) {
				continue;
			}
			if (!(property.usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}

			Property stored;
			stored.name_idx = get_string_index(property.name);
			if (property.usage & USAGE_NOT_PERSISTENT) {
				NonPersistentKey key;
				key.base = res;
				key.property = property.name;
				const Map<NonPersistentKey, Ref<Resource>>::Element *held = non_persistent_map.find(key);
				// The resource found during the walk is used; asking the owner again could give an
				// object that was not listed for saving. With no entry the value stays nil.
				if (held) {
					stored.value = held->get();
				}
			} else {
				stored.value = res->get(property.name);
			}

			const Variant *default_value = ClassDB::get_property_default_value(res->get_class_name(), property.name);
			// A property equal to its class default is left out, since a new object of the class
			// has that value already. A nil default counts as unknown, and so does a comparison
			// that is not valid, so in both cases the property is stored.
			if (default_value && default_value->get_type() != Variant::NIL) {
				Variant same;
				bool valid = false;
				Variant::evaluate(Variant::OP_EQUAL, stored.value, *default_value, same, valid);
				if (valid && same.booleanize()) {
					continue;
				}
			}
			stored.pi = property;
			record.properties.push_back(stored);
		}
	}

	f->store_32(uint32_t(strings.size()));
	for (int i = 0; i < strings.size(); i++) {
		_save_unicode_string(f, strings[i]);
	}

	// The external table in index order.
	Vector<Ref<Resource>> externals;
	externals.resize(external_resources.size());
	for (const Map<Ref<Resource>, int>::Element *e = external_resources.front(); e; e = e->next()) {
		// The map is ordered by resource, not by index, so each one is put at its own index.
		// References in the bodies count on these positions.
		externals.write[e->get()] = e->key();
	}
	f->store_32(uint32_t(externals.size()));
	for (int i = 0; i < externals.size(); i++) {
		_save_unicode_string(f, externals[i]->class_name_for_saving());
		String external_path = externals[i]->get_path();
		if (relative_paths) {
			external_path = local_path.relative_path_to_file(external_path);
		}
		_save_unicode_string(f, external_path);
	}

	// Ids for the resources without a file of their own: a unique id is
	// kept, the others are numbered after the largest one in use.
	Set<int> used_indices;
	// This first pass only claims ids. With subindices 3, 0 and 3, the first keeps 3 and the last
	// is reset to 0; the second pass then numbers the two zeros 4 and 5. Numbering in one pass
	// could give out an id that a later resource already holds.
	for (const List<Ref<Resource>>::Element *e = saved_resources.front(); e; e = e->next()) {
		const Ref<Resource> &res = e->get();
		if (res->get_path().empty() || res->get_path().find("::") != -1) {
			if (res->get_subindex() != 0) {
				if (used_indices.has(res->get_subindex())) {
					res->set_subindex(0);
				} else {
					used_indices.insert(res->get_subindex());
				}
			}
		}
	}

	f->store_32(uint32_t(saved_resources.size()));
	Vector<uint64_t> offset_positions;
	for (const List<Ref<Resource>>::Element *e = saved_resources.front(); e; e = e->next()) {
		const Ref<Resource> &res = e->get();
		if (res->get_path().empty() || res->get_path().find("::") != -1) {
			if (res->get_subindex() == 0) {
				// The set is ordered, so its last element is the largest id in use.
				const int id = used_indices.empty() ? 1 : used_indices.back()->get() + 1;
				res->set_subindex(id);
				used_indices.insert(id);
			}
			_save_unicode_string(f, "local://" + String::from_int(res->get_subindex()));
			if (takeover_paths) {
				// With takeover the live resource gets the path that it would have after loading
				// this file.
				res->set_path(path + "::" + String::from_int(res->get_subindex()), true);
			}
		} else {
			_save_unicode_string(f, res->get_path());
		}
		// The body's position is not known yet, so the place of the field is kept and a zero is
		// stored in it.
		offset_positions.push_back(f->get_position());
		f->store_64(0);
	}

	Vector<uint64_t> offsets;
	for (const List<ResourceRecord>::Element *e = records.front(); e; e = e->next()) {
		const ResourceRecord &record = e->get();
		// Records were made in the order of saved_resources, so offsets[i] belongs to
		// offset_positions[i].
		offsets.push_back(f->get_position());
		_save_unicode_string(f, record.type);
		f->store_32(uint32_t(record.properties.size()));
		for (const List<Property>::Element *p = record.properties.front(); p; p = p->next()) {
			f->store_32(uint32_t(p->get().name_idx));
			write_variant(f, p->get().value, resource_set, external_resources, string_map);
		}
	}

	for (int i = 0; i < offsets.size(); i++) {
		f->seek(offset_positions[i]);
		f->store_64(offsets[i]);
	}
	// Filling in the offsets left the position inside the table, and the closing mark would
	// overwrite entries there.
	f->seek_end();
	f->store_buffer(reinterpret_cast<const uint8_t *>("RSRC"), 4);

	// The error is read before the file object is deleted, as it cannot be asked for afterwards.
	const Error final_error = f->get_error();
	memdelete(f);
	f = nullptr;
	if (final_error != OK && final_error != ERR_FILE_EOF) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

// ResourceFormatSaverBinary

ResourceFormatSaverBinary *ResourceFormatSaverBinary::singleton = nullptr;

Error ResourceFormatSaverBinary::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);
	// Each save has a state of its own, so tables and indices of one file do not get into the
	// next.
	BinaryResourceSaveState state;
	return state.save(p_path, p_resource, p_flags);
}

void ResourceFormatSaverBinary::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	ERR_FAIL_NULL(p_extensions);
	ERR_FAIL_COND(p_resource.is_null());
	const String base = p_resource->base_extension().to_lower();
	p_extensions->push_back(base);
	// "res" is offered for each resource, but not twice when it is already the base extension.
	if (base != "res") {
		p_extensions->push_back("res");
	}
}

ResourceFormatSaverBinary::ResourceFormatSaverBinary() {
	singleton = this;
}

ResourceFormatSaverBinary::~ResourceFormatSaverBinary() {
	// Only the current instance clears the pointer, so destroying an older saver does not disable
	// a newer one. rename_dependencies() tests it before it resaves an old file.
	if (singleton == this) {
		singleton = nullptr;
	}
}
