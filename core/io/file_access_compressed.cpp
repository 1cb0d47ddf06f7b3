/*
 * Presents block-compressed data as a seekable byte stream over another file, which it owns. For
 * reading, the header and size table are checked first, then content_buffer holds one decompressed
 * block at a time and is refilled as the position crosses a block boundary. For writing, bytes
 * collect in that same buffer, and close sends the header, table and blocks to the base. A written
 * file needs configure before close, since it sets the block size used to cut the content. The
 * writing flag tells which set of positions is in use.
 */
#include "core/io/file_access_compressed.h"

#include "core/error_macros.h"

#include <cstring>

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/io/file_access_compressed", __LINE__, m_text)

namespace {

// Blocks larger than this are not written by any writer of the format; the
// bound keeps a damaged header from asking for huge buffers.
constexpr uint32_t MAX_BLOCK_SIZE = 1 << 24;

} // namespace

void FileAccessCompressed::configure(const String &p_magic, Compression::Mode p_mode) {
	// Four ASCII characters: cut when longer, padded with spaces.
	String m;
	for (int i = 0; i < 4; i++) {
		CharType c = i < p_magic.length() ? p_magic[i] : ' ';
		// Only ASCII is kept so that the UTF-8 form is four bytes, which the comparison in _open
		// and the four-byte stores in close count on.
		if (c < 0 || c > 127) {
			c = '?';
		}
		m += c;
	}
	magic = m;
	mode = p_mode;
	block_size = 4096;
}

// The base must already stand at the start of this block. Blocks lie back to back, so reading one
// leaves the base at the next, and only a jump needs a seek.
void FileAccessCompressed::load_block(int p_index) {
	const ReadBlock &block = block_table[p_index];
	if (block.csize > 0) {
		f->get_buffer(compressed_block.ptrw(), block.csize);
	}
	// A lone block is shorter than block_size, so the total bounds it: a total of 100 with blocks
	// of 4096 gives a capacity of 100.
	const int capacity = block_count == 1 ? (int)read_total : (int)block_size;
	Compression::decompress(content_buffer.ptrw(), MIN(capacity, content_buffer.size()), compressed_block.ptr(), block.csize, mode);
	// The last block holds the remainder: 10000 bytes in blocks of 4096 give lengths of 4096, 4096
	// and 1808.
	block_length = p_index == block_count - 1 ? (int)(read_total % block_size) : (int)block_size;
}

void FileAccessCompressed::advance_block() {
	if (block_index + 1 < block_count) {
		block_index++;
		load_block(block_index);
		block_position = 0;
		// A total that is a multiple of the block size ends in an empty block, so 4096 bytes in
		// blocks of 4096 make two. Arriving there must count as the end, or the next read would
		// return a byte outside the content.
		if (block_length == 0) {
			end_reached = true;
		}
	} else {
		end_reached = true;
	}
}

Error FileAccessCompressed::open_after_magic(FileAccess *p_base) {
	ERR_FAIL_COND_V(!p_base, ERR_INVALID_PARAMETER);
	// f is set early because load_block reads through it. Each failure below sets it back to null,
	// so the caller keeps the base.
	f = p_base;
	// An unknown mode word is a damaged file, not a mode to decode with.
	const uint32_t mode_word = f->get_32();
	if (mode_word > Compression::MODE_GZIP) {
		f = nullptr;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	mode = (Compression::Mode)mode_word;
	block_size = f->get_32();
	if (block_size == 0 || block_size > MAX_BLOCK_SIZE) {
		f = nullptr;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	read_total = f->get_32();

	// The size table and the blocks must lie inside the base file.
	const uint64_t count = (uint64_t)read_total / block_size + 1;
	const uint64_t base_len = f->get_len();
	const uint64_t table_start = f->get_position();
	if (count > (uint64_t)INT32_MAX / 4 || table_start + count * 4 > base_len) {
		f = nullptr;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	block_table.clear();
	uint64_t offset = table_start + count * 4;
	int max_block = 0;
	for (uint64_t i = 0; i < count; i++) {
		const uint32_t csize = f->get_32();
		// Offsets are kept as int, so a block ending past INT32_MAX is refused. The -1 that close
		// stores for a block it could not compress reads back as 0xFFFFFFFF and is refused here
		// too.
		if (csize > (uint32_t)INT32_MAX || offset + csize > base_len || offset + csize > (uint64_t)INT32_MAX) {
			block_table.clear();
			f = nullptr;
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		block_table.push_back({ (int)csize, (int)offset });
		offset += csize;
		max_block = MAX(max_block, (int)csize);
	}

	if (compressed_block.resize(max_block) != OK || content_buffer.resize(block_size) != OK) {
		block_table.clear();
		f = nullptr;
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	read_bytes = content_buffer.ptrw();

	end_reached = false;
	eof_flag = false;
	block_count = (int)count;
	block_index = 0;
	// The table has just been read to its end, so the base already stands at block 0.
	load_block(0);
	block_position = 0;
	if (read_total == 0) {
		end_reached = true;
	}
	return OK;
}

uint32_t FileAccessCompressed::_get_unix_permissions(const String &p_path) {
	return f ? f->_get_unix_permissions(p_path) : 0;
}

Error FileAccessCompressed::_set_unix_permissions(const String &p_path, uint32_t p_permissions) {
	return f ? f->_set_unix_permissions(p_path, p_permissions) : FAILED;
}

Error FileAccessCompressed::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags == READ_WRITE, ERR_UNAVAILABLE);

	if (f) {
		close();
	}

	Error err;
	f = FileAccess::open(p_path, p_mode_flags, &err);
	if (err != OK) {
		f = nullptr;
		return err;
	}

	if (p_mode_flags & WRITE) {
		content_buffer.clear();
		writing = true;
		write_position = 0;
		write_capacity = 256;
		content_buffer.resize(256);
		write_max = 0;
		write_bytes = content_buffer.ptrw();
		return OK;
	}

	// open_after_magic leaves the base to the caller when it fails.
	FileAccess *base = f;
	char rmagic[5] = {};
	base->get_buffer((uint8_t *)rmagic, 4);
	const NarrowString expected = magic.encode_utf8();
	// A wrong magic and a damaged header both end as ERR_FILE_UNRECOGNIZED. The local pointer is
	// used for the deletion because open_after_magic may have cleared f.
	if (memcmp(rmagic, expected.char_ptr(), 4) != 0 || open_after_magic(base) != OK) {
		memdelete(base);
		f = nullptr;
		return ERR_FILE_UNRECOGNIZED;
	}
	return OK;
}

uint64_t FileAccessCompressed::_get_modified_time(const String &p_path) {
	return f ? FileAccess::get_modified_time(p_path) : 0;
}

void FileAccessCompressed::close() {
	if (!f) {
		return;
	}

	if (writing) {
		const NarrowString magic_bytes = magic.encode_utf8();
		f->store_buffer((const uint8_t *)magic_bytes.char_ptr(), 4);
		f->store_32(mode);
		f->store_32(block_size);
		f->store_32(write_max);

		// Without a block size no blocks can be cut: the header says so and
		// readers refuse the file.
		if (block_size > 0) {
			const uint32_t count = write_max / block_size + 1;
			// Zeros hold the table's place until the compressed sizes are known.
			for (uint32_t i = 0; i < count; i++) {
				f->store_32(0);
			}

			Vector<int> sizes;
			Vector<uint8_t> cblock;
			for (uint32_t i = 0; i < count; i++) {
				const uint32_t bl = i == count - 1 ? write_max % block_size : block_size;
				const uint8_t *bp = &write_bytes[i * block_size];
				const int bound = Compression::get_max_compressed_buffer_size(bl, mode);
				int size = -1;
				if (bound > 0 && cblock.resize(bound) == OK) {
					size = Compression::compress(cblock.ptrw(), bp, bl, mode);
					if (size > 0) {
						f->store_buffer(cblock.ptr(), size);
					}
				}
				// A block that fails still takes its table entry, so later sizes stay in line with
				// their blocks.
				sizes.push_back(size);
			}

			// The table starts after four 4-byte fields: magic, mode, block size and total.
			f->seek(16);
			for (int i = 0; i < sizes.size(); i++) {
				f->store_32(sizes[i]);
			}
			f->seek_end();
			f->store_buffer((const uint8_t *)magic_bytes.char_ptr(), 4);
		}
		content_buffer.clear();
		write_bytes = nullptr;
	} else {
		compressed_block.clear();
		content_buffer.clear();
		block_table.clear();
		read_bytes = nullptr;
	}

	writing = false;
	memdelete(f);
	f = nullptr;
}

bool FileAccessCompressed::is_open() const {
	return f != nullptr;
}

void FileAccessCompressed::seek(uint64_t p_position) {
	ERR_FAIL_COND(!f);
	if (writing) {
		// Writing can go back to overwrite but not beyond the end, so no gaps arise.
		ERR_FAIL_COND(p_position > write_max);
		write_position = (uint32_t)p_position;
		return;
	}

	ERR_FAIL_COND(p_position > read_total);
	if (p_position == read_total) {
		end_reached = true;
		return;
	}
	end_reached = false;
	eof_flag = false;
	const int block = (int)(p_position / block_size);
	// Inside the held block only the position changes; another block needs the base moved to its
	// offset first. With blocks of 4096, position 10000 is byte 1808 of block 2.
	if (block != block_index) {
		block_index = block;
		f->seek(block_table[block].offset);
		load_block(block);
	}
	block_position = (int)(p_position % block_size);
}

void FileAccessCompressed::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	const int64_t end = writing ? (int64_t)write_max : (int64_t)read_total;
	// A target before the start wraps to a huge unsigned value, which seek then refuses.
	seek((uint64_t)(end + p_position));
}

uint64_t FileAccessCompressed::get_position() const {
	ERR_FAIL_COND_V(!f, 0);
	if (writing) {
		return write_position;
	}
	return end_reached ? read_total : (uint64_t)block_index * block_size + block_position;
}

uint64_t FileAccessCompressed::get_len() const {
	ERR_FAIL_COND_V(!f, 0);
	return writing ? write_max : read_total;
}

bool FileAccessCompressed::eof_reached() const {
	ERR_FAIL_COND_V(!f, false);
	return writing ? false : eof_flag;
}

uint8_t FileAccessCompressed::get_8() {
	ERR_FAIL_COND_V(!f, 0);
	ERR_FAIL_COND_V(writing, 0);

	// end_reached means the last byte has been consumed, while eof_flag is raised by a read beyond
	// it. Right after the last byte eof_reached is therefore still false.
	if (end_reached) {
		eof_flag = true;
		return 0;
	}

	const uint8_t byte = read_bytes[block_position];
	block_position++;
	if (block_position >= block_length) {
		advance_block();
	}
	return byte;
}

int FileAccessCompressed::get_buffer(uint8_t *p_dst, int p_length) {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	ERR_FAIL_COND_V(!f, -1);
	ERR_FAIL_COND_V(writing, -1);

	if (end_reached) {
		eof_flag = true;
		return 0;
	}

	for (int i = 0; i < p_length; i++) {
		p_dst[i] = read_bytes[block_position];
		block_position++;
		if (block_position >= block_length) {
			advance_block();
			if (end_reached) {
				if (i + 1 < p_length) {
					eof_flag = true;
				}
				return i + 1;
			}
		}
	}
	return p_length;
}

Error FileAccessCompressed::get_error() const {
	return eof_flag ? ERR_FILE_EOF : OK;
}

void FileAccessCompressed::flush() {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(!writing);
	// Nothing reaches the base before close.
}

void FileAccessCompressed::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(!writing);
	// Positions are 32-bit; the content cannot grow past them.
	ERR_FAIL_COND(write_position >= (uint32_t)INT32_MAX);

	const uint32_t previous_max = write_max;
	if (write_position + 1 > write_max) {
		write_max = write_position + 1;
	}
	// The 257th byte raises the capacity from 256 to 512. write_bytes is fetched again because
	// resizing may move the buffer, and a failed resize restores write_max.
	if (write_max > write_capacity) {
		const uint32_t capacity = next_power_of_2(write_max);
		if (content_buffer.resize(capacity) != OK) {
			write_max = previous_max;
			ERR_FAIL();
		}
		write_capacity = capacity;
		write_bytes = content_buffer.ptrw();
	}
	write_bytes[write_position++] = p_dest;
}

bool FileAccessCompressed::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}

FileAccessCompressed::~FileAccessCompressed() {
	if (f) {
		close();
	}
}
