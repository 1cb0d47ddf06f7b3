#pragma once

// A file compressed in independent blocks over another file. Reading holds
// one decompressed block; writing keeps the whole content in memory and
// compresses it block by block on close.
//
// Layout (little-endian): magic (4 bytes), mode, block size B, total size T,
// T / B + 1 compressed block sizes, the compressed blocks, the magic again.
//
//     FileAccessCompressed *fc = memnew(FileAccessCompressed);
//     fc->configure("OCMP", Compression::MODE_ZSTD);
//     if (fc->_open(path, FileAccess::WRITE) == OK) { fc->store_32(1); }
//     memdelete(fc); // writes the file

#include "core/io/compression.h"
#include "core/os/file_access.h"
#include "core/vector.h"

class FileAccessCompressed : public FileAccess {
	Compression::Mode mode = Compression::MODE_ZSTD;
	bool writing = false;
	uint32_t write_position = 0;
	uint8_t *write_bytes = nullptr;
	uint32_t write_capacity = 0;
	uint32_t write_max = 0;
	uint32_t block_size = 0;

	bool eof_flag = false;
	bool end_reached = false;

	struct ReadBlock {
		int csize;
		int offset;
	};

	Vector<uint8_t> compressed_block;
	uint8_t *read_bytes = nullptr;
	int block_index = 0;
	int block_count = 0;
	int block_length = 0;
	int block_position = 0;
	Vector<ReadBlock> block_table;
	uint32_t read_total = 0;

	String magic = "OCMP";
	Vector<uint8_t> content_buffer;

	FileAccess *f = nullptr;

	// Reads the compressed bytes of the block from the base's position and
	// decompresses them into the content buffer.
	void load_block(int p_index);
	// Moves to the next block after the last byte of the held one.
	void advance_block();

public:
	// The magic (cut or padded with spaces to four characters) and the mode
	// of the files this object writes and accepts.
	void configure(const String &p_magic, Compression::Mode p_mode = Compression::MODE_ZSTD);

	// Reads a compressed file whose magic the caller has already consumed.
	// On success this object owns the base.
	Error open_after_magic(FileAccess *p_base);

	uint32_t _get_unix_permissions(const String &p_path) override;
	Error _set_unix_permissions(const String &p_path, uint32_t p_permissions) override;
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_path) override;

	void close() override;
	bool is_open() const override;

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

	bool file_exists(const String &p_name) override;

	FileAccessCompressed() {}
	~FileAccessCompressed() override;
};
