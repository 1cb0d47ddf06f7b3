// UTF-8 decoding and encoding, the URL escapes and the text digests of
// String.

#include "core/ustring.h"

#include "core/print_string.h"

#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static const char hex_digits[] = "0123456789abcdef";

// Sixteen bytes at a time where SSE2 is there (every x86-64), eight
// otherwise.
#if defined(__SSE2__)
static const int ASCII_STEP = 16;

// How many of the step's bytes, from its start, are neither NUL nor above
// 0x7F.
static _FORCE_INLINE_ int plain_ascii_prefix(const uint8_t *p_bytes) {
	__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_bytes));
	int mask = _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
	return mask ? __builtin_ctz(mask) : ASCII_STEP;
}

// How many of the step's bytes, from its start, are not above 0x7F.
static _FORCE_INLINE_ int ascii_prefix(const uint8_t *p_bytes) {
	int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p_bytes)));
	return mask ? __builtin_ctz(mask) : ASCII_STEP;
}

static _FORCE_INLINE_ void widen_ascii_step(const uint8_t *p_bytes, CharType *p_dst) {
	const __m128i zero = _mm_setzero_si128();
	__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_bytes));
	__m128i low = _mm_unpacklo_epi8(v, zero);
	__m128i high = _mm_unpackhi_epi8(v, zero);
	__m128i *dst = reinterpret_cast<__m128i *>(p_dst);
	_mm_storeu_si128(dst, _mm_unpacklo_epi16(low, zero));
	_mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(low, zero));
	_mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(high, zero));
	_mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(high, zero));
}

// All of the step's characters are below 0x80 (negative ones are not).
static _FORCE_INLINE_ bool wide_ascii_step(const CharType *p_chars) {
	const __m128i *src = reinterpret_cast<const __m128i *>(p_chars);
	__m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(src), _mm_loadu_si128(src + 1)), _mm_or_si128(_mm_loadu_si128(src + 2), _mm_loadu_si128(src + 3)));
	return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, _mm_set1_epi32(~0x7F)), _mm_setzero_si128())) == 0xFFFF;
}

static _FORCE_INLINE_ void narrow_ascii_step(const CharType *p_chars, uint8_t *p_dst) {
	const __m128i *src = reinterpret_cast<const __m128i *>(p_chars);
	__m128i low = _mm_packs_epi32(_mm_loadu_si128(src), _mm_loadu_si128(src + 1));
	__m128i high = _mm_packs_epi32(_mm_loadu_si128(src + 2), _mm_loadu_si128(src + 3));
	_mm_storeu_si128(reinterpret_cast<__m128i *>(p_dst), _mm_packus_epi16(low, high));
}
#else
static const int ASCII_STEP = 8;
static const uint64_t ASCII_HIGH_BITS = 0x8080808080808080ULL;
static const uint64_t ASCII_LOW_BITS = 0x0101010101010101ULL;

static _FORCE_INLINE_ uint64_t load_word(const uint8_t *p_bytes) {
	uint64_t word;
	memcpy(&word, p_bytes, sizeof(word));
	return word;
}

static _FORCE_INLINE_ int prefix_of_mask(uint64_t p_mask) {
	return p_mask ? __builtin_ctzll(p_mask) / 8 : ASCII_STEP;
}

// A byte below 0x80 borrows in the subtraction only when it is zero, so the
// NUL and high-bit tests fold into one; bytes after the first flagged one may
// be flagged wrongly, which the prefix never looks at.
static _FORCE_INLINE_ int plain_ascii_prefix(const uint8_t *p_bytes) {
	uint64_t word = load_word(p_bytes);
	return prefix_of_mask((word | (word - ASCII_LOW_BITS)) & ASCII_HIGH_BITS);
}

static _FORCE_INLINE_ int ascii_prefix(const uint8_t *p_bytes) {
	return prefix_of_mask(load_word(p_bytes) & ASCII_HIGH_BITS);
}

static _FORCE_INLINE_ void widen_ascii_step(const uint8_t *p_bytes, CharType *p_dst) {
	for (int k = 0; k < ASCII_STEP; k++) {
		p_dst[k] = CharType(p_bytes[k]);
	}
}

static _FORCE_INLINE_ bool wide_ascii_step(const CharType *p_chars) {
	uint32_t any = 0;
	for (int k = 0; k < ASCII_STEP; k++) {
		any |= uint32_t(p_chars[k]);
	}
	return any < 0x80;
}

static _FORCE_INLINE_ void narrow_ascii_step(const CharType *p_chars, uint8_t *p_dst) {
	for (int k = 0; k < ASCII_STEP; k++) {
		p_dst[k] = uint8_t(p_chars[k]);
	}
}
#endif

static bool unicode_error(const char *p_reason) {
	print_text_line(String("Unicode error: ") + p_reason);
	return true;
}

bool String::decode_utf8(const char *p_utf8, int p_len) {
	if (!p_utf8) {
		return true;
	}
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(p_utf8);

	if ((p_len < 0 || p_len > 2) && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
		bytes += 3;
		if (p_len > 0) {
			p_len -= 3;
		}
	}

	// A NUL-terminated text is measured first, so the scans below never
	// read past its end a step at a time.
	int len = p_len;
	if (len < 0) {
		size_t measured = strlen(reinterpret_cast<const char *>(bytes));
		ERR_FAIL_COND_V_MSG(measured >= size_t(INT32_MAX), true, "Text is too long for a string.");
		len = int(measured);
	}
	if (len == 0) {
		_cowdata.clear();
		return false;
	}

	// First pass: find where the text ends, count its characters and refuse
	// bytes that can never start a character.
	int scanned = 0;
	int char_count = 0;
	int expected = 0;
	while (scanned < len) {
		// Runs of ASCII go a step at a time; text of multibyte characters
		// does not pay for the test.
		if (expected == 0 && bytes[scanned] < 0x80) {
			while (scanned + ASCII_STEP <= len) {
				int run = plain_ascii_prefix(bytes + scanned);
				scanned += run;
				char_count += run;
				if (run < ASCII_STEP) {
					break;
				}
			}
			if (scanned == len) {
				break;
			}
		}
		uint8_t c = bytes[scanned];
		if (c == 0) {
			break;
		}
		if (expected > 0) {
			expected--;
		} else if (c < 0x80) {
			char_count++;
		} else if (c == 0xC0 || c == 0xC1) {
			return unicode_error("overlong rejected");
		} else if ((c & 0xE0) == 0xC0) {
			expected = 1;
			char_count++;
		} else if ((c & 0xF0) == 0xE0) {
			expected = 2;
			char_count++;
		} else if (c >= 0xF0 && c <= 0xF4) {
			expected = 3;
			char_count++;
		} else {
			// Continuation bytes out of place, and F5 to FF, which would lead
			// only to values above U+10FFFF.
			return unicode_error("invalid skip");
		}
		scanned++;
	}
	if (expected > 0) {
		return unicode_error("no space left");
	}
	if (char_count == 0) {
		_cowdata.clear();
		return false;
	}

	// Second pass: decode into a block of the exact size. A private block
	// that is large enough is reused; any other is dropped first, so its
	// characters are not copied for nothing.
	if (_cowdata.get_refcount() > 1 || size() < char_count + 1) {
		_cowdata.clear();
	}
	if (_cowdata.resize(char_count + 1) != OK) {
		return true;
	}
	CharType *dst = _cowdata.ptrw();
	int written = 0;
	const char *failure = nullptr;
	int i = 0;
	while (i < scanned) {
		while (i + ASCII_STEP <= scanned && bytes[i] < 0x80) {
			int run = ascii_prefix(bytes + i);
			if (run == ASCII_STEP) {
				widen_ascii_step(bytes + i, dst + written);
			} else {
				// A whole step could write past the block when the text
				// ends in multibyte characters.
				for (int k = 0; k < run; k++) {
					dst[written + k] = CharType(bytes[i + k]);
				}
			}
			written += run;
			i += run;
			if (run < ASCII_STEP) {
				break;
			}
		}
		if (i == scanned) {
			break;
		}
		uint8_t c = bytes[i];
		if (c < 0x80) {
			dst[written++] = CharType(c);
			i++;
			continue;
		}
		int seq_len = c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2);
		uint32_t value = c & (0xFF >> (seq_len + 1));
		for (int k = 1; k < seq_len; k++) {
			uint8_t cont = bytes[i + k];
			if ((cont & 0xC0) != 0x80) {
				failure = "invalid utf8";
				break;
			}
			value = (value << 6) | (cont & 0x3F);
		}
		if (failure) {
			break;
		}
		// Only the shortest form of a value is valid, surrogate halves are
		// not characters, and nothing lies above U+10FFFF.
		if ((seq_len == 3 && value < 0x800) || (seq_len == 4 && value < 0x10000)) {
			failure = "invalid utf8 overlong";
			break;
		}
		if (value >= 0xD800 && value <= 0xDFFF) {
			failure = "invalid utf8 surrogate";
			break;
		}
		if (value > 0x10FFFF) {
			failure = "invalid utf8 out of range";
			break;
		}
		dst[written++] = CharType(value);
		i += seq_len;
	}

	if (failure) {
		// Keep the characters decoded before the bad sequence.
		if (written == 0) {
			_cowdata.clear();
		} else {
			_cowdata.resize(written + 1);
			_cowdata.ptrw()[written] = 0;
		}
		return unicode_error(failure);
	}
	dst[char_count] = 0;
	return false;
}

// Values that are not Unicode scalar values but fit 31 bits (surrogate
// halves, above U+10FFFF) are written as U+FFFD, so the text still reads
// back; negative values are no characters and are left out.
static const uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

static _FORCE_INLINE_ int utf8_length_of(uint32_t p_char) {
	if (p_char < 0x80) {
		return 1;
	}
	if (p_char < 0x800) {
		return 2;
	}
	if (p_char < 0x10000) {
		return 3;
	}
	if (p_char <= 0x10FFFF) {
		return 4;
	}
	return p_char & 0x80000000u ? 0 : 3;
}

// Writes one character and returns the position after it.
static _FORCE_INLINE_ uint8_t *write_utf8(uint8_t *p_dst, uint32_t p_char) {
	uint32_t c = p_char;
	if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
		if (c & 0x80000000u) {
			return p_dst;
		}
		c = REPLACEMENT_CHARACTER;
	}
	if (c < 0x80) {
		*p_dst++ = uint8_t(c);
	} else if (c < 0x800) {
		*p_dst++ = uint8_t(0xC0 | (c >> 6));
		*p_dst++ = uint8_t(0x80 | (c & 0x3F));
	} else if (c < 0x10000) {
		*p_dst++ = uint8_t(0xE0 | (c >> 12));
		*p_dst++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
		*p_dst++ = uint8_t(0x80 | (c & 0x3F));
	} else {
		*p_dst++ = uint8_t(0xF0 | (c >> 18));
		*p_dst++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
		*p_dst++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
		*p_dst++ = uint8_t(0x80 | (c & 0x3F));
	}
	return p_dst;
}

NarrowString String::encode_utf8() const {
	NarrowString out;
	int len = length();
	if (len == 0) {
		return out;
	}
	const CharType *src = ptr();

	// Runs of ASCII characters count and copy a step at a time.
	int64_t total = 0;
	for (int i = 0; i < len;) {
		if (i + ASCII_STEP <= len && wide_ascii_step(src + i)) {
			total += ASCII_STEP;
			i += ASCII_STEP;
			continue;
		}
		total += utf8_length_of(uint32_t(src[i]));
		i++;
	}
	if (total == 0) {
		return out;
	}
	ERR_FAIL_COND_V_MSG(total >= INT32_MAX, out, "Text is too long for UTF-8.");
	if (out.resize(int(total) + 1) != OK) {
		return out;
	}

	uint8_t *dst = reinterpret_cast<uint8_t *>(out.ptrw());
	for (int i = 0; i < len;) {
		if (i + ASCII_STEP <= len && wide_ascii_step(src + i)) {
			narrow_ascii_step(src + i, dst);
			dst += ASCII_STEP;
			i += ASCII_STEP;
			continue;
		}
		uint32_t c = uint32_t(src[i]);
		if (c < 0x80) {
			*dst++ = uint8_t(c);
		} else {
			dst = write_utf8(dst, c);
		}
		i++;
	}
	*dst = 0;
	return out;
}

NarrowString &NarrowString::operator+=(char p_byte) {
	int s = size();
	int new_size = s ? s + 1 : 2;
	ERR_FAIL_COND_V_MSG(new_size <= 0, *this, "Text is too long for a string.");
	if (resize(new_size) != OK) {
		return *this;
	}
	set(new_size - 2, p_byte);
	set(new_size - 1, 0);
	return *this;
}

String String::from_char_range(const CharType *p_chars, int p_count) {
	String s;
	if (!p_chars || p_count <= 0) {
		return s;
	}
	int len = 0;
	while (len < p_count && p_chars[len]) {
		len++;
	}
	if (len > 0) {
		s.assign_wide(p_chars, len);
	}
	return s;
}

// ---- URL escapes ----

static _FORCE_INLINE_ bool is_unreserved(uint8_t p_byte) {
	return (p_byte >= 'A' && p_byte <= 'Z') || (p_byte >= 'a' && p_byte <= 'z') || (p_byte >= '0' && p_byte <= '9') || p_byte == '-' || p_byte == '.' || p_byte == '_' || p_byte == '~';
}

// Every byte outside the unreserved set as "%" and two hex digits.
static String escape_bytes(const NarrowString &p_utf8, const char *p_digits) {
	String out;
	int len = p_utf8.length();
	if (len == 0) {
		return out;
	}
	const uint8_t *src = reinterpret_cast<const uint8_t *>(p_utf8.ptr());
	int64_t out_len = 0;
	for (int i = 0; i < len; i++) {
		out_len += is_unreserved(src[i]) ? 1 : 3;
	}
	ERR_FAIL_COND_V_MSG(out_len >= INT32_MAX, out, "Text is too long for a string.");
	if (out.resize(int(out_len) + 1) != OK) {
		return out;
	}
	CharType *dst = out.ptrw();
	for (int i = 0; i < len; i++) {
		uint8_t b = src[i];
		if (is_unreserved(b)) {
			*dst++ = b;
		} else {
			*dst++ = '%';
			*dst++ = p_digits[b >> 4];
			*dst++ = p_digits[b & 0xF];
		}
	}
	*dst = 0;
	return out;
}

String String::percent_encode() const {
	return escape_bytes(encode_utf8(), hex_digits);
}

String String::http_escape() const {
	return escape_bytes(encode_utf8(), "0123456789ABCDEF");
}

String String::percent_decode() const {
	NarrowString utf8 = encode_utf8();
	int len = utf8.length();
	String out;
	if (len == 0) {
		return out;
	}
	// The decoded bytes are never more than the escaped ones.
	NarrowString bytes;
	if (bytes.resize(len + 1) != OK) {
		return out;
	}
	const uint8_t *src = reinterpret_cast<const uint8_t *>(utf8.ptr());
	char *dst = bytes.ptrw();
	int count = 0;
	for (int i = 0; i < len; i++) {
		uint8_t b = src[i];
		if (b == '%' && i + 2 < len) {
			int high = hex_digit_value(src[i + 1]);
			int low = hex_digit_value(src[i + 2]);
			if (high >= 0 && low >= 0) {
				dst[count++] = char(high * 16 + low);
				i += 2;
			}
			// An escape that is no escape drops its "%".
			continue;
		}
		dst[count++] = char(b);
	}
	dst[count] = 0;
	out.decode_utf8(bytes.ptr(), -1);
	return out;
}

static _FORCE_INLINE_ int upper_hex_value(CharType p_char) {
	if (p_char >= '0' && p_char <= '9') {
		return p_char - '0';
	}
	if (p_char >= 'A' && p_char <= 'F') {
		return p_char - 'A' + 10;
	}
	return -1;
}

String String::http_unescape() const {
	int len = length();
	String out;
	if (len == 0) {
		return out;
	}
	// Each character gives at most four bytes, each escape one.
	ERR_FAIL_COND_V_MSG(len > (INT32_MAX - 1) / 4, out, "Text is too long to unescape.");
	NarrowString bytes;
	if (bytes.resize(len * 4 + 1) != OK) {
		return out;
	}
	const CharType *src = ptr();
	uint8_t *start = reinterpret_cast<uint8_t *>(bytes.ptrw());
	uint8_t *dst = start;
	for (int i = 0; i < len; i++) {
		CharType c = src[i];
		if (c == '%' && i + 2 < len) {
			int high = upper_hex_value(src[i + 1]);
			if (high >= 0) {
				int low = upper_hex_value(src[i + 2]);
				if (low >= 0) {
					*dst++ = uint8_t(high * 16 + low);
					i += 2;
				}
				// Otherwise the "%" is dropped and the digit kept.
				continue;
			}
		}
		// Text outside the escapes keeps its characters.
		dst = write_utf8(dst, uint32_t(c));
	}
	*dst = 0;
	out.decode_utf8(reinterpret_cast<const char *>(start), -1);
	return out;
}

// ---- Digests ----

// mbed TLS 3 dropped the "_ret" suffix of the 2.x names.
#if MBEDTLS_VERSION_MAJOR >= 3
#define ORVIK_MBED(m_name) m_name
#else
#define ORVIK_MBED(m_name) m_name##_ret
#endif

static void md5_of(const NarrowString &p_utf8, uint8_t r_digest[16]) {
	mbedtls_md5_context ctx;
	mbedtls_md5_init(&ctx);
	ORVIK_MBED(mbedtls_md5_starts)
	(&ctx);
	ORVIK_MBED(mbedtls_md5_update)
	(&ctx, reinterpret_cast<const unsigned char *>(p_utf8.char_ptr()), size_t(p_utf8.length()));
	ORVIK_MBED(mbedtls_md5_finish)
	(&ctx, r_digest);
	mbedtls_md5_free(&ctx);
}

static void sha1_of(const NarrowString &p_utf8, uint8_t r_digest[20]) {
	mbedtls_sha1_context ctx;
	mbedtls_sha1_init(&ctx);
	ORVIK_MBED(mbedtls_sha1_starts)
	(&ctx);
	ORVIK_MBED(mbedtls_sha1_update)
	(&ctx, reinterpret_cast<const unsigned char *>(p_utf8.char_ptr()), size_t(p_utf8.length()));
	ORVIK_MBED(mbedtls_sha1_finish)
	(&ctx, r_digest);
	mbedtls_sha1_free(&ctx);
}

static void sha256_of(const NarrowString &p_utf8, uint8_t r_digest[32]) {
	ORVIK_MBED(mbedtls_sha256)
	(reinterpret_cast<const unsigned char *>(p_utf8.char_ptr()), size_t(p_utf8.length()), r_digest, 0);
}

static String hex_text(const uint8_t *p_bytes, int p_count) {
	String out;
	if (out.resize(p_count * 2 + 1) != OK) {
		return out;
	}
	CharType *dst = out.ptrw();
	for (int i = 0; i < p_count; i++) {
		*dst++ = hex_digits[p_bytes[i] >> 4];
		*dst++ = hex_digits[p_bytes[i] & 0xF];
	}
	*dst = 0;
	return out;
}

static Vector<uint8_t> byte_vector(const uint8_t *p_bytes, int p_count) {
	Vector<uint8_t> out;
	if (out.resize(p_count) == OK) {
		memcpy(out.ptrw(), p_bytes, size_t(p_count));
	}
	return out;
}

String String::hex_of_bytes(const uint8_t *p_bytes) {
	ERR_FAIL_NULL_V(p_bytes, String());
	return hex_text(p_bytes, 16);
}

String String::md5_text() const {
	uint8_t digest[16];
	md5_of(encode_utf8(), digest);
	return hex_text(digest, 16);
}

String String::sha256_text() const {
	uint8_t digest[32];
	sha256_of(encode_utf8(), digest);
	return hex_text(digest, 32);
}

String String::sha1_text() const {
	uint8_t digest[20];
	sha1_of(encode_utf8(), digest);
	return hex_text(digest, 20);
}

Vector<uint8_t> String::md5_buffer() const {
	uint8_t digest[16];
	md5_of(encode_utf8(), digest);
	return byte_vector(digest, 16);
}

Vector<uint8_t> String::sha1_buffer() const {
	uint8_t digest[20];
	sha1_of(encode_utf8(), digest);
	return byte_vector(digest, 20);
}

Vector<uint8_t> String::sha256_buffer() const {
	uint8_t digest[32];
	sha256_of(encode_utf8(), digest);
	return byte_vector(digest, 32);
}
