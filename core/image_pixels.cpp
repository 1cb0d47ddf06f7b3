// Half-float and shared-exponent conversions of the image pixel code.

#include "core/image.h"

#include <math.h>
#include <string.h>

// memcpy reads the bit pattern without breaking the aliasing rules, as a pointer cast would.
static _FORCE_INLINE_ uint32_t _float_bits(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return bits;
}

static _FORCE_INLINE_ float _bits_float(uint32_t p_bits) {
	float value;
	memcpy(&value, &p_bits, sizeof(value));
	return value;
}

float Image::half_to_float(uint16_t p_half) {
	const uint32_t sign = uint32_t(p_half & 0x8000) << 16;
	uint32_t exponent = (p_half >> 10) & 0x1F;
	uint32_t mantissa = p_half & 0x3FF;

	if (exponent == 0) {
		if (mantissa == 0) {
			return _bits_float(sign);
		}
		// A subnormal half becomes a normal float of the same value.
		int shift = -1;
		// Moves the leading one up to bit 10, where it becomes the implicit bit. For 0x0001 that
		// takes ten rounds, so shift ends at 9 and the exponent is 103, which stands for 2^-24.
		do {
			shift++;
			mantissa <<= 1;
		} while ((mantissa & 0x400) == 0);
		return _bits_float(sign | (uint32_t(127 - 15 - shift) << 23) | ((mantissa & 0x3FF) << 13));
	}
	if (exponent == 31) {
		return _bits_float(sign | 0x7F800000 | (mantissa << 13));
	}
	// 112 is the difference of the two biases, 127 - 15: 0x3C00 has exponent 15, which becomes
	// 127, the float 1.0.
	return _bits_float(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

uint16_t Image::float_to_half(float p_float) {
	const uint32_t bits = _float_bits(p_float);
	const uint32_t sign = (bits >> 16) & 0x8000;
	const uint32_t exponent = (bits >> 23) & 0xFF;
	const uint32_t fraction = bits & 0x7FFFFF;

	// Magnitudes from 2^16 up become infinity, while NaN stays a NaN.
	if (exponent >= 143) {
		if (exponent == 255 && fraction != 0) {
			return uint16_t(sign | 0x7FFF);
		}
		return uint16_t(sign | 0x7C00);
	}
	// The sign is dropped as well, so a tiny negative value gives plain 0.
	if (exponent <= 112) {
		// Below the smallest normal half; no subnormals are produced.
		return 0;
	}
	// The 13 low bits are cut, not rounded: 65535.0 becomes 0x7BFF, which is 65504.
	return uint16_t(sign | ((exponent - 112) << 10) | (fraction >> 13));
}

uint16_t Image::average_4_halves(uint16_t p_a, uint16_t p_b, uint16_t p_c, uint16_t p_d) {
	return float_to_half((((half_to_float(p_a) + half_to_float(p_b)) + half_to_float(p_c)) + half_to_float(p_d)) * 0.25f);
}

void Image::decode_rgbe9995(uint32_t p_word, float &r_r, float &r_g, float &r_b) {
	const int exponent = int(p_word >> 27);
	// The 9 turns the field into a fraction: exponent 16 with a field of 256 gives 256 x 2^-8 =
	// 1.0.
	const float scale = float(pow(2.0, exponent - 15 - 9));
	r_r = float(p_word & 0x1FF) * scale;
	r_g = float((p_word >> 9) & 0x1FF) * scale;
	r_b = float((p_word >> 18) & 0x1FF) * scale;
}

uint32_t Image::encode_rgbe9995(float p_r, float p_g, float p_b) {
	const float max_value = 65408.0f; // 511 x 2^7
	// Negative values and NaN store 0.
	const float r = p_r > 0.0f ? MIN(p_r, max_value) : 0.0f;
	const float g = p_g > 0.0f ? MIN(p_g, max_value) : 0.0f;
	const float b = p_b > 0.0f ? MIN(p_b, max_value) : 0.0f;
	const float largest = MAX(r, MAX(g, b));

	// When all channels are 0 the logarithm is minus infinity, and the comparison below catches
	// that before the cast to int.
	const double exponent_floor = floor(double(logf(largest)) / 0.6931471805599453);
	const int preliminary = exponent_floor < -16.0 ? 0 : int(exponent_floor) + 1 + 15;
	const float scaled_max = floorf(largest / powf(2.0f, float(preliminary - 24)) + 0.5f);
	// Rounding can lift the largest channel to 512, one past nine bits, and then the exponent goes
	// up by one: 1.9999 gives 512 at exponent 16 and is stored as 256 at 17.
	const int exponent = (scaled_max >= 0.0f && scaled_max < 512.0f) ? preliminary : preliminary + 1;
	const float scale = powf(2.0f, float(exponent - 24));

	const uint32_t red = uint32_t(floorf(r / scale + 0.5f));
	const uint32_t green = uint32_t(floorf(g / scale + 0.5f));
	const uint32_t blue = uint32_t(floorf(b / scale + 0.5f));
	return (red & 0x1FF) | ((green & 0x1FF) << 9) | ((blue & 0x1FF) << 18) | (uint32_t(exponent) << 27);
}
