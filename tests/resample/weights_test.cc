#include "resample/weights.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace imgb64::resample {
namespace {

struct Tap {
  int64_t source;
  double weight;
  bool operator==(const Tap&) const = default;
};

std::vector<Tap> tapsOf(const AxisWeights& weights, size_t destination) {
  std::vector<Tap> taps;
  for (size_t k = weights.tapBegin[destination]; k < weights.tapBegin[destination + 1]; ++k) {
    taps.push_back({weights.source[k], weights.weight[k]});
  }
  return taps;
}

TEST(CatmullRomTest, IsTheKeysKernelWithSupportTwo) {
  struct Case {
    double t, k;
  };
  constexpr Case kCases[] = {
      {0.0, 1.0},         {0.25, 0.8671875}, {0.75, 0.2265625}, {1.0, 0.0},
      {1.25, -0.0703125}, {1.5, -0.0625},    {2.0, 0.0},        {3.5, 0.0},
  };
  for (const Case& c : kCases) EXPECT_EQ(catmullRom(c.t), c.k) << "t = " << c.t;
}

TEST(AxisWeightsTest, HalvingWidensTheKernelAndNormalises) {
  const AxisWeights weights = computeAxisWeights(4, 2);
  ASSERT_EQ(weights.destinationSize(), 2u);
  constexpr double kSum = 1.890625;
  const std::vector<Tap> first = {
      {0, 0.8671875 / kSum}, {1, 0.8671875 / kSum}, {2, 0.2265625 / kSum}, {3, -0.0703125 / kSum}};
  const std::vector<Tap> second = {
      {0, -0.0703125 / kSum}, {1, 0.2265625 / kSum}, {2, 0.8671875 / kSum}, {3, 0.8671875 / kSum}};
  EXPECT_EQ(tapsOf(weights, 0), first);
  EXPECT_EQ(tapsOf(weights, 1), second);
  EXPECT_EQ(sourceWindow(weights), 4u);
}

TEST(AxisWeightsTest, KeepingTheSizeTakesEachPixelAlone) {
  const AxisWeights weights = computeAxisWeights(5, 5);
  for (size_t x = 0; x < 5; ++x) {
    EXPECT_EQ(tapsOf(weights, x), (std::vector<Tap>{{static_cast<int64_t>(x), 1.0}}));
  }
  EXPECT_EQ(sourceWindow(weights), 1u);
}

TEST(AxisWeightsTest, EnlargingDropsTapsOfWeightZero) {
  // Tripling 4 pixels: destination 4 is centred exactly on source pixel 1, whose
  // neighbours lie at distance 1 where the kernel is 0.
  const AxisWeights weights = computeAxisWeights(4, 12);
  ASSERT_EQ(weights.destinationSize(), 12u);
  EXPECT_EQ(tapsOf(weights, 4), (std::vector<Tap>{{1, 1.0}}));
  // Destination 0 is centred before the first pixel; only existing pixels count.
  const std::vector<Tap> first = tapsOf(weights, 0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].source, 0);
  EXPECT_EQ(first[1].source, 1);
  EXPECT_DOUBLE_EQ(first[0].weight + first[1].weight, 1.0);
  EXPECT_EQ(sourceWindow(weights), 4u);
}

TEST(AxisWeightsTest, ShrinkingReachesTwiceTheScaleToEachSide) {
  // Scale 10: destination 2 is centred at 24.5 and reaches 20 pixels to each
  // side; pixel 4, 20.5 away, has weight 0.
  const AxisWeights weights = computeAxisWeights(100, 10);
  const std::vector<Tap> taps = tapsOf(weights, 2);
  ASSERT_EQ(taps.size(), 40u);
  EXPECT_EQ(taps.front().source, 5);
  EXPECT_EQ(taps.back().source, 44);
  double sum = 0;
  for (const Tap& tap : taps) sum += tap.weight;
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_EQ(sourceWindow(weights), 40u);
}

// Every destination index gets one run of the longest span, inside the source,
// holding its taps at their source indices and zeros everywhere else.
TEST(PaddedWeightsTest, PutsEveryIndexTapsIntoOneRunInsideTheSource) {
  struct Case {
    int64_t source, destination;
    size_t taps;
  };
  // 100 onto 10 spans 40 indices; tripling 4 pixels spans at most 4, all of
  // the source; 5 onto 5 keeps single taps.
  constexpr Case kCases[] = {{100, 10, 40}, {4, 12, 4}, {5, 5, 1}, {37, 5, 29}, {1, 3, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.source << " onto " << c.destination);
    const AxisWeights weights = computeAxisWeights(c.source, c.destination);
    const PaddedWeights padded = padWeights(weights, c.source);
    ASSERT_EQ(padded.taps, c.taps);
    ASSERT_EQ(padded.first.size(), weights.destinationSize());
    ASSERT_EQ(padded.weight.size(), weights.destinationSize() * padded.taps);
    for (size_t i = 0; i < weights.destinationSize(); ++i) {
      ASSERT_LE(padded.first[i] + padded.taps, static_cast<size_t>(c.source)) << i;
      std::vector<double> expected(padded.taps, 0.0);
      for (const Tap& tap : tapsOf(weights, i)) {
        ASSERT_GE(static_cast<size_t>(tap.source), padded.first[i]) << i;
        expected[static_cast<size_t>(tap.source) - padded.first[i]] = tap.weight;
      }
      const auto run = padded.weight.begin() + static_cast<std::ptrdiff_t>(i * padded.taps);
      EXPECT_EQ(std::vector<double>(run, run + static_cast<std::ptrdiff_t>(padded.taps)), expected)
          << i;
    }
  }
}

// Strips follow each other, cover the source from its first pixel to its
// last, hold every run of their indices and keep to the size asked for.
TEST(StripsTest, CoverEverythingInOrderWithinTheSize) {
  struct Case {
    int64_t source, destination;
    size_t pixels;
  };
  // The last case asks for less than one run: each index is a strip then.
  constexpr Case kCases[] = {{4000, 800, 256}, {700, 61, 100}, {5, 17, 256}, {100, 10, 8}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.source << " onto " << c.destination);
    const PaddedWeights padded = padWeights(computeAxisWeights(c.source, c.destination), c.source);
    const std::vector<Strip> strips = stripsOf(padded, c.source, c.pixels);
    ASSERT_FALSE(strips.empty());
    EXPECT_EQ(strips.front().begin, 0u);
    EXPECT_EQ(strips.front().sourceBegin, 0u);
    EXPECT_EQ(strips.back().end, static_cast<size_t>(c.destination));
    EXPECT_EQ(strips.back().sourceEnd, static_cast<size_t>(c.source));
    for (size_t s = 0; s < strips.size(); ++s) {
      const Strip& strip = strips[s];
      ASSERT_LT(strip.begin, strip.end) << s;
      if (s > 0) {
        EXPECT_EQ(strip.begin, strips[s - 1].end) << s;
        EXPECT_LE(strip.sourceBegin, strips[s - 1].sourceEnd) << s;
      }
      if (strip.end - strip.begin > 1 && s + 1 < strips.size()) {
        EXPECT_LE(strip.sourceEnd - strip.sourceBegin, c.pixels) << s;
      }
      for (size_t i = strip.begin; i < strip.end; ++i) {
        EXPECT_GE(padded.first[i], strip.sourceBegin) << i;
        EXPECT_LE(padded.first[i] + padded.taps, strip.sourceEnd) << i;
      }
    }
  }
}

}  // namespace
}  // namespace imgb64::resample
