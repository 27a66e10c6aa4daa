// JPEG decoding with libjpeg-turbo: greyscale, YCbCr (chroma repeated from the
// file's subsampling, never interpolated), RGB-marked files as opaque RGBA, and
// CMYK with its ink amounts set right. The EXIF orientation is read into the info.
#pragma once

#include <cstdint>
#include <memory>

#include "base/byte_source.h"
#include "image/image.h"

namespace imgb64::codec {

// Reads the headers of the JPEG in `content` (which must outlive the source),
// after a walk over its whole structure (structure.h), and returns a source of
// its rows, which reads the content a window at a time as they are decoded.
// Header failures are returned here; failures in the scan data are returned by
// the row reads.
Result<std::unique_ptr<image::RowSource>> openJpeg(base::ByteSource& content);

}  // namespace imgb64::codec
