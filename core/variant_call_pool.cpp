// Built-in methods of PoolByteArray. The editing methods change the
// receiver in place (copy-on-write keeps other holders unaffected); byte loops
// run inside one read or write access per array.

#include "core/io/compression.h"
#include "core/variant_call_registry.h"
#include "core/variant_internal.h"

#include <cstring>

// Gives scripts their operations on byte arrays: editing, slicing, decoding to text, hex output
// and compression. The callbacks share one signature and reach the receiver through SELF when they
// only read it, or through SELF_W when they edit it. Those that produce an array or a text build
// it in a local value and then hand it over in r_ret. The registration function at the end ties
// the callbacks to script names, argument types and defaults, and has to run before scripts can
// call them.
#define SELF VariantInternal::get<PoolByteArray>(p_self)
#define SELF_W VariantInternal::get_writable<PoolByteArray>(p_self)
#define ARG_INT(m_index) int(*p_args[m_index])
#define ARG_BYTE(m_index) uint8_t(*p_args[m_index])

static void _bytes_size(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF.size();
}

static void _bytes_empty(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = SELF.size() == 0;
}

// The result stays untouched here, which matches a registration with NIL and no return value.
static void _bytes_set(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_W.set(ARG_INT(0), ARG_BYTE(1));
}

static void _bytes_append(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_W.push_back(ARG_BYTE(0));
}

// The local handle keeps the source bytes alive and unchanged while the receiver grows, so an
// array can be appended to itself: [1, 2, 3] becomes six bytes, with the copy written at positions
// 3 to 5.
static void _bytes_append_array(Variant &, Variant &p_self, const Variant **p_args) {
	const PoolByteArray other = *p_args[0];
	const int other_size = other.size();
	// Leaves before SELF_W, so appending nothing does not ask for write access.
	if (other_size == 0) {
		return;
	}
	PoolByteArray &self = SELF_W;
	const int old_size = self.size();
	// The limit is tested by subtraction because the sum itself could overflow: with 2147483000
	// bytes present and 1000 to add, 1000 exceeds the 647 left and the receiver keeps its size.
	if (other_size > INT32_MAX - old_size || self.resize(old_size + other_size) != OK) {
		return;
	}
	// Opened only after the resize, so that the pointer refers to the enlarged storage.
	PoolByteArray::Write w = self.write();
	if (!w.ptr()) {
		return;
	}
	PoolByteArray::Read r = other.read();
	memcpy(w.ptr() + old_size, r.ptr(), other_size);
}

static void _bytes_remove(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_W.remove(ARG_INT(0));
}

// Converts what the array's insert returns to an int, as the INT return type in the registration
// requires.
static void _bytes_insert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = int(SELF_W.insert(ARG_INT(0), ARG_BYTE(1)));
}

static void _bytes_resize(Variant &, Variant &p_self, const Variant **p_args) {
	SELF_W.resize(ARG_INT(0));
}

static void _bytes_invert(Variant &, Variant &p_self, const Variant **) {
	SELF_W.invert();
}

// Copies the bytes from one position to another, both ends included. With 5 bytes, from 1 and to
// -2, the end becomes 3 and bytes 1, 2 and 3 are returned.
static void _bytes_subarray(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolByteArray &self = SELF;
	const int size = self.size();
	int from = ARG_INT(0);
	int to = ARG_INT(1);
	// Negative positions count from the end: -1 is the last byte.
	if (from < 0) {
		from += size;
	}
	if (to < 0) {
		to += size;
	}
	PoolByteArray result;
	// A position may still be negative after the adjustment: -7 in 5 bytes gives -2 and is
	// rejected. An empty array has no valid position, so it ends here for any start. The error
	// shows the adjusted number, not the one passed in.
	if (from < 0 || from >= size) {
		report_index_error("subarray", "./core/pool_vector", __LINE__, from, size, "p_from", "size()");
		r_ret = result;
		return;
	}
	if (to < 0 || to >= size) {
		report_index_error("subarray", "./core/pool_vector", __LINE__, to, size, "p_to", "size()");
		r_ret = result;
		return;
	}
	// A span of 0 is simply empty; a negative one is refused by the resize.
	const int count = to - from + 1;
	if (count != 0 && result.resize(count) == OK) {
		PoolByteArray::Read r = self.read();
		PoolByteArray::Write w = result.write();
		memcpy(w.ptr(), r.ptr() + from, count);
	}
	r_ret = result;
}

// Reads up to the first zero byte, or the whole array if there is none: 72, 105, 0, 33 gives the
// two characters "Hi".
static void _bytes_get_string_from_ascii(Variant &r_ret, Variant &p_self, const Variant **) {
	const PoolByteArray &self = SELF;
	const int size = self.size();
	String text;
	if (size > 0) {
		PoolByteArray::Read r = self.read();
		const uint8_t *bytes = r.ptr();
		const uint8_t *end = static_cast<const uint8_t *>(memchr(bytes, 0, size));
		const int len = end ? int(end - bytes) : size;
		// The extra element holds the terminator. A leading zero byte makes the length 0 and
		// leaves the text empty.
		if (len > 0 && text.resize(len + 1) == OK) {
			CharType *dst = text.ptrw();
			// Each byte is one character, read as a signed 8-bit value.
			for (int i = 0; i < len; i++) {
				dst[i] = CharType(int8_t(bytes[i]));
			}
			dst[len] = 0;
		}
	}
	r_ret = text;
}

static void _bytes_get_string_from_utf8(Variant &r_ret, Variant &p_self, const Variant **) {
	const PoolByteArray &self = SELF;
	String text;
	if (self.size() > 0) {
		PoolByteArray::Read r = self.read();
		// A malformed text is reported by the decoder and kept as it stopped.
		text.decode_utf8(reinterpret_cast<const char *>(r.ptr()), self.size());
	}
	r_ret = text;
}

// Writes two lowercase digits per byte, high half first, so 0x2F becomes "2f".
static void _bytes_hex_encode(Variant &r_ret, Variant &p_self, const Variant **) {
	static const char digits[] = "0123456789abcdef";
	const PoolByteArray &self = SELF;
	const int size = self.size();
	String text;
	// The largest size accepted is 1073741823, whose doubled length plus terminator is exactly
	// INT32_MAX. Anything longer returns an empty text.
	if (size > 0 && size <= (INT32_MAX - 1) / 2 && text.resize(size * 2 + 1) == OK) {
		PoolByteArray::Read r = self.read();
		CharType *dst = text.ptrw();
		for (int i = 0; i < size; i++) {
			dst[i * 2] = digits[r[i] >> 4];
			dst[i * 2 + 1] = digits[r[i] & 0xF];
		}
		dst[size * 2] = 0;
	}
	r_ret = text;
}

// Trims a result to the byte count an operation returned (none on failure);
// never beyond what was allocated, so no byte is left unwritten.
static void _trim_to(PoolByteArray &p_bytes, int p_count) {
	// A failure code such as -1 is clamped to 0 and empties the array.
	p_bytes.resize(CLAMP(p_count, 0, p_bytes.size()));
}

// Compresses into a buffer of the worst-case size for this mode, then cuts it to the bytes really
// produced. An empty receiver gives an empty array.
static void _bytes_compress(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolByteArray &self = SELF;
	const Compression::Mode mode = Compression::Mode(ARG_INT(0));
	PoolByteArray compressed;
	if (self.size() > 0) {
		const int bound = Compression::get_max_compressed_buffer_size(self.size(), mode);
		if (bound > 0 && compressed.resize(bound) == OK) {
			// Declared outside the block so that it outlives the two accesses, which must be
			// closed before _trim_to resizes the array.
			int count;
			{
				PoolByteArray::Read r = self.read();
				PoolByteArray::Write w = compressed.write();
				count = Compression::compress(w.ptr(), r.ptr(), self.size(), mode);
			}
			_trim_to(compressed, count);
		}
	}
	r_ret = compressed;
}

// The caller supplies the room for the output. With a buffer size of 1000 and 640 bytes produced,
// the result has 640 bytes; a negative count leaves it empty.
static void _bytes_decompress(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolByteArray &self = SELF;
	const int buffer_size = ARG_INT(0);
	const Compression::Mode mode = Compression::Mode(ARG_INT(1));
	PoolByteArray decompressed;
	if (buffer_size <= 0) {
		// The result is set before the error is reported, so a rejected size still yields an empty
		// array.
		r_ret = decompressed;
		report_error("_call_PoolByteArray_decompress", "core/variant_call", __LINE__, "Method failed.");
		return;
	}
	if (decompressed.resize(buffer_size) == OK) {
		int count;
		{
			PoolByteArray::Read r = self.read();
			PoolByteArray::Write w = decompressed.write();
			count = Compression::decompress(w.ptr(), buffer_size, r.ptr(), self.size(), mode);
		}
		_trim_to(decompressed, count);
	}
	r_ret = decompressed;
}

// The leading true is the p_const argument. It is the same for editing methods, so it does not
// tell which callbacks change the receiver.
#define ADD(m_name, m_return, m_has_return, ...) \
	add_builtin_method(true, Variant::POOL_BYTE_ARRAY, m_return, m_has_return, m_name, __VA_ARGS__)
#define ARG(m_name, m_type) BuiltinMethodArg(#m_name, Variant::m_type)

void register_variant_methods_pool_byte_array() {
	const Vector<Variant> none;
	ADD("size", Variant::INT, true, _bytes_size, none);
	ADD("empty", Variant::BOOL, true, _bytes_empty, none);
	ADD("set", Variant::NIL, false, _bytes_set, none, ARG(idx, INT), ARG(byte, INT));
	// Shares its callback with "append", so both names behave identically.
	ADD("push_back", Variant::NIL, false, _bytes_append, none, ARG(byte, INT));
	ADD("append", Variant::NIL, false, _bytes_append, none, ARG(byte, INT));
	ADD("append_array", Variant::NIL, false, _bytes_append_array, none, ARG(array, POOL_BYTE_ARRAY));
	ADD("remove", Variant::NIL, false, _bytes_remove, none, ARG(idx, INT));
	ADD("insert", Variant::INT, true, _bytes_insert, none, ARG(idx, INT), ARG(byte, INT));
	ADD("resize", Variant::NIL, false, _bytes_resize, none, ARG(idx, INT));
	ADD("invert", Variant::NIL, false, _bytes_invert, none);
	ADD("subarray", Variant::POOL_BYTE_ARRAY, true, _bytes_subarray, none, ARG(from, INT), ARG(to, INT));
	ADD("get_string_from_ascii", Variant::STRING, true, _bytes_get_string_from_ascii, none);
	ADD("get_string_from_utf8", Variant::STRING, true, _bytes_get_string_from_utf8, none);
	ADD("hex_encode", Variant::STRING, true, _bytes_hex_encode, none);
	ADD("compress", Variant::POOL_BYTE_ARRAY, true, _bytes_compress, make_variant_vector(0), ARG(compression_mode, INT));
	// Defaults belong to the last arguments: the single 0 fills compression_mode, while
	// buffer_size must be given.
	ADD("decompress", Variant::POOL_BYTE_ARRAY, true, _bytes_decompress, make_variant_vector(0), ARG(buffer_size, INT), ARG(compression_mode, INT));
}
