#pragma once

// A pixel image: one format, a size, and one pooled byte array holding level 0
// followed by every smaller mipmap level.
//
//     Ref<Image> image;
//     image.instance();
//     image->create(64, 64, false, Image::FORMAT_RGBA8);
//     image->lock();
//     image->set_pixel(3, 4, Color(1, 0, 0));
//     image->unlock();
//     image->resize(128, 128, Image::INTERPOLATE_LANCZOS);

#include "core/color.h"
#include "core/math/rect2.h"
#include "core/pool_vector.h"
#include "core/resource.h"

class Image;

typedef Error (*SavePNGFunc)(const String &p_path, const Ref<Image> &p_img);
typedef PoolVector<uint8_t> (*SavePNGBufferFunc)(const Ref<Image> &p_img);
typedef Ref<Image> (*ImageMemLoadFunc)(const uint8_t *p_png, int p_size);
typedef Ref<Image> (*ImageUnpackFunc)(const PoolVector<uint8_t> &p_data);

class Image : public Resource {
	OVCLASS(Image, Resource);

public:
	enum {
		MAX_WIDTH = 16384,
		MAX_HEIGHT = 16384,
	};

	enum Format : int {
		FORMAT_L8,
		FORMAT_LA8,
		FORMAT_R8,
		FORMAT_RG8,
		FORMAT_RGB8,
		FORMAT_RGBA8,
		FORMAT_RGBA4444,
		FORMAT_RGBA5551,
		FORMAT_RF,
		FORMAT_RGF,
		FORMAT_RGBF,
		FORMAT_RGBAF,
		FORMAT_RH,
		FORMAT_RGH,
		FORMAT_RGBH,
		FORMAT_RGBAH,
		FORMAT_RGBE9995,
		FORMAT_DXT1,
		FORMAT_DXT3,
		FORMAT_DXT5,
		FORMAT_RGTC_R,
		FORMAT_RGTC_RG,
		FORMAT_BPTC_RGBA,
		FORMAT_BPTC_RGBF,
		FORMAT_BPTC_RGBFU,
		FORMAT_PVRTC2,
		FORMAT_PVRTC2A,
		FORMAT_PVRTC4,
		FORMAT_PVRTC4A,
		FORMAT_ETC,
		FORMAT_ETC2_R11,
		FORMAT_ETC2_R11S,
		FORMAT_ETC2_RG11,
		FORMAT_ETC2_RG11S,
		FORMAT_ETC2_RGB8,
		FORMAT_ETC2_RGBA8,
		FORMAT_ETC2_RGB8A1,
		FORMAT_MAX
	};

	enum Interpolation {
		INTERPOLATE_NEAREST,
		INTERPOLATE_BILINEAR,
		INTERPOLATE_CUBIC,
		INTERPOLATE_TRILINEAR,
		INTERPOLATE_LANCZOS,
	};

	enum AlphaMode {
		ALPHA_NONE,
		ALPHA_BIT,
		ALPHA_BLEND
	};

	enum CompressMode {
		COMPRESS_S3TC,
		COMPRESS_PVRTC2,
		COMPRESS_PVRTC4,
		COMPRESS_ETC,
		COMPRESS_ETC2,
		COMPRESS_BPTC
	};

	enum CompressSource {
		COMPRESS_SOURCE_GENERIC,
		COMPRESS_SOURCE_SRGB,
		COMPRESS_SOURCE_NORMAL
	};

	// Codec hooks, installed by the drivers and modules at start-up; null
	// until then.
	static SavePNGFunc save_png_func;
	static SavePNGBufferFunc save_png_buffer_func;
	static ImageMemLoadFunc _png_mem_loader_func;
	static ImageMemLoadFunc _jpg_mem_loader_func;
	static ImageMemLoadFunc _webp_mem_loader_func;
	static ImageMemLoadFunc _tga_mem_loader_func;
	static ImageMemLoadFunc _bmp_mem_loader_func;
	static void (*_image_compress_bc_func)(Image *, float, CompressSource p_source);
	static void (*_image_compress_pvrtc2_func)(Image *);
	static void (*_image_compress_pvrtc4_func)(Image *);
	static void (*_image_compress_etc1_func)(Image *, float);
	static void (*_image_compress_etc2_func)(Image *, float, CompressSource p_source);
	static void (*_image_compress_bptc_func)(Image *, float, CompressSource p_source);
	static void (*_image_decompress_pvrtc)(Image *);
	static void (*_image_decompress_bc)(Image *);
	static ImageUnpackFunc lossless_unpacker;
	static ImageUnpackFunc lossy_unpacker;

private:
	PoolVector<uint8_t>::Write write_lock;
	Format format = FORMAT_L8;
	PoolVector<uint8_t> data;
	int width = 0;
	int height = 0;
	bool mipmaps = false;

	// Takes the other image's fields and shares its data, releasing a lock
	// held on the old data first.
	void _take_from(const Image &p_image);
	void _replace_contents(int p_width, int p_height, Format p_format, bool p_mipmaps, const PoolVector<uint8_t> &p_data);
	// Releases the write accessor; used before the data allocation changes.
	void _release_lock();
	// Offset and size of a level of the chain as the data holds it (each
	// level halves the one above, never below 1 x 1).
	void _get_level_layout(int p_level, int &r_offset, int &r_width, int &r_height) const;
	void _blit_rect_from(const Image *p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	Error _load_from_buffer(const PoolVector<uint8_t> &p_array, ImageMemLoadFunc p_loader);

	// Pixel kernels, written once per element type and channel count in
	// image_convert.cpp, image_mipmaps.cpp, image_scale.cpp and image_hq2x.cpp.
	static void _convert_8bit(const uint8_t *p_src, uint8_t *p_dst, int p_pixels, Format p_from, Format p_to);
	static void _generate_levels(uint8_t *p_data, Format p_format, int p_width, int p_height, int p_levels, bool p_renormalize);
	static void _halve_level(const uint8_t *p_src, uint8_t *p_dst, Format p_format, int p_width, int p_height, bool p_renormalize);
	// False when the work memory could not be allocated.
	static bool _scale_level(const uint8_t *p_src, uint8_t *p_dst, Format p_format, Interpolation p_interpolation, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height);
	static void _blend_levels(const uint8_t *p_first, uint8_t *p_second, Format p_format, float p_first_weight, int p_width, int p_height);
	static void _scale_hq2x(const uint32_t *p_src, uint32_t *p_dst, int p_width, int p_height);

protected:
	static void register_bindings();

public:
	// The only half-float conversions of the image code: widening is exact,
	// narrowing truncates.
	static float half_to_float(uint16_t p_half);
	static uint16_t float_to_half(float p_float);
	static uint16_t average_4_halves(uint16_t p_a, uint16_t p_b, uint16_t p_c, uint16_t p_d);
	// The shared-exponent word of the RGB9_E5 layout.
	static uint32_t encode_rgbe9995(float p_r, float p_g, float p_b);
	static void decode_rgbe9995(uint32_t p_word, float &r_r, float &r_g, float &r_b);

	static int get_format_pixel_size(Format p_format);
	static int get_format_pixel_rshift(Format p_format);
	static int get_format_block_size(Format p_format);
	static void get_format_min_pixel_size(Format p_format, int &r_w, int &r_h);
	static String get_format_name(Format p_format);
	// Byte size of levels 0 to p_mipmaps (-1: the whole chain) and the count
	// of levels after level 0, in 64 bits so an oversized request is seen.
	static int64_t compute_data_size_64(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps = -1);
	static int compute_data_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps = -1);
	static bool _can_modify(Format p_format) { return p_format <= FORMAT_RGBE9995 && p_format >= 0; }

	int get_width() const { return width; }
	int get_height() const { return height; }
	Vector2 get_size() const { return Vector2(float(width), float(height)); }
	bool has_mipmaps() const { return mipmaps; }
	int get_mipmap_count() const;
	Format get_format() const { return format; }
	int get_mipmap_offset(int p_mipmap) const;

	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	// Script forms of the two creation operations.
	void _create_empty(int p_width, int p_height, bool p_use_mipmaps, Format p_format) { create(p_width, p_height, p_use_mipmaps, p_format); }
	void _create_from_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) { create(p_width, p_height, p_use_mipmaps, p_format, p_data); }
	void clear_mipmaps();
	bool is_empty() const { return data.size() == 0; }
	PoolVector<uint8_t> get_data() const { return data; }
	Ref<Resource> duplicate(bool p_subresources = false) const override;
	void copy_internals_from(const Ref<Image> &p_image);

	void lock();
	void unlock();
	bool is_locked() const { return write_lock.ptr() != nullptr; }

	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);

	Error load(const String &p_path);
	Error save_png(const String &p_path) const;
	PoolVector<uint8_t> save_png_to_buffer() const;
	Error save_exr(const String &p_path, bool p_grayscale) const;
	Error load_png_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_jpg_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_webp_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_tga_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_bmp_from_buffer(const PoolVector<uint8_t> &p_array);

	Error compress(CompressMode p_mode, CompressSource p_source, float p_lossy_quality);
	Error decompress();
	bool is_compressed() const { return format > FORMAT_RGBE9995; }

	Color get_pixel(int p_x, int p_y) const;
	Color get_pixelv(const Point2 &p_src) const;
	void set_pixel(int p_x, int p_y, const Color &p_color);
	void set_pixelv(const Point2 &p_dst, const Color &p_color);

	void blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	void fill(const Color &p_color);

	void crop_from_point(int p_x, int p_y, int p_width, int p_height);
	void crop(int p_width, int p_height);
	Ref<Image> get_rect(const Rect2 &p_area) const;

	Error generate_mipmaps(bool p_renormalize = false);
	void shrink_x2();
	// Doubles both sides with the hq2x pixel-art upscaler.
	void expand_x2_hq2x();

	AlphaMode detect_alpha() const;
	bool is_invisible() const;
	Rect2 get_used_rect() const;
	void premultiply_alpha();
	void fix_alpha_edges();
	void srgb_to_linear();
	Ref<Image> rgbe_to_srgb();
	void normalmap_to_xy();
	void bumpmap_to_normalmap(float p_bump_scale = 1.0);

	void convert(Format p_new_format);
	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	void resize_to_po2(bool p_square = false, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	void flip_x();
	void flip_y();

	Image();
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	Image(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	// Decodes an encoded image of unknown length through the PNG, then the
	// JPEG memory loader.
	explicit Image(const uint8_t *p_mem_png_jpg);
	~Image();
};
