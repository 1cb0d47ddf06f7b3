/*
 * Steps through an XML document held whole in memory. open or open_buffer loads it, then read
 * moves the cursor past one node at a time and records its type, text and attributes for the
 * getters. read handles text itself and passes markup to _parse_markup, which sends opening tags
 * on to _parse_element. The scans stop at the zero byte stored after the data, so a buffer without
 * it would be overrun. Results hold until the next read, seek or skip_section.
 */
#include "core/io/xml_parser.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/method_bind_ext.inc"
#include "core/os/file_access.h"

#include <cstring>

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/io/xml_parser", __LINE__, m_text)
#undef ERR_FAIL_INDEX_V
// The index and size are evaluated more than once, so pass expressions without side effects.
#define ERR_FAIL_INDEX_V(m_index, m_size, m_retval)                                                                         \
	do {                                                                                                                    \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                             \
			report_index_error(__FUNCTION__, "core/io/xml_parser", __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
			return m_retval;                                                                                                \
		}                                                                                                                   \
	} while (0)

namespace {

_FORCE_INLINE_ bool is_white_space(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Decodes the bytes from p_begin up to but not including p_end. An empty or reversed range gives
// an empty string, so callers may pass a name of no length.
String decode(const char *p_begin, const char *p_end) {
	String s;
	if (p_end > p_begin) {
		s.decode_utf8(p_begin, int(p_end - p_begin));
	}
	return s;
}

} // namespace

// Replaces the known entities in a single pass from left to right. A table entry is the
// replacement character followed by the name without its ampersand: for "a &lt; b" the entry
// "<lt;" matches at index 2, "a " and "<" are appended, and copying resumes at index 6. Unknown
// and numeric entities stay as they are. Replaced text is not scanned again, so "&amp;lt;" becomes
// "&lt;".
String XMLParser::_replace_entities(const String &p_text) const {
	int amp = p_text.find("&");
	if (amp == -1) {
		return p_text;
	}
	const int len = p_text.length();
	const CharType *text = p_text.ptr();
	String result;
	int copy_start = 0;
	int scan = amp;
	// An ampersand among the last two characters has no room for an entity and is copied with the
	// rest.
	while (amp != -1 && scan < len - 2) {
		bool matched = false;
		for (int i = 0; i < entity_table.size(); i++) {
			const String &entry = entity_table[i];
			const int name_len = entry.length() - 1;
			// Keeps the comparison below from reading past the end of the text.
			if (scan + 1 + name_len > len) {
				continue;
			}
			bool equal = true;
			for (int j = 0; j < name_len; j++) {
				if (text[scan + 1 + j] != entry[j + 1]) {
					equal = false;
					break;
				}
			}
			if (equal) {
				result += p_text.substr(copy_start, scan - copy_start);
				result += entry[0];
				// The entry is as long as the entity in the text, since its first character takes
				// the place of the ampersand.
				scan += entry.length();
				matched = true;
				break;
			}
		}
		if (!matched) {
			// Copies up to and including the ampersand, then goes on behind it.
			result += p_text.substr(copy_start, scan - copy_start + 1);
			scan += 1;
		}
		copy_start = scan;
		amp = p_text.find("&", scan);
		if (amp != -1) {
			scan = amp;
		}
	}
	if (copy_start < len) {
		result += p_text.substr(copy_start, len - copy_start);
	}
	return result;
}

// Reads the next node, or returns ERR_FILE_EOF without a document or at its end. A cursor on the
// last byte already counts as the end: after "<a/>" in a five-byte document closed by a line
// break, the cursor is at 4 and reading stops. The zero length is tested first because length - 1
// would wrap around.
Error XMLParser::read() {
	if (!cursor || length == 0 || uint64_t(cursor - data) >= length - 1 || *cursor == 0) {
		return ERR_FILE_EOF;
	}
	// Taken before blanks are skipped, so the offset of a tag may point at white space in front of
	// it. Passing it to seek reads the same node again.
	current_offset = uint64_t(cursor - data);

	char *start = cursor;
	char *p = start;
	while (*p && *p != '<') {
		p++;
	}
	if (!*p) {
		// Text at the very end is not reported.
		cursor = p;
		return OK;
	}
	const int64_t n = p - start;
	// Blank runs of one or two characters between tags are skipped. A longer run is reported as
	// text: a line break and one tab vanish, a line break and two tabs become a text node.
	bool only_space = n <= 2;
	for (char *q = start; only_space && q < p; q++) {
		only_space = is_white_space(*q);
	}
	// Leaves the cursor on "<", where _parse_markup or the next read has to start.
	cursor = p;
	if (n > 0 && !only_space) {
		node_type = NODE_TEXT;
		current_name = _replace_entities(decode(start, p));
		return OK;
	}
	_parse_markup();
	return OK;
}

// Chooses the node type by the character after "<" and moves the cursor past the node. Only
// opening and closing tags reset the attributes and the empty flag; after other nodes these still
// describe an earlier tag.
void XMLParser::_parse_markup() {
	// The cursor is on "<".
	char *lt = cursor;
	char *p = lt + 1;

	if (*p == '/') {
		current_empty = false;
		attributes.clear();
		node_type = NODE_ELEMENT_END;
		char *begin = p + 1;
		char *q = begin;
		while (*q && *q != '>') {
			q++;
		}
		current_name = decode(begin, q);
		// Steps over ">" but stays on the final zero if the data ended first, so the next read
		// reports the end.
		cursor = *q ? q + 1 : q;
		return;
	}

	if (*p == '?') {
		node_type = NODE_UNKNOWN;
		char *q = p;
		while (*q && *q != '>') {
			q++;
		}
		// The text from the first question mark on becomes the name, as in "?xml
		// version=\"1.0\"?"; it is not split into attributes.
		current_name = decode(p, q);
		cursor = *q ? q + 1 : q;
		return;
	}

	if (*p == '!' && p[1] == '[') {
		node_type = NODE_CDATA;
		char *q = p;
		// Passes the eight characters of "![CDATA[", by count and without comparing them.
		for (int i = 0; i < 8; i++) {
			if (!*q) {
				cursor = q;
				return;
			}
			q++;
		}
		char *content = q;
		while (*q) {
			// The distance test makes sure that both brackets lie in the content and not in the
			// opening mark. An empty section ends exactly two characters in. The content is kept
			// without entity replacement and is read through get_node_name, as get_node_data
			// accepts text nodes alone.
			if (*q == '>' && q - content >= 2 && q[-1] == ']' && q[-2] == ']') {
				current_name = decode(content, q - 2);
				cursor = q + 1;
				return;
			}
			q++;
		}
		current_name = String();
		cursor = q;
		return;
	}

	if (*p == '!') {
		node_type = NODE_COMMENT;
		char *q = p + 1;
		// Counts angle brackets, so a tag inside a comment, as in "<!-- <b> -->", does not end it
		// early.
		int nesting = 1;
		while (*q) {
			if (*q == '<') {
				nesting++;
			} else if (*q == '>') {
				nesting--;
				if (nesting == 0) {
					break;
				}
			}
			q++;
		}
		// Drops the four opening and two closing characters: in "<!--hi-->" the text runs from
		// index 4 up to 6. Markup too short for that gives an empty string.
		char *begin = lt + 4;
		char *end = q - 2;
		current_name = end > begin ? decode(begin, end) : String();
		cursor = *q ? q + 1 : q;
		return;
	}

	_parse_element(p);
}

// Reads an opening tag whose name starts at p_start. The end of the name is marked first, the
// attributes follow, and the name is stored last, once a trailing slash has been cut off.
void XMLParser::_parse_element(char *p_start) {
	current_empty = false;
	attributes.clear();
	node_type = NODE_ELEMENT;

	char *p = p_start;
	while (*p && !is_white_space(*p) && *p != '>') {
		p++;
	}
	char *name_end = p;

	if (is_white_space(*p)) {
		while (*p && *p != '>') {
			if (is_white_space(*p)) {
				p++;
				continue;
			}
			// A slash standing where an attribute could start marks the element as empty; the
			// cursor then skips the ">" behind it.
			if (*p == '/') {
				current_empty = true;
				p++;
				break;
			}
			char *attr_begin = p;
			while (*p && *p != '=' && !is_white_space(*p)) {
				p++;
			}
			char *attr_end = p;
			// Skips the equals sign and any blanks, so spaces around it are accepted.
			while (*p && *p != '"' && *p != '\'') {
				p++;
			}
			if (!*p) {
				// The data ends before the value: keep what was read.
				cursor = p;
				return;
			}
			// The value ends at the same kind of quote, which lets the other kind appear inside
			// it.
			const char quote = *p;
			p++;
			char *value_begin = p;
			while (*p && *p != quote) {
				p++;
			}
			if (!*p) {
				cursor = p;
				return;
			}
			NodeAttribute attr;
			attr.name = decode(attr_begin, attr_end);
			// Entities are replaced after the end of the value is found, so a "&quot;" inside
			// cannot close it.
			attr.value = _replace_entities(decode(value_begin, p));
			attributes.push_back(attr);
			p++;
		}
	}

	// In "<br/>" the slash was scanned as part of the name, which is cut to "br" here. The first
	// test keeps an empty name from looking at the character before it.
	if (name_end > p_start && name_end[-1] == '/') {
		name_end--;
		current_empty = true;
	}
	current_name = decode(p_start, name_end);
	cursor = *p ? p + 1 : p;
}

XMLParser::NodeType XMLParser::get_node_type() {
	return node_type;
}

// current_name holds the text of text nodes and the name or content of others, so this getter and
// get_node_data each refuse the other's nodes.
String XMLParser::get_node_name() const {
	ERR_FAIL_COND_V(node_type == NODE_TEXT, "");
	return current_name;
}

String XMLParser::get_node_data() const {
	ERR_FAIL_COND_V(node_type != NODE_TEXT, "");
	return current_name;
}

uint64_t XMLParser::get_node_offset() const {
	return current_offset;
}

int XMLParser::get_attribute_count() const {
	return attributes.size();
}

String XMLParser::get_attribute_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].name;
}

String XMLParser::get_attribute_value(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].value;
}

bool XMLParser::has_attribute(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return true;
		}
	}
	return false;
}

// Gives the first match if a name occurs twice. A missing attribute is reported as an error,
// unlike in get_named_attribute_value_safe.
String XMLParser::get_named_attribute_value(const String &p_name) const {
	int idx = -1;
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			idx = i;
			break;
		}
	}
	ERR_FAIL_COND_V(idx < 0, "");
	return attributes[idx].value;
}

// Quietly gives an empty string for a missing attribute; use has_attribute to tell that from an
// empty value.
String XMLParser::get_named_attribute_value_safe(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return attributes[i].value;
		}
	}
	return "";
}

bool XMLParser::is_empty() const {
	return current_empty;
}

int XMLParser::get_current_line() const {
	return 0;
}

// Call it right after reading an opening tag; it reads on to the matching end tag, which becomes
// the current node. From "a" in "<a><b/><c></c></a>" the depth goes 1, 2 at "c", back to 1, then 0
// at the end of "a". Depth is counted without comparing names, and the end of the data also stops
// it.
void XMLParser::skip_section() {
	if (current_empty) {
		return;
	}
	int depth = 1;
	while (depth > 0 && read() == OK) {
		if (node_type == NODE_ELEMENT && !current_empty) {
			depth++;
		} else if (node_type == NODE_ELEMENT_END) {
			depth--;
		}
	}
}

// Jumps to a byte offset and reads the node there at once. The offset should come from
// get_node_offset, since one inside a tag would be read as text.
Error XMLParser::seek(uint64_t p_pos) {
	ERR_FAIL_COND_V(!data, ERR_FILE_EOF);
	ERR_FAIL_COND_V(p_pos >= length, ERR_FILE_EOF);
	cursor = data + p_pos;
	return read();
}

// Copies the bytes, so the caller's buffer need not outlive the call. The new buffer is allocated
// before the old one is freed, which keeps the old document if that fails. The node fields keep
// their old values until the next read.
Error XMLParser::_set_data(const uint8_t *p_bytes, uint64_t p_length) {
	char *buffer = memnew_arr(char, p_length + 1);
	ERR_FAIL_NULL_V(buffer, ERR_OUT_OF_MEMORY);
	if (data) {
		memdelete_arr(data);
	}
	data = buffer;
	length = p_length;
	memcpy(data, p_bytes, size_t(p_length));
	data[p_length] = 0;
	cursor = data;
	return OK;
}

// Loads a whole file in place of the current document. The old buffer is released only after the
// new one is filled, and the file object is closed and deleted on the paths that follow a
// successful open.
Error XMLParser::open(const String &p_path) {
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, err);
	ERR_FAIL_NULL_V(file, ERR_CANT_OPEN);

	const uint64_t file_len = file->get_len();
	if (file_len < 1) {
		// The previous document stays but reads as ended.
		length = 0;
		_ERR_REPORT("Condition \"length < 1\" is true. Returned: ERR_FILE_CORRUPT");
		file->close();
		memdelete(file);
		return ERR_FILE_CORRUPT;
	}
	// The document is held whole; get_buffer counts in 32 bits.
	if (file_len >= uint64_t(INT32_MAX)) {
		_ERR_REPORT("Condition \"length >= INT32_MAX\" is true. Returned: ERR_OUT_OF_MEMORY");
		file->close();
		memdelete(file);
		return ERR_OUT_OF_MEMORY;
	}

	// One extra byte for the closing zero, which length does not count.
	char *buffer = memnew_arr(char, file_len + 1);
	if (!buffer) {
		_ERR_REPORT("Condition \"!buffer\" is true. Returned: ERR_OUT_OF_MEMORY");
		file->close();
		memdelete(file);
		return ERR_OUT_OF_MEMORY;
	}
	const int got = file->get_buffer(reinterpret_cast<uint8_t *>(buffer), int(file_len));
	// A file that delivers less than its length ends where the data ends.
	const uint64_t read_len = got > 0 ? uint64_t(got) : 0;
	buffer[read_len] = 0;
	if (data) {
		memdelete_arr(data);
	}
	data = buffer;
	length = read_len;
	cursor = data;

	file->close();
	memdelete(file);
	return OK;
}

Error XMLParser::open_buffer(const Vector<uint8_t> &p_buffer) {
	// An empty buffer is refused before anything changes, so the current document stays readable.
	ERR_FAIL_COND_V(p_buffer.size() == 0, ERR_INVALID_DATA);
	return _set_data(p_buffer.ptr(), uint64_t(p_buffer.size()));
}

void XMLParser::register_bindings() {
	ClassDB::bind_native_method("read", &XMLParser::read);
	ClassDB::bind_native_method("get_node_type", &XMLParser::get_node_type);
	ClassDB::bind_native_method("get_node_name", &XMLParser::get_node_name);
	ClassDB::bind_native_method("get_node_data", &XMLParser::get_node_data);
	ClassDB::bind_native_method("get_node_offset", &XMLParser::get_node_offset);
	ClassDB::bind_native_method("get_attribute_count", &XMLParser::get_attribute_count);
	ClassDB::bind_native_method("get_attribute_name", &XMLParser::get_attribute_name);
	ClassDB::bind_native_method("get_attribute_value", static_cast<String (XMLParser::*)(int) const>(&XMLParser::get_attribute_value));
	ClassDB::bind_native_method("has_attribute", &XMLParser::has_attribute);
	ClassDB::bind_native_method("get_named_attribute_value", &XMLParser::get_named_attribute_value);
	ClassDB::bind_native_method("get_named_attribute_value_safe", &XMLParser::get_named_attribute_value_safe);
	ClassDB::bind_native_method("is_empty", &XMLParser::is_empty);
	ClassDB::bind_native_method("get_current_line", &XMLParser::get_current_line);
	ClassDB::bind_native_method("skip_section", &XMLParser::skip_section);
	ClassDB::bind_native_method("seek", &XMLParser::seek);
	ClassDB::bind_native_method("open", &XMLParser::open);
	ClassDB::bind_native_method("open_buffer", &XMLParser::open_buffer);

	ClassDB::bind_integer_constant("XMLParser", StringName(), "NODE_NONE", NODE_NONE);
	ClassDB::bind_integer_constant("XMLParser", StringName(), "NODE_ELEMENT", NODE_ELEMENT);
	ClassDB::bind_integer_constant("XMLParser", StringName(), "NODE_ELEMENT_END", NODE_ELEMENT_END);
	ClassDB::bind_integer_constant("XMLParser", StringName(), "NODE_TEXT", NODE_TEXT);
	ClassDB::bind_integer_constant("XMLParser", StringName(), "NODE_COMMENT", NODE_COMMENT);
	ClassDB::bind_integer_constant("XMLParser", StringName(), "NODE_CDATA", NODE_CDATA);
	ClassDB::bind_integer_constant("XMLParser", StringName(), "NODE_UNKNOWN", NODE_UNKNOWN);
}

// Fills the table in the form _replace_entities expects: the replacement character, then the
// entity name with its semicolon but without the ampersand. In "&amp;" the leading character is
// therefore the replacement.
XMLParser::XMLParser() {
	entity_table.push_back("&amp;");
	entity_table.push_back("<lt;");
	entity_table.push_back(">gt;");
	entity_table.push_back("\"quot;");
	entity_table.push_back("'apos;");
}

XMLParser::~XMLParser() {
	if (data) {
		memdelete_arr(data);
	}
}
