// PNG decoding with libspng: every colour type and bit depth, interlaced or not.
#pragma once

#include <cstdint>
#include <memory>

#include "base/byte_source.h"
#include "image/image.h"

namespace imgb64::codec {

// Reads the headers of the PNG in `content` (which must outlive the source),
// after the walks over its chunk headers, and returns a source of its rows,
// which reads the content a window at a time as they are decoded.
Result<std::unique_ptr<image::RowSource>> openPng(base::ByteSource& content);

}  // namespace imgb64::codec
