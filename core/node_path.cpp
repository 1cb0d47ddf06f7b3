/*
 * Parses, compares, simplifies and prints node paths whose contents sit in a reference-counted
 * record. A string or a list of names ends in _make, which creates a record with one reference;
 * copies go through _share and add one, and release drops one. After _make only the caches of a
 * record change, so simplify builds a new record instead of editing the old one. A null data
 * pointer stands for the empty path.
 */
#include "core/node_path.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"

// Guards the joined-subnames cache of every path record.
static Mutex joined_subnames_mutex;

void NodePath::_share(const NodePath &p_path) {
	// data stays as it was when p_path is empty or ref() fails, so callers must have cleared it
	// first; otherwise this path would keep a record it no longer counts.
	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
}

void NodePath::_make(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute) {
	data = memnew(PathRecord);
	data->refcount.init(1);
	data->path = p_path;
	data->subpath = p_subpath;
	data->absolute = p_absolute;
}

void NodePath::release() {
	// unref() returns true for the last holder, which alone frees the record. Clearing data
	// afterwards makes a second release() do nothing.
	if (data && data->refcount.unref()) {
		memdelete(data);
	}
	data = nullptr;
}

void NodePath::operator=(const NodePath &p_path) {
	// Without this test, release() would clear data before _share() reads it, and a
	// self-assignment would empty the path.
	if (this == &p_path) {
		return;
	}
	release();
	_share(p_path);
}

void NodePath::assign_unchecked(const NodePath &p_path) {
	release();
	_share(p_path);
}

NodePath::NodePath(const NodePath &p_path) {
	_share(p_path);
}

NodePath::NodePath(const Vector<StringName> &p_path, bool p_absolute) {
	// No names means the empty path even with p_absolute set; the string "/" instead gives a
	// record with no names and the absolute flag.
	if (p_path.empty()) {
		return;
	}
	_make(p_path, Vector<StringName>(), p_absolute);
}

NodePath::NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute) {
	if (p_path.empty() && p_subpath.empty()) {
		return;
	}
	_make(p_path, p_subpath, p_absolute);
}

NodePath::NodePath(const String &p_path) {
	int length = p_path.length();
	if (length == 0) {
		return;
	}
	// Reading at position length gives the terminating 0.
	const CharType *text = p_path.char_ptr();
	bool absolute = text[0] == '/';

	Vector<StringName> subpath;
	int names_end = length;
	for (int p = 0; p < length; p++) {
		if (text[p] != ':') {
			continue;
		}
		// The first ":" ends the names and the rest splits into subnames: "a:b:c" gives names_end
		// 1 and the subnames b and c.
		int from = p + 1;
		for (int i = from; i <= length; i++) {
			if (i < length && text[i] != ':') {
				continue;
			}
			if (i == from) {
				if (i == length) {
					break; // A trailing ":" is allowed.
				}
				// An empty subname, as in "a::b", leaves data null, which is the empty path.
				report_error("NodePath", "core/node_path", __LINE__, "Method failed.");
				return;
			}
			subpath.push_back(StringName(p_path.substr(from, i - from)));
			from = i + 1;
		}
		names_end = p;
		break;
	}

	int start = absolute ? 1 : 0;
	int name_count = 0;
	// Counting the names first lets the array be sized once. Repeated or trailing slashes add no
	// names, so "a//b/" counts 2.
	bool last_was_separator = true;
	for (int i = start; i < names_end; i++) {
		if (text[i] == '/') {
			last_was_separator = true;
		} else {
			if (last_was_separator) {
				name_count++;
			}
			last_was_separator = false;
		}
	}

	if (name_count == 0 && !absolute && subpath.empty()) {
		return;
	}

	Vector<StringName> path;
	if (name_count > 0) {
		if (path.resize(name_count) != OK) {
			return;
		}
		StringName *names = path.ptrw();
		int index = 0;
		int from = -1;
		for (int i = start; i <= names_end; i++) {
			bool separator = i == names_end || text[i] == '/';
			if (!separator && from < 0) {
				from = i;
			} else if (separator && from >= 0) {
				ERR_FAIL_INDEX(index, path.size());
				names[index++] = StringName(p_path.substr(from, i - from));
				from = -1;
			}
		}
	}
	_make(path, subpath, absolute);
}

StringName NodePath::get_name(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	ERR_FAIL_INDEX_V(p_idx, data->path.size(), StringName());
	return data->path[p_idx];
}

StringName NodePath::get_subname(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	ERR_FAIL_INDEX_V(p_idx, data->subpath.size(), StringName());
	return data->subpath[p_idx];
}

Vector<StringName> NodePath::get_subnames() const {
	if (!data) {
		return Vector<StringName>();
	}
	return data->subpath;
}

StringName NodePath::get_concatenated_subnames() const {
	ERR_FAIL_COND_V(!data, StringName());
	MutexLock lock(joined_subnames_mutex);
	if (data->joined_subnames.empty()) {
		int count = data->subpath.size();
		String joined;
		for (int i = 0; i < count; i++) {
			if (i > 0) {
				joined += ":";
			}
			joined += String(data->subpath[i]);
		}
		data->joined_subnames = StringName(joined);
	}
	return data->joined_subnames;
}

NodePath NodePath::get_as_property_path() const {
	if (!data || data->path.empty()) {
		return *this;
	}
	String joined;
	int count = data->path.size();
	for (int i = 0; i < count; i++) {
		if (i > 0) {
			joined += "/";
		}
		joined += String(data->path[i]);
	}
	// The joined names go in front of the copied subnames: "a/b:c" yields the subnames "a/b" and
	// "c". An absolute flag is dropped.
	Vector<StringName> subpath = data->subpath;
	subpath.insert(0, StringName(joined));
	return NodePath(Vector<StringName>(), subpath, false);
}

NodePath::operator String() const {
	if (!data) {
		return String();
	}
	String text;
	if (data->absolute) {
		text = "/";
	}
	int count = data->path.size();
	for (int i = 0; i < count; i++) {
		if (i > 0) {
			text += "/";
		}
		text += String(data->path[i]);
	}
	count = data->subpath.size();
	for (int i = 0; i < count; i++) {
		text += ":";
		text += String(data->subpath[i]);
	}
	return text;
}

void NodePath::simplify() {
	if (!data) {
		return;
	}
	Vector<StringName> names = data->path;
	bool changed = false;
	int i = 0;
	while (i < names.size() && names.size() != 1) {
		if (names[i] == ".") {
			names.remove(i);
			changed = true;
		} else if (i > 0 && names[i] == ".." && names[i - 1] != "." && names[i - 1] != "..") {
			names.remove(i - 1);
			names.remove(i - 1);
			changed = true;
			if (names.empty()) {
				names.push_back(StringName("."));
				break;
			}
			// Stepping back looks again at the name that closed the gap: in a/b/../.. i goes from
			// 2 to 1, where the next ".." cancels a.
			i--;
		} else {
			i++;
		}
	}
	if (!changed) {
		return;
	}
	// Copied before release(), which may free the record they live in.
	const Vector<StringName> subnames = data->subpath;
	const bool absolute = data->absolute;
	release();
	_make(names, subnames, absolute);
}

NodePath NodePath::simplified() const {
	NodePath path = *this;
	path.simplify();
	return path;
}

bool NodePath::operator==(const NodePath &p_path) const {
	if (data == p_path.data) {
		return true;
	}
	if (!data || !p_path.data) {
		return false;
	}
	if (data->absolute != p_path.data->absolute) {
		return false;
	}
	int path_count = data->path.size();
	int subpath_count = data->subpath.size();
	if (path_count != p_path.data->path.size() || subpath_count != p_path.data->subpath.size()) {
		return false;
	}
	const StringName *names = data->path.ptr();
	const StringName *other_names = p_path.data->path.ptr();
	for (int i = 0; i < path_count; i++) {
		if (names[i] != other_names[i]) {
			return false;
		}
	}
	const StringName *subnames = data->subpath.ptr();
	const StringName *other_subnames = p_path.data->subpath.ptr();
	for (int i = 0; i < subpath_count; i++) {
		if (subnames[i] != other_subnames[i]) {
			return false;
		}
	}
	return true;
}

void NodePath::update_hash_cache() const {
	uint32_t hash = data->absolute ? 1 : 0;
	const StringName *names = data->path.ptr();
	for (int i = 0; i < data->path.size(); i++) {
		// XOR ignores order, so a/b and b/a hash alike and operator== must tell them apart.
		hash ^= names[i].hash();
	}
	const StringName *subnames = data->subpath.ptr();
	for (int i = 0; i < data->subpath.size(); i++) {
		hash ^= subnames[i].hash();
	}
	// The value is written before the flag, with release order, so a reader in hash() that sees
	// hash_valid true also sees the value. Threads racing here store the same number.
	data->hash_value.store(hash, std::memory_order_relaxed);
	data->hash_valid.store(true, std::memory_order_release);
}
