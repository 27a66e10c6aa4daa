// PNG decoding with libspng: every colour type and bit depth, interlaced or not.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "image/image.h"

namespace imgb64::codec {

// Reads the headers of the PNG in `content` (which must outlive the source)
// and returns a source of its rows.
Result<std::unique_ptr<image::RowSource>> openPng(std::span<const uint8_t> content);

}  // namespace imgb64::codec
