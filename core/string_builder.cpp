/*
 * Collects pieces of text and joins them in one buffer sized up front. Each append first adds to
 * length, then stores the piece in the list for its kind and a marker in order, undoing the
 * earlier steps if a later one fails. to_string walks order and takes the next piece from the list
 * each marker names, so it relies on one marker per stored piece.
 */
#include "core/string_builder.h"

#include "core/error_macros.h"

#include <cstring>
#include <cwchar>

// The result must fit one String block: 2^31 bytes of 32-bit characters with
// the terminator.
static const uint64_t MAX_LENGTH = (uint64_t(1) << 29) - 2;

bool StringBuilder::_grow_length(uint64_t p_count) {
	// Adding in 64 bits keeps the sum from wrapping around before it is compared with the limit.
	ERR_FAIL_COND_V_MSG(uint64_t(length) + p_count > MAX_LENGTH, false, "Text too long to assemble; piece dropped.");
	length += uint32_t(p_count);
	return true;
}

template <class T>
bool StringBuilder::_push(Vector<T> &r_vector, int &r_count, const T &p_value) {
	if (r_count == r_vector.size()) {
		const int grown = r_count < 8 ? 16 : r_count * 2;
		ERR_FAIL_COND_V(r_vector.resize(grown) != OK, false);
	}
	r_vector.ptrw()[r_count++] = p_value;
	return true;
}

StringBuilder &StringBuilder::append(const String &p_string) {
	const int len = p_string.length();
	if (len == 0) {
		return *this;
	}
	if (!_grow_length(uint64_t(len))) {
		return *this;
	}
	if (!_push(strings, string_count, p_string) || !_push(order, order_count, int32_t(-1))) {
		length -= uint32_t(len);
		// Between appends order_count equals string_count + text_count. With 2 strings, 1 text and
		// 3 entries, a failed strings push leaves 3 < 3 false and nothing to undo; a failed order
		// push leaves 3 < 4, so the new string is uncounted.
		if (string_count > 0 && order_count < string_count + text_count) {
			string_count--;
		}
	}
	return *this;
}

StringBuilder &StringBuilder::append(const char *p_text) {
	ERR_FAIL_NULL_V(p_text, *this);
	const size_t len = strlen(p_text);
	if (len == 0 || !_grow_length(uint64_t(len))) {
		return *this;
	}
	if (!_push(texts, text_count, p_text) || !_push(order, order_count, int32_t(len))) {
		length -= uint32_t(len);
		if (text_count > 0 && order_count < string_count + text_count) {
			text_count--;
		}
	}
	return *this;
}

String StringBuilder::to_string() const {
	if (length == 0) {
		return String();
	}
	String result;
	ERR_FAIL_COND_V(result.resize(int(length) + 1) != OK, String());
	CharType *__restrict dst = result.ptrw();

	int pos = 0;
	int string_at = 0;
	int text_at = 0;
	const int32_t *entries = order.ptr();
	const String *string_pieces = strings.ptr();
	const char *const *text_pieces = texts.ptr();
	for (int i = 0; i < order_count; i++) {
		const int32_t entry = entries[i];
		if (entry == -1) {
			const String &piece = string_pieces[string_at++];
			const int len = piece.length();
			const CharType *src = piece.ptr();
			// A 0 character inside a String piece ends the text.
			const int upto = int(wcslen(src));
			if (upto < len) {
				memcpy(dst + pos, src, sizeof(CharType) * size_t(upto));
				pos += upto;
				break;
			}
			memcpy(dst + pos, src, sizeof(CharType) * size_t(len));
			pos += len;
		} else {
			const signed char *__restrict text = reinterpret_cast<const signed char *>(text_pieces[text_at++]);
			CharType *__restrict out = dst + pos;
			// Widened as signed bytes, as String's 8-bit conversion does.
			for (int32_t j = 0; j < entry; j++) {
				out[j] = CharType(text[j]);
			}
			pos += entry;
		}
	}
	if (pos == 0) {
		return String();
	}
	dst[pos] = 0;
	// Text cut at a 0 character is shorter than length, so the spare tail is trimmed to the text
	// and its terminator.
	if (pos < int(length)) {
		result.resize(pos + 1);
	}
	return result;
}
