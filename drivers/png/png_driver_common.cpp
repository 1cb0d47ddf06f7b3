/*
 * Converts between PNG streams and Image through libpng's simplified API, with 8-bit channels on
 * the Image side of a decode. Decoding reads the header, picks the Image format and checks the
 * dimensions, then decodes the pixels into a buffer from which the image is created. Encoding
 * works on a duplicate, decompressed or converted where libpng could not take it, and writes after
 * the bytes already in the caller's buffer. Success follows libpng's return values, while
 * check_error merely reports.
 */
#include "drivers/png/png_driver_common.h"

#include <png.h>
#include <string.h>

namespace PNGDriverCommon {

// Reports libpng's message as a warning when its status has the error bit;
// the caller decides failure from libpng's result.
static bool check_error(const png_image &p_image) {
	if (p_image.warning_or_error & PNG_IMAGE_ERROR) {
		WARN_PRINT(p_image.message);
		return true;
	}
	return false;
}

Error png_to_image(const uint8_t *p_source, size_t p_size, bool p_force_linear, Ref<Image> p_image) {
	ERR_FAIL_COND_V(p_image.is_null(), ERR_INVALID_PARAMETER);

	png_image png_img;
	// libpng needs the structure zeroed and its version set before the first call.
	memset(&png_img, 0, sizeof(png_img));
	png_img.version = PNG_IMAGE_VERSION;

	bool success = png_image_begin_read_from_memory(&png_img, p_source, p_size);
	check_error(png_img);
	ERR_FAIL_COND_V(!success, ERR_FILE_CORRUPT);

	// Palette images arrive expanded and 16-bit samples reduced to 8 bits.
	png_img.format &= ~(PNG_FORMAT_FLAG_LINEAR | PNG_FORMAT_FLAG_COLORMAP | PNG_FORMAT_FLAG_BGR | PNG_FORMAT_FLAG_AFIRST);
	Image::Format dest_format;
	// The colour and alpha bits decide the case: 16-bit RGBA arrives as 7, and clearing the linear
	// bit (4) leaves 3, which is PNG_FORMAT_RGBA.
	switch (png_img.format) {
		case PNG_FORMAT_GRAY:
			dest_format = Image::FORMAT_L8;
			break;
		case PNG_FORMAT_GA:
			dest_format = Image::FORMAT_LA8;
			break;
		case PNG_FORMAT_RGB:
			dest_format = Image::FORMAT_RGB8;
			break;
		case PNG_FORMAT_RGBA:
			dest_format = Image::FORMAT_RGBA8;
			break;
		default:
			// Leaving between the begin and finish calls needs an explicit free, because libpng
			// still holds its reading state; the finish call releases it itself, even when it
			// fails.
			png_image_free(&png_img);
			ERR_PRINT("Unsupported png format.");
			return ERR_UNAVAILABLE;
	}

	// Bounded before anything is allocated for the pixels.
	if (png_img.width > uint32_t(Image::MAX_WIDTH) || png_img.height > uint32_t(Image::MAX_HEIGHT)) {
		png_image_free(&png_img);
		ERR_PRINT("PNG image is larger than the largest image size.");
		return ERR_UNAVAILABLE;
	}

	if (!p_force_linear) {
		png_img.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
	}

	// The stride is channels times width, which equals bytes for 8-bit samples: a 100 by 50 RGB
	// image has stride 300 and needs 15000 bytes.
	const png_uint_32 stride = PNG_IMAGE_ROW_STRIDE(png_img);
	const uint64_t buffer_size = uint64_t(stride) * png_img.height;
	PoolVector<uint8_t> buffer;
	const Error err = buffer.resize(int(buffer_size));
	if (err) {
		png_image_free(&png_img);
		return err;
	}
	{
		PoolVector<uint8_t>::Write writer = buffer.write();
		// Stride 0 asks for tightly packed rows, top row first. No background or colour map is
		// passed, since alpha is kept and palettes are expanded.
		success = png_image_finish_read(&png_img, nullptr, writer.ptr(), 0, nullptr);
	}
	check_error(png_img);
	ERR_FAIL_COND_V(!success, ERR_FILE_CORRUPT);

	p_image->create(int(png_img.width), int(png_img.height), false, dest_format, buffer);
	return OK;
}

Error image_to_png(const Ref<Image> &p_image, PoolVector<uint8_t> &p_buffer) {
	ERR_FAIL_COND_V(p_image.is_null(), ERR_INVALID_PARAMETER);
	Ref<Image> source_image = p_image->duplicate();

	if (source_image->is_compressed()) {
		source_image->decompress();
	}
	ERR_FAIL_COND_V(source_image->is_compressed(), FAILED);

	png_image png_img;
	memset(&png_img, 0, sizeof(png_img));
	png_img.version = PNG_IMAGE_VERSION;
	png_img.width = uint32_t(source_image->get_width());
	png_img.height = uint32_t(source_image->get_height());

	switch (source_image->get_format()) {
		case Image::FORMAT_L8:
			png_img.format = PNG_FORMAT_GRAY;
			break;
		case Image::FORMAT_LA8:
			png_img.format = PNG_FORMAT_GA;
			break;
		case Image::FORMAT_RGB8:
			png_img.format = PNG_FORMAT_RGB;
			break;
		case Image::FORMAT_RGBA8:
			png_img.format = PNG_FORMAT_RGBA;
			break;
		default:
			if (source_image->detect_alpha()) {
				source_image->convert(Image::FORMAT_RGBA8);
				png_img.format = PNG_FORMAT_RGBA;
			} else {
				source_image->convert(Image::FORMAT_RGB8);
				png_img.format = PNG_FORMAT_RGB;
			}
	}

	const PoolVector<uint8_t> image_data = source_image->get_data();
	const PoolVector<uint8_t>::Read reader = image_data.read();

	const int buffer_offset = p_buffer.size();
	const png_alloc_size_t png_size_estimate = PNG_IMAGE_PNG_SIZE_MAX(png_img);
	Error err = uint64_t(buffer_offset) + png_size_estimate > uint64_t(INT32_MAX) ? ERR_OUT_OF_MEMORY : p_buffer.resize(int(buffer_offset + png_size_estimate));
	ERR_FAIL_COND_V(err, err);

	// Goes in as the room after the offset and comes back as the encoded size. When the room was
	// too small it holds the size needed, which the second attempt relies on.
	png_alloc_size_t compressed_size = png_size_estimate;
	bool success;
	{
		PoolVector<uint8_t>::Write writer = p_buffer.write();
		success = png_image_write_to_memory(&png_img, writer.ptr() + buffer_offset, &compressed_size, 0, reader.ptr(), 0, nullptr);
	}
	check_error(png_img);
	if (!success) {
		// The estimate was too small: grow to the size libpng asked for and
		// encode once more.
		ERR_FAIL_COND_V(compressed_size <= png_size_estimate, FAILED);
		err = uint64_t(buffer_offset) + compressed_size > uint64_t(INT32_MAX) ? ERR_OUT_OF_MEMORY : p_buffer.resize(int(buffer_offset + compressed_size));
		ERR_FAIL_COND_V(err, err);
		{
			PoolVector<uint8_t>::Write writer = p_buffer.write();
			success = png_image_write_to_memory(&png_img, writer.ptr() + buffer_offset, &compressed_size, 0, reader.ptr(), 0, nullptr);
		}
		check_error(png_img);
		ERR_FAIL_COND_V(!success, FAILED);
	}

	// Cuts off the unused tail: with 4 bytes in front, an estimate of 1000 and a stream of 300,
	// the buffer shrinks from 1004 to 304 bytes.
	err = p_buffer.resize(int(buffer_offset + compressed_size));
	ERR_FAIL_COND_V(err, err);
	return OK;
}

} // namespace PNGDriverCommon
