// The work of converting a JPEG image, told by its frame header before
// anything is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace imgb64::codec {

// The work of converting the image of the JPEG stream that starts with `head`
// (SOI first), in the units of image/work_units.h: image::kWorkUnitsPerPixel
// per pixel and one unit per decoded sample, two in a progressive stream,
// whose scans are gone through several times. A 4:4:4 photo thus costs about
// 1.4 times a 4:2:0 one of the same size, and a progressive 4:4:4 one about
// 2.3 times. The marker segments before the frame header are passed over as
// a decoder does, fill bytes and bytes between segments included. Nothing when
// no whole frame header is found in `head`: a scan or the end first, a damaged
// segment, a component without samples, or segments beyond the bytes given.
std::optional<uint64_t> estimateJpegWork(std::span<const uint8_t> head);

}  // namespace imgb64::codec
