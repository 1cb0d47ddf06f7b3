// Feeds arbitrary bytes to the binary resource reader as a whole file and
// polls it to the end. Whatever it makes of them, it must neither crash nor
// read outside its buffers, and a failed load must hand out no resource.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// The class records live for the whole run; set up before the first input
// so they are not taken for a leak of it.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	line_printing_enabled = false;
	error_printing_enabled = false;
	new OS;
	MemoryPool::setup();
	StringName::setup();
	CoreStringNames::create();
	ClassDB::register_class<Resource>();
	Resource::register_base_extension();
	atexit([] { ClassDB::cleanup(); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > (1 << 20)) {
		return 0;
	}

	std::vector<uint8_t> bytes(p_data, p_data + p_size);
	FileAccessMemory *file = memnew(FileAccessMemory);
	if (file->open_buffer(bytes.data(), int(bytes.size())) != OK) {
		memdelete(file);
		return 0;
	}

	Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
	loader->assign_local_path("res://fuzz.res");
	loader->open(file);
	// Every step reads one resource; a file cannot hold more steps than it
	// has bytes, so the loop ends.
	Error err = OK;
	for (size_t steps = 0; err == OK && steps <= p_size; steps++) {
		err = loader->poll();
	}
	if (err == OK || (err != ERR_FILE_EOF && loader->get_resource().is_valid())) {
		abort();
	}
	return 0;
}
