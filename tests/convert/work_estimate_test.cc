/*
 * Checks the work estimate made from a file's first bytes and its total size. With a readable
 * header the figure must match the codec's formula for that format; otherwise it must depend on
 * the file size alone.
 */
#include "convert/work_estimate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace imgb64::convert {
namespace {

using testing::fixtureBytes;

// The JPEG is 33 x 17 pixels (561) at 4:2:0, the PNG 7 x 5 (35) in RGBA at 8 bits.
TEST(WorkEstimate, TakesEachFormatsEstimateFromItsCodec) {
  // In whole numbers the JPEG gives 1122 + 841 = 1963, its half dropped, and the PNG 35 * 112 / 8
  // = 490.
  const struct {
    const char* fixture;
    uint64_t work;
  } cases[] = {
      {"jpeg/ycc420.jpg", 2 * 561 + 561 * 6 / 4},
      {"png/rgba8.png", 35 * (16 + 3 * 32) / 8},
  };
  for (const auto& [name, work] : cases) {
    const std::vector<uint8_t> content = fixtureBytes(name);
    ASSERT_FALSE(content.empty()) << name;
    EXPECT_EQ(estimateWork(content, content.size()), work) << name;
  }
}

TEST(WorkEstimate, FallsBackOnTheFileSizeWithoutAHeader) {
  const std::vector<uint8_t> jpeg = fixtureBytes("jpeg/ycc420.jpg");
  const std::vector<uint8_t> png = fixtureBytes("png/rgba8.png");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(png.empty());
  const std::vector<uint8_t> garbage = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  const struct {
    const char* what;
    std::vector<uint8_t> head;
  } cases[] = {
      {"empty", {}},
      {"another format", garbage},
      {"jpeg cut before its frame", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
      {"png cut inside IHDR", std::vector<uint8_t>(png.begin(), png.begin() + 20)},
  };
  for (const auto& [what, head] : cases) {
    // The size is passed apart from the head, so each case gives ten units per byte of the 1000,
    // however short the head is.
    EXPECT_EQ(estimateWork(head, 1000), 10000u) << what;
  }
}

}  // namespace
}  // namespace imgb64::convert
