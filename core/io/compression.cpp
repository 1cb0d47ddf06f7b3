/*
 * Packs or unpacks a whole buffer in one call, with the mode choosing the codec. Both directions
 * need the same mode, as no shared header records it. compress takes no destination size, so the
 * buffer must first be sized with get_max_compressed_buffer_size. The static settings are read at
 * the time of the call, and the long-distance ones matter to decompress too.
 */
#include "core/io/compression.h"

#include "core/error_macros.h"
#include "core/io/fastlz.h"
#include "core/os/memory.h"

#include <cstring>
#include <zlib.h>
#include <zstd.h>

int Compression::zlib_level = Z_DEFAULT_COMPRESSION;
int Compression::gzip_level = Z_DEFAULT_COMPRESSION;
int Compression::zstd_level = 3;
bool Compression::zstd_long_distance_matching = false;
int Compression::zstd_window_log_size = 27;

// The product is taken in 64 bits: 65536 items of 65536 bytes would come out as 0 in 32.
void *Compression::zlib_alloc(void *p_opaque, unsigned int p_items, unsigned int p_size) {
	const uint64_t bytes = (uint64_t)p_items * p_size;
	ERR_FAIL_COND_V(bytes > SIZE_MAX / 2, nullptr);
	void *block = memalloc((size_t)bytes);
	ERR_FAIL_COND_V(!block, nullptr);
	memset(block, 0, (size_t)bytes);
	return block;
}

void Compression::zlib_free(void *p_opaque, void *p_address) {
	memfree(p_address);
}

static z_stream make_stream() {
	z_stream strm;
	memset(&strm, 0, sizeof(strm));
	strm.zalloc = &Compression::zlib_alloc;
	strm.zfree = &Compression::zlib_free;
	strm.opaque = Z_NULL;
	return strm;
}

static int zstd_bound(int p_src_size) {
	return (int)ZSTD_COMPRESSBOUND((size_t)p_src_size);
}

int Compression::get_max_compressed_buffer_size(int p_src_size, Mode p_mode) {
	ERR_FAIL_COND_V(p_src_size < 0, -1);
	switch (p_mode) {
		// FastLZ spends one control byte per 32 literals: 1000 bytes without a match take 1032,
		// within the 1060 given here. The floor of 66 covers short input, which compress pads to
		// 16 bytes.
		case MODE_FASTLZ: {
			// The 64-bit product cannot overflow; the bound must fit an int.
			const int64_t size = MAX((int64_t)p_src_size + (int64_t)p_src_size * 6 / 100, (int64_t)66);
			ERR_FAIL_COND_V(size > INT32_MAX, -1);
			return (int)size;
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			// 15 is zlib's largest window, 32 KiB; adding 16 selects the gzip wrapper instead of
			// zlib's own.
			const int window_bits = p_mode == MODE_DEFLATE ? 15 : 15 + 16;
			z_stream strm = make_stream();
			if (deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
				return -1;
			}
			const uLong bound = deflateBound(&strm, p_src_size);
			deflateEnd(&strm);
			ERR_FAIL_COND_V(bound > INT32_MAX, -1);
			return (int)bound;
		}
		case MODE_ZSTD: {
			const size_t bound = ZSTD_COMPRESSBOUND((size_t)p_src_size);
			ERR_FAIL_COND_V(bound > INT32_MAX, -1);
			return (int)bound;
		}
	}
	ERR_FAIL_V(-1);
}

int Compression::compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	ERR_FAIL_COND_V(p_src_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			if (p_src_size < 16) {
				// Too short for the codec: padded to 16 bytes, which is what
				// such a block decodes to.
				uint8_t src[16] = {};
				if (p_src_size > 0) {
					memcpy(src, p_src, p_src_size);
				}
				return fastlz_compress_level(1, src, 16, p_dst);
			}
			// Level 2 can match farther back than 8192 bytes. The first output byte records the
			// level, so decompress needs no hint.
			return fastlz_compress_level(p_src_size < 65536 ? 1 : 2, p_src, p_src_size, p_dst);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			const int window_bits = p_mode == MODE_DEFLATE ? 15 : 15 + 16;
			const int level = p_mode == MODE_DEFLATE ? zlib_level : gzip_level;
			z_stream strm = make_stream();
			if (deflateInit2(&strm, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
				return -1;
			}
			const uLong bound = deflateBound(&strm, p_src_size);
			strm.avail_in = p_src_size;
			strm.next_in = (Bytef *)p_src;
			strm.avail_out = (uInt)bound;
			strm.next_out = p_dst;
			// The output space equals the bound, so one finishing call has room for the whole
			// stream.
			deflate(&strm, Z_FINISH);
			const int size = (int)(bound - strm.avail_out);
			deflateEnd(&strm);
			return size;
		}
		case MODE_ZSTD: {
			ZSTD_CCtx *cctx = ZSTD_createCCtx();
			if (!cctx) {
				return -1;
			}
			ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, zstd_level);
			if (zstd_long_distance_matching) {
				ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1);
				ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, zstd_window_log_size);
			}
			// The parameters set above take effect only in this call form.
			const size_t size = ZSTD_compress2(cctx, p_dst, zstd_bound(p_src_size), p_src, p_src_size);
			ZSTD_freeCCtx(cctx);
			// zstd returns an error as a negated code in a size_t; the cast makes it negative, so
			// code 70 becomes -70.
			return (int)size;
		}
	}
	ERR_FAIL_V(-1);
}

int Compression::decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	ERR_FAIL_COND_V(p_src_size < 0 || p_dst_max_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			// A short source was padded to 16 bytes, and the decoder gives 0 when its output does
			// not fit. Hence the local buffer: with room for 5 bytes, 5 are copied and 16 is
			// returned.
			if (p_dst_max_size < 16) {
				uint8_t dst[16];
				const int decoded = fastlz_decompress(p_src, p_src_size, dst, 16);
				memcpy(p_dst, dst, MIN(p_dst_max_size, MAX(decoded, 0)));
				return decoded;
			}
			return fastlz_decompress(p_src, p_src_size, p_dst, p_dst_max_size);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			const int window_bits = p_mode == MODE_DEFLATE ? 15 : 15 + 16;
			z_stream strm = make_stream();
			strm.avail_in = 0;
			strm.next_in = Z_NULL;
			int err = inflateInit2(&strm, window_bits);
			// 0 is Z_OK.
			ERR_FAIL_COND_V(err != 0, -1);

			strm.avail_in = p_src_size;
			strm.next_in = (Bytef *)p_src;
			strm.avail_out = p_dst_max_size;
			strm.next_out = p_dst;
			err = inflate(&strm, Z_FINISH);
			const int total = (int)strm.total_out;
			// Released before the check below, whose early return would otherwise leak the inflate
			// state.
			inflateEnd(&strm);
			// 1 is Z_STREAM_END: anything else is a short or damaged stream.
			ERR_FAIL_COND_V(err != 1, -1);
			return total;
		}
		case MODE_ZSTD: {
			ZSTD_DCtx *dctx = ZSTD_createDCtx();
			if (!dctx) {
				return -1;
			}
			// By default zstd refuses to decode windows above 2^27 bytes, so data packed with a
			// larger window log needs the limit raised here as well.
			if (zstd_long_distance_matching) {
				ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, zstd_window_log_size);
			}
			const size_t size = ZSTD_decompressDCtx(dctx, p_dst, p_dst_max_size, p_src, p_src_size);
			ZSTD_freeDCtx(dctx);
			return (int)size;
		}
	}
	ERR_FAIL_V(-1);
}
