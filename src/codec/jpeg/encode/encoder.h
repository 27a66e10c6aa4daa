// Baseline JPEG encoding with libjpeg-turbo: Annex K quality scaling, typical
// Huffman tables, 4:2:0 colour (one component for an unresized greyscale image),
// one DQT and one DHT segment, no APPn or COM segment.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

namespace imgb64::codec {

// The encoder's size checks: "jpeg: invalid image size: WxH" for a side of 0
// or less, "jpeg: image is too large to encode" for a side of 65536 or more.
Status checkJpegSize(int64_t width, int64_t height);

// Encodes kGray8, kYCbCr, kCmyk, kRgba8 or kPremulRgba8 (alpha ignored).
Result<std::vector<uint8_t>> encodeJpeg(const image::Image& image, int64_t quality);

}  // namespace imgb64::codec
