/*
 * Builds a pack in two phases. pck_start() writes the fixed header and add_file() only records
 * paths and sizes; flush() then writes the entry table with zero offsets, copies each source
 * behind it and goes back to fill in where its data begins. The methods share the open file and
 * the queue, so pck_start() must come first.
 */
#include "core/io/pck_packer.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/io/file_access_pack.h"
#include "core/method_bind_ext.inc"
#include "core/os/file_access.h"

#include <cstdio>

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/io/pck_packer", __LINE__, m_text)

namespace {

const int COPY_BUFFER_SIZE = 65536;

void pad(FileAccess *p_file, int p_bytes) {
	for (int i = 0; i < p_bytes; i++) {
		p_file->store_8(0);
	}
}

// With alignment 16, offset 100 leaves a rest of 4 and becomes 112, while 96 stays as it is. An
// alignment of 0 or less turns alignment off.
uint64_t align_up(uint64_t p_offset, int p_alignment) {
	if (p_alignment <= 0) {
		return p_offset;
	}
	const uint64_t a = uint64_t(p_alignment);
	const uint64_t rest = p_offset % a;
	return rest ? p_offset + (a - rest) : p_offset;
}

} // namespace

void PCKPacker::register_bindings() {
	ClassDB::bind_native_method("pck_start", &PCKPacker::pck_start, 0);
	ClassDB::bind_native_method("add_file", &PCKPacker::add_file);
	ClassDB::bind_native_method("flush", &PCKPacker::flush, false);
}

Error PCKPacker::pck_start(const String &p_file, int p_alignment) {
	if (file != nullptr) {
		memdelete(file);
	}

	file = FileAccess::open(p_file, FileAccess::WRITE);
	ERR_FAIL_COND_V(!file, ERR_CANT_CREATE);

	alignment = p_alignment;

	file->store_32(PACK_HEADER_MAGIC);
	file->store_32(PACK_FORMAT_VERSION);
	file->store_32(3);
	file->store_32(3);
	file->store_32(0);
	for (int i = 0; i < 16; i++) {
		file->store_32(0);
	}

	// The queue is emptied only once the new file is open, so entries of an earlier pack do not
	// get into this one.
	files.clear();
	return OK;
}

Error PCKPacker::add_file(const String &p_file, const String &p_src) {
	FileAccess *f = FileAccess::open(p_src, FileAccess::READ);
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}
	// The size is fixed here, and flush() writes it to the table before it reads the source again.
	const uint64_t len = f->get_len();
	f->close();
	memdelete(f);
	// Sizes are stored from 32-bit counts.
	ERR_FAIL_COND_V(len >= uint64_t(INT32_MAX), ERR_INVALID_PARAMETER);

	PackerEntry pf;
	pf.path = p_file;
	pf.src_path = p_src;
	pf.size = int(len);
	files.push_back(pf);
	return OK;
}

Error PCKPacker::flush(bool p_verbose) {
	ERR_FAIL_COND_V(!file, ERR_INVALID_PARAMETER);

	file->store_32(uint32_t(files.size()));

	for (int i = 0; i < files.size(); i++) {
		file->store_pascal_string(files[i].path);
		// Remembers where this entry's offset field lies, as the data position is not known until
		// the table is complete.
		files.write[i].offset_offset = file->get_position();
		file->store_64(0);
		file->store_64(uint64_t(int64_t(files[i].size)));
		for (int j = 0; j < 4; j++) {
			file->store_32(0);
		}
	}

	uint64_t ofs = file->get_position();
	ofs = align_up(ofs, alignment);
	pad(file, int(int64_t(ofs) - int64_t(file->get_position())));

	Vector<uint8_t> buffer;
	buffer.resize(COPY_BUFFER_SIZE);
	ERR_FAIL_COND_V(buffer.size() != COPY_BUFFER_SIZE, ERR_OUT_OF_MEMORY);
	uint8_t *buf = buffer.ptrw();

	Error result = OK;
	const int count = files.size();
	for (int i = 0; i < count; i++) {
		FileAccess *src = FileAccess::open(files[i].src_path, FileAccess::READ);
		int to_write = files[i].size;
		if (!src) {
			ERR_PRINT(("Cannot open pack source: " + files[i].src_path).encode_utf8().char_ptr());
			result = ERR_FILE_CANT_OPEN;
			// An unreadable source keeps its entry. Nothing is copied, and the padding below fills
			// its place.
			to_write = 0;
		}
		while (to_write > 0) {
			const int want = to_write < COPY_BUFFER_SIZE ? to_write : COPY_BUFFER_SIZE;
			const int got = src->get_buffer(buf, want);
			if (got <= 0) {
				// The source shrank since it was queued: its entry stops here.
				ERR_PRINT(("Pack source ended early: " + files[i].src_path).encode_utf8().char_ptr());
				result = ERR_FILE_CORRUPT;
				break;
			}
			file->store_buffer(buf, got);
			to_write -= got;
		}

		const uint64_t pos = file->get_position();
		// Goes back to the entry's offset field and returns, so that copying continues at the end
		// of the data.
		file->seek(files[i].offset_offset);
		file->store_64(ofs);
		file->seek(pos);

		// The next start is counted from the recorded size, not from the bytes copied. The padding
		// thus covers both alignment and a missing rest: 30 of 50 bytes copied at offset 112 with
		// alignment 16 end at 142, the next start is 176, and 34 zeros follow.
		ofs = align_up(ofs + uint64_t(int64_t(files[i].size)), alignment);
		pad(file, int(int64_t(ofs) - int64_t(pos)));

		if (src) {
			src->close();
			memdelete(src);
		}

		if (p_verbose && (i + 1) % 100 == 0) {
			printf("%i/%i (%.2f)\r", i + 1, count, double(float(i + 1) / float(count) * 100.0f));
			fflush(stdout);
		}
	}

	if (p_verbose) {
		printf("\n");
	}

	file->close();
	return result;
}

PCKPacker::~PCKPacker() {
	if (file != nullptr) {
		memdelete(file);
	}
	file = nullptr;
}
