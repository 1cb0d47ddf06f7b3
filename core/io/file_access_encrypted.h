#pragma once

// A file layered over an opened base file, stored encrypted with AES-256 in
// ECB mode and checked by the MD5 of its plain data. Reading decrypts the
// whole body at open; writing collects in memory and encrypts at close.
//
// Layout (little-endian): "OVEC", mode 1, MD5 of the plain data (16 bytes),
// plain length (64 bits), then the body padded with zeros to 16 bytes.

#include "core/os/file_access.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccessEncrypted : public FileAccess {
public:
	enum Mode {
		MODE_READ,
		MODE_WRITE_AES256,
		MODE_MAX
	};

private:
	int32_t mode = 0;
	Vector<uint8_t> key;
	bool writing = false;
	FileAccess *file = nullptr;
	uint64_t base = 0;
	uint64_t length = 0;
	Vector<uint8_t> data;
	mutable int32_t pos = 0;
	mutable bool eofn = false;

public:
	// On success the base belongs to this file; on failure it stays the
	// caller's.
	Error open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode);
	// The key is the lower-case hex MD5 text of the password's UTF-8 bytes.
	Error open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode);

	uint32_t _get_unix_permissions(const String &p_path) override;
	Error _set_unix_permissions(const String &p_path, uint32_t p_permissions) override;
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_path) override;

	void close() override;
	bool is_open() const override;

	String get_path() const override;
	String get_path_absolute() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;
	bool eof_reached() const override;

	uint8_t get_8() override;
	int get_buffer(uint8_t *p_dst, int p_length) override;

	Error get_error() const override;

	void flush() override;
	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override;

	FileAccessEncrypted() {}
	~FileAccessEncrypted();
};
