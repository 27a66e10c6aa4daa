#include "colour/to_srgb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/colour.h"
#include "support/fixtures.h"

namespace imgb64::colour {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int64_t kWidth = 16;

// A row of the canvas by its alphas: fully opaque rows are converted as they
// are, the others made straight, converted and premultiplied again.
struct CanvasRow {
  const char* name;
  uint8_t (*alpha)(int64_t x);
};

const CanvasRow kRows[] = {
    {"opaque", [](int64_t) -> uint8_t { return 255; }},
    {"translucent", [](int64_t x) -> uint8_t { return static_cast<uint8_t>(96 + 8 * x); }},
    {"opaque_but_the_last", [](int64_t x) -> uint8_t { return x == kWidth - 1 ? 160 : 255; }},
    {"opaque_but_the_first", [](int64_t x) -> uint8_t { return x == 0 ? 160 : 255; }},
    {"opaque_again", [](int64_t) -> uint8_t { return 255; }},
    {"one_transparent", [](int64_t x) -> uint8_t { return x == 7 ? 0 : 255; }},
};

image::ImageInfo p3Rgba() {
  image::ImageInfo info;
  info.width = kWidth;
  info.layout = image::Layout::kRgba8;
  info.colourModel = image::ColourModel::kRgb;
  info.iccProfile = imgb64::testing::fixtureBytes("colour/display-p3.icc");
  return info;
}

// Saturated straight colours that Display P3 moves by many levels.
Bytes straightRow(int64_t y, const CanvasRow& row) {
  Bytes out;
  for (int64_t x = 0; x < kWidth; ++x) {
    out.push_back(static_cast<uint8_t>(255 - 9 * x));
    out.push_back(static_cast<uint8_t>(16 * x + y));
    out.push_back(static_cast<uint8_t>(x % 3 == 0 ? 240 : 20 + y));
    out.push_back(row.alpha(x));
  }
  return out;
}

Bytes premultiplied(Bytes rgba) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = image::premultiplied8(rgba[i + c], rgba[i + 3]);
  }
  return rgba;
}

Bytes straight(Bytes rgba) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = image::straight8(rgba[i + c], rgba[i + 3]);
  }
  return rgba;
}

// The first pixel of `row` that differs from `expected`, if any.
std::optional<size_t> firstDifference(const uint8_t* row, const Bytes& expected) {
  for (size_t i = 0; i < expected.size(); ++i) {
    if (row[i] != expected[i]) return i / 4;
  }
  return std::nullopt;
}

// The canvas, whichever its rows' alphas, is what converting each pixel's
// straight colour and premultiplying it again gives: the opaque rows that
// are converted as they stand, the others that are not.
TEST(ToSrgbCanvas, OpaqueRowsGiveWhatTheGeneralPathGives) {
  const image::ImageInfo info = p3Rgba();
  const Result<std::unique_ptr<ToSrgb>> canvasColour = prepareToSrgb(info, Stage::kCanvas);
  const Result<std::unique_ptr<ToSrgb>> rowColour = prepareToSrgb(info, Stage::kRows);
  ASSERT_TRUE(canvasColour && *canvasColour && rowColour && *rowColour);

  const auto height = static_cast<int64_t>(std::size(kRows));
  image::Image canvas = image::makeImage(kWidth, height, image::Layout::kPremulRgba8);
  std::vector<Bytes> expected;
  for (int64_t y = 0; y < height; ++y) {
    const CanvasRow& row = kRows[static_cast<size_t>(y)];
    const Bytes stored = premultiplied(straightRow(y, row));
    std::copy(stored.begin(), stored.end(), canvas.row(y));
    const Bytes colours = straight(stored);
    Bytes converted(colours.size());
    (*rowColour)->convertRow(colours.data(), kWidth, converted.data());
    expected.push_back(premultiplied(converted));
    EXPECT_NE(firstDifference(stored.data(), expected.back()), std::nullopt) << row.name;
  }
  (*canvasColour)->convertCanvas(canvas);
  for (int64_t y = 0; y < height; ++y) {
    EXPECT_EQ(firstDifference(canvas.row(y), expected[static_cast<size_t>(y)]), std::nullopt)
        << kRows[static_cast<size_t>(y)].name;
  }
}

}  // namespace
}  // namespace imgb64::colour
