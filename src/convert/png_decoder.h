// PNG decoding with libspng: every colour type and bit depth, interlaced or not.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "convert/image.h"

namespace imgb64::convert {

// Reads the headers of the PNG in `content` (which must outlive the source)
// and returns a source of its rows.
Result<std::unique_ptr<RowSource>> openPng(std::span<const uint8_t> content);

}  // namespace imgb64::convert
