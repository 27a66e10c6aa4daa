/*
 * Compares interleaveYCbCr with a plain per-pixel lookup on random planes, for each target that
 * simd_testing supplies, across several repeat patterns and widths.
 */
#include "codec/jpeg/decode/ycbcr_interleave.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/simd_targets.h"

namespace imgb64::codec {
namespace {

class YCbCrInterleaveOnTarget : public simd_testing::OnEveryTarget {};

// Every sampling a JPEG can have across, at widths around every vector length.
TEST_P(YCbCrInterleaveOnTarget, RepeatsEachSampleOverThePixelsItCovers) {
  constexpr std::array<size_t, 3> kRepeats[] = {{1, 1, 1}, {1, 2, 2}, {1, 4, 4},
                                                {2, 1, 1}, {1, 2, 1}, {3, 3, 1}};
  constexpr size_t kWidths[] = {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1001};
  // The fixed seed gives the same planes on each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (const auto& repeat : kRepeats) {
    for (size_t width : kWidths) {
      SCOPED_TRACE(testing::Message()
                   << "repeats " << repeat[0] << repeat[1] << repeat[2] << ", width " << width);
      std::array<std::vector<uint8_t>, 3> planes;
      for (size_t c = 0; c < 3; ++c) {
        // Rounded up, so a last sample that covers fewer pixels is still there: width 17 with
        // repeat 2 needs 9 samples, the ninth covering pixel 16 alone.
        planes[c].resize((width + repeat[c] - 1) / repeat[c]);
        for (uint8_t& v : planes[c]) v = static_cast<uint8_t>(random());
      }
      std::vector<uint8_t> out(3 * width, 0xEE);
      interleaveYCbCr({planes[0].data(), planes[1].data(), planes[2].data()}, repeat, width,
                      out.data());
      for (size_t x = 0; x < width; ++x) {
        // With repeat 4, pixels 4 to 7 must all show sample 1 of that plane.
        for (size_t c = 0; c < 3; ++c) ASSERT_EQ(out[3 * x + c], planes[c][x / repeat[c]]) << x;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, YCbCrInterleaveOnTarget, simd_testing::everyTarget(),
                         simd_testing::targetName);

}  // namespace
}  // namespace imgb64::codec
