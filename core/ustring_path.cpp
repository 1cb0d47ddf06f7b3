// File path operations of String and the textual check of IP addresses.
// None of them touches the file system.

#include "core/ustring.h"

static _FORCE_INLINE_ bool is_separator(CharType p_char) {
	return p_char == '/' || p_char == '\\';
}

// The position of the last "/" or backslash, -1 when there is none.
static int last_separator(const String &p_path) {
	const CharType *src = p_path.ptr();
	for (int i = p_path.length() - 1; i >= 0; i--) {
		if (is_separator(src[i])) {
			return i;
		}
	}
	return -1;
}

// The position of a drive marker, ":/" or else ":" and a backslash.
static int find_drive_marker(const String &p_path) {
	int pos = p_path.find(":/");
	return pos != -1 ? pos : p_path.find(":\\");
}

bool String::is_abs_path() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	if (is_separator(ptr()[0])) {
		return true;
	}
	return len > 1 && find_drive_marker(*this) != -1;
}

bool String::is_valid_filename() const {
	if (empty() || strip_edges() != *this) {
		return false;
	}
	static const char forbidden[] = ":/\\?*\"|%<>";
	const CharType *src = ptr();
	const int len = length();
	for (int i = 0; i < len; i++) {
		for (const char *f = forbidden; *f; f++) {
			if (src[i] == CharType(*f)) {
				return false;
			}
		}
	}
	return true;
}

bool String::is_resource_path() const {
	return begins_with("res://") && find("::") == -1;
}

String String::plus_file(const String &p_file) const {
	if (empty()) {
		return p_file;
	}
	if (ptr()[length() - 1] == '/' || (!p_file.empty() && p_file.ptr()[0] == '/')) {
		return *this + p_file;
	}
	return *this + "/" + p_file;
}

String String::get_base_dir() const {
	// The root: a prefix up to its colon and the separators after it
	// ("res://", "C:/"), or a leading "/".
	int root_len = 0;
	int marker = find_drive_marker(*this);
	const CharType *src = ptr();
	if (marker != -1) {
		root_len = marker + 1;
		while (root_len < length() && is_separator(src[root_len])) {
			root_len++;
		}
	} else if (begins_with("/")) {
		root_len = 1;
	}
	int sep = last_separator(*this);
	if (sep < root_len) {
		return substr(0, root_len);
	}
	return substr(0, sep);
}

String String::get_file() const {
	int sep = last_separator(*this);
	return sep == -1 ? *this : substr(sep + 1);
}

// The position of the extension's dot, -1 when the file part has none.
static int extension_dot(const String &p_path) {
	const CharType *src = p_path.ptr();
	for (int i = p_path.length() - 1; i >= 0; i--) {
		if (src[i] == '.') {
			return i;
		}
		if (is_separator(src[i])) {
			return -1;
		}
	}
	return -1;
}

String String::get_basename() const {
	int dot = extension_dot(*this);
	return dot == -1 ? *this : substr(0, dot);
}

String String::get_extension() const {
	int dot = extension_dot(*this);
	return dot == -1 ? String() : substr(dot + 1);
}

String String::collapse_path() const {
	String drive;
	String rest;
	static const char *const prefixes[] = { "local://", "res://", "user://" };
	for (const char *prefix : prefixes) {
		if (begins_with(prefix)) {
			int prefix_len = int(strlen(prefix));
			drive = substr(0, prefix_len);
			rest = substr(prefix_len);
			break;
		}
	}
	if (drive.empty()) {
		int marker = find_drive_marker(*this);
		int first_slash = find("/");
		if (!empty() && is_separator(ptr()[0])) {
			drive = substr(0, 1);
			rest = substr(1);
		} else if (marker != -1 && (first_slash == -1 || marker < first_slash)) {
			drive = substr(0, marker + 2);
			rest = substr(marker + 2);
		} else {
			rest = *this;
		}
	}

	rest = rest.replace("\\", "/");
	while (rest.find("//") != -1) {
		rest = rest.replace("//", "/");
	}

	Vector<String> parts = rest.split("/", false);
	for (int i = 0; i < parts.size();) {
		const String &part = parts[i];
		if (part == ".") {
			parts.remove(i);
		} else if (part == "..") {
			// Above the root there is nothing to climb to.
			parts.remove(i);
			if (i > 0) {
				parts.remove(i - 1);
				i--;
			}
		} else {
			i++;
		}
	}

	String joined;
	for (int i = 0; i < parts.size(); i++) {
		if (i > 0) {
			joined += "/";
		}
		joined += parts[i];
	}
	return drive + joined;
}

// The directory names between the first and the last "/"; a root alone has
// none.
static Vector<String> directory_parts(const String &p_dir) {
	String inner = p_dir.substr(1, p_dir.length() - 2);
	if (inner.empty()) {
		return Vector<String>();
	}
	return inner.split("/");
}

String String::relative_path_to(const String &p_dir) const {
	String src = replace("\\", "/");
	String dst = p_dir.replace("\\", "/");
	if (!src.ends_with("/")) {
		src += "/";
	}
	if (!dst.ends_with("/")) {
		dst += "/";
	}

	if (src.begins_with("res://") && dst.begins_with("res://")) {
		src = src.replace("res://", "/");
		dst = dst.replace("res://", "/");
	} else if (src.begins_with("user://") && dst.begins_with("user://")) {
		src = src.replace("user://", "/");
		dst = dst.replace("user://", "/");
	} else if (src.begins_with("/") && dst.begins_with("/")) {
		// Both absolute already.
	} else {
		String src_root = src.get_slice("/", 0);
		String dst_root = dst.get_slice("/", 0);
		if (src_root != dst_root) {
			return p_dir;
		}
		src = src.substr(src_root.length());
		dst = dst.substr(dst_root.length());
	}

	Vector<String> src_parts = directory_parts(src);
	Vector<String> dst_parts = directory_parts(dst);
	int common = 0;
	while (common < src_parts.size() && common < dst_parts.size() && src_parts[common] == dst_parts[common]) {
		common++;
	}

	String result;
	for (int i = common; i < src_parts.size(); i++) {
		result += "../";
	}
	for (int i = common; i < dst_parts.size(); i++) {
		result += dst_parts[i] + "/";
	}
	return result.empty() ? String("./") : result;
}

String String::relative_path_to_file(const String &p_file) const {
	String dir = replace("\\", "/");
	String file_dir = p_file.replace("\\", "/").get_base_dir();
	String relative = dir.relative_path_to(file_dir);
	if (relative == file_dir) {
		return p_file;
	}
	return relative + p_file.get_file();
}

// ---- IP address text ----

// Decimal digits with an optional sign whose value, read as an unsigned
// 32-bit number, is at most 255.
static bool is_ipv4_octet(const CharType *p_chars, int p_len) {
	int i = 0;
	bool negative = false;
	if (i < p_len && (p_chars[i] == '+' || p_chars[i] == '-')) {
		negative = p_chars[i] == '-';
		i++;
	}
	if (i == p_len) {
		return false;
	}
	uint32_t value = 0;
	for (; i < p_len; i++) {
		if (p_chars[i] < '0' || p_chars[i] > '9') {
			return false;
		}
		value = value * 10 + uint32_t(p_chars[i] - '0');
		if (value > 255) {
			return false;
		}
	}
	return !negative || value == 0;
}

static bool is_ipv4(const CharType *p_chars, int p_len) {
	int parts = 0;
	int start = 0;
	for (int i = 0; i <= p_len; i++) {
		if (i == p_len || p_chars[i] == '.') {
			if (!is_ipv4_octet(p_chars + start, i - start)) {
				return false;
			}
			parts++;
			start = i + 1;
		}
	}
	return parts == 4;
}

// Hex digits whose value is at most 0xFFFF.
static bool is_ipv6_group(const CharType *p_chars, int p_len) {
	if (p_len == 0) {
		return false;
	}
	uint32_t value = 0;
	for (int i = 0; i < p_len; i++) {
		const int digit = hex_digit_value(p_chars[i]);
		if (digit < 0) {
			return false;
		}
		value = value * 16 + uint32_t(digit);
		if (value > 0xFFFF) {
			return false;
		}
	}
	return true;
}

// Counts the groups of a run of colon-separated groups (no "::" inside);
// the last group of the address may be a dotted IPv4 tail, worth two.
// -1 when a group is malformed.
static int count_ipv6_groups(const CharType *p_chars, int p_len, bool p_tail_allowed) {
	if (p_len == 0) {
		return 0;
	}
	int groups = 0;
	int start = 0;
	for (int i = 0; i <= p_len; i++) {
		if (i == p_len || p_chars[i] == ':') {
			if (i == p_len && p_tail_allowed && is_ipv4(p_chars + start, i - start)) {
				groups += 2;
			} else if (is_ipv6_group(p_chars + start, i - start)) {
				groups++;
			} else {
				return -1;
			}
			start = i + 1;
		}
	}
	return groups;
}

static bool is_ipv6(const String &p_text) {
	const CharType *src = p_text.ptr();
	int len = p_text.length();
	int gap = p_text.find("::");
	if (gap == -1) {
		return count_ipv6_groups(src, len, true) == 8;
	}
	// At most one "::", which stands for at least one group of zeros.
	if (p_text.find("::", gap + 1) != -1) {
		return false;
	}
	int head = count_ipv6_groups(src, gap, false);
	int tail = count_ipv6_groups(src + gap + 2, len - gap - 2, true);
	return head >= 0 && tail >= 0 && head + tail <= 7;
}

bool String::is_valid_ip_address() const {
	if (find(":") != -1) {
		return is_ipv6(*this);
	}
	return is_ipv4(ptr(), length());
}
