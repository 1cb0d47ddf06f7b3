// Built-in methods of String. Each callback reads the receiver's text in
// place, converts its arguments with the Variant conversions and stores the
// result; only "erase" changes the receiver.

#include "core/color.h"
#include "core/variant_call_registry.h"
#include "core/variant_internal.h"

#include <cstring>

// Makes the text operations of String callable from scripts, mostly as thin wrappers that convert
// the arguments, call the String method and store its result. STRING_METHOD generates the wrappers
// that fit in one expression; splitting, erasing and the conversions to bytes are written out
// because they need several steps or write access. The ADD macros then pair a callback with its
// script name by pasting the same word into both, so a callback and its registration must agree on
// that word. Argument counts, types and defaults exist only in the registration, and callbacks
// index p_args on the strength of it.
#define SELF VariantInternal::get<String>(p_self)
// Yields a temporary String converted from the argument, which lives until the end of the full
// expression using it.
#define ARG_STRING(m_index) String(*p_args[m_index])
#define ARG_INT(m_index) int(*p_args[m_index])
// Takes the truth value of the argument rather than converting it to a number first.
#define ARG_BOOL(m_index) p_args[m_index]->booleanize()

// A callback whose result is one expression over the receiver and the
// arguments.
#define STRING_METHOD(m_name, m_expr)                                                       \
	static void _string_##m_name(Variant &r_ret, Variant &p_self, const Variant **p_args) { \
		(void)p_args;                                                                       \
		r_ret = m_expr;                                                                     \
	}

// Each entry defines a static function named _string_ plus the first word; this one becomes
// _string_casecmp_to. An index used in the expression must stay below the number of arguments
// registered under the same name, since nothing here checks how many were passed. Some entries fix
// a flag that scripts cannot set, such as the true given to hex_to_int.
STRING_METHOD(casecmp_to, SELF.casecmp_to(ARG_STRING(0)))
STRING_METHOD(nocasecmp_to, SELF.nocasecmp_to(ARG_STRING(0)))
STRING_METHOD(naturalnocasecmp_to, SELF.naturalnocasecmp_to(ARG_STRING(0)))
STRING_METHOD(length, SELF.length())
STRING_METHOD(substr, SELF.substr(ARG_INT(0), ARG_INT(1)))
STRING_METHOD(find, SELF.find(ARG_STRING(0), ARG_INT(1)))
STRING_METHOD(count, SELF.count(ARG_STRING(0), ARG_INT(1), ARG_INT(2)))
STRING_METHOD(countn, SELF.countn(ARG_STRING(0), ARG_INT(1), ARG_INT(2)))
STRING_METHOD(find_last, SELF.find_last(ARG_STRING(0)))
STRING_METHOD(findn, SELF.findn(ARG_STRING(0), ARG_INT(1)))
STRING_METHOD(rfind, SELF.rfind(ARG_STRING(0), ARG_INT(1)))
STRING_METHOD(rfindn, SELF.rfindn(ARG_STRING(0), ARG_INT(1)))
STRING_METHOD(match, SELF.match(ARG_STRING(0)))
STRING_METHOD(matchn, SELF.matchn(ARG_STRING(0)))
STRING_METHOD(begins_with, SELF.begins_with(ARG_STRING(0)))
STRING_METHOD(ends_with, SELF.ends_with(ARG_STRING(0)))
STRING_METHOD(is_subsequence_of, SELF.is_subsequence_of(ARG_STRING(0), false))
STRING_METHOD(is_subsequence_ofi, SELF.is_subsequence_of(ARG_STRING(0), true))
STRING_METHOD(bigrams, SELF.bigrams())
STRING_METHOD(similarity, SELF.similarity(ARG_STRING(0)))
STRING_METHOD(format, SELF.format(*p_args[0], ARG_STRING(1)))
STRING_METHOD(replace, SELF.replace(ARG_STRING(0), ARG_STRING(1)))
STRING_METHOD(replacen, SELF.replacen(ARG_STRING(0), ARG_STRING(1)))
STRING_METHOD(repeat, SELF.repeat(ARG_INT(0)))
STRING_METHOD(insert, SELF.insert(ARG_INT(0), ARG_STRING(1)))
STRING_METHOD(capitalize, SELF.capitalize())
STRING_METHOD(to_upper, SELF.to_upper())
STRING_METHOD(to_lower, SELF.to_lower())
STRING_METHOD(left, SELF.left(ARG_INT(0)))
STRING_METHOD(right, SELF.right(ARG_INT(0)))
STRING_METHOD(strip_edges, SELF.strip_edges(ARG_BOOL(0), ARG_BOOL(1)))
STRING_METHOD(strip_escapes, SELF.strip_escapes())
STRING_METHOD(lstrip, SELF.lstrip(ARG_STRING(0)))
STRING_METHOD(rstrip, SELF.rstrip(ARG_STRING(0)))
STRING_METHOD(get_extension, SELF.get_extension())
STRING_METHOD(get_basename, SELF.get_basename())
STRING_METHOD(plus_file, SELF.plus_file(ARG_STRING(0)))
STRING_METHOD(ord_at, SELF.ord_at(ARG_INT(0)))
STRING_METHOD(dedent, SELF.dedent())
// The djb2 hash is unsigned: it widens without sign.
STRING_METHOD(hash, SELF.hash())
STRING_METHOD(md5_text, SELF.md5_text())
STRING_METHOD(sha1_text, SELF.sha1_text())
STRING_METHOD(sha256_text, SELF.sha256_text())
STRING_METHOD(md5_buffer, SELF.md5_buffer())
STRING_METHOD(sha1_buffer, SELF.sha1_buffer())
STRING_METHOD(sha256_buffer, SELF.sha256_buffer())
STRING_METHOD(empty, SELF.empty())
STRING_METHOD(humanize_size, String::humanize_size(uint64_t(*p_args[0])))
STRING_METHOD(is_abs_path, SELF.is_abs_path())
STRING_METHOD(is_rel_path, SELF.is_rel_path())
STRING_METHOD(get_base_dir, SELF.get_base_dir())
STRING_METHOD(get_file, SELF.get_file())
STRING_METHOD(xml_escape, SELF.xml_escape(false))
STRING_METHOD(xml_unescape, SELF.xml_unescape())
STRING_METHOD(http_escape, SELF.http_escape())
STRING_METHOD(http_unescape, SELF.http_unescape())
STRING_METHOD(c_escape, SELF.c_escape())
STRING_METHOD(c_unescape, SELF.c_unescape())
STRING_METHOD(json_escape, SELF.json_escape())
STRING_METHOD(percent_encode, SELF.percent_encode())
STRING_METHOD(percent_decode, SELF.percent_decode())
STRING_METHOD(validate_node_name, SELF.validate_node_name())
STRING_METHOD(is_valid_identifier, SELF.is_valid_identifier())
STRING_METHOD(is_valid_integer, SELF.is_valid_integer())
STRING_METHOD(is_valid_float, SELF.is_valid_float())
STRING_METHOD(is_valid_hex_number, SELF.is_valid_hex_number(ARG_BOOL(0)))
STRING_METHOD(is_valid_html_color, Color::is_valid_html(SELF))
STRING_METHOD(is_valid_ip_address, SELF.is_valid_ip_address())
STRING_METHOD(is_valid_filename, SELF.is_valid_filename())
STRING_METHOD(to_int, SELF.empty() ? 0 : SELF.to_int())
// The number is read in double precision and stored as a single float.
STRING_METHOD(to_float, SELF.empty() ? 0.0f : float(built_in_strtod(SELF.ptr())))
STRING_METHOD(hex_to_int, SELF.hex_to_int(true))
STRING_METHOD(pad_decimals, SELF.pad_decimals(ARG_INT(0)))
STRING_METHOD(pad_zeros, SELF.pad_zeros(ARG_INT(0)))
STRING_METHOD(trim_prefix, SELF.trim_prefix(ARG_STRING(0)))
STRING_METHOD(trim_suffix, SELF.trim_suffix(ARG_STRING(0)))

static void _string_split(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The limit is the third argument and the flag the second, in the order in which the
	// registration declares them.
	const int maxsplit = ARG_INT(2);
	const bool allow_empty = ARG_BOOL(1);
	r_ret = SELF.split(ARG_STRING(0), allow_empty, maxsplit);
}

// Takes the same three arguments in the same order as the split callback, but passes them to the
// String method rsplit.
static void _string_rsplit(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const int maxsplit = ARG_INT(2);
	const bool allow_empty = ARG_BOOL(1);
	r_ret = SELF.rsplit(ARG_STRING(0), allow_empty, maxsplit);
}

// Only two arguments are declared for this method, so there is no split limit and index 2 must not
// be read.
static void _string_split_floats(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const bool allow_empty = ARG_BOOL(1);
	r_ret = SELF.split_floats(ARG_STRING(0), allow_empty);
}

// Edits the receiver itself and leaves the result alone, so it needs write access and a
// registration of its own without a return value.
static void _string_erase(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	(void)r_ret;
	VariantInternal::get_writable<String>(p_self).erase(ARG_INT(0), ARG_INT(1));
}

// A byte array of a given size filled through one write access.
static PoolByteArray _bytes_of(const char *p_bytes, int p_size) {
	PoolByteArray bytes;
	// The size is tested first, so an empty source never reaches the copy and its pointer is not
	// used. A failed resize also ends here, and both cases return an empty array.
	if (p_size <= 0 || bytes.resize(p_size) != OK) {
		return bytes;
	}
	PoolByteArray::Write w = bytes.write();
	memcpy(w.ptr(), p_bytes, p_size);
	return bytes;
}

// Produces exactly one byte per character, which loses information above 255: U+00E9 becomes E9,
// but U+20AC becomes AC.
static void _string_to_ascii(Variant &r_ret, Variant &p_self, const Variant **) {
	const String &self = SELF;
	const int len = self.length();
	PoolByteArray bytes;
	// An empty text or a failed resize skips the loop and returns an empty array.
	if (len > 0 && bytes.resize(len) == OK) {
		PoolByteArray::Write w = bytes.write();
		const CharType *src = self.ptr();
		// The low 8 bits of every character.
		for (int i = 0; i < len; i++) {
			w[i] = uint8_t(src[i]);
		}
	}
	r_ret = bytes;
}

static void _string_to_utf8(Variant &r_ret, Variant &p_self, const Variant **) {
	// The encoded text is kept in a local because the pointer passed on below is valid only while
	// it lives. Its length counts bytes, not characters: a text holding just U+00E9 gives the two
	// bytes C3 and A9.
	const NarrowString utf8 = SELF.encode_utf8();
	r_ret = _bytes_of(utf8.ptr(), utf8.length());
}

// Writes each character as four bytes, lowest byte first, whatever the byte order of the machine.
// U+20AC becomes AC 20 00 00.
static void _string_to_wchar(Variant &r_ret, Variant &p_self, const Variant **) {
	const String &self = SELF;
	const int len = self.length();
	PoolByteArray bytes;
	// The length is checked before it is multiplied: at the limit of 536870911 characters the byte
	// count is 2147483644, which still fits an int. Longer texts return an empty array.
	if (len > 0 && len <= INT32_MAX / 4 && bytes.resize(len * 4) == OK) {
		PoolByteArray::Write w = bytes.write();
		const CharType *src = self.ptr();
		for (int i = 0; i < len; i++) {
			// Made unsigned so that the shifts work on the plain bit pattern, whether or not
			// CharType is signed.
			const uint32_t code = uint32_t(src[i]);
			w[i * 4 + 0] = uint8_t(code);
			w[i * 4 + 1] = uint8_t(code >> 8);
			w[i * 4 + 2] = uint8_t(code >> 16);
			w[i * 4 + 3] = uint8_t(code >> 24);
		}
	}
	r_ret = bytes;
}

// Turns one bare word into both the script name and the callback's name, so a word without a
// matching _string_ function does not compile. The ## before __VA_ARGS__ removes the preceding
// comma when a method has no arguments.
#define ADD(m_name, m_return, ...) \
	add_builtin_method(true, Variant::STRING, m_return, true, #m_name, _string_##m_name, Vector<Variant>(), ##__VA_ARGS__)
// Differs from ADD only in taking the default values, which apply to the last arguments of the
// list.
#define ADD_DEFAULTS(m_name, m_return, m_defaults, ...) \
	add_builtin_method(true, Variant::STRING, m_return, true, #m_name, _string_##m_name, m_defaults, ##__VA_ARGS__)
#define ARG(m_name, m_type) BuiltinMethodArg(#m_name, Variant::m_type)

// Fills the String slot of the method table, which must already be allocated. Adding a name that
// is already present replaces the earlier method, so each name should appear once.
void register_variant_methods_string() {
	ADD(casecmp_to, Variant::INT, ARG(to, STRING));
	ADD(nocasecmp_to, Variant::INT, ARG(to, STRING));
	ADD(naturalnocasecmp_to, Variant::INT, ARG(to, STRING));
	ADD(length, Variant::INT);
	// One default for two arguments: it belongs to len, so a call with only from passes -1 as the
	// length.
	ADD_DEFAULTS(substr, Variant::STRING, make_variant_vector(-1), ARG(from, INT), ARG(len, INT));
	ADD_DEFAULTS(find, Variant::INT, make_variant_vector(0), ARG(what, STRING), ARG(from, INT));
	// The two zeros fill from and to, while the text to count stays required.
	ADD_DEFAULTS(count, Variant::INT, make_variant_vector(0, 0), ARG(what, STRING), ARG(from, INT), ARG(to, INT));
	ADD_DEFAULTS(countn, Variant::INT, make_variant_vector(0, 0), ARG(what, STRING), ARG(from, INT), ARG(to, INT));
	ADD(find_last, Variant::INT, ARG(what, STRING));
	ADD_DEFAULTS(findn, Variant::INT, make_variant_vector(0), ARG(what, STRING), ARG(from, INT));
	// The reverse searches start from -1 by default, where the forward ones start from 0.
	ADD_DEFAULTS(rfind, Variant::INT, make_variant_vector(-1), ARG(what, STRING), ARG(from, INT));
	ADD_DEFAULTS(rfindn, Variant::INT, make_variant_vector(-1), ARG(what, STRING), ARG(from, INT));
	ADD(match, Variant::BOOL, ARG(expr, STRING));
	ADD(matchn, Variant::BOOL, ARG(expr, STRING));
	ADD(begins_with, Variant::BOOL, ARG(text, STRING));
	ADD(ends_with, Variant::BOOL, ARG(text, STRING));
	// This method and the next run the same String test; they differ only in the flag passed to
	// it, false here and true for the second.
	ADD(is_subsequence_of, Variant::BOOL, ARG(text, STRING));
	ADD(is_subsequence_ofi, Variant::BOOL, ARG(text, STRING));
	ADD(bigrams, Variant::POOL_STRING_ARRAY);
	ADD(similarity, Variant::REAL, ARG(text, STRING));
	// The type NIL lets values be of any type, and the callback passes that argument on as a
	// Variant without converting it. Only the placeholder has a default.
	ADD_DEFAULTS(format, Variant::STRING, make_variant_vector("{_}"), ARG(values, NIL), ARG(placeholder, STRING));
	ADD(replace, Variant::STRING, ARG(what, STRING), ARG(forwhat, STRING));
	ADD(replacen, Variant::STRING, ARG(what, STRING), ARG(forwhat, STRING));
	ADD(repeat, Variant::STRING, ARG(count, INT));
	ADD(insert, Variant::STRING, ARG(position, INT), ARG(what, STRING));
	ADD(capitalize, Variant::STRING);
	// With the delimiter alone, the callback receives true for allow_empty and 0 for maxsplit. The
	// order of the defaults must follow the order of the arguments.
	ADD_DEFAULTS(split, Variant::POOL_STRING_ARRAY, make_variant_vector(true, 0), ARG(delimiter, STRING), ARG(allow_empty, BOOL), ARG(maxsplit, INT));
	ADD_DEFAULTS(rsplit, Variant::POOL_STRING_ARRAY, make_variant_vector(true, 0), ARG(delimiter, STRING), ARG(allow_empty, BOOL), ARG(maxsplit, INT));
	ADD_DEFAULTS(split_floats, Variant::POOL_REAL_ARRAY, make_variant_vector(true), ARG(delimiter, STRING), ARG(allow_empty, BOOL));
	ADD(to_upper, Variant::STRING);
	ADD(to_lower, Variant::STRING);
	ADD(left, Variant::STRING, ARG(position, INT));
	ADD(right, Variant::STRING, ARG(position, INT));
	// Both sides are stripped unless the caller turns one off. To change only right, a script must
	// also pass left, because defaults fill from the end.
	ADD_DEFAULTS(strip_edges, Variant::STRING, make_variant_vector(true, true), ARG(left, BOOL), ARG(right, BOOL));
	ADD(strip_escapes, Variant::STRING);
	ADD(lstrip, Variant::STRING, ARG(chars, STRING));
	ADD(rstrip, Variant::STRING, ARG(chars, STRING));
	ADD(get_extension, Variant::STRING);
	ADD(get_basename, Variant::STRING);
	ADD(plus_file, Variant::STRING, ARG(file, STRING));
	ADD(ord_at, Variant::INT, ARG(at, INT));
	ADD(dedent, Variant::STRING);
	// Registered directly because the ADD macros always declare a return value, and this method
	// has none.
	add_builtin_method(true, Variant::STRING, Variant::NIL, false, "erase", _string_erase, Vector<Variant>(), ARG(position, INT), ARG(chars, INT));
	ADD(hash, Variant::INT);
	// The three text digests are hexadecimal, two digits per byte: 32 characters for MD5, 40 for
	// SHA-1 and 64 for SHA-256. The buffer methods after them return the same digests as 16, 20
	// and 32 raw bytes.
	ADD(md5_text, Variant::STRING);
	ADD(sha1_text, Variant::STRING);
	ADD(sha256_text, Variant::STRING);
	ADD(md5_buffer, Variant::POOL_BYTE_ARRAY);
	ADD(sha1_buffer, Variant::POOL_BYTE_ARRAY);
	ADD(sha256_buffer, Variant::POOL_BYTE_ARRAY);
	ADD(empty, Variant::BOOL);
	// The result depends only on the size argument, read as an unsigned 64-bit number; the text of
	// the receiver plays no part.
	ADD(humanize_size, Variant::STRING, ARG(size, INT));
	ADD(is_abs_path, Variant::BOOL);
	ADD(is_rel_path, Variant::BOOL);
	ADD(get_base_dir, Variant::STRING);
	ADD(get_file, Variant::STRING);
	// The callback passes a fixed false to the String method, so scripts have no argument for that
	// flag.
	ADD(xml_escape, Variant::STRING);
	ADD(xml_unescape, Variant::STRING);
	ADD(http_escape, Variant::STRING);
	ADD(http_unescape, Variant::STRING);
	ADD(c_escape, Variant::STRING);
	ADD(c_unescape, Variant::STRING);
	ADD(json_escape, Variant::STRING);
	ADD(percent_encode, Variant::STRING);
	ADD(percent_decode, Variant::STRING);
	ADD(validate_node_name, Variant::STRING);
	ADD(is_valid_identifier, Variant::BOOL);
	ADD(is_valid_integer, Variant::BOOL);
	ADD(is_valid_float, Variant::BOOL);
	ADD_DEFAULTS(is_valid_hex_number, Variant::BOOL, make_variant_vector(false), ARG(with_prefix, BOOL));
	// The check is made by Color, not by String, so the accepted forms are decided there.
	ADD(is_valid_html_color, Variant::BOOL);
	ADD(is_valid_ip_address, Variant::BOOL);
	ADD(is_valid_filename, Variant::BOOL);
	// An empty text gives 0 here and 0.0 in to_float, because both callbacks test for it before
	// parsing.
	ADD(to_int, Variant::INT);
	ADD(to_float, Variant::REAL);
	ADD(hex_to_int, Variant::INT);
	ADD(pad_decimals, Variant::STRING, ARG(digits, INT));
	ADD(pad_zeros, Variant::STRING, ARG(digits, INT));
	ADD(trim_prefix, Variant::STRING, ARG(prefix, STRING));
	ADD(trim_suffix, Variant::STRING, ARG(suffix, STRING));
	// The three byte conversions differ in width: "A" gives 41 in to_ascii and to_utf8, but 41 00
	// 00 00 in to_wchar.
	ADD(to_ascii, Variant::POOL_BYTE_ARRAY);
	ADD(to_utf8, Variant::POOL_BYTE_ARRAY);
	ADD(to_wchar, Variant::POOL_BYTE_ARRAY);
}
