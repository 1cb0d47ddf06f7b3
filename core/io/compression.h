#pragma once

// One-shot compression of whole memory buffers in four modes. The caller
// sizes the destination: with get_max_compressed_buffer_size for compress,
// with the known decoded size for decompress.
//
//     int bound = Compression::get_max_compressed_buffer_size(size, Compression::MODE_ZSTD);
//     Vector<uint8_t> packed;
//     packed.resize(bound);
//     int packed_size = Compression::compress(packed.ptrw(), data, size, Compression::MODE_ZSTD);

#include "core/typedefs.h"

class Compression {
public:
	enum Mode {
		MODE_FASTLZ,
		MODE_DEFLATE,
		MODE_ZSTD,
		MODE_GZIP
	};

	// Levels and window of the codecs, set once at start-up.
	static int zlib_level;
	static int gzip_level;
	static int zstd_level;
	static bool zstd_long_distance_matching;
	static int zstd_window_log_size;

	// The largest output compress can give for that many bytes; -1 on failure.
	static int get_max_compressed_buffer_size(int p_src_size, Mode p_mode = MODE_ZSTD);
	// The compressed size, negative on failure.
	static int compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode = MODE_ZSTD);
	// The decoded size, negative (0 for FastLZ) on failure. Never writes
	// more than p_dst_max_size bytes.
	static int decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode = MODE_ZSTD);

	// zlib's allocation callbacks over the engine allocator: zero-filled
	// blocks, a failure reported and answered with null.
	static void *zlib_alloc(void *p_opaque, unsigned int p_items, unsigned int p_size);
	static void zlib_free(void *p_opaque, void *p_address);
};
