// The unit in which the work of converting an image is estimated, so that
// several workers can start the longest first: about the decoding of one JPEG
// sample. Each codec estimates the work of its format in it (codec/codecs.h).
#pragma once

#include <cstdint>

namespace imgb64::image {

// What every pixel costs beside its decoding, whatever the format: its colour
// and its resampling.
inline constexpr uint64_t kWorkUnitsPerPixel = 2;

}  // namespace imgb64::image
