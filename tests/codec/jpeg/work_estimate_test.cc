/*
 * Checks estimateJpegWork, which derives a cost from the frame header of a JPEG and gives no value
 * when it cannot reach a usable one. Fixtures pin the formula for several kinds of sampling and
 * coding, and streams made by hand pin how the search for the frame header moves over other
 * segments and where it gives up.
 */
#include "codec/jpeg/work_estimate.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/fixtures.h"

namespace imgb64::codec {
namespace {

using testing::fixtureBytes;

// Every fixture is 33 x 17 pixels (561) unless named otherwise.
TEST(JpegWorkEstimate, CountsPixelsAndDecodedSamplesFromTheFrameHeader) {
  // The work is two units per pixel plus the decoded samples, which a progressive file counts
  // twice. At 4:2:0 the samples are 561 * 6 / 4 = 841, rounded down, so the baseline file gives
  // 1122 + 841 = 1963 and the progressive one 1122 + 1682 = 2804.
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
  };
  for (const auto& [name, work] : cases) {
    const std::vector<uint8_t> content = fixtureBytes(name);
    ASSERT_FALSE(content.empty()) << name;
    EXPECT_EQ(estimateJpegWork(content), work) << name;
  }
}

TEST(JpegWorkEstimate, PassesOverLargeSegmentsAndFillBytesBeforeTheFrame) {
  const std::vector<uint8_t> plain = fixtureBytes("jpeg/ycc420.jpg");
  ASSERT_FALSE(plain.empty());
  std::vector<uint8_t> padded = {0xFF, 0xD8, 0xFF, 0xE2, 0xF0, 0x00};
  // The length 0xF000 includes its own two bytes, hence the - 2. A payload of 0xFF looks like
  // marker starts, so the segment has to be skipped by its length, not searched.
  padded.resize(padded.size() + 0xF000 - 2, 0xFF);  // an APP2 segment of 61438 bytes
  padded.insert(padded.end(), {0xFF, 0xFF, 0xFF});
  padded.insert(padded.end(), plain.begin() + 2, plain.end());
  // Without this, two empty results would compare equal below.
  ASSERT_TRUE(estimateJpegWork(plain));
  EXPECT_EQ(estimateJpegWork(padded), estimateJpegWork(plain));
}

TEST(JpegWorkEstimate, NoneWithoutAWholeFrameHeader) {
  const std::vector<uint8_t> jpeg = fixtureBytes("jpeg/ycc420.jpg");
  ASSERT_FALSE(jpeg.empty());
  // The bytes of a frame marker follow the empty SOS segment, so a search that went on past the
  // scan would meet them.
  const std::vector<uint8_t> scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0};
  // The length 11 is right for one component (8 + 3). Only the sampling byte 0x00 makes the header
  // unusable.
  const std::vector<uint8_t> zeroFactors = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11,   8, 0,
                                            17,   0,    33,   1,    1, 0x00, 0};
  const struct {
    const char* what;
    std::vector<uint8_t> head;
  } cases[] = {
      {"jpeg cut before its frame", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
      {"scan before any frame", scanFirst},
      {"component without samples", zeroFactors},
  };
  for (const auto& [what, head] : cases) {
    EXPECT_EQ(estimateJpegWork(head), std::nullopt) << what;
  }
}

}  // namespace
}  // namespace imgb64::codec
