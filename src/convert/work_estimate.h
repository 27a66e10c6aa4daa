// An estimate, from the first bytes of an image file, of how much work its
// conversion takes, so that several workers can start the longest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace imgb64::convert {

// How many first bytes of a file the estimate looks at: a JPEG's EXIF segment
// alone may take 64 KiB before the frame header, and the same again is left
// for XMP and colour-profile segments.
inline constexpr size_t kEstimateHeadBytes = size_t{128} << 10;

// The work of converting the image whose file starts with `head` and holds
// `fileSize` bytes, in the units of image/work_units.h: what its codec tells
// from the header (codec/codecs.h). When the header is not found in `head` (a
// damaged file, or segments beyond the bytes read) the estimate is 10 units
// per byte of the file, about what a camera JPEG's size gives.
uint64_t estimateWork(std::span<const uint8_t> head, uint64_t fileSize);

}  // namespace imgb64::convert
