/*
 * Holds the basics of decoded rasters: pixel sizes per layout, the size limit, allocation, and the
 * passage between whole images and row sources. RasterRowSource hands out a stored image row by
 * row, while readWholeImage goes the other way and gathers a source's rows into one image. Rows
 * move strictly top to bottom in both directions.
 */
#include "image/image.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace imgb64::image {

size_t bytesPerPixel(Layout layout) {
  switch (layout) {
    case Layout::kGray8:
    case Layout::kPaletted:
      return 1;
    case Layout::kGray16:
      return 2;
    case Layout::kYCbCr:
      return 3;
    case Layout::kCmyk:
    case Layout::kRgba8:
    case Layout::kPremulRgba8:
      return 4;
    case Layout::kRgba16:
      return 8;
  }
  return 4;
}

Status checkPixelBudget(int64_t width, int64_t height) {
  // Dividing avoids overflow in width * height and is still exact for positive integers. Sizes of
  // zero or less pass, so callers must reject those themselves.
  if (width > 0 && height > 0 && width > kMaxPixels / height) {
    return Error("image: too large to decode: " + std::to_string(width) + "x" +
                 std::to_string(height) + " pixels, more than " + std::to_string(kMaxPixels));
  }
  return Status::success();
}

Image makeImage(int64_t width, int64_t height, Layout layout) {
  Image image;
  image.width = width;
  image.height = height;
  image.layout = layout;
  // stride() takes no arguments and relies on the fields set above, so this comes after them.
  image.pixels.assign(image.stride() * static_cast<size_t>(height), 0);
  return image;
}

Status RowSource::readComponents(const std::array<uint8_t*, 3>&) {
  return Error("image: rows are not held as components");
}

RasterRowSource::RasterRowSource(Image image, ImageInfo info)
    : image_(std::move(image)), info_(std::move(info)) {}

Status RasterRowSource::readRow(uint8_t* out) {
  // Past the last row the call fails without touching `out`, which otherwise must have room for a
  // full stride.
  if (next_ >= image_.height) return Error("image: no more rows");
  std::memcpy(out, image_.row(next_), image_.stride());
  ++next_;
  return Status::success();
}

// The raster grows with the rows actually decoded (doubling, but never past
// the whole image), so that a small file that announces a huge size and ends
// early fails before memory for all its rows is taken.
Result<Image> readWholeImage(RowSource& source) {
  const ImageInfo& info = source.info();
  Image image;
  image.width = info.width;
  image.height = info.height;
  image.layout = info.layout;
  image.palette = info.palette;
  const size_t stride = image.stride();
  const size_t total = stride * static_cast<size_t>(info.height);
  for (int64_t y = 0; y < info.height; ++y) {
    const size_t needed = image.pixels.size() + stride;
    // Capacity goes 2, 6, 14 rows and so on, capped at the total.
    if (needed > image.pixels.capacity()) image.pixels.reserve(std::min(total, 2 * needed));
    image.pixels.resize(needed);
    // The row pointer is taken after the resize, which may move the pixels. On failure the partial
    // image is dropped and the source's error returned.
    if (Status status = source.readRow(image.row(y)); !status) return status.error();
  }
  return image;
}

}  // namespace imgb64::image
