#pragma once

// The value text form: a tokenizer and recursive value reader over a
// character stream, readers for bracketed tags and "key = value" statements,
// and the writer that produces the same form.
//
//     VariantParser::StreamString stream;
//     stream.text = "[ 1, Vector2( 0.5, 2 ) ]";
//     Variant value;
//     String error;
//     int line = 1;
//     Error err = VariantParser::parse_stream(&stream, value, error, line);
//
//     String text;
//     variant_text_write_to_string(value, text); // "[ 1, Vector2( 0.5, 2 ) ]"

#include "core/error_list.h"
#include "core/map.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

class FileAccess;
class Resource;

class VariantParser {
public:
	// A character source with one pushed-back character.
	struct Stream {
		// Pushed-back character, 0 when none; taken before the source.
		CharType lookahead = 0;

		// The next character; 0 once the source is exhausted.
		virtual CharType get_char() = 0;
		// True when every character is a byte of UTF-8 text.
		virtual bool is_utf8() const = 0;
		// True once a read went past the end of the source.
		virtual bool is_eof() const = 0;

		virtual ~Stream() {}
	};

	// Reads bytes from a file it neither opens nor closes.
	struct StreamFile : public Stream {
		FileAccess *file = nullptr;

		CharType get_char() override;
		bool is_utf8() const override { return true; }
		bool is_eof() const override;
	};

	struct StreamString : public Stream {
		String text;
		int position = 0;

		CharType get_char() override;
		bool is_utf8() const override { return false; }
		bool is_eof() const override { return position > text.length(); }
	};

	enum TokenKind {
		TOKEN_BRACE_OPEN,
		TOKEN_BRACE_CLOSE,
		TOKEN_BRACKET_OPEN,
		TOKEN_BRACKET_CLOSE,
		TOKEN_PAREN_OPEN,
		TOKEN_PAREN_CLOSE,
		TOKEN_IDENTIFIER,
		TOKEN_STRING,
		TOKEN_NUMBER,
		TOKEN_COLOR,
		TOKEN_COLON,
		TOKEN_COMMA,
		TOKEN_PERIOD,
		TOKEN_EQUAL,
		TOKEN_EOF,
		TOKEN_ERROR,
		TOKEN_MAX
	};

	struct TextToken {
		TokenKind kind = TOKEN_EOF;
		Variant value;
	};

	// Display texts of the token kinds, as error messages use them.
	static const char *token_names[TOKEN_MAX];

	struct SectionTag {
		String name;
		Map<String, Variant> fields;
	};

	// Reads a resource reference after its "(" up to and including ")".
	typedef Error (*ParseResourceFunc)(void *p_userdata, Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str);

	struct ResourceCallbacks {
		void *userdata = nullptr;
		ParseResourceFunc resource_func = nullptr;
		ParseResourceFunc ext_resource_func = nullptr;
		ParseResourceFunc sub_resource_func = nullptr;
	};

	// Deepest nesting of arrays, dictionaries and objects that is read;
	// deeper input would exhaust the stack.
	static const int MAX_DEPTH = 512;

	static Error get_token(Stream *p_stream, TextToken &r_token, int &line, String &r_err_str);
	static Error read_value(TextToken &p_token, Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser = nullptr);
	static Error read_number_list(Stream *p_stream, Vector<float> &r_list, int &line, String &r_err_str);
	static Error read_tag(Stream *p_stream, int &line, String &r_err_str, SectionTag &r_tag, ResourceCallbacks *p_res_parser = nullptr, bool p_simple_tag = false);
	static Error read_tag_body(TextToken &p_token, Stream *p_stream, int &line, String &r_err_str, SectionTag &r_tag, ResourceCallbacks *p_res_parser = nullptr, bool p_simple_tag = false);
	static Error read_tag_or_assignment(Stream *p_stream, int &line, String &r_err_str, SectionTag &r_tag, String &r_assign, Variant &r_value, ResourceCallbacks *p_res_parser = nullptr, bool p_simple_tag = false);
	static Error parse_stream(Stream *p_stream, Variant &r_ret, String &r_err_str, int &line, ResourceCallbacks *p_res_parser = nullptr);

private:
	static Error _read_value(TextToken &p_token, Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth);
	static Error _read_construct(const String &p_id, Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth);
	static Error _read_int_list(Stream *p_stream, Vector<int64_t> &r_list, int &line, String &r_err_str);
	static Error _read_object(Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth);
	static Error _read_resource(const String &p_id, Variant &r_value, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser);
	static Error _read_input_event(Variant &r_value, Stream *p_stream, int &line, String &r_err_str);
	static Error _read_array(Array &r_array, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth);
	static Error _read_dictionary(Dictionary &r_dict, Stream *p_stream, int &line, String &r_err_str, ResourceCallbacks *p_res_parser, int p_depth);
};

// Returns the text to write for a resource, or the empty text to let the
// writer decide.
typedef String (*ResourceEncodeCallback)(void *p_userdata, const Ref<Resource> &p_resource);

// Appends the text form of the value; always OK.
Error variant_text_write(const Variant &p_value, String &r_out, ResourceEncodeCallback p_encode_res = nullptr, void *p_userdata = nullptr);
// Empties the output first.
Error variant_text_write_to_string(const Variant &p_value, String &r_out, ResourceEncodeCallback p_encode_res = nullptr, void *p_userdata = nullptr);

// The real number text of the writer: "0" for zero, else "%lg".
String format_real_text(double p_value);
