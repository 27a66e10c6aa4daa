// The work of converting a PNG image, told by its IHDR chunk before anything
// is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace imgb64::codec {

// The work of converting the image of the PNG stream that starts with `head`
// (signature first), in the units of image/work_units.h: per pixel
// image::kWorkUnitsPerPixel, and 3 units per byte of its decoded row, inflating
// and unfiltering being dearer per byte than JPEG decoding. Nothing when `head`
// ends inside the first chunk's header data or gives no colour type.
std::optional<uint64_t> estimatePngWork(std::span<const uint8_t> head);

}  // namespace imgb64::codec
