#pragma once

// The glue between Image and libpng's simplified memory interface.

#include "core/image.h"

#include <stddef.h>

namespace PNGDriverCommon {

// Decodes PNG bytes into the image; without the linear flag, 16-bit samples
// without colour-space information are taken as sRGB. The image is touched
// only when decoding succeeds.
Error png_to_image(const uint8_t *p_source, size_t p_size, bool p_force_linear, Ref<Image> p_image);

// Appends the PNG encoding of the image to the buffer, whose first bytes stay
// in place. Formats other than L8, LA8, RGB8 and RGBA8 are converted on a
// copy first.
Error image_to_png(const Ref<Image> &p_image, PoolVector<uint8_t> &p_buffer);

} // namespace PNGDriverCommon
