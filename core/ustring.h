#pragma once

// The engine's text types. String holds 32-bit characters in a copy-on-write
// block that ends with a 0 character counted in its size; the empty string
// holds no block. NarrowString is the 8-bit counterpart used at C interfaces
// and in files.
//
//     String name = "node";
//     name += String::from_int(2);          // "node2"
//     Vector<String> parts = String("a,b").split(",");
//     int n = String("42").to_int();

#include "core/cowdata.h"
#include "core/vector.h"

#include <cstring>

class Array;
class Variant;

typedef wchar_t CharType;

static_assert(sizeof(CharType) == 4 && CharType(-1) < 0, "characters are signed 32-bit integers");

// 8-bit text, NUL-terminated, the terminator counted in the size.
class NarrowString {
	CowData<char> _cowdata;
	static const char _null;

public:
	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	// Bytes before the terminator.
	_FORCE_INLINE_ int length() const {
		int s = size();
		return s ? s - 1 : 0;
	}
	_FORCE_INLINE_ bool empty() const { return length() == 0; }

	_FORCE_INLINE_ const char *ptr() const { return _cowdata.ptr(); }
	_FORCE_INLINE_ char *ptrw() { return _cowdata.ptrw(); }
	_FORCE_INLINE_ char get(int p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ void set(int p_index, char p_elem) { _cowdata.set(p_index, p_elem); }
	_FORCE_INLINE_ Error resize(int p_size) { return _cowdata.resize(p_size); }

	// Never null: a static empty text when there is no block.
	_FORCE_INLINE_ const char *char_ptr() const {
		const char *p = _cowdata.ptr();
		return (p && size()) ? p : &_null;
	}

	// Appends one byte, keeping the terminator last.
	NarrowString &operator+=(char p_byte);
};

class String {
	CowData<CharType> _cowdata;
	static const CharType _null;

	void copy_from(const char *p_cstr);
	void copy_from(const CharType *p_wstr);

public:
	enum {
		// Decimals of from_real beyond this are not printed.
		MAX_DECIMALS = 16,
	};

	String() {}
	String(const char *p_cstr) { copy_from(p_cstr); }
	String(const CharType *p_wstr) { copy_from(p_wstr); }
	String(const String &p_from) { _cowdata.ref_from(p_from._cowdata); }
	String &operator=(const String &p_from) {
		_cowdata.ref_from(p_from._cowdata);
		return *this;
	}
	String(String &&p_from) :
			_cowdata(static_cast<CowData<CharType> &&>(p_from._cowdata)) {}
	String &operator=(String &&p_from) {
		_cowdata = static_cast<CowData<CharType> &&>(p_from._cowdata);
		return *this;
	}
	String &operator=(const char *p_cstr) {
		assign_cstr(p_cstr);
		return *this;
	}
	String &operator=(const CharType *p_wstr) {
		copy_from(p_wstr);
		return *this;
	}

	// Replaces the content with the bytes, widened as signed 8-bit values.
	void assign_cstr(const char *p_cstr);
	// Replaces the content with exactly p_count characters from p_chars.
	void assign_wide(const CharType *p_chars, int p_count);
	// The one-character text, or the empty text for 0.
	static String from_char(CharType p_char);

	// Storage access. The size counts the terminator; writers that resize
	// put the new terminator in place themselves.
	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	_FORCE_INLINE_ int length() const {
		int s = size();
		return s ? s - 1 : 0;
	}
	_FORCE_INLINE_ bool empty() const { return length() == 0; }
	_FORCE_INLINE_ Error resize(int p_size) { return _cowdata.resize(p_size); }
	_FORCE_INLINE_ const CharType *ptr() const { return _cowdata.ptr(); }
	_FORCE_INLINE_ CharType *ptrw() { return _cowdata.ptrw(); }
	_FORCE_INLINE_ CharType get(int p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ void set(int p_index, CharType p_char) { _cowdata.set(p_index, p_char); }
	// Reading at the size (one past the terminator of a non-empty text, or
	// index 0 of the empty one) gives 0.
	_FORCE_INLINE_ const CharType &operator[](int p_index) const {
		if (unlikely(p_index == _cowdata.size())) {
			return _null;
		}
		return _cowdata.get(p_index);
	}
	_FORCE_INLINE_ CharType &operator[](int p_index) { return _cowdata.get_m(p_index); }

	// Never null: a static 0 character for the empty text.
	_FORCE_INLINE_ const CharType *char_ptr() const {
		const CharType *p = _cowdata.ptr();
		return p ? p : &_null;
	}

	// The low 8 bits of every character.
	NarrowString to_narrow() const;

	// djb2 over the characters up to the first 0.
	uint32_t hash() const;
	static uint32_t hash(const CharType *p_chars);
	// The same value for bytes widened as signed 8-bit characters.
	static uint32_t hash(const char *p_cstr);

	bool operator==(const String &p_other) const;
	bool operator==(const char *p_cstr) const;
	bool operator!=(const String &p_other) const { return !(*this == p_other); }
	bool operator!=(const char *p_cstr) const { return !(*this == p_cstr); }
	bool operator<(const String &p_other) const;
	bool operator<=(const String &p_other) const { return *this < p_other || *this == p_other; }
	// -1, 0 or 1 comparing the texts folded to upper case.
	// Three-way comparison of the character codes: -1, 0 or 1.
	int casecmp_to(const String &p_other) const;
	int nocasecmp_to(const String &p_other) const;
	// -1, 0 or 1 comparing case-insensitively with digit runs by value and
	// leading dots first.
	int naturalnocasecmp_to(const String &p_other) const;

	String &operator+=(const String &p_other);
	String &operator+=(const char *p_cstr);
	_FORCE_INLINE_ String &operator+=(CharType p_char) {
		// Blocks stay below 2^31 bytes, so the new size cannot overflow.
		int s = _cowdata.size();
		int len = s ? s - 1 : 0;
		CharType *dst = _cowdata.resize_for_write(len + 2);
		if (likely(dst)) {
			dst[len] = p_char;
			dst[len + 1] = 0;
		}
		return *this;
	}
	String operator+(const String &p_other) const;

	static CharType char_uppercase(CharType p_char);
	static CharType char_lowercase(CharType p_char);

	// Searching. Positions are character indices; -1 means not found.
	int find(const String &p_what, int p_from = 0) const;
	int find(const char *p_what, int p_from = 0) const;
	int findn(const String &p_what, int p_from = 0) const;
	int rfind(const String &p_what, int p_from = -1) const;
	int rfindn(const String &p_what, int p_from = -1) const;
	int find_last(const String &p_what) const;
	int find_any(const Vector<String> &p_keys, int p_from = 0, int *r_key = nullptr) const;
	int count(const String &p_what, int p_from = 0, int p_to = 0) const;
	int countn(const String &p_what, int p_from = 0, int p_to = 0) const;
	bool begins_with(const String &p_prefix) const;
	bool begins_with(const char *p_prefix) const;
	bool ends_with(const String &p_suffix) const;
	bool is_enclosed_in_quotes() const;
	bool is_subsequence_of(const String &p_text, bool p_case_insensitive = false) const;
	bool match(const String &p_pattern) const;
	bool matchn(const String &p_pattern) const;
	int ord_at(int p_idx) const;

	// Slicing.
	String substr(int p_from, int p_chars = -1) const;
	String left(int p_pos) const;
	String right(int p_pos) const;
	String insert(int p_pos, const String &p_what) const;
	void erase(int p_pos, int p_chars);
	String get_slice(const String &p_delimiter, int p_slice) const;
	String get_slice_by_char(CharType p_delimiter, int p_slice) const;
	int get_slice_count(const String &p_delimiter) const;
	Vector<String> bigrams() const;

	// Splitting; maxsplit 0 or less means no limit.
	Vector<String> split(const String &p_delimiter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	Vector<String> rsplit(const String &p_delimiter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	Vector<String> split_at_whitespace() const;

	// Trimming and clean-up. Whitespace is every code of 32 and below.
	String strip_edges(bool p_left = true, bool p_right = true) const;
	String rstrip(const String &p_chars) const;
	// Drops the leading characters that occur in p_chars.
	String lstrip(const String &p_chars) const;
	// The text p_count times over; a negative count reports and gives "".
	String repeat(int p_count) const;
	String strip_escapes() const;
	String trim_prefix(const String &p_prefix) const;
	String trim_suffix(const String &p_suffix) const;
	String dedent() const;
	String validate_node_name() const;

	// Replacing.
	String replace(const String &p_what, const String &p_forwhat) const;
	String replace(const char *p_what, const char *p_forwhat) const;
	String replace_first(const String &p_what, const String &p_forwhat) const;

	// Dice coefficient of the two texts' bigrams, in [0, 1].
	float similarity(const String &p_other) const;

	// Numbers from text. The parsers never fail: overflow reports and clamps.
	int to_int() const;
	int64_t to_int64() const;
	static int to_int(const char *p_str, int p_len = -1);
	static int64_t to_int(const CharType *p_str, int p_len);
	int hex_to_int(bool p_with_prefix = true) const;
	int64_t hex_to_int64(bool p_with_prefix = true) const;
	double to_double() const;

	// Text from numbers.
	static String from_int(int64_t p_num, int p_base = 10);
	static String from_uint(uint64_t p_num);
	static String from_real(double p_num, int p_decimals = -1);
	static String num(double p_num) { return from_real(p_num, -1); }
	static String num_general(double p_num);
	String pad_decimals(int p_digits) const;
	// A byte count with a binary unit: "1.50 KiB"; up to "EiB".
	static String humanize_size(uint64_t p_size);
	String pad_zeros(int p_digits) const;

	bool is_valid_integer() const;
	bool is_valid_float() const;
	bool is_valid_hex_number(bool p_with_prefix) const;
	bool is_valid_identifier() const;
	// Not empty, no surrounding blanks and none of : / \ ? * " | % < >.
	bool is_valid_filename() const;

	// Formatting and case conversion.
	// Digits of the number in the base (2 to 36), letters from "a", or from
	// "A" with p_capitalize.
	static String from_int64(int64_t p_num, int p_base = 10, bool p_capitalize = false);
	// The text with p_pad added whole in front (left) or behind (right) once
	// for every character it falls short of p_min_length.
	String pad_left(int p_min_length, const String &p_pad = " ") const;
	String pad_right(int p_min_length, const String &p_pad = " ") const;
	// p_wrapper + text + p_wrapper.
	String enclose(const String &p_wrapper) const;
	String to_lower() const;
	String to_upper() const;
	// "CamelCase" -> "Camel_Case" ("camel_case" with p_lowercase).
	String camelcase_to_underscore(bool p_lowercase = true) const;
	// "camelCase_name" -> "Camel Case Name".
	String capitalize() const;
	// Replaces every case-insensitive match of p_key.
	String replacen(const String &p_key, const String &p_with) const;
	// printf-like formatting of the values (conversions d o x X f s c, flags
	// - + 0, width, precision, "*"). On failure the result is the error
	// message and *r_error stays true.
	String printf_format(const Array &p_values, bool *r_error) const;
	// Replaces placeholders ("_" in p_placeholder stands for the key or the
	// index) with the values of an Array or Dictionary, in one pass:
	// substituted text is never searched again.
	String format(const Variant &p_values, const String &p_placeholder = "{_}") const;

	Vector<float> split_floats(const String &p_delimiter, bool p_allow_empty = true) const;
	Vector<int> split_ints(const String &p_delimiter, bool p_allow_empty = true) const;
	Vector<float> split_floats_any(const Vector<String> &p_delimiters, bool p_allow_empty = true) const;
	Vector<int> split_ints_any(const Vector<String> &p_delimiters, bool p_allow_empty = true) const;

	// ---- Encodings and digests (ustring_encoding.cpp) ----

	// Replaces the content with the decoded UTF-8 bytes; a negative length
	// reads up to the first NUL. Returns true when the bytes are rejected
	// (one "Unicode error: " line is printed); the text is then left as it
	// was, or cut to the characters decoded before the bad sequence.
	bool decode_utf8(const char *p_utf8, int p_len = -1);
	NarrowString encode_utf8() const;

	// Percent escapes of the UTF-8 bytes: lower-case hex, every byte outside
	// A-Z a-z 0-9 - . _ ~ escaped.
	String percent_encode() const;
	String percent_decode() const;
	// The same escapes with upper-case hex; the unescape reads upper-case
	// digits only.
	String http_escape() const;
	String http_unescape() const;

	// Digests of the UTF-8 form, as lower-case hex or as bytes.
	String md5_text() const;
	String sha256_text() const;
	String sha1_text() const;
	Vector<uint8_t> md5_buffer() const;
	Vector<uint8_t> sha1_buffer() const;
	Vector<uint8_t> sha256_buffer() const;

	// Lower-case hex of 16 bytes (an MD5 digest).
	static String hex_of_bytes(const uint8_t *p_bytes);
	// The characters before the first 0, at most p_count of them.
	static String from_char_range(const CharType *p_chars, int p_count);

	// ---- Escaping (ustring_escape.cpp) ----

	// & < > as entities, and the quotes too with the flag.
	String xml_escape(bool p_escape_quotes = false) const;
	// The five named entities and character references (&#65; &#x41;).
	String xml_unescape() const;
	// A JSON string body: backslash escapes, \u00XX for other controls.
	String json_escape() const;
	// A C string body, and its inverse for the same escapes.
	String c_escape() const;
	String c_unescape() const;
	// Backslashes and double quotes escaped with a backslash.
	String escape_backslash_quote() const;
	// The text in double quotes, escaped, when it holds "=", a quote, a
	// space or control, or anything above "~"; otherwise the text itself.
	String quote_if_needed() const;

	// ---- File paths (ustring_path.cpp) ----
	// Pure text operations: "/" and the backslash both separate, "res://", "user://"
	// and drive roots such as "C:/" are kept whole.

	bool is_abs_path() const;
	bool is_rel_path() const { return !is_abs_path(); }
	// Under "res://" and not a sub-resource ("::").
	bool is_resource_path() const;
	// The two joined by one "/"; separators already there are kept.
	String plus_file(const String &p_file) const;
	String get_base_dir() const;
	String get_file() const;
	String get_basename() const;
	String get_extension() const;
	// "." and ".." resolved, separators made "/" and single.
	String collapse_path() const;
	// The path from this directory to p_dir, ending in "/"; p_dir itself
	// when the two share no root.
	String relative_path_to(const String &p_dir) const;
	// The path from this directory to the file, or the file's own path
	// when no relative one exists.
	String relative_path_to_file(const String &p_file) const;
	// The text of an IPv4 or IPv6 address.
	bool is_valid_ip_address() const;
};

String operator+(const char *p_cstr, const String &p_str);

// Decimal text of the number.
String int_to_string(int64_t p_num);

// Wildcard match of the whole text: "*" any run, "?" one character other
// than ".".
bool match_wildcard(const CharType *p_pattern, const CharType *p_text, bool p_case_sensitive);

// The value of a hexadecimal digit of either case, -1 for any other
// character.
_FORCE_INLINE_ int hex_digit_value(CharType p_char) {
	if (p_char >= '0' && p_char <= '9') {
		return p_char - '0';
	}
	if (p_char >= 'a' && p_char <= 'f') {
		return p_char - 'a' + 10;
	}
	if (p_char >= 'A' && p_char <= 'F') {
		return p_char - 'A' + 10;
	}
	return -1;
}

// True for tab, space and the ASCII punctuation except "_".
bool is_symbol_char(CharType p_char);
// Bounds [r_start, r_end) of the word or punctuation run at the column;
// false when the column stands on whitespace inside the line.
bool find_word_bounds(const String &p_line, int p_column, int &r_start, int &r_end);

// The characters a node name may not hold: ". : @ / \"".
extern const String node_name_forbidden_characters;

// Reads a real number from text (leading tabs, line feeds and spaces
// skipped); r_end, when given, receives the position after the number.
double built_in_strtod(const CharType *p_string, const CharType **r_end = nullptr);
