/*
 * Holds the parts of directory access that need no platform code: text rules for paths, the choice
 * of an object by path prefix, and recursive or bytewise work built on the virtual calls of a
 * concrete kind. A creator has to be installed for a kind before create() can hand out objects of
 * it; open() then moves the new object into the directory. Recursive deletion steers one object up
 * and down the tree, so its current directory is state shared by all levels.
 */
#include "core/os/dir_access.h"

#include "core/error_macros.h"
#include "core/list.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/vector.h"

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/os/dir_access", __LINE__, m_text)
#undef _ERR_REPORT_MSG
#define _ERR_REPORT_MSG(m_text, m_msg) report_error(__FUNCTION__, "core/os/dir_access", __LINE__, m_text, m_msg)

DirAccess::CreateFunc DirAccess::create_func[ACCESS_MAX] = {};

String path_simplify(const String &p_path) {
	String s = p_path.replace("\\", "/");
	String drive;
	if (s.begins_with("local://")) {
		drive = "local://";
		s = s.substr(8);
	} else if (s.begins_with("res://")) {
		drive = "res://";
		s = s.substr(6);
	} else if (s.begins_with("user://")) {
		drive = "user://";
		s = s.substr(7);
	} else if (s.begins_with("/")) {
		drive = "/";
		s = s.substr(1);
	} else {
		// The colon must come before the first slash to count as a drive: "C:/x" has them at 1 and
		// 2 and gives "C:/", while "a/b:/c" has them at 3 and 1 and stays relative.
		int p = s.find(":/");
		if (p != -1 && p < s.find("/")) {
			drive = s.substr(0, p + 2);
			s = s.substr(p + 2);
		}
	}

	Vector<String> parts = s.split("/", false);
	Vector<String> kept;
	for (int i = 0; i < parts.size(); i++) {
		const String &part = parts[i];
		if (part == ".") {
			continue;
		}
		// A kept ".." is not cancelled by the next one: "a/../../b" drops "a", keeps the second
		// ".." and gives "../b".
		if (part == ".." && kept.size() > 0 && kept[kept.size() - 1] != "..") {
			kept.remove(kept.size() - 1);
			continue;
		}
		kept.push_back(part);
	}

	String result = drive;
	for (int i = 0; i < kept.size(); i++) {
		if (i > 0) {
			result += "/";
		}
		result += kept[i];
	}
	return result;
}

bool path_is_inside(const String &p_path, const String &p_root) {
	const String path = path_simplify(p_path);
	const String root = path_simplify(p_root);
	if (!path.begins_with(root)) {
		return false;
	}
	return path.length() == root.length() || root.ends_with("/") || path[root.length()] == '/';
}

bool path_escapes_user_dir(const String &p_given, const String &p_fixed) {
	if (!p_given.begins_with("user://")) {
		return false;
	}
	const String root = OS::get_singleton()->get_user_data_dir();
	return !root.empty() && !path_is_inside(p_fixed, root);
}

static String lower_case(const String &p_text) {
	String lower = p_text;
	const int len = lower.length();
	if (len > 0) {
		CharType *w = lower.ptrw();
		for (int i = 0; i < len; i++) {
			w[i] = String::char_lowercase(w[i]);
		}
	}
	return lower;
}

// Both sides are lowered so that "C:/" and "c:/" match; the first drive whose text starts the path
// wins.
int DirAccess::get_current_drive() {
	String path = lower_case(get_current_dir());
	for (int i = 0; i < get_drive_count(); i++) {
		String drive = lower_case(get_drive(i));
		if (path.begins_with(drive)) {
			return i;
		}
	}
	return 0;
}

bool DirAccess::drive_flag() const {
	return false;
}

String DirAccess::get_current_dir_without_drive() {
	return get_current_dir();
}

Error DirAccess::make_dir_recursive(String p_dir) {
	if (p_dir.length() < 1) {
		return OK;
	}

	String full_dir;
	if (!p_dir.is_abs_path()) {
		full_dir = get_current_dir().plus_file(p_dir);
	} else {
		full_dir = p_dir;
	}
	full_dir = full_dir.replace("\\", "/");

	String base;
	if (full_dir.begins_with("res://")) {
		base = "res://";
	} else if (full_dir.begins_with("user://")) {
		base = "user://";
	} else if (full_dir.begins_with("/")) {
		base = "/";
	} else if (full_dir.find(":/") != -1) {
		base = full_dir.substr(0, full_dir.find(":/") + 2);
	} else {
		ERR_FAIL_V(ERR_INVALID_PARAMETER);
	}

	full_dir = path_simplify(full_dir.replace_first(base, ""));
	Vector<String> subdirs = full_dir.split("/");

	String current = base;
	for (int i = 0; i < subdirs.size(); i++) {
		current = current.plus_file(subdirs[i]);
		Error err = make_dir(current);
		if (err != OK && err != ERR_ALREADY_EXISTS) {
			ERR_FAIL_V(err);
		}
	}
	return OK;
}

Error erase_recursive(DirAccess *p_da) {
	List<String> dirs;
	List<String> files;

	// Names are collected and the listing closed first, because the recursion below starts a new
	// listing on this same object and the loops remove entries.
	p_da->list_dir_begin();
	for (String n = p_da->get_next(); !n.empty(); n = p_da->get_next()) {
		if (n == "." || n == "..") {
			continue;
		}
		if (p_da->current_is_dir()) {
			dirs.push_back(n);
		} else {
			files.push_back(n);
		}
	}
	p_da->list_dir_end();

	for (List<String>::Element *e = dirs.front(); e; e = e->next()) {
		Error err = p_da->change_dir(e->get());
		if (err != OK) {
			return err;
		}
		err = erase_recursive(p_da);
		if (err != OK) {
			// Steps back up even after a failure, but returns the error that stopped the deletion,
			// not the result of this move.
			p_da->change_dir("..");
			return err;
		}
		err = p_da->change_dir("..");
		if (err != OK) {
			return err;
		}
		// The path is built from the current directory, so the object must be back in the parent
		// by now; the child has just been emptied.
		err = p_da->remove(p_da->get_current_dir().plus_file(e->get()));
		if (err != OK) {
			return err;
		}
	}

	for (List<String>::Element *e = files.front(); e; e = e->next()) {
		Error err = p_da->remove(p_da->get_current_dir().plus_file(e->get()));
		if (err != OK) {
			return err;
		}
	}
	return OK;
}

Error DirAccess::erase_contents_recursive() {
	return erase_recursive(this);
}

String DirAccess::fix_path(const String &p_path) const {
	switch (access_kind) {
		case ACCESS_USERDATA: {
			if (p_path.begins_with("user://")) {
				String data_dir = OS::get_singleton()->get_user_data_dir();
				if (!data_dir.empty()) {
					return p_path.replace_first("user:/", data_dir);
				}
				return p_path.replace_first("user://", "");
			}
		} break;
		default:
			// Resources are localised by the project settings once they exist.
			break;
	}
	return p_path;
}

Error DirAccess::copy(String p_from, String p_to, int p_chmod_flags) {
	Error err;
	FileAccess *fsrc = FileAccess::open(p_from, FileAccess::READ, &err);
	if (!fsrc) {
		ERR_PRINT(("Failed to open " + p_from).encode_utf8().char_ptr());
		return err;
	}

	FileAccess *fdst = FileAccess::open(p_to, FileAccess::WRITE, &err);
	if (!fdst) {
		memdelete(fsrc);
		ERR_PRINT(("Failed to open " + p_to).encode_utf8().char_ptr());
		return err;
	}

	// The whole length, also beyond 4 GiB.
	fsrc->seek_end(0);
	const uint64_t size = fsrc->get_position();
	fsrc->seek(0);

	err = OK;
	for (uint64_t i = 0; i < size; i++) {
		if (fsrc->get_error() != OK) {
			err = fsrc->get_error();
			break;
		}
		if (fdst->get_error() != OK) {
			err = fdst->get_error();
			break;
		}
		fdst->store_8(fsrc->get_8());
	}

	if (err == OK && p_chmod_flags != -1) {
		// The target is closed before its permissions are changed by path. ERR_UNAVAILABLE is
		// accepted, so a finished copy does not fail for want of permission support.
		fdst->close();
		err = FileAccess::set_unix_permissions(p_to, p_chmod_flags);
		if (err == ERR_UNAVAILABLE) {
			err = OK;
		}
	}

	memdelete(fsrc);
	memdelete(fdst);
	return err;
}

DirAccess *DirAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	}
	if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

DirAccess *DirAccess::open(const String &p_path, Error *r_error) {
	DirAccess *da = create_for_path(p_path);
	ERR_FAIL_COND_V(!da, nullptr);

	Error err = da->change_dir(p_path);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(da);
		return nullptr;
	}
	return da;
}

DirAccess *DirAccess::create(AccessKind p_access) {
	if ((int)p_access < 0 || p_access >= ACCESS_MAX || !create_func[p_access]) {
		return nullptr;
	}
	DirAccess *da = create_func[p_access]();
	if (da) {
		// Creators take no argument, so the kind is set afterwards; fix_path() depends on it.
		da->access_kind = p_access;
	}
	return da;
}

void DirAccess::set_creator(AccessKind p_access, CreateFunc p_func) {
	ERR_FAIL_INDEX(p_access, ACCESS_MAX);
	create_func[p_access] = p_func;
}
