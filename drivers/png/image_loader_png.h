#pragma once

// The image format loader for PNG files, and the PNG hooks of Image it
// installs when created.

#include "core/io/image_loader.h"

class ImageLoaderPNG : public ImageFormatLoader {
	static Ref<Image> load_mem_png(const uint8_t *p_png, int p_size);
	static Ref<Image> lossless_unpack_png(const PoolVector<uint8_t> &p_data);

public:
	// The lossless texture blob: "PNG " and a PNG stream; empty on failure.
	static PoolVector<uint8_t> lossless_pack_png(const Ref<Image> &p_image);

	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;

	// Installs the PNG memory loader and the lossless unpacker.
	ImageLoaderPNG();
};
