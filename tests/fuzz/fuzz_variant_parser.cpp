// Feeds arbitrary bytes to the value text parser as a UTF-8 file stream, as
// statements and as one value. Whatever value it accepts must write to text that parses
// again and writes back to the same text.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/file_access_memory.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "core/variant_parser.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Handles and objects have no text that reads back; control characters 7
// and 11 in node paths and string arrays read back as letters.
bool has_unreadable(const Variant &p_value, int p_depth = 0) {
	if (p_depth > 600) {
		return true;
	}
	switch (p_value.get_type()) {
		case Variant::_RID:
		case Variant::OBJECT:
			return true;
		case Variant::NODE_PATH:
		case Variant::POOL_STRING_ARRAY: {
			String text;
			variant_text_write_to_string(p_value, text);
			return text.find("\\a") != -1 || text.find("\\v") != -1;
		}
		case Variant::ARRAY: {
			Array a = p_value;
			for (int i = 0; i < a.size(); i++) {
				if (has_unreadable(a[i], p_depth + 1)) {
					return true;
				}
			}
			return false;
		}
		case Variant::DICTIONARY: {
			Dictionary d = p_value;
			Array keys = d.keys();
			for (int i = 0; i < keys.size(); i++) {
				if (has_unreadable(keys[i], p_depth + 1) || has_unreadable(d[keys[i]], p_depth + 1)) {
					return true;
				}
			}
			return false;
		}
		default:
			return false;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static OS *os = [] {
		line_printing_enabled = false;
		error_printing_enabled = false;
		OS *created = new OS;
		MemoryPool::setup();
		StringName::setup();
		CoreStringNames::create();
		return created;
	}();
	(void)os;
	if (p_size > (1 << 16)) {
		return 0;
	}
	std::vector<uint8_t> bytes(p_data, p_data + p_size);

	{
		FileAccessMemory file;
		file.open_buffer(bytes.data(), int(bytes.size()));
		VariantParser::StreamFile stream;
		stream.file = &file;
		int line = 1;
		String error;
		VariantParser::SectionTag tag;
		String key;
		Variant value;
		for (int i = 0; i < 64; i++) {
			if (VariantParser::read_tag_or_assignment(&stream, line, error, tag, key, value, nullptr, i & 1) != OK) {
				break;
			}
		}
	}

	FileAccessMemory file;
	file.open_buffer(bytes.data(), int(bytes.size()));
	VariantParser::StreamFile stream;
	stream.file = &file;
	int line = 1;
	String error;
	Variant value;
	if (VariantParser::parse_stream(&stream, value, error, line) != OK) {
		return 0;
	}
	if (has_unreadable(value)) {
		return 0;
	}
	String text;
	variant_text_write_to_string(value, text);
	// Infinities and NaNs inside constructors, and negative ones as whole
	// values, are written but not read back.
	if (text.find("inf") != -1 || text.find("nan") != -1) {
		return 0;
	}

	VariantParser::StreamString again;
	again.text = text;
	Variant reread;
	line = 1;
	if (VariantParser::parse_stream(&again, reread, error, line) != OK) {
		abort();
	}
	String text_again;
	variant_text_write_to_string(reread, text_again);
	if (text_again != text) {
		abort();
	}
	return 0;
}
