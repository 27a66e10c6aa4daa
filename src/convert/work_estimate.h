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
// `fileSize` bytes, in units of about the decoding of one JPEG sample.
//
// A JPEG counts two units per pixel for what every pixel costs (colour,
// resampling) and one per decoded sample, two in a progressive stream, whose
// scans are gone through several times: a 4:4:4 photo thus costs about 1.4
// times a 4:2:0 one of the same size, and a progressive 4:4:4 one about 2.3
// times. A PNG costs per pixel 2 units and 3 per byte of its decoded row,
// inflating and unfiltering being dearer per byte than JPEG decoding. When the
// header is not found in `head` (a damaged file, or segments beyond the bytes
// read) the estimate is 10 units per byte of the file, about what a camera
// JPEG's size gives.
uint64_t estimateWork(std::span<const uint8_t> head, uint64_t fileSize);

}  // namespace imgb64::convert
