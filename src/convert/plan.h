// The plan of one conversion, made from the image's header facts and the
// settings before any pixel is decoded: the canvas and its turn, the memory
// that the conversion will hold, or why no canvas can be made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"
#include "image/image.h"

namespace imgb64::convert {

// The largest width, and the JPEG quality, where the command line sets none.
inline constexpr int64_t kDefaultMaxWidth = 800;
inline constexpr int64_t kDefaultQuality = 80;

struct ConversionSettings {
  int64_t maxWidth = kDefaultMaxWidth;
  int64_t maxHeight = 0;
  int64_t quality = kDefaultQuality;
};

struct ConversionPlan {
  // False: the decoded raster is encoded as it is, at the source's size.
  bool resize = false;
  // The canvas that the source is resampled to, in stored orientation: the
  // fit rule's size for the displayed image, turned back when the source's
  // orientation swaps its axes. Meaningful when resizing and not refused.
  int64_t width = 0;
  int64_t height = 0;
  // The EXIF orientation applied to the decoded raster or canvas (1: none).
  int orientation = 1;
  // Why the canvas cannot be made: a size out of 64-bit range, beyond the
  // pixel budget, or one the format cannot hold. Success otherwise.
  Status refusal;
  // The peak memory of the conversion beyond its input: what the decoder holds
  // for the whole image, the raster or canvas handed to the encoder (twice
  // when it is turned), the encoded stream and its Base64 text, and twice an
  // embedded colour profile (as read, and as the colour library holds it). The
  // resampler's batch of source rows and its rows in flight, a few MiB, are
  // left out.
  size_t workingBytes = 0;
};

ConversionPlan planConversion(const image::ImageInfo& info, const ConversionSettings& settings);

}  // namespace imgb64::convert
