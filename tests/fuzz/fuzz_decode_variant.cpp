// Feeds arbitrary bytes to the value decoder. Whatever it accepts must encode
// again (objects by id) to bytes that decode with exactly their length.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/marshalls.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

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
	if (p_size > (1 << 20)) {
		return 0;
	}
	Variant value;
	int used = 0;
	if (decode_variant(value, p_data, int(p_size), &used, true) != OK) {
		return 0;
	}
	if (used < 4 || used > int(p_size) + 3) {
		abort();
	}
	int len = 0;
	if (encode_variant(value, nullptr, len, false) != OK) {
		return 0;
	}
	std::vector<uint8_t> bytes(static_cast<size_t>(len));
	int written = 0;
	if (encode_variant(value, bytes.data(), written, false) != OK || written != len) {
		abort();
	}
	Variant again;
	int used_again = 0;
	if (decode_variant(again, bytes.data(), len, &used_again, true) != OK || used_again != len) {
		abort();
	}
	return 0;
}
