/*
 * Feeds small hand-made rasters to applyOrientation and compares the displayed result with
 * hand-listed pixels. Each stored pixel has a value of its own, so a wrong flip, turn or axis swap
 * shows as a wrong order. The grey raster goes through the valid and unknown orientation values
 * and, relabelled as paletted, shows that the palette is passed on; a 16-bit RGBA raster shows
 * that the samples of a pixel travel together.
 */
#include "image/orientation.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace imgb64::image {
namespace {

// Stored as
//   1 2 3
//   4 5 6
Image storedGrey() {
  Image image = makeImage(3, 2, Layout::kGray8);
  image.pixels = {1, 2, 3, 4, 5, 6};
  return image;
}

struct OrientationCase {
  int orientation;
  int64_t width, height;
  std::vector<uint8_t> pixels;  // displayed, rows top to bottom
};

// Orientation 6 reads the stored columns bottom to top, left column first: 4 1, then 5 2, then 6
// 3, so the 3 by 2 raster becomes 2 wide and 3 high.
const OrientationCase kCases[] = {
    {1, 3, 2, {1, 2, 3, 4, 5, 6}}, {2, 3, 2, {3, 2, 1, 6, 5, 4}},  // mirrored horizontally
    {3, 3, 2, {6, 5, 4, 3, 2, 1}},                                 // rotated 180 degrees
    {4, 3, 2, {4, 5, 6, 1, 2, 3}},                                 // mirrored vertically
    {5, 2, 3, {1, 4, 2, 5, 3, 6}},                                 // transposed
    {6, 2, 3, {4, 1, 5, 2, 6, 3}},                                 // rotated 90 degrees clockwise
    {7, 2, 3, {6, 3, 5, 2, 4, 1}},                                 // transversed
    {8, 2, 3, {3, 6, 2, 5, 1, 4}},  // rotated 90 degrees counter-clockwise
    {0, 3, 2, {1, 2, 3, 4, 5, 6}},  // unknown values leave the image as stored
    {9, 3, 2, {1, 2, 3, 4, 5, 6}},
};

TEST(OrientationTest, DisplaysEachOrientationUpright) {
  const Image stored = storedGrey();
  for (const OrientationCase& c : kCases) {
    SCOPED_TRACE(c.orientation);
    const Image displayed = applyOrientation(stored, c.orientation);
    // The stored width and height differ, so a changed width tells that the axes were swapped; a
    // square raster could not show it.
    EXPECT_EQ(swapsAxes(c.orientation), c.width != stored.width);
    EXPECT_EQ(displayed.width, c.width);
    EXPECT_EQ(displayed.height, c.height);
    EXPECT_EQ(displayed.layout, Layout::kGray8);
    EXPECT_EQ(displayed.pixels, c.pixels);
  }
}

TEST(OrientationTest, KeepsThePalette) {
  Image stored = storedGrey();
  stored.layout = Layout::kPaletted;
  stored.palette = {{10, 20, 30, 255}, {40, 50, 60, 128}};
  const Image displayed = applyOrientation(stored, 6);
  EXPECT_EQ(displayed.layout, Layout::kPaletted);
  EXPECT_EQ(displayed.palette, stored.palette);
  EXPECT_EQ(displayed.pixels, (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
}

TEST(OrientationTest, MovesWholeSixteenBitPixels) {
  // Pixel n holds the samples n, n + 100, n + 200, n + 300.
  Image stored = makeImage(3, 2, Layout::kRgba16);
  for (uint16_t n = 1; n <= 6; ++n) {
    const uint16_t samples[4] = {n, uint16_t(n + 100), uint16_t(n + 200), uint16_t(n + 300)};
    // A pixel takes 8 bytes, so pixel 3 starts at byte 16.
    std::memcpy(stored.pixels.data() + (n - 1) * sizeof samples, samples, sizeof samples);
  }
  const Image displayed = applyOrientation(stored, 8);
  ASSERT_EQ(displayed.width, 2);
  ASSERT_EQ(displayed.height, 3);
  // Pixel numbers in display order, the same as in the grey case for orientation 8.
  const uint16_t expectedOrder[] = {3, 6, 2, 5, 1, 4};
  for (size_t i = 0; i < 6; ++i) {
    std::array<uint16_t, 4> samples;
    std::memcpy(samples.data(), displayed.pixels.data() + i * sizeof samples, sizeof samples);
    const uint16_t n = expectedOrder[i];
    const std::array<uint16_t, 4> expected = {n, uint16_t(n + 100), uint16_t(n + 200),
                                              uint16_t(n + 300)};
    EXPECT_EQ(samples, expected) << "pixel " << i;
  }
}

}  // namespace
}  // namespace imgb64::image
