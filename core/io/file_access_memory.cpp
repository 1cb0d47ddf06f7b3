/*
 * Reads and writes a caller's byte block through one position, pos, which may run past the end.
 * That overrun is how the end of file is noticed, so reads advance by the amount asked for and not
 * by the amount found. open_buffer attaches the block, and close lets go of the pointer without
 * freeing the memory.
 */
#include "core/io/file_access_memory.h"

#include "core/error_macros.h"

#include <cstring>

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/io/file_access_memory", __LINE__, m_text)
#undef WARN_PRINT
#define WARN_PRINT(m_text) report_error(__FUNCTION__, "core/io/file_access_memory", __LINE__, m_text, "", ERROR_KIND_WARNING)

int FileAccessMemory::bytes_left() const {
	if (pos < 0 || pos >= length) {
		return 0;
	}
	return length - pos;
}

uint32_t FileAccessMemory::_get_unix_permissions(const String &p_path) {
	return 0;
}

Error FileAccessMemory::_set_unix_permissions(const String &p_path, uint32_t p_permissions) {
	return FAILED;
}

Error FileAccessMemory::_open(const String &p_path, int p_mode_flags) {
	// No named buffers exist to open.
	_ERR_REPORT("Condition \"!files\" is true. Returned: ERR_FILE_NOT_FOUND");
	return ERR_FILE_NOT_FOUND;
}

uint64_t FileAccessMemory::_get_modified_time(const String &p_path) {
	return 0;
}

void FileAccessMemory::close() {
	data = nullptr;
}

bool FileAccessMemory::is_open() const {
	return data != nullptr;
}

void FileAccessMemory::seek(uint64_t p_position) {
	ERR_FAIL_COND(!data);
	// Positions beyond the block are kept as "past the end".
	pos = p_position > (uint64_t)INT32_MAX ? INT32_MAX : (int)p_position;
}

void FileAccessMemory::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!data);
	const int64_t target = (int64_t)length + p_position;
	// A target before the start becomes 0, and one too large for an int is capped.
	pos = (int)CLAMP(target, (int64_t)0, (int64_t)INT32_MAX);
}

uint64_t FileAccessMemory::get_position() const {
	ERR_FAIL_COND_V(!data, 0);
	return pos;
}

uint64_t FileAccessMemory::get_len() const {
	ERR_FAIL_COND_V(!data, 0);
	return length;
}

bool FileAccessMemory::eof_reached() const {
	// Standing exactly at the end does not count here, while get_error already reports
	// ERR_FILE_EOF there.
	return pos > length;
}

uint8_t FileAccessMemory::get_8() {
	uint8_t byte = 0;
	if (data && pos >= 0 && pos < length) {
		byte = data[pos];
	}
	// Moves on even when there was no byte: with a length of 4, the fifth read returns 0 and
	// brings pos to 5, which makes eof_reached true.
	if (pos < INT32_MAX) {
		pos++;
	}
	return byte;
}

int FileAccessMemory::get_buffer(uint8_t *p_dst, int p_length) {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	ERR_FAIL_COND_V(!data, -1);

	const int left = bytes_left();
	const int read = MIN(p_length, left);
	if (read < p_length) {
		WARN_PRINT("Reading less data than requested");
	}
	if (read > 0) {
		memcpy(p_dst, &data[pos], read);
	}
	// With 10 bytes and pos at 8, asking for 4 copies 2 and sets pos to 12.
	pos = (int)MIN((int64_t)pos + p_length, (int64_t)INT32_MAX);
	return read;
}

Error FileAccessMemory::get_error() const {
	return pos >= length ? ERR_FILE_EOF : OK;
}

void FileAccessMemory::flush() {
	ERR_FAIL_COND(!data);
}

void FileAccessMemory::store_8(uint8_t p_byte) {
	ERR_FAIL_COND(!data);
	// A byte at the end is refused and pos stays, whereas store_buffer writes what fits and
	// advances by the full length.
	ERR_FAIL_COND(pos >= length);
	ERR_FAIL_COND(pos < 0);
	data[pos++] = p_byte;
}

void FileAccessMemory::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL_COND(!p_src && p_length > 0);
	ERR_FAIL_COND(p_length < 0);
	ERR_FAIL_COND(!data);

	const int left = bytes_left();
	const int write = MIN(p_length, left);
	if (write < p_length) {
		WARN_PRINT("Writing less data than requested");
	}
	if (write > 0) {
		memcpy(&data[pos], p_src, write);
	}
	pos = (int)MIN((int64_t)pos + p_length, (int64_t)INT32_MAX);
}

bool FileAccessMemory::file_exists(const String &p_name) {
	return false;
}

Error FileAccessMemory::open_buffer(uint8_t *p_data, int p_length) {
	ERR_FAIL_COND_V(p_length < 0, ERR_INVALID_PARAMETER);
	// A null p_data also returns OK, but is_open then reports false.
	data = p_data;
	length = p_length;
	pos = 0;
	return OK;
}
