/*
 * Checks how raster pixels become PNG samples, below the level of whole files. Tables of one-row
 * images show which colour type and depth pngPixelFormatOf chooses, and what bytes writePngRow
 * then produces with that format. Two smaller tables pin the filter distance and the channel
 * counts. The last test picks the format itself and runs for each SIMD target, holding the
 * conversion from premultiplied to straight colour to an integer formula.
 */
#include "codec/png/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/simd_targets.h"

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes the width from the byte count, so `pixels` must hold whole pixels of `layout`. The palette
// entries are left at their defaults: only their number matters to these tests.
image::Image oneRow(image::Layout layout, const Bytes& pixels, size_t paletteSize = 0) {
  image::Image image = image::makeImage(
      static_cast<int64_t>(pixels.size() / image::bytesPerPixel(layout)), 1, layout);
  image.pixels = pixels;
  image.palette.resize(paletteSize);
  return image;
}

// 16-bit samples as the raster holds them: native byte order.
Bytes native16(std::initializer_list<uint16_t> samples) {
  Bytes bytes(samples.size() * 2);
  std::memcpy(bytes.data(), std::data(samples), bytes.size());
  return bytes;
}

TEST(PngPixels, FormatByLayoutAndOpacity) {
  struct Case {
    const char* name;
    image::Image image;
    std::optional<PngPixelFormat> expected;
  };
  // One pixel below full alpha, even 254 of 255, is enough to keep the alpha channel. The paletted
  // rows all hold index 0, so the depth must come from the palette's size and not from the indices
  // used.
  const Case cases[] = {
      {"gray8", oneRow(image::Layout::kGray8, {1, 2}), PngPixelFormat{kPngGrey, 8}},
      {"gray16", oneRow(image::Layout::kGray16, native16({1, 2})), PngPixelFormat{kPngGrey, 16}},
      {"rgba8 opaque", oneRow(image::Layout::kRgba8, {1, 2, 3, 255, 4, 5, 6, 255}),
       PngPixelFormat{kPngTruecolour, 8}},
      {"rgba8 translucent", oneRow(image::Layout::kRgba8, {1, 2, 3, 255, 4, 5, 6, 254}),
       PngPixelFormat{kPngTruecolourAlpha, 8}},
      {"premultiplied opaque", oneRow(image::Layout::kPremulRgba8, {1, 2, 3, 255}),
       PngPixelFormat{kPngTruecolour, 8}},
      {"premultiplied transparent", oneRow(image::Layout::kPremulRgba8, {0, 0, 0, 0, 1, 2, 3, 255}),
       PngPixelFormat{kPngTruecolourAlpha, 8}},
      {"rgba16 opaque", oneRow(image::Layout::kRgba16, native16({1, 2, 3, 65535})),
       PngPixelFormat{kPngTruecolour, 16}},
      {"rgba16 translucent", oneRow(image::Layout::kRgba16, native16({1, 2, 3, 65534})),
       PngPixelFormat{kPngTruecolourAlpha, 16}},
      {"palette of 1", oneRow(image::Layout::kPaletted, {0}, 1), PngPixelFormat{kPngPaletted, 1}},
      {"palette of 2", oneRow(image::Layout::kPaletted, {0}, 2), PngPixelFormat{kPngPaletted, 1}},
      {"palette of 3", oneRow(image::Layout::kPaletted, {0}, 3), PngPixelFormat{kPngPaletted, 2}},
      {"palette of 4", oneRow(image::Layout::kPaletted, {0}, 4), PngPixelFormat{kPngPaletted, 2}},
      {"palette of 5", oneRow(image::Layout::kPaletted, {0}, 5), PngPixelFormat{kPngPaletted, 4}},
      {"palette of 16", oneRow(image::Layout::kPaletted, {0}, 16), PngPixelFormat{kPngPaletted, 4}},
      {"palette of 17", oneRow(image::Layout::kPaletted, {0}, 17), PngPixelFormat{kPngPaletted, 8}},
      {"palette of 256", oneRow(image::Layout::kPaletted, {0}, 256),
       PngPixelFormat{kPngPaletted, 8}},
      {"ycbcr", oneRow(image::Layout::kYCbCr, {1, 2, 3}), std::nullopt},
      {"cmyk", oneRow(image::Layout::kCmyk, {1, 2, 3, 4}), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PngPixelFormat> format = pngPixelFormatOf(c.image);
    ASSERT_EQ(format.has_value(), c.expected.has_value()) << c.name;
    if (!format) continue;
    EXPECT_EQ(format->colourType, c.expected->colourType) << c.name;
    EXPECT_EQ(format->bitDepth, c.expected->bitDepth) << c.name;
  }
}

TEST(PngPixels, RowSamples) {
  struct Case {
    const char* name;
    image::Image image;
    Bytes expected;
  };
  // The first pixel goes in a byte's high bits and unused low bits are zero: 2-bit indices 3, 0,
  // 1, 2 make 11000110, and the fifth, 3, starts a new byte as 11000000.
  const Case cases[] = {
      {"gray8 as is", oneRow(image::Layout::kGray8, {0, 7, 255}), {0, 7, 255}},
      {"gray16 big-endian",
       oneRow(image::Layout::kGray16, native16({0x1234, 0xABCD})),
       {0x12, 0x34, 0xAB, 0xCD}},
      {"rgba8 opaque drops alpha",
       oneRow(image::Layout::kRgba8, {1, 2, 3, 255, 4, 5, 6, 255}),
       {1, 2, 3, 4, 5, 6}},
      {"rgba8 straight alpha unchanged",
       oneRow(image::Layout::kRgba8, {10, 20, 30, 0, 4, 5, 6, 128}),
       {10, 20, 30, 0, 4, 5, 6, 128}},
      {"premultiplied opaque drops alpha",
       oneRow(image::Layout::kPremulRgba8, {9, 8, 7, 255}),
       {9, 8, 7}},
      // 64 * 65535 / 128 = 32767 -> 127; 32 -> 63; full colour at its alpha -> 255.
      {"premultiplied made straight",
       oneRow(image::Layout::kPremulRgba8,
              {64, 32, 0, 128, 10, 20, 30, 0, 1, 2, 3, 255, 77, 77, 77, 77}),
       {127, 63, 0, 128, 0, 0, 0, 0, 1, 2, 3, 255, 255, 255, 255, 77}},
      {"rgba16 opaque drops alpha",
       oneRow(image::Layout::kRgba16, native16({0x0102, 0x0304, 0x0506, 0xFFFF})),
       {1, 2, 3, 4, 5, 6}},
      {"rgba16 with alpha",
       oneRow(image::Layout::kRgba16, native16({0x0102, 0x0304, 0x0506, 0x0708})),
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"1-bit indices, padded",
       oneRow(image::Layout::kPaletted, {1, 0, 1, 1, 0, 0, 0, 1, 1}, 2),
       {0b10110001, 0b10000000}},
      {"2-bit indices",
       oneRow(image::Layout::kPaletted, {3, 0, 1, 2, 3}, 4),
       {0b11000110, 0b11000000}},
      {"4-bit indices", oneRow(image::Layout::kPaletted, {0xA, 0x5, 0xF}, 16), {0xA5, 0xF0}},
      {"8-bit indices", oneRow(image::Layout::kPaletted, {200, 16, 0}, 201), {200, 16, 0}},
  };
  for (const Case& c : cases) {
    const std::optional<PngPixelFormat> format = pngPixelFormatOf(c.image);
    ASSERT_TRUE(format) << c.name;
    // Fatal, since writePngRow fills `out`, which is sized by `expected`.
    ASSERT_EQ(format->rowBytes(c.image.width), c.expected.size()) << c.name;
    // The filler is not zero, so bytes or padding bits that the call leaves unwritten show up.
    Bytes out(c.expected.size(), 0xEE);
    writePngRow(c.image, 0, *format, out.data());
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// Counts bytes per pixel, with 1 as the least: a 1-bit index still gives 1, 16-bit truecolour 3 *
// 2 = 6.
TEST(PngPixels, FilterDistanceIsOneWholePixel) {
  struct Case {
    PngPixelFormat format;
    size_t expected;
  };
  const Case cases[] = {
      {{kPngPaletted, 1}, 1},        {{kPngPaletted, 8}, 1},         {{kPngGrey, 8}, 1},
      {{kPngGrey, 16}, 2},           {{kPngTruecolour, 8}, 3},       {{kPngTruecolour, 16}, 6},
      {{kPngTruecolourAlpha, 8}, 4}, {{kPngTruecolourAlpha, 16}, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.format.filterDistance(), c.expected)
        << int{c.format.colourType} << "/" << int{c.format.bitDepth};
  }
}

TEST(PngPixels, ChannelsOfEachColourType) {
  // Indexed by colour type; 1, 5 and 7 do not exist in PNG. Type 4, grey with alpha, counts two
  // channels.
  const std::optional<int> expected[] = {1, std::nullopt, 3, 1, 2, std::nullopt, 4, std::nullopt};
  for (uint8_t colourType = 0; colourType < std::size(expected); ++colourType) {
    // int{} prints a number where a uint8_t would be streamed as a character.
    EXPECT_EQ(pngChannels(colourType), expected[colourType]) << int{colourType};
  }
  EXPECT_EQ(pngChannels(255), std::nullopt);
}

class PngPixelsOnTarget : public simd_testing::OnEveryTarget {};

// Every colour at every alpha, with or without alpha in the output, made
// straight by the integer formula; a row of 65536 pixels plus a few, so that
// whole vectors and leftovers both run.
TEST_P(PngPixelsOnTarget, MakesEveryPremultipliedPairStraight) {
  Bytes pixels;
  // Pixel 256 * a + c. The grid includes colours above their alpha, which no premultiplied image
  // should hold but which must still saturate alike on every target.
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c)
      pixels.insert(pixels.end(), {uint8_t(c), uint8_t(255 - c), 7, uint8_t(a)});
  }
  // Three more pixels make 65539, an odd count that no vector width divides.
  pixels.insert(pixels.end(), {200, 100, 50, 100, 1, 2, 3, 4, 9, 9, 9, 0});
  const image::Image image = oneRow(image::Layout::kPremulRgba8, pixels);
  const auto straight = [](uint8_t c, uint8_t a) -> uint8_t {
    // Colour 150 at alpha 100 gives 98302, then 383, which the minimum brings to 255; a bare cast
    // would keep the low byte, 127.
    return a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(c * 65535u / a >> 8, 255));
  };
  // Both formats are passed by hand: the image is translucent, so pngPixelFormatOf would not
  // choose kPngTruecolour for it. The colours are made straight all the same, and alpha is
  // dropped.
  for (uint8_t colourType : {kPngTruecolourAlpha, kPngTruecolour}) {
    SCOPED_TRACE(int{colourType});
    const PngPixelFormat format{colourType, 8};
    const size_t channels = static_cast<size_t>(format.channels());
    Bytes out(format.rowBytes(image.width), 0xEE);
    writePngRow(image, 0, format, out.data());
    for (size_t x = 0; x < static_cast<size_t>(image.width); ++x) {
      // Input pixels are 4 bytes apart, output pixels 3 or 4.
      const uint8_t* p = &pixels[4 * x];
      for (size_t c = 0; c < 3; ++c) {
        // Fatal, so that a target stops at its first wrong pixel instead of reporting thousands.
        ASSERT_EQ(out[channels * x + c], straight(p[c], p[3]))
            << "pixel " << x << ", channel " << c;
      }
      if (channels == 4) {
        ASSERT_EQ(out[channels * x + 3], p[3]) << "pixel " << x;
      }
    }
  }
}

// Without this, the TEST_P body would run on no target.
INSTANTIATE_TEST_SUITE_P(EveryTarget, PngPixelsOnTarget, simd_testing::everyTarget(),
                         simd_testing::targetName);

}  // namespace
}  // namespace imgb64::codec
