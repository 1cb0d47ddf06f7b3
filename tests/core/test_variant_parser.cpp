/*
 * Checks the text form of Variant values in both directions: text to value through VariantParser,
 * and value to text through variant_text_write_to_string. The helpers parse() and write() wrap the
 * two sides, so the round-trip tests can feed the output of one to the other. Token tests call
 * get_token on a stream directly, value tests go through parse_stream, and tag tests use read_tag
 * and read_tag_or_assignment. The stream holds the read position and the caller holds the line
 * number, so further calls on one stream go on where the last stopped. Classes named in a text
 * must be in ClassDB before that text is parsed.
 */
#include "core/variant_parser.h"

#include "core/class_db.h"
#include "core/io/file_access_memory.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/reference.h"
#include "core/resource.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Result of one parse() call. The line starts at 1 because the parser counts up from the number it
// is handed.
struct Parsed {
	Error err = OK;
	Variant value;
	String error;
	int line = 1;
};

// Each call has its own stream and result, so no position, line or message is carried from one
// case to the next. No resource callbacks are passed.
Parsed parse(const String &p_text) {
	VariantParser::StreamString stream;
	stream.text = p_text;
	Parsed p;
	p.err = VariantParser::parse_stream(&stream, p.value, p.error, p.line);
	return p;
}

// Runs the writer without an encoder callback, so resources take the writer's own Resource( ... )
// or Object( ... ) form.
String write(const Variant &p_value) {
	String out;
	variant_text_write_to_string(p_value, out);
	return out;
}

// The encoded buffer is a temporary that dies with the return statement, so its bytes are copied
// into a std::string, which gtest can also print and compare by content.
std::string utf8(const String &p_text) {
	return p_text.encode_utf8().char_ptr();
}

} // namespace

TEST(VariantParserStream, StringStreamReportsEndAfterReadPastLast) {
	VariantParser::StreamString empty;
	EXPECT_EQ(empty.get_char(), 0);
	EXPECT_TRUE(empty.is_eof());
	// Reading on past the end is allowed and keeps giving 0.
	EXPECT_EQ(empty.get_char(), 0);

	VariantParser::StreamString two;
	two.text = "ab";
	EXPECT_EQ(two.get_char(), 'a');
	EXPECT_EQ(two.get_char(), 'b');
	// Reading the last character does not set the end flag; the read after it does. A loop must
	// therefore look at the character it got, or test is_eof() after reading and not before.
	EXPECT_FALSE(two.is_eof());
	EXPECT_EQ(two.get_char(), 0);
	EXPECT_TRUE(two.is_eof());
	EXPECT_FALSE(two.is_utf8());
}

TEST(VariantParserStream, FileStreamDecodesUtf8Strings) {
	// "é" in UTF-8, and a \u escape above 0xFF keeping its low byte (0x41).
	uint8_t text[] = "[ \"\xc3\xa9\", \"\\u0141\" ]";
	FileAccessMemory file;
	// The size leaves out the zero that ends the literal, so the stream stops right after the
	// closing bracket.
	ASSERT_EQ(file.open_buffer(text, int(sizeof(text) - 1)), OK);
	VariantParser::StreamFile stream;
	stream.file = &file;
	EXPECT_TRUE(stream.is_utf8());
	Variant value;
	String error;
	int line = 1;
	ASSERT_EQ(VariantParser::parse_stream(&stream, value, error, line), OK) << utf8(error);
	Array a = value;
	ASSERT_EQ(a.size(), 2);
	// The two bytes 0xC3 0xA9 become one character, U+00E9. Taken byte by byte they would give a
	// string of two characters.
	EXPECT_EQ(String(a[0]), String(L"\u00e9"));
	EXPECT_EQ(String(a[1]), String("A"));
}

// Each case reads two tokens. The first is the number, and the kind of the second shows where that
// number stopped, since a character that cannot extend it is left for the next token.
TEST(VariantParserTokens, Numbers) {
	struct Case {
		const char *text;
		Variant::Type type;
		double value;
		VariantParser::TokenKind next;
	};
	// The exponent mark is a lower-case e: "1E5" stops after 1 and leaves E5 as an identifier, and
	// "0x1F" stops after 0 in the same way. A point or an exponent makes the result REAL even for
	// a whole value, as in "1.", while a lone "-" counts as the integer 0.
	const Case cases[] = {
		{ "1e5", Variant::REAL, 100000.0, VariantParser::TOKEN_EOF },
		{ "1E5", Variant::INT, 1, VariantParser::TOKEN_IDENTIFIER },
		{ "1.", Variant::REAL, 1.0, VariantParser::TOKEN_EOF },
		{ "0x1F", Variant::INT, 0, VariantParser::TOKEN_IDENTIFIER },
		{ "-", Variant::INT, 0, VariantParser::TOKEN_EOF },
		{ "1e+5", Variant::REAL, 100000.0, VariantParser::TOKEN_EOF },
		{ "1e-5", Variant::REAL, 0.00001, VariantParser::TOKEN_EOF },
		{ "1e+-5", Variant::REAL, 1.0, VariantParser::TOKEN_NUMBER },
		{ "-12.25", Variant::REAL, -12.25, VariantParser::TOKEN_EOF },
		{ "9223372036854775807", Variant::INT, 9223372036854775807.0, VariantParser::TOKEN_EOF },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		VariantParser::StreamString stream;
		stream.text = c.text;
		VariantParser::TextToken token;
		String error;
		int line = 1;
		ASSERT_EQ(VariantParser::get_token(&stream, token, line, error), OK);
		EXPECT_EQ(token.kind, VariantParser::TOKEN_NUMBER);
		EXPECT_EQ(token.value.get_type(), c.type);
		// 2^63 - 1 has no exact double, so for that case both sides round to 2^63 and the last
		// digits are not compared.
		EXPECT_DOUBLE_EQ(double(token.value), c.value);
		ASSERT_EQ(VariantParser::get_token(&stream, token, line, error), OK);
		EXPECT_EQ(token.kind, c.next);
	}

	// An exponent takes one sign, so in "1e+-5" the second sign begins a new number: 1.0, then -5.
	// The table compares just the kind of the second token, so its value is checked here.
	VariantParser::StreamString stream;
	stream.text = "1e+-5";
	VariantParser::TextToken token;
	String error;
	int line = 1;
	VariantParser::get_token(&stream, token, line, error);
	VariantParser::get_token(&stream, token, line, error);
	EXPECT_EQ(int64_t(token.value), -5);
}

TEST(VariantParserTokens, LongIdentifierSpillsToHeap) {
	// The 300 characters must come back whole, however the tokenizer stores them, and the space
	// must end the name so that y arrives as a token of its own.
	std::string name(300, 'x');
	VariantParser::StreamString stream;
	stream.text = String(name.c_str()) + " y";
	VariantParser::TextToken token;
	String error;
	int line = 1;
	ASSERT_EQ(VariantParser::get_token(&stream, token, line, error), OK);
	EXPECT_EQ(utf8(token.value), name);
	ASSERT_EQ(VariantParser::get_token(&stream, token, line, error), OK);
	EXPECT_EQ(String(token.value), String("y"));
}

TEST(VariantParserTokens, ColorAtEndOfInputIsEof) {
	// The six hex digits have no closing mark. When the input stops right after them the parse
	// gives ERR_FILE_EOF, and a single line feed behind them is enough to get the value.
	Parsed p = parse("#ff0000");
	EXPECT_EQ(p.err, ERR_FILE_EOF);
	p = parse("#ff0000\n");
	ASSERT_EQ(p.err, OK);
	// ff is 255 of 255 and gives 1, the two 00 pairs give 0, and without alpha digits alpha is 1.
	EXPECT_EQ(Color(p.value), Color(1, 0, 0, 1));
}

TEST(VariantParserTokens, StringEscapes) {
	EXPECT_EQ(String(parse("\"\\u0041\\q\\\"\\\\\\n\"").value), String("Aq\"\\\n"));
	// The input ends inside an escape, which counts as a string that was never closed.
	Parsed p = parse("\"abc\\");
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.error, String("Unterminated String"));
	p = parse("\"\\u00G1\"");
	EXPECT_EQ(p.error, String("Malformed hex constant in string"));
	// A plus sign cannot start a number, although it is accepted after the e of an exponent.
	p = parse("+1");
	EXPECT_EQ(p.error, String("Unexpected character."));
}

TEST(VariantParserTokens, LineCounting) {
	// Between tokens and inside strings, but not the comment's own line feed.
	Parsed p = parse("\n; note\n[ \"a\nb\",\n 1 ]");
	ASSERT_EQ(p.err, OK);
	// Three of the four line feeds count: the one before the comment, the one inside the string
	// and the one after the comma, so 1 + 3 = 4.
	EXPECT_EQ(p.line, 4);
}

TEST(VariantParserValues, Constructors) {
	EXPECT_EQ(Vector2(parse("Vector2( 1, 0.5 )").value), Vector2(1, 0.5));
	EXPECT_EQ(Rect2(parse("Rect2( 1, 2, 3, 4 )").value), Rect2(1, 2, 3, 4));
	EXPECT_EQ(Vector3(parse("Vector3(1,2,3)").value), Vector3(1, 2, 3));
	// Matrix32 is read as a Transform2D. The six numbers are taken in pairs, so elements[1] gets
	// the third and fourth.
	Transform2D m = parse("Matrix32( 1, 2, 3, 4, 5, 6 )").value;
	EXPECT_EQ(m.elements[1], Vector2(3, 4));
	EXPECT_EQ(m.elements[2], Vector2(5, 6));
	EXPECT_EQ(Plane(parse("Plane( 0, 1, 0, 2 )").value), Plane(0, 1, 0, 2));
	EXPECT_EQ(Quat(parse("Quat( 0, 0, 0, 1 )").value), Quat(0, 0, 0, 1));
	// Rect3 is read as an AABB: three numbers for the position, then three for the size.
	AABB box = parse("Rect3( 1, 2, 3, 4, 5, 6 )").value;
	EXPECT_EQ(box.size, Vector3(4, 5, 6));
	Basis b = parse("Basis( 1, 2, 3, 4, 5, 6, 7, 8, 9 )").value;
	EXPECT_EQ(b.elements[1], Vector3(4, 5, 6));
	// The first nine numbers fill the basis and the last three the origin.
	Transform t = parse("Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9 )").value;
	EXPECT_EQ(t.origin, Vector3(7, 8, 9));
	EXPECT_EQ(Color(parse("Color( 1, 0.5, 0, 1 )").value), Color(1, 0.5, 0, 1));
	EXPECT_EQ(String(NodePath(parse("NodePath(\"a/b:c\")").value)), String("a/b:c"));
	// The result is a plain integer and not a Variant of type RID, so code that reads such text
	// must not test for the RID type.
	Parsed rid = parse("RID( 7 )");
	EXPECT_EQ(rid.value.get_type(), Variant::INT);
	EXPECT_EQ(int64_t(rid.value), 7);
	// inf, nan and nil are accepted as bare words where a value may stand. As a constructor
	// argument inf is refused, as the error table below shows.
	EXPECT_TRUE(std::isinf(double(parse("inf").value)));
	EXPECT_TRUE(std::isnan(double(parse("nan").value)));
	EXPECT_EQ(parse("nil").value.get_type(), Variant::NIL);
}

TEST(VariantParserValues, PooledArrays) {
	// Numbers lose their fraction and keep the low eight bits: 257 is 256 + 1 and gives 1, -1
	// gives 255, and 2.9 gives 2.
	PoolVector<uint8_t> bytes = parse("PoolByteArray( 1, 257, -1, 2.9 )").value;
	ASSERT_EQ(bytes.size(), 4);
	EXPECT_EQ(bytes[1], 1);
	EXPECT_EQ(bytes[2], 255);
	EXPECT_EQ(bytes[3], 2);
	// 4294967297 is 2^32 + 1, so its low 32 bits give 1. -3.7 is cut towards zero to -3, and
	// 1e300, far out of range, ends at the largest int.
	PoolVector<int> ints = parse("IntArray( 4294967297, -3.7, 1e300 )").value;
	ASSERT_EQ(ints.size(), 3);
	EXPECT_EQ(ints[0], 1);
	EXPECT_EQ(ints[1], -3);
	EXPECT_EQ(ints[2], 2147483647);
	// An empty list is valid here, unlike in Vector2( ), which needs its fixed number of
	// arguments.
	Parsed empty = parse("PoolIntArray( )");
	ASSERT_EQ(empty.err, OK);
	EXPECT_EQ(PoolVector<int>(empty.value).size(), 0);
	// Numbers are grouped in pairs and an incomplete last group is dropped without an error: 1 and
	// 2 make a point, and 3 is lost.
	PoolVector<Vector2> v2 = parse("PoolVector2Array( 1, 2, 3 )").value;
	ASSERT_EQ(v2.size(), 1);
	EXPECT_EQ(v2[0], Vector2(1, 2));
	// A colour takes four numbers, so six give one colour and the last two are dropped.
	PoolVector<Color> colors = parse("ColorArray( 1, 0, 0, 1, 0, 1 )").value;
	EXPECT_EQ(colors.size(), 1);
	// A comma after the last string is accepted and adds no element.
	PoolVector<String> strings = parse("PoolStringArray( \"a\", \"b\", )").value;
	ASSERT_EQ(strings.size(), 2);
	EXPECT_EQ(strings[1], String("b"));
	EXPECT_EQ(PoolVector<real_t>(parse("FloatArray( 0.5 )").value)[0], 0.5f);
}

TEST(VariantParserValues, Containers) {
	Array a = parse("[ 1, [ ], \"x\", ]").value;
	ASSERT_EQ(a.size(), 3);
	EXPECT_EQ(Array(a[1]).size(), 0);

	// A repeated key replaces the earlier value, so the three entries leave two keys and 1 maps to
	// "b". Containers can be keys too, and a last comma is accepted.
	Parsed p = parse("{ 1: \"a\", [ 2 ]: 3, 1: \"b\", }");
	ASSERT_EQ(p.err, OK);
	Dictionary d = p.value;
	EXPECT_EQ(d.size(), 2);
	EXPECT_EQ(String(d[1]), String("b"));
	Array key;
	key.push_back(2);
	// This is another array than the one parsed, so the lookup works by content and not by
	// identity.
	EXPECT_EQ(int(d[key]), 3);
}

TEST(VariantParserValues, Errors) {
	struct Case {
		const char *text;
		Error err;
		const char *message;
	};
	// Text that ends inside an array, a dictionary or Object() gives ERR_FILE_CORRUPT, while a
	// wrong token gives ERR_PARSE_ERROR. The number list of a constructor is read before its
	// length is checked: "Vector2( )" fails on the count, but "Vector2( 1, )" fails on what
	// follows the comma.
	const Case cases[] = {
		{ ".5", ERR_PARSE_ERROR, "Expected value, got '.'." },
		{ "]", ERR_PARSE_ERROR, "Expected value, got ']'." },
		{ "True", ERR_PARSE_ERROR, "Unexpected identifier: 'True'." },
		{ "Vector2( 1, )", ERR_PARSE_ERROR, "Expected float in constructor" },
		{ "Vector2( )", ERR_PARSE_ERROR, "Expected 2 arguments for constructor" },
		{ "Transform( 1 )", ERR_PARSE_ERROR, "Expected 12 arguments for constructor" },
		{ "Vector2( inf, 1 )", ERR_PARSE_ERROR, "Expected float in constructor" },
		{ "Vector2 1", ERR_PARSE_ERROR, "Expected '(' in constructor" },
		{ "Vector2( 1 2 )", ERR_PARSE_ERROR, "Expected ',' or ')' in constructor" },
		{ "[ 1 2 ]", ERR_PARSE_ERROR, "Expected ','" },
		{ "[ 1,", ERR_FILE_CORRUPT, "Unexpected End of File while parsing array" },
		{ "[ 1, ", ERR_FILE_CORRUPT, "Unexpected End of File while parsing array" },
		{ "{ 1:", ERR_FILE_CORRUPT, "Unexpected End of File while parsing dictionary" },
		{ "{ 1: 2", ERR_FILE_CORRUPT, "Unexpected End of File while parsing dictionary" },
		{ "{ 1 2 }", ERR_PARSE_ERROR, "Expected ':'" },
		{ "{ 1: 2 3 }", ERR_PARSE_ERROR, "Expected '}' or ','" },
		{ "NodePath( 1 )", ERR_PARSE_ERROR, "Expected string as argument for NodePath()" },
		{ "RID( \"x\" )", ERR_PARSE_ERROR, "Expected number as argument" },
		{ "PoolStringArray( 1 )", ERR_PARSE_ERROR, "Expected string" },
		{ "Object( NoSuchClass, )", ERR_PARSE_ERROR, "Can't instance Object() of type: NoSuchClass" },
		{ "Object( Reference )", ERR_PARSE_ERROR, "Expected ',' after object type" },
		{ "Object( Reference, 1 )", ERR_PARSE_ERROR, "Expected property name as string" },
		{ "Object( Reference, \"a\": 1", ERR_FILE_CORRUPT, "Unexpected End of File while parsing Object()" },
		{ "Resource( 1 )", ERR_PARSE_ERROR, "Expected string as argument for Resource()." },
		{ "Resource( \"res://missing.res\" )", ERR_PARSE_ERROR, "Can't load resource at path: 'res://missing.res'." },
		{ "InputEvent( FOO )", ERR_PARSE_ERROR, "Invalid input event type." },
		{ "InputEvent( KEY, \"x\" )", ERR_PARSE_ERROR, "Expected string or integer for keycode" },
		{ "InputEvent( KEY, 1, 2 )", ERR_PARSE_ERROR, "Expected identifier with modifier flas" },
		{ "InputEvent( KEY, 1 2 )", ERR_PARSE_ERROR, "Expected ')' or modifier flags." },
		{ "InputEvent( JAXIS, 1 2 )", ERR_PARSE_ERROR, "Expected ',' after axis index" },
		{ "InputEvent( JAXIS, 1, 2 3", ERR_PARSE_ERROR, "Expected ')' for jaxis" },
		{ "InputEvent( MBUTTON, x )", ERR_PARSE_ERROR, "Expected button index" },
	};
	// Without this, the cases that go on past the type name would stop with the "Can't instance"
	// message and never reach the error they are meant to show.
	ClassDB::register_class<Reference>();
	QuietReports quiet;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Parsed p = parse(c.text);
		EXPECT_EQ(p.err, c.err);
		EXPECT_EQ(utf8(p.error), c.message);
	}
}

TEST(VariantParserValues, DeepNestingIsRefused) {
	// If each bracket cost one nested call, 100000 of them could exhaust the stack, so the parser
	// must give up at a depth limit. No bracket is closed, which means the depth error has to come
	// before the end of input is met.
	std::string deep(100000, '[');
	Parsed p = parse(deep.c_str());
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.error, String("Values are nested too deeply."));
}

TEST(VariantParserValues, ObjectConstructor) {
	ClassDB::register_class<Reference>();
	// The comma after the class name is required even when no property follows.
	Parsed p = parse("Object( Reference, )");
	ASSERT_EQ(p.err, OK) << utf8(p.error);
	Ref<Reference> ref = p.value;
	ASSERT_TRUE(ref.is_valid());
	// The two holders are the Variant in p and ref. A higher count would mean the parser kept a
	// reference that nobody releases.
	EXPECT_EQ(ref->get_reference_count(), 2);

	p = parse("InputEvent( NONE )");
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(p.value.get_type(), Variant::OBJECT);
	// NONE parses to a Variant of type OBJECT that holds a null pointer, so callers must test the
	// pointer and not just the type.
	EXPECT_EQ(static_cast<Object *>(p.value), nullptr);
}

namespace {

// The parser has already taken the name and the opening parenthesis when it calls this. The
// callback must read up to and including the closing one, since parsing resumes right behind it.
// The id token is overwritten by the second read, so only the parenthesis is checked.
Error read_ext(void *p_userdata, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str) {
	// Consumes "id )" and counts its calls.
	(*static_cast<int *>(p_userdata))++;
	VariantParser::TextToken token;
	VariantParser::get_token(p_stream, token, line, r_err_str);
	VariantParser::get_token(p_stream, token, line, r_err_str);
	if (token.kind != VariantParser::TOKEN_PAREN_CLOSE) {
		r_err_str = "bad";
		return ERR_PARSE_ERROR;
	}
	// An empty reference together with OK is a valid answer; the array still gets an element for
	// it.
	r_res = Ref<Resource>();
	return OK;
}

} // namespace

TEST(VariantParserValues, ResourceCallbacksConsumeTheConstruct) {
	int calls = 0;
	VariantParser::ResourceCallbacks callbacks;
	callbacks.userdata = &calls;
	callbacks.ext_resource_func = &read_ext;
	VariantParser::StreamString stream;
	// The 5 becomes the second element only if the callback stopped exactly after the parenthesis;
	// otherwise the array would meet a token other than the comma it expects.
	stream.text = "[ ExtResource( 3 ), 5 ]";
	Variant value;
	String error;
	int line = 1;
	ASSERT_EQ(VariantParser::parse_stream(&stream, value, error, line, &callbacks), OK) << utf8(error);
	EXPECT_EQ(calls, 1);
	Array a = value;
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(int(a[1]), 5);

	stream.text = "SubResource( 3 )";
	// The stream is used again, so its position must go back to the start of the new text. The
	// line number simply runs on.
	stream.position = 0;
	QuietReports quiet;
	// No sub-resource callback: falls back to a path, which 3 is not.
	EXPECT_EQ(VariantParser::parse_stream(&stream, value, error, line, &callbacks), ERR_PARSE_ERROR);
	EXPECT_EQ(error, String("Expected string as argument for Resource()."));
}

TEST(VariantParserStatements, TagOrAssignment) {
	struct Statement {
		String tag;
		String key;
		Variant value;
		Error err;
	};
	// Reads statements until one fails and keeps that last one as well. The list is therefore
	// never empty, and its last entry tells why the reading stopped, with ERR_FILE_EOF as the
	// normal end.
	auto read_all = [](const char *p_text, bool p_simple) {
		VariantParser::StreamString stream;
		stream.text = p_text;
		std::vector<Statement> out;
		int line = 1;
		while (true) {
			// Tag, key and value are new in each turn. A statement is either a tag or an
			// assignment, and leftovers from the turn before would make it look like both.
			VariantParser::SectionTag tag;
			Statement s;
			String error;
			s.err = VariantParser::read_tag_or_assignment(&stream, line, error, tag, s.key, s.value, nullptr, p_simple);
			s.tag = tag.name;
			out.push_back(s);
			if (s.err != OK) {
				break;
			}
		}
		return out;
	};

	// An unquoted key loses its inner spaces, so "my key" turns into "mykey", while a quoted one
	// keeps them. With simple tags all the text between the brackets is the name, trimmed at both
	// ends: "x y". The fifth entry is the end of input behind the comment.
	auto s = read_all("a = 1\n\"my key\" = \"v\"\nmy key=2\n[ x y ]\n; done\n", true);
	ASSERT_EQ(s.size(), 5u);
	EXPECT_EQ(s[0].key, String("a"));
	EXPECT_EQ(int(s[0].value), 1);
	EXPECT_EQ(s[1].key, String("my key"));
	EXPECT_EQ(s[2].key, String("mykey"));
	EXPECT_EQ(s[3].key, String(""));
	EXPECT_EQ(s[3].tag, String("x y"));
	EXPECT_EQ(s[4].err, ERR_FILE_EOF);

	EXPECT_EQ(read_all("", true)[0].err, ERR_FILE_EOF);
	EXPECT_EQ(read_all("; only a comment", true)[0].err, ERR_FILE_EOF);
	EXPECT_EQ(read_all("[unclosed", true)[0].err, ERR_PARSE_ERROR);
}

TEST(VariantParserStatements, FullTags) {
	VariantParser::StreamString stream;
	// A full tag is a name followed by key=value fields, and dots and colons belong to the name,
	// so a.b:c is one name.
	stream.text = "[node name=\"A\" parent=\".\"]\n[a.b:c]";
	VariantParser::SectionTag tag;
	String error;
	int line = 1;
	ASSERT_EQ(VariantParser::read_tag(&stream, line, error, tag), OK) << utf8(error);
	EXPECT_EQ(tag.name, String("node"));
	ASSERT_EQ(tag.fields.size(), 2);
	EXPECT_EQ(String(tag.fields["parent"]), String("."));
	ASSERT_EQ(VariantParser::read_tag(&stream, line, error, tag), OK) << utf8(error);
	EXPECT_EQ(tag.name, String("a.b:c"));
	// The same tag object is filled again, so the fields of the first tag must be gone by now.
	EXPECT_EQ(tag.fields.size(), 0);
	EXPECT_EQ(VariantParser::read_tag(&stream, line, error, tag), ERR_FILE_EOF);

	VariantParser::StreamString no_equal;
	no_equal.text = "[node name 1]";
	// A known text is put in first to show that a missing '=' returns ERR_PARSE_ERROR without
	// setting a message. Callers cannot count on finding one.
	error = "unchanged";
	EXPECT_EQ(VariantParser::read_tag(&no_equal, line, error, tag), ERR_PARSE_ERROR);
	EXPECT_EQ(error, String("unchanged"));

	// In the first text the number runs up to the end of input, in the second a space ends it.
	// Both must give the same error.
	for (const char *text : { "[node name=1", "[node name=1 " }) {
		VariantParser::StreamString open_tag;
		open_tag.text = text;
		EXPECT_EQ(VariantParser::read_tag(&open_tag, line, error, tag), ERR_FILE_CORRUPT);
		EXPECT_EQ(error, String("Unexpected End of File while parsing tag: node"));
	}
}

TEST(VariantWriter, Scalars) {
	struct Case {
		Variant value;
		const char *text;
	};
	// Numbers keep six significant digits, so 123456789.0 becomes 1.23457e+08. A whole REAL gets
	// ".0" so that it reads back as REAL; one with an exponent, like 1e+06, needs none. -0.0 loses
	// its sign, and values beyond the range of a 32-bit float are written as inf. In strings the
	// quote and the backslash are escaped, but a line feed is written as it is.
	const Case cases[] = {
		{ Variant(), "null" },
		{ true, "true" },
		{ -5, "-5" },
		{ 1.0, "1.0" },
		{ -0.0, "0.0" },
		{ 0.5, "0.5" },
		{ 3.14159265, "3.14159" },
		{ 123456789.0, "1.23457e+08" },
		{ 1000000.0, "1e+06" },
		{ 0.00001, "1e-05" },
		{ 1e300, "inf" },
		{ -1e300, "-inf" },
		{ "a\"b\\c\n", "\"a\\\"b\\\\c\n\"" },
		{ Vector2(1, 0.5), "Vector2( 1, 0.5 )" },
		{ Rect2(1, 2, 3, 4), "Rect2( 1, 2, 3, 4 )" },
		{ Transform2D(), "Transform2D( 1, 0, 0, 1, 0, 0 )" },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "Basis( 1, 2, 3, 4, 5, 6, 7, 8, 9 )" },
		{ Transform(Basis(), Vector3(7, 8, 9)), "Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9 )" },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "AABB( 1, 2, 3, 4, 5, 6 )" },
		{ Color(1, 0, 0, 1), "Color( 1, 0, 0, 1 )" },
		{ NodePath("a/b"), "NodePath(\"a/b\")" },
		{ RID(), "" },
		{ Array(), "[  ]" },
		{ Dictionary(), "{\n}" },
		{ PoolVector<int>(), "PoolIntArray(  )" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(utf8(write(c.value)), c.text);
	}

	PoolVector<String> strings;
	strings.push_back(String("a\x07\x0b"));
	EXPECT_EQ(write(strings), String("PoolStringArray( \"a\\a\\v\" )"));
	// Characters 7 and 11 are written as \a and \v, but the parser does not turn these back: it
	// keeps the letter behind the backslash. "a" plus two control characters thus comes back as
	// "aav".
	EXPECT_EQ(PoolVector<String>(parse(write(strings)).value)[0], String("aav"));
}

TEST(VariantWriter, DictionaryKeysSorted) {
	Dictionary d;
	d["s"] = 1;
	d[1.5] = 2;
	d[2] = 3;
	// Keys are ordered by type before value, whatever the order of insertion: the integer 2 comes
	// before the real 1.5, and the string comes last.
	EXPECT_EQ(write(d), String("{\n2: 3,\n1.5: 2,\n\"s\": 1\n}"));
}

TEST(VariantWriter, RoundTrip) {
	Dictionary d;
	Array a;
	a.push_back(1);
	a.push_back("two");
	a.push_back(Vector3(1, 2, 3));
	PoolVector<uint8_t> bytes;
	bytes.push_back(0);
	bytes.push_back(255);
	a.push_back(bytes);
	PoolVector<Vector3> v3;
	v3.push_back(Vector3(0.5, -1, 2));
	a.push_back(v3);
	PoolVector<Color> colors;
	colors.push_back(Color(0.25, 0.5, 0.75, 1));
	a.push_back(colors);
	d["list"] = a;
	d[Color(1, 1, 1, 1)] = Quat(0, 0, 0, 1);
	d["nested"] = Dictionary();
	d["float"] = 2.0;

	const String text = write(d);
	Parsed p = parse(text);
	ASSERT_EQ(p.err, OK) << utf8(p.error);
	// Comparing text with text covers the whole tree at once. The fractions used, such as 0.25,
	// need few digits, so nothing is lost to rounding.
	EXPECT_EQ(write(p.value), text);
	// 2.0 is written with its point; as a bare 2 it would come back as an integer.
	EXPECT_EQ(Dictionary(p.value)["float"].get_type(), Variant::REAL);
}

TEST(VariantWriter, ObjectWithStoredProperties) {
	ClassDB::register_class<Reference>();
	Ref<Reference> ref;
	ref.instance();
	const String text = write(ref);
	EXPECT_TRUE(text.begins_with("Object(Reference,"));
	// The object form ends with a line feed after its parenthesis, and the parser must accept
	// whatever stored properties stand in between.
	EXPECT_TRUE(text.ends_with(")\n"));
	Parsed p = parse(text);
	EXPECT_EQ(p.err, OK) << utf8(p.error);
}

TEST(VariantWriter, SelfContainingArrayStops) {
	Array a;
	// The array contains itself, so the writer would go down without end unless it stops by
	// itself. It must report that and still close the brackets on its way out.
	a.push_back(a);
	QuietReports quiet;
	ReportCapture capture;
	const String text = write(a);
	EXPECT_TRUE(text.ends_with(" ]"));
	EXPECT_GE(capture.count(), 1u);
	// An array that holds itself never loses its last reference, so the cycle is broken by hand to
	// let the memory go.
	a.clear();
}

namespace {

// An empty result tells the writer to use its own form, so a.res keeps its Resource( ... ) text
// while b.res gets the one returned here.
String encode_as_ext(void *p_userdata, const Ref<Resource> &p_resource) {
	(*static_cast<int *>(p_userdata))++;
	return p_resource->get_path().ends_with("b.res") ? String("ExtResource( 1 )") : String();
}

} // namespace

TEST(VariantWriter, Resources) {
	ClassDB::register_class<Resource>();
	Ref<Resource> res;
	res.instance();
	res->set_path("res://a.res");
	// With a path set, the text names the path and leaves out the contents.
	EXPECT_EQ(write(res), String("Resource( \"res://a.res\")"));

	Ref<Resource> other;
	other.instance();
	other->set_path("res://b.res");
	int calls = 0;
	Array both;
	both.push_back(res);
	both.push_back(other);
	String out;
	variant_text_write_to_string(both, out, &encode_as_ext, &calls);
	EXPECT_EQ(out, String("[ Resource( \"res://a.res\"), ExtResource( 1 ) ]"));
	EXPECT_EQ(calls, 2);

	// No path, or a sub-resource path: the object form.
	Ref<Resource> local;
	local.instance();
	EXPECT_TRUE(write(local).begins_with("Object(Resource,"));
	res->set_path("");
	other->set_path("");
}

TEST(VariantParserValues, InputEvents) {
	ClassDB::register_class<Resource>();
	ClassDB::register_virtual_class<InputEvent>();
	ClassDB::register_virtual_class<InputEventWithModifiers>();
	ClassDB::register_class<InputEventKey>();
	ClassDB::register_virtual_class<InputEventMouse>();
	ClassDB::register_class<InputEventMouseButton>();
	ClassDB::register_class<InputEventJoypadButton>();
	ClassDB::register_class<InputEventJoypadMotion>();

	// Key names and modifier letters are matched without regard to case, and the order of the
	// letters is free: CS and sc both set control and shift.
	for (const char *text : { "InputEvent( KEY, escape, CS )", "InputEvent( KEY, ESCAPE, sc )" }) {
		SCOPED_TRACE(text);
		Parsed p = parse(text);
		ASSERT_EQ(p.err, OK) << utf8(p.error);
		Ref<InputEventKey> key = p.value;
		ASSERT_TRUE(key.is_valid());
		EXPECT_EQ(key->get_scancode(), uint32_t(KEY_ESCAPE));
		EXPECT_TRUE(key->get_control());
		EXPECT_TRUE(key->get_shift());
		EXPECT_FALSE(key->get_alt());
	}
	// A number is used as the scancode itself, without a lookup by name.
	Ref<InputEventKey> numeric = parse("InputEvent( KEY, 65 )").value;
	ASSERT_TRUE(numeric.is_valid());
	EXPECT_EQ(numeric->get_scancode(), 65u);
	// An unknown key name is not an error. The event is still created, with scancode 0.
	Ref<InputEventKey> unknown = parse("InputEvent( KEY, nosuchkey )").value;
	ASSERT_TRUE(unknown.is_valid());
	EXPECT_EQ(unknown->get_scancode(), 0u);

	Ref<InputEventMouseButton> mouse = parse("InputEvent( MBUTTON, 2 )").value;
	ASSERT_TRUE(mouse.is_valid());
	EXPECT_EQ(mouse->get_button_index(), 2);
	Ref<InputEventJoypadMotion> axis = parse("InputEvent( JAXIS, 1, -1 )").value;
	ASSERT_TRUE(axis.is_valid());
	EXPECT_EQ(axis->get_axis(), 1);
	EXPECT_EQ(axis->get_axis_value(), -1.0f);
}
