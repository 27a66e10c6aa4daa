#include "convert/work_estimate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace imgb64::convert {
namespace {

using testing::fixtureBytes;

uint64_t workOf(const std::vector<uint8_t>& content) {
  return estimateWork(content, content.size());
}

// Every fixture is 33 x 17 pixels (561) unless named otherwise; a PNG is 7 x 5 (35).
TEST(WorkEstimate, CountsPixelsAndDecodedSamplesFromTheHeader) {
  const struct {
    const char* fixture;
    uint64_t work;
  } cases[] = {
      {"jpeg/ycc420.jpg", 2 * 561 + 561 * 6 / 4},
      {"jpeg/arithmetic.jpg", 2 * 561 + 561 * 6 / 4},
      {"jpeg/exif_orient6.jpg", 2 * 561 + 561 * 6 / 4},  // EXIF segment before the frame
      {"jpeg/progressive.jpg", 2 * 561 + 2 * (561 * 6 / 4)},
      {"jpeg/ycc444.jpg", 2 * 561 + 3 * 561},
      {"jpeg/gray.jpg", 2 * 561 + 561},
      {"jpeg/cmyk_adobe.jpg", 2 * 128 + 4 * 128},  // 16 x 8
      {"png/rgba8.png", 35 * (16 + 3 * 32) / 8},
      {"png/rgb16.png", 35 * (16 + 3 * 48) / 8},
      {"png/pal4.png", 35 * (16 + 3 * 4) / 8},
      {"png/gray1.png", 35 * (16 + 3 * 1) / 8},
  };
  for (const auto& [name, work] : cases) {
    const std::vector<uint8_t> content = fixtureBytes(name);
    ASSERT_FALSE(content.empty()) << name;
    EXPECT_EQ(workOf(content), work) << name;
  }
}

TEST(WorkEstimate, PassesOverLargeSegmentsAndFillBytesBeforeTheFrame) {
  const std::vector<uint8_t> plain = fixtureBytes("jpeg/ycc420.jpg");
  ASSERT_FALSE(plain.empty());
  std::vector<uint8_t> padded = {0xFF, 0xD8, 0xFF, 0xE2, 0xF0, 0x00};
  padded.resize(padded.size() + 0xF000 - 2, 0xFF);  // an APP2 segment of 61438 bytes
  padded.insert(padded.end(), {0xFF, 0xFF, 0xFF});
  padded.insert(padded.end(), plain.begin() + 2, plain.end());
  EXPECT_EQ(workOf(padded), workOf(plain));
}

TEST(WorkEstimate, FallsBackOnTheFileSizeWithoutAHeader) {
  const std::vector<uint8_t> jpeg = fixtureBytes("jpeg/ycc420.jpg");
  const std::vector<uint8_t> png = fixtureBytes("png/rgba8.png");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(png.empty());
  const std::vector<uint8_t> garbage = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  const std::vector<uint8_t> scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0};
  const std::vector<uint8_t> zeroFactors = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 17, 0, 33, 1, 1, 0x00, 0};
  const struct {
    const char* what;
    std::vector<uint8_t> head;
  } cases[] = {
      {"empty", {}},
      {"another format", garbage},
      {"jpeg cut before its frame", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
      {"png cut inside IHDR", std::vector<uint8_t>(png.begin(), png.begin() + 20)},
      {"scan before any frame", scanFirst},
      {"component without samples", zeroFactors},
  };
  for (const auto& [what, head] : cases) {
    EXPECT_EQ(estimateWork(head, 1000), 10000u) << what;
  }
}

}  // namespace
}  // namespace imgb64::convert
