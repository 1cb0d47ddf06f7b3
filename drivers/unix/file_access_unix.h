#pragma once

// Files of the host file system over a buffered C stream. With save and swap
// on, a file opened for writing only is written to a ".tmp" file beside it
// and moved over the target on close, so the target holds either its old
// content or the complete new one.

#include "core/os/file_access.h"

#include <cstdio>

class FileAccessUnix : public FileAccess {
	FILE *f = nullptr;
	int open_flags = 0;
	mutable Error last_error = OK;
	String final_path;
	String real_path;
	String given_path;

	// Turns the stream's end-of-file indicator into ERR_FILE_EOF.
	void check_errors() const;

public:
	// Consulted by _open only; off at start.
	static bool save_and_swap_enabled;

	static FileAccess *create_unix();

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

	bool file_exists(const String &p_path) override;

	FileAccessUnix() {}
	~FileAccessUnix() override;
};
