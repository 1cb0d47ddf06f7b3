/*
 * Checks an XML pull parser by feeding it small documents and comparing the nodes, attributes and
 * error reports that come back. Text goes through a byte-vector helper into a fresh parser, and
 * one table test flattens the node stream into a string so that a whole parse is a single
 * comparison. The parser is a cursor: a getter describes the node reached by the last read, seek
 * or skip, so the order of calls in a test is part of what it checks. Several expectations pin
 * what the parser does with malformed input, so a change in its scanning shows up here.
 */
#include "core/io/xml_parser.h"

#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The terminating zero is left out, so the parser has to find the end of the document from the
// vector's size.
Vector<uint8_t> bytes_of(const char *p_text) {
	Vector<uint8_t> v;
	const size_t len = strlen(p_text);
	v.resize(int(len));
	memcpy(v.ptrw(), p_text, len);
	return v;
}

// The open is checked with EXPECT, which doesn't stop the test, so the parser is returned even
// when opening failed.
Ref<XMLParser> parser_for(const char *p_text) {
	Ref<XMLParser> xml;
	xml.instance();
	EXPECT_EQ(xml->open_buffer(bytes_of(p_text)), OK);
	return xml;
}

// The std::string copies the characters before the temporary that holds the encoded bytes is
// destroyed at the end of the statement.
std::string utf8(const String &p_text) {
	return p_text.encode_utf8().char_ptr();
}

// One letter per node: E element, / end, T text, C comment, D CDATA, U
// unknown, with the name or text in brackets.
std::string trace(Ref<XMLParser> p_xml) {
	std::string out;
	QuietReports quiet;
	// The loop ends at the first result other than OK, so the trace does not show which error
	// ended the parse.
	while (p_xml->read() == OK) {
		switch (p_xml->get_node_type()) {
			case XMLParser::NODE_ELEMENT:
				// The slash marks a self-closing element, which gets no end node: <br/> yields
				// E(br/) with no /(br) after it.
				out += "E(" + utf8(p_xml->get_node_name()) + (p_xml->is_empty() ? "/" : "") + ")";
				break;
			case XMLParser::NODE_ELEMENT_END:
				out += "/(" + utf8(p_xml->get_node_name()) + ")";
				break;
			case XMLParser::NODE_TEXT:
				out += "T(" + utf8(p_xml->get_node_data()) + ")";
				break;
			case XMLParser::NODE_COMMENT:
				out += "C(" + utf8(p_xml->get_node_name()) + ")";
				break;
			case XMLParser::NODE_CDATA:
				out += "D(" + utf8(p_xml->get_node_name()) + ")";
				break;
			case XMLParser::NODE_UNKNOWN:
				out += "U(" + utf8(p_xml->get_node_name()) + ")";
				break;
			default:
				out += "?";
		}
	}
	return out;
}

} // namespace

TEST(XMLParser, NodeSequences) {
	struct Case {
		const char *text;
		const char *nodes;
	};
	// Whitespace runs differ by length: a single newline between tags gives no node, while a
	// newline and two spaces give a text node. Input cut off in the middle still produces a node,
	// as in the last rows, and two trailing newlines repeat the end node. Entities are replaced in
	// one pass, so &amp;amp; becomes &amp; and is not reduced again, and the numeric &#65; stays
	// as written.
	const Case cases[] = {
		{ "<a id=\"1\">hi</a>", "E(a)T(hi)/(a)" },
		{ "<a id=\"1\">hi</a>\n", "E(a)T(hi)/(a)" },
		{ "<a id=\"1\">hi</a>\n\n", "E(a)T(hi)/(a)/(a)" },
		{ "<a><br/></a>", "E(a)E(br/)/(a)" },
		{ "<a>\n<b x='1' /></a>", "E(a)E(b/)/(a)" },
		{ "<a>\n  <b/></a>", "E(a)T(\n  )E(b/)/(a)" },
		{ "<?xml version=\"1.0\"?><r/>", "U(?xml version=\"1.0\"?)E(r/)" },
		{ "<r><!-- note --></r>", "E(r)C( note )/(r)" },
		{ "<r><![CDATA[a<b]]></r>", "E(r)D(a<b)/(r)" },
		{ "<r><!DOCTYPE x <!ELEMENT y>></r>", "E(r)C(CTYPE x <!ELEMENT )/(r)" },
		{ "<r>&lt;&gt;&amp;&amp;amp;&#65;</r>", "E(r)T(<>&&amp;&#65;)/(r)" },
		{ "<r>tail", "E(r)E(r)" },
		{ "<r attr=\"unterminated", "E()" },
		{ "</r >", "/(r )" },
		{ "<!-- cut", "C( c)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(trace(parser_for(c.text)), c.nodes);
	}
}

TEST(XMLParser, Attributes) {
	Ref<XMLParser> xml = parser_for("<e a='say \"hi\"' b=\"it's\" c  =  'x&amp;y' d x=\"late\"/>");
	ASSERT_EQ(xml->read(), OK);
	// Five names are written but four attributes result, because d takes the quoted text that
	// follows x and x is swallowed with it.
	ASSERT_EQ(xml->get_attribute_count(), 4);
	// A value ends at the same kind of quote that opened it, so the other kind can appear inside.
	EXPECT_EQ(utf8(xml->get_attribute_value(0)), "say \"hi\"");
	EXPECT_EQ(utf8(xml->get_attribute_value(1)), "it's");
	// Spaces around the equals sign are accepted, and entities are replaced in attribute values
	// too.
	EXPECT_EQ(utf8(xml->get_named_attribute_value("c")), "x&y");
	// An attribute without quotes takes the next quoted text.
	EXPECT_EQ(utf8(xml->get_attribute_name(3)), "d");
	EXPECT_EQ(utf8(xml->get_attribute_value(3)), "late");
	EXPECT_TRUE(xml->is_empty());
	EXPECT_TRUE(xml->has_attribute("a"));
	EXPECT_FALSE(xml->has_attribute("A"));
	EXPECT_EQ(xml->get_named_attribute_value_safe("zz"), String());

	QuietReports quiet;
	ReportCapture capture;
	// Unlike the safe lookup above, this one must leave a report when the name is missing; both
	// return an empty string.
	EXPECT_EQ(xml->get_named_attribute_value("zz"), String());
	EXPECT_EQ(capture.last().error, "Condition \"idx < 0\" is true. Returned: \"\"");
	// The valid indices are 0 to 3, so 4 is the first one past the end.
	EXPECT_EQ(xml->get_attribute_name(4), String());
	EXPECT_EQ(capture.last().error, "Index p_idx = 4 is out of bounds (attributes.size() = 4).");
	EXPECT_EQ(capture.last().file, "core/io/xml_parser");
	// The current node is still the element, and text data can be asked of text nodes only.
	EXPECT_EQ(xml->get_node_data(), String());
	EXPECT_EQ(capture.last().error, "Condition \"node_type != NODE_TEXT\" is true. Returned: \"\"");
}

TEST(XMLParser, EntityReplacement) {
	struct Case {
		const char *text;
		const char *result;
	};
	// Replacement needs the exact lower-case name and the semicolon: &lt and &LT; stay as they
	// are, and so does a bare ampersand.
	const Case cases[] = {
		{ "x &lt; y &amp;&amp; z", "x < y && z" },
		{ "&lt;tag&gt;", "<tag>" },
		{ "a&lt;b", "a<b" },
		{ "&lt;a", "<a" },
		{ "it&apos;s", "it's" },
		{ "a&b&lt;c", "a&b<c" },
		{ "AT&T", "AT&T" },
		{ "&", "&" },
		{ "&lt", "&lt" },
		{ "&LT;", "&LT;" },
		{ "&quot;q&quot;", "\"q\"" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::string doc = std::string("<r>") + c.text + "</r>";
		Ref<XMLParser> xml = parser_for(doc.c_str());
		// This read lands on <r>; the next one reaches the text under test.
		xml->read();
		ASSERT_EQ(xml->read(), OK);
		EXPECT_EQ(utf8(xml->get_node_data()), c.result);
	}
}

TEST(XMLParser, SeekAndSkip) {
	Ref<XMLParser> xml = parser_for("<root><a><b/><c>t</c></a><d/></root>");
	ASSERT_EQ(xml->read(), OK);
	ASSERT_EQ(xml->read(), OK);
	EXPECT_EQ(xml->get_node_name(), String("a"));
	// <root> takes bytes 0 to 5, so the node <a> starts at byte 6.
	const uint64_t offset = xml->get_node_offset();
	EXPECT_EQ(offset, 6u);
	// Skipping from a start tag passes the nested b and c and stops on the matching end tag, so
	// the next read gives the sibling d.
	xml->skip_section();
	EXPECT_EQ(xml->get_node_type(), XMLParser::NODE_ELEMENT_END);
	EXPECT_EQ(xml->get_node_name(), String("a"));
	ASSERT_EQ(xml->read(), OK);
	EXPECT_EQ(xml->get_node_name(), String("d"));
	// A self-closing element has no section to pass, so the cursor stays on d.
	xml->skip_section();
	EXPECT_EQ(xml->get_node_name(), String("d"));

	// Seeking also reads the node at that offset; no read call is needed before asking its name.
	ASSERT_EQ(xml->seek(offset), OK);
	EXPECT_EQ(xml->get_node_name(), String("a"));

	QuietReports quiet;
	ReportCapture capture;
	// The document is 36 bytes long, so 37 lies past its end.
	EXPECT_EQ(xml->seek(37), ERR_FILE_EOF);
	EXPECT_EQ(capture.last().error, "Condition \"p_pos >= length\" is true. Returned: ERR_FILE_EOF");
	// A parser that was never given a document answers with end of file for both read and seek.
	Ref<XMLParser> fresh;
	fresh.instance();
	EXPECT_EQ(fresh->read(), ERR_FILE_EOF);
	EXPECT_EQ(fresh->seek(0), ERR_FILE_EOF);
	EXPECT_EQ(capture.last().error, "Condition \"!data\" is true. Returned: ERR_FILE_EOF");
	EXPECT_EQ(fresh->get_current_line(), 0);
	EXPECT_EQ(fresh->open_buffer(Vector<uint8_t>()), ERR_INVALID_DATA);
}

TEST(XMLParser, OpenFiles) {
	TestUnixOS os;
	FILE *f = fopen(os.path("doc.xml").c_str(), "wb");
	ASSERT_NE(f, nullptr);
	// The escapes are the UTF-8 bytes of the accented letter, which must come back as one
	// character on each side of the t.
	fputs("<r>\xc3\xa9t\xc3\xa9</r>", f);
	fclose(f);
	// Opening for writing and closing at once leaves a file of zero bytes.
	f = fopen(os.path("empty.xml").c_str(), "wb");
	fclose(f);

	Ref<XMLParser> xml;
	xml.instance();
	ASSERT_EQ(xml->open("user://doc.xml"), OK);
	ASSERT_EQ(xml->read(), OK);
	QuietReports quiet;
	// A failed open keeps the loaded document.
	EXPECT_NE(xml->open("user://missing.xml"), OK);
	ASSERT_EQ(xml->read(), OK);
	EXPECT_EQ(xml->get_node_data(), String(L"\u00e9t\u00e9"));
	EXPECT_EQ(xml->open("user://empty.xml"), ERR_FILE_CORRUPT);
	// The last node stays readable after opening the empty file, but the old document is gone: its
	// </r> was still unread, yet the next read reports end of file.
	EXPECT_EQ(xml->get_node_type(), XMLParser::NODE_TEXT);
	EXPECT_EQ(xml->read(), ERR_FILE_EOF);
}
