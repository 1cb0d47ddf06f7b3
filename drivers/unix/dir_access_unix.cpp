/*
 * Implements directory listing, navigation and file operations on POSIX calls. Each object keeps
 * its own directory in current_path, while the working directory is shared by the whole process,
 * so change_dir enters a directory just to test it and then goes back. Operations such as make_dir
 * and remove send their paths through resolve_path, which produces a system path and refuses one
 * that escapes the user directory. A listing runs from list_dir_begin through repeated get_next
 * calls, with the directory and hidden flags describing the entry returned last.
 */
#include "drivers/unix/dir_access_unix.h"

#include "core/error_macros.h"
#include "core/list.h"
#include "core/os/mutex.h"
#include "core/os/os.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Holds the engine-wide mutex for a scope.
struct GlobalLock {
	GlobalLock() { global_mutex_lock(); }
	~GlobalLock() { global_mutex_unlock(); }
};

// A working-directory text: UTF-8, or one character per byte when invalid.
String decode_system_path(const char *p_bytes) {
	String path;
	if (path.decode_utf8(p_bytes)) {
		path = String(p_bytes);
	}
	return path;
}

} // namespace

DirAccess *DirAccessUnix::create_unix() {
	return memnew(DirAccessUnix);
}

String DirAccessUnix::get_root() const {
	switch (get_access_kind()) {
		case ACCESS_USERDATA:
			return OS::get_singleton()->get_user_data_dir();
		default:
			// The resource directory comes from the project settings once
			// they exist; until then resource objects have no root.
			return String();
	}
}

Error DirAccessUnix::list_dir_begin() {
	list_dir_end();
	listing = opendir(current_path.encode_utf8().char_ptr());
	if (!listing) {
		return ERR_CANT_OPEN;
	}
	return OK;
}

// An empty string marks the end, at which point the listing is already closed. The "." and ".."
// entries are returned too when readdir gives them.
String DirAccessUnix::get_next() {
	if (!listing) {
		return String();
	}
	dirent *entry = readdir(listing);
	if (!entry) {
		list_dir_end();
		return String();
	}

	String name = decode_entry_name(entry->d_name);
	// Some file systems report no type, so unknown entries go through stat as links do; a dangling
	// link fails there and lists as a non-directory.
	if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
		entry_is_dir = entry->d_type == DT_DIR;
	} else {
		// Links are followed: a link to a directory lists as a directory.
		struct stat status = {};
		String path = current_path.plus_file(name);
		entry_is_dir = stat(path.encode_utf8().char_ptr(), &status) == 0 && S_ISDIR(status.st_mode);
	}
	entry_is_hidden = is_hidden_name(name);
	return name;
}

bool DirAccessUnix::current_is_dir() const {
	return entry_is_dir;
}

bool DirAccessUnix::current_is_hidden() const {
	return entry_is_hidden;
}

void DirAccessUnix::list_dir_end() {
	if (listing) {
		closedir(listing);
	}
	listing = nullptr;
	entry_is_dir = false;
}

// Gathers the home directory and the local GTK bookmarks, sorted and without duplicates; with no
// HOME the list is empty.
Vector<String> DirAccessUnix::collect_drives() const {
	List<String> list;
	const char *home = getenv("HOME");
	if (home) {
		list.push_back(String(home));

		char path[1024];
		const int written = snprintf(path, sizeof(path), "%s/.config/gtk-3.0/bookmarks", home);
		// A truncated path is not opened, since it would name a different file. The "e" keeps the
		// descriptor from being inherited by programs started later.
		FILE *fd = (written > 0 && written < (int)sizeof(path)) ? fopen(path, "re") : nullptr;
		if (fd) {
			char line[1024];
			while (fgets(line, sizeof(line), fd)) {
				if (strncmp(line, "file://", 7) != 0) {
					continue;
				}
				String candidate = String(line + 7).strip_edges();
				if (candidate.empty()) {
					continue;
				}
				// Splitting comes before percent decoding so that encoded spaces survive:
				// "/srv/My%20Docs Work" gives "/srv/My%20Docs", then "/srv/My Docs".
				Vector<String> parts = candidate.split_at_whitespace();
				if (parts.size() == 0) {
					continue;
				}
				String drive = parts[0].percent_decode();
				bool known = false;
				for (List<String>::Element *e = list.front(); e; e = e->next()) {
					if (e->get() == drive) {
						known = true;
						break;
					}
				}
				if (!known) {
					list.push_back(drive);
				}
			}
			fclose(fd);
		}
	}
	list.sort();

	Vector<String> drives;
	for (List<String>::Element *e = list.front(); e; e = e->next()) {
		drives.push_back(e->get());
	}
	return drives;
}

int DirAccessUnix::get_drive_count() {
	return collect_drives().size();
}

String DirAccessUnix::get_drive(int p_drive) {
	// The bookmarks are read anew on each call, so an index holds only while they stay unchanged.
	Vector<String> list = collect_drives();
	ERR_FAIL_INDEX_V(p_drive, list.size(), String());
	return list[p_drive];
}

bool DirAccessUnix::drive_flag() const {
	return true;
}

Error DirAccessUnix::change_dir(String p_dir) {
	// Held across the whole visit: a working-directory change by another holder of this lock would
	// otherwise upset getcwd and the restore.
	GlobalLock lock;

	p_dir = fix_path(p_dir);

	char real_current_dir_name[2048];
	ERR_FAIL_COND_V(getcwd(real_current_dir_name, 2048) == nullptr, ERR_BUG);
	String prev_dir = decode_system_path(real_current_dir_name);

	String try_dir;
	if (p_dir.is_abs_path()) {
		try_dir = p_dir;
	} else {
		try_dir = path_simplify(current_path.plus_file(p_dir));
	}

	// Entering the directory proves that it exists and is accessible, and lets getcwd below give
	// its real path with links resolved.
	if (chdir(try_dir.encode_utf8().char_ptr()) != 0) {
		return ERR_INVALID_PARAMETER;
	}

	// Leaving the root is refused silently; a link whose real place lies
	// inside the root may be followed.
	const String root = get_root();
	if (!root.empty() && !path_is_inside(try_dir, root)) {
		ERR_FAIL_COND_V(getcwd(real_current_dir_name, 2048) == nullptr, ERR_BUG);
		String real_dir = decode_system_path(real_current_dir_name);
		if (!path_is_inside(real_dir, root)) {
			// The call still returns OK, so the refusal shows only in the unchanged current
			// directory.
			try_dir = current_path;
		}
	}

	current_path = try_dir;
	ERR_FAIL_COND_V(chdir(prev_dir.encode_utf8().char_ptr()) != 0, ERR_BUG);
	return OK;
}

String DirAccessUnix::get_current_dir() {
	const String root = get_root();
	if (root.empty()) {
		return current_path;
	}
	String rest = current_path;
	if (path_is_inside(rest, root)) {
		rest = rest.substr(root.length());
	}
	if (rest.begins_with("/")) {
		rest = rest.substr(1);
	}
	return (get_access_kind() == ACCESS_USERDATA ? "user://" : "res://") + rest;
}

bool DirAccessUnix::resolve_path(String &r_path) {
	if (!r_path.is_abs_path()) {
		r_path = get_current_dir().plus_file(r_path);
	}
	// The text before fix_path is kept because the escape check takes both forms. The caller's
	// string is rewritten even when false is returned.
	const String given = r_path;
	r_path = fix_path(r_path);
	return !path_escapes_user_dir(given, r_path);
}

Error DirAccessUnix::make_dir(String p_dir) {
	GlobalLock lock;

	if (!resolve_path(p_dir)) {
		return ERR_CANT_CREATE;
	}

	// Creates the last component alone, so a missing parent gives ERR_CANT_CREATE, while an
	// existing file of that name also gives ERR_ALREADY_EXISTS. The umask may narrow the mode.
	if (mkdir(p_dir.encode_utf8().char_ptr(), 0775) == 0) {
		return OK;
	}
	return errno == EEXIST ? ERR_ALREADY_EXISTS : ERR_CANT_CREATE;
}

bool DirAccessUnix::file_exists(String p_file) {
	GlobalLock lock;

	if (!resolve_path(p_file)) {
		return false;
	}

	struct stat status = {};
	return stat(p_file.encode_utf8().char_ptr(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool DirAccessUnix::dir_exists(String p_dir) {
	GlobalLock lock;

	if (!resolve_path(p_dir)) {
		return false;
	}

	struct stat status = {};
	return stat(p_dir.encode_utf8().char_ptr(), &status) == 0 && S_ISDIR(status.st_mode);
}

uint64_t DirAccessUnix::get_space_left() {
	struct statvfs vfs = {};
	if (statvfs(current_path.encode_utf8().char_ptr(), &vfs) != 0) {
		return 0;
	}
	return (uint64_t)vfs.f_bfree * vfs.f_bsize;
}

Error DirAccessUnix::rename(String p_from, String p_to) {
	if (!resolve_path(p_from) || !resolve_path(p_to)) {
		return FAILED;
	}

	// POSIX rename replaces an existing target file and fails across file systems.
	return ::rename(p_from.encode_utf8().char_ptr(), p_to.encode_utf8().char_ptr()) == 0 ? OK : FAILED;
}

Error DirAccessUnix::remove(String p_name) {
	if (!resolve_path(p_name)) {
		return FAILED;
	}

	NarrowString path = p_name.encode_utf8();
	struct stat status = {};
	if (stat(path.char_ptr(), &status) != 0) {
		return FAILED;
	}
	// rmdir accepts an empty directory alone, so one with contents gives FAILED.
	const int result = S_ISDIR(status.st_mode) ? rmdir(path.char_ptr()) : unlink(path.char_ptr());
	return result == 0 ? OK : FAILED;
}

String DirAccessUnix::get_filesystem_type() const {
	return String();
}

String DirAccessUnix::decode_entry_name(const char *p_name) const {
	String name;
	name.decode_utf8(p_name);
	return name;
}

bool DirAccessUnix::is_hidden_name(const String &p_name) const {
	return p_name != "." && p_name != ".." && p_name.begins_with(".");
}

uint64_t DirAccessUnix::get_modified_time(String p_file) {
	if (!p_file.is_abs_path()) {
		p_file = current_path.plus_file(p_file);
	}
	const String given = p_file;
	p_file = fix_path(p_file);
	if (path_escapes_user_dir(given, p_file)) {
		// Zero stands for a refused path as well as a failed lookup; otherwise the result is in
		// seconds since the epoch.
		return 0;
	}

	struct stat status = {};
	if (stat(p_file.encode_utf8().char_ptr(), &status) != 0) {
		ERR_FAIL_V(0);
	}
	return status.st_mtime;
}

DirAccessUnix::DirAccessUnix() {
	char real_current_dir_name[2048];
	if (getcwd(real_current_dir_name, 2048) == nullptr) {
		report_error("DirAccessUnix", "drivers/unix/dir_access_unix.cpp", __LINE__, "Condition \"getcwd(real_current_dir_name, 2048) == __null\" is true.");
		return;
	}
	current_path = decode_system_path(real_current_dir_name);
	change_dir(current_path);
}

DirAccessUnix::~DirAccessUnix() {
	// Closes a listing that was abandoned before its last entry.
	list_dir_end();
}
