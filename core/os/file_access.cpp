/*
 * Opens files through a table of creators and builds numbers, text and records from the get_8()
 * and store_8() of the concrete kind. A path opened only for reading is looked up in the mounted
 * packs first, then goes to the creator its prefix selects. Wider integers are made of two halves,
 * and endian_swap exchanges the halves at each width, so data must be read with the setting it was
 * written with. Floating-point values and length prefixes pass through the integers and follow the
 * same byte order.
 */
#include "core/os/file_access.h"

#include "core/error_macros.h"
#include "core/io/file_access_pack.h"
#include "core/os/os.h"

#include <cstring>

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/os/file_access", __LINE__, m_text)

FileAccess::CreateFunc FileAccess::create_func[ACCESS_MAX] = {};

FileAccess *FileAccess::create(AccessKind p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	ERR_FAIL_COND_V(!create_func[p_access], nullptr);

	FileAccess *fa = create_func[p_access]();
	ERR_FAIL_COND_V(!fa, nullptr);
	// fix_path() chooses by this kind, so it has to be set before the object is given a path to
	// open.
	fa->_set_access_kind(p_access);
	return fa;
}

FileAccess *FileAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	}
	if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

FileAccess *FileAccess::open(const String &p_path, int p_mode_flags, Error *r_error) {
	// Mounted packs are asked first for reads.
	if (!(p_mode_flags & WRITE) && PackIndex::get_singleton()) {
		FileAccess *packed = PackIndex::get_singleton()->try_open_path(p_path);
		if (packed) {
			if (r_error) {
				*r_error = OK;
			}
			return packed;
		}
	}

	FileAccess *fa = create_for_path(p_path);
	if (!fa) {
		if (r_error) {
			*r_error = ERR_CANT_CREATE;
		}
		return nullptr;
	}
	Error err = fa->_open(p_path, p_mode_flags);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(fa);
		return nullptr;
	}
	return fa;
}

void FileAccess::set_creator(AccessKind p_access, CreateFunc p_func) {
	ERR_FAIL_INDEX(p_access, ACCESS_MAX);
	create_func[p_access] = p_func;
}

// A pack entry is enough. Otherwise the test is a trial open for reading, so a file that is there
// but cannot be opened counts as absent.
bool FileAccess::exists(const String &p_name) {
	if (PackIndex::get_singleton() && PackIndex::get_singleton()->has_path(p_name)) {
		return true;
	}
	FileAccess *f = open(p_name, READ);
	if (!f) {
		return false;
	}
	memdelete(f);
	return true;
}

uint64_t FileAccess::get_modified_time(const String &p_file) {
	PackIndex *packs = PackIndex::get_singleton();
	// Packed files and directories answer 0 instead of a time. For other paths an object is
	// created only to be asked by path; it is never opened here.
	if (packs && (packs->has_path(p_file) || packs->has_directory(p_file))) {
		return 0;
	}
	FileAccess *fa = create_for_path(p_file);
	ERR_FAIL_COND_V(!fa, 0);
	uint64_t mt = fa->_get_modified_time(p_file);
	memdelete(fa);
	return mt;
}

Error FileAccess::set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	PackIndex *packs = PackIndex::get_singleton();
	// Packed paths report success with nothing changed.
	if (packs && (packs->has_path(p_file) || packs->has_directory(p_file))) {
		return OK;
	}
	FileAccess *fa = create_for_path(p_file);
	ERR_FAIL_COND_V(!fa, ERR_CANT_CREATE);
	Error err = fa->_set_unix_permissions(p_file, p_permissions);
	memdelete(fa);
	return err;
}

Vector<uint8_t> FileAccess::get_file_as_array(const String &p_path) {
	FileAccess *f = open(p_path, READ);
	ERR_FAIL_COND_V(!f, Vector<uint8_t>());

	Vector<uint8_t> data;
	const uint64_t len = f->get_len();
	// A byte vector holds at most 2^31 - 1 bytes.
	if (len > (uint64_t)INT32_MAX || data.resize((int)len) != OK) {
		// The file has to be deleted before the macro, which returns from the function.
		memdelete(f);
		ERR_FAIL_V(Vector<uint8_t>());
	}
	if (len > 0) {
		f->get_buffer(data.ptrw(), (int)len);
	}
	memdelete(f);
	return data;
}

String FileAccess::fix_path(const String &p_path) const {
	String r_path = p_path.replace("\\", "/");

	switch (access_kind) {
		case ACCESS_RESOURCES:
			// Resources are localised by the project settings once they exist.
			break;
		case ACCESS_USERDATA: {
			if (r_path.begins_with("user://")) {
				String data_dir = OS::get_singleton()->get_user_data_dir();
				if (!data_dir.empty()) {
					return r_path.replace("user:/", data_dir);
				}
				return r_path.replace("user://", "");
			}
		} break;
		default:
			break;
	}
	return r_path;
}

void FileAccess::_set_access_kind(AccessKind p_access) {
	access_kind = p_access;
}

String FileAccess::get_path() const {
	return String();
}

String FileAccess::get_path_absolute() const {
	return String();
}

// The bytes 0x12 0x34 give 0x3412, or 0x1234 with endian_swap on.
uint16_t FileAccess::get_16() {
	uint8_t a = get_8();
	uint8_t b = get_8();
	if (endian_swap) {
		SWAP(a, b);
	}
	return (uint16_t)(((uint16_t)b << 8) | a);
}

// get_16() has already ordered the bytes inside each half, so only the halves are left to
// exchange. With the swap on, the bytes 01 02 03 04 give 0x0102 and 0x0304, joined to 0x01020304.
uint32_t FileAccess::get_32() {
	uint16_t a = get_16();
	uint16_t b = get_16();
	if (endian_swap) {
		SWAP(a, b);
	}
	return ((uint32_t)b << 16) | a;
}

uint64_t FileAccess::get_64() {
	uint32_t a = get_32();
	uint32_t b = get_32();
	if (endian_swap) {
		SWAP(a, b);
	}
	return ((uint64_t)b << 32) | a;
}

float FileAccess::get_float() {
	uint32_t bits = get_32();
	float value;
	// Copies the bit pattern; a cast would convert the number instead.
	memcpy(&value, &bits, sizeof(value));
	return value;
}

double FileAccess::get_double() {
	uint64_t bits = get_64();
	double value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

real_t FileAccess::get_real() {
	// A real_t takes 4 bytes in the file whatever its width in memory, as store_real() writes it.
	return get_float();
}

int FileAccess::get_buffer(uint8_t *p_dst, int p_length) {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	for (int i = 0; i < p_length; i++) {
		if (eof_reached()) {
			return i;
		}
		p_dst[i] = get_8();
	}
	return p_length;
}

namespace {

// Bytes of one line: a buffer on the stack, moved to the heap for long lines.
class LineBuffer {
	char local[256];
	char *data = local;
	int capacity = 256;
	int written = 0;

	bool grow() {
		// With 256 bytes written, 257 rounds up to 512. At 2^30 bytes the next power no longer
		// fits an int and turns negative, which the test below catches.
		const int new_capacity = (int)next_power_of_2((uint32_t)written + 1);
		if (new_capacity <= written) {
			return false;
		}
		char *grown = (char *)memalloc(new_capacity);
		if (!grown) {
			return false;
		}
		memcpy(grown, data, written);
		// The first buffer is part of the object and must not be given to memfree.
		if (data != local) {
			memfree(data);
		}
		data = grown;
		capacity = new_capacity;
		return true;
	}

public:
	void push(char p_byte) {
		if (written >= capacity) {
			// When the buffer cannot grow, this byte is dropped with a report and the earlier ones
			// are kept.
			ERR_FAIL_COND(!grow());
		}
		data[written++] = p_byte;
	}
	int size() const { return written; }
	const char *ptr() const { return data; }

	LineBuffer() {}
	LineBuffer(const LineBuffer &) = delete;
	LineBuffer &operator=(const LineBuffer &) = delete;
	~LineBuffer() {
		if (data != local) {
			memfree(data);
		}
	}
};

String decode_bytes(const LineBuffer &p_bytes) {
	String s;
	if (p_bytes.size() > 0) {
		s.decode_utf8(p_bytes.ptr(), p_bytes.size());
	}
	return s;
}

} // namespace

String FileAccess::get_line() {
	LineBuffer line;
	uint8_t c = get_8();
	// The end is tested after each read and before the byte is used, so the result of the read
	// that hit the end is not added.
	while (!eof_reached()) {
		if (c == '\n' || c == '\0') {
			break;
		}
		if (c != '\r') {
			line.push((char)c);
		}
		c = get_8();
	}
	return decode_bytes(line);
}

String FileAccess::get_token() {
	LineBuffer token;
	uint8_t c = get_8();
	while (!eof_reached()) {
		// Separators before the token are skipped; the first one after it ends the token and is
		// consumed. For "  ab cd" the result is "ab" and the next read starts at "c".
		if (c <= ' ') {
			if (token.size() > 0) {
				break;
			}
		} else {
			token.push((char)c);
		}
		c = get_8();
	}
	return decode_bytes(token);
}

Vector<String> FileAccess::get_csv_line(const String &p_delim) {
	ERR_FAIL_COND_V(p_delim.length() != 1, Vector<String>());

	// A quoted field may hold line ends: gather lines until the quotes pair up.
	String line;
	int quotes = 0;
	while (!eof_reached()) {
		String part = get_line();
		const CharType *chars = part.ptr();
		for (int i = 0; i < part.length(); i++) {
			if (chars[i] == '"') {
				quotes++;
			}
		}
		// get_line() removed the line end, so it is put back to survive inside a quoted field. The
		// count runs over all gathered lines, and a doubled quote adds two, leaving the parity
		// alone.
		line += part;
		line += '\n';
		if (quotes % 2 == 0) {
			break;
		}
	}
	if (line.length() > 0) {
		// Cuts the line end added after the last gathered line, which is not part of the record.
		line = line.substr(0, line.length() - 1);
	}

	Vector<String> fields;
	String current;
	const CharType delim = p_delim[0];
	bool in_quote = false;
	const int len = line.length();
	const CharType *chars = line.ptr();
	for (int i = 0; i < len; i++) {
		const CharType c = chars[i];
		if (!in_quote && c == delim) {
			fields.push_back(current);
			current = String();
		} else if (c == '"') {
			// Inside quotes a doubled quote stands for one: the line a,"b,""c""" gives the fields
			// a and b,"c". The comma after b is kept because in_quote is set.
			if (in_quote && i + 1 < len && chars[i + 1] == '"') {
				current += '"';
				i++;
			} else {
				in_quote = !in_quote;
			}
		} else {
			current += c;
		}
	}
	// The last field has no delimiter after it. An empty line therefore gives one empty field, not
	// an empty vector.
	fields.push_back(current);
	return fields;
}

String FileAccess::get_as_utf8_string() {
	const uint64_t len = get_len();
	// The decoder takes a signed 32-bit length.
	ERR_FAIL_COND_V(len >= (uint64_t)INT32_MAX, String());

	Vector<uint8_t> buffer;
	// The extra byte holds the terminating 0. A length of 2^31 - 1 was refused above because
	// adding 1 would overflow an int.
	ERR_FAIL_COND_V(buffer.resize((int)len + 1) != OK, String());
	uint8_t *w = buffer.ptrw();
	int r = get_buffer(w, (int)len);
	ERR_FAIL_COND_V(r != (int)len, String());
	w[len] = 0;

	String s;
	// A true result means that decoding failed, so partly decoded text is discarded.
	if (s.decode_utf8((const char *)w)) {
		return String();
	}
	return s;
}

void FileAccess::set_endian_swap(bool p_swap) {
	endian_swap = p_swap;
}

void FileAccess::store_16(uint16_t p_dest) {
	uint8_t a = p_dest & 0xFF;
	uint8_t b = p_dest >> 8;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_8(a);
	store_8(b);
}

void FileAccess::store_32(uint32_t p_dest) {
	uint16_t a = p_dest & 0xFFFF;
	uint16_t b = p_dest >> 16;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_16(a);
	store_16(b);
}

void FileAccess::store_64(uint64_t p_dest) {
	uint32_t a = p_dest & 0xFFFFFFFF;
	uint32_t b = p_dest >> 32;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_32(a);
	store_32(b);
}

void FileAccess::store_float(float p_dest) {
	uint32_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_32(bits);
}

void FileAccess::store_double(double p_dest) {
	uint64_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_64(bits);
}

void FileAccess::store_real(real_t p_real) {
	store_float(p_real);
}

void FileAccess::store_string(const String &p_string) {
	if (p_string.empty()) {
		return;
	}
	NarrowString utf8 = p_string.encode_utf8();
	store_buffer((const uint8_t *)utf8.char_ptr(), utf8.length());
}

void FileAccess::store_line(const String &p_line) {
	store_string(p_line);
	store_8('\n');
}

void FileAccess::store_csv_line(const Vector<String> &p_values, const String &p_delim) {
	ERR_FAIL_COND(p_delim.length() != 1);

	String line;
	const int size = p_values.size();
	for (int i = 0; i < size; i++) {
		String value = p_values[i];
		if (value.find("\"") != -1 || value.find(p_delim) != -1 || value.find("\n") != -1) {
			// Quotes are doubled before the field is wrapped, the form get_csv_line() undoes: a"b
			// is written as "a""b".
			value = "\"" + value.replace("\"", "\"\"") + "\"";
		}
		line += value;
		if (i < size - 1) {
			line += p_delim;
		}
	}
	store_line(line);
}

void FileAccess::store_pascal_string(const String &p_string) {
	NarrowString utf8 = p_string.encode_utf8();
	// The count is in UTF-8 bytes, not characters, and excludes any terminator: "é" is stored with
	// a count of 2.
	store_32((uint32_t)utf8.length());
	store_buffer((const uint8_t *)utf8.char_ptr(), utf8.length());
}

String FileAccess::get_pascal_string() {
	const uint32_t len = get_32();
	// A count beyond a signed 32-bit size, or beyond the file, cannot be real.
	ERR_FAIL_COND_V(len >= (uint32_t)INT32_MAX, String());
	ERR_FAIL_COND_V(len > get_len(), String());

	Vector<uint8_t> buffer;
	ERR_FAIL_COND_V(buffer.resize((int)len + 1) != OK, String());
	uint8_t *w = buffer.ptrw();
	int r = get_buffer(w, (int)len);
	// The read may fall short, so the 0 goes after the bytes that arrived; a result of -1 ends the
	// text at index 0. The decoder is given no length and relies on it.
	w[r > 0 ? r : 0] = 0;

	String s;
	s.decode_utf8((const char *)w);
	return s;
}

void FileAccess::store_buffer(const uint8_t *p_src, int p_length) {
	// A null source is accepted with length 0; a negative length writes nothing.
	ERR_FAIL_COND(!p_src && p_length > 0);
	for (int i = 0; i < p_length; i++) {
		store_8(p_src[i]);
	}
}

Error FileAccess::reopen(const String &p_path, int p_mode_flags) {
	// Calls _open() on this same object, without the pack lookup of open(). After a failure the
	// object still exists and the caller still has to delete it.
	return _open(p_path, p_mode_flags);
}
