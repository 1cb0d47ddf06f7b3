// The scaling kernels behind Image::resize: nearest, bilinear, cubic and
// Lanczos, each written once over the element type and the channel count.

#include "core/image.h"

#include <math.h>

enum ElementKind {
	ELEMENT_BYTE,
	ELEMENT_HALF,
	ELEMENT_FLOAT,
};

// Conversions of one element type to single precision and back; the byte
// form of the output rounds halves away from zero and clamps to 0..255.
template <int KIND>
struct ScaleTraits;

template <>
struct ScaleTraits<ELEMENT_BYTE> {
	typedef uint8_t Element;
	static _FORCE_INLINE_ float to_float(uint8_t p_value) { return float(p_value); }
	static _FORCE_INLINE_ uint8_t from_float(float p_value) {
		// The sum is taken in double because in single precision the largest float below 0.5 would
		// round up to 1.0.
		const double rounded = p_value > 0.0f ? double(p_value) + 0.5 : double(p_value) - 0.5;
		// Written as a negation so that NaN also ends here. Both range tests come before the cast,
		// which is undefined for values that do not fit.
		if (!(rounded > 0.0)) {
			return 0;
		}
		if (rounded >= 255.0) {
			return 255;
		}
		return uint8_t(rounded);
	}
};

template <>
struct ScaleTraits<ELEMENT_HALF> {
	typedef uint16_t Element;
	static _FORCE_INLINE_ float to_float(uint16_t p_value) { return Image::half_to_float(p_value); }
	// Inherits the limits of float_to_half: low bits are cut, and results below the smallest
	// normal half become 0.
	static _FORCE_INLINE_ uint16_t from_float(float p_value) { return Image::float_to_half(p_value); }
};

template <>
struct ScaleTraits<ELEMENT_FLOAT> {
	typedef float Element;
	static _FORCE_INLINE_ float to_float(float p_value) { return p_value; }
	// Nothing is clamped, so the overshoot of the cubic and Lanczos kernels stays in float images.
	static _FORCE_INLINE_ float from_float(float p_value) { return p_value; }
};

// Destination pixel (x, y) copies source pixel (x * sw / dw, y * sh / dh).
template <int KIND, int CC>
static void resample_nearest(const typename ScaleTraits<KIND>::Element *p_src, typename ScaleTraits<KIND>::Element *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	for (uint32_t y = 0; y < p_dst_height; y++) {
		// The product is formed in 64 bits so that large sizes do not wrap. The division rounds
		// down, which keeps the index below the source size: four pixels shrunk to two take
		// columns 0 and 2, and two grown to four take 0, 0, 1, 1.
		const uint32_t src_y = uint32_t(uint64_t(y) * p_src_height / p_dst_height);
		for (uint32_t x = 0; x < p_dst_width; x++) {
			const uint32_t src_x = uint32_t(uint64_t(x) * p_src_width / p_dst_width);
			const typename ScaleTraits<KIND>::Element *src = &p_src[(size_t(src_y) * p_src_width + src_x) * CC];
			typename ScaleTraits<KIND>::Element *dst = &p_dst[(size_t(y) * p_dst_width + x) * CC];
			for (int c = 0; c < CC; c++) {
				// Elements are copied without conversion, which is why _scale_level can also use
				// this kernel for packed pixels.
				dst[c] = src[c];
			}
		}
	}
}

// The source position of a destination pixel centre in 8-bit fixed point:
// the two neighbouring source indices and the fraction between them.
static _FORCE_INLINE_ void _bilinear_position(uint32_t p_index, uint32_t p_src_size, uint32_t p_dst_size, uint32_t &r_low, uint32_t &r_high, uint32_t &r_fraction) {
	// The 0.5 makes the whole product a double, so only the final value has to fit 32 bits, as it
	// does for source sizes below 2^24. Going from 4 to 2 pixels, index 0 gives position 256,
	// hence neighbours 0 and 1 with fraction 128, halfway between them.
	const uint32_t position = uint32_t((p_index + 0.5) * p_src_size * 256 / p_dst_size);
	// Within the first half pixel the subtraction would wrap around, so the index is held at 0.
	r_low = position >= 128 ? (position - 128) >> 8 : 0;
	// Past the last pixel centre both indices name the last pixel, and the fraction then has no
	// effect.
	r_high = MIN((position + 128) >> 8, p_src_size - 1);
	r_fraction = (position + 128) & 255;
}

template <int KIND, int CC>
static void resample_bilinear(const typename ScaleTraits<KIND>::Element *p_src, typename ScaleTraits<KIND>::Element *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	typedef ScaleTraits<KIND> Traits;
	// The columns are worked through in chunks whose source positions are
	// computed once for all rows, on the stack.
	const uint32_t CHUNK = 256;
	uint32_t lefts[CHUNK], rights[CHUNK], fractions[CHUNK];
	// Each chunk runs through all destination rows before the next one starts, so the three tables
	// are filled once per chunk and indexed by x - chunk_start.
	for (uint32_t chunk_start = 0; chunk_start < p_dst_width; chunk_start += CHUNK) {
		const uint32_t chunk_end = MIN(chunk_start + CHUNK, p_dst_width);
		for (uint32_t x = chunk_start; x < chunk_end; x++) {
			_bilinear_position(x, p_src_width, p_dst_width, lefts[x - chunk_start], rights[x - chunk_start], fractions[x - chunk_start]);
		}
		for (uint32_t y = 0; y < p_dst_height; y++) {
			uint32_t upper, lower, fy;
			_bilinear_position(y, p_src_height, p_dst_height, upper, lower, fy);
			const typename Traits::Element *upper_row = &p_src[size_t(upper) * p_src_width * CC];
			const typename Traits::Element *lower_row = &p_src[size_t(lower) * p_src_width * CC];
			typename Traits::Element *dst_row = &p_dst[size_t(y) * p_dst_width * CC];
			for (uint32_t x = chunk_start; x < chunk_end; x++) {
				const uint32_t left = lefts[x - chunk_start];
				const uint32_t right = rights[x - chunk_start];
				const uint32_t fx = fractions[x - chunk_start];
				const typename Traits::Element *a = &upper_row[left * CC];
				const typename Traits::Element *b = &upper_row[right * CC];
				const typename Traits::Element *c = &lower_row[left * CC];
				const typename Traits::Element *d = &lower_row[right * CC];
				typename Traits::Element *dst = &dst_row[x * CC];
				for (int k = 0; k < CC; k++) {
					// KIND is a template constant, but this is a plain if, so both branches must
					// compile for all three element types.
					if (KIND == ELEMENT_BYTE) {
						// 16-bit fixed point; the shifts floor toward minus infinity.
						const int32_t top_left = int32_t(a[k]) << 8;
						const int32_t top_right = int32_t(b[k]) << 8;
						const int32_t bottom_left = int32_t(c[k]) << 8;
						const int32_t bottom_right = int32_t(d[k]) << 8;
						// The difference is at most 65280 and the fraction at most 255, so the
						// product fits 32 bits. Between 10 and 20 at fraction 128 this gives 2560
						// + 1280 = 3840, which is 15 after the last shift.
						const int32_t top = top_left + (((top_right - top_left) * int32_t(fx)) >> 8);
						const int32_t bottom = bottom_left + (((bottom_right - bottom_left) * int32_t(fx)) >> 8);
						const int32_t mix = top + (((bottom - top) * int32_t(fy)) >> 8);
						// The last shift drops the fraction instead of rounding: halfway between 0
						// and 1 gives 0.
						dst[k] = typename Traits::Element((mix >> 8) & 0xFF);
					} else {
						// The fraction runs from 0 to 255, so the weight stays just below 1.
						const float gx = float(fx) / 256.0f;
						const float gy = float(fy) / 256.0f;
						const float fa = Traits::to_float(a[k]);
						const float fb = Traits::to_float(b[k]);
						const float fc = Traits::to_float(c[k]);
						const float fd = Traits::to_float(d[k]);
						const float top = (fb - fa) * gx + fa;
						const float bottom = (fd - fc) * gx + fc;
						dst[k] = Traits::from_float((bottom - top) * gy + top);
					}
				}
			}
		}
	}
}

// The cubic convolution kernel with a = -0.5.
static _FORCE_INLINE_ double cubic_weight(double p_t) {
	const double u = fabs(p_t);
	if (u <= 1.0) {
		return (1.5 * u - 2.5) * u * u + 1.0;
	}
	if (u < 2.0) {
		return ((-0.5 * u + 2.5) * u - 4.0) * u + 2.0;
	}
	return 0.0;
}

template <int KIND, int CC>
static void resample_cubic(const typename ScaleTraits<KIND>::Element *p_src, typename ScaleTraits<KIND>::Element *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	typedef ScaleTraits<KIND> Traits;
	const double xfac = double(p_src_width) / p_dst_width;
	const double yfac = double(p_src_height) / p_dst_height;
	// Signed 64-bit limits let the tap positions go below 0 before they are clamped.
	const int64_t max_x = int64_t(p_src_width) - 1;
	const int64_t max_y = int64_t(p_src_height) - 1;

	for (uint32_t y = 0; y < p_dst_height; y++) {
		const double oy = y * yfac - 0.5;
		const int64_t oy1 = int64_t(oy);
		const double dy = oy - oy1;
		for (uint32_t x = 0; x < p_dst_width; x++) {
			const double ox = x * xfac - 0.5;
			const int64_t ox1 = int64_t(ox);
			const double dx = ox - ox1;
			double values[CC] = {};
			for (int n = -1; n < 3; n++) {
				const double k1 = cubic_weight(dy - n);
				// Taps outside the image repeat the nearest edge row; columns are treated in the
				// same way below.
				const int64_t row = CLAMP(oy1 + n, int64_t(0), max_y);
				for (int m = -1; m < 3; m++) {
					const double k2 = k1 * cubic_weight(m - dx);
					const int64_t column = CLAMP(ox1 + m, int64_t(0), max_x);
					const typename Traits::Element *sample = &p_src[(size_t(row) * p_src_width + size_t(column)) * CC];
					for (int c = 0; c < CC; c++) {
						values[c] += Traits::to_float(sample[c]) * k2;
					}
				}
			}
			typename Traits::Element *dst = &p_dst[(size_t(y) * p_dst_width + x) * CC];
			for (int c = 0; c < CC; c++) {
				// The byte form clamps here, which catches sums pushed below 0 or above 255 by
				// negative weights.
				dst[c] = Traits::from_float(float(values[c]));
			}
		}
	}
}

static _FORCE_INLINE_ float _sincn(float p_z) {
	const double angle = double(p_z) * 3.141592653589793;
	// At 0 the quotient would be 0 / 0, while its limit is 1.
	if (angle == 0.0) {
		return 1.0f;
	}
	return float(sin(angle) / angle);
}

// The Lanczos window with three lobes.
static _FORCE_INLINE_ float lanczos_weight(float p_t) {
	if (fabsf(p_t) >= 3.0f) {
		return 0.0f;
	}
	// The second factor fades the first out towards distance 3. At 1.5 the factors are about
	// -0.212 and 0.637, which gives a weight near -0.135.
	return _sincn(p_t) * _sincn(p_t / 3.0f);
}

// Fills the weights of the taps p_first to p_last around p_centre; returns
// their sum.
static _FORCE_INLINE_ float _lanczos_taps(float *r_weights, int p_first, int p_last, float p_centre, float p_scale) {
	float total = 0.0f;
	for (int t = p_first; t <= p_last; t++) {
		const float w = lanczos_weight((float(t) + 0.5f - p_centre) / p_scale);
		r_weights[t - p_first] = w;
		total += w;
	}
	return total;
}

template <int KIND, int CC>
static bool resample_lanczos(const typename ScaleTraits<KIND>::Element *p_src, typename ScaleTraits<KIND>::Element *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	typedef ScaleTraits<KIND> Traits;
	const int src_width = int(p_src_width);
	const int src_height = int(p_src_height);
	const int dst_width = int(p_dst_width);
	const int dst_height = int(p_dst_height);

	float *buffer = static_cast<float *>(memalloc(sizeof(float) * size_t(src_height) * dst_width * CC));
	ERR_FAIL_COND_V(!buffer, false);

	// Horizontal pass: source rows into the buffer.
	{
		const float scale = float(src_width) / float(dst_width);
		// When shrinking, the window widens with the scale so that all source pixels under it
		// count. From 8 to 4 pixels the factor is 2 and half_width 6, up to 12 taps; when
		// enlarging the factor is 1 and there are at most 6.
		const float factor = MAX(scale, 1.0f);
		const int half_width = int(3.0f * factor);
		// The taps run from index - half_width + 1 to index + half_width, so 2 * half_width
		// entries are enough.
		float *weights = static_cast<float *>(memalloc(sizeof(float) * 2 * half_width));
		if (!weights) {
			memfree(buffer);
			ERR_FAIL_V(false);
		}
		// Columns form the outer loop because the weights depend only on x and then serve all
		// rows.
		for (int x = 0; x < dst_width; x++) {
			const float centre = (float(x) + 0.5f) * scale;
			const int index = int(centre);
			const int first = MAX(0, index - half_width + 1);
			const int last = MIN(src_width - 1, index + half_width);
			const float total = _lanczos_taps(weights, first, last, centre, factor);
			for (int y = 0; y < src_height; y++) {
				const typename Traits::Element *row = &p_src[size_t(y) * src_width * CC];
				float sums[CC] = {};
				for (int t = first; t <= last; t++) {
					const float w = weights[t - first];
					for (int c = 0; c < CC; c++) {
						sums[c] += Traits::to_float(row[t * CC + c]) * w;
					}
				}
				float *out = &buffer[(size_t(y) * dst_width + x) * CC];
				for (int c = 0; c < CC; c++) {
					// The buffer keeps unclamped floats, so overshoot from this pass goes into the
					// second one and rounding happens only once, at the end.
					out[c] = sums[c] / total;
				}
			}
		}
		memfree(weights);
	}

	// Vertical pass: the buffer into the destination.
	{
		const float scale = float(src_height) / float(dst_height);
		const float factor = MAX(scale, 1.0f);
		const int half_width = int(3.0f * factor);
		float *weights = static_cast<float *>(memalloc(sizeof(float) * 2 * half_width));
		if (!weights) {
			// ERR_FAIL_V returns, so the buffer of the first pass has to be freed before it.
			memfree(buffer);
			ERR_FAIL_V(false);
		}
		// Here the weights depend only on y, so rows form the outer loop and one set serves the
		// whole row.
		for (int y = 0; y < dst_height; y++) {
			const float centre = (float(y) + 0.5f) * scale;
			const int index = int(centre);
			const int first = MAX(0, index - half_width + 1);
			const int last = MIN(src_height - 1, index + half_width);
			const float total = _lanczos_taps(weights, first, last, centre, factor);
			for (int x = 0; x < dst_width; x++) {
				float sums[CC] = {};
				for (int t = first; t <= last; t++) {
					const float w = weights[t - first];
					// Taps select rows of the buffer, which still has the source height but
					// already the destination width.
					const float *in = &buffer[(size_t(t) * dst_width + x) * CC];
					for (int c = 0; c < CC; c++) {
						sums[c] += in[c] * w;
					}
				}
				typename Traits::Element *dst = &p_dst[(size_t(y) * dst_width + x) * CC];
				for (int c = 0; c < CC; c++) {
					dst[c] = Traits::from_float(sums[c] / total);
				}
			}
		}
		memfree(weights);
	}

	memfree(buffer);
	return true;
}

// Casts the byte pointers to the element type, so both must be aligned for it, and picks the
// kernel. Only Lanczos can report failure.
template <int KIND, int CC>
static bool _scale_kind(const uint8_t *p_src, uint8_t *p_dst, Image::Interpolation p_interpolation, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	typedef typename ScaleTraits<KIND>::Element Element;
	const Element *src = reinterpret_cast<const Element *>(p_src);
	Element *dst = reinterpret_cast<Element *>(p_dst);
	switch (p_interpolation) {
		case Image::INTERPOLATE_NEAREST:
			resample_nearest<KIND, CC>(src, dst, p_src_width, p_src_height, p_dst_width, p_dst_height);
			return true;
		case Image::INTERPOLATE_BILINEAR:
		// Trilinear runs the same kernel here; the mixing of two levels is in _blend_levels.
		case Image::INTERPOLATE_TRILINEAR:
			resample_bilinear<KIND, CC>(src, dst, p_src_width, p_src_height, p_dst_width, p_dst_height);
			return true;
		case Image::INTERPOLATE_CUBIC:
			resample_cubic<KIND, CC>(src, dst, p_src_width, p_src_height, p_dst_width, p_dst_height);
			return true;
		case Image::INTERPOLATE_LANCZOS:
			return resample_lanczos<KIND, CC>(src, dst, p_src_width, p_src_height, p_dst_width, p_dst_height);
	}
	// An unknown mode leaves the cleared destination.
	return true;
}

// Turns the channel count known at run time into a template argument, so the inner loops of the
// kernels have a fixed length. Any other count writes nothing and still returns true.
template <int KIND>
static bool _scale_channels(int p_channels, const uint8_t *p_src, uint8_t *p_dst, Image::Interpolation p_interpolation, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	switch (p_channels) {
		case 1:
			return _scale_kind<KIND, 1>(p_src, p_dst, p_interpolation, p_src_width, p_src_height, p_dst_width, p_dst_height);
		case 2:
			return _scale_kind<KIND, 2>(p_src, p_dst, p_interpolation, p_src_width, p_src_height, p_dst_width, p_dst_height);
		case 3:
			return _scale_kind<KIND, 3>(p_src, p_dst, p_interpolation, p_src_width, p_src_height, p_dst_width, p_dst_height);
		case 4:
			return _scale_kind<KIND, 4>(p_src, p_dst, p_interpolation, p_src_width, p_src_height, p_dst_width, p_dst_height);
	}
	return true;
}

// The range tests depend on the order of the Format enum: formats of one element type must stay
// next to each other, with the byte formats first. Dividing the pixel size by the element size
// gives the channel count, so RGBAF with 16 bytes has 4. A true result does not mean that pixels
// were written: a packed format in any mode but nearest leaves p_dst as it was.
bool Image::_scale_level(const uint8_t *p_src, uint8_t *p_dst, Format p_format, Interpolation p_interpolation, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	const int pixel_size = get_format_pixel_size(p_format);
	if (p_format <= FORMAT_RGBA8) {
		return _scale_channels<ELEMENT_BYTE>(pixel_size, p_src, p_dst, p_interpolation, p_src_width, p_src_height, p_dst_width, p_dst_height);
	}
	if (p_format >= FORMAT_RF && p_format <= FORMAT_RGBAF) {
		return _scale_channels<ELEMENT_FLOAT>(pixel_size / 4, p_src, p_dst, p_interpolation, p_src_width, p_src_height, p_dst_width, p_dst_height);
	}
	if (p_format >= FORMAT_RH && p_format <= FORMAT_RGBAH) {
		return _scale_channels<ELEMENT_HALF>(pixel_size / 2, p_src, p_dst, p_interpolation, p_src_width, p_src_height, p_dst_width, p_dst_height);
	}
	// Interpolating packed words would mix their bit fields, so only nearest is offered for them.
	if (p_interpolation == INTERPOLATE_NEAREST && p_format <= FORMAT_RGBE9995) {
		// The packed formats are copied whole, one 16- or 32-bit word a pixel.
		if (pixel_size == 2) {
			resample_nearest<ELEMENT_HALF, 1>(reinterpret_cast<const uint16_t *>(p_src), reinterpret_cast<uint16_t *>(p_dst), p_src_width, p_src_height, p_dst_width, p_dst_height);
		} else {
			resample_nearest<ELEMENT_FLOAT, 1>(reinterpret_cast<const float *>(p_src), reinterpret_cast<float *>(p_dst), p_src_width, p_src_height, p_dst_width, p_dst_height);
		}
	}
	return true;
}

// Mixes two levels of equal size and leaves the result in p_second, which is both input and
// output. Formats outside the three ranges leave it unchanged.
void Image::_blend_levels(const uint8_t *p_first, uint8_t *p_second, Format p_format, float p_first_weight, int p_width, int p_height) {
	const int pixel_size = get_format_pixel_size(p_format);
	const size_t pixel_count = size_t(p_width) * p_height;
	if (p_format <= FORMAT_RGBA8) {
		// The weight becomes a count of 256ths, capped so that 256 - k cannot wrap below 0. A
		// weight of 0.25 gives k = 64, and 200 over 100 becomes (12800 + 19200) >> 8 = 125.
		const uint32_t k = uint32_t(MIN(int(p_first_weight * 256.0f), 256));
		const size_t count = pixel_count * pixel_size;
		for (size_t i = 0; i < count; i++) {
			p_second[i] = uint8_t((k * p_first[i] + (256 - k) * p_second[i]) >> 8);
		}
	} else if (p_format >= FORMAT_RF && p_format <= FORMAT_RGBAF) {
		const float *first = reinterpret_cast<const float *>(p_first);
		float *second = reinterpret_cast<float *>(p_second);
		const size_t count = pixel_count * (pixel_size / 4);
		for (size_t i = 0; i < count; i++) {
			second[i] = first[i] * p_first_weight + second[i] * (1.0f - p_first_weight);
		}
	} else if (p_format >= FORMAT_RH && p_format <= FORMAT_RGBAH) {
		const uint16_t *first = reinterpret_cast<const uint16_t *>(p_first);
		uint16_t *second = reinterpret_cast<uint16_t *>(p_second);
		const size_t count = pixel_count * (pixel_size / 2);
		for (size_t i = 0; i < count; i++) {
			// Halves are widened for the arithmetic and packed again, since their bit patterns
			// cannot be weighted directly.
			second[i] = float_to_half(half_to_float(first[i]) * p_first_weight + half_to_float(second[i]) * (1.0f - p_first_weight));
		}
	}
}
