/*
 * Checks fillYCbCrBlock, which turns kBlockRows rows of separate Y, Cb and Cr samples into one
 * block of doubles, against image::ycbcrToRgba16 called pixel by pixel. One test covers the choice
 * of spans. The other two run once per target: first random samples over many strip positions and
 * lengths, then every possible triple of bytes. The comparisons are exact, so a target that rounds
 * differently fails.
 */
#include "resample/ycbcr_block.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "resample/pixel_reader.h"
#include "support/simd_targets.h"

namespace imgb64::resample {
namespace {

class YCbCrBlockOnTarget : public simd_testing::OnEveryTarget {};

TEST(YCbCrBlockTest, TakesYAtFullWidthAndChromaOfOneOrTwoPixels) {
  struct Case {
    std::array<size_t, 3> spans;
    bool takes;
  };
  constexpr Case kCases[] = {{{1, 1, 1}, true},  {{1, 2, 2}, true},  {{1, 4, 4}, false},
                             {{1, 1, 2}, false}, {{2, 1, 1}, false}, {{1, 3, 3}, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.spans[0] << ", " << c.spans[1] << ", " << c.spans[2]);
    EXPECT_EQ(fillsYCbCrBlock(c.spans), c.takes);
  }
}

// Every value of the block is the JFIF conversion of its pixel's samples, for
// strips that start at even and odd pixels and end inside and after a group.
TEST_P(YCbCrBlockOnTarget, GivesEachPixelsRowsByTheJfifEquations) {
  constexpr size_t kFirsts[] = {0, 1, 2, 7, 16, 33, 64};
  constexpr size_t kCounts[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 129, 200};
  // The fixed seed gives the same samples on each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (size_t span : {1, 2}) {
    for (size_t first : kFirsts) {
      for (size_t count : kCounts) {
        SCOPED_TRACE(testing::Message()
                     << "span " << span << ", pixels " << first << " + " << count);
        const size_t width = first + count;
        std::vector<std::vector<uint8_t>> samples;
        BlockComponents components;
        for (size_t r = 0; r < kBlockRows; ++r) {
          for (size_t c = 0; c < 3; ++c) {
            // Chroma rows round up: at span 2 a width of 17 needs 9 samples, since pixel 16 reads
            // sample 16 / 2 = 8.
            std::vector<uint8_t>& component =
                samples.emplace_back(c == 0 ? width : (width + span - 1) / span);
            for (uint8_t& sample : component) sample = static_cast<uint8_t>(random());
          }
        }
        // The samples lie as Y, Cb, Cr of row 0, then those of row 1, so component c of row r is
        // at 3 * r + c.
        for (size_t r = 0; r < kBlockRows; ++r) {
          for (size_t c = 0; c < 3; ++c) components[r][c] = samples[3 * r + c].data();
        }
        std::vector<double> block(count * 3 * kBlockRows, -1.0);
        // With a count of 0 the block is empty and nothing is compared below; the call only has to
        // return.
        fillYCbCrBlock(components, span, first, count, block.data());
        for (size_t i = 0; i < count; ++i) {
          const size_t x = first + i;
          for (size_t r = 0; r < kBlockRows; ++r) {
            const image::Rgba16 pixel = image::ycbcrToRgba16(
                components[r][0][x], components[r][1][x / span], components[r][2][x / span]);
            for (size_t c = 0; c < 3; ++c) {
              // The block is ordered by pixel, then channel, then row, so the kBlockRows values of
              // one channel of one pixel are neighbours.
              ASSERT_EQ(block[(i * 3 + c) * kBlockRows + r], pixel[c])
                  << "pixel " << i << ", row " << r << ", channel " << c;
            }
          }
        }
      }
    }
  }
}

// All 2^24 triples give what the JFIF equations give: every Y with every Cb
// across, and a Cr of its own in each row of the block.
TEST_P(YCbCrBlockOnTarget, ConvertsEveryTripleByTheJfifEquations) {
  constexpr size_t kWidth = 65536;
  std::vector<uint8_t> y(kWidth), cb(kWidth);
  for (size_t x = 0; x < kWidth; ++x) {
    // The cast keeps the low byte of x as Y and the next line takes the high byte as Cb: x =
    // 0x1234 pairs Y 0x34 with Cb 0x12, and 65536 pixels hold each pair once.
    y[x] = static_cast<uint8_t>(x);
    cb[x] = static_cast<uint8_t>(x >> 8);
  }
  std::vector<std::vector<uint8_t>> cr(kBlockRows, std::vector<uint8_t>(kWidth));
  std::vector<double> block(kWidth * 3 * kBlockRows);
  // Row r carries the Cr value reds + r, so stepping by kBlockRows leaves no value out.
  for (int reds = 0; reds < 256; reds += kBlockRows) {
    BlockComponents components;
    for (size_t r = 0; r < kBlockRows; ++r) {
      std::fill(cr[r].begin(), cr[r].end(), static_cast<uint8_t>(reds + r));
      components[r] = {y.data(), cb.data(), cr[r].data()};
    }
    fillYCbCrBlock(components, 1, 0, kWidth, block.data());
    for (size_t x = 0; x < kWidth; ++x) {
      for (size_t r = 0; r < kBlockRows; ++r) {
        const image::Rgba16 expected = image::ycbcrToRgba16(y[x], cb[x], cr[r][x]);
        for (size_t c = 0; c < 3; ++c) {
          ASSERT_EQ(block[(x * 3 + c) * kBlockRows + r], expected[c])
              << "Y " << int{y[x]} << ", Cb " << int{cb[x]} << ", Cr " << reds + r << ", channel "
              << c;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, YCbCrBlockOnTarget, simd_testing::everyTarget(),
                         simd_testing::targetName);

}  // namespace
}  // namespace imgb64::resample
