// How an image's pixels are stored in a PNG file: the colour type and bit
// depth for each layout, and the samples of one row in that form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/image.h"

namespace imgb64::codec {

inline constexpr uint8_t kPngGrey = 0;
inline constexpr uint8_t kPngTruecolour = 2;
inline constexpr uint8_t kPngPaletted = 3;
inline constexpr uint8_t kPngGreyAlpha = 4;
inline constexpr uint8_t kPngTruecolourAlpha = 6;

// The samples of one pixel in a colour type: a palette index is one; nothing
// for a number that is no colour type.
std::optional<int> pngChannels(uint8_t colourType);

struct PngPixelFormat {
  uint8_t colourType = kPngGrey;
  uint8_t bitDepth = 8;

  int channels() const;
  size_t rowBytes(int64_t width) const;
  // Bytes of one whole pixel, at least 1: the distance the filters look left.
  size_t filterDistance() const;
};

// kPaletted: paletted at 1, 2, 4 or 8 bits, the fewest that hold every
// palette index; kGray8, kGray16: grey at 8 or 16 bits; kRgba8, kPremulRgba8
// (8 bits) and kRgba16 (16 bits): truecolour when every pixel is fully opaque,
// else truecolour with alpha. No form for other layouts.
std::optional<PngPixelFormat> pngPixelFormatOf(const image::Image& image);

// Writes row y of `image` in `format` (one that pngPixelFormatOf chose for it)
// to `out`, which holds format.rowBytes(image.width) bytes: 16-bit samples
// big-endian, alpha left out of truecolour, premultiplied colours made straight,
// palette indices packed from the most significant bit, the last byte padded
// with zeros.
void writePngRow(const image::Image& image, int64_t y, const PngPixelFormat& format, uint8_t* out);

}  // namespace imgb64::codec
