#pragma once

// Helpers of the image tests: images made from literal bytes and their
// bytes read back.

#include "core/image.h"

#include <vector>

inline Ref<Image> make_image(int p_width, int p_height, Image::Format p_format, const std::vector<uint8_t> &p_bytes, bool p_mipmaps = false) {
	PoolVector<uint8_t> data;
	data.resize(int(p_bytes.size()));
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (size_t i = 0; i < p_bytes.size(); i++) {
			w[int(i)] = p_bytes[i];
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, p_mipmaps, p_format, data);
	return image;
}

inline std::vector<uint8_t> image_bytes(const Ref<Image> &p_image) {
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}
