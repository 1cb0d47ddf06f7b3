#include "core/string_builder.h"

#include "core/error_macros.h"

#include <cstring>

// The result must fit one String block: 2^31 bytes of 32-bit characters with
// the terminator.
static const uint64_t MAX_LENGTH = (uint64_t(1) << 29) - 2;

bool StringBuilder::_grow_length(uint64_t p_count) {
	ERR_FAIL_COND_V_MSG(uint64_t(length) + p_count > MAX_LENGTH, false, "Text too long to assemble; piece dropped.");
	length += uint32_t(p_count);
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
	strings.push_back(p_string);
	order.push_back(-1);
	return *this;
}

StringBuilder &StringBuilder::append(const char *p_text) {
	ERR_FAIL_NULL_V(p_text, *this);
	const size_t len = strlen(p_text);
	if (len == 0 || !_grow_length(uint64_t(len))) {
		return *this;
	}
	texts.push_back(p_text);
	order.push_back(int32_t(len));
	return *this;
}

String StringBuilder::to_string() const {
	if (length == 0) {
		return String();
	}
	String result;
	ERR_FAIL_COND_V(result.resize(int(length) + 1) != OK, String());
	CharType *dst = result.ptrw();

	int pos = 0;
	int string_at = 0;
	int text_at = 0;
	const int entries = order.size();
	for (int i = 0; i < entries; i++) {
		const int32_t entry = order[i];
		if (entry == -1) {
			const String &piece = strings[string_at++];
			const int len = piece.length();
			memcpy(dst + pos, piece.ptr(), sizeof(CharType) * size_t(len));
			pos += len;
		} else {
			const char *text = texts[text_at++];
			for (int32_t j = 0; j < entry; j++) {
				// Widened as signed bytes, as String's 8-bit conversion does.
				dst[pos + j] = CharType(static_cast<signed char>(text[j]));
			}
			pos += entry;
		}
	}
	dst[pos] = 0;

	// A 0 character inside a String piece ends the text.
	for (int i = 0; i < pos; i++) {
		if (dst[i] == 0) {
			if (i == 0) {
				return String();
			}
			result.resize(i + 1);
			break;
		}
	}
	return result;
}
