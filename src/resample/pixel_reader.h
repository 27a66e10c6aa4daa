// Reads the stored pixels of any layout as premultiplied RGBA on the 16-bit
// scale 0..65535, the working values of the resampler.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/colour.h"
#include "image/image.h"

namespace imgb64::resample {

// Where one row's working values go: plane c holds channel c (R, G, B, A) of
// every pixel, each one 16-bit value.
using RowPlanes = std::array<uint16_t*, 4>;

class PixelReader {
 public:
  // `palette` is used for kPaletted; an index beyond it reads as transparent black.
  PixelReader(image::Layout layout, const std::vector<image::PaletteEntry>& palette);

  // Converts `width` stored pixels of `row` into the first `channels` planes
  // (1: R alone, for grey rows; 3: R, G, B; 4: all). Returns whether the row
  // is fully opaque.
  bool readRow(const uint8_t* row, int64_t width, size_t channels, const RowPlanes& planes) const;

  // Converts pixels first .. first + width - 1 of a YCbCr row held as its
  // components into the planes, from their start: pixel x takes sample
  // x / spans[c] of component c. Such rows are opaque. One pixel at a time:
  // the usual samplings go through fillYCbCrBlock instead.
  void readComponents(const std::array<const uint8_t*, 3>& components,
                      const std::array<size_t, 3>& spans, size_t first, int64_t width,
                      size_t channels, const RowPlanes& planes) const;

 private:
  image::Layout layout_;
  std::array<image::Rgba16, 256> palette_{};
};

}  // namespace imgb64::resample
