#include "convert/resample_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/simd_targets.h"

namespace imgb64::convert {
namespace {

class ResampleKernelsOnTarget : public simd_testing::OnEveryTarget {};

// Widths around every vector length, so that whole vectors and leftovers both run.
constexpr size_t kWidths[] = {0, 1, 2, 3, 5, 8, 9, 16, 17, 31, 33, 64, 67};

TEST_P(ResampleKernelsOnTarget, WidensEverySampleInOrder) {
  std::mt19937 random(1);
  for (size_t count : kWidths) {
    std::vector<Rgba16> pixels(count);
    for (Rgba16& pixel : pixels) {
      for (uint16_t& sample : pixel) sample = static_cast<uint16_t>(random());
    }
    std::vector<double> values(4 * count, -1.0);
    widenPixels(pixels.data(), count, values.data());
    for (size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(values[i], pixels[i / 4][i % 4]) << count << " pixels, value " << i;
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
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.source << " onto " << c.destination);
    const AxisWeights weights = computeAxisWeights(c.source, c.destination);
    const PaddedWeights padded = padWeights(weights, c.source);
    const std::vector<double> pair = randomValues(c.source * kPairValues, seed++);
    std::vector<double> first(4 * c.destination), second(4 * c.destination);
    // In strips of a few pixels, each widened from its first source pixel on.
    for (const Strip& strip : stripsOf(padded, c.source, 24)) {
      resampleRowPair(padded, strip, pair.data() + strip.sourceBegin * kPairValues, first.data(),
                      second.data());
    }
    for (size_t i = 0; i < weights.destinationSize(); ++i) {
      for (size_t lane = 0; lane < kPairValues; ++lane) {
        double sum = 0.0;
        for (size_t k = weights.tapBegin[i]; k < weights.tapBegin[i + 1]; ++k) {
          sum += weights.weight[k] * pair[weights.source[k] * kPairValues + lane];
        }
        const double actual = lane < 4 ? first[4 * i + lane] : second[4 * i + lane - 4];
        ASSERT_EQ(actual, sum) << "destination " << i << ", lane " << lane;
      }
    }
  }
}

uint8_t expectedByte(double v) {
  return static_cast<uint8_t>(
      static_cast<uint16_t>(std::clamp(std::trunc(v + 0.5), 0.0, 65535.0)) >> 8);
}

// Sums down `rows` for one canvas row and turns them into its bytes, plainly.
std::vector<uint8_t> expectedCanvasRow(const std::vector<std::vector<double>>& rows,
                                       const std::vector<double>& weights, bool opaque) {
  const size_t values = rows.front().size();
  std::vector<double> sums(values, 0.0);
  for (size_t i = 0; i < values; ++i) {
    for (size_t k = 0; k < rows.size(); ++k) sums[i] += weights[k] * rows[k][i];
  }
  std::vector<uint8_t> out(values);
  for (size_t p = 0; p < values; p += 4) {
    const double alpha = sums[p + 3];
    for (size_t c = 0; c < 3; ++c) {
      out[p + c] = expectedByte(opaque ? sums[p + c] : std::min(sums[p + c], alpha));
    }
    out[p + 3] = opaque ? 255 : expectedByte(alpha);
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
TEST_P(ResampleKernelsOnTarget, TurnsColumnSumsIntoCanvasBytes) {
  std::mt19937 random(7);
  for (size_t pixels : kWidths) {
    for (bool opaque : {false, true}) {
      SCOPED_TRACE(testing::Message() << pixels << " pixels, opaque " << opaque);
      const size_t values = 4 * pixels;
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
      resampleColumns(pointersTo(rows), weights, values, opaque, out.data());
      EXPECT_EQ(out, expectedCanvasRow(rows, weights, opaque));
    }
  }
}

TEST_P(ResampleKernelsOnTarget, LowersColourToAlphaAndKeepsOpaqueRowsFull) {
  // One pixel: colour 40000, 20000, 100 over alpha 30000.
  const std::vector<std::vector<double>> rows = {{40000.0, 20000.0, 100.0, 30000.0}};
  const std::vector<double> weights = {1.0};
  uint8_t out[4];
  resampleColumns(pointersTo(rows), weights, 4, false, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{117, 78, 0, 117}));
  resampleColumns(pointersTo(rows), weights, 4, true, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{156, 78, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, ResampleKernelsOnTarget, simd_testing::everyTarget(),
                         simd_testing::targetName);

}  // namespace
}  // namespace imgb64::convert
