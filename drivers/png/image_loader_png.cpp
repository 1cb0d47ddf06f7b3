/*
 * Moves PNG data between files, memory and Image, leaving decoding and encoding to
 * PNGDriverCommon. Loading a file reads from its current position to the end, while the
 * constructor hands Image two static functions for data already in memory. Packed textures carry a
 * four-byte tag, which packing writes and unpacking checks and skips before the memory loader
 * runs.
 */
#include "drivers/png/image_loader_png.h"

#include "drivers/png/png_driver_common.h"

#include <stdint.h>

Error ImageLoaderPNG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const uint64_t length = f->get_len();
	const uint64_t position = f->get_position();
	// A position past the end counts as nothing to read; the unsigned subtraction would otherwise
	// wrap.
	const uint64_t buffer_size = length > position ? length - position : 0;
	if (buffer_size > uint64_t(INT32_MAX)) {
		f->close();
		ERR_FAIL_V_MSG(ERR_OUT_OF_MEMORY, "PNG file is too large.");
	}
	PoolVector<uint8_t> file_buffer;
	Error err = file_buffer.resize(int(buffer_size));
	if (err) {
		f->close();
		return err;
	}
	int read = 0;
	{
		PoolVector<uint8_t>::Write writer = file_buffer.write();
		if (buffer_size) {
			read = f->get_buffer(writer.ptr(), int(buffer_size));
		}
	}
	f->close();
	const PoolVector<uint8_t>::Read reader = file_buffer.read();
	// Passes the count actually read, so a short read does not hand over unfilled buffer bytes.
	// With zero bytes libpng refuses the input and the result is ERR_FILE_CORRUPT.
	return PNGDriverCommon::png_to_image(reader.ptr(), size_t(MAX(read, 0)), p_force_linear, p_image);
}

void ImageLoaderPNG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("png");
}

Ref<Image> ImageLoaderPNG::load_mem_png(const uint8_t *p_png, int p_size) {
	Ref<Image> img;
	img.instance();
	// A negative length leaves the decoder to read as far as the stream goes.
	const size_t size = p_size < 0 ? SIZE_MAX : size_t(p_size);
	const Error err = PNGDriverCommon::png_to_image(p_png, size, false, img);
	ERR_FAIL_COND_V(err, Ref<Image>());
	return img;
}

PoolVector<uint8_t> ImageLoaderPNG::lossless_pack_png(const Ref<Image> &p_image) {
	PoolVector<uint8_t> out_buffer;
	if (out_buffer.resize(4) != OK) {
		ERR_FAIL_V(PoolVector<uint8_t>());
	}
	{
		PoolVector<uint8_t>::Write writer = out_buffer.write();
		writer[0] = 'P';
		writer[1] = 'N';
		writer[2] = 'G';
		writer[3] = ' ';
	}
	// The encoder appends to what the buffer holds, so the tag must be in place first and the
	// stream starts at byte 4.
	if (PNGDriverCommon::image_to_png(p_image, out_buffer) != OK) {
		ERR_FAIL_V(PoolVector<uint8_t>());
	}
	return out_buffer;
}

Ref<Image> ImageLoaderPNG::lossless_unpack_png(const PoolVector<uint8_t> &p_data) {
	const int len = p_data.size();
	ERR_FAIL_COND_V(len < 4, Ref<Image>());
	const PoolVector<uint8_t>::Read r = p_data.read();
	ERR_FAIL_COND_V(r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' ', Ref<Image>());
	return load_mem_png(&r[4], len - 4);
}

ImageLoaderPNG::ImageLoaderPNG() {
	Image::_png_mem_loader_func = load_mem_png;
	Image::lossless_unpacker = lossless_unpack_png;
}
