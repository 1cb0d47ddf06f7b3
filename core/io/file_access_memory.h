#pragma once

// A file over a byte block the caller owns, for readers that get their input
// as a buffer. Reads and writes stay inside the block; it never grows.
//
//     FileAccessMemory f;
//     f.open_buffer(bytes, size);
//     uint32_t magic = f.get_32();

#include "core/os/file_access.h"

class FileAccessMemory : public FileAccess {
	uint8_t *data = nullptr;
	int length = 0;
	// May pass the length; every access checks it.
	int pos = 0;

	// Bytes from the position to the end of the block; 0 when beyond it.
	int bytes_left() const;

public:
	uint32_t _get_unix_permissions(const String &p_path) override;
	Error _set_unix_permissions(const String &p_path, uint32_t p_permissions) override;
	// There are no named buffers: always ERR_FILE_NOT_FOUND.
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_path) override;

	void close() override;
	bool is_open() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;
	bool eof_reached() const override;

	uint8_t get_8() override;
	int get_buffer(uint8_t *p_dst, int p_length) override;

	Error get_error() const override;

	void flush() override;
	void store_8(uint8_t p_byte) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override;

	// Attaches the caller's block, positioned at its start.
	virtual Error open_buffer(uint8_t *p_data, int p_length);

	FileAccessMemory() {}
};
