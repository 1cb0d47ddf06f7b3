#pragma once

// Directories of the host file system over the POSIX directory calls. Each
// object keeps its own current directory; the process's working directory
// is only changed for a moment inside change_dir, under the global mutex.
// An object for "res://" or "user://" never leaves its root.

#include "core/os/dir_access.h"

#include <dirent.h>

class DirAccessUnix : public DirAccess {
	DIR *listing = nullptr;
	String current_path;
	bool entry_is_dir = false;
	bool entry_is_hidden = false;

	// The real directory behind this object's prefix; empty for plain paths.
	String get_root() const;
	// The drive list: HOME and the desktop's bookmarked folders, sorted.
	Vector<String> collect_drives() const;
	// Makes the path absolute against the current directory and fixes its
	// prefix; false when a "user://" path would leave the user data directory.
	bool resolve_path(String &r_path);

public:
	static DirAccess *create_unix();

	Error list_dir_begin() override;
	String get_next() override;
	bool current_is_dir() const override;
	bool current_is_hidden() const override;
	void list_dir_end() override;

	int get_drive_count() override;
	String get_drive(int p_drive) override;
	bool drive_flag() const override;

	Error change_dir(String p_dir) override;
	String get_current_dir() override;
	Error make_dir(String p_dir) override;

	bool file_exists(String p_file) override;
	bool dir_exists(String p_dir) override;
	uint64_t get_space_left() override;

	Error rename(String p_from, String p_to) override;
	Error remove(String p_name) override;

	String get_filesystem_type() const override;

	virtual String decode_entry_name(const char *p_name) const;
	// Names starting with "." other than "." and "..".
	virtual bool is_hidden_name(const String &p_name) const;
	virtual uint64_t get_modified_time(String p_file);

	DirAccessUnix();
	~DirAccessUnix() override;
};
