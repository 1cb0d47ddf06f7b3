#pragma once

// Packs: single files holding a project's files under their "res://" paths.
// The process-wide index maps each path's digest to the pack entry that
// holds it and keeps a directory tree of all mounted paths; pack sources
// (the pack file reader here, zip archives elsewhere) fill it. Packed files
// are read through FileAccessPack and the tree through DirAccessPack.
//
// Pack layout (little-endian): "OVPC", format version 1, engine major,
// minor and patch, sixteen reserved words, the file count, then per file its
// path (32-bit length and UTF-8 bytes), 64-bit offset, 64-bit size and MD5.

#include "core/list.h"
#include "core/map.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/set.h"
#include "core/ustring.h"
#include "core/vector.h"

#define PACK_HEADER_MAGIC 0x4350564f // "OVPC"
#define PACK_FORMAT_VERSION 1

class PackSource;

class PackIndex {
	friend class FileAccessPack;
	friend class DirAccessPack;
	friend class PackSource;

public:
	struct PackEntry {
		String pack;
		uint64_t offset = 0;
		uint64_t size = 0;
		uint8_t md5[16] = {};
		PackSource *src = nullptr;
	};

	// A node of the directory tree of the mounted paths.
	struct PackDir {
		PackDir *parent = nullptr;
		String name;
		Map<String, PackDir *> subdirs;
		Set<String> files;
	};

	// The MD5 of a path's UTF-8 text as two 64-bit halves.
	struct PathDigest {
		uint64_t a = 0;
		uint64_t b = 0;

		_FORCE_INLINE_ bool operator<(const PathDigest &p_other) const {
			return a == p_other.a ? b < p_other.b : a < p_other.a;
		}

		PathDigest() {}
		explicit PathDigest(const String &p_path);
	};

private:
	static PackIndex *singleton;

	Map<PathDigest, PackEntry> files;
	Vector<PackSource *> sources;
	PackDir *root = nullptr;

	void _free_packed_dirs(PackDir *p_dir);

public:
	static PackIndex *get_singleton() { return singleton; }

	// The index owns the sources it is given.
	void add_pack_source(PackSource *p_source);
	int get_pack_source_count() const { return sources.size(); }
	PackSource *get_pack_source(int p_idx) const;

	// Records one file of a mounted pack; an existing path is kept unless
	// p_replace_files.
	void add_path(const String &p_pack_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files);

	// A new file reading the path from its pack, or null.
	FileAccess *try_open_path(const String &p_path);
	bool has_path(const String &p_path);
	bool has_directory(const String &p_path);

	PackIndex();
	~PackIndex();
};

// A reader of one kind of pack.
class PackSource {
public:
	// Mounts the file when it is this kind of pack.
	virtual bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) = 0;
	// A new file over the entry, owned by the caller.
	virtual FileAccess *get_file(const String &p_path, PackIndex::PackEntry *p_file) = 0;
	virtual ~PackSource() {}
};

class PackedSourcePCK : public PackSource {
public:
	bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) override;
	FileAccess *get_file(const String &p_path, PackIndex::PackEntry *p_file) override;
};

// Reads one packed file through its own handle on the pack.
class FileAccessPack : public FileAccess {
	PackIndex::PackEntry pf;
	uint64_t pos = 0;
	mutable bool eof = false;
	FileAccess *f = nullptr;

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

	void set_endian_swap(bool p_swap) override;

	Error get_error() const override;

	void flush() override;
	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override;

	FileAccessPack(const String &p_path, const PackIndex::PackEntry &p_file);
	~FileAccessPack();
};

// The directory tree of the mounted packs; read-only.
class DirAccessPack : public DirAccess {
	PackIndex::PackDir *current;
	List<String> list_dirs;
	List<String> list_files;
	bool cdir = false;

	PackIndex::PackDir *_find_dir(String p_dir);

public:
	static DirAccess *create();

	Error list_dir_begin() override;
	String get_next() override;
	bool current_is_dir() const override;
	bool current_is_hidden() const override;
	void list_dir_end() override;

	int get_drive_count() override;
	String get_drive(int p_drive) override;

	Error change_dir(String p_dir) override;
	String get_current_dir() override;

	bool file_exists(String p_file) override;
	bool dir_exists(String p_dir) override;

	Error make_dir(String p_dir) override;
	Error rename(String p_from, String p_to) override;
	Error remove(String p_name) override;

	uint64_t get_space_left() override;
	String get_filesystem_type() const override;

	DirAccessPack();
	~DirAccessPack();
};
