// The 8-bit premultiplied colour made straight and back.
#include "image/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace imgb64::image {
namespace {

TEST(Straight8, KeepsOpaqueColourAndClearsTransparent) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(straight8(static_cast<uint8_t>(c), 255), c);
    EXPECT_EQ(straight8(static_cast<uint8_t>(c), 0), 0);
  }
  EXPECT_EQ(straight8(64, 128), 127);   // 64 * 65535 / 128 >> 8
  EXPECT_EQ(straight8(200, 100), 255);  // colour above its alpha, clamped
}

// The nearest level to c * a / 255, which never lies halfway (255 is odd) and
// never exceeds the alpha.
TEST(Premultiplied8, IsTheNearestLevelToColourTimesAlpha) {
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      const auto nearest = static_cast<int>(std::lround(c * a / 255.0));
      ASSERT_EQ(premultiplied8(static_cast<uint8_t>(c), static_cast<uint8_t>(a)), nearest)
          << "colour " << c << ", alpha " << a;
      ASSERT_LE(nearest, a);
    }
  }
}

// Made straight and premultiplied again, a premultiplied colour moves by one
// level at most.
TEST(Premultiplied8, UndoesStraight8WithinALevel) {
  for (int a = 1; a < 256; ++a) {
    for (int c = 0; c <= a; ++c) {
      const auto alpha = static_cast<uint8_t>(a);
      const int back = premultiplied8(straight8(static_cast<uint8_t>(c), alpha), alpha);
      ASSERT_LE(std::abs(back - c), 1) << "colour " << c << ", alpha " << a;
    }
  }
}

}  // namespace
}  // namespace imgb64::image
