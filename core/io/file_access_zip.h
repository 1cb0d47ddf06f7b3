#pragma once

// Zip archives (".zip" or ".pcz") mounted as packs: every entry is listed
// in the pack index as "res://" + its name and read through FileAccessZip,
// which decompresses with minizip through its own handle on the archive.

#include "core/io/file_access_pack.h"
#include "core/map.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <minizip/unzip.h>

class ZipArchive : public PackSource {
public:
	struct File {
		int package = -1;
		unz64_file_pos file_pos;
		File() {}
	};

private:
	struct Package {
		String filename;
		unzFile zfile = nullptr;
	};
	Vector<Package> packages;
	Map<String, File> files;

	static ZipArchive *instance;

public:
	static ZipArchive *get_singleton();

	void close_handle(unzFile p_file) const;
	// A new handle positioned on the entry and ready to read, or null.
	unzFile get_file_handle(String p_file) const;

	bool file_exists(String p_name) const;

	bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) override;
	FileAccess *get_file(const String &p_path, PackIndex::PackEntry *p_file) override;

	ZipArchive();
	~ZipArchive();
};

class FileAccessZip : public FileAccess {
	unzFile zfile = nullptr;
	unz_file_info file_info;
	mutable bool at_eof = false;

	void _seek_to(int64_t p_position);

public:
	uint32_t _get_unix_permissions(const String &p_path) override { return 0; }
	Error _set_unix_permissions(const String &p_path, uint32_t p_permissions) override { return FAILED; }
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_path) override { return 0; }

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

	FileAccessZip(const String &p_path, const PackIndex::PackEntry &p_file);
	~FileAccessZip();
};
