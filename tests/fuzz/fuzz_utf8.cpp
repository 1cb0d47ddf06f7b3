// Feeds arbitrary bytes to the UTF-8 decoder. Accepted text must encode back
// to exactly the bytes it came from (the decoder takes shortest forms only);
// the escapes run over whatever was decoded.

#include "core/os/os.h"
#include "core/ustring.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	// Reports and printed lines need the OS; the "Unicode error" lines are
	// kept off the terminal.
	static OS *os = [] {
		line_printing_enabled = false;
		return new OS;
	}();
	(void)os;
	if (p_size > (1 << 20)) {
		return 0;
	}
	const char *bytes = reinterpret_cast<const char *>(p_data);
	int len = int(p_size);

	String text;
	bool failed = text.decode_utf8(bytes, len);

	// The same bytes NUL-terminated must give the same answer.
	char *terminated = static_cast<char *>(malloc(p_size + 1));
	memcpy(terminated, bytes, p_size);
	terminated[p_size] = 0;
	String again;
	bool failed_again = again.decode_utf8(terminated, -1);
	free(terminated);
	if (failed != failed_again || (!failed && text != again)) {
		abort();
	}
	if (failed) {
		return 0;
	}

	// What was read: the bytes up to the first NUL, without a leading mark.
	int start = (len >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) ? 3 : 0;
	int end = start;
	while (end < len && bytes[end] != 0) {
		end++;
	}
	NarrowString encoded = text.encode_utf8();
	if (encoded.length() != end - start || memcmp(encoded.char_ptr(), bytes + start, size_t(end - start)) != 0) {
		abort();
	}

	// The unescapes decode like any UTF-8 text, so a leading U+FEFF would be
	// taken as a byte order mark.
	String escaped = text.percent_encode();
	if ((text.empty() || text.get(0) != 0xFEFF) && escaped.percent_decode() != text) {
		abort();
	}
	text.http_unescape();
	text.percent_decode();
	return 0;
}
