// Direct byte conversions between the 8-bit formats L8 to RGBA8.

#include "core/image.h"

// One loop per pair of formats, with constant channel counts: read R, G, B
// and A (grey gives R = G = B, missing colour 0, missing alpha 255), then
// write the target's channels (grey is the integer mean of R, G and B).
template <int FROM, int TO>
static void _convert_pixels(const uint8_t *p_src, uint8_t *p_dst, int p_pixels) {
	constexpr bool from_grey = FROM == Image::FORMAT_L8 || FROM == Image::FORMAT_LA8;
	constexpr bool to_grey = TO == Image::FORMAT_L8 || TO == Image::FORMAT_LA8;
	constexpr bool from_alpha = FROM == Image::FORMAT_LA8 || FROM == Image::FORMAT_RGBA8;
	constexpr bool to_alpha = TO == Image::FORMAT_LA8 || TO == Image::FORMAT_RGBA8;
	// Bytes per pixel, with 4 as the fallthrough for RGBA8; a further format added to the switches
	// below needs its own case here and in to_size.
	constexpr int from_size = FROM == Image::FORMAT_L8 || FROM == Image::FORMAT_R8 ? 1 : (FROM == Image::FORMAT_LA8 || FROM == Image::FORMAT_RG8 ? 2 : (FROM == Image::FORMAT_RGB8 ? 3 : 4));
	constexpr int to_size = TO == Image::FORMAT_L8 || TO == Image::FORMAT_R8 ? 1 : (TO == Image::FORMAT_LA8 || TO == Image::FORMAT_RG8 ? 2 : (TO == Image::FORMAT_RGB8 ? 3 : 4));
	// Colour channels without alpha, so RGBA8 gives 4 - 1 = 3 and RG8 gives 2; grey counts as one.
	constexpr int from_colours = from_grey ? 1 : from_size - (from_alpha ? 1 : 0);
	constexpr int to_colours = to_grey ? 1 : to_size - (to_alpha ? 1 : 0);

	for (int i = 0; i < p_pixels; i++) {
		const uint8_t *src = p_src + i * from_size;
		uint8_t *dst = p_dst + i * to_size;
		uint8_t rgba[4];
		if (from_grey) {
			rgba[0] = rgba[1] = rgba[2] = src[0];
		} else {
			rgba[0] = src[0];
			// The remainder keeps the constant index inside the pixel even where the channel is
			// missing and 0 is chosen: for R8, 1 % 1 reads as index 0.
			rgba[1] = from_colours > 1 ? src[1 % from_size] : 0;
			rgba[2] = from_colours > 2 ? src[2 % from_size] : 0;
		}
		// Alpha is the last byte of a pixel, index 1 in LA8 and 3 in RGBA8.
		rgba[3] = from_alpha ? src[from_size - 1] : 255;

		if (to_grey) {
			// Summed in 32 bits, as three channels reach 765. Grey input survives exactly (3v /
			// 3), while R8 200 becomes 66 because its missing colours count as 0.
			dst[0] = uint8_t((uint32_t(rgba[0]) + rgba[1] + rgba[2]) / 3);
		} else {
			for (int c = 0; c < to_colours; c++) {
				dst[c] = rgba[c];
			}
		}
		if (to_alpha) {
			dst[to_size - 1] = rgba[3];
		}
	}
}

typedef void (*ConvertFunc)(const uint8_t *, uint8_t *, int);

// Second half of the dispatch: the source is fixed at compile time and the target picked at run
// time, null if it is not one of the six.
template <int FROM>
static ConvertFunc _converter_to(int p_to) {
	switch (p_to) {
		case Image::FORMAT_L8:
			return &_convert_pixels<FROM, Image::FORMAT_L8>;
		case Image::FORMAT_LA8:
			return &_convert_pixels<FROM, Image::FORMAT_LA8>;
		case Image::FORMAT_R8:
			return &_convert_pixels<FROM, Image::FORMAT_R8>;
		case Image::FORMAT_RG8:
			return &_convert_pixels<FROM, Image::FORMAT_RG8>;
		case Image::FORMAT_RGB8:
			return &_convert_pixels<FROM, Image::FORMAT_RGB8>;
		case Image::FORMAT_RGBA8:
			return &_convert_pixels<FROM, Image::FORMAT_RGBA8>;
	}
	return nullptr;
}

// p_pixels counts pixels, not bytes, and each buffer must hold that many in its own format.
// Widening in place would overwrite source pixels not yet read.
void Image::_convert_8bit(const uint8_t *p_src, uint8_t *p_dst, int p_pixels, Format p_from, Format p_to) {
	ConvertFunc convert_func = nullptr;
	switch (p_from) {
		case FORMAT_L8:
			convert_func = _converter_to<FORMAT_L8>(p_to);
			break;
		case FORMAT_LA8:
			convert_func = _converter_to<FORMAT_LA8>(p_to);
			break;
		case FORMAT_R8:
			convert_func = _converter_to<FORMAT_R8>(p_to);
			break;
		case FORMAT_RG8:
			convert_func = _converter_to<FORMAT_RG8>(p_to);
			break;
		case FORMAT_RGB8:
			convert_func = _converter_to<FORMAT_RGB8>(p_to);
			break;
		case FORMAT_RGBA8:
			convert_func = _converter_to<FORMAT_RGBA8>(p_to);
			break;
		default:
			break;
	}
	// An unsupported format on either side leaves p_dst untouched, and the caller gets no signal.
	if (convert_func) {
		convert_func(p_src, p_dst, p_pixels);
	}
}
