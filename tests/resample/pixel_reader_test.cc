/*
 * Checks how stored rows become 16-bit samples premultiplied by alpha. Three tests pin the
 * single-pixel equations in `image` to literal values; the rest run a PixelReader and compare its
 * planes or its opacity result with literals or with those same equations. The helper readRow
 * gathers the separate planes back into pixels and marks them beforehand, which lets a test see
 * writes to channels that it did not ask for. The tests on the PixelReaderOnTarget fixture repeat
 * their checks for each vector target.
 */
#include "resample/pixel_reader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/simd_targets.h"

namespace imgb64::resample {
namespace {

// Chroma of 128 is neutral, so the first two cases must give exactly equal colour channels. The
// others move chroma far enough to reach the clamps at both ends.
TEST(PixelReaderTest, ConvertsYCbCrByTheJfifEquations) {
  struct Case {
    uint8_t y, cb, cr;
    image::Rgba16 rgba;
  };
  constexpr Case kCases[] = {
      {128, 128, 128, {32896, 32896, 32896, 65535}},  // mid grey: 128 * 257
      {255, 128, 128, {65535, 65535, 65535, 65535}},
      {76, 85, 255, {65113, 102, 26, 65535}},      // nearly pure red
      {0, 128, 255, {45581, 0, 0, 65535}},         // green clamped at 0
      {255, 0, 255, {65535, 53594, 7470, 65535}},  // red clamped at full
      {200, 30, 90, {37762, 65535, 6944, 65535}},  // green clamped at full
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << int{c.y} << ", " << int{c.cb} << ", " << int{c.cr});
    EXPECT_EQ(image::ycbcrToRgba16(c.y, c.cb, c.cr), c.rgba);
  }
}

// Black scales what the other inks leave. In the last case k = 32 leaves 65535 - 32 * 257 = 57311,
// which is blue as it stands since y is 0; red is (65535 - 128 * 257) * 57311 / 65535 = 28543,
// rounded down.
TEST(PixelReaderTest, ConvertsInkAmountsToRgb) {
  struct Case {
    uint8_t c, m, y, k;
    image::Rgba16 rgba;
  };
  constexpr Case kCases[] = {
      {0, 0, 0, 0, {65535, 65535, 65535, 65535}},
      {255, 0, 0, 0, {0, 65535, 65535, 65535}},
      {0, 0, 0, 255, {0, 0, 0, 65535}},
      {128, 64, 0, 32, {28543, 42927, 57311, 65535}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(image::cmykToRgba16(c.c, c.m, c.y, c.k), c.rgba);
  }
}

// The quotient is truncated, not rounded: 32896 * 32896 / 65535 is about 16512.502, and the
// expected value is 16512. Rounding to nearest would give 16513.
TEST(PixelReaderTest, PremultipliesWithIntegerDivision) {
  EXPECT_EQ(image::premultiply16(65535, 32896, 0, 32896), (image::Rgba16{32896, 16512, 0, 32896}));
  EXPECT_EQ(image::premultiply16(0x1234, 0xffff, 0x8000, 0x4000),
            (image::Rgba16{1165, 16384, 8192, 16384}));
  EXPECT_EQ(image::premultiply16(65535, 65535, 65535, 0), (image::Rgba16{0, 0, 0, 0}));
}

// Copies the values in the machine's own byte order, which is therefore the order that the 16-bit
// rows below are stored in.
std::vector<uint8_t> bytesOf16(std::initializer_list<uint16_t> values) {
  std::vector<uint8_t> bytes(values.size() * 2);
  std::memcpy(bytes.data(), std::data(values), bytes.size());
  return bytes;
}

// One row read into four planes, its pixels given back side by side; planes
// beyond `channels` keep the value 0xBEEF.
struct ReadRow {
  std::vector<image::Rgba16> pixels;
  bool opaque;
};

ReadRow readRow(const PixelReader& reader, const uint8_t* row, int64_t width, size_t channels = 4) {
  const auto pixels = static_cast<size_t>(width);
  // The planes lie end to end in one buffer, plane c starting at c * pixels. When three channels
  // are asked for, a write past the end of plane 2 lands in plane 3 and shows as a lost 0xBEEF.
  std::vector<uint16_t> planes(4 * pixels, 0xBEEF);
  const RowPlanes pointers = {planes.data(), planes.data() + pixels, planes.data() + 2 * pixels,
                              planes.data() + 3 * pixels};
  // The reader fills the planes while this initialiser runs, and its result becomes `opaque`. The
  // pixels are still zero here; the loop below copies them out of the planes.
  ReadRow read{std::vector<image::Rgba16>(pixels), reader.readRow(row, width, channels, pointers)};
  for (size_t x = 0; x < pixels; ++x) {
    for (size_t c = 0; c < 4; ++c) read.pixels[x][c] = pointers[c][x];
  }
  return read;
}

struct RowCase {
  const char* name;
  image::Layout layout;
  std::vector<uint8_t> row;  // two stored pixels
  image::Rgba16 first, second;
  // Expected to be true only if both pixels have full alpha. In the rgba16 and premultiplied rows
  // the second pixel is full but the first is not, so the row is not opaque.
  bool opaque;
};

// An 8-bit sample widens by a factor of 257, so grey 200 becomes 51400 and 255 becomes exactly
// 65535. The translucent rgba8 row is also multiplied by alpha, 255 at alpha 128 giving 32896,
// whereas the premultiplied row is only widened: 10, 20, 30, 40 becomes 2570, 5140, 7710, 10280.
std::vector<RowCase> rowCases() {
  return {
      {"gray8",
       image::Layout::kGray8,
       {0, 200},
       {0, 0, 0, 65535},
       {51400, 51400, 51400, 65535},
       true},
      {"gray16",
       image::Layout::kGray16,
       bytesOf16({0x1234, 0xffff}),
       {0x1234, 0x1234, 0x1234, 65535},
       {65535, 65535, 65535, 65535},
       true},
      {"ycbcr",
       image::Layout::kYCbCr,
       {128, 128, 128, 76, 85, 255},
       {32896, 32896, 32896, 65535},
       {65113, 102, 26, 65535},
       true},
      {"cmyk",
       image::Layout::kCmyk,
       {0, 0, 0, 0, 128, 64, 0, 32},
       {65535, 65535, 65535, 65535},
       {28543, 42927, 57311, 65535},
       true},
      {"rgba8 opaque",
       image::Layout::kRgba8,
       {1, 2, 3, 255, 255, 0, 128, 255},
       {257, 514, 771, 65535},
       {65535, 0, 32896, 65535},
       true},
      {"rgba8 translucent",
       image::Layout::kRgba8,
       {255, 128, 0, 128, 9, 9, 9, 0},
       {32896, 16512, 0, 32896},
       {0, 0, 0, 0},
       false},
      {"rgba16",
       image::Layout::kRgba16,
       bytesOf16({0x1234, 0xffff, 0x8000, 0x4000, 7, 8, 9, 65535}),
       {1165, 16384, 8192, 16384},
       {7, 8, 9, 65535},
       false},
      {"premultiplied",
       image::Layout::kPremulRgba8,
       {10, 20, 30, 40, 1, 2, 3, 255},
       {2570, 5140, 7710, 10280},
       {257, 514, 771, 65535},
       false},
  };
}

TEST(PixelReaderTest, ReadsEveryLayoutAsPremultiplied16Bit) {
  for (const RowCase& c : rowCases()) {
    SCOPED_TRACE(c.name);
    const ReadRow read = readRow(PixelReader(c.layout, {}), c.row.data(), 2);
    EXPECT_EQ(read.opaque, c.opaque);
    EXPECT_EQ(read.pixels, (std::vector<image::Rgba16>{c.first, c.second}));
  }
}

TEST(PixelReaderTest, ReadsPaletteEntriesPremultiplied) {
  const std::vector<image::PaletteEntry> palette = {{255, 0, 0, 255}, {255, 255, 255, 128}};
  const PixelReader reader(image::Layout::kPaletted, palette);
  // An index beyond the palette reads as transparent black.
  const uint8_t opaqueRow[] = {0, 0};
  const uint8_t mixedRow[] = {1, 7};
  // Opacity follows from the entries that the row uses, not from the palette as a whole: entry 1
  // is translucent, but this row never refers to it.
  EXPECT_TRUE(readRow(reader, opaqueRow, 2).opaque);
  const ReadRow mixed = readRow(reader, mixedRow, 2);
  EXPECT_FALSE(mixed.opaque);
  EXPECT_EQ(mixed.pixels, (std::vector<image::Rgba16>{{32896, 32896, 32896, 32896}, {0, 0, 0, 0}}));
}

// Each TEST_P on this fixture runs once per value of simd_testing::everyTarget(), through the
// instantiation at the end.
class PixelReaderOnTarget : public simd_testing::OnEveryTarget {};

// Widths around every vector length, so that whole vectors and leftovers both run.
constexpr int64_t kWidths[] = {1, 3, 7, 8, 15, 16, 17, 31, 33, 63, 64, 65, 4099};

// The layouts read on vectors give, for random rows, what the per-pixel
// equations give, in as many planes as asked for and no more.
TEST_P(PixelReaderOnTarget, ReadsVectorLayoutsByThePixelEquations) {
  struct Case {
    const char* name;
    image::Layout layout;
    // Takes the first stored byte of a pixel. A plain function pointer is enough because the
    // lambdas below capture nothing.
    image::Rgba16 (*expected)(const uint8_t* pixel);
  };
  const Case kCases[] = {
      {"ycbcr", image::Layout::kYCbCr,
       [](const uint8_t* p) { return image::ycbcrToRgba16(p[0], p[1], p[2]); }},
      {"gray8", image::Layout::kGray8,
       [](const uint8_t* p) {
         const uint16_t v = image::widenSample(p[0]);
         return image::Rgba16{v, v, v, 65535};
       }},
      {"rgba8", image::Layout::kRgba8,
       [](const uint8_t* p) {
         return image::premultiply16(image::widenSample(p[0]), image::widenSample(p[1]),
                                     image::widenSample(p[2]), image::widenSample(p[3]));
       }},
  };
  std::mt19937 random(3);
  for (const Case& c : kCases) {
    const PixelReader reader(c.layout, {});
    const size_t bpp = image::bytesPerPixel(c.layout);
    for (size_t channels : {1, 3, 4}) {
      for (int64_t width : kWidths) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", " << channels << " channels, width " << width);
        std::vector<uint8_t> row(static_cast<size_t>(width) * bpp);
        for (uint8_t& v : row) v = static_cast<uint8_t>(random());
        const ReadRow read = readRow(reader, row.data(), width, channels);
        for (size_t x = 0; x < read.pixels.size(); ++x) {
          image::Rgba16 expected = c.expected(&row[x * bpp]);
          // Planes that were not asked for must keep their mark. The remaining ones are compared
          // unchanged, so three channels of rgba8 must still be premultiplied by the alpha that is
          // left out.
          for (size_t i = channels; i < 4; ++i) expected[i] = 0xBEEF;
          ASSERT_EQ(read.pixels[x], expected) << x;
        }
      }
    }
  }
}

// A YCbCr row held as components reads, from any first pixel, as the JFIF
// equations give for the samples that cover each pixel.
TEST(PixelReaderTest, ReadsYCbCrComponentsFromAnyFirstPixel) {
  constexpr std::array<size_t, 3> kSpans[] = {{1, 1, 1}, {1, 2, 2}, {1, 4, 4}, {2, 1, 1}};
  std::mt19937 random(4);
  const PixelReader reader(image::Layout::kYCbCr, {});
  for (const auto& spans : kSpans) {
    for (size_t first : {0, 1, 2, 5}) {
      for (int64_t width : kWidths) {
        SCOPED_TRACE(testing::Message() << "spans " << spans[0] << spans[1] << spans[2]
                                        << ", first " << first << ", width " << width);
        const size_t end = first + static_cast<size_t>(width);
        std::vector<std::vector<uint8_t>> components(3);
        for (size_t c = 0; c < 3; ++c) {
          // Rounded up, so that a last sample covering only part of its span still exists: 5
          // pixels at span 4 need (5 + 3) / 4 = 2 samples.
          components[c].resize((end + spans[c] - 1) / spans[c]);
          for (uint8_t& v : components[c]) v = static_cast<uint8_t>(random());
        }
        std::vector<uint16_t> planes(3 * static_cast<size_t>(width), 0xBEEF);
        const auto pixels = static_cast<size_t>(width);
        // The component pointers mark the start of the row, not the sample for `first`; the reader
        // has to find that itself. The fourth plane may be null here because only three channels
        // are requested.
        reader.readComponents(
            {components[0].data(), components[1].data(), components[2].data()}, spans, first, width,
            3, {planes.data(), planes.data() + pixels, planes.data() + 2 * pixels, nullptr});
        for (size_t x = 0; x < pixels; ++x) {
          // Spans are counted from pixel 0 of the row, not from `first`. With span 2 and first 5,
          // x = 0 takes chroma sample 2 and x = 1 already takes sample 3, so a read may begin in
          // the middle of a sample.
          const size_t at = first + x;
          const image::Rgba16 expected =
              image::ycbcrToRgba16(components[0][at / spans[0]], components[1][at / spans[1]],
                                   components[2][at / spans[2]]);
          for (size_t c = 0; c < 3; ++c) ASSERT_EQ(planes[c * pixels + x], expected[c]) << x;
        }
      }
    }
  }
}

// Every 8-bit colour at every alpha, premultiplied as the equation says.
TEST_P(PixelReaderOnTarget, PremultipliesEveryEightBitPair) {
  // One row of 65536 pixels, in which pixel x has alpha x / 256 and red x % 256. The index printed
  // on a failure thus names the pair: 32896 is red 128 at alpha 128.
  std::vector<uint8_t> row;
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c)
      row.insert(row.end(), {uint8_t(c), uint8_t(255 - c), 0, uint8_t(a)});
  }
  const PixelReader reader(image::Layout::kRgba8, {});
  const auto width = static_cast<int64_t>(row.size() / 4);
  const ReadRow read = readRow(reader, row.data(), width);
  for (size_t x = 0; x < read.pixels.size(); ++x) {
    const uint8_t* p = &row[4 * x];
    ASSERT_EQ(read.pixels[x],
              image::premultiply16(image::widenSample(p[0]), image::widenSample(p[1]), 0,
                                   image::widenSample(p[3])))
        << x;
  }
}

// One pixel short of opaque, wherever it is, makes the row translucent.
TEST_P(PixelReaderOnTarget, FindsTheOneTranslucentPixelAnywhere) {
  constexpr int64_t kWidth = 67;
  std::vector<uint8_t> row(4 * kWidth, 255);
  const PixelReader reader(image::Layout::kRgba8, {});
  EXPECT_TRUE(readRow(reader, row.data(), kWidth).opaque);
  for (int64_t x = 0; x < kWidth; ++x) {
    // 254 is the nearest value to opaque, so a test for alpha that is merely high would miss it.
    row[4 * x + 3] = 254;
    EXPECT_FALSE(readRow(reader, row.data(), kWidth).opaque) << "pixel " << x;
    // Restored so that the next pass again has a single translucent pixel; otherwise an earlier
    // one would hide a miss at a later position.
    row[4 * x + 3] = 255;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, PixelReaderOnTarget, simd_testing::everyTarget(),
                         simd_testing::targetName);

}  // namespace
}  // namespace imgb64::resample
