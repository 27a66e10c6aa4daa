/*
 * Checks the PNG work estimate, which needs only the start of a file: the size, depth and colour
 * type in the header.
 */
#include "codec/png/work_estimate.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/fixtures.h"

namespace imgb64::codec {
namespace {

using testing::fixtureBytes;

// Every fixture is 7 x 5 pixels (35).
TEST(PngWorkEstimate, CountsPixelsAndDecodedRowBitsFromTheHeader) {
  // The work is pixels * (16 + 3 * bits per pixel) / 8, rounded down: gray1 gives 35 * 19 = 665,
  // then 83.
  const struct {
    const char* fixture;
    uint64_t work;
  } cases[] = {
      {"png/rgba8.png", 35 * (16 + 3 * 32) / 8},  {"png/rgb16.png", 35 * (16 + 3 * 48) / 8},
      {"png/graya8.png", 35 * (16 + 3 * 16) / 8}, {"png/pal4.png", 35 * (16 + 3 * 4) / 8},
      {"png/gray1.png", 35 * (16 + 3 * 1) / 8},
  };
  for (const auto& [name, work] : cases) {
    const std::vector<uint8_t> content = fixtureBytes(name);
    ASSERT_FALSE(content.empty()) << name;
    EXPECT_EQ(estimatePngWork(content), work) << name;
  }
}

TEST(PngWorkEstimate, NoneWithoutAWholeHeader) {
  const std::vector<uint8_t> png = fixtureBytes("png/rgba8.png");
  ASSERT_GE(png.size(), 26u);
  std::vector<uint8_t> colourType5 = png;
  // Byte 25 is the colour type, after 8 bytes of signature, 8 of length and chunk type, 8 of size
  // and 1 of depth. PNG has no type 5.
  colourType5[25] = 5;
  const struct {
    const char* what;
    std::vector<uint8_t> head;
  } cases[] = {
      {"png cut inside IHDR", std::vector<uint8_t>(png.begin(), png.begin() + 20)},
      {"png cut before the colour type", std::vector<uint8_t>(png.begin(), png.begin() + 25)},
      {"no colour type", colourType5},
  };
  for (const auto& [what, head] : cases) {
    EXPECT_EQ(estimatePngWork(head), std::nullopt) << what;
  }
  // The colour type is the last byte needed.
  EXPECT_TRUE(estimatePngWork(std::vector<uint8_t>(png.begin(), png.begin() + 26)));
}

}  // namespace
}  // namespace imgb64::codec
