// The hq2x pixel-art upscaler: each source pixel becomes a 2 x 2 block of
// its own colour or fixed blends with its neighbours, chosen by which of the
// eight neighbours look different from it.

#include "core/image.h"

namespace {

// The rules of the top-left output pixel; the other three are the same rules
// moved to their corner. Named after their blends: "10/70" means Interp1 with
// the corner neighbour when the two edge neighbours differ, else Interp7.
enum Rule : uint8_t {
	RULE_20,	// Interp2(w5, w4, w2)
	RULE_22,	// Interp2(w5, w1, w4)
	RULE_21,	// Interp2(w5, w1, w2)
	RULE_11,	// Interp1(w5, w4)
	RULE_12,	// Interp1(w5, w2)
	RULE_10,	// Interp1(w5, w1)
	RULE_0_20,	// w4, w2 different: w5, else Interp2(w5, w4, w2)
	RULE_10_20, // w4, w2 different: Interp1(w5, w1), else Interp2(w5, w4, w2)
	RULE_10_70, // w4, w2 different: Interp1(w5, w1), else Interp7(w5, w4, w2)
	RULE_0_100, // w4, w2 different: w5, else Interp10(w5, w4, w2)
	RULE_0_90,	// w4, w2 different: w5, else Interp9(w5, w4, w2)
	RULE_10_90, // w4, w2 different: Interp1(w5, w1), else Interp9(w5, w4, w2)
	RULE_11_60, // w2, w6 different: Interp1(w5, w4), else Interp6(w5, w2, w4)
	RULE_12_61, // w8, w4 different: Interp1(w5, w2), else Interp6(w5, w4, w2)
};

// Indexed by the pattern: bit 0 for w1 up to bit 7 for w9, set when that
// neighbour differs from the centre.
const Rule top_left_rules[256] = {
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 0-7
	RULE_21, RULE_12, RULE_10_20, RULE_0_20, RULE_21, RULE_12, RULE_10_90, RULE_0_90,	   // 8-15
	RULE_20, RULE_20, RULE_22, RULE_11_60, RULE_20, RULE_20, RULE_22, RULE_11_60,		   // 16-23
	RULE_21, RULE_12, RULE_0_20, RULE_0_20, RULE_21, RULE_12, RULE_10, RULE_0_20,		   // 24-31
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 32-39
	RULE_21, RULE_12, RULE_10_90, RULE_0_90, RULE_21, RULE_12, RULE_10_70, RULE_0_100,	   // 40-47
	RULE_20, RULE_20, RULE_22, RULE_11_60, RULE_20, RULE_20, RULE_22, RULE_11_60,		   // 48-55
	RULE_21, RULE_12, RULE_10_70, RULE_0_20, RULE_21, RULE_12, RULE_10, RULE_0_100,		   // 56-63
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 64-71
	RULE_21, RULE_12_61, RULE_0_20, RULE_0_20, RULE_21, RULE_12_61, RULE_10_70, RULE_0_20, // 72-79
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 80-87
	RULE_21, RULE_12, RULE_10_70, RULE_0_20, RULE_21, RULE_12, RULE_10_70, RULE_0_20,	   // 88-95
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 96-103
	RULE_21, RULE_12_61, RULE_10, RULE_0_20, RULE_21, RULE_12_61, RULE_10, RULE_0_100,	   // 104-111
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11_60,			   // 112-119
	RULE_21, RULE_12, RULE_10_70, RULE_0_20, RULE_21, RULE_12_61, RULE_10, RULE_0_100,	   // 120-127
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 128-135
	RULE_21, RULE_12, RULE_10_20, RULE_0_20, RULE_21, RULE_12, RULE_10_90, RULE_0_90,	   // 136-143
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 144-151
	RULE_21, RULE_12, RULE_10_70, RULE_0_20, RULE_21, RULE_12, RULE_10_70, RULE_0_20,	   // 152-159
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 160-167
	RULE_21, RULE_12, RULE_10_90, RULE_0_90, RULE_21, RULE_12, RULE_10_70, RULE_0_100,	   // 168-175
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 176-183
	RULE_21, RULE_12, RULE_10_70, RULE_0_90, RULE_21, RULE_12, RULE_10, RULE_0_100,		   // 184-191
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 192-199
	RULE_21, RULE_12, RULE_10_70, RULE_0_20, RULE_21, RULE_12, RULE_10_70, RULE_0_90,	   // 200-207
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 208-215
	RULE_21, RULE_12, RULE_10_70, RULE_0_20, RULE_21, RULE_12, RULE_10, RULE_0_20,		   // 216-223
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 224-231
	RULE_21, RULE_12, RULE_10_70, RULE_0_20, RULE_21, RULE_12, RULE_10, RULE_0_100,		   // 232-239
	RULE_20, RULE_20, RULE_22, RULE_11, RULE_20, RULE_20, RULE_22, RULE_11,				   // 240-247
	RULE_21, RULE_12, RULE_10, RULE_0_20, RULE_21, RULE_12, RULE_10, RULE_0_100,		   // 248-255
};

// The comparison key: alpha, then Y, U and V of the pixel, as plain sums (a
// U or V of 256 carries into the field above).
_FORCE_INLINE_ int32_t round_half_away(float p_value) {
	return p_value > 0.0f ? int32_t(p_value + 0.5f) : int32_t(p_value - 0.5f);
}

_FORCE_INLINE_ uint32_t comparison_key(uint32_t p_pixel) {
	const double r = p_pixel & 0xFF;
	const double g = (p_pixel >> 8) & 0xFF;
	const double b = (p_pixel >> 16) & 0xFF;
	const uint32_t a = p_pixel >> 24;
	const int32_t y = round_half_away(float(b * 0.299 + g * 0.587 + r * 0.114));
	const int32_t u = round_half_away(float(-0.169 * b - g * 0.331 + r * 0.5)) + 128;
	const int32_t v = round_half_away(float(b * 0.5 - g * 0.419 - r * 0.081)) + 128;
	return (a << 24) + (uint32_t(y) << 16) + (uint32_t(u) << 8) + uint32_t(v);
}

_FORCE_INLINE_ int64_t field_distance(uint32_t p_a, uint32_t p_b, uint32_t p_mask) {
	const int64_t d = int64_t(p_a & p_mask) - int64_t(p_b & p_mask);
	return d < 0 ? -d : d;
}

_FORCE_INLINE_ bool is_different(uint32_t p_a, uint32_t p_b) {
	const uint32_t ka = comparison_key(p_a);
	const uint32_t kb = comparison_key(p_b);
	return field_distance(ka, kb, 0x00FF0000) > 0x00300000 ||
		   field_distance(ka, kb, 0x0000FF00) > 0x00000700 ||
		   field_distance(ka, kb, 0x000000FF) > 0x00000006 ||
		   field_distance(ka, kb, 0xFF000000) > 0x50000000;
}

// Weighted mean of up to three pixels per 8-bit channel, truncated; the
// weights sum to 1 << p_shift (at most 16), so no channel overflows into the
// next within its group.
_FORCE_INLINE_ uint32_t blend(uint32_t p_c1, uint32_t p_w1, uint32_t p_c2, uint32_t p_w2, uint32_t p_c3, uint32_t p_w3, uint32_t p_shift) {
	const uint32_t red_blue = (((p_c1 & 0x00FF00FF) * p_w1 + (p_c2 & 0x00FF00FF) * p_w2 + (p_c3 & 0x00FF00FF) * p_w3) >> p_shift) & 0x00FF00FF;
	const uint32_t green = (((p_c1 & 0x0000FF00) * p_w1 + (p_c2 & 0x0000FF00) * p_w2 + (p_c3 & 0x0000FF00) * p_w3) >> p_shift) & 0x0000FF00;
	const uint32_t alpha = (((p_c1 >> 24) * p_w1 + (p_c2 >> 24) * p_w2 + (p_c3 >> 24) * p_w3) >> p_shift) << 24;
	return red_blue | green | alpha;
}

_FORCE_INLINE_ uint32_t interp1(uint32_t p_c1, uint32_t p_c2) {
	return blend(p_c1, 3, p_c2, 1, 0, 0, 2);
}
_FORCE_INLINE_ uint32_t interp2(uint32_t p_c1, uint32_t p_c2, uint32_t p_c3) {
	return blend(p_c1, 2, p_c2, 1, p_c3, 1, 2);
}
_FORCE_INLINE_ uint32_t interp6(uint32_t p_c1, uint32_t p_c2, uint32_t p_c3) {
	return blend(p_c1, 5, p_c2, 2, p_c3, 1, 3);
}
_FORCE_INLINE_ uint32_t interp7(uint32_t p_c1, uint32_t p_c2, uint32_t p_c3) {
	return blend(p_c1, 6, p_c2, 1, p_c3, 1, 3);
}
_FORCE_INLINE_ uint32_t interp9(uint32_t p_c1, uint32_t p_c2, uint32_t p_c3) {
	return blend(p_c1, 2, p_c2, 3, p_c3, 3, 3);
}
_FORCE_INLINE_ uint32_t interp10(uint32_t p_c1, uint32_t p_c2, uint32_t p_c3) {
	return blend(p_c1, 14, p_c2, 1, p_c3, 1, 4);
}

// The top-left rule on a neighbourhood seen from one corner: w[1] to w[9] as
// that corner's top-left pixel sees them.
uint32_t apply_rule(Rule p_rule, const uint32_t *w) {
	switch (p_rule) {
		case RULE_20:
			return interp2(w[5], w[4], w[2]);
		case RULE_22:
			return interp2(w[5], w[1], w[4]);
		case RULE_21:
			return interp2(w[5], w[1], w[2]);
		case RULE_11:
			return interp1(w[5], w[4]);
		case RULE_12:
			return interp1(w[5], w[2]);
		case RULE_10:
			return interp1(w[5], w[1]);
		case RULE_0_20:
			return is_different(w[4], w[2]) ? w[5] : interp2(w[5], w[4], w[2]);
		case RULE_10_20:
			return is_different(w[4], w[2]) ? interp1(w[5], w[1]) : interp2(w[5], w[4], w[2]);
		case RULE_10_70:
			return is_different(w[4], w[2]) ? interp1(w[5], w[1]) : interp7(w[5], w[4], w[2]);
		case RULE_0_100:
			return is_different(w[4], w[2]) ? w[5] : interp10(w[5], w[4], w[2]);
		case RULE_0_90:
			return is_different(w[4], w[2]) ? w[5] : interp9(w[5], w[4], w[2]);
		case RULE_10_90:
			return is_different(w[4], w[2]) ? interp1(w[5], w[1]) : interp9(w[5], w[4], w[2]);
		case RULE_11_60:
			return is_different(w[2], w[6]) ? interp1(w[5], w[4]) : interp6(w[5], w[2], w[4]);
		case RULE_12_61:
			return is_different(w[8], w[4]) ? interp1(w[5], w[2]) : interp6(w[5], w[4], w[2]);
	}
	return w[5];
}

// Neighbour orders of the moves that bring each corner to the top left: the
// mirror left to right (top-right pixel), top to bottom (bottom-left) and the
// half turn (bottom-right). Entry i names the original neighbour seen at i.
const uint8_t corner_orders[4][10] = {
	{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
	{ 0, 3, 2, 1, 6, 5, 4, 9, 8, 7 },
	{ 0, 7, 8, 9, 4, 5, 6, 1, 2, 3 },
	{ 0, 9, 8, 7, 6, 5, 4, 3, 2, 1 },
};

// The bit of each neighbour in the pattern.
const uint8_t neighbour_bits[10] = { 0, 1, 2, 4, 8, 0, 16, 32, 64, 128 };

} // namespace

void Image::_scale_hq2x(const uint32_t *p_src, uint32_t *p_dst, int p_width, int p_height) {
	const size_t dst_width = size_t(p_width) * 2;
	for (int y = 0; y < p_height; y++) {
		const int above = y > 0 ? y - 1 : y;
		const int below = y < p_height - 1 ? y + 1 : y;
		const uint32_t *row_above = p_src + size_t(above) * p_width;
		const uint32_t *row = p_src + size_t(y) * p_width;
		const uint32_t *row_below = p_src + size_t(below) * p_width;
		for (int x = 0; x < p_width; x++) {
			const int left = x > 0 ? x - 1 : x;
			const int right = x < p_width - 1 ? x + 1 : x;
			const uint32_t w[10] = { 0, row_above[left], row_above[x], row_above[right], row[left], row[x], row[right], row_below[left], row_below[x], row_below[right] };

			int pattern = 0;
			for (int i = 1; i <= 9; i++) {
				if (i != 5 && w[i] != w[5] && is_different(w[i], w[5])) {
					pattern |= neighbour_bits[i];
				}
			}

			uint32_t *out = p_dst + size_t(y) * 2 * dst_width + size_t(x) * 2;
			uint32_t *const targets[4] = { out, out + 1, out + dst_width, out + dst_width + 1 };
			for (int corner = 0; corner < 4; corner++) {
				const uint8_t *order = corner_orders[corner];
				uint32_t seen[10];
				int seen_pattern = 0;
				for (int i = 1; i <= 9; i++) {
					seen[i] = w[order[i]];
					if (pattern & neighbour_bits[order[i]]) {
						seen_pattern |= neighbour_bits[i];
					}
				}
				*targets[corner] = apply_rule(top_left_rules[seen_pattern], seen);
			}
		}
	}
}
