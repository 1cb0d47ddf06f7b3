#pragma once

// A pull parser over a whole XML document held in memory: each read steps
// over one node (element, closing tag, text, comment, CDATA or declaration)
// and leaves its type, name or text, offset and attributes for the getters.
// It does not validate and replaces only the five predefined entities.
//
//     Ref<XMLParser> xml;
//     xml.instance();
//     xml->open_buffer(bytes);
//     while (xml->read() == OK) {
//         if (xml->get_node_type() == XMLParser::NODE_ELEMENT) { ... }
//     }

#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

class XMLParser : public Reference {
	OVCLASS(XMLParser, Reference);

public:
	enum NodeType {
		NODE_NONE,
		NODE_ELEMENT,
		NODE_ELEMENT_END,
		NODE_TEXT,
		NODE_COMMENT,
		NODE_CDATA,
		NODE_UNKNOWN
	};

	struct NodeAttribute {
		String name;
		String value;
	};

private:
	// The document followed by one 0 byte.
	char *data = nullptr;
	// Read position inside data.
	char *cursor = nullptr;
	uint64_t length = 0;
	Vector<String> entity_table;
	String current_name;
	bool current_empty = false;
	NodeType node_type = NODE_NONE;
	uint64_t current_offset = 0;
	Vector<NodeAttribute> attributes;

	String _replace_entities(const String &p_text) const;
	void _parse_markup();
	void _parse_element(char *p_start);
	Error _set_data(const uint8_t *p_bytes, uint64_t p_length);

public:
	static void register_bindings();

	Error read();
	NodeType get_node_type();
	String get_node_name() const;
	String get_node_data() const;
	uint64_t get_node_offset() const;
	int get_attribute_count() const;
	String get_attribute_name(int p_idx) const;
	String get_attribute_value(int p_idx) const;
	bool has_attribute(const String &p_name) const;
	// The value of the first attribute of that name.
	String get_named_attribute_value(const String &p_name) const;
	// The same, without a report when there is none.
	String get_named_attribute_value_safe(const String &p_name) const;
	bool is_empty() const;
	int get_current_line() const;

	// Steps to the closing tag of the current element.
	void skip_section();
	// Reads the node at the byte offset.
	Error seek(uint64_t p_pos);

	Error open(const String &p_path);
	Error open_buffer(const Vector<uint8_t> &p_buffer);

	XMLParser();
	~XMLParser();
};
