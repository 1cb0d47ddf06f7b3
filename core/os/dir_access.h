#pragma once

// The interface through which the engine lists, creates, copies, renames and
// removes directories and files. Callers own what open() and create() return.
//
//     DirAccess *da = DirAccess::open("user://saves");
//     if (da) {
//         da->list_dir_begin();
//         for (String name = da->get_next(); !name.empty(); name = da->get_next()) {
//             ...
//         }
//         da->list_dir_end();
//         memdelete(da);
//     }

#include "core/error_list.h"
#include "core/os/memory.h"
#include "core/ustring.h"

class DirAccess {
public:
	enum AccessKind {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX
	};

	typedef DirAccess *(*CreateFunc)();

private:
	AccessKind access_kind = ACCESS_FILESYSTEM;

	static CreateFunc create_func[ACCESS_MAX];

protected:
	// The real path behind a "res://" or "user://" prefix for this kind.
	String fix_path(const String &p_path) const;

public:
	// Listing: list_dir_begin, get_next until it answers the empty string,
	// then list_dir_end.
	virtual Error list_dir_begin() = 0;
	virtual String get_next() = 0;
	virtual bool current_is_dir() const = 0;
	virtual bool current_is_hidden() const = 0;
	virtual void list_dir_end() = 0;

	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;
	// The drive the current directory is on, 0 when none matches.
	virtual int get_current_drive();
	virtual bool drive_flag() const;

	virtual Error change_dir(String p_dir) = 0;
	virtual String get_current_dir() = 0;
	virtual String get_current_dir_without_drive();
	virtual Error make_dir(String p_dir) = 0;
	// Makes every missing directory of the path; existing ones are fine.
	virtual Error make_dir_recursive(String p_dir);
	// Removes everything below the current directory.
	virtual Error erase_contents_recursive();

	virtual bool file_exists(String p_file) = 0;
	virtual bool dir_exists(String p_dir) = 0;
	virtual uint64_t get_space_left() = 0;

	// Copies a file; permission bits -1 leave them as created.
	virtual Error copy(String p_from, String p_to, int p_chmod_flags = -1);
	virtual Error rename(String p_from, String p_to) = 0;
	virtual Error remove(String p_name) = 0;

	virtual String get_filesystem_type() const = 0;

	AccessKind get_access_kind() const { return access_kind; }

	// A new object for the path's prefix ("res://", "user://", anything else),
	// or null when no kind is installed for it.
	static DirAccess *create_for_path(const String &p_path);
	// Opens the directory; null on failure with the reason in r_error.
	static DirAccess *open(const String &p_path, Error *r_error = nullptr);
	static DirAccess *create(AccessKind p_access);
	static void set_creator(AccessKind p_access, CreateFunc p_func);

	virtual ~DirAccess() {}
};

// Lists the current directory of the object and removes everything in it,
// subdirectories first; the first error stops it.
Error erase_recursive(DirAccess *p_da);

// Path text of the file layer, for checks that must not be fooled: unlike
// String::collapse_path, ".." segments that climb above the start are kept,
// so "a/../../b" never looks like it lies inside "b". "." segments are
// removed, other ".." segments resolved against the previous one,
// backslashes turned into slashes and repeated slashes squeezed; a
// "res://", "user://", "local://", drive or "/" prefix stays.
String path_simplify(const String &p_path);
// True when the path, simplified, is the root or lies below it.
bool path_is_inside(const String &p_path, const String &p_root);
// True when a "user://" path fixed to p_fixed would leave the user data
// directory through ".." segments.
bool path_escapes_user_dir(const String &p_given, const String &p_fixed);
