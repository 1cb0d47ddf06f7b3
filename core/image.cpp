/*
 * Keeps an image in one byte array, the full-size level first and any mipmap levels packed behind
 * it, and edits, converts, scales and stores it. Sizes and offsets come from per-format tables.
 * Pixel reads and writes go through one accessor that lock() sets and unlock() drops, while many
 * whole-image operations open short-lived accessors of their own. Operations that change width or
 * height fill a second image or array first and swap it in when it is complete. Compression,
 * decompression and the buffer codecs are reached through static hooks that start out null.
 */
#include "core/image.h"

#include "core/class_db.h"
#include "core/io/image_loader.h"
#include "core/math/math_funcs.h"
#include "core/method_bind_ext.inc"

#include <string.h>

// Bytes per pixel, right shift of each level's byte count, and smallest mipmap
// size of every format, in format order.
static const uint8_t format_pixel_size[Image::FORMAT_MAX] = {
	1, 2, 1, 2, 3, 4, 2, 2,									   // L8 to RGBA5551
	4, 8, 12, 16,											   // float
	2, 4, 6, 8,												   // half
	4,														   // RGBE9995
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 // compressed
};

// Lets formats with less than one byte per pixel share the integer pixel sizes above. A 4 x 4
// level of DXT1 has 16 pixels of size 1 and shift 1, so 16 >> 1 = 8 bytes; the same area in PVRTC2
// has shift 2 and takes 4.
static const uint8_t format_pixel_rshift[Image::FORMAT_MAX] = {
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	1, 0, 0, 1, 0, 0, 0, 0, // DXT1, DXT3, DXT5, RGTC_R, RGTC_RG, BPTC x3
	2, 2, 1, 1,				// PVRTC2, PVRTC2A, PVRTC4, PVRTC4A
	1, 1, 1, 0, 0, 1, 0, 1	// ETC, ETC2_R11, ETC2_R11S, ETC2_RG11, ETC2_RG11S, ETC2_RGB8, ETC2_RGBA8, ETC2_RGB8A1
};

// These texts are also the stored form of the format: _get_data() writes them and _set_data()
// searches them for an exact match. Changing one makes data saved under the old name unreadable,
// and two equal names would resolve to the first.
static const char *format_names[Image::FORMAT_MAX] = {
	"Lum8",
	"LumAlpha8",
	"Red8",
	"RedGreen",
	"RGB8",
	"RGBA8",
	"RGBA4444",
	"RGBA5551",
	"RFloat",
	"RGFloat",
	"RGBFloat",
	"RGBAFloat",
	"RHalf",
	"RGHalf",
	"RGBHalf",
	"RGBAHalf",
	"RGBE9995",
	"DXT1 RGB8",
	"DXT3 RGBA8",
	"DXT5 RGBA8",
	"RGTC Red8",
	"RGTC RedGreen8",
	"BPTC_RGBA",
	"BPTC_RGBF",
	"BPTC_RGBFU",
	"PVRTC2",
	"PVRTC2A",
	"PVRTC4",
	"PVRTC4A",
	"ETC",
	"ETC2_R11",
	"ETC2_R11S",
	"ETC2_RG11",
	"ETC2_RG11S",
	"ETC2_RGB8",
	"ETC2_RGBA8",
	"ETC2_RGB8A1",
};

// The hooks are shared by all images. The PNG savers, the buffer loaders, compress() and
// decompress() each test the hook they need before calling it, so an unset one gives an error code
// or an empty result.
SavePNGFunc Image::save_png_func = nullptr;
SavePNGBufferFunc Image::save_png_buffer_func = nullptr;
ImageMemLoadFunc Image::_png_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_jpg_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_webp_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_tga_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_bmp_mem_loader_func = nullptr;
void (*Image::_image_compress_bc_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_compress_pvrtc2_func)(Image *) = nullptr;
void (*Image::_image_compress_pvrtc4_func)(Image *) = nullptr;
void (*Image::_image_compress_etc1_func)(Image *, float) = nullptr;
void (*Image::_image_compress_etc2_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_compress_bptc_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_decompress_pvrtc)(Image *) = nullptr;
void (*Image::_image_decompress_bc)(Image *) = nullptr;
ImageUnpackFunc Image::lossless_unpacker = nullptr;
ImageUnpackFunc Image::lossy_unpacker = nullptr;

static _FORCE_INLINE_ bool _is_valid_format(Image::Format p_format) {
	return p_format >= 0 && p_format < Image::FORMAT_MAX;
}

// The format table.

int Image::get_format_pixel_size(Format p_format) {
	// A format out of range has size 0, which makes every byte count derived from it 0 instead of
	// reading past the table.
	return _is_valid_format(p_format) ? format_pixel_size[p_format] : 0;
}

int Image::get_format_pixel_rshift(Format p_format) {
	return _is_valid_format(p_format) ? format_pixel_rshift[p_format] : 0;
}

int Image::get_format_block_size(Format p_format) {
	// Relies on the order of the enum: everything after FORMAT_RGBE9995 is stored in blocks. A new
	// uncompressed format therefore has to go before it, and the tables above must follow.
	return (p_format > FORMAT_RGBE9995 && p_format < FORMAT_MAX) ? 4 : 1;
}

// Gives the smallest sides a mipmap level is counted with. get_mipmap_offset() stops halving at
// these values, so the case list decides where small levels of block formats are found.
void Image::get_format_min_pixel_size(Format p_format, int &r_w, int &r_h) {
	switch (p_format) {
		case FORMAT_PVRTC2:
		case FORMAT_PVRTC2A:
			r_w = 16;
			r_h = 8;
			break;
		case FORMAT_PVRTC4:
		case FORMAT_PVRTC4A:
			r_w = 8;
			r_h = 8;
			break;
		default:
			if (p_format > FORMAT_RGBE9995 && p_format < FORMAT_MAX) {
				r_w = 4;
				r_h = 4;
			} else {
				r_w = 1;
				r_h = 1;
			}
	}
}

String Image::get_format_name(Format p_format) {
	ERR_FAIL_INDEX_V(p_format, FORMAT_MAX, String());
	return format_names[p_format];
}

// Bytes of one level: each side padded to the block, then shifted.
static _FORCE_INLINE_ int64_t _level_bytes(int64_t p_width, int64_t p_height, int p_pixel_size, int p_shift, int p_block) {
	// Rounds the side up to whole blocks; a block of 1 leaves no remainder and changes nothing. A
	// 5 x 3 level of DXT1 counts as 8 x 4, which gives 32 >> 1 = 16 bytes.
	if (p_width % p_block) {
		p_width += p_block - p_width % p_block;
	}
	if (p_height % p_block) {
		p_height += p_block - p_height % p_block;
	}
	return (p_width * p_height * p_pixel_size) >> p_shift;
}

// Sums the levels from the largest down and returns in r_mipmaps the number of levels below the
// first. A 4 x 2 RGBA8 image with its full chain takes 32 + 8 + 4 = 44 bytes and has r_mipmaps =
// 2. The sum is kept in 64 bits so that callers can compare it with INT32_MAX before narrowing.
int64_t Image::compute_data_size_64(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps) {
	const int pixel_size = get_format_pixel_size(p_format);
	const int shift = get_format_pixel_rshift(p_format);
	const int block = get_format_block_size(p_format);
	int64_t size = 0;
	int w = p_width;
	int h = p_height;
	int level = 0;
	while (true) {
		size += _level_bytes(w, h, pixel_size, shift, block);
		// A negative p_mipmaps runs down to the 1 x 1 level. Zero or more stops at exactly that
		// level, so 0 counts the full-size level alone.
		if (p_mipmaps >= 0 ? level == p_mipmaps : (w <= 1 && h <= 1)) {
			break;
		}
		// Each side stops at 1 on its own, so a long, thin image goes on halving its longer side.
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
		level++;
	}
	r_mipmaps = level;
	return size;
}

int Image::compute_data_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps) {
	// Narrows without a check, so it suits sizes already known to fit. Sizes still to be validated
	// go through the 64-bit version.
	return int(compute_data_size_64(p_width, p_height, p_format, r_mipmaps, p_mipmaps));
}

int Image::get_mipmap_count() const {
	if (!mipmaps) {
		return 0;
	}
	int count = 0;
	// Only the level count is wanted here; the returned byte total is dropped. The count leaves
	// out the full-size level, so valid level numbers run from 0 to the count inclusive.
	compute_data_size_64(width, height, format, count, -1);
	return count;
}

int Image::get_mipmap_offset(int p_mipmap) const {
	// The bound is exclusive, hence the + 1: an image without mipmaps still accepts level 0, whose
	// offset is 0.
	ERR_FAIL_INDEX_V(p_mipmap, get_mipmap_count() + 1, -1);
	const int pixel_size = get_format_pixel_size(format);
	const int shift = get_format_pixel_rshift(format);
	const int block = get_format_block_size(format);
	int min_w = 1, min_h = 1;
	get_format_min_pixel_size(format, min_w, min_h);
	int64_t offset = 0;
	int w = width;
	int h = height;
	// Adds up the levels in front of the wanted one. In a 4 x 2 RGBA8 image level 2 starts at 32 +
	// 8 = 40.
	for (int i = 0; i < p_mipmap; i++) {
		offset += _level_bytes(w, h, pixel_size, shift, block);
		w = MAX(min_w, w >> 1);
		h = MAX(min_h, h >> 1);
	}
	return int(offset);
}

// Returns the real sides of the level along with its offset, since the scaling kernels need them
// as their source size. The sides stop at 1, not at the format's minimum as in
// get_mipmap_offset(). p_level is not checked here; resize() clamps it to the existing levels
// first.
void Image::_get_level_layout(int p_level, int &r_offset, int &r_width, int &r_height) const {
	const int pixel_size = get_format_pixel_size(format);
	const int shift = get_format_pixel_rshift(format);
	const int block = get_format_block_size(format);
	int64_t offset = 0;
	int w = width;
	int h = height;
	for (int i = 0; i < p_level; i++) {
		offset += _level_bytes(w, h, pixel_size, shift, block);
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
	}
	r_offset = int(offset);
	r_width = w;
	r_height = h;
}

// Creation, copying and locking.

void Image::_release_lock() {
	write_lock.release();
}

// Does not compare p_data with the geometry, so the caller must pass an array that already matches
// the size, format and mipmap flag given with it.
void Image::_replace_contents(int p_width, int p_height, Format p_format, bool p_mipmaps, const PoolVector<uint8_t> &p_data) {
	// A lock held by the caller moves to the new data, so the accessor never
	// outlives the allocation it was taken on.
	const bool was_locked = write_lock.ptr() != nullptr;
	write_lock.release();
	format = p_format;
	width = p_width;
	height = p_height;
	mipmaps = p_mipmaps;
	data = p_data;
	// An empty array has nothing to point into, so in that case the image ends up unlocked even if
	// it was locked before.
	if (was_locked && data.size()) {
		write_lock = data.write();
	}
}

void Image::_take_from(const Image &p_image) {
	_replace_contents(p_image.width, p_image.height, p_image.format, p_image.mipmaps, p_image.data);
}

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	ERR_FAIL_COND(p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_height > MAX_HEIGHT);
	// Refused while locked, because the accessor would go on pointing into the array that is
	// replaced below. The overload that takes data moves the lock instead.
	ERR_FAIL_COND(write_lock.ptr());
	ERR_FAIL_INDEX(p_format, FORMAT_MAX);

	int mipmap_count = 0;
	const int64_t size = compute_data_size_64(p_width, p_height, p_format, mipmap_count, p_use_mipmaps ? -1 : 0);
	// Array sizes are 32-bit. At 16 bytes per pixel, 2^27 pixels already need 2^31 bytes, one more
	// than INT32_MAX.
	ERR_FAIL_COND_MSG(size > INT32_MAX, "Image data size does not fit in 32 bits.");

	PoolVector<uint8_t> new_data;
	ERR_FAIL_COND(new_data.resize(int(size)) != OK);
	{
		// The inner scope ends the write access before the array is handed to the image. The
		// members are assigned only after this point, so a failed allocation leaves the previous
		// contents in place.
		PoolVector<uint8_t>::Write w = new_data.write();
		ERR_FAIL_COND(!w.ptr());
		memset(w.ptr(), 0, size_t(size));
	}
	data = new_data;
	width = p_width;
	height = p_height;
	mipmaps = p_use_mipmaps;
	format = p_format;
}

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	ERR_FAIL_COND(p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_height > MAX_HEIGHT);
	ERR_FAIL_INDEX(p_format, FORMAT_MAX);

	int mipmap_count = 0;
	const int64_t size = compute_data_size_64(p_width, p_height, p_format, mipmap_count, p_use_mipmaps ? -1 : 0);
	// The array must have exactly the computed length, mipmaps included: 4 x 2 RGBA8 needs 32
	// bytes without them and 44 with them. The comparison is made in 64 bits, so a huge request
	// cannot wrap around to a matching size.
	ERR_FAIL_COND(p_data.size() != size);

	_replace_contents(p_width, p_height, p_format, p_use_mipmaps, p_data);
}

void Image::clear_mipmaps() {
	if (!mipmaps || data.size() == 0) {
		return;
	}
	int count = 0;
	// The full-size level lies at the front, so cutting the array to that length drops the other
	// levels without moving a byte.
	const int size = compute_data_size(width, height, format, count, 0);
	// A locked allocation cannot shrink; the flag then keeps telling the
	// truth about the data.
	ERR_FAIL_COND(data.resize(size) != OK);
	mipmaps = false;
}

// The lock is not carried over: the copy starts unlocked whatever the state of this image.
// p_subresources has no effect.
Ref<Resource> Image::duplicate(bool p_subresources) const {
	Ref<Image> copy;
	copy.instance();
	copy->format = format;
	copy->width = width;
	copy->height = height;
	copy->mipmaps = mipmaps;
	copy->data = data;
	return copy;
}

// Takes geometry and data together through _take_from(), so a lock held on this image carries on
// over the new data. Copying an image onto itself changes nothing.
void Image::copy_internals_from(const Ref<Image> &p_image) {
	ERR_FAIL_COND(p_image.is_null());
	if (p_image.ptr() == this) {
		return;
	}
	_take_from(*p_image.ptr());
}

// Locks are not counted. A second lock() keeps the accessor already held, and a single unlock()
// drops it however often lock() was called. An image without data is reported and stays unlocked,
// so get_pixel() and set_pixel() go on refusing.
void Image::lock() {
	ERR_FAIL_COND(data.size() == 0);
	PoolVector<uint8_t>::Write w = data.write();
	if (w.ptr() != write_lock.ptr()) {
		write_lock = w;
	}
}

void Image::unlock() {
	write_lock.release();
}

Dictionary Image::_get_data() const {
	Dictionary d;
	d["width"] = width;
	d["height"] = height;
	// The format goes out by name, not by number, so stored data does not depend on the order of
	// the enum.
	d["format"] = get_format_name(format);
	d["mipmaps"] = mipmaps;
	d["data"] = data;
	return d;
}

void Image::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("width"));
	ERR_FAIL_COND(!p_data.has("height"));
	ERR_FAIL_COND(!p_data.has("format"));
	ERR_FAIL_COND(!p_data.has("mipmaps"));
	ERR_FAIL_COND(!p_data.has("data"));

	const int dwidth = p_data.get_valid("width");
	const int dheight = p_data.get_valid("height");
	const String dformat = p_data.get_valid("format");
	const bool dmipmaps = p_data.get_valid("mipmaps");
	const PoolVector<uint8_t> ddata = p_data.get_valid("data");

	// FORMAT_MAX marks "not found" and is refused after the search. The geometry and the length of
	// the bytes are then checked by create(), so a damaged dictionary leaves the image as it was.
	Format ddformat = FORMAT_MAX;
	for (int i = 0; i < FORMAT_MAX; i++) {
		if (dformat == format_names[i]) {
			ddformat = Format(i);
			break;
		}
	}
	ERR_FAIL_COND(ddformat == FORMAT_MAX);

	create(dwidth, dheight, dmipmaps, ddformat, ddata);
}

Image::Image() {}

// A constructor cannot return an error: when create() refuses, the object exists without data.
// Code here that builds a temporary image therefore tests is_empty() or the data size right
// afterwards.
Image::Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	mipmaps = p_use_mipmaps;
	create(p_width, p_height, p_use_mipmaps, p_format);
}

Image::Image(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	mipmaps = p_mipmaps;
	create(p_width, p_height, p_mipmaps, p_format, p_data);
}

// The length of the memory is not known here, so -1 goes to the loaders in its place. PNG is tried
// first, and JPG only if the image is still empty after that.
Image::Image(const uint8_t *p_mem_png_jpg) {
	if (_png_mem_loader_func) {
		copy_internals_from(_png_mem_loader_func(p_mem_png_jpg, -1));
	}
	if (is_empty() && _jpg_mem_loader_func) {
		copy_internals_from(_jpg_mem_loader_func(p_mem_png_jpg, -1));
	}
}

Image::~Image() {
	// The accessor goes before the data it points into.
	write_lock.release();
}

// Codec hooks and buffer loading.

Error Image::compress(CompressMode p_mode, CompressSource p_source, float p_lossy_quality) {
	// Every mode needs its own hook, and a missing one is reported as ERR_UNAVAILABLE with the
	// image untouched.
	switch (p_mode) {
		case COMPRESS_S3TC: {
			ERR_FAIL_COND_V(!_image_compress_bc_func, ERR_UNAVAILABLE);
			_image_compress_bc_func(this, p_lossy_quality, p_source);
		} break;
		case COMPRESS_PVRTC2: {
			ERR_FAIL_COND_V(!_image_compress_pvrtc2_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc2_func(this);
		} break;
		case COMPRESS_PVRTC4: {
			ERR_FAIL_COND_V(!_image_compress_pvrtc4_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc4_func(this);
		} break;
		case COMPRESS_ETC: {
			ERR_FAIL_COND_V(!_image_compress_etc1_func, ERR_UNAVAILABLE);
			_image_compress_etc1_func(this, p_lossy_quality);
		} break;
		case COMPRESS_ETC2: {
			ERR_FAIL_COND_V(!_image_compress_etc2_func, ERR_UNAVAILABLE);
			_image_compress_etc2_func(this, p_lossy_quality, p_source);
		} break;
		case COMPRESS_BPTC: {
			ERR_FAIL_COND_V(!_image_compress_bptc_func, ERR_UNAVAILABLE);
			_image_compress_bptc_func(this, p_lossy_quality, p_source);
		} break;
	}
	// The hooks return nothing, so OK means that the compressor was called. Whether the image has
	// changed is seen from its format.
	return OK;
}

Error Image::decompress() {
	// The range tests depend on the enum order: DXT1 to RGTC_RG go to one hook and the four PVRTC
	// formats to the other. Any other format, or a hook that is not set, gives ERR_UNAVAILABLE
	// without a report.
	if (format >= FORMAT_DXT1 && format <= FORMAT_RGTC_RG && _image_decompress_bc) {
		_image_decompress_bc(this);
	} else if (format >= FORMAT_PVRTC2 && format <= FORMAT_PVRTC4A && _image_decompress_pvrtc) {
		_image_decompress_pvrtc(this);
	} else {
		return ERR_UNAVAILABLE;
	}
	return OK;
}

// Decodes into a separate image and takes it over only when the loader returned one, so bad input
// leaves the present contents alone. An empty array and a missing loader both give
// ERR_INVALID_PARAMETER.
Error Image::_load_from_buffer(const PoolVector<uint8_t> &p_array, ImageMemLoadFunc p_loader) {
	const int buffer_size = p_array.size();
	ERR_FAIL_COND_V(buffer_size == 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!p_loader, ERR_INVALID_PARAMETER);

	Ref<Image> image;
	{
		// Read access is held just for the decoder's run and ends with this scope, before the
		// result is taken over.
		PoolVector<uint8_t>::Read r = p_array.read();
		image = p_loader(r.ptr(), buffer_size);
	}
	ERR_FAIL_COND_V(!image.is_valid(), ERR_PARSE_ERROR);

	_take_from(*image.ptr());
	return OK;
}

Error Image::load_png_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _png_mem_loader_func);
}

Error Image::load_jpg_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _jpg_mem_loader_func);
}

Error Image::load_webp_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _webp_mem_loader_func);
}

Error Image::load_tga_from_buffer(const PoolVector<uint8_t> &p_array) {
	// Tested here so that a missing decoder gives ERR_UNAVAILABLE. Without this line the shared
	// loader would answer ERR_INVALID_PARAMETER, as it does for PNG, JPG and WebP.
	ERR_FAIL_NULL_V(_tga_mem_loader_func, ERR_UNAVAILABLE);
	return _load_from_buffer(p_array, _tga_mem_loader_func);
}

Error Image::load_bmp_from_buffer(const PoolVector<uint8_t> &p_array) {
	ERR_FAIL_NULL_V(_bmp_mem_loader_func, ERR_UNAVAILABLE);
	return _load_from_buffer(p_array, _bmp_mem_loader_func);
}

// A counted reference to the image for the hooks; an image that no holder
// owns yet is handed over as a copy, so the temporary holder cannot delete it.
static Ref<Image> _counted_self(const Image *p_image) {
	// The const_cast is needed because a Ref holds a non-const image; the hooks receive this very
	// object when it is already counted.
	if (p_image->is_referenced()) {
		return Ref<Image>(const_cast<Image *>(p_image));
	}
	return p_image->duplicate();
}

Error Image::save_png(const String &p_path) const {
	if (save_png_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_png_func(p_path, _counted_self(this));
}

PoolVector<uint8_t> Image::save_png_to_buffer() const {
	if (save_png_buffer_func == nullptr) {
		return PoolVector<uint8_t>();
	}
	return save_png_buffer_func(_counted_self(this));
}

Error Image::save_exr(const String &p_path, bool p_grayscale) const {
	return ERR_UNAVAILABLE;
}

Error Image::load(const String &p_path) {
	// A Ref to an image that nobody holds would bring its count back to zero and delete it when
	// the call ends, so only a referenced image is passed on directly.
	if (is_referenced()) {
		return ImageLoader::load_image(p_path, Ref<Image>(this));
	}
	// Filled through a holder of its own, then taken over in place.
	Ref<Image> target;
	target.instance();
	const Error err = ImageLoader::load_image(p_path, target);
	// Runs before the error is returned, so the image takes whatever the loader left in the
	// target, on failure too.
	_take_from(*target.ptr());
	return err;
}

// Pixel access.

static _FORCE_INLINE_ float _byte_to_channel(uint8_t p_byte) {
	return float(p_byte / 255.0);
}

// Clamped to 0..p_max and truncated; NaN stores 0.
static _FORCE_INLINE_ uint32_t _channel_to_int(float p_channel, double p_max) {
	const double v = p_channel * p_max;
	// Written as a negated test because NaN fails every comparison. Converting NaN or a negative
	// value to an unsigned integer is undefined in C++.
	if (!(v > 0.0)) {
		return 0;
	}
	if (v > p_max) {
		return uint32_t(p_max);
	}
	// Drops the fraction: a channel of 0.5 with p_max 255 gives 127.5 and stores 127.
	return uint32_t(v);
}

static _FORCE_INLINE_ uint16_t _read_u16(const uint8_t *p_ptr) {
	// Puts the low byte first whatever the host's byte order, and works at odd addresses: bytes
	// 0x34, 0x12 read as 0x1234.
	return uint16_t(p_ptr[0] | (p_ptr[1] << 8));
}

static _FORCE_INLINE_ void _write_u16(uint8_t *p_ptr, uint16_t p_value) {
	p_ptr[0] = uint8_t(p_value & 0xFF);
	p_ptr[1] = uint8_t(p_value >> 8);
}

static _FORCE_INLINE_ uint32_t _read_u32(const uint8_t *p_ptr) {
	// Each byte is widened before its shift; a plain int would have the top byte shifted into its
	// sign bit.
	return uint32_t(p_ptr[0]) | (uint32_t(p_ptr[1]) << 8) | (uint32_t(p_ptr[2]) << 16) | (uint32_t(p_ptr[3]) << 24);
}

static _FORCE_INLINE_ void _write_u32(uint8_t *p_ptr, uint32_t p_value) {
	p_ptr[0] = uint8_t(p_value & 0xFF);
	p_ptr[1] = uint8_t((p_value >> 8) & 0xFF);
	p_ptr[2] = uint8_t((p_value >> 16) & 0xFF);
	p_ptr[3] = uint8_t(p_value >> 24);
}

static _FORCE_INLINE_ float _read_float(const uint8_t *p_ptr) {
	float value;
	// memcpy avoids alignment and aliasing trouble. Unlike the integer helpers above, it keeps the
	// host's own byte order.
	memcpy(&value, p_ptr, sizeof(float));
	return value;
}

static _FORCE_INLINE_ void _write_float(uint8_t *p_ptr, float p_value) {
	memcpy(p_ptr, &p_value, sizeof(float));
}

// Reads the full-size level only. Channels that the format lacks come back as 0 for colour and 1
// for alpha, and the grey formats repeat their value in all three colours. Every refused call
// reports and returns a default Color.
Color Image::get_pixel(int p_x, int p_y) const {
	if (!_can_modify(format)) {
		ERR_FAIL_V(Color());
	}
	const uint8_t *ptr = write_lock.ptr();
	ERR_FAIL_COND_V_MSG(!ptr, Color(), "Image must be locked with 'lock()' before using get_pixel().");
	ERR_FAIL_INDEX_V(p_x, width, Color());
	ERR_FAIL_INDEX_V(p_y, height, Color());

	// Rows are packed without padding. Pixel (2, 1) of an RGB8 image 4 wide has index 1 * 4 + 2 =
	// 6 and starts at byte 18.
	const uint32_t ofs = uint32_t(p_y) * uint32_t(width) + uint32_t(p_x);
	const uint8_t *p = ptr + ofs * format_pixel_size[format];
	switch (format) {
		case FORMAT_L8: {
			const float l = _byte_to_channel(p[0]);
			return Color(l, l, l, 1);
		}
		case FORMAT_LA8: {
			const float l = _byte_to_channel(p[0]);
			return Color(l, l, l, _byte_to_channel(p[1]));
		}
		case FORMAT_R8:
			return Color(_byte_to_channel(p[0]), 0, 0, 1);
		case FORMAT_RG8:
			return Color(_byte_to_channel(p[0]), _byte_to_channel(p[1]), 0, 1);
		case FORMAT_RGB8:
			return Color(_byte_to_channel(p[0]), _byte_to_channel(p[1]), _byte_to_channel(p[2]), 1);
		case FORMAT_RGBA8:
			return Color(_byte_to_channel(p[0]), _byte_to_channel(p[1]), _byte_to_channel(p[2]), _byte_to_channel(p[3]));
		case FORMAT_RGBA4444: {
			const uint16_t u = _read_u16(p);
			// Four bits per channel with red on top: 0xF08F gives red 15/15, green 0, blue 8/15
			// and alpha 15/15.
			return Color(float(((u >> 12) & 0xF) / 15.0), float(((u >> 8) & 0xF) / 15.0), float(((u >> 4) & 0xF) / 15.0), float((u & 0xF) / 15.0));
		}
		case FORMAT_RGBA5551: {
			const uint16_t u = _read_u16(p);
			// Five bits each for red, green and blue from the top, with alpha in the lowest bit:
			// 0xF801 is opaque pure red.
			return Color(float(((u >> 11) & 0x1F) / 31.0), float(((u >> 6) & 0x1F) / 31.0), float(((u >> 1) & 0x1F) / 31.0), float(u & 1));
		}
		case FORMAT_RF:
			return Color(_read_float(p), 0, 0, 1);
		case FORMAT_RGF:
			return Color(_read_float(p), _read_float(p + 4), 0, 1);
		case FORMAT_RGBF:
			return Color(_read_float(p), _read_float(p + 4), _read_float(p + 8), 1);
		case FORMAT_RGBAF:
			return Color(_read_float(p), _read_float(p + 4), _read_float(p + 8), _read_float(p + 12));
		case FORMAT_RH:
			return Color(half_to_float(_read_u16(p)), 0, 0, 1);
		case FORMAT_RGH:
			return Color(half_to_float(_read_u16(p)), half_to_float(_read_u16(p + 2)), 0, 1);
		case FORMAT_RGBH:
			return Color(half_to_float(_read_u16(p)), half_to_float(_read_u16(p + 2)), half_to_float(_read_u16(p + 4)), 1);
		case FORMAT_RGBAH:
			return Color(half_to_float(_read_u16(p)), half_to_float(_read_u16(p + 2)), half_to_float(_read_u16(p + 4)), half_to_float(_read_u16(p + 6)));
		case FORMAT_RGBE9995: {
			float r, g, b;
			decode_rgbe9995(_read_u32(p), r, g, b);
			return Color(r, g, b, 1);
		}
		default:
			ERR_FAIL_V(Color());
	}
}

Color Image::get_pixelv(const Point2 &p_src) const {
	// The casts truncate toward zero, so a coordinate of -0.5 becomes 0 and passes the range
	// check, while -1 is refused.
	return get_pixel(int(p_src.x), int(p_src.y));
}

// The counterpart of get_pixel(), with the same lock, range and layout rules. Channels that the
// format cannot hold are dropped. Only the full-size level changes; mipmap levels keep their old
// content until they are generated again.
void Image::set_pixel(int p_x, int p_y, const Color &p_color) {
	if (!_can_modify(format)) {
		ERR_FAIL();
	}
	uint8_t *ptr = write_lock.ptr();
	ERR_FAIL_COND_MSG(!ptr, "Image must be locked with 'lock()' before using set_pixel().");
	ERR_FAIL_INDEX(p_x, width);
	ERR_FAIL_INDEX(p_y, height);

	const uint32_t ofs = uint32_t(p_y) * uint32_t(width) + uint32_t(p_x);
	uint8_t *p = ptr + ofs * format_pixel_size[format];
	switch (format) {
		case FORMAT_L8:
			// Grey is the largest of the three channels, not a weighted brightness: (0.2, 0.8,
			// 0.4) stores 0.8 * 255 = 204.
			p[0] = uint8_t(_channel_to_int(MAX(p_color.r, MAX(p_color.g, p_color.b)), 255.0));
			break;
		case FORMAT_LA8:
			p[0] = uint8_t(_channel_to_int(MAX(p_color.r, MAX(p_color.g, p_color.b)), 255.0));
			p[1] = uint8_t(_channel_to_int(p_color.a, 255.0));
			break;
		case FORMAT_R8:
			p[0] = uint8_t(_channel_to_int(p_color.r, 255.0));
			break;
		case FORMAT_RG8:
			p[0] = uint8_t(_channel_to_int(p_color.r, 255.0));
			p[1] = uint8_t(_channel_to_int(p_color.g, 255.0));
			break;
		case FORMAT_RGB8:
			p[0] = uint8_t(_channel_to_int(p_color.r, 255.0));
			p[1] = uint8_t(_channel_to_int(p_color.g, 255.0));
			p[2] = uint8_t(_channel_to_int(p_color.b, 255.0));
			break;
		case FORMAT_RGBA8:
			p[0] = uint8_t(_channel_to_int(p_color.r, 255.0));
			p[1] = uint8_t(_channel_to_int(p_color.g, 255.0));
			p[2] = uint8_t(_channel_to_int(p_color.b, 255.0));
			p[3] = uint8_t(_channel_to_int(p_color.a, 255.0));
			break;
		case FORMAT_RGBA4444: {
			const uint16_t u = uint16_t((_channel_to_int(p_color.r, 15.0) << 12) | (_channel_to_int(p_color.g, 15.0) << 8) | (_channel_to_int(p_color.b, 15.0) << 4) | _channel_to_int(p_color.a, 15.0));
			_write_u16(p, u);
		} break;
		case FORMAT_RGBA5551: {
			// The single alpha bit is set only above one half, so an alpha of exactly 0.5 is
			// stored as transparent.
			const uint16_t u = uint16_t((_channel_to_int(p_color.r, 31.0) << 11) | (_channel_to_int(p_color.g, 31.0) << 6) | (_channel_to_int(p_color.b, 31.0) << 1) | (p_color.a > 0.5f ? 1 : 0));
			_write_u16(p, u);
		} break;
		case FORMAT_RF:
			// Float formats take the value as it is, with no clamping, so values below 0 or above
			// 1 survive. The integer formats above cut them to their range.
			_write_float(p, p_color.r);
			break;
		case FORMAT_RGF:
			_write_float(p, p_color.r);
			_write_float(p + 4, p_color.g);
			break;
		case FORMAT_RGBF:
			_write_float(p, p_color.r);
			_write_float(p + 4, p_color.g);
			_write_float(p + 8, p_color.b);
			break;
		case FORMAT_RGBAF:
			_write_float(p, p_color.r);
			_write_float(p + 4, p_color.g);
			_write_float(p + 8, p_color.b);
			_write_float(p + 12, p_color.a);
			break;
		case FORMAT_RH:
			_write_u16(p, float_to_half(p_color.r));
			break;
		case FORMAT_RGH:
			_write_u16(p, float_to_half(p_color.r));
			_write_u16(p + 2, float_to_half(p_color.g));
			break;
		case FORMAT_RGBH:
			_write_u16(p, float_to_half(p_color.r));
			_write_u16(p + 2, float_to_half(p_color.g));
			_write_u16(p + 4, float_to_half(p_color.b));
			break;
		case FORMAT_RGBAH:
			_write_u16(p, float_to_half(p_color.r));
			_write_u16(p + 2, float_to_half(p_color.g));
			_write_u16(p + 4, float_to_half(p_color.b));
			_write_u16(p + 6, float_to_half(p_color.a));
			break;
		case FORMAT_RGBE9995:
			_write_u32(p, encode_rgbe9995(p_color.r, p_color.g, p_color.b));
			break;
		default:
			ERR_FAIL();
	}
}

void Image::set_pixelv(const Point2 &p_dst, const Color &p_color) {
	set_pixel(int(p_dst.x), int(p_dst.y), p_color);
}

// Blit, blend and fill.

// Truncates toward zero, bounded so later sums cannot overflow.
static _FORCE_INLINE_ int _to_int(float p_value) {
	const float limit = float(1 << 30);
	// Negated so that NaN lands here as well and becomes 0. Converting NaN or a value outside the
	// range of int would be undefined.
	if (!(p_value > -limit)) {
		return p_value != p_value ? 0 : -(1 << 30);
	}
	if (p_value > limit) {
		return 1 << 30;
	}
	return int(p_value);
}

// Rectangle p_b clipped by p_a; apart rectangles give the zero rectangle.
static Rect2i _clip_int_rect(const Rect2i &p_a, const Rect2i &p_b) {
	// The comparisons are strict, so rectangles that only touch get past this test and yield a
	// width or height of 0. _clip_blit() turns those away by size.
	if (p_a.position.x > p_b.position.x + p_b.size.x || p_a.position.x + p_a.size.x < p_b.position.x ||
			p_a.position.y > p_b.position.y + p_b.size.y || p_a.position.y + p_a.size.y < p_b.position.y) {
		return Rect2i();
	}
	Rect2i result;
	result.position.x = MAX(p_a.position.x, p_b.position.x);
	result.position.y = MAX(p_a.position.y, p_b.position.y);
	// The far edge is the smaller of the two, measured from the new start: spans 0 to 4 and 3 to 8
	// give position 3 and size 1.
	result.size.x = MIN(p_a.position.x + p_a.size.x, p_b.position.x + p_b.size.x) - result.position.x;
	result.size.y = MIN(p_a.position.y + p_a.size.y, p_b.position.y + p_b.size.y) - result.position.y;
	return result;
}

// The clipping shared by the rectangle operations: the source start and the
// destination rectangle to visit. False when nothing is to be written.
static bool _clip_blit(const Rect2 &p_src_rect, const Point2 &p_dest, int p_src_width, int p_src_height, int p_dst_width, int p_dst_height, Point2i &r_src_start, Rect2i &r_dest) {
	Rect2i src_rect;
	src_rect.position = Point2i(_to_int(p_src_rect.position.x), _to_int(p_src_rect.position.y));
	src_rect.size = Point2i(_to_int(p_src_rect.size.x), _to_int(p_src_rect.size.y));
	// The source rectangle is cut to the source image first, so the size carried on to the
	// destination covers existing pixels only.
	Rect2i clipped = _clip_int_rect(Rect2i(Point2i(0, 0), Point2i(p_src_width, p_src_height)), src_rect);
	if (clipped.size.x <= 0 || clipped.size.y <= 0) {
		return false;
	}
	// A negative source position moves the target by the part that was cut off. Source x = -2 with
	// width 6 and destination x = 10 leaves 4 columns, and they start at 12, where they would have
	// landed uncut.
	const Point2i start(_to_int(p_dest.x - MIN(0.0f, p_src_rect.position.x)), _to_int(p_dest.y - MIN(0.0f, p_src_rect.position.y)));
	r_dest = _clip_int_rect(Rect2i(Point2i(0, 0), Point2i(p_dst_width, p_dst_height)), Rect2i(start, clipped.size));
	// Whatever was cut at the destination's near edge is skipped in the source too. With
	// destination x = -3 and source x = 0, the visible part starts at 0 and the source start
	// becomes 0 + 0 - (-3) = 3.
	r_src_start = clipped.position + r_dest.position - start;
	return r_dest.size.x > 0 && r_dest.size.y > 0;
}

// Copies raw bytes, so both images must have the same uncompressed format; the callers check that
// beforehand. It writes into the full-size level only and leaves the destination's mipmap levels
// as they were.
void Image::_blit_rect_from(const Image *p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	Point2i src_start;
	Rect2i dest;
	if (!_clip_blit(p_src_rect, p_dest, p_src->width, p_src->height, width, height, src_start, dest)) {
		return;
	}
	PoolVector<uint8_t>::Write wp = data.write();
	if (!wp.ptr()) {
		return;
	}
	uint8_t *dst_data = wp.ptr();
	PoolVector<uint8_t>::Read rp = p_src->data.read();
	const uint8_t *src_data = rp.ptr();
	const int pixel_size = get_format_pixel_size(format);
	for (int i = 0; i < dest.size.y; i++) {
		for (int j = 0; j < dest.size.x; j++) {
			const int src_x = src_start.x + j;
			const int src_y = src_start.y + i;
			const int dst_x = dest.position.x + j;
			const int dst_y = dest.position.y + i;
			const uint8_t *src = &src_data[(src_y * p_src->width + src_x) * pixel_size];
			uint8_t *dst = &dst_data[(dst_y * width + dst_x) * pixel_size];
			// Copying pixel_size bytes one by one serves every pixel layout without decoding, so
			// values arrive bit for bit.
			for (int k = 0; k < pixel_size; k++) {
				dst[k] = src[k];
			}
		}
	}
}

void Image::blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	// The formats must match because no conversion takes place; bytes of another layout would be
	// read as wrong colours and at wrong offsets.
	ERR_FAIL_COND(format != p_src->format);
	ERR_FAIL_COND(!_can_modify(format));
	_blit_rect_from(p_src.ptr(), p_src_rect, p_dest);
}

void Image::blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	ERR_FAIL_COND(p_mask.is_null());
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	const int maskdsize = p_mask->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(maskdsize == 0);
	// The mask is read at source coordinates, which is why it must have the size of the source and
	// not that of the destination.
	ERR_FAIL_COND(p_src->width != p_mask->width);
	ERR_FAIL_COND(p_src->height != p_mask->height);
	ERR_FAIL_COND(format != p_src->format);
	ERR_FAIL_COND(!_can_modify(format));

	Point2i src_start;
	Rect2i dest;
	if (!_clip_blit(p_src_rect, p_dest, p_src->width, p_src->height, width, height, src_start, dest)) {
		return;
	}
	Image *mask = p_mask.ptr();
	// get_pixel() on the mask needs its lock. Source and destination are reached through direct
	// accessors instead.
	mask->lock();
	{
		PoolVector<uint8_t>::Write wp = data.write();
		PoolVector<uint8_t>::Read rp = p_src->data.read();
		if (wp.ptr()) {
			uint8_t *dst_data = wp.ptr();
			const uint8_t *src_data = rp.ptr();
			const int pixel_size = get_format_pixel_size(format);
			for (int i = 0; i < dest.size.y; i++) {
				for (int j = 0; j < dest.size.x; j++) {
					const int src_x = src_start.x + j;
					const int src_y = src_start.y + i;
					// The mask only decides yes or no: any alpha other than 0 copies the pixel
					// whole. A mask format without alpha reads as 1 everywhere and so lets every
					// pixel through.
					if (mask->get_pixel(src_x, src_y).a == 0.0f) {
						continue;
					}
					const int dst_x = dest.position.x + j;
					const int dst_y = dest.position.y + i;
					const uint8_t *src = &src_data[(src_y * p_src->width + src_x) * pixel_size];
					uint8_t *dst = &dst_data[(dst_y * width + dst_x) * pixel_size];
					for (int k = 0; k < pixel_size; k++) {
						dst[k] = src[k];
					}
				}
			}
		}
	}
	mask->unlock();
}

// "Over" compositing of one source pixel onto one destination pixel.
static _FORCE_INLINE_ Color _blend_over(const Color &p_dc, const Color &p_sc) {
	Color out;
	// Colours are stored unmultiplied, so each is weighted by its alpha and the sum divided by the
	// resulting alpha. Blue at alpha 0.5 over opaque red gives alpha 1 * 0.5 + 0.5 = 1, red 0.5
	// and blue 0.5.
	out.a = p_dc.a * (1.0f - p_sc.a) + p_sc.a;
	// Two fully transparent pixels would otherwise lead to 0 / 0 in the divisions below.
	if (out.a == 0.0f) {
		return Color(0, 0, 0, 0);
	}
	out.r = (p_dc.r * p_dc.a * (1.0f - p_sc.a) + p_sc.r * p_sc.a) / out.a;
	out.g = (p_dc.g * p_dc.a * (1.0f - p_sc.a) + p_sc.g * p_sc.a) / out.a;
	out.b = (p_dc.b * p_dc.a * (1.0f - p_sc.a) + p_sc.b * p_sc.a) / out.a;
	return out;
}

void Image::blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(format != p_src->format);

	Point2i src_start;
	Rect2i dest;
	if (!_clip_blit(p_src_rect, p_dest, p_src->width, p_src->height, width, height, src_start, dest)) {
		return;
	}
	Image *src = p_src.ptr();
	// Both images go through the pixel accessors here, so both need a lock. It is taken after the
	// clipping, so the early return above leaves nothing locked.
	lock();
	src->lock();
	for (int i = 0; i < dest.size.y; i++) {
		for (int j = 0; j < dest.size.x; j++) {
			const int dst_x = dest.position.x + j;
			const int dst_y = dest.position.y + i;
			const Color sc = src->get_pixel(src_start.x + j, src_start.y + i);
			// Leaves the destination bytes untouched. Passing them through get_pixel() and
			// set_pixel() could alter them slightly, because integer formats truncate on storing.
			if (sc.a == 0.0f) {
				continue;
			}
			const Color dc = get_pixel(dst_x, dst_y);
			set_pixel(dst_x, dst_y, _blend_over(dc, sc));
		}
	}
	src->unlock();
	unlock();
}

void Image::blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	ERR_FAIL_COND(p_mask.is_null());
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	const int maskdsize = p_mask->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(maskdsize == 0);
	ERR_FAIL_COND(p_src->width != p_mask->width);
	ERR_FAIL_COND(p_src->height != p_mask->height);
	ERR_FAIL_COND(format != p_src->format);

	Point2i src_start;
	Rect2i dest;
	if (!_clip_blit(p_src_rect, p_dest, p_src->width, p_src->height, width, height, src_start, dest)) {
		return;
	}
	Image *src = p_src.ptr();
	Image *mask = p_mask.ptr();
	lock();
	src->lock();
	mask->lock();
	for (int i = 0; i < dest.size.y; i++) {
		for (int j = 0; j < dest.size.x; j++) {
			const int src_x = src_start.x + j;
			const int src_y = src_start.y + i;
			// The mask selects pixels and does not scale the source's alpha: a mask alpha of 0.1
			// blends just as one of 1 does. Testing it first also spares decoding the source
			// pixel.
			if (mask->get_pixel(src_x, src_y).a == 0.0f) {
				continue;
			}
			const Color sc = src->get_pixel(src_x, src_y);
			if (sc.a == 0.0f) {
				continue;
			}
			const int dst_x = dest.position.x + j;
			const int dst_y = dest.position.y + i;
			const Color dc = get_pixel(dst_x, dst_y);
			set_pixel(dst_x, dst_y, _blend_over(dc, sc));
		}
	}
	mask->unlock();
	src->unlock();
	unlock();
}

// Encodes the colour once, into the first pixel, and repeats those bytes over the rest of the
// full-size level. This works for every layout that set_pixel() can write.
void Image::fill(const Color &p_color) {
	ERR_FAIL_COND(!_can_modify(format));
	lock();
	uint8_t *ptr = write_lock.ptr();
	if (!ptr) {
		return; // The lock has reported the missing data.
	}
	set_pixel(0, 0, p_color);
	const int pixel_size = get_format_pixel_size(format);
	const int pixel_count = width * height;
	// Starts at 1 because pixel 0 is the pattern being copied.
	for (int i = 1; i < pixel_count; i++) {
		memcpy(ptr + i * pixel_size, ptr, pixel_size);
	}
	unlock();
}

// Cropping and sub-images.

void Image::crop_from_point(int p_x, int p_y, int p_width, int p_height) {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	// The far edge of the area is held to the size limits, but it may lie beyond the image itself;
	// that part is filled with zero bytes.
	ERR_FAIL_COND(p_x + p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_y + p_height > MAX_HEIGHT);
	ERR_FAIL_COND(p_x < 0 || p_y < 0);

	if (p_x == 0 && p_y == 0 && p_width == width && p_height == height) {
		return;
	}

	const int pixel_size = get_format_pixel_size(format);
	const bool had_mipmaps = mipmaps;
	Ref<Image> dst = memnew(Image(p_width, p_height, false, format));
	ERR_FAIL_COND(dst->is_empty());
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();
		const uint8_t *src = r.ptr();
		uint8_t *out = w.ptr();
		for (int row = 0; row < p_height; row++) {
			const int src_y = p_y + row;
			for (int col = 0; col < p_width; col++) {
				const int src_x = p_x + col;
				uint8_t *dst_pixel = &out[(row * p_width + col) * pixel_size];
				// Each pixel is tested on its own, since the area can leave the image on the right
				// or at the bottom. Cropping 4 columns from x = 2 of an image 4 wide copies
				// columns 2 and 3 and clears the other two.
				if (src_x < width && src_y < height) {
					memcpy(dst_pixel, &src[(src_y * width + src_x) * pixel_size], pixel_size);
				} else {
					memset(dst_pixel, 0, pixel_size);
				}
			}
		}
	}
	// The old levels show the uncropped picture, so the chain is built anew from the cropped
	// level. The accessors above are closed by then, as generating mipmaps resizes the array.
	if (had_mipmaps) {
		dst->generate_mipmaps();
	}
	_take_from(**dst);
}

void Image::crop(int p_width, int p_height) {
	crop_from_point(0, 0, p_width, p_height);
}

Ref<Image> Image::get_rect(const Rect2 &p_area) const {
	// The constructor refuses a size of 0 or less, which leaves the image empty; the first check
	// below then returns it as it is.
	Ref<Image> img = memnew(Image(_to_int(p_area.size.x), _to_int(p_area.size.y), mipmaps, format));
	// The checks of blit_rect, with this image as the source.
	const int dsize = img->data.size();
	const int srcdsize = data.size();
	ERR_FAIL_COND_V(dsize == 0, img);
	ERR_FAIL_COND_V(srcdsize == 0, img);
	ERR_FAIL_COND_V(!_can_modify(format), img);
	// Works on this image directly because it is const and may have no holder, while blit_rect()
	// asks for a Ref. An area that starts left of or above the image keeps its offset, so the
	// uncovered border stays zero.
	img->_blit_rect_from(this, p_area, Point2(0, 0));
	return img;
}

// Alpha, colour-space and normal-map operations.

Image::AlphaMode Image::detect_alpha() const {
	const int len = data.size();
	if (len == 0) {
		return ALPHA_NONE;
	}
	if (format == FORMAT_LA8 || format == FORMAT_RGBA8) {
		const int pixel_size = format_pixel_size[format];
		const int pixel_count = width * height;
		PoolVector<uint8_t>::Read r = data.read();
		// Alpha is the last byte of a pixel in both formats, so one pointer moved to it and
		// stepped by the pixel size serves LA8 and RGBA8 alike.
		const uint8_t *alpha = r.ptr() + pixel_size - 1;
		bool bit = false;
		for (int i = 0; i < pixel_count; i++) {
			const uint8_t a = alpha[i * pixel_size];
			// Values within 1 of either end count as fully transparent or opaque. Alpha 0 or 1
			// marks a cut-out, 254 and 255 count as solid, and the first value from 2 to 253
			// settles the answer as blended.
			if (a > 1 && a < 254) {
				return ALPHA_BLEND;
			}
			if (a < 2) {
				bit = true;
			}
		}
		return bit ? ALPHA_BIT : ALPHA_NONE;
	}
	// The bytes of these formats are not examined: the answer follows from the format alone, even
	// if the picture happens to be opaque.
	if (format == FORMAT_DXT3 || format == FORMAT_DXT5 || format == FORMAT_PVRTC2A || format == FORMAT_PVRTC4A) {
		return ALPHA_BLEND;
	}
	return ALPHA_NONE;
}

bool Image::is_invisible() const {
	if (format == FORMAT_L8 || format == FORMAT_RG8 || format == FORMAT_RGB8) {
		return false;
	}
	if (data.size() == 0) {
		return true;
	}
	switch (format) {
		case FORMAT_LA8:
		case FORMAT_RGBA8: {
			const int pixel_size = format_pixel_size[format];
			const int pixel_count = width * height;
			PoolVector<uint8_t>::Read r = data.read();
			const uint8_t *alpha = r.ptr() + pixel_size - 1;
			for (int i = 0; i < pixel_count; i++) {
				// One alpha byte other than 0 in the full-size level is enough to end the search.
				if (alpha[i * pixel_size] != 0) {
					return false;
				}
			}
			return true;
		}
		case FORMAT_DXT3:
		case FORMAT_DXT5:
		case FORMAT_PVRTC2A:
		case FORMAT_PVRTC4A:
			return false;
		default:
			return true;
	}
}

Rect2 Image::get_used_rect() const {
	// Without an alpha channel every pixel counts as used, so the answer is the whole image and no
	// pixel is read.
	if (format != FORMAT_LA8 && format != FORMAT_RGBA8 && format != FORMAT_RGBA4444 && format != FORMAT_RGBA5551 && format != FORMAT_RGBAF && format != FORMAT_RGBAH) {
		return Rect2(Point2(), Size2(float(width), float(height)));
	}
	if (data.size() == 0) {
		return Rect2();
	}
	// Reading goes through the pixel accessors, which need the lock.
	Image *self = const_cast<Image *>(this);
	self->lock();
	// The minimums start above any coordinate and the maximums at -1, so the first visible pixel
	// replaces all four. A maxx still at -1 after the loops means that none was found.
	int minx = 0xFFFFFF, miny = 0xFFFFFFF;
	int maxx = -1, maxy = -1;
	for (int j = 0; j < height; j++) {
		for (int i = 0; i < width; i++) {
			// Negated so that a NaN alpha in the float formats counts as invisible.
			if (!(get_pixel(i, j).a > 0)) {
				continue;
			}
			minx = MIN(i, minx);
			maxx = MAX(i, maxx);
			miny = MIN(j, miny);
			maxy = MAX(j, maxy);
		}
	}
	self->unlock();
	if (maxx == -1) {
		return Rect2();
	}
	// The bounds are inclusive, hence the + 1: a single visible pixel at (3, 2) gives the
	// rectangle (3, 2, 1, 1).
	return Rect2(float(minx), float(miny), float(maxx - minx + 1), float(maxy - miny + 1));
}

void Image::premultiply_alpha() {
	if (data.size() == 0 || format != FORMAT_RGBA8) {
		return;
	}
	PoolVector<uint8_t>::Write w = data.write();
	uint8_t *p = w.ptr();
	if (!p) {
		return;
	}
	const int pixel_count = width * height;
	for (int i = 0; i < pixel_count; i++) {
		uint8_t *pixel = &p[i * 4];
		const uint32_t a = pixel[3];
		// The shift divides by 256 in place of 255. At alpha 128 a value of 200 becomes 25600 >> 8
		// = 100; at alpha 255 it becomes 199. The result does not record that it was multiplied,
		// so a second call darkens the colours again.
		pixel[0] = uint8_t((uint32_t(pixel[0]) * a) >> 8);
		pixel[1] = uint8_t((uint32_t(pixel[1]) * a) >> 8);
		pixel[2] = uint8_t((uint32_t(pixel[2]) * a) >> 8);
	}
}

// Gives nearly transparent pixels the colour of the nearest sufficiently opaque one and keeps
// their own alpha, so that filtering across an edge does not pull in a stray colour. Pixels with
// nothing suitable in reach stay as they are.
void Image::fix_alpha_edges() {
	if (data.size() == 0 || format != FORMAT_RGBA8) {
		return;
	}
	// Reads come from the data as it was; the writes make a private copy.
	const PoolVector<uint8_t> source = data;
	PoolVector<uint8_t> target = data;
	PoolVector<uint8_t>::Write w = target.write();
	if (!w.ptr()) {
		return;
	}
	PoolVector<uint8_t>::Read r = source.read();
	const uint8_t *src = r.ptr();
	uint8_t *dst = w.ptr();
	const int alpha_threshold = 20;
	const int max_radius = 4;
	for (int i = 0; i < height; i++) {
		for (int j = 0; j < width; j++) {
			const uint8_t *from = &src[(i * width + j) * 4];
			if (from[3] >= alpha_threshold) {
				continue;
			}
			int closest_dist = 0x7FFFFFFF;
			const uint8_t *closest = nullptr;
			// The search window is a square of up to 9 x 9 pixels, cut off at the image borders.
			const int from_x = MAX(0, j - max_radius);
			const int to_x = MIN(width - 1, j + max_radius);
			const int from_y = MAX(0, i - max_radius);
			const int to_y = MIN(height - 1, i + max_radius);
			for (int k = from_y; k <= to_y; k++) {
				for (int l = from_x; l <= to_x; l++) {
					const int dy = i - k;
					const int dx = j - l;
					// The squared distance orders the candidates just as well and needs no root;
					// the farthest corner of the window has 16 + 16 = 32.
					const int dist = dy * dy + dx * dx;
					// With >= the first of several equally near pixels wins, in row order, which
					// keeps the result repeatable.
					if (dist >= closest_dist) {
						continue;
					}
					const uint8_t *candidate = &src[(k * width + l) * 4];
					if (candidate[3] >= alpha_threshold) {
						closest_dist = dist;
						closest = candidate;
					}
				}
			}
			if (closest) {
				uint8_t *to = &dst[(i * width + j) * 4];
				to[0] = closest[0];
				to[1] = closest[1];
				to[2] = closest[2];
			}
		}
	}
	// Both accessors are closed before the finished array replaces the image's data.
	r.release();
	w.release();
	data = target;
}

// Entry c: the integer part of 255 x the sRGB decoding of c / 255.
struct SRGBToLinearTable {
	uint8_t values[256];
	SRGBToLinearTable() {
		for (int c = 0; c < 256; c++) {
			const double v = c / 255.0;
			// The sRGB curve is linear near black and a power above that. Entry 128 has v = 0.502
			// and l = 0.2159, so 55.04 is stored as 55.
			const double l = v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
			values[c] = uint8_t(MIN(255.0, l * 255.0));
		}
	}
};

void Image::srgb_to_linear() {
	if (data.size() == 0) {
		return;
	}
	ERR_FAIL_COND(format != FORMAT_RGB8 && format != FORMAT_RGBA8);
	// Built once, on the first call that gets this far, and shared by all later ones.
	static const SRGBToLinearTable srgb_table;
	const uint8_t *table = srgb_table.values;
	PoolVector<uint8_t>::Write w = data.write();
	uint8_t *p = w.ptr();
	if (!p) {
		return;
	}
	const int pixel_size = format_pixel_size[format];
	// Counted from the array's length and not from width and height, so the mipmap levels are
	// converted too. They are packed without gaps, so stepping by whole pixels stays aligned.
	// Alpha is left alone.
	const int pixel_count = data.size() / pixel_size;
	for (int i = 0; i < pixel_count; i++) {
		uint8_t *pixel = &p[i * pixel_size];
		pixel[0] = table[pixel[0]];
		pixel[1] = table[pixel[1]];
		pixel[2] = table[pixel[2]];
	}
}

// The inverse curve, with exponent 1 / 2.4: 0.5 becomes 0.735. It does not clamp, so a bright
// value stays above 1 until set_pixel() cuts it to 255 in an 8-bit format.
static _FORCE_INLINE_ float _linear_to_srgb(float p_channel) {
	if (p_channel < 0.0031308f) {
		return float(12.92 * p_channel);
	}
	return float(1.055 * powf(p_channel, 0.41666666f) - 0.055);
}

// Leaves this image's pixels as they are and returns a new RGB8 one, or a null reference for
// missing data, a wrong format or a failed allocation.
Ref<Image> Image::rgbe_to_srgb() {
	if (data.size() == 0) {
		return Ref<Image>();
	}
	ERR_FAIL_COND_V(format != FORMAT_RGBE9995, Ref<Image>());

	Ref<Image> new_image;
	new_image.instance();
	new_image->create(width, height, false, FORMAT_RGB8);
	ERR_FAIL_COND_V(new_image->is_empty(), Ref<Image>());

	lock();
	new_image->lock();
	for (int row = 0; row < height; row++) {
		for (int col = 0; col < width; col++) {
			const Color c = get_pixel(col, row);
			new_image->set_pixel(col, row, Color(_linear_to_srgb(c.r), _linear_to_srgb(c.g), _linear_to_srgb(c.b), c.a));
		}
	}
	// Unlocking comes before the mipmaps: a locked array cannot grow to hold them.
	unlock();
	new_image->unlock();

	if (has_mipmaps()) {
		new_image->generate_mipmaps();
	}
	return new_image;
}

void Image::normalmap_to_xy() {
	convert(FORMAT_RGBA8);
	if (format == FORMAT_RGBA8 && data.size()) {
		PoolVector<uint8_t>::Write w = data.write();
		uint8_t *p = w.ptr();
		if (p) {
			// Again taken from the array's length, so that every mipmap level is rearranged as
			// well.
			const int pixel_count = data.size() / 4;
			for (int i = 0; i < pixel_count; i++) {
				uint8_t *pixel = &p[i * 4];
				const uint8_t r = pixel[0];
				const uint8_t g = pixel[1];
				// Moves X into alpha and Y into all three colours, so the LA8 form carries Y as
				// its grey and X as its alpha. Z is discarded. Both inputs are saved in locals
				// first because pixel[0] is overwritten at once.
				pixel[0] = g;
				pixel[1] = g;
				pixel[2] = g;
				pixel[3] = r;
			}
		}
	} else if (data.size()) {
		return; // The conversion refused and reported; the bytes are not RGBA8.
	}
	convert(FORMAT_LA8);
}

void Image::bumpmap_to_normalmap(float p_bump_scale) {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(write_lock.ptr());
	// Brings the heights to one float per pixel, which is what the cast below expects. The output
	// also has 4 bytes per pixel.
	convert(FORMAT_RF);

	PoolVector<uint8_t> result_image;
	const int64_t result_size = int64_t(width) * height * 4;
	ERR_FAIL_COND(result_size > INT32_MAX);
	{
		PoolVector<uint8_t>::Read rp = data.read();
		ERR_FAIL_COND(!rp.ptr());
		ERR_FAIL_COND(result_image.resize(int(result_size)) != OK);
		PoolVector<uint8_t>::Write wp = result_image.write();
		ERR_FAIL_COND(!wp.ptr());
		const float *heights = reinterpret_cast<const float *>(rp.ptr());
		uint8_t *out = wp.ptr();
		for (int ty = 0; ty < height; ty++) {
			// The last row and column take their neighbour from the opposite side, so the normals
			// of a tiling height map join without a seam.
			const int py = ty + 1 < height ? ty + 1 : 0;
			for (int tx = 0; tx < width; tx++) {
				const int px = tx + 1 < width ? tx + 1 : 0;
				const float here = heights[ty * width + tx];
				const float to_right = heights[ty * width + px];
				const float below = heights[py * width + tx];
				// The vertical slope is this pixel minus the one below, the reverse of the
				// horizontal order, so the normal's Y axis points up the image.
				const float u = (here - below) * p_bump_scale;
				const float t = (to_right - here) * p_bump_scale;
				// The 1 under the root is the Z part before scaling; it keeps the length at 1 or
				// more, so the divisions below need no test.
				const float length = sqrtf(t * t + u * u + 1.0f);
				const float normal[3] = { -t / length, -u / length, 1.0f / length };
				uint8_t *pixel = &out[(ty * width + tx) * 4];
				for (int k = 0; k < 3; k++) {
					// Maps -1..1 to 0..255. With here = 0.2, to_right = 0.5, below = 0.2 and scale
					// 1, t is 0.3 and the length 1.044; the normal (-0.287, 0, 0.958) is stored as
					// 90, 127, 249.
					pixel[k] = uint8_t(normal[k] * 127.5 + 127.5);
				}
				pixel[3] = 255;
			}
		}
	}
	// Format, data and flag change together once the result is complete. The array holds a single
	// level, so the mipmap flag has to go.
	format = FORMAT_RGBA8;
	data = result_image;
	mipmaps = false;
}

// Format conversion.

void Image::convert(Format p_new_format) {
	if (data.size() == 0) {
		return;
	}
	if (p_new_format == format) {
		return;
	}
	// Comes after the check for an equal format, so converting a locked image to the format it
	// already has passes without a report.
	ERR_FAIL_COND(write_lock.ptr());
	// Block formats have no pixels that can be read or written singly; they go through compress()
	// and decompress().
	if (format > FORMAT_RGBE9995 || p_new_format > FORMAT_RGBE9995 || p_new_format < 0) {
		ERR_FAIL();
	}

	const bool had_mipmaps = mipmaps;
	Ref<Image> new_img = memnew(Image(width, height, false, p_new_format));
	ERR_FAIL_COND(new_img->is_empty());

	// These first formats use one byte per channel and are converted directly between integers.
	// Every other pair goes pixel by pixel through a float Color, which follows the rounding and
	// clamping of set_pixel().
	if (format <= FORMAT_RGBA8 && p_new_format <= FORMAT_RGBA8) {
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = new_img->data.write();
		ERR_FAIL_COND(!w.ptr());
		_convert_8bit(r.ptr(), w.ptr(), width * height, format, p_new_format);
	} else {
		lock();
		new_img->lock();
		for (int x = 0; x < width; x++) {
			for (int y = 0; y < height; y++) {
				new_img->set_pixel(x, y, get_pixel(x, y));
			}
		}
		unlock();
		new_img->unlock();
	}
	// Only the full-size level is converted and the others are derived from it. RGBA4444 and
	// RGBA5551 are refused by generate_mipmaps(), so a conversion to them ends without mipmaps.
	if (had_mipmaps) {
		new_img->generate_mipmaps();
	}
	_take_from(**new_img);
}

// Resizing.

void Image::resize(int p_width, int p_height, Interpolation p_interpolation) {
	ERR_FAIL_COND(data.size() == 0);
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(write_lock.ptr());
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	ERR_FAIL_COND(p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_height > MAX_HEIGHT);
	// An unknown mode has no kernel: refused rather than cleared.
	ERR_FAIL_INDEX(p_interpolation, INTERPOLATE_LANCZOS + 1);

	if (p_width == width && p_height == height) {
		return;
	}

	// The packed formats have no kernel of their own: they are filtered as
	// floats and packed again, and copied whole by the nearest mode.
	if (p_interpolation != INTERPOLATE_NEAREST && (format == FORMAT_RGBA4444 || format == FORMAT_RGBA5551 || format == FORMAT_RGBE9995)) {
		// The format is remembered because the conversions change the member. The float formats do
		// not meet the condition above, so the nested call goes on to the kernels.
		const Format packed_format = format;
		convert(format == FORMAT_RGBE9995 ? FORMAT_RGBF : FORMAT_RGBAF);
		// A refused conversion leaves the format as it was. Going on would enter this branch again
		// in the nested call, without end.
		ERR_FAIL_COND(format == packed_format);
		resize(p_width, p_height, p_interpolation);
		convert(packed_format);
		return;
	}

	Ref<Image> dst = memnew(Image(p_width, p_height, false, format));
	ERR_FAIL_COND(dst->is_empty());

	Interpolation interpolation = p_interpolation;
	int mip1 = 0;
	int mip2 = 0;
	float mip1_weight = 1.0f;
	if (interpolation == INTERPOLATE_TRILINEAR) {
		const float avg_scale = ((float(p_width) / float(width)) + (float(p_height) / float(height))) * 0.5f;
		// Enlarging needs no smaller levels, so plain bilinear filtering of the full-size level is
		// used.
		if (avg_scale >= 1.0f) {
			interpolation = INTERPOLATE_BILINEAR;
		} else {
			// The base-2 logarithm of the reduction, as 0.6931472 is ln 2. Scaling 100 x 100 to 30
			// x 30 gives log2(3.33) = 1.74, so levels 1 and 2 are mixed with a weight of 0.26 for
			// level 1.
			const float level = logf(1.0f / avg_scale) / 0.6931472f;
			const int mipmap_count = get_mipmap_count();
			// Clamped to the levels that exist. Without mipmaps both become 0, the mixing step is
			// skipped and the weight is not used.
			mip1 = CLAMP(int(floorf(level)), 0, mipmap_count);
			mip2 = CLAMP(int(ceilf(level)), 0, mipmap_count);
			mip1_weight = 1.0f - (level - mip1);
		}
	}

	// Trilinear is no kernel by itself: it is bilinear filtering of two levels followed by a mix.
	const Interpolation kernel = interpolation == INTERPOLATE_TRILINEAR ? INTERPOLATE_BILINEAR : interpolation;
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();
		ERR_FAIL_COND(!w.ptr());
		int offset, level_width, level_height;
		_get_level_layout(mip1, offset, level_width, level_height);
		ERR_FAIL_COND(!_scale_level(r.ptr() + offset, w.ptr(), format, kernel, level_width, level_height, p_width, p_height));

		// When the reduction is an exact power of two, or was clamped to one level, the first pass
		// is already the result.
		if (mip1 != mip2) {
			Ref<Image> dst2 = memnew(Image(p_width, p_height, false, format));
			ERR_FAIL_COND(dst2->is_empty());
			{
				PoolVector<uint8_t>::Write w2 = dst2->data.write();
				ERR_FAIL_COND(!w2.ptr());
				_get_level_layout(mip2, offset, level_width, level_height);
				ERR_FAIL_COND(!_scale_level(r.ptr() + offset, w2.ptr(), format, kernel, level_width, level_height, p_width, p_height));
				// The mix ends up in the second image, which takes the place of the first below.
				_blend_levels(w.ptr(), w2.ptr(), format, mip1_weight, p_width, p_height);
			}
			// The accessor points into the first image, which the next assignment may free, so it
			// is let go beforehand.
			w.release();
			dst = dst2;
		}
	}

	if (mipmaps) {
		dst->generate_mipmaps();
	}
	_take_from(**dst);
}

static _FORCE_INLINE_ int _next_power_of_2(int p_value) {
	if (p_value <= 0) {
		return 0;
	}
	int po2 = 1;
	// Doubles until the value is reached, so exact powers stay as they are: 5 gives 8 and 8 gives
	// 8.
	while (po2 < p_value) {
		po2 <<= 1;
	}
	return po2;
}

void Image::resize_to_po2(bool p_square, Interpolation p_interpolation) {
	ERR_FAIL_COND(!_can_modify(format));
	int w = _next_power_of_2(width);
	int h = _next_power_of_2(height);
	if (p_square) {
		// Takes the larger of the two rounded sides: 100 x 30 rounds to 128 x 32 and becomes 128 x
		// 128.
		w = h = MAX(w, h);
	}
	if (w == width && h == height) {
		return;
	}
	resize(w, h, p_interpolation);
}

// Flips.

void Image::flip_x() {
	ERR_FAIL_COND(!_can_modify(format));
	const bool had_mipmaps = mipmaps;
	// Only the full-size level is mirrored. The other levels are dropped first and then rebuilt
	// from the mirrored pixels.
	if (had_mipmaps) {
		clear_mipmaps();
	}
	{
		PoolVector<uint8_t>::Write w = data.write();
		uint8_t *p = w.ptr();
		if (p) {
			const int pixel_size = format_pixel_size[format];
			// Sixteen bytes hold the largest uncompressed pixel, RGBAF. A wider format would need
			// a larger buffer.
			uint8_t swap[16];
			for (int y = 0; y < height; y++) {
				uint8_t *row = &p[y * width * pixel_size];
				// Stops at half the width, or every pair would be swapped back; with an odd width
				// the middle column stays put.
				for (int x = 0; x < width / 2; x++) {
					uint8_t *a = &row[x * pixel_size];
					uint8_t *b = &row[(width - 1 - x) * pixel_size];
					memcpy(swap, a, pixel_size);
					memcpy(a, b, pixel_size);
					memcpy(b, swap, pixel_size);
				}
			}
		}
	}
	if (had_mipmaps) {
		generate_mipmaps();
	}
}

void Image::flip_y() {
	ERR_FAIL_COND(!_can_modify(format));
	const bool had_mipmaps = mipmaps;
	if (had_mipmaps) {
		clear_mipmaps();
	}
	{
		PoolVector<uint8_t>::Write w = data.write();
		uint8_t *p = w.ptr();
		if (p) {
			const int row_size = width * format_pixel_size[format];
			uint8_t swap[256];
			for (int y = 0; y < height / 2; y++) {
				uint8_t *a = &p[y * row_size];
				uint8_t *b = &p[(height - 1 - y) * row_size];
				// Rows are swapped in pieces through a small fixed buffer, so the width needs no
				// allocation. A row of 100 RGBA8 pixels has 400 bytes and goes in pieces of 256
				// and 144.
				for (int done = 0; done < row_size; done += int(sizeof(swap))) {
					const int count = MIN(int(sizeof(swap)), row_size - done);
					memcpy(swap, a + done, count);
					memcpy(a + done, b + done, count);
					memcpy(b + done, swap, count);
				}
			}
		}
	}
	if (had_mipmaps) {
		generate_mipmaps();
	}
}

// Mipmaps.

Error Image::generate_mipmaps(bool p_renormalize) {
	ERR_FAIL_COND_V(!_can_modify(format), ERR_UNAVAILABLE);
	// The packed formats have no averaging rule, so no smaller levels can be computed from them.
	ERR_FAIL_COND_V(format == FORMAT_RGBA4444 || format == FORMAT_RGBA5551, ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(width == 0 || height == 0, ERR_UNCONFIGURED);

	int mipmap_count = 0;
	const int64_t size = compute_data_size_64(width, height, format, mipmap_count, -1);
	ERR_FAIL_COND_V(size > INT32_MAX, ERR_OUT_OF_MEMORY);
	// Resizes to the whole chain with the full-size level kept at the front as the source. An
	// image that already has mipmaps keeps its length and has its lower levels computed again.
	const Error err = data.resize(int(size));
	// A locked or exhausted array keeps its size; no level may be written.
	ERR_FAIL_COND_V(err != OK, err);

	{
		PoolVector<uint8_t>::Write w = data.write();
		ERR_FAIL_COND_V(!w.ptr(), ERR_OUT_OF_MEMORY);
		_generate_levels(w.ptr(), format, width, height, mipmap_count, p_renormalize);
	}
	// Set only after the levels are written, so a failed call does not claim mipmaps that were
	// never made.
	mipmaps = true;
	return OK;
}

void Image::shrink_x2() {
	ERR_FAIL_COND(data.size() == 0);

	if (mipmaps) {
		// The chain below level 0 becomes the image.
		const int offset = get_mipmap_offset(1);
		ERR_FAIL_COND(offset < 0);
		// The end index is inclusive, hence the - 1. Nothing is recomputed in this branch, so it
		// serves compressed images as well.
		PoolVector<uint8_t> new_img = data.subarray(offset, data.size() - 1);
		ERR_FAIL_COND(new_img.size() == 0);
		// Halves as the mipmap chain does, with 1 as the floor, so the new sides match the level
		// that is now first.
		width = MAX(width / 2, 1);
		height = MAX(height / 2, 1);
		_replace_contents(width, height, format, mipmaps, new_img);
	} else {
		ERR_FAIL_COND(!_can_modify(format));
		const int pixel_size = format_pixel_size[format];
		PoolVector<uint8_t> new_img;
		// Odd sides round down: 5 x 5 becomes 2 x 2 and the last row and column are lost. A side
		// of 1 gives 0 bytes, which the next check refuses.
		new_img.resize((width / 2) * (height / 2) * pixel_size);
		ERR_FAIL_COND(new_img.size() == 0);
		ERR_FAIL_COND(data.size() == 0);
		{
			PoolVector<uint8_t>::Read r = data.read();
			PoolVector<uint8_t>::Write w = new_img.write();
			ERR_FAIL_COND(!w.ptr());
			if (format == FORMAT_RGBA4444 || format == FORMAT_RGBA5551) {
				// No averaging rule for the packed words: each output pixel
				// keeps the top-left pixel of its block.
				for (int y = 0; y < height / 2; y++) {
					for (int x = 0; x < width / 2; x++) {
						memcpy(&w[(y * (width / 2) + x) * pixel_size], &r[(y * 2 * width + x * 2) * pixel_size], pixel_size);
					}
				}
			} else {
				_halve_level(r.ptr(), w.ptr(), format, width, height, false);
			}
		}
		// The accessors are closed by now, and a lock held by the caller moves to the smaller
		// array.
		_replace_contents(width / 2, height / 2, format, mipmaps, new_img);
	}
}

// Pixel-art upscaling.

void Image::expand_x2_hq2x() {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(write_lock.ptr());
	// The doubled image must stay within the size limits.
	ERR_FAIL_COND(width > MAX_WIDTH / 2 || height > MAX_HEIGHT / 2);

	// Dropping the mipmaps first leaves just the full-size level in the array and keeps the
	// conversion below from rebuilding levels that would be thrown away.
	const bool used_mipmaps = has_mipmaps();
	if (used_mipmaps) {
		clear_mipmaps();
	}
	const Format current = format;
	if (current != FORMAT_RGBA8) {
		// The scaler works on 32-bit pixels, so any other format makes a round trip through RGBA8.
		convert(FORMAT_RGBA8);
	}

	PoolVector<uint8_t> dest;
	{
		PoolVector<uint8_t>::Read r = data.read();
		ERR_FAIL_COND(!r.ptr());
		// Each pixel turns into 2 x 2 pixels of 4 bytes, 16 bytes in all: 10 x 10 needs 1600.
		ERR_FAIL_COND(dest.resize(width * height * 16) != OK);
		PoolVector<uint8_t>::Write w = dest.write();
		ERR_FAIL_COND(!w.ptr());
		_scale_hq2x(reinterpret_cast<const uint32_t *>(r.ptr()), reinterpret_cast<uint32_t *>(w.ptr()), width, height);
	}
	// The new sides must be in place before the conversion back and the mipmaps, since both
	// compute their sizes from them.
	width *= 2;
	height *= 2;
	data = dest;

	if (current != FORMAT_RGBA8) {
		convert(current);
	}
	if (used_mipmaps) {
		generate_mipmaps();
	}
}

// Script interface.

void Image::register_bindings() {
	ClassDB::bind_native_method("get_width", &Image::get_width);
	ClassDB::bind_native_method("get_height", &Image::get_height);
	ClassDB::bind_native_method("get_size", &Image::get_size);
	ClassDB::bind_native_method("has_mipmaps", &Image::has_mipmaps);
	ClassDB::bind_native_method("get_format", &Image::get_format);
	ClassDB::bind_native_method("get_data", &Image::get_data);
	ClassDB::bind_native_method("convert", &Image::convert);
	ClassDB::bind_native_method("get_mipmap_offset", &Image::get_mipmap_offset);
	ClassDB::bind_native_method("resize_to_po2", &Image::resize_to_po2, false, 1);
	ClassDB::bind_native_method("resize", &Image::resize, 1);
	ClassDB::bind_native_method("shrink_x2", &Image::shrink_x2);
	ClassDB::bind_native_method("expand_x2_hq2x", &Image::expand_x2_hq2x);
	ClassDB::bind_native_method("crop", &Image::crop);
	ClassDB::bind_native_method("flip_x", &Image::flip_x);
	ClassDB::bind_native_method("flip_y", &Image::flip_y);
	ClassDB::bind_native_method("generate_mipmaps", &Image::generate_mipmaps, false);
	ClassDB::bind_native_method("clear_mipmaps", &Image::clear_mipmaps);
	// create() is overloaded, so its bare address would be ambiguous in a template call. The two
	// forms are bound through separately named methods under two script names.
	ClassDB::bind_native_method("create", &Image::_create_empty);
	ClassDB::bind_native_method("create_from_data", &Image::_create_from_data);
	ClassDB::bind_native_method("is_empty", &Image::is_empty);

	ClassDB::bind_native_method("load", &Image::load);
	ClassDB::bind_native_method("save_png", &Image::save_png);
	ClassDB::bind_native_method("save_png_to_buffer", &Image::save_png_to_buffer);
	ClassDB::bind_native_method("save_exr", &Image::save_exr, false);
	ClassDB::bind_native_method("detect_alpha", &Image::detect_alpha);
	ClassDB::bind_native_method("is_invisible", &Image::is_invisible);
	ClassDB::bind_native_method("compress", &Image::compress);
	ClassDB::bind_native_method("decompress", &Image::decompress);
	ClassDB::bind_native_method("is_compressed", &Image::is_compressed);
	ClassDB::bind_native_method("fix_alpha_edges", &Image::fix_alpha_edges);
	ClassDB::bind_native_method("premultiply_alpha", &Image::premultiply_alpha);
	ClassDB::bind_native_method("srgb_to_linear", &Image::srgb_to_linear);
	ClassDB::bind_native_method("normalmap_to_xy", &Image::normalmap_to_xy);
	ClassDB::bind_native_method("rgbe_to_srgb", &Image::rgbe_to_srgb);
	ClassDB::bind_native_method("bumpmap_to_normalmap", &Image::bumpmap_to_normalmap, 1.0);

	ClassDB::bind_native_method("blit_rect", &Image::blit_rect);
	ClassDB::bind_native_method("blit_rect_mask", &Image::blit_rect_mask);
	ClassDB::bind_native_method("blend_rect", &Image::blend_rect);
	ClassDB::bind_native_method("blend_rect_mask", &Image::blend_rect_mask);
	ClassDB::bind_native_method("fill", &Image::fill);
	ClassDB::bind_native_method("get_used_rect", &Image::get_used_rect);
	ClassDB::bind_native_method("get_rect", &Image::get_rect);
	ClassDB::bind_native_method("copy_from", &Image::copy_internals_from);
	ClassDB::bind_native_method("_set_data", &Image::_set_data);
	ClassDB::bind_native_method("_get_data", &Image::_get_data);
	ClassDB::bind_native_method("lock", &Image::lock);
	ClassDB::bind_native_method("unlock", &Image::unlock);
	ClassDB::bind_native_method("get_pixelv", &Image::get_pixelv);
	ClassDB::bind_native_method("get_pixel", &Image::get_pixel);
	ClassDB::bind_native_method("set_pixelv", &Image::set_pixelv);
	ClassDB::bind_native_method("set_pixel", &Image::set_pixel);
	ClassDB::bind_native_method("load_png_from_buffer", &Image::load_png_from_buffer);
	ClassDB::bind_native_method("load_jpg_from_buffer", &Image::load_jpg_from_buffer);
	ClassDB::bind_native_method("load_webp_from_buffer", &Image::load_webp_from_buffer);
	ClassDB::bind_native_method("load_tga_from_buffer", &Image::load_tga_from_buffer);
	ClassDB::bind_native_method("load_bmp_from_buffer", &Image::load_bmp_from_buffer);

	// The whole image is saved as one dictionary property, marked for storage, that goes through
	// _get_data() and _set_data().
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE), "_set_data", "_get_data");

	// Paired with the values below by position alone, so a new constant has to be inserted at the
	// same place in both arrays.
	static const char *const constant_names[] = {
		"MAX_WIDTH",
		"MAX_HEIGHT",
		"FORMAT_L8",
		"FORMAT_LA8",
		"FORMAT_R8",
		"FORMAT_RG8",
		"FORMAT_RGB8",
		"FORMAT_RGBA8",
		"FORMAT_RGBA4444",
		"FORMAT_RGBA5551",
		"FORMAT_RF",
		"FORMAT_RGF",
		"FORMAT_RGBF",
		"FORMAT_RGBAF",
		"FORMAT_RH",
		"FORMAT_RGH",
		"FORMAT_RGBH",
		"FORMAT_RGBAH",
		"FORMAT_RGBE9995",
		"FORMAT_DXT1",
		"FORMAT_DXT3",
		"FORMAT_DXT5",
		"FORMAT_RGTC_R",
		"FORMAT_RGTC_RG",
		"FORMAT_BPTC_RGBA",
		"FORMAT_BPTC_RGBF",
		"FORMAT_BPTC_RGBFU",
		"FORMAT_PVRTC2",
		"FORMAT_PVRTC2A",
		"FORMAT_PVRTC4",
		"FORMAT_PVRTC4A",
		"FORMAT_ETC",
		"FORMAT_ETC2_R11",
		"FORMAT_ETC2_R11S",
		"FORMAT_ETC2_RG11",
		"FORMAT_ETC2_RG11S",
		"FORMAT_ETC2_RGB8",
		"FORMAT_ETC2_RGBA8",
		"FORMAT_ETC2_RGB8A1",
		"FORMAT_MAX",
		"INTERPOLATE_NEAREST",
		"INTERPOLATE_BILINEAR",
		"INTERPOLATE_CUBIC",
		"INTERPOLATE_TRILINEAR",
		"INTERPOLATE_LANCZOS",
		"ALPHA_NONE",
		"ALPHA_BIT",
		"ALPHA_BLEND",
		"COMPRESS_S3TC",
		"COMPRESS_PVRTC2",
		"COMPRESS_PVRTC4",
		"COMPRESS_ETC",
		"COMPRESS_ETC2",
		"COMPRESS_SOURCE_GENERIC",
		"COMPRESS_SOURCE_SRGB",
		"COMPRESS_SOURCE_NORMAL",
	};
	// The formats are written as plain numbers and do not follow the enum by themselves: a change
	// in its order has to be repeated here.
	static const int constant_values[] = {
		MAX_WIDTH, MAX_HEIGHT,
		// FORMAT_L8 to FORMAT_MAX.
		0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
		20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
		INTERPOLATE_NEAREST, INTERPOLATE_BILINEAR, INTERPOLATE_CUBIC, INTERPOLATE_TRILINEAR, INTERPOLATE_LANCZOS,
		ALPHA_NONE, ALPHA_BIT, ALPHA_BLEND,
		COMPRESS_S3TC, COMPRESS_PVRTC2, COMPRESS_PVRTC4, COMPRESS_ETC, COMPRESS_ETC2,
		COMPRESS_SOURCE_GENERIC, COMPRESS_SOURCE_SRGB, COMPRESS_SOURCE_NORMAL
	};
	// The two assertions catch a missing entry at compile time but not a swapped one. The count 56
	// is repeated in the loop below and must change with them.
	static_assert(sizeof(constant_names) / sizeof(constant_names[0]) == 56, "every constant has a name");
	static_assert(sizeof(constant_values) / sizeof(constant_values[0]) == 56, "every constant has a value");
	for (int i = 0; i < 56; i++) {
		ClassDB::bind_integer_constant(get_class_static(), StringName(), constant_names[i], constant_values[i]);
	}
}
