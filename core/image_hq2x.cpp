#include "core/image.h"
void Image::_scale_hq2x(const uint32_t *p_src, uint32_t *p_dst, int p_width, int p_height) {}
