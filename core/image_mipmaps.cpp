// The box filter behind mipmap generation and halving: one instance per
// component type, component count and renormalisation.

#include "core/image.h"

#include <math.h>
#include <string.h>

enum ComponentKind {
	COMPONENT_BYTE,
	COMPONENT_FLOAT,
	COMPONENT_HALF,
	COMPONENT_RGBE,
};

// Each specialisation supplies the stored Component type, an average of four values and an
// in-place renormalisation of three; halve_level asks nothing else of a format.
template <int KIND>
struct HalvingTraits;

template <>
struct HalvingTraits<COMPONENT_BYTE> {
	typedef uint8_t Component;
	static _FORCE_INLINE_ uint8_t average(uint8_t p_a, uint8_t p_b, uint8_t p_c, uint8_t p_d) {
		// Widening to 32 bits keeps the sum, at most 1022, from wrapping, and the added 2 rounds
		// to nearest with halves up: 1, 1, 2 and 2 sum to 6, and 8 >> 2 gives 2.
		return uint8_t((uint32_t(p_a) + p_b + p_c + p_d + 2) >> 2);
	}
	// Reads the bytes as a vector with 0..255 mapped to -1..1, scales it to length one and maps it
	// back. The way back truncates: (255, 128, 128) has a length just above 1, so its first
	// component comes to about 254.998 and is stored as 254.
	static _FORCE_INLINE_ void renormalize(uint8_t *p_rgb) {
		const float x = float(p_rgb[0] / 255.0) * 2.0f - 1.0f;
		const float y = float(p_rgb[1] / 255.0) * 2.0f - 1.0f;
		const float z = float(p_rgb[2] / 255.0) * 2.0f - 1.0f;
		const float length_squared = x * x + y * y + z * z;
		if (length_squared == 0.0f) {
			p_rgb[0] = p_rgb[1] = p_rgb[2] = 127;
			return;
		}
		const float length = sqrtf(length_squared);
		const float v[3] = { x, y, z };
		for (int i = 0; i < 3; i++) {
			const int byte = int(((v[i] / length) + 1.0f) * 0.5f * 255.0f);
			p_rgb[i] = uint8_t(CLAMP(byte, 0, 255));
		}
	}
};

template <>
struct HalvingTraits<COMPONENT_FLOAT> {
	typedef float Component;
	static _FORCE_INLINE_ float average(float p_a, float p_b, float p_c, float p_d) {
		return (((p_a + p_b) + p_c) + p_d) * 0.25f;
	}
	static _FORCE_INLINE_ void renormalize(float *p_rgb) {
		const float length_squared = p_rgb[0] * p_rgb[0] + p_rgb[1] * p_rgb[1] + p_rgb[2] * p_rgb[2];
		// A zero vector has no direction and would divide to NaN, so it stays zero.
		if (length_squared == 0.0f) {
			p_rgb[0] = p_rgb[1] = p_rgb[2] = 0.0f;
			return;
		}
		const float length = sqrtf(length_squared);
		p_rgb[0] /= length;
		p_rgb[1] /= length;
		p_rgb[2] /= length;
	}
};

template <>
struct HalvingTraits<COMPONENT_HALF> {
	typedef uint16_t Component;
	static _FORCE_INLINE_ uint16_t average(uint16_t p_a, uint16_t p_b, uint16_t p_c, uint16_t p_d) {
		// The exponent sits inside the bit pattern, so halves cannot be averaged as integers; the
		// mean is taken in single precision.
		return Image::average_4_halves(p_a, p_b, p_c, p_d);
	}
	static _FORCE_INLINE_ void renormalize(uint16_t *p_rgb) {
		float v[3] = { Image::half_to_float(p_rgb[0]), Image::half_to_float(p_rgb[1]), Image::half_to_float(p_rgb[2]) };
		// The float version does the scaling and also covers the zero vector.
		HalvingTraits<COMPONENT_FLOAT>::renormalize(v);
		for (int i = 0; i < 3; i++) {
			p_rgb[i] = Image::float_to_half(v[i]);
		}
	}
};

template <>
struct HalvingTraits<COMPONENT_RGBE> {
	typedef uint32_t Component;
	static _FORCE_INLINE_ uint32_t average(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d) {
		// The three channels of a word share one exponent, so each word is unpacked to floats,
		// averaged by channel and packed again with an exponent chosen for the mean.
		float a[3], b[3], c[3], d[3];
		Image::decode_rgbe9995(p_a, a[0], a[1], a[2]);
		Image::decode_rgbe9995(p_b, b[0], b[1], b[2]);
		Image::decode_rgbe9995(p_c, c[0], c[1], c[2]);
		Image::decode_rgbe9995(p_d, d[0], d[1], d[2]);
		float mean[3];
		for (int i = 0; i < 3; i++) {
			mean[i] = (((a[i] + b[i]) + c[i]) + d[i]) * 0.25f;
		}
		return Image::encode_rgbe9995(mean[0], mean[1], mean[2]);
	}
	// halve_level tests RENORMALIZE with a plain if, so this call has to compile even in an
	// instance that skips it.
	static _FORCE_INLINE_ void renormalize(uint32_t *) {}
};

// Builds the max(1, w / 2) x max(1, h / 2) level from the one above by
// averaging 2 x 2 blocks; an odd last row or column takes no part, and a
// one-pixel side averages each pixel with itself.
template <int KIND, int CC, bool RENORMALIZE>
static void halve_level(const typename HalvingTraits<KIND>::Component *p_src, typename HalvingTraits<KIND>::Component *p_dst, uint32_t p_width, uint32_t p_height) {
	typedef HalvingTraits<KIND> Traits;
	const uint32_t dst_width = MAX(p_width >> 1, 1u);
	const uint32_t dst_height = MAX(p_height >> 1, 1u);
	// A step of 0 makes the right or lower sample the same pixel again. In a 5 x 1 level the
	// second output pixel averages source pixels 2 and 3, each counted twice, and pixel 4 is left
	// out.
	const uint32_t right_step = p_width > 1 ? CC : 0;
	const uint32_t down_step = p_height > 1 ? p_width * CC : 0;

	for (uint32_t i = 0; i < dst_height; i++) {
		const typename Traits::Component *upper = p_src + size_t(i) * 2 * down_step;
		const typename Traits::Component *lower = upper + down_step;
		typename Traits::Component *dst = p_dst + size_t(i) * dst_width * CC;
		for (uint32_t j = 0; j < dst_width; j++) {
			for (int c = 0; c < CC; c++) {
				dst[c] = Traits::average(upper[c], upper[c + right_step], lower[c], lower[c + right_step]);
			}
			// Works on the averaged pixel; a fourth component keeps its plain average.
			if (RENORMALIZE) {
				Traits::renormalize(dst);
			}
			dst += CC;
			// Two source pixels go by for each one written. With a one-pixel width the step is 0,
			// but then the loop runs only once.
			upper += right_step * 2;
			lower += right_step * 2;
		}
	}
}

typedef void (*HalveFunc)(const uint8_t *, uint8_t *, uint32_t, uint32_t);

// Gives the instances one shared byte-pointer signature, so that _get_halve_func can return any of
// them. Both pointers must be aligned for Component.
template <int KIND, int CC, bool RENORMALIZE>
static void _halve_bytes(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_width, uint32_t p_height) {
	typedef typename HalvingTraits<KIND>::Component Component;
	halve_level<KIND, CC, RENORMALIZE>(reinterpret_cast<const Component *>(p_src), reinterpret_cast<Component *>(p_dst), p_width, p_height);
}

// The instance of a format; renormalising only for 3 and 4 components.
static HalveFunc _get_halve_func(Image::Format p_format, bool p_renormalize) {
	switch (p_format) {
		case Image::FORMAT_L8:
		case Image::FORMAT_R8:
			return &_halve_bytes<COMPONENT_BYTE, 1, false>;
		case Image::FORMAT_LA8:
		case Image::FORMAT_RG8:
			return &_halve_bytes<COMPONENT_BYTE, 2, false>;
		case Image::FORMAT_RGB8:
			return p_renormalize ? &_halve_bytes<COMPONENT_BYTE, 3, true> : &_halve_bytes<COMPONENT_BYTE, 3, false>;
		case Image::FORMAT_RGBA8:
			return p_renormalize ? &_halve_bytes<COMPONENT_BYTE, 4, true> : &_halve_bytes<COMPONENT_BYTE, 4, false>;
		case Image::FORMAT_RF:
			return &_halve_bytes<COMPONENT_FLOAT, 1, false>;
		case Image::FORMAT_RGF:
			return &_halve_bytes<COMPONENT_FLOAT, 2, false>;
		case Image::FORMAT_RGBF:
			return p_renormalize ? &_halve_bytes<COMPONENT_FLOAT, 3, true> : &_halve_bytes<COMPONENT_FLOAT, 3, false>;
		case Image::FORMAT_RGBAF:
			return p_renormalize ? &_halve_bytes<COMPONENT_FLOAT, 4, true> : &_halve_bytes<COMPONENT_FLOAT, 4, false>;
		case Image::FORMAT_RH:
			return &_halve_bytes<COMPONENT_HALF, 1, false>;
		case Image::FORMAT_RGH:
			return &_halve_bytes<COMPONENT_HALF, 2, false>;
		case Image::FORMAT_RGBH:
			return p_renormalize ? &_halve_bytes<COMPONENT_HALF, 3, true> : &_halve_bytes<COMPONENT_HALF, 3, false>;
		case Image::FORMAT_RGBAH:
			return p_renormalize ? &_halve_bytes<COMPONENT_HALF, 4, true> : &_halve_bytes<COMPONENT_HALF, 4, false>;
		case Image::FORMAT_RGBE9995:
			// A whole packed pixel counts as one 32-bit component.
			return &_halve_bytes<COMPONENT_RGBE, 1, false>;
		default:
			// Both callers test for null and then write nothing.
			return nullptr;
	}
}

void Image::_halve_level(const uint8_t *p_src, uint8_t *p_dst, Format p_format, int p_width, int p_height, bool p_renormalize) {
	HalveFunc halve = _get_halve_func(p_format, p_renormalize);
	if (halve) {
		halve(p_src, p_dst, uint32_t(p_width), uint32_t(p_height));
	}
}

// p_data starts with the full level and needs room behind it for p_levels more, packed without
// gaps. Each level is made from the one just written, so the order is fixed. For 4 x 2 in RGBA8
// the base takes 32 bytes, the 2 x 1 level starts at 32 and the 1 x 1 level at 40.
void Image::_generate_levels(uint8_t *p_data, Format p_format, int p_width, int p_height, int p_levels, bool p_renormalize) {
	HalveFunc halve = _get_halve_func(p_format, p_renormalize);
	if (!halve) {
		return;
	}
	const int pixel_size = get_format_pixel_size(p_format);
	size_t src_offset = 0;
	int w = p_width;
	int h = p_height;
	for (int i = 1; i <= p_levels; i++) {
		// w and h still describe the source level here and are halved only after the call, with
		// the same floor of 1 that halve_level applies to its output.
		const size_t dst_offset = src_offset + size_t(w) * h * pixel_size;
		halve(p_data + src_offset, p_data + dst_offset, uint32_t(w), uint32_t(h));
		src_offset = dst_offset;
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
	}
}
