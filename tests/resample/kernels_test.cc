#include "resample/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/simd_targets.h"

namespace imgb64::resample {
namespace {

class ResampleKernelsOnTarget : public simd_testing::OnEveryTarget {};

// Widths around every vector length, so that whole vectors and leftovers both run.
constexpr size_t kWidths[] = {0, 1, 2, 3, 5, 8, 9, 16, 17, 31, 33, 64, 67};

constexpr size_t kChannelCounts[] = {1, 3, 4};

// Per pixel, each channel's eight rows in order, whatever the width.
TEST_P(ResampleKernelsOnTarget, FillsABlockChannelByChannelPerPixel) {
  std::mt19937 random(1);
  for (size_t channels : kChannelCounts) {
    for (size_t count : kWidths) {
      SCOPED_TRACE(testing::Message() << channels << " channels, " << count << " pixels");
      std::vector<std::vector<uint16_t>> samples(kBlockRows * channels,
                                                 std::vector<uint16_t>(count));
      BlockPlanes planes{};
      for (size_t r = 0; r < kBlockRows; ++r) {
        for (size_t c = 0; c < channels; ++c) {
          std::vector<uint16_t>& plane = samples[r * channels + c];
          for (uint16_t& sample : plane) sample = static_cast<uint16_t>(random());
          planes[r][c] = plane.data();
        }
      }
      const size_t values = count * kBlockRows * channels;
      std::vector<double> block(values, -1.0);
      fillBlock(planes, count, channels, block.data());
      for (size_t i = 0; i < values; ++i) {
        const size_t x = i / (kBlockRows * channels);
        const size_t c = i / kBlockRows % channels;
        ASSERT_EQ(block[i], planes[i % kBlockRows][c][x]) << "value " << i;
      }
    }
  }
}

// Values with every bit of the mantissa in use, so that any other rounding, any
// fused multiply-add or any other order of the taps changes some sum.
std::vector<double> randomValues(size_t count, uint32_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> value(0.0, 65535.0);
  std::vector<double> values(count);
  for (double& v : values) v = value(random);
  return values;
}

// The horizontal pass gives, bit for bit, the plain sum over each destination
// index's taps in order, although the padded runs hold extra zero weights.
TEST_P(ResampleKernelsOnTarget, SumsTheTapsInOrderExactly) {
  struct Case {
    int64_t source, destination;
  };
  constexpr Case kCases[] = {{100, 13}, {37, 5}, {5, 17}, {4, 12}, {1, 3}, {150, 41}, {12, 12}};
  uint32_t seed = 1;
  for (size_t channels : kChannelCounts) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message()
                   << channels << " channels, " << c.source << " onto " << c.destination);
      const size_t values = kBlockRows * channels;  // per pixel
      const AxisWeights weights = computeAxisWeights(c.source, c.destination);
      const PaddedWeights padded = padWeights(weights, c.source);
      const std::vector<double> block = randomValues(c.source * values, seed++);
      const auto planeSize = static_cast<size_t>(c.destination);
      std::vector<std::vector<double>> rows(kBlockRows, std::vector<double>(channels * planeSize));
      std::array<double*, kBlockRows> pointers;
      for (size_t r = 0; r < kBlockRows; ++r) pointers[r] = rows[r].data();
      // In strips of a few pixels, each filled from its first source pixel on.
      for (const Strip& strip : stripsOf(padded, c.source, 24)) {
        resampleBlock(padded, strip, channels, block.data() + strip.sourceBegin * values, pointers,
                      planeSize);
      }
      for (size_t i = 0; i < weights.destinationSize(); ++i) {
        for (size_t lane = 0; lane < values; ++lane) {
          double sum = 0.0;
          for (size_t k = weights.tapBegin[i]; k < weights.tapBegin[i + 1]; ++k) {
            sum += weights.weight[k] * block[weights.source[k] * values + lane];
          }
          const double actual = rows[lane % kBlockRows][lane / kBlockRows * planeSize + i];
          ASSERT_EQ(actual, sum) << "destination " << i << ", lane " << lane;
        }
      }
    }
  }
}

uint8_t expectedByte(double v) {
  return static_cast<uint8_t>(
      static_cast<uint16_t>(std::clamp(std::trunc(v + 0.5), 0.0, 65535.0)) >> 8);
}

// Sums down `rows` for one canvas row and turns them into bytes, plainly.
std::vector<uint8_t> expectedBytes(const std::vector<std::vector<double>>& rows,
                                   const std::vector<double>& weights) {
  const size_t values = rows.front().size();
  std::vector<uint8_t> out(values);
  for (size_t i = 0; i < values; ++i) {
    double sum = 0.0;
    for (size_t k = 0; k < rows.size(); ++k) sum += weights[k] * rows[k][i];
    out[i] = expectedByte(sum);
  }
  return out;
}

std::vector<const double*> pointersTo(const std::vector<std::vector<double>>& rows) {
  std::vector<const double*> pointers;
  for (const auto& row : rows) pointers.push_back(row.data());
  return pointers;
}

// Each sum is steered onto a rounding boundary by a last tap of weight 1, so
// that a sum one unit in the last place off would give another byte.
TEST_P(ResampleKernelsOnTarget, TurnsColumnSumsIntoBytes) {
  std::mt19937 random(7);
  for (size_t values : kWidths) {
    SCOPED_TRACE(testing::Message() << values << " values");
    std::vector<std::vector<double>> rows;
    std::vector<double> weights;
    for (uint32_t k = 0; k < 5; ++k) {
      rows.push_back(randomValues(values, random()));
      weights.push_back(std::uniform_real_distribution<double>(-0.3, 0.8)(random));
    }
    std::vector<double> last(values);
    for (size_t i = 0; i < values; ++i) {
      double sum = 0.0;
      for (size_t k = 0; k < rows.size(); ++k) sum += weights[k] * rows[k][i];
      // Below zero, above full, or on the half between two 16-bit values.
      const double target = i % 7 == 0   ? -3.0
                            : i % 7 == 1 ? 70000.0
                                         : 256.0 * static_cast<double>(random() % 256) - 0.5;
      last[i] = target - sum;
    }
    rows.push_back(last);
    weights.push_back(1.0);
    std::vector<uint8_t> out(values, 0xEE);
    resampleColumns(pointersTo(rows), weights, values, out.data());
    EXPECT_EQ(out, expectedBytes(rows, weights));
  }
}

// Planes of every channel count interleaved into canvas pixels, over widths
// with whole vectors and leftovers on every target.
TEST_P(ResampleKernelsOnTarget, MakesCanvasPixelsOfEveryChannelCount) {
  struct Case {
    size_t channels;
    bool opaque;
    std::vector<uint8_t> pixel, expected;
  };
  const Case kCases[] = {
      {1, false, {77}, {77, 77, 77, 255}},
      {3, false, {10, 200, 30}, {10, 200, 30, 255}},
      {4, false, {156, 78, 0, 117}, {117, 78, 0, 117}},  // colour lowered to alpha
      {4, true, {156, 78, 0, 117}, {156, 78, 0, 255}},
  };
  for (const Case& c : kCases) {
    for (size_t pixels : kWidths) {
      SCOPED_TRACE(testing::Message() << c.channels << " channels, " << pixels << " pixels");
      std::vector<uint8_t> planes(c.channels * pixels);
      std::vector<uint8_t> expected;
      for (size_t x = 0; x < pixels; ++x) {
        // Every pixel differs, so that a pixel taken from the wrong place shows;
        // adding the same to every byte keeps which of colour and alpha is lower.
        const auto shift = static_cast<uint8_t>(x % 3);
        for (size_t i = 0; i < c.channels; ++i) planes[i * pixels + x] = c.pixel[i] + shift;
        for (uint8_t b : c.expected) expected.push_back(b == 255 ? 255 : b + shift);
      }
      std::vector<uint8_t> out(4 * pixels, 0xEE);
      toCanvasPixels(planes.data(), pixels, c.channels, c.opaque, out.data());
      EXPECT_EQ(out, expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, ResampleKernelsOnTarget, simd_testing::everyTarget(),
                         simd_testing::targetName);

}  // namespace
}  // namespace imgb64::resample
