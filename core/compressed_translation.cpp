/*
 * Looks up translated messages in flat tables by two-level hashing. A first hash of the UTF-8
 * source picks a bucket, and a second hash, seeded by that bucket, picks the element with the
 * matching key. That element locates a byte range holding either plain UTF-8 or Smaz codes, which
 * are expanded into a temporary buffer. The tables arrive through the property setter and a lookup
 * only reads them; a miss or an out-of-range entry gives an empty name.
 */
#include "core/compressed_translation.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"

namespace {

// The published Smaz codebook, in its order.
const char *const smaz_codebook[] = {
	" ", "the", "e", "t", "a", "of", "o", "and", "i", "n", "s", "e ", "r", " th",
	" t", "in", "he", "th", "h", "he ", "to", "\r\n", "l", "s ", "d", " a", "an",
	"er", "c", " o", "d ", "on", " of", "re", "of ", "t ", ", ", "is", "u", "at",
	"   ", "n ", "or", "which", "f", "m", "as", "it", "that", "\n", "was", "en",
	"  ", " w", "es", " an", " i", "\r", "f ", "g", "p", "nd", " s", "nd ", "ed ",
	"w", "ed", "http://", "for", "te", "ing", "y ", "The", " c", "ti", "r ", "his",
	"st", " in", "ar", "nt", ",", " to", "y", "ng", " h", "with", "le", "al", "to ",
	"b", "ou", "be", "were", " b", "se", "o ", "ent", "ha", "ng ", "their", "\"",
	"hi", "from", " f", "in ", "de", "ion", "me", "v", ".", "ve", "all", "re ",
	"ri", "ro", "is ", "co", "f t", "are", "ea", ". ", "her", " m", "er ", " p",
	"es ", "by", "they", "di", "ra", "ic", "not", "s, ", "d t", "at ", "ce", "la",
	"h ", "ne", "as ", "tio", "on ", "n t", "io", "we", " a ", "om", ", a", "s o",
	"ur", "li", "ll", "ch", "had", "this", "e t", "g ", "e\r\n", " wh", "ere",
	" co", "e o", "a ", "us", " d", "ss", "\n\r\n", "\r\n\r", "=\"", " be", " e",
	"s a", "ma", "one", "t t", "or ", "but", "el", "so", "l ", "e s", "s,", "no",
	"ter", " wa", "iv", "ho", "e a", " r", "hat", "s t", "ns", "ch ", "wh", "tr",
	"ut", "/", "have", "ly ", "ta", " ha", " on", "tha", "-", " l", "ati", "en ",
	"pe", " re", "there", "ass", "si", " fo", "wa", "ec", "our", "who", "its", "z",
	"fo", "rs", ">", "ot", "un", "<", "im", "th ", "nc", "ate", "><", "ver", "ad",
	" we", "ly", "ee", " n", "id", " cl", "ac", "il", "</", "rt", " wi", "div",
	"e, ", " it", "whi", " ma", "ge", "x", "e c", "men", ".com"
};
// Codes 0 to 253 index the table directly, while 254 and 255 are escapes for literal bytes, so the
// size must match exactly.
static_assert(sizeof(smaz_codebook) / sizeof(smaz_codebook[0]) == 254, "Smaz codebook size");

// The longest codebook entry: no code produces more per input byte.
const int smaz_max_expansion = 7;

const uint32_t empty_bucket = 0xFFFFFFFF;

} // namespace

uint32_t PHashTranslation::hash(uint32_t p_seed, const uint8_t *p_bytes, int p_length) {
	// Seed 0 selects the default start value, which the first-level hash uses; an empty string
	// returns the start value unchanged.
	uint32_t h = p_seed ? p_seed : 0x01000193;
	// A byte of 0xC3 is xored in as 0xFFFFFFC3 and so flips the upper 24 bits too; bytes below
	// 0x80 touch only the low ones.
	for (int i = 0; i < p_length; i++) {
		// Bytes enter sign-extended, as the table builder hashes them.
		h = (h * 0x01000193) ^ uint32_t(int32_t(int8_t(p_bytes[i])));
	}
	return h;
}

int PHashTranslation::smaz_decompress(const uint8_t *p_in, int p_in_length, uint8_t *p_out, int p_room) {
	int in = 0;
	int out = 0;
	while (in < p_in_length) {
		uint8_t code = p_in[in];
		const uint8_t *copy_from;
		int copy_length;
		int consumed;
		if (code == 254) {
			copy_from = p_in + in + 1;
			copy_length = 1;
			consumed = 2;
		} else if (code == 255) {
			// The length byte must exist before it is read; the check after the branches comes too
			// late for that.
			if (in + 1 >= p_in_length) {
				break;
			}
			copy_from = p_in + in + 2;
			// The length byte holds the run length minus one: 255, 2 and three bytes copies 3
			// bytes and consumes 5.
			copy_length = int(p_in[in + 1]) + 1;
			consumed = copy_length + 2;
		} else {
			copy_from = reinterpret_cast<const uint8_t *>(smaz_codebook[code]);
			copy_length = int(strlen(smaz_codebook[code]));
			consumed = 1;
		}
		// A code cut off by the end of the input is not decoded.
		if (code >= 254 && in + consumed > p_in_length) {
			break;
		}
		// A code is written whole or not at all, and subtracting from the room avoids an
		// overflowing sum.
		if (copy_length > p_room - out) {
			break;
		}
		memcpy(p_out + out, copy_from, copy_length);
		out += copy_length;
		in += consumed;
	}
	return out;
}

StringName PHashTranslation::get_message(const StringName &p_source) const {
	int table_size = hash_table.size();
	// An empty table would make the modulo below divide by zero.
	if (table_size == 0) {
		return StringName();
	}

	// Both hashes run over these bytes, and source_bytes points into this string, so it must stay
	// in scope.
	NarrowString source = String(p_source).encode_utf8();
	const uint8_t *source_bytes = reinterpret_cast<const uint8_t *>(source.ptr());
	int source_length = source.length();

	uint32_t h = hash(0, source_bytes, source_length);
	PoolIntArray::Read hash_read = hash_table.read();
	// The cast to unsigned lets a stored -1 match the empty marker 0xFFFFFFFF.
	uint32_t bucket_start = uint32_t(hash_read[h % uint32_t(table_size)]);
	if (bucket_start == empty_bucket) {
		return StringName();
	}

	// The tables come from files: every start, count, offset and size is
	// checked against its array before use.
	PoolIntArray::Read bucket_read = bucket_table.read();
	// Held in 64 bits so that the sums below cannot wrap for a start near 2^32.
	int64_t bucket_words = bucket_table.size();
	if (int64_t(bucket_start) + 2 > bucket_words) {
		return StringName();
	}
	int32_t count = bucket_read[bucket_start];
	uint32_t seed = uint32_t(bucket_read[bucket_start + 1]);
	// Two elements take 2 + 2 * 4 = 10 words, so a bucket starting at word 5 needs a table of at
	// least 15. Its second element begins at word 11.
	if (count <= 0 || int64_t(bucket_start) + 2 + int64_t(count) * 4 > bucket_words) {
		return StringName();
	}
	uint32_t key = hash(seed, source_bytes, source_length);

	int element = -1;
	for (int i = 0; i < count; i++) {
		if (uint32_t(bucket_read[bucket_start + 2 + i * 4]) == key) {
			element = int(bucket_start) + 2 + i * 4;
			break;
		}
	}
	if (element == -1) {
		return StringName();
	}

	uint32_t offset = uint32_t(bucket_read[element + 1]);
	uint32_t stored_size = uint32_t(bucket_read[element + 2]);
	uint32_t decoded_size = uint32_t(bucket_read[element + 3]);
	if (uint64_t(offset) + stored_size > uint64_t(strings.size())) {
		return StringName();
	}
	// This accessor must outlive text, which points into the array it holds open.
	PoolByteArray::Read strings_read = strings.read();
	const uint8_t *text = strings_read.ptr() + offset;

	String message;
	// Equal sizes are the only mark of plain text, so a coded text must differ in length from its
	// decoded form.
	if (stored_size == decoded_size) {
		message.decode_utf8(reinterpret_cast<const char *>(text), int(stored_size));
		return message;
	}

	// The decoded size comes from the table, so it is capped by what the stored bytes can expand
	// to: 10 stored bytes reserve at most 70. The last bound keeps the extra terminator byte
	// within an int.
	uint64_t room = MIN(MIN(uint64_t(decoded_size), uint64_t(stored_size) * smaz_max_expansion), uint64_t(0x7FFFFFF0));
	Vector<uint8_t> decoded;
	decoded.resize(int(room) + 1);
	uint8_t *out = decoded.ptrw();
	int written = smaz_decompress(text, int(stored_size), out, int(room));
	// The terminator goes into the extra byte; strlen then ends the text at the first zero, which
	// may come before written.
	out[written] = 0;
	int length = int(strlen(reinterpret_cast<const char *>(out)));
	message.decode_utf8(reinterpret_cast<const char *>(out), length);
	return message;
}

void PHashTranslation::generate(const Ref<Translation> &p_from) {}

bool PHashTranslation::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	// These names must agree with _get and _get_property_list, or a table read under one name
	// could not be set back.
	if (name == "hash_table") {
		hash_table = p_value;
	} else if (name == "bucket_table") {
		bucket_table = p_value;
	} else if (name == "strings") {
		strings = p_value;
	} else if (name == "load_from") {
		generate(Ref<Translation>(p_value));
	} else {
		// False tells the caller that the name was not handled here.
		return false;
	}
	return true;
}

bool PHashTranslation::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "hash_table") {
		r_ret = hash_table;
	} else if (name == "bucket_table") {
		r_ret = bucket_table;
	} else if (name == "strings") {
		r_ret = strings;
	} else {
		return false;
	}
	return true;
}

void PHashTranslation::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "hash_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "bucket_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_BYTE_ARRAY, "strings"));
	// Flagged for the editor only; _get has no branch for it, so reading it returns false.
	p_list->push_back(PropertyInfo(Variant::OBJECT, "load_from", PROPERTY_HINT_RESOURCE_TYPE, "Translation", PROPERTY_USAGE_EDITOR));
}

void PHashTranslation::register_bindings() {
	ClassDB::bind_native_method("generate", &PHashTranslation::generate);
}
