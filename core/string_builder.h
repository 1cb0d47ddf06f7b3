#pragma once

// Builds a long text from many pieces: appends only record the pieces (a
// shared String or a pointer to 8-bit text that must outlive the builder's
// use), and to_string copies each piece once into the result.
//
//     StringBuilder sb;
//     sb.append("uniform float ").append(name).append(";\n");
//     String code = sb.to_string();

#include "core/ustring.h"
#include "core/vector.h"

class StringBuilder {
	uint32_t length = 0;
	// The vectors grow by doubling; the counts say how much is in use.
	Vector<String> strings;
	Vector<const char *> texts;
	// One entry per append: -1 for the next String piece, else the byte
	// count of the next text piece.
	Vector<int32_t> order;
	int string_count = 0;
	int text_count = 0;
	int order_count = 0;

	bool _grow_length(uint64_t p_count);
	template <class T>
	static bool _push(Vector<T> &r_vector, int &r_count, const T &p_value);

public:
	// Empty pieces are not recorded.
	StringBuilder &append(const String &p_string);
	// The text is not copied; it must stay valid until to_string.
	StringBuilder &append(const char *p_text);

	// Characters appended so far.
	_FORCE_INLINE_ int get_string_length() const { return int(length); }

	// The pieces joined, up to the first 0 character.
	String to_string() const;

	_FORCE_INLINE_ operator String() const { return to_string(); }
};
