#include "resample/fit.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace imgb64::resample {
namespace {

struct FitCase {
  int64_t width, height, maxWidth, maxHeight;
  int64_t newWidth, newHeight;
  bool resize;
};

// Images of common and awkward proportions against the limits that the options
// produce, including the products that land just below an integer.
constexpr FitCase kFitCases[] = {
    {4000, 3000, 800, 0, 800, 600, true},
    {3000, 4000, 800, 0, 800, 1066, true},
    {3000, 4000, 0, 800, 600, 800, true},
    {4000, 3000, 0, 800, 1066, 800, true},
    {1920, 1080, 800, 0, 800, 450, true},
    {3000, 2000, 800, 0, 800, 533, true},
    {801, 600, 800, 0, 800, 599, true},
    {640, 480, 800, 0, 800, 600, false},
    {800, 600, 800, 0, 800, 600, false},
    {600, 2000, 800, 0, 800, 2666, false},
    {1000, 1005, 800, 0, 800, 803, true},  // 803.9999999999999
    {800, 29, 800, 0, 800, 28, true},      // 28.999999999999996
    {820, 943, 800, 0, 800, 919, true},    // multiplication form
    {820, 943, 800, -1, 800, 920, true},   // division form
    {10000, 5, 800, 0, 800, 0, true},
    {4000, 3000, -5, 0, -5, -3, true},
    {4000, 3000, -8000, 0, -8000, -6000, true},
    {4000, 3000, 0, -5, 0, 0, true},
    // Rule selection: a negative width takes the division form whatever the
    // height, and so does a pair of two positive limits.
    {4000, 3000, -5, 7, -5, -3, true},
    {4000, 3000, 800, 5, 800, 600, true},
    {300, 100, 0, 50, 150, 50, true},
    {300, 100, 0, 100, 300, 100, false},
};

TEST(FitImageTest, FollowsTheRuleOfItsLimits) {
  for (const FitCase& c : kFitCases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << "x" << c.height << " limits " << c.maxWidth << ", " << c.maxHeight);
    const FitTarget target = fitImage(c.width, c.height, c.maxWidth, c.maxHeight);
    EXPECT_TRUE(target.representable);
    EXPECT_EQ(target.width, c.newWidth);
    EXPECT_EQ(target.height, c.newHeight);
    EXPECT_EQ(target.resize, c.resize);
  }
}

TEST(FitImageTest, ReportsTargetsBeyondTheIntegerRange) {
  constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t width, height, maxWidth, maxHeight;
  };
  constexpr Case kCases[] = {
      {10, 30, kHuge, 0},  // the height overflows
      {30, 10, 0, kHuge},  // the width overflows
      {0, 10, 800, 0},     // a zero width makes the ratio infinite
      {0, 10, 0, -1},      // 0 / 0
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << "x" << c.height << " limits " << c.maxWidth << ", " << c.maxHeight);
    const FitTarget target = fitImage(c.width, c.height, c.maxWidth, c.maxHeight);
    EXPECT_FALSE(target.representable);
    EXPECT_TRUE(target.resize);
  }
}

}  // namespace
}  // namespace imgb64::resample
