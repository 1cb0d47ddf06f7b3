// Searching, slicing, splitting, trimming and replacing of String.

#include "core/ustring.h"

#include "core/ucaps.h"

// Finds, compares, cuts, splits, trims and rewrites text; apart from erase, which assigns to its
// own string, the operations leave the string alone and return a result. Searches answer with an
// index, or -1 for no hit, and share a few static helpers that compare exactly or with case
// folded. Splitting, slicing and replacing loop over find or rfind and copy the parts between hits
// with substr, so they depend on how those two treat empty search text and bounds. Wildcard
// matching and the word lookup in a line walk the characters themselves and need the terminating
// 0.
const String node_name_forbidden_characters = ". : @ / \"";

// Whitespace is every code of 32 and below; everything above is text.
static _FORCE_INLINE_ bool is_text_char(CharType c) {
	return c > 32;
}

// Compares p_count characters, folding both sides to lower case when asked.
template <bool FOLD>
static _FORCE_INLINE_ bool chars_equal_t(const CharType *p_a, const CharType *p_b, int p_count) {
	// Known at compile time, so each instance of the template needs only one of the two ways to
	// compare.
	const bool p_fold = FOLD;
	if (!p_fold) {
		// Comparing bytes is enough because only equality is asked for, not order.
		return memcmp(p_a, p_b, size_t(p_count) * sizeof(CharType)) == 0;
	}
	for (int i = 0; i < p_count; i++) {
		if (case_to_lower(p_a[i]) != case_to_lower(p_b[i])) {
			return false;
		}
	}
	return true;
}

static _FORCE_INLINE_ bool chars_equal(const CharType *p_a, const CharType *p_b, int p_count, bool p_fold) {
	return p_fold ? chars_equal_t<true>(p_a, p_b, p_count) : chars_equal_t<false>(p_a, p_b, p_count);
}

// Looks for the first character and compares the rest only where that fits.
template <bool FOLD>
static int find_forward_t(const String &p_text, const String &p_what, int p_from) {
	const bool p_fold = FOLD;
	int len = p_text.length();
	int what_len = p_what.length();
	// The last test also covers search text longer than the text itself, since the difference is
	// then negative. Empty search text is never found.
	if (p_from < 0 || len == 0 || what_len == 0 || p_from > len - what_len) {
		return -1;
	}
	const CharType *src = p_text.ptr();
	const CharType *what = p_what.ptr();
	// Folded once here rather than again at each position.
	CharType first = p_fold ? case_to_lower(what[0]) : what[0];
	for (int p = p_from; p <= len - what_len; p++) {
		CharType c = p_fold ? case_to_lower(src[p]) : src[p];
		if (c != first) {
			continue;
		}
		if (chars_equal_t<FOLD>(src + p + 1, what + 1, what_len - 1)) {
			return p;
		}
	}
	return -1;
}

static int find_forward(const String &p_text, const String &p_what, int p_from, bool p_fold) {
	return p_fold ? find_forward_t<true>(p_text, p_what, p_from) : find_forward_t<false>(p_text, p_what, p_from);
}

// p_from is the highest index at which a hit may start. A negative one, or one too close to the
// end, means the last possible start. In "abcabc", searching "abc" from 2 gives 0.
static int find_backward(const String &p_text, const String &p_what, int p_from, bool p_fold) {
	int len = p_text.length();
	int what_len = p_what.length();
	int limit = len - what_len;
	if (limit < 0) {
		return -1;
	}
	if (p_from >= 0 && p_from < limit) {
		limit = p_from;
	}
	if (what_len == 0 || len == 0) {
		return -1;
	}
	const CharType *src = p_text.ptr();
	const CharType *what = p_what.ptr();
	for (int p = limit; p >= 0; p--) {
		if (chars_equal(src + p, what, what_len, p_fold)) {
			return p;
		}
	}
	return -1;
}

int String::find(const String &p_what, int p_from) const {
	return find_forward(*this, p_what, p_from, false);
}

// Differs from the String overload for empty search text: here a null or empty p_what is found at
// p_from, there the answer is -1.
int String::find(const char *p_what, int p_from) const {
	int len = length();
	if (p_from < 0 || len == 0) {
		return -1;
	}
	if (!p_what || !*p_what) {
		return p_from <= len ? p_from : -1;
	}
	const CharType *src = ptr();
	// Read as signed so that bytes above 127 widen to the same CharType whether plain char is
	// signed or not.
	const signed char *what = reinterpret_cast<const signed char *>(p_what);
	if (what[1] == 0) {
		CharType c = what[0];
		for (int i = p_from; i < len; i++) {
			if (src[i] == c) {
				return i;
			}
		}
		return -1;
	}
	for (int p = p_from; p < len; p++) {
		int i = 0;
		// Stops at the end of either text; a match needs the whole of what.
		while (what[i] && p + i < len && src[p + i] == CharType(what[i])) {
			i++;
		}
		if (what[i] == 0) {
			return p;
		}
		// The text ran out in the middle of a partial match. Later starts leave even less room, so
		// the search can end.
		if (p + i >= len) {
			return -1; // what runs past the end from here on
		}
	}
	return -1;
}

int String::findn(const String &p_what, int p_from) const {
	return find_forward(*this, p_what, p_from, true);
}

int String::rfind(const String &p_what, int p_from) const {
	return find_backward(*this, p_what, p_from, false);
}

int String::rfindn(const String &p_what, int p_from) const {
	return find_backward(*this, p_what, p_from, true);
}

// Moves on by one character after a hit, so overlapping hits count: "aa" in "aaa" gives 1.
int String::find_last(const String &p_what) const {
	int last = -1;
	int pos = find(p_what, 0);
	while (pos != -1) {
		last = pos;
		pos = find(p_what, pos + 1);
	}
	return last;
}

// The earliest position wins, and at one position the key listed first, not the longest: in "xab"
// the keys "a" and "ab" give position 1 and key 0. r_key is left untouched when nothing is found.
int String::find_any(const Vector<String> &p_keys, int p_from, int *r_key) const {
	int len = length();
	int key_count = p_keys.size();
	if (p_from < 0 || len == 0 || key_count == 0) {
		return -1;
	}
	const CharType *src = ptr();
	const String *keys = p_keys.ptr();
	for (int i = p_from; i < len; i++) {
		for (int k = 0; k < key_count; k++) {
			int key_len = keys[k].length();
			if (key_len > len - i) {
				continue;
			}
			// An empty key fits at the first position tried, which is why for_each_piece_any
			// removes such keys beforehand.
			if (key_len == 0 || chars_equal(src + i, keys[k].ptr(), key_len, false)) {
				if (r_key) {
					*r_key = k;
				}
				return i;
			}
		}
	}
	return -1;
}

static int count_occurrences(const String &p_text, const String &p_what, int p_from, int p_to, bool p_fold) {
	int len = p_text.length();
	int what_len = p_what.length();
	if (what_len == 0 || len < what_len || p_from < 0 || p_to < 0) {
		return 0;
	}
	// An end of 0 stands for the end of the text.
	if (p_to == 0) {
		p_to = len;
	} else if (p_from >= p_to) {
		return 0;
	}
	// Non-overlapping hits inside [from, to), searched left to right.
	int end = MIN(p_to, len);
	const CharType *src = p_text.ptr();
	const CharType *what = p_what.ptr();
	int found = 0;
	int p = p_from;
	while (p <= end - what_len) {
		if (chars_equal(src + p, what, what_len, p_fold)) {
			found++;
			// Jumps over the whole hit, so "aa" occurs twice in "aaaa", not three times.
			p += what_len;
		} else {
			p++;
		}
	}
	return found;
}

int String::count(const String &p_what, int p_from, int p_to) const {
	return count_occurrences(*this, p_what, p_from, p_to, false);
}

int String::countn(const String &p_what, int p_from, int p_to) const {
	return count_occurrences(*this, p_what, p_from, p_to, true);
}

bool String::begins_with(const String &p_prefix) const {
	int prefix_len = p_prefix.length();
	if (prefix_len == 0) {
		return true;
	}
	if (prefix_len > length()) {
		return false;
	}
	return chars_equal(ptr(), p_prefix.ptr(), prefix_len, false);
}

// Empty text gives false here even for an empty prefix, while the String overload answers true to
// an empty prefix.
bool String::begins_with(const char *p_prefix) const {
	int len = length();
	if (len == 0 || !p_prefix) {
		return false;
	}
	const CharType *src = ptr();
	const signed char *prefix = reinterpret_cast<const signed char *>(p_prefix);
	for (int i = 0; prefix[i]; i++) {
		if (i >= len || src[i] != CharType(prefix[i])) {
			return false;
		}
	}
	return true;
}

bool String::ends_with(const String &p_suffix) const {
	int suffix_len = p_suffix.length();
	if (suffix_len == 0) {
		return true;
	}
	int len = length();
	if (suffix_len > len) {
		return false;
	}
	return chars_equal(ptr() + len - suffix_len, p_suffix.ptr(), suffix_len, false);
}

// Both ends must carry the same kind of quote; a text that opens with a double and closes with a
// single one does not count.
bool String::is_enclosed_in_quotes() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *src = ptr();
	return (src[0] == '"' && src[len - 1] == '"') || (src[0] == '\'' && src[len - 1] == '\'');
}

// The characters must occur in p_text in the same order, with gaps allowed: "ace" fits "abcde".
// Taking the earliest fit for each one is enough, because it leaves the most text for the others.
bool String::is_subsequence_of(const String &p_text, bool p_case_insensitive) const {
	int len = length();
	if (len == 0) {
		return true;
	}
	const CharType *src = ptr();
	const CharType *text = p_text.char_ptr();
	int pos = 0;
	for (; *text; text++) {
		CharType a = p_case_insensitive ? case_to_lower(*text) : *text;
		CharType b = p_case_insensitive ? case_to_lower(src[pos]) : src[pos];
		if (a == b) {
			pos++;
			// Returning as soon as the last character is matched also keeps pos below len for the
			// read above.
			if (pos == len) {
				return true;
			}
		}
	}
	return false;
}

// Both texts must end in a 0. Matching "*ab" against "aab" first lets the star take nothing and
// fails at the second "a"; the star then takes one character and the rest fits.
bool match_wildcard(const CharType *p_pattern, const CharType *p_text, bool p_case_sensitive) {
	// Every token other than "*" consumes exactly one character, so going
	// back to the last "*" and letting it take one more character finds a
	// match whenever one exists, without recursion.
	const CharType *star_pattern = nullptr;
	const CharType *star_text = nullptr;
	while (true) {
		if (*p_pattern == '*') {
			// A later star replaces an earlier one as the place to return to; neighbouring stars
			// simply collapse into the last.
			star_pattern = ++p_pattern;
			star_text = p_text;
			continue;
		}
		if (*p_pattern == 0 && *p_text == 0) {
			return true;
		}
		bool step = false;
		if (*p_pattern != 0 && *p_text != 0) {
			if (*p_pattern == '?') {
				// "?" does not match a ".", whereas "*" may run across one.
				step = *p_text != '.';
			} else if (p_case_sensitive) {
				step = *p_pattern == *p_text;
			} else {
				step = case_to_upper(*p_pattern) == case_to_upper(*p_text);
			}
		}
		if (step) {
			p_pattern++;
			p_text++;
			continue;
		}
		// Without a star there is nothing to retry, and a star that has already taken the whole
		// text cannot take more.
		if (!star_pattern || *star_text == 0) {
			return false;
		}
		p_pattern = star_pattern;
		p_text = ++star_text;
	}
}

// An empty text or pattern gives false, so even "*" does not match empty text.
bool String::match(const String &p_pattern) const {
	if (empty() || p_pattern.empty()) {
		return false;
	}
	return match_wildcard(p_pattern.char_ptr(), char_ptr(), true);
}

bool String::matchn(const String &p_pattern) const {
	if (empty() || p_pattern.empty()) {
		return false;
	}
	return match_wildcard(p_pattern.char_ptr(), char_ptr(), false);
}

// An index outside the text is reported and answered with 0.
int String::ord_at(int p_idx) const {
	int len = length();
	if (unlikely(p_idx < 0 || p_idx >= len)) {
		report_index_error("ord_at", "core/ustring", __LINE__, p_idx, len, "p_idx", "length()");
		return 0;
	}
	return ptr()[p_idx];
}

// -1 for p_chars means up to the end; 0 and other negative counts give an empty string, as does a
// start outside the text.
String String::substr(int p_from, int p_chars) const {
	int len = length();
	if (len == 0 || p_from < 0 || p_from >= len || (p_chars <= 0 && p_chars != -1)) {
		return String();
	}
	// Compares with the room that is left instead of adding start and count, which could overflow.
	int count = (p_chars == -1 || p_chars > len - p_from) ? len - p_from : p_chars;
	if (p_from == 0 && count == len) {
		return *this;
	}
	String res;
	res.assign_wide(ptr() + p_from, count);
	return res;
}

String String::left(int p_pos) const {
	if (p_pos <= 0) {
		return String();
	}
	if (p_pos >= length()) {
		return *this;
	}
	return substr(0, p_pos);
}

// p_pos is the index where the result starts, not a number of characters: "hello" with 2 gives
// "llo".
String String::right(int p_pos) const {
	int len = length();
	if (p_pos <= 0) {
		return *this;
	}
	if (p_pos >= len) {
		return String();
	}
	return substr(p_pos, len - p_pos);
}

// A position past the end appends and a negative one changes nothing. When this text is empty, the
// result is p_what for any position of 0 or more.
String String::insert(int p_pos, const String &p_what) const {
	if (p_pos < 0) {
		return *this;
	}
	int len = length();
	if (len == 0) {
		return p_what;
	}
	int what_len = p_what.length();
	if (what_len == 0) {
		return *this;
	}
	if (p_pos > len) {
		p_pos = len;
	}
	ERR_FAIL_COND_V_MSG(int64_t(len) + what_len >= INT32_MAX, *this, "Text is too long for a string.");
	String res;
	if (res.resize(len + what_len + 1) != OK) {
		return *this;
	}
	CharType *dst = res.ptrw();
	const CharType *src = ptr();
	// Three copies fill the new string: the part before the position, the inserted text and the
	// rest.
	memcpy(dst, src, size_t(p_pos) * sizeof(CharType));
	memcpy(dst + p_pos, p_what.ptr(), size_t(what_len) * sizeof(CharType));
	memcpy(dst + p_pos + what_len, src + p_pos, size_t(len - p_pos) * sizeof(CharType));
	dst[len + what_len] = 0;
	return res;
}

// Joins what lies before the gap and what lies behind it: "abcdef" with position 1 and count 2
// becomes "a" + "def". A position past the end removes nothing.
void String::erase(int p_pos, int p_chars) {
	// A negative position would drop the whole text and a negative count
	// would repeat part of it; both are refused.
	ERR_FAIL_COND(p_pos < 0);
	ERR_FAIL_COND(p_chars < 0);
	int len = length();
	// Added in 64 bits, so that a huge count reaches the clamp below instead of overflowing.
	int64_t tail_from = int64_t(p_pos) + p_chars;
	if (tail_from > len) {
		tail_from = len;
	}
	*this = left(p_pos) + substr(int(tail_from), int(len - tail_from));
}

String String::get_slice(const String &p_delimiter, int p_slice) const {
	if (empty() || p_delimiter.empty() || p_slice < 0) {
		return String();
	}
	int pos = find(p_delimiter, 0);
	// Without a delimiter in the text, the whole text is the answer for any slice index, not just
	// 0.
	if (pos == -1) {
		return *this;
	}
	int len = length();
	int delimiter_len = p_delimiter.length();
	int from = 0;
	for (int i = 0;; i++) {
		// No delimiter is left, so this is the last slice; a higher index than that gives an empty
		// string.
		if (pos == -1) {
			return i == p_slice ? substr(from, len - from) : String();
		}
		if (i == p_slice) {
			return substr(from, pos - from);
		}
		from = pos + delimiter_len;
		pos = find(p_delimiter, from);
	}
}

String String::get_slice_by_char(CharType p_delimiter, int p_slice) const {
	if (empty() || p_slice < 0) {
		return String();
	}
	const CharType *src = ptr();
	int len = length();
	int piece = 0;
	int from = 0;
	for (int i = 0; i <= len; i++) {
		// The end of the text closes the last piece as a delimiter would. Unlike in get_slice,
		// text without the delimiter has only slice 0.
		if (i == len || src[i] == p_delimiter) {
			if (piece == p_slice) {
				return substr(from, i - from);
			}
			piece++;
			from = i + 1;
		}
	}
	return String();
}

// One more than the delimiters that do not overlap, so empty slices count: "a,,b" has 3.
int String::get_slice_count(const String &p_delimiter) const {
	if (empty() || p_delimiter.empty()) {
		return 0;
	}
	int delimiter_len = p_delimiter.length();
	int slices = 1;
	int pos = find(p_delimiter, 0);
	while (pos != -1) {
		slices++;
		pos = find(p_delimiter, pos + delimiter_len);
	}
	return slices;
}

// Each pair of neighbouring characters, so "word" gives "wo", "or", "rd". similarity compares
// these lists.
Vector<String> String::bigrams() const {
	Vector<String> res;
	int len = length();
	if (len < 2) {
		return res;
	}
	if (res.resize(len - 1) != OK) {
		return res;
	}
	String *w = res.ptrw();
	const CharType *src = ptr();
	for (int i = 0; i < len - 1; i++) {
		w[i].assign_wide(src + i, 2);
	}
	return res;
}

// An empty delimiter is never found, which makes the whole text one piece. Without p_allow_empty,
// empty pieces are left out and do not count towards p_maxsplit.
Vector<String> String::split(const String &p_delimiter, bool p_allow_empty, int p_maxsplit) const {
	Vector<String> res;
	int len = length();
	int delimiter_len = p_delimiter.length();
	int from = 0;
	while (true) {
		int end = find(p_delimiter, from);
		bool found = end != -1;
		// No delimiter follows. The rest becomes the last piece, unless it is empty and empty
		// pieces are not wanted.
		if (!found) {
			if (from < len || p_allow_empty) {
				end = len;
			} else {
				break;
			}
		}
		if (!found || end > from || p_allow_empty) {
			// p_maxsplit limits the cuts, so there can be one piece more than that: "a,b,c" with 1
			// gives "a" and "b,c".
			if (p_maxsplit > 0 && res.size() >= p_maxsplit) {
				res.push_back(substr(from, len - from));
				break;
			}
			if (res.push_back(substr(from, end - from))) {
				break;
			}
		}
		if (end == len) {
			break;
		}
		from = end + delimiter_len;
	}
	return res;
}

// Cuts from the right, which matters once p_maxsplit applies: "a,b,c" with 1 gives "a,b" and "c".
// The pieces still come back in text order.
Vector<String> String::rsplit(const String &p_delimiter, bool p_allow_empty, int p_maxsplit) const {
	Vector<String> res;
	int delimiter_len = p_delimiter.length();
	int end = length();
	while (true) {
		// The length test also keeps the start given to rfind from going negative, which rfind
		// would take as a search from the very end.
		if (end < delimiter_len || (p_maxsplit > 0 && res.size() >= p_maxsplit)) {
			if (end > 0 || p_allow_empty) {
				res.push_back(substr(0, end));
			}
			break;
		}
		// The last start from which a delimiter still ends at or before end, so one already cut at
		// is not found again.
		int p = rfind(p_delimiter, end - delimiter_len);
		if (p == -1) {
			res.push_back(substr(0, end));
			break;
		}
		int piece_from = p + delimiter_len;
		if (end > piece_from || p_allow_empty) {
			if (res.push_back(substr(piece_from, end - piece_from))) {
				break;
			}
		}
		end = p;
	}
	// The pieces were gathered from right to left.
	res.invert();
	return res;
}

Vector<String> String::split_at_whitespace() const {
	Vector<String> res;
	const CharType *src = char_ptr();
	int len = length();
	int word_from = -1;
	// Goes one step past the last character, so that a word reaching the end of the text is closed
	// too.
	for (int i = 0; i <= len; i++) {
		bool text = i < len && is_text_char(src[i]);
		if (text && word_from < 0) {
			word_from = i;
		} else if (!text && word_from >= 0) {
			if (res.push_back(substr(word_from, i - word_from))) {
				break;
			}
			word_from = -1;
		}
	}
	return res;
}

String String::strip_edges(bool p_left, bool p_right) const {
	int len = length();
	const CharType *src = char_ptr();
	int begin = 0;
	int end = len;
	if (p_left) {
		while (begin < len && !is_text_char(src[begin])) {
			begin++;
		}
	}
	if (p_right) {
		while (end > 0 && !is_text_char(src[end - 1])) {
			end--;
		}
	}
	if (begin == 0 && end == len) {
		return *this;
	}
	// In text made only of whitespace, the left scan runs to the end, and the two bounds meet or
	// cross.
	return end > begin ? substr(begin, end - begin) : String();
}

// p_chars is a set and not a prefix; its order is of no matter: "xxyabc" stripped of "yx" gives
// "abc".
String String::lstrip(const String &p_chars) const {
	const int len = length();
	if (len == 0) {
		return String();
	}
	const CharType *src = ptr();
	const CharType *chars = p_chars.ptr();
	const int chars_len = p_chars.length();
	int begin = 0;
	while (begin < len) {
		bool strip = false;
		for (int i = 0; i < chars_len; i++) {
			if (chars[i] == src[begin]) {
				strip = true;
				break;
			}
		}
		if (!strip) {
			break;
		}
		begin++;
	}
	if (begin == 0) {
		return *this;
	}
	return begin == len ? String() : substr(begin);
}

// The counterpart of lstrip for the end of the text, again with p_chars as a set.
String String::rstrip(const String &p_chars) const {
	int len = length();
	if (len == 0 || p_chars.empty()) {
		return *this;
	}
	const CharType *src = ptr();
	const CharType *chars = p_chars.ptr();
	int chars_len = p_chars.length();
	int end = len;
	while (end > 0) {
		bool strip = false;
		for (int i = 0; i < chars_len; i++) {
			if (chars[i] == src[end - 1]) {
				strip = true;
				break;
			}
		}
		if (!strip) {
			break;
		}
		end--;
	}
	return end == len ? *this : substr(0, end);
}

// Removes the characters below 32, so tabs and line breaks go while spaces stay. A first pass
// counts what is kept, to size the result exactly.
String String::strip_escapes() const {
	int len = length();
	const CharType *src = char_ptr();
	int kept = 0;
	for (int i = 0; i < len; i++) {
		kept += src[i] >= 32;
	}
	if (kept == len) {
		return *this;
	}
	String res;
	if (kept == 0 || res.resize(kept + 1) != OK) {
		return res;
	}
	CharType *dst = res.ptrw();
	for (int i = 0; i < len; i++) {
		if (src[i] >= 32) {
			*dst++ = src[i];
		}
	}
	*dst = 0;
	return res;
}

// Removes the exact prefix, and only once: "aab" without "a" is "ab", where lstrip would go on to
// "b".
String String::trim_prefix(const String &p_prefix) const {
	if (begins_with(p_prefix)) {
		return substr(p_prefix.length(), -1);
	}
	return *this;
}

String String::trim_suffix(const String &p_suffix) const {
	if (ends_with(p_suffix)) {
		return substr(0, length() - p_suffix.length());
	}
	return *this;
}

// Removes from each line the indentation of the first line that has text. Two tabs before "a" and
// three before "b" leave "a" at the margin and "b" behind one tab.
String String::dedent() const {
	int len = length();
	const CharType *src = char_ptr();

	// The reference indentation: whitespace before the first text character
	// of the first line that has one.
	int ref_from = 0;
	int ref_len = 0;
	{
		int line_from = 0;
		for (int i = 0; i < len; i++) {
			if (src[i] == '\n') {
				line_from = i + 1;
			} else if (is_text_char(src[i])) {
				ref_from = line_from;
				ref_len = i - line_from;
				break;
			}
		}
	}

	String res;
	int line_from = 0;
	while (line_from < len) {
		int line_end = line_from;
		while (line_end < len && src[line_end] != '\n') {
			line_end++;
		}
		bool has_newline = line_end < len;
		int text_at = line_from;
		while (text_at < line_end && !is_text_char(src[text_at])) {
			text_at++;
		}
		// Lines without text take the other branch and keep only their line break.
		if (text_at < line_end) {
			int mark = line_from;
			// The indentation is compared character by character, so a tab does not stand for
			// spaces, and a line indented less loses only the part that agrees.
			while (mark < text_at && mark - line_from < ref_len && src[mark] == src[ref_from + (mark - line_from)]) {
				mark++;
			}
			String kept;
			kept.assign_wide(src + mark, line_end - mark + (has_newline ? 1 : 0));
			res += kept;
		} else if (has_newline) {
			res += CharType('\n');
		}
		line_from = line_end + 1;
	}
	return res;
}

// Drops forbidden characters and closes the gaps: "a.b:c" becomes "abc". The kept stretches are
// copied as runs, from kept_from up to the next dropped character.
String String::validate_node_name() const {
	const CharType *forbidden = node_name_forbidden_characters.char_ptr();
	int len = length();
	const CharType *src = char_ptr();
	String res;
	int kept_from = 0;
	bool changed = false;
	for (int i = 0; i <= len; i++) {
		bool drop = false;
		if (i < len) {
			// The constant separates the forbidden characters with spaces.
			for (const CharType *f = forbidden; *f; f++) {
				if (*f != ' ' && *f == src[i]) {
					drop = true;
					break;
				}
			}
		}
		// The end of the text writes out the last run, but only if something was dropped before;
		// otherwise the original is returned and nothing is copied.
		if (drop || (i == len && changed)) {
			if (i > kept_from) {
				String piece;
				piece.assign_wide(src + kept_from, i - kept_from);
				res += piece;
			}
			kept_from = i + 1;
			changed = true;
		}
	}
	return changed ? res : *this;
}

// Inserted text is not searched again: replacing "aa" by "a" turns "aaaa" into "aa". This is why
// collapse_path repeats its call until no double slash is left.
String String::replace(const String &p_what, const String &p_forwhat) const {
	int what_len = p_what.length();
	if (what_len == 0) {
		return *this;
	}
	int pos = find(p_what, 0);
	if (pos == -1) {
		return *this;
	}
	String res;
	int search_from = 0;
	while (pos != -1) {
		res += substr(search_from, pos - search_from);
		res += p_forwhat;
		search_from = pos + what_len;
		pos = find(p_what, search_from);
	}
	res += substr(search_from, length() - search_from);
	return res;
}

String String::replace(const char *p_what, const char *p_forwhat) const {
	if (!p_what || !*p_what) {
		return *this;
	}
	return replace(String(p_what), String(p_forwhat));
}

// When p_what is empty, find gives -1 and the text stays as it is.
String String::replace_first(const String &p_what, const String &p_forwhat) const {
	int pos = find(p_what, 0);
	if (pos == -1) {
		return *this;
	}
	int after = pos + p_what.length();
	return substr(0, pos) + p_forwhat + substr(after, length() - after);
}

// Twice the number of pairs found in both texts, divided by the pairs of the two together. "night"
// and "nacht" share only "ht" out of 4 + 4, which gives 0.25.
float String::similarity(const String &p_other) const {
	if (*this == p_other) {
		return 1.0f;
	}
	// Text shorter than two characters has no pairs; leaving here also avoids dividing by 0 when
	// neither side has one.
	if (length() < 2 || p_other.length() < 2) {
		return 0.0f;
	}
	Vector<String> src = bigrams();
	Vector<String> dst = p_other.bigrams();
	int src_size = src.size();
	int dst_size = dst.size();
	const String *s = src.ptr();
	const String *d = dst.ptr();
	int inter = 0;
	for (int i = 0; i < src_size; i++) {
		for (int j = 0; j < dst_size; j++) {
			if (s[i] == d[j]) {
				inter++;
				// Stops at the first equal pair, so one pair of this text counts at most once.
				break;
			}
		}
	}
	return (2.0f * inter) / (src_size + dst_size);
}

bool is_symbol_char(CharType p_char) {
	// Must come first, because "_" is 95 and would fall into the range 91 to 96 below. It belongs
	// to words, as letters, digits and all codes above 126 do.
	if (p_char == '_') {
		return false;
	}
	return p_char == '\t' || p_char == ' ' || (p_char >= 33 && p_char <= 47) || (p_char >= 58 && p_char <= 64) || (p_char >= 91 && p_char <= 96) || (p_char >= 123 && p_char <= 126);
}

// Finds the run of word characters, or of symbols, around a column, as the half-open range from
// r_start to r_end. In "foo+bar", column 5 gives 4 and 7. On whitespace it returns false and
// leaves both results unset.
bool find_word_bounds(const String &p_line, int p_column, int &r_start, int &r_end) {
	int len = p_line.length();
	if (len == 0) {
		r_start = 0;
		r_end = 0;
		return true;
	}
	int column = CLAMP(p_column, 0, len);
	const CharType *src = p_line.char_ptr();
	bool symbol;
	// At the column just past the text, src holds the terminating 0, which is not text either.
	// That case goes on as a word, so that column 3 of "foo" still selects 0 to 3.
	if (!is_text_char(src[column])) {
		if (column != len) {
			return false;
		}
		symbol = false;
	} else {
		symbol = is_symbol_char(src[column]);
	}
	int start = column;
	while (start > 0 && is_text_char(src[start - 1]) && is_symbol_char(src[start - 1]) == symbol) {
		start--;
	}
	int end = column;
	while (end + 1 < len && is_text_char(src[end + 1]) && is_symbol_char(src[end + 1]) == symbol) {
		end++;
	}
	// end stands on the last character of the run here and has to move one past it; at the end of
	// the line it is already there.
	if (end < len) {
		end++;
	}
	r_start = start;
	r_end = end;
	return true;
}
