/*
 * Keeps the whole plain content in memory and exchanges it with the base file in one go: decrypted
 * and checked while opening, encrypted and stored while closing. open_and_parse picks the
 * direction, and open_and_parse_password turns a password into a key and hands over to it. In
 * between, reads, writes and seeks touch just the data buffer and pos, the index into it. Written
 * data reaches the base only through close, which the destructor calls for a file still open.
 */
#include "core/io/file_access_encrypted.h"

#include "core/crypto/crypto_core.h"
#include "core/error_macros.h"

#include <cstring>

#define COMP_MAGIC 0x4345564f // "OVEC"

// Leaves room to round a size up to a multiple of 16: len + 15 is at most INT32_MAX.
static const int64_t MAX_BODY = INT32_MAX - 15;

Error FileAccessEncrypted::open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode) {
	ERR_FAIL_COND_V(file != NULL, ERR_ALREADY_IN_USE);
	ERR_FAIL_NULL_V(p_base, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_key.size() != 32, ERR_INVALID_PARAMETER);

	pos = 0;
	eofn = false;

	// Writing takes the base over but stores nothing in it until close. The mode number kept here
	// goes into the header.
	if (p_mode == MODE_WRITE_AES256) {
		data.clear();
		writing = true;
		file = p_base;
		mode = int32_t(p_mode);
		key = p_key;
		return OK;
	}
	ERR_FAIL_COND_V(p_mode != MODE_READ, ERR_INVALID_PARAMETER);

	writing = false;
	key = p_key;
	uint32_t magic = p_base->get_32();
	ERR_FAIL_COND_V(magic != COMP_MAGIC, ERR_FILE_UNRECOGNIZED);

	mode = int32_t(p_base->get_32());
	ERR_FAIL_INDEX_V(mode, MODE_MAX, ERR_FILE_CORRUPT);
	// 0 is MODE_READ, a request and not a storage format, so 1 is the only value that passes.
	ERR_FAIL_COND_V(mode == 0, ERR_FILE_CORRUPT);

	uint8_t md5d[16];
	p_base->get_buffer(md5d, 16);
	length = p_base->get_64();
	base = p_base->get_position();
	// A huge length could wrap this sum, so the limit that follows is needed as well, and it must
	// come before the casts to int.
	ERR_FAIL_COND_V(p_base->get_len() < base + length, ERR_FILE_CORRUPT);
	// The plain data lives in memory with 32-bit sizes.
	ERR_FAIL_COND_V(length > uint64_t(MAX_BODY), ERR_FILE_CORRUPT);

	// The stored body is padded: a length of 20 means 32 bytes to read.
	const int ds = int((length + 15) / 16 * 16);
	data.resize(ds);
	ERR_FAIL_COND_V(data.size() != ds, ERR_OUT_OF_MEMORY);
	const int blen = ds ? p_base->get_buffer(data.ptrw(), ds) : 0;
	ERR_FAIL_COND_V(blen != ds, ERR_FILE_CORRUPT);

	{
		CryptoCore::AESContext ctx;
		ctx.set_decode_key(key.ptr(), 256);
		uint8_t *d = data.ptrw();
		for (int i = 0; i < ds; i += 16) {
			ctx.decrypt_ecb(d + i, d + i);
		}
	}

	// The padding is dropped before hashing because the stored MD5 covers only the plain bytes.
	data.resize(int(length));

	uint8_t hash[16];
	ERR_FAIL_COND_V(CryptoCore::md5(data.ptr(), data.size(), hash) != OK, ERR_BUG);
	// A wrong key also ends here, since the decrypted bytes then give another MD5. The caller sees
	// ERR_FILE_CORRUPT in both cases.
	if (String::hex_of_bytes(hash) != String::hex_of_bytes(md5d)) {
		report_error(__FUNCTION__, __FILE__, __LINE__, "Condition \"String::md5(hash) != String::md5(md5d)\" is true. Returned: ERR_FILE_CORRUPT");
		return ERR_FILE_CORRUPT;
	}

	// Set last, so that a failed read leaves file null and the base with the caller.
	file = p_base;
	return OK;
}

Error FileAccessEncrypted::open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode) {
	const String cs = p_key.md5_text();
	ERR_FAIL_COND_V(cs.length() != 32, ERR_INVALID_PARAMETER);
	Vector<uint8_t> key_bytes;
	key_bytes.resize(32);
	// The 32 hex characters themselves serve as the key bytes; they are not decoded to the 16
	// bytes they spell.
	for (int i = 0; i < 32; i++) {
		key_bytes.write[i] = uint8_t(cs[i]);
	}
	return open_and_parse(p_base, key_bytes, p_mode);
}

uint32_t FileAccessEncrypted::_get_unix_permissions(const String &p_path) {
	return 0;
}

Error FileAccessEncrypted::_set_unix_permissions(const String &p_path, uint32_t p_permissions) {
	ERR_PRINT("Setting UNIX permissions on encrypted files is not implemented yet.");
	return ERR_UNAVAILABLE;
}

Error FileAccessEncrypted::_open(const String &p_path, int p_mode_flags) {
	return OK;
}

uint64_t FileAccessEncrypted::_get_modified_time(const String &p_path) {
	return 0;
}

void FileAccessEncrypted::close() {
	if (!file) {
		return;
	}

	if (writing) {
		uint8_t hash[16];
		ERR_FAIL_COND(CryptoCore::md5(data.ptr(), data.size(), hash) != OK);

		const int len = data.size();
		const int padded = (len + 15) / 16 * 16;
		Vector<uint8_t> compressed;
		compressed.resize(padded);
		ERR_FAIL_COND(compressed.size() != padded);
		uint8_t *c = compressed.ptrw();
		if (padded) {
			memset(c, 0, size_t(padded));
			memcpy(c, data.ptr(), size_t(len));
		}

		{
			CryptoCore::AESContext ctx;
			ctx.set_encode_key(key.ptr(), 256);
			for (int i = 0; i < padded; i += 16) {
				ctx.encrypt_ecb(c + i, c + i);
			}
		}

		// The order and widths of these fields must stay in step with open_and_parse.
		file->store_32(COMP_MAGIC);
		file->store_32(uint32_t(mode));
		file->store_buffer(hash, 16);
		file->store_64(uint64_t(len));
		if (padded) {
			file->store_buffer(c, padded);
		}
		writing = false;
	}

	file->close();
	memdelete(file);
	file = nullptr;
	data.clear();
}

bool FileAccessEncrypted::is_open() const {
	return file != nullptr;
}

String FileAccessEncrypted::get_path() const {
	return file ? file->get_path() : String();
}

String FileAccessEncrypted::get_path_absolute() const {
	return file ? file->get_path_absolute() : String();
}

void FileAccessEncrypted::seek(uint64_t p_position) {
	const uint64_t size = uint64_t(data.size());
	// A seek past the end stops at the end, so writing afterwards appends and leaves no gap.
	pos = int32_t(p_position < size ? p_position : size);
	eofn = false;
}

void FileAccessEncrypted::seek_end(int64_t p_position) {
	const int64_t target = int64_t(data.size()) + p_position;
	seek(target < 0 ? 0 : uint64_t(target));
}

uint64_t FileAccessEncrypted::get_position() const {
	return uint64_t(pos);
}

uint64_t FileAccessEncrypted::get_len() const {
	return uint64_t(data.size());
}

bool FileAccessEncrypted::eof_reached() const {
	return eofn;
}

uint8_t FileAccessEncrypted::get_8() {
	ERR_FAIL_COND_V(writing, 0);
	// End of file is noted when a read finds nothing left, not when the last byte is taken.
	if (pos >= data.size()) {
		eofn = true;
		return 0;
	}
	return data[pos++];
}

int FileAccessEncrypted::get_buffer(uint8_t *p_dst, int p_length) {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	ERR_FAIL_COND_V(writing, -1);

	const int left = data.size() - pos;
	const int to_copy = p_length < left ? p_length : left;
	if (to_copy > 0) {
		memcpy(p_dst, data.ptr() + pos, size_t(to_copy));
		pos += to_copy;
	}
	if (to_copy < p_length) {
		eofn = true;
	}
	return to_copy;
}

Error FileAccessEncrypted::get_error() const {
	return eofn ? ERR_FILE_EOF : OK;
}

void FileAccessEncrypted::flush() {
	ERR_FAIL_COND(!writing);
	// Everything reaches the base at close.
}

void FileAccessEncrypted::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!writing);
	if (pos < data.size()) {
		data.write[pos] = p_dest;
		pos++;
	} else if (pos == data.size()) {
		ERR_FAIL_COND(data.size() >= MAX_BODY);
		data.push_back(p_dest);
		pos++;
	}
}

void FileAccessEncrypted::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL_COND(!writing);
	ERR_FAIL_COND(!p_src && p_length > 0);
	ERR_FAIL_COND(p_length < 0);
	if (pos < data.size()) {
		// A run that starts inside the content may cross its end, and store_8 handles both parts:
		// with 10 bytes held and pos at 8, four bytes overwrite two and append two.
		for (int i = 0; i < p_length; i++) {
			store_8(p_src[i]);
		}
	} else if (pos == data.size()) {
		// The sum is made in 64 bits so that it cannot overflow before the comparison.
		ERR_FAIL_COND(int64_t(data.size()) + p_length > MAX_BODY);
		const int old = data.size();
		data.resize(old + p_length);
		ERR_FAIL_COND(data.size() != old + p_length);
		if (p_length) {
			memcpy(data.ptrw() + pos, p_src, size_t(p_length));
		}
		pos += p_length;
	}
}

bool FileAccessEncrypted::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, FileAccess::READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}

FileAccessEncrypted::~FileAccessEncrypted() {
	if (file) {
		close();
	}
}
