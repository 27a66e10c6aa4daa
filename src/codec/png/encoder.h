// PNG encoding over libdeflate: zlib level 6, never interlaced, no ancillary
// chunks; colour type and depth chosen by layout and opacity.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

namespace imgb64::codec {

// "png: invalid format: invalid image size: WxH" for a side of 0 or less or of
// 2^32 or more.
Status checkPngSize(int64_t width, int64_t height);

// Encodes kGray8, kGray16, kRgba8, kRgba16, kPaletted or kPremulRgba8.
Result<std::vector<uint8_t>> encodePng(const image::Image& image);

}  // namespace imgb64::codec
