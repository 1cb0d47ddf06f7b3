#pragma once

// Writes a stand-alone pack from files on disk: pck_start writes the header,
// add_file queues sources under their paths inside the pack, flush writes
// the entry table and copies the data, optionally aligned.
//
//     Ref<PCKPacker> packer;
//     packer.instance();
//     packer->pck_start("user://data.pck");
//     packer->add_file("res://level.txt", "user://level.txt");
//     packer->flush();

#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccess;

class PCKPacker : public Reference {
	OVCLASS(PCKPacker, Reference);

	FileAccess *file = nullptr;
	int alignment = 0;

	struct PackerEntry {
		String path;
		String src_path;
		int size = 0;
		uint64_t offset_offset = 0;
	};
	Vector<PackerEntry> files;

public:
	static void register_bindings();

	Error pck_start(const String &p_file, int p_alignment = 0);
	Error add_file(const String &p_file, const String &p_src);
	Error flush(bool p_verbose = false);

	PCKPacker() {}
	~PCKPacker();
};
