#pragma once

// Block compression in the FastLZ block format. Level 1 reaches back 8 KiB
// with matches of up to 264 bytes; level 2 reaches back about 72 KiB with
// matches of any length. The level is kept in the top three bits of the
// first byte, so the decoder needs no other hint.

#include "core/typedefs.h"

// Compresses p_length bytes at level 1 or 2 into p_output, which must hold
// at least the larger of 66 bytes and p_length * 1.06. The compressed size;
// 0 for an empty input or a level other than 1 or 2.
int fastlz_compress_level(int p_level, const void *p_input, int p_length, void *p_output);

// Decodes a block into p_output without writing more than p_max_output
// bytes. The decoded size; 0 when the block is damaged, would overflow the
// output or names a level other than 1 or 2.
int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_max_output);
