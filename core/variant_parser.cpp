/*
 * Converts Variant values to and from text, and reads the tags and key assignments placed around
 * such values. On the way in, a Stream supplies characters with room for one pushed back,
 * get_token turns them into tokens, and read_value recurses over the tokens; the line counter and
 * error text travel by reference. read_tag_or_assignment works on single characters until a '[' or
 * '=' hands control to the token readers. On the way out, TextWriter appends to one String. Both
 * directions count nesting against MAX_DEPTH alike, so a change to a type's text form has to be
 * made on both sides.
 */
#include "core/variant_parser.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/math_funcs.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/os/file_access.h"
#include "core/os/keyboard.h"
#include "core/resource.h"

// Delivers one raw byte per call, so a multi-byte UTF-8 character arrives in pieces. For a stream
// that reports UTF-8, get_token joins the pieces once a quoted string is complete.
CharType VariantParser::StreamFile::get_char() {
	return file->get_8();
}

// get_token asks this after a read rather than before it, and drops the character just received
// when the answer is true.
bool VariantParser::StreamFile::is_eof() const {
	return file->eof_reached();
}

// The first read at the end returns 0 and moves position one past the length; later reads return 0
// and leave it there. With "ab" position goes 1, 2, 3 and then stays at 3, so a read end differs
// from one merely reached, and repeated calls can't run the counter up.
CharType VariantParser::StreamString::get_char() {
	const int len = text.length();
	if (position > len) {
		return 0;
	}
	if (position == len) {
		position++;
		return 0;
	}
	return text[position++];
}

// Indexed by token kind when _read_value reports an unexpected token, so the order has to follow
// the TokenKind enum entry for entry.
const char *VariantParser::token_names[VariantParser::TOKEN_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"'('",
	"')'",
	"identifier",
	"string",
	"number",
	"color",
	"':'",
	"','",
	"'.'",
	"'='",
	"EOF",
	"ERROR",
};

namespace {

// Text of a number, colour or identifier: short texts stay in the inline
// area; longer ones move to a heap String grown by powers of two.
class TokenText {
	static const int INLINE_SIZE = 64;
	CharType inline_chars[INLINE_SIZE];
	String heap;
	// Points at inline_chars until the first _grow and at the heap buffer afterwards. Because it
	// can point into its own object, a TokenText must not be copied: the copy would go on writing
	// into the source's characters.
	CharType *chars = inline_chars;
	// One less than the inline area. append grows once len + 1 reaches the capacity, so 62
	// characters fit inline, the 63rd causes the move to the heap, and there is a slot left for
	// the terminator.
	int capacity = INLINE_SIZE - 1;
	int len = 0;

public:
	_FORCE_INLINE_ void append(CharType p_char) {
		if (unlikely(len + 1 >= capacity)) {
			_grow();
		}
		chars[len++] = p_char;
	}

	void _grow() {
		// Counts the character about to be added and a terminator. The first growth comes at len
		// 62, where needed is 64 and size stops at 64; the second comes at len 63, where needed is
		// 65 and size becomes 128.
		int needed = len + 2;
		int size = 1;
		while (size < needed) {
			size <<= 1;
		}
		// Only the move out of the inline area copies by hand; after that resize keeps what the
		// heap buffer already holds.
		if (chars == inline_chars) {
			heap.resize(size);
			CharType *dst = heap.ptrw();
			for (int i = 0; i < len; i++) {
				dst[i] = inline_chars[i];
			}
		} else {
			heap.resize(size);
		}
		// Fetched again after each growth, since resize may have moved the buffer.
		chars = heap.ptrw();
		capacity = size;
	}

	// The text with its terminator in place, valid until the next append.
	const CharType *terminated() {
		chars[len] = 0;
		return chars;
	}
	int length() const { return len; }
	// Passes the length along, so no earlier call to terminated is needed.
	String to_string() {
		String s;
		s.assign_wide(chars, len);
		return s;
	}
};

_FORCE_INLINE_ bool is_ascii_letter(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

_FORCE_INLINE_ bool is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

// Sets the token kind as well as returning an error. Many callers ignore the return value of
// get_token and look only at the kind, so without TOKEN_ERROR here they would act on whatever the
// token held before.
Error token_error(VariantParser::TextToken &r_token, String &r_err_str, const char *p_text) {
	r_err_str = p_text;
	r_token.kind = VariantParser::TOKEN_ERROR;
	r_token.value = Variant();
	return ERR_PARSE_ERROR;
}

// Sets the message and yields the code in one return statement. Callers pass p_err where the
// problem is not plain syntax, such as ERR_FILE_CORRUPT for input that ends too early.
Error parse_error(String &r_err_str, const String &p_text, Error p_err = ERR_PARSE_ERROR) {
	r_err_str = p_text;
	return p_err;
}

} // namespace

// Skips blanks and ';' comments, then reads one token. The end of input is an ordinary TOKEN_EOF
// returned with OK, so a caller must test the kind and not just the error. Colours, numbers and
// identifiers can only be ended by a character that is not theirs; it is left in lookahead for the
// next call.
Error VariantParser::get_token(Stream *p_stream, TextToken &r_token, int &line, String &r_err_str) {
	while (true) {
		CharType cchar;
		// Zero means nothing is pushed back. A character held here has already been taken from the
		// stream, so it is used before the stream is read again or asked for its end.
		if (p_stream->lookahead) {
			cchar = p_stream->lookahead;
			p_stream->lookahead = 0;
		} else {
			cchar = p_stream->get_char();
			if (p_stream->is_eof()) {
				r_token.kind = TOKEN_EOF;
				r_token.value = Variant();
				return OK;
			}
		}

		switch (cchar) {
			// A zero character counts as the end of input as well; StreamString returns it after
			// its last character.
			case 0: {
				r_token.kind = TOKEN_EOF;
				r_token.value = Variant();
				return OK;
			}
			case '\n': {
				line++;
				// Inside the switch, continue applies to the outer while loop, so the search for a
				// token starts over with the next character.
				continue;
			}
			case '{':
			case '}':
			case '[':
			case ']':
			case '(':
			case ')':
			case ':':
			case ',':
			case '.':
			case '=': {
				TokenKind kind = TOKEN_EOF;
				switch (cchar) {
					case '{':
						kind = TOKEN_BRACE_OPEN;
						break;
					case '}':
						kind = TOKEN_BRACE_CLOSE;
						break;
					case '[':
						kind = TOKEN_BRACKET_OPEN;
						break;
					case ']':
						kind = TOKEN_BRACKET_CLOSE;
						break;
					case '(':
						kind = TOKEN_PAREN_OPEN;
						break;
					case ')':
						kind = TOKEN_PAREN_CLOSE;
						break;
					case ':':
						kind = TOKEN_COLON;
						break;
					case ',':
						kind = TOKEN_COMMA;
						break;
					case '.':
						kind = TOKEN_PERIOD;
						break;
					// Only '=' can get here, because the outer case labels admit just these ten
					// characters.
					default:
						kind = TOKEN_EQUAL;
						break;
				}
				r_token.kind = kind;
				r_token.value = Variant();
				return OK;
			}
			case ';': {
				while (true) {
					CharType ch = p_stream->get_char();
					if (p_stream->is_eof()) {
						r_token.kind = TOKEN_EOF;
						r_token.value = Variant();
						return OK;
					}
					if (ch == '\n') {
						break;
					}
				}
				continue;
			}
			case '#': {
				TokenText color;
				color.append('#');
				while (true) {
					CharType ch = p_stream->get_char();
					if (p_stream->is_eof()) {
						r_token.kind = TOKEN_EOF;
						r_token.value = Variant();
						return OK;
					}
					if (hex_digit_value(ch) >= 0) {
						color.append(ch);
					} else {
						// The character that ended the digits belongs to the next token. In
						// "#ff0000, 1" the comma goes back and the colour text is "#ff0000".
						p_stream->lookahead = ch;
						break;
					}
				}
				r_token.value = Color::html(color.to_string());
				r_token.kind = TOKEN_COLOR;
				return OK;
			}
			case '"': {
				String str;
				while (true) {
					CharType ch = p_stream->get_char();
					// A zero stands for the end of input, so it can't be part of a string;
					// reaching it before the closing quote is an error.
					if (ch == 0) {
						return token_error(r_token, r_err_str, "Unterminated String");
					}
					if (ch == '"') {
						break;
					}
					if (ch == '\\') {
						CharType next = p_stream->get_char();
						if (next == 0) {
							return token_error(r_token, r_err_str, "Unterminated String");
						}
						CharType res = 0;
						switch (next) {
							case 'b':
								res = 8;
								break;
							case 't':
								res = 9;
								break;
							case 'n':
								res = 10;
								break;
							case 'f':
								res = 12;
								break;
							case 'r':
								res = 13;
								break;
							case 'u': {
								for (int j = 0; j < 4; j++) {
									CharType c = p_stream->get_char();
									if (c == 0) {
										return token_error(r_token, r_err_str, "Unterminated String");
									}
									int v = hex_digit_value(c);
									if (v < 0) {
										return token_error(r_token, r_err_str, "Malformed hex constant in string");
									}
									res = (res << 4) | CharType(v);
								}
							} break;
							default:
								res = next;
								break;
						}
						str += res;
					} else {
						if (ch == '\n') {
							// A string may span lines, so line breaks inside the quotes still have
							// to advance the line counter.
							line++;
						}
						str += ch;
					}
				}

				if (p_stream->is_utf8()) {
					// At this point str holds one byte per character, so a sequence such as C3 A9
					// sits in two characters and only decoding the whole text makes it one. The
					// length is taken first because str is emptied before the decoding.
					const int len = str.length();
					NarrowString bytes = str.to_narrow();
					str = String();
					str.decode_utf8(bytes.char_ptr(), len);
				}
				r_token.kind = TOKEN_STRING;
				r_token.value = str;
				return OK;
			}
			default: {
				if (cchar > 0 && cchar <= 32) {
					continue;
				}
				if (cchar == '-' || is_digit(cchar)) {
					TokenText num;
					bool is_float = false;
					CharType c = cchar;
					// The digits before the point may be missing after a minus sign, so "-.5" is a
					// single number. Without the sign, ".5" starts with a TOKEN_PERIOD instead.
					if (c == '-') {
						num.append(c);
						c = p_stream->get_char();
					}
					while (is_digit(c)) {
						num.append(c);
						c = p_stream->get_char();
					}
					if (c == '.') {
						is_float = true;
						num.append(c);
						c = p_stream->get_char();
						while (is_digit(c)) {
							num.append(c);
							c = p_stream->get_char();
						}
					}
					if (c == 'e') {
						// An exponent makes the value a float even without a decimal point: "1e3"
						// gives 1000.0, not the integer 1000. Only the lower-case letter is
						// recognised, which is the one "%lg" prints in format_real_text.
						is_float = true;
						num.append(c);
						c = p_stream->get_char();
						bool digit_seen = false;
						bool sign_seen = false;
						while (true) {
							// One sign is accepted, and only before the first exponent digit. In
							// "1e-5-2" the second minus therefore ends the number and goes to
							// lookahead.
							if (is_digit(c)) {
								digit_seen = true;
							} else if ((c == '+' || c == '-') && !digit_seen && !sign_seen) {
								sign_seen = true;
							} else {
								break;
							}
							num.append(c);
							c = p_stream->get_char();
						}
					}
					// If a zero character ended the number, lookahead stays empty and the next
					// call reads the stream again; StreamString then simply returns zero once
					// more.
					p_stream->lookahead = c;

					r_token.kind = TOKEN_NUMBER;
					// The spelling alone decides the type: "7" becomes INT and "7.0" becomes REAL.
					// _read_int_list and the writer's handling of REAL both depend on this.
					if (is_float) {
						r_token.value = built_in_strtod(num.terminated());
					} else {
						r_token.value = String::to_int(num.terminated(), num.length());
					}
					return OK;
				}

				if (is_ascii_letter(cchar) || cchar == '_') {
					TokenText id;
					CharType c = cchar;
					// A digit can't come first, because the number branch above has already
					// claimed it, but it may follow, as in Vector2.
					while (is_ascii_letter(c) || c == '_' || is_digit(c)) {
						id.append(c);
						c = p_stream->get_char();
					}
					p_stream->lookahead = c;
					r_token.kind = TOKEN_IDENTIFIER;
					r_token.value = id.to_string();
					return OK;
				}

				return token_error(r_token, r_err_str, "Unexpected character.");
			}
		}
	}
}

namespace {

// Reads one token that carries no useful value and checks its kind. The result of get_token can be
// ignored since a failed token has kind TOKEN_ERROR and so never matches the punctuation asked
// for; p_message replaces the tokenizer's own text.
Error expect_token(VariantParser::Stream *p_stream, VariantParser::TokenKind p_kind, int &line, String &r_err_str, const char *p_message) {
	VariantParser::TextToken token;
	VariantParser::get_token(p_stream, token, line, r_err_str);
	if (token.kind != p_kind) {
		r_err_str = p_message;
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// A float truncated toward zero into the 32-bit range; NaN gives 0.
int64_t truncate_to_int32(double p_value) {
	// NaN is the only value that differs from itself. It has to be sorted out first, because it
	// fails both range tests below and its conversion to an integer is undefined.
	if (!(p_value == p_value)) {
		return 0;
	}
	// The bounds come before the cast because converting a double outside the int range is
	// undefined. 3e9 gives 2147483647, while -1.9 passes both tests and truncates to -1.
	if (p_value >= 2147483647.0) {
		return 2147483647;
	}
	if (p_value <= -2147483648.0) {
		return -2147483647 - 1;
	}
	return int64_t(int32_t(p_value));
}

} // namespace

// Reads a parenthesised list including both parentheses and appends to r_list without clearing it.
// The number of entries is not checked here, so callers that need a fixed count must test the size
// themselves.
Error VariantParser::read_number_list(Stream *p_stream, Vector<float> &r_list, int &line, String &r_err_str) {
	TextToken token;
	get_token(p_stream, token, line, r_err_str);
	if (token.kind != TOKEN_PAREN_OPEN) {
		return parse_error(r_err_str, "Expected '(' in constructor");
	}

	bool first = true;
	while (true) {
		get_token(p_stream, token, line, r_err_str);
		// Only the very first token may close the list. "()" is an empty list, but "(1, )" fails
		// because a number has to follow a comma.
		if (first && token.kind == TOKEN_PAREN_CLOSE) {
			return OK;
		}
		first = false;
		if (token.kind != TOKEN_NUMBER) {
			return parse_error(r_err_str, "Expected float in constructor");
		}
		r_list.push_back(float(double(token.value)));

		get_token(p_stream, token, line, r_err_str);
		if (token.kind == TOKEN_PAREN_CLOSE) {
			return OK;
		}
		if (token.kind != TOKEN_COMMA) {
			return parse_error(r_err_str, "Expected ',' or ')' in constructor");
		}
	}
}

// Follows the grammar of read_number_list but keeps integers at 64 bits. Going through float would
// alter large ones, as float holds every integer exactly only up to 16777216. The callers then
// narrow the values to the width of their element type.
Error VariantParser::_read_int_list(Stream *p_stream, Vector<int64_t> &r_list, int &line, String &r_err_str) {
	TextToken token;
	get_token(p_stream, token, line, r_err_str);
	if (token.kind != TOKEN_PAREN_OPEN) {
		return parse_error(r_err_str, "Expected '(' in constructor");
	}

	bool first = true;
	while (true) {
		get_token(p_stream, token, line, r_err_str);
		if (first && token.kind == TOKEN_PAREN_CLOSE) {
			return OK;
		}
		first = false;
		if (token.kind != TOKEN_NUMBER) {
			return parse_error(r_err_str, "Expected float in constructor");
		}
		if (token.value.get_type() == Variant::INT) {
			r_list.push_back(int64_t(token.value));
		} else {
			// A number written as a float is truncated and clamped to 32 bits, unlike an integer
			// token, which passes unchanged. So 3e9 ends up as 2147483647, while 3000000000 is
			// stored as it is.
			r_list.push_back(truncate_to_int32(double(token.value)));
		}

		get_token(p_stream, token, line, r_err_str);
		if (token.kind == TOKEN_PAREN_CLOSE) {
			return OK;
		}
		if (token.kind != TOKEN_COMMA) {
			return parse_error(r_err_str, "Expected ',' or ')' in constructor");
		}
	}
}

// Entry point for a value whose first token the caller has already read. The nesting count starts
// at zero on each call.
Error VariantParser::read_value(TextToken &p_token, Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser) {
	return _read_value(p_token, r_value, p_stream, line, r_err_str, p_res_parser, 0);
}

// Dispatches on the first token and consumes the rest of the value. p_depth is the number of
// containers around this value, so a scalar at the limit is still accepted while another container
// is refused.
Error VariantParser::_read_value(TextToken &p_token, Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth) {
	switch (p_token.kind) {
		case TOKEN_BRACE_OPEN: {
			// Arrays, dictionaries and Object() recurse through this function, so the limit bounds
			// how much stack a text can use. It is tested before the recursion, not after.
			if (unlikely(p_depth >= MAX_DEPTH)) {
				return parse_error(r_err_str, "Values are nested too deeply.");
			}
			// Filled as a local and assigned only once it has been read to its closing brace, so
			// an error leaves r_value as it was. Arrays below are handled the same way.
			Dictionary d;
			Error err = _read_dictionary(d, p_stream, line, r_err_str, p_res_parser, p_depth + 1);
			if (err) {
				return err;
			}
			r_value = d;
			return OK;
		}
		case TOKEN_BRACKET_OPEN: {
			if (unlikely(p_depth >= MAX_DEPTH)) {
				return parse_error(r_err_str, "Values are nested too deeply.");
			}
			Array a;
			Error err = _read_array(a, p_stream, line, r_err_str, p_res_parser, p_depth + 1);
			if (err) {
				return err;
			}
			r_value = a;
			return OK;
		}
		case TOKEN_IDENTIFIER: {
			const String id = p_token.value;
			// The depth is passed on unchanged because most constructs hold only plain arguments;
			// _read_construct adds a level itself for Object.
			return _read_construct(id, r_value, p_stream, line, r_err_str, p_res_parser, p_depth);
		}
		case TOKEN_STRING:
		case TOKEN_NUMBER:
		case TOKEN_COLOR: {
			r_value = p_token.value;
			return OK;
		}
		default: {
			// Closing brackets, separators, TOKEN_EOF and TOKEN_ERROR end up here, so a caller may
			// pass on a token without having checked the result of get_token.
			return parse_error(r_err_str, String("Expected value, got ") + token_names[p_token.kind] + ".");
		}
	}
}

// Starts after the '[' has been consumed and reads up to and including the matching ']'. p_depth
// already counts this array, so the elements get it as it stands.
Error VariantParser::_read_array(Array &r_array, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth) {
	TextToken token;
	bool need_comma = false;
	while (true) {
		if (p_stream->is_eof()) {
			return parse_error(r_err_str, "Unexpected End of File while parsing array", ERR_FILE_CORRUPT);
		}
		Error err = get_token(p_stream, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		if (token.kind == TOKEN_BRACKET_CLOSE) {
			return OK;
		}
		if (token.kind == TOKEN_EOF) {
			return parse_error(r_err_str, "Unexpected End of File while parsing array", ERR_FILE_CORRUPT);
		}
		// Set after each element and cleared by a comma. Since ']' is tested earlier, "[1, 2, ]"
		// is accepted with two elements, whereas "[1 2]" fails here and "[1, , 2]" fails in
		// _read_value on the second comma.
		if (need_comma) {
			if (token.kind != TOKEN_COMMA) {
				return parse_error(r_err_str, "Expected ','");
			}
			need_comma = false;
			continue;
		}
		Variant v;
		err = _read_value(token, v, p_stream, line, r_err_str, p_res_parser, p_depth);
		if (err) {
			return err;
		}
		r_array.push_back(v);
		need_comma = true;
	}
}

// Starts after the '{' and reads through the matching '}'. A key is parsed as a full value and may
// therefore be of any readable type, and p_depth already includes this dictionary.
Error VariantParser::_read_dictionary(Dictionary &r_dict, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth) {
	bool at_key = true;
	bool need_comma = false;
	Variant key;
	TextToken token;
	while (true) {
		if (p_stream->is_eof()) {
			return parse_error(r_err_str, "Unexpected End of File while parsing dictionary", ERR_FILE_CORRUPT);
		}
		// The loop alternates between two states. The key state also handles the closing brace and
		// the comma between entries, so a trailing comma is allowed but a brace straight after a
		// colon is not.
		if (at_key) {
			Error err = get_token(p_stream, token, line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.kind == TOKEN_BRACE_CLOSE) {
				return OK;
			}
			if (token.kind == TOKEN_EOF) {
				return parse_error(r_err_str, "Unexpected End of File while parsing dictionary", ERR_FILE_CORRUPT);
			}
			if (need_comma) {
				if (token.kind != TOKEN_COMMA) {
					return parse_error(r_err_str, "Expected '}' or ','");
				}
				need_comma = false;
				continue;
			}
			err = _read_value(token, key, p_stream, line, r_err_str, p_res_parser, p_depth);
			if (err) {
				return err;
			}
			err = get_token(p_stream, token, line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.kind != TOKEN_COLON) {
				return parse_error(r_err_str, "Expected ':'");
			}
			at_key = false;
		} else {
			Error err = get_token(p_stream, token, line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.kind == TOKEN_EOF) {
				return parse_error(r_err_str, "Unexpected End of File while parsing dictionary", ERR_FILE_CORRUPT);
			}
			Variant v;
			err = _read_value(token, v, p_stream, line, r_err_str, p_res_parser, p_depth);
			if (err) {
				return err;
			}
			// A key that appears again overwrites the earlier value, so the last entry wins.
			r_dict[key] = v;
			need_comma = true;
			at_key = true;
		}
	}
}

// Turns a bare word, or a word with arguments in parentheses, into a value; p_id has been consumed
// and nothing after it has. Several types answer to two names, for example Rect3 and AABB, while
// the writer emits just one of them. An unknown word is an error.
Error VariantParser::_read_construct(const String &p_id, Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth) {
	if (p_id == "true") {
		r_value = true;
		return OK;
	}
	if (p_id == "false") {
		r_value = false;
		return OK;
	}
	if (p_id == "null" || p_id == "nil") {
		r_value = Variant();
		return OK;
	}
	if (p_id == "inf") {
		r_value = Math_INF;
		return OK;
	}
	if (p_id == "nan") {
		r_value = Math_NAN;
		return OK;
	}

	if (p_id == "Vector2" || p_id == "Rect2" || p_id == "Vector3" || p_id == "Transform2D" || p_id == "Matrix32" || p_id == "Plane" || p_id == "Quat" || p_id == "AABB" || p_id == "Rect3" || p_id == "Basis" || p_id == "Matrix3" || p_id == "Transform" || p_id == "Color") {
		int count = 0;
		// The first letter narrows the choice to at most two argument counts, and a comparison
		// settles the rest. Transform needs 12 numbers, while Transform2D, with the same letter,
		// needs 6. A type added to the condition above also needs its count here.
		switch (p_id[0]) {
			case 'V':
				count = p_id == "Vector2" ? 2 : 3;
				break;
			case 'R':
				count = p_id == "Rect2" ? 4 : 6;
				break;
			case 'T':
				count = p_id == "Transform" ? 12 : 6;
				break;
			case 'M':
				count = p_id == "Matrix32" ? 6 : 9;
				break;
			case 'A':
				count = 6;
				break;
			case 'B':
				count = 9;
				break;
			default: // Plane, Quat, Color
				count = 4;
				break;
		}
		Vector<float> args;
		Error err = read_number_list(p_stream, args, line, r_err_str);
		if (err) {
			return err;
		}
		// The count has to match exactly. This check is what keeps each a[...] index below within
		// the list.
		if (args.size() != count) {
			return parse_error(r_err_str, "Expected " + int_to_string(count) + " arguments for constructor");
		}
		const float *a = args.ptr();
		if (p_id == "Vector2") {
			r_value = Vector2(a[0], a[1]);
		} else if (p_id == "Rect2") {
			r_value = Rect2(a[0], a[1], a[2], a[3]);
		} else if (p_id == "Vector3") {
			r_value = Vector3(a[0], a[1], a[2]);
		} else if (p_id == "Transform2D" || p_id == "Matrix32") {
			Transform2D m;
			m.elements[0] = Vector2(a[0], a[1]);
			m.elements[1] = Vector2(a[2], a[3]);
			m.elements[2] = Vector2(a[4], a[5]);
			r_value = m;
		} else if (p_id == "Plane") {
			r_value = Plane(a[0], a[1], a[2], a[3]);
		} else if (p_id == "Quat") {
			r_value = Quat(a[0], a[1], a[2], a[3]);
		} else if (p_id == "AABB" || p_id == "Rect3") {
			r_value = AABB(Vector3(a[0], a[1], a[2]), Vector3(a[3], a[4], a[5]));
		} else if (p_id == "Basis" || p_id == "Matrix3") {
			r_value = Basis(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
		} else if (p_id == "Transform") {
			// Nine basis values come first and the origin last, the same order TextWriter::write
			// uses for this type.
			r_value = Transform(Basis(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]), Vector3(a[9], a[10], a[11]));
		} else {
			r_value = Color(a[0], a[1], a[2], a[3]);
		}
		return OK;
	}

	if (p_id == "NodePath") {
		Error err = expect_token(p_stream, TOKEN_PAREN_OPEN, line, r_err_str, "Expected '('");
		if (err) {
			return err;
		}
		TextToken token;
		get_token(p_stream, token, line, r_err_str);
		if (token.kind != TOKEN_STRING) {
			return parse_error(r_err_str, "Expected string as argument for NodePath()");
		}
		r_value = NodePath(String(token.value));
		return expect_token(p_stream, TOKEN_PAREN_CLOSE, line, r_err_str, "Expected ')'");
	}

	if (p_id == "RID") {
		Error err = expect_token(p_stream, TOKEN_PAREN_OPEN, line, r_err_str, "Expected '('");
		if (err) {
			return err;
		}
		TextToken token;
		get_token(p_stream, token, line, r_err_str);
		if (token.kind != TOKEN_NUMBER) {
			return parse_error(r_err_str, "Expected number as argument");
		}
		r_value = token.value;
		return expect_token(p_stream, TOKEN_PAREN_CLOSE, line, r_err_str, "Expected ')'");
	}

	if (p_id == "Object") {
		if (unlikely(p_depth >= MAX_DEPTH)) {
			return parse_error(r_err_str, "Values are nested too deeply.");
		}
		return _read_object(r_value, p_stream, line, r_err_str, p_res_parser, p_depth + 1);
	}

	if (p_id == "Resource" || p_id == "SubResource" || p_id == "ExtResource") {
		return _read_resource(p_id, r_value, p_stream, line, r_err_str, p_res_parser);
	}

	if (p_id == "InputEvent") {
		return _read_input_event(r_value, p_stream, line, r_err_str);
	}

	if (p_id == "PoolByteArray" || p_id == "ByteArray" || p_id == "PoolIntArray" || p_id == "IntArray") {
		// Collected first because the size is unknown until the closing parenthesis; the pool
		// array is then sized once.
		Vector<int64_t> args;
		Error err = _read_int_list(p_stream, args, line, r_err_str);
		if (err) {
			return err;
		}
		const int64_t *a = args.ptr();
		const int count = args.size();
		if (p_id == "PoolByteArray" || p_id == "ByteArray") {
			PoolVector<uint8_t> arr;
			arr.resize(count);
			PoolVector<uint8_t>::Write w = arr.write();
			for (int i = 0; i < count; i++) {
				// Keeps the low eight bits, so 256 becomes 0 and -1 becomes 255 instead of being
				// rejected.
				w[i] = uint8_t(a[i]);
			}
			// Write access ends before the array is handed to r_value, so the result does not
			// share data that is still open for writing. The other pool arrays below follow the
			// same order.
			w.release();
			r_value = arr;
		} else {
			PoolVector<int> arr;
			arr.resize(count);
			PoolVector<int>::Write w = arr.write();
			for (int i = 0; i < count; i++) {
				// Keeps the low 32 bits by way of unsigned types, where wrapping is well defined:
				// 4294967295 is stored as -1.
				w[i] = int32_t(uint32_t(uint64_t(a[i])));
			}
			w.release();
			r_value = arr;
		}
		return OK;
	}

	if (p_id == "PoolRealArray" || p_id == "FloatArray" || p_id == "PoolVector2Array" || p_id == "Vector2Array" || p_id == "PoolVector3Array" || p_id == "Vector3Array" || p_id == "PoolColorArray" || p_id == "ColorArray") {
		Vector<float> args;
		Error err = read_number_list(p_stream, args, line, r_err_str);
		if (err) {
			return err;
		}
		const float *a = args.ptr();
		const int count = args.size();
		if (p_id == "PoolRealArray" || p_id == "FloatArray") {
			PoolVector<real_t> arr;
			arr.resize(count);
			PoolVector<real_t>::Write w = arr.write();
			for (int i = 0; i < count; i++) {
				w[i] = a[i];
			}
			w.release();
			r_value = arr;
		} else if (p_id == "PoolVector2Array" || p_id == "Vector2Array") {
			PoolVector<Vector2> arr;
			// The list is flat, two numbers per element, and the division drops an incomplete one:
			// five numbers give two vectors and the fifth is ignored. Vector3 and Color arrays do
			// the same with groups of three and four.
			arr.resize(count / 2);
			PoolVector<Vector2>::Write w = arr.write();
			for (int i = 0; i < count / 2; i++) {
				w[i] = Vector2(a[i * 2 + 0], a[i * 2 + 1]);
			}
			w.release();
			r_value = arr;
		} else if (p_id == "PoolVector3Array" || p_id == "Vector3Array") {
			PoolVector<Vector3> arr;
			arr.resize(count / 3);
			PoolVector<Vector3>::Write w = arr.write();
			for (int i = 0; i < count / 3; i++) {
				w[i] = Vector3(a[i * 3 + 0], a[i * 3 + 1], a[i * 3 + 2]);
			}
			w.release();
			r_value = arr;
		} else {
			PoolVector<Color> arr;
			arr.resize(count / 4);
			PoolVector<Color>::Write w = arr.write();
			for (int i = 0; i < count / 4; i++) {
				w[i] = Color(a[i * 4 + 0], a[i * 4 + 1], a[i * 4 + 2], a[i * 4 + 3]);
			}
			w.release();
			r_value = arr;
		}
		return OK;
	}

	if (p_id == "PoolStringArray" || p_id == "StringArray") {
		Error err = expect_token(p_stream, TOKEN_PAREN_OPEN, line, r_err_str, "Expected '('");
		if (err) {
			return err;
		}
		Vector<String> strings;
		TextToken token;
		while (true) {
			get_token(p_stream, token, line, r_err_str);
			// Also reached after a comma, so a trailing comma is accepted here, unlike in the
			// number lists.
			if (token.kind == TOKEN_PAREN_CLOSE) {
				break;
			}
			if (token.kind != TOKEN_STRING) {
				return parse_error(r_err_str, "Expected string");
			}
			strings.push_back(token.value);
			get_token(p_stream, token, line, r_err_str);
			if (token.kind == TOKEN_PAREN_CLOSE) {
				break;
			}
			if (token.kind != TOKEN_COMMA) {
				return parse_error(r_err_str, "Expected ',' or ')'");
			}
		}
		PoolVector<String> arr;
		const int count = strings.size();
		arr.resize(count);
		PoolVector<String>::Write w = arr.write();
		for (int i = 0; i < count; i++) {
			w[i] = strings[i];
		}
		w.release();
		r_value = arr;
		return OK;
	}

	return parse_error(r_err_str, "Unexpected identifier: '" + p_id + "'.");
}

// Reads the form Object(Type, "name": value, ...) after its first word has been consumed. The
// instance is created as soon as the type is known and properties are set while reading, so an
// error midway throws away a partly filled object and leaves r_value untouched.
Error VariantParser::_read_object(Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth) {
	Error err = expect_token(p_stream, TOKEN_PAREN_OPEN, line, r_err_str, "Expected '('");
	if (err) {
		return err;
	}
	TextToken token;
	get_token(p_stream, token, line, r_err_str);
	if (token.kind != TOKEN_IDENTIFIER) {
		return parse_error(r_err_str, "Expected identifier with type of object");
	}
	const String type = token.value;
	Object *obj = ClassDB::instance(type);
	if (!obj) {
		return parse_error(r_err_str, "Can't instance Object() of type: " + type);
	}

	// A counted object lives in its holder from now on, so an error releases
	// it; a plain one is deleted on error here.
	Ref<Reference> ref;
	Reference *reference = object_cast<Reference>(obj);
	if (reference) {
		ref = Ref<Reference>(reference);
	}
	// Covers all the early returns below without a delete at each of them. For a counted object it
	// holds null, as ref already owns that one and deleting it here as well would free it twice.
	struct PlainGuard {
		Object *obj;
		~PlainGuard() {
			if (obj) {
				memdelete(obj);
			}
		}
	} guard{ reference ? nullptr : obj };

	// Required even when no properties follow. write_object always puts a comma after the class
	// name, so an object without stored properties still reads back.
	err = expect_token(p_stream, TOKEN_COMMA, line, r_err_str, "Expected ',' after object type");
	if (err) {
		return err;
	}

	bool at_key = true;
	bool need_comma = false;
	String key;
	while (true) {
		if (p_stream->is_eof()) {
			return parse_error(r_err_str, "Unexpected End of File while parsing Object()", ERR_FILE_CORRUPT);
		}
		if (at_key) {
			err = get_token(p_stream, token, line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.kind == TOKEN_PAREN_CLOSE) {
				break;
			}
			if (token.kind == TOKEN_EOF) {
				return parse_error(r_err_str, "Unexpected End of File while parsing Object()", ERR_FILE_CORRUPT);
			}
			if (need_comma) {
				if (token.kind != TOKEN_COMMA) {
					return parse_error(r_err_str, "Expected '}' or ','");
				}
				need_comma = false;
				continue;
			}
			// Names have to be quoted strings, in contrast to dictionary keys, which can be any
			// value.
			if (token.kind != TOKEN_STRING) {
				return parse_error(r_err_str, "Expected property name as string");
			}
			key = token.value;
			err = expect_token(p_stream, TOKEN_COLON, line, r_err_str, "Expected ':'");
			if (err) {
				return err;
			}
			at_key = false;
		} else {
			err = get_token(p_stream, token, line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.kind == TOKEN_EOF) {
				return parse_error(r_err_str, "Unexpected End of File while parsing Object()", ERR_FILE_CORRUPT);
			}
			Variant v;
			err = _read_value(token, v, p_stream, line, r_err_str, p_res_parser, p_depth);
			if (err) {
				return err;
			}
			// Applied at once and in text order, so setters run in the order of the entries and a
			// repeated name is set again.
			obj->set(key, v);
			need_comma = true;
			at_key = true;
		}
	}

	if (ref.is_valid()) {
		r_value = ref;
	} else {
		// Disarms the guard so that the object outlives this function; from here on its deletion
		// is up to whoever receives the value.
		guard.obj = nullptr;
		r_value = obj;
	}
	return OK;
}

// Handles Resource, SubResource and ExtResource after the word itself. A matching callback takes
// over the arguments; without one, all three forms are read as a path to load.
Error VariantParser::_read_resource(const String &p_id, Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser) {
	Error err = expect_token(p_stream, TOKEN_PAREN_OPEN, line, r_err_str, "Expected '('");
	if (err) {
		return err;
	}

	ParseResourceFunc func = nullptr;
	if (p_res_parser) {
		if (p_id == "Resource") {
			func = p_res_parser->resource_func;
		} else if (p_id == "ExtResource") {
			func = p_res_parser->ext_resource_func;
		} else {
			func = p_res_parser->sub_resource_func;
		}
	}
	// The opening parenthesis is already gone when the callback runs, and this branch returns
	// without looking for the closing one, so the callback must consume everything up to and
	// including ')'.
	if (func) {
		Ref<Resource> res;
		err = func(p_res_parser->userdata, p_stream, res, line, r_err_str);
		if (err) {
			return err;
		}
		r_value = res;
		return OK;
	}

	TextToken token;
	get_token(p_stream, token, line, r_err_str);
	if (token.kind != TOKEN_STRING) {
		return parse_error(r_err_str, "Expected string as argument for Resource().");
	}
	const String path = token.value;
	Ref<Resource> res = ResourceLoader::load(path);
	if (res.is_null()) {
		return parse_error(r_err_str, "Can't load resource at path: '" + path + "'.");
	}
	err = expect_token(p_stream, TOKEN_PAREN_CLOSE, line, r_err_str, "Expected ')'");
	if (err) {
		return err;
	}
	r_value = res;
	return OK;
}

namespace {

// One property to set on an event. _read_input_event gathers these while parsing, so the event
// object is created only after its whole text has been accepted.
struct EventProperty {
	StringName name;
	Variant value;
	EventProperty() {}
	EventProperty(const char *p_name, const Variant &p_value) :
			name(p_name), value(p_value) {}
};

// Builds an input event of the class through the class database and sets its
// properties by name.
Error make_input_event(const char *p_class, const Vector<EventProperty> &p_props, Variant &r_value, String &r_err_str) {
	Object *obj = ClassDB::instance(p_class);
	Reference *reference = object_cast<Reference>(obj);
	// Covers both an instance that could not be made and one that is not reference counted. The
	// second kind has no holder that would release it, hence the explicit delete.
	if (!reference) {
		if (obj) {
			memdelete(obj);
		}
		return parse_error(r_err_str, "Invalid input event type.");
	}
	Ref<Reference> event(reference);
	for (int i = 0; i < p_props.size(); i++) {
		event->set(p_props[i].name, p_props[i].value);
	}
	r_value = event;
	return OK;
}

} // namespace

// Reads InputEvent(KIND, ...) after the word InputEvent. Each kind parses its own arguments
// through the closing parenthesis before make_input_event builds the matching class, so the
// failure paths during parsing have no object to clean up.
Error VariantParser::_read_input_event(Variant &r_value, Stream *p_stream, int &line, String &r_err_str) {
	Error err = expect_token(p_stream, TOKEN_PAREN_OPEN, line, r_err_str, "Expected '('");
	if (err) {
		return err;
	}
	TextToken token;
	get_token(p_stream, token, line, r_err_str);
	if (token.kind != TOKEN_IDENTIFIER) {
		return parse_error(r_err_str, "Expected identifier");
	}
	const String kind = token.value;
	Vector<EventProperty> props;

	if (kind == "NONE") {
		err = expect_token(p_stream, TOKEN_PAREN_CLOSE, line, r_err_str, "Expected ')'");
		if (err) {
			return err;
		}
		// The cast makes this a null object value, where a default Variant would be a plain null.
		r_value = static_cast<Object *>(nullptr);
		return OK;
	}

	if (kind == "KEY") {
		err = expect_token(p_stream, TOKEN_COMMA, line, r_err_str, "Expected ','");
		if (err) {
			return err;
		}
		get_token(p_stream, token, line, r_err_str);
		int64_t scancode = 0;
		// A key can be given by name or by number; only the name goes through the lookup.
		if (token.kind == TOKEN_IDENTIFIER) {
			scancode = find_scancode_from_string(token.value);
		} else if (token.kind == TOKEN_NUMBER) {
			scancode = token.value;
		} else {
			return parse_error(r_err_str, "Expected string or integer for keycode");
		}
		props.push_back(EventProperty("scancode", scancode));

		get_token(p_stream, token, line, r_err_str);
		if (token.kind == TOKEN_COMMA) {
			get_token(p_stream, token, line, r_err_str);
			if (token.kind != TOKEN_IDENTIFIER) {
				return parse_error(r_err_str, "Expected identifier with modifier flas");
			}
			// The word is treated as a set of letters in any order and either case: "cs" sets
			// control and shift to true, alt and meta to false. Without this argument the four
			// properties are not set at all and keep the defaults of the class.
			const String mods = String(token.value).to_upper();
			props.push_back(EventProperty("control", mods.find("C") != -1));
			props.push_back(EventProperty("alt", mods.find("A") != -1));
			props.push_back(EventProperty("shift", mods.find("S") != -1));
			props.push_back(EventProperty("meta", mods.find("M") != -1));
			err = expect_token(p_stream, TOKEN_PAREN_CLOSE, line, r_err_str, "Expected ')'");
			if (err) {
				return err;
			}
		} else if (token.kind != TOKEN_PAREN_CLOSE) {
			return parse_error(r_err_str, "Expected ')' or modifier flags.");
		}
		return make_input_event("InputEventKey", props, r_value, r_err_str);
	}

	if (kind == "MBUTTON" || kind == "JBUTTON") {
		err = expect_token(p_stream, TOKEN_COMMA, line, r_err_str, "Expected ','");
		if (err) {
			return err;
		}
		get_token(p_stream, token, line, r_err_str);
		if (token.kind != TOKEN_NUMBER) {
			return parse_error(r_err_str, "Expected button index");
		}
		props.push_back(EventProperty("button_index", token.value));
		err = expect_token(p_stream, TOKEN_PAREN_CLOSE, line, r_err_str, "Expected ')'");
		if (err) {
			return err;
		}
		return make_input_event(kind == "MBUTTON" ? "InputEventMouseButton" : "InputEventJoypadButton", props, r_value, r_err_str);
	}

	if (kind == "JAXIS") {
		err = expect_token(p_stream, TOKEN_COMMA, line, r_err_str, "Expected ','");
		if (err) {
			return err;
		}
		get_token(p_stream, token, line, r_err_str);
		if (token.kind != TOKEN_NUMBER) {
			return parse_error(r_err_str, "Expected axis index");
		}
		// Converted so that the axis is an integer even if written as 1.0. The value further down
		// is made a double for the opposite reason, as a plain 1 would arrive as INT.
		props.push_back(EventProperty("axis", int64_t(token.value)));
		err = expect_token(p_stream, TOKEN_COMMA, line, r_err_str, "Expected ',' after axis index");
		if (err) {
			return err;
		}
		get_token(p_stream, token, line, r_err_str);
		if (token.kind != TOKEN_NUMBER) {
			return parse_error(r_err_str, "Expected axis sign");
		}
		props.push_back(EventProperty("axis_value", double(token.value)));
		err = expect_token(p_stream, TOKEN_PAREN_CLOSE, line, r_err_str, "Expected ')' for jaxis");
		if (err) {
			return err;
		}
		return make_input_event("InputEventJoypadMotion", props, r_value, r_err_str);
	}

	return parse_error(r_err_str, "Invalid input event type.");
}

// Reads the opening bracket and leaves the rest to read_tag_body. The end of input returns
// ERR_FILE_EOF without a message, which lets a caller looping over tags tell a normal end from a
// syntax error.
Error VariantParser::read_tag(Stream *p_stream, int &line, String &r_err_str, SectionTag &r_tag, ResourceCallbacks *p_res_parser, bool p_simple_tag) {
	TextToken token;
	get_token(p_stream, token, line, r_err_str);
	if (token.kind == TOKEN_EOF) {
		return ERR_FILE_EOF;
	}
	if (token.kind != TOKEN_BRACKET_OPEN) {
		return parse_error(r_err_str, "Expected '['");
	}
	return read_tag_body(token, p_stream, line, r_err_str, r_tag, p_res_parser, p_simple_tag);
}

// For callers that have already consumed the '[' and pass it as p_token. The old fields are
// cleared first, so a SectionTag can be reused from one tag to the next.
Error VariantParser::read_tag_body(TextToken &p_token, Stream *p_stream, int &line, String &r_err_str, SectionTag &r_tag, ResourceCallbacks *p_res_parser, bool p_simple_tag) {
	r_tag.fields.clear();
	if (p_token.kind != TOKEN_BRACKET_OPEN) {
		return parse_error(r_err_str, "Expected '['");
	}

	if (p_simple_tag) {
		r_tag.name = "";
		// A simple tag is read as characters, not tokens, so its name may contain blanks and
		// punctuation. "[ my section ]" gives "my section", and such a tag has no fields.
		String name;
		while (true) {
			CharType c;
			if (p_stream->lookahead) {
				c = p_stream->lookahead;
				p_stream->lookahead = 0;
			} else {
				c = p_stream->get_char();
			}
			if (p_stream->is_eof()) {
				return parse_error(r_err_str, "Unexpected EOF while parsing simple tag");
			}
			if (c == ']') {
				break;
			}
			name += c;
		}
		r_tag.name = name.strip_edges();
		return OK;
	}

	TextToken token;
	get_token(p_stream, token, line, r_err_str);
	if (token.kind != TOKEN_IDENTIFIER) {
		return parse_error(r_err_str, "Expected identifier (tag name)");
	}
	r_tag.name = token.value;

	bool parsing_name = true;
	while (true) {
		if (p_stream->is_eof()) {
			return parse_error(r_err_str, "Unexpected End of File while parsing tag: " + r_tag.name, ERR_FILE_CORRUPT);
		}
		Error err = get_token(p_stream, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		if (token.kind == TOKEN_BRACKET_CLOSE) {
			return OK;
		}
		if (token.kind == TOKEN_EOF) {
			return parse_error(r_err_str, "Unexpected End of File while parsing tag: " + r_tag.name, ERR_FILE_CORRUPT);
		}
		// Joins a compound name such as a.b:c from its parts. This works only until the first
		// field appears; after that a period or colon is an error, since parsing_name is never set
		// back.
		if (parsing_name && (token.kind == TOKEN_PERIOD || token.kind == TOKEN_COLON)) {
			const char *sep = token.kind == TOKEN_PERIOD ? "." : ":";
			get_token(p_stream, token, line, r_err_str);
			if (token.kind != TOKEN_IDENTIFIER) {
				return parse_error(r_err_str, "Expected Identifier");
			}
			r_tag.name += String(sep) + String(token.value);
			continue;
		}
		parsing_name = false;

		if (token.kind != TOKEN_IDENTIFIER) {
			return parse_error(r_err_str, "Expected Identifier");
		}
		const String field = token.value;
		get_token(p_stream, token, line, r_err_str);
		if (token.kind != TOKEN_EQUAL) {
			return ERR_PARSE_ERROR;
		}
		err = get_token(p_stream, token, line, r_err_str);
		if (err != OK) {
			return err;
		}
		Variant value;
		err = read_value(token, value, p_stream, line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}
		// Fields need only blanks between them, as in [node name="a" index=2], which stores the
		// String a and the INT 2. A repeated field keeps its last value.
		r_tag.fields[field] = value;
	}
}

// Reads one item per call, either a tag into r_tag or a key with its value into r_assign and
// r_value; r_assign is left empty when a tag was read. Keys are gathered character by character
// because they may hold characters such as '/' that get_token would reject.
Error VariantParser::read_tag_or_assignment(Stream *p_stream, int &line, String &r_err_str, SectionTag &r_tag, String &r_assign, Variant &r_value, ResourceCallbacks *p_res_parser, bool p_simple_tag) {
	r_assign = "";
	String what;
	while (true) {
		CharType c;
		if (p_stream->lookahead) {
			c = p_stream->lookahead;
			p_stream->lookahead = 0;
		} else {
			c = p_stream->get_char();
		}
		if (p_stream->is_eof()) {
			return ERR_FILE_EOF;
		}

		if (c == ';') {
			while (true) {
				CharType ch = p_stream->get_char();
				if (p_stream->is_eof()) {
					return ERR_FILE_EOF;
				}
				if (ch == '\n') {
					break;
				}
			}
			continue;
		}

		// A bracket opens a tag only where no key has begun, so a[0]=1 is an assignment to the key
		// "a[0]". It is pushed back because read_tag expects to read it itself.
		if (c == '[' && what.empty()) {
			p_stream->lookahead = '[';
			return read_tag(p_stream, line, r_err_str, r_tag, p_res_parser, p_simple_tag);
		}

		// Characters up to 32 are dropped even within a key, so my key=1 assigns to "mykey". A
		// quoted key keeps its blanks.
		if (c > 32) {
			if (c == '"') {
				// Pushed back so that get_token handles the whole string with its escapes and line
				// counting. The result replaces any characters gathered so far.
				p_stream->lookahead = '"';
				TextToken token;
				Error err = get_token(p_stream, token, line, r_err_str);
				if (err) {
					return err;
				}
				if (token.kind != TOKEN_STRING) {
					return parse_error(r_err_str, "Error reading quoted string", ERR_INVALID_DATA);
				}
				what = token.value;
			} else if (c == '=') {
				r_assign = what;
				TextToken token;
				// The result can be ignored here because read_value rejects both TOKEN_EOF and
				// TOKEN_ERROR.
				get_token(p_stream, token, line, r_err_str);
				return read_value(token, r_value, p_stream, line, r_err_str, p_res_parser);
			} else {
				what += c;
			}
		} else if (c == '\n') {
			line++;
		}
	}
}

// Reads exactly one value and leaves any text after it unread. Empty input gives ERR_FILE_EOF,
// with no message, instead of a null value.
Error VariantParser::parse_stream(Stream *p_stream, Variant &r_ret, String &r_err_str, int &line, ResourceCallbacks *p_res_parser) {
	TextToken token;
	Error err = get_token(p_stream, token, line, r_err_str);
	if (err) {
		return err;
	}
	if (token.kind == TOKEN_EOF) {
		return ERR_FILE_EOF;
	}
	return read_value(token, r_ret, p_stream, line, r_err_str, p_res_parser);
}

// Writer.

String format_real_text(double p_value) {
	// Negative zero compares equal as well, so it is written as "0" and not "-0".
	if (p_value == 0.0) {
		return "0";
	}
	char buf[256];
	// Prints six significant digits without trailing zeros: 0.5 stays "0.5", and 1234567 becomes
	// "1.23457e+06", an exponent form get_token can read.
	snprintf(buf, sizeof(buf), "%lg", p_value);
	return String(buf);
}

namespace {

// Holds a reference to the caller's String and only ever appends to it, so that String must
// outlive the writer. encode_res may be null, and userdata is handed to it unchanged.
struct TextWriter {
	String &out;
	ResourceEncodeCallback encode_res;
	void *userdata;

	// Components get no ".0" suffix, in contrast to a REAL value on its own. The reader turns list
	// entries into floats anyway, so "Vector2( 1, 0.5 )" loses no type information.
	void real(float p_value) { out += format_real_text(p_value); }

	// "Name( " then the components separated by ", " then " )".
	void reals(const char *p_name, const float *p_values, int p_count) {
		out += p_name;
		out += "( ";
		for (int i = 0; i < p_count; i++) {
			if (i > 0) {
				out += ", ";
			}
			real(p_values[i]);
		}
		out += " )";
	}

	void write(const Variant &p_value, int p_depth);
	void write_object(const Variant &p_value, int p_depth);
	void write_dictionary(const Dictionary &p_dict, int p_depth);
};

// Merge sort of key pointers by Variant::operator<; never reads out of range
// even when the order is not consistent (NaN, keys without an order).
void sort_keys(const Variant **p_keys, const Variant **p_tmp, int p_count) {
	// Ends the recursion; zero or one key is already in order.
	if (p_count < 2) {
		return;
	}
	const int half = p_count / 2;
	// Both halves can share the scratch array because they are sorted one after the other. It must
	// have room for p_count pointers, as the merge below fills that many.
	sort_keys(p_keys, p_tmp, half);
	sort_keys(p_keys + half, p_tmp, p_count - half);
	int a = 0;
	int b = half;
	int o = 0;
	while (a < half && b < p_count) {
		// The right-hand key goes first only if it is strictly smaller, so keys that compare equal
		// keep their order. Merging {3} with {1, 2} takes 1, then 2, and the loop after this one
		// adds the 3.
		if (*p_keys[b] < *p_keys[a]) {
			p_tmp[o++] = p_keys[b++];
		} else {
			p_tmp[o++] = p_keys[a++];
		}
	}
	while (a < half) {
		p_tmp[o++] = p_keys[a++];
	}
	while (b < p_count) {
		p_tmp[o++] = p_keys[b++];
	}
	for (int i = 0; i < p_count; i++) {
		p_keys[i] = p_tmp[i];
	}
}

// Appends the text of one value, calling itself for nested ones. p_depth has the same meaning as
// in _read_value, so the nesting produced here stays within what the reader accepts.
void TextWriter::write(const Variant &p_value, int p_depth) {
	switch (p_value.get_type()) {
		case Variant::NIL: {
			out += "null";
		} break;
		case Variant::BOOL: {
			out += bool(p_value) ? "true" : "false";
		} break;
		case Variant::INT: {
			out += int_to_string(int64_t(p_value));
		} break;
		case Variant::REAL: {
			const float f = float(double(p_value));
			String s = format_real_text(f);
			// Adds ".0" so that a whole number reads back as REAL: 3.0 prints as "3" and becomes
			// "3.0". A text with a point or an exponent is already recognised as a float. The
			// finite test matters because "inf" contains neither and would turn into "inf.0".
			if (std::isfinite(f) && s.find(".") == -1 && s.find("e") == -1) {
				s += ".0";
			}
			out += s;
		} break;
		case Variant::STRING: {
			const String s = p_value;
			out += "\"";
			out += s.escape_backslash_quote();
			out += "\"";
		} break;
		case Variant::VECTOR2: {
			const Vector2 v = p_value;
			const float c[2] = { v.x, v.y };
			reals("Vector2", c, 2);
		} break;
		case Variant::RECT2: {
			const Rect2 r = p_value;
			const float c[4] = { r.position.x, r.position.y, r.size.x, r.size.y };
			reals("Rect2", c, 4);
		} break;
		case Variant::VECTOR3: {
			const Vector3 v = p_value;
			const float c[3] = { v.x, v.y, v.z };
			reals("Vector3", c, 3);
		} break;
		case Variant::TRANSFORM2D: {
			const Transform2D m = p_value;
			const float c[6] = { m.elements[0].x, m.elements[0].y, m.elements[1].x, m.elements[1].y, m.elements[2].x, m.elements[2].y };
			reals("Transform2D", c, 6);
		} break;
		case Variant::PLANE: {
			const Plane p = p_value;
			const float c[4] = { p.normal.x, p.normal.y, p.normal.z, p.d };
			reals("Plane", c, 4);
		} break;
		case Variant::QUAT: {
			const Quat q = p_value;
			const float c[4] = { q.x, q.y, q.z, q.w };
			reals("Quat", c, 4);
		} break;
		case Variant::_AABB: {
			const AABB b = p_value;
			const float c[6] = { b.position.x, b.position.y, b.position.z, b.size.x, b.size.y, b.size.z };
			reals("AABB", c, 6);
		} break;
		case Variant::BASIS: {
			const Basis b = p_value;
			float c[9];
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					// Row by row, so that element [1][2] lands at index 5; the reader passes the
					// nine numbers on in this order.
					c[i * 3 + j] = b.elements[i][j];
				}
			}
			reals("Basis", c, 9);
		} break;
		case Variant::TRANSFORM: {
			const Transform t = p_value;
			float c[12];
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					c[i * 3 + j] = t.basis.elements[i][j];
				}
			}
			c[9] = t.origin.x;
			c[10] = t.origin.y;
			c[11] = t.origin.z;
			reals("Transform", c, 12);
		} break;
		case Variant::COLOR: {
			const Color col = p_value;
			const float c[4] = { col.r, col.g, col.b, col.a };
			reals("Color", c, 4);
		} break;
		case Variant::NODE_PATH: {
			const String path = String(NodePath(p_value));
			out += "NodePath(\"";
			out += path.c_escape();
			out += "\")";
		} break;
		case Variant::_RID: {
			// Handles have no text form.
		} break;
		case Variant::OBJECT: {
			write_object(p_value, p_depth);
		} break;
		case Variant::DICTIONARY: {
			// The limit also ends the recursion for a container that holds itself. Null is written
			// in its place so that the surrounding text stays well formed.
			if (unlikely(p_depth >= VariantParser::MAX_DEPTH)) {
				ERR_PRINT("Values are nested too deeply to write; written as null.");
				out += "null";
				break;
			}
			write_dictionary(p_value, p_depth + 1);
		} break;
		case Variant::ARRAY: {
			if (unlikely(p_depth >= VariantParser::MAX_DEPTH)) {
				ERR_PRINT("Values are nested too deeply to write; written as null.");
				out += "null";
				break;
			}
			const Array a = p_value;
			out += "[ ";
			for (int i = 0; i < a.size(); i++) {
				if (i > 0) {
					out += ", ";
				}
				write(a[i], p_depth + 1);
			}
			out += " ]";
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			const PoolVector<uint8_t> data = p_value;
			const int len = data.size();
			PoolVector<uint8_t>::Read r = data.read();
			out += "PoolByteArray( ";
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					out += ", ";
				}
				out += int_to_string(r[i]);
			}
			out += " )";
		} break;
		case Variant::POOL_INT_ARRAY: {
			const PoolVector<int> data = p_value;
			const int len = data.size();
			PoolVector<int>::Read r = data.read();
			out += "PoolIntArray( ";
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					out += ", ";
				}
				out += int_to_string(r[i]);
			}
			out += " )";
		} break;
		case Variant::POOL_REAL_ARRAY: {
			const PoolVector<real_t> data = p_value;
			const int len = data.size();
			PoolVector<real_t>::Read r = data.read();
			out += "PoolRealArray( ";
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					out += ", ";
				}
				real(r[i]);
			}
			out += " )";
		} break;
		case Variant::POOL_STRING_ARRAY: {
			const PoolVector<String> data = p_value;
			const int len = data.size();
			PoolVector<String>::Read r = data.read();
			out += "PoolStringArray( ";
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					out += ", ";
				}
				out += "\"";
				out += r[i].c_escape();
				out += "\"";
			}
			out += " )";
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			const PoolVector<Vector2> data = p_value;
			const int len = data.size();
			PoolVector<Vector2>::Read r = data.read();
			out += "PoolVector2Array( ";
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					out += ", ";
				}
				// Elements are written flat, with no brackets around each vector; the reader
				// regroups the numbers by twos. The Vector3 and Color arrays below work the same
				// way with threes and fours.
				real(r[i].x);
				out += ", ";
				real(r[i].y);
			}
			out += " )";
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			const PoolVector<Vector3> data = p_value;
			const int len = data.size();
			PoolVector<Vector3>::Read r = data.read();
			out += "PoolVector3Array( ";
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					out += ", ";
				}
				real(r[i].x);
				out += ", ";
				real(r[i].y);
				out += ", ";
				real(r[i].z);
			}
			out += " )";
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			const PoolVector<Color> data = p_value;
			const int len = data.size();
			PoolVector<Color>::Read r = data.read();
			out += "PoolColorArray( ";
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					out += ", ";
				}
				real(r[i].r);
				out += ", ";
				real(r[i].g);
				out += ", ";
				real(r[i].b);
				out += ", ";
				real(r[i].a);
			}
			out += " )";
		} break;
		default:
			break;
	}
}

// Tries the shortest form first: null, then a reference to a resource, and only then the object
// with all its stored properties written inline.
void TextWriter::write_object(const Variant &p_value, int p_depth) {
	Object *obj = p_value;
	if (!obj) {
		out += "null";
		return;
	}

	Resource *res_ptr = object_cast<Resource>(obj);
	if (res_ptr) {
		// Holds a reference while the callback works with the resource.
		Ref<Resource> res(res_ptr);
		String text;
		if (encode_res) {
			text = encode_res(userdata, res);
		}
		// An empty result from the callback means it has no text for this resource, so the path is
		// tried next. A resource without a suitable path falls through and is written inline like
		// any other object.
		if (text.empty() && res->get_path().is_resource_path()) {
			text = "Resource( \"" + res->get_path() + "\")";
		}
		if (!text.empty()) {
			out += text;
			return;
		}
	}

	// Checked only now because the forms above do not recurse and are therefore allowed at any
	// depth.
	if (unlikely(p_depth >= VariantParser::MAX_DEPTH)) {
		ERR_PRINT("Values are nested too deeply to write; written as null.");
		out += "null";
		return;
	}

	out += "Object(";
	out += obj->get_class();
	out += ",";
	List<PropertyInfo> props;
	obj->get_property_list(&props);
	bool first = true;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		// Properties with neither flag are left out; one of the two is enough.
		if (!(pi.usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_SCRIPT_VARIABLE))) {
			continue;
		}
		if (!first) {
			out += ",";
		}
		first = false;
		out += "\"";
		out += pi.name;
		out += "\":";
		write(obj->get(StringName(pi.name)), p_depth + 1);
	}
	out += ")\n";
}

// Writes the entries sorted by key, so the text does not depend on the order in which they were
// inserted. p_depth already counts this dictionary, and keys and values get the same depth.
void TextWriter::write_dictionary(const Dictionary &p_dict, int p_depth) {
	List<Variant> key_list;
	p_dict.collect_keys(&key_list);
	const int count = key_list.size();
	Vector<const Variant *> keys;
	Vector<const Variant *> tmp;
	keys.resize(count);
	tmp.resize(count);
	int i = 0;
	for (const List<Variant>::Element *E = key_list.front(); E; E = E->next()) {
		// The pointers refer to elements of key_list, which must stay alive and unchanged until
		// the last entry is written. Sorting pointers avoids moving Variants around.
		keys.write[i++] = &E->get();
	}
	sort_keys(keys.ptrw(), tmp.ptrw(), count);

	out += "{\n";
	for (i = 0; i < count; i++) {
		const Variant &key = *keys[i];
		write(key, p_depth);
		out += ": ";
		// The pointer can be used directly because the key was just collected from this same
		// dictionary.
		write(*p_dict.getptr(key), p_depth);
		out += i + 1 < count ? ",\n" : "\n";
	}
	out += "}";
}

} // namespace

// Appends to r_out, so text already there is kept. The result is OK in all cases; a value cut off
// at the depth limit shows up only as a printed error and a null in the text.
Error variant_text_write(const Variant &p_value, String &r_out, ResourceEncodeCallback p_encode_res, void *p_userdata) {
	TextWriter writer{ r_out, p_encode_res, p_userdata };
	writer.write(p_value, 0);
	return OK;
}

// Same as variant_text_write, but replaces the contents of r_out instead of adding to them.
Error variant_text_write_to_string(const Variant &p_value, String &r_out, ResourceEncodeCallback p_encode_res, void *p_userdata) {
	r_out = "";
	return variant_text_write(p_value, r_out, p_encode_res, p_userdata);
}
