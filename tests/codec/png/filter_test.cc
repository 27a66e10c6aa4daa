/*
 * Checks filterRow, whose output is one filter type byte followed by the filtered row, in three
 * ways. Hand-made rows fix which type must be chosen, seeded random rows must come back unchanged
 * through unfilter, and the SIMD targets must give the same bytes as HWY_SCALAR. unfilter rebuilds
 * the row from the output and the unfiltered row above, so the choice of filter and the written
 * bytes are checked separately.
 */
#include "codec/png/filter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "support/simd_targets.h"

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;

// Reverses a filtered row the way a PNG decoder does.
Bytes unfilter(const Bytes& filtered, const Bytes& previous, size_t bpp) {
  const uint8_t type = filtered[0];
  Bytes row(filtered.size() - 1);
  for (size_t i = 0; i < row.size(); ++i) {
    // a is read from the row being rebuilt, so the loop has to run left to right. Bytes before the
    // first pixel count as 0, for a and for c alike.
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = previous[i];
    const int c = i >= bpp ? previous[i - bpp] : 0;
    int prediction = 0;
    switch (type) {
      case 1:
        prediction = a;
        break;
      case 2:
        prediction = b;
        break;
      case 3:
        prediction = (a + b) / 2;
        break;
      // Paeth takes whichever of a, b and c is nearest to a + b - c, ties going to a, then b. With
      // a = 200, b = 250, c = 10, p is 440 and the distances are 240, 190 and 430, so b predicts.
      // p can be negative or above 255, hence int.
      case 4: {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        prediction = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        break;
      }
    }
    // The sum wraps modulo 256, which undoes the encoder's wrapped subtraction: 16 + 250 gives 10.
    row[i] = static_cast<uint8_t>(filtered[1 + i] + prediction);
  }
  return row;
}

Bytes filtered(const Bytes& row, const Bytes& previous, size_t bpp) {
  Bytes out(row.size() + 1);
  filterRow(row, previous, bpp, out.data());
  return out;
}

TEST(PngFilter, PicksTheCheapestFilter) {
  struct Case {
    const char* name;
    Bytes previous, row;
    size_t bpp;
    uint8_t expected;
  };
  // In the first five rows an unsigned sum would pick another filter.
  const Case cases[] = {
      {"none", {200, 0, 250, 100}, {50, 250, 10, 200}, 1, 0},
      {"sub", {200, 250, 100, 250}, {250, 250, 10, 10}, 1, 1},
      {"up", {100, 250, 200, 250}, {100, 200, 10, 250}, 1, 2},
      {"average", {10, 200, 0, 50}, {0, 100, 100, 100}, 1, 3},
      {"paeth", {0, 10, 250, 10}, {200, 200, 10, 0}, 1, 4},
      {"all zero: a tie won by none", {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0},
      {"same as above: up ties with paeth", {100, 100, 100}, {100, 100, 100}, 1, 2},
      {"repeating pixels", Bytes(9, 0), {10, 20, 30, 10, 20, 30, 10, 20, 30}, 3, 1},
  };
  // Costs add up the filtered bytes read as signed. The first row costs 50 + 6 + 10 + 56 = 122
  // unfiltered and 188 with sub; unsigned, it would be 510 against 456 and sub would beat none.
  for (const Case& c : cases) {
    const Bytes out = filtered(c.row, c.previous, c.bpp);
    EXPECT_EQ(out[0], c.expected) << c.name;
    EXPECT_EQ(unfilter(out, c.previous, c.bpp), c.row) << c.name;
  }
}

TEST(PngFilter, RandomRowsComeBackWhenUnfiltered) {
  std::mt19937 random(3);
  std::set<uint8_t> typesSeen;
  for (const size_t bpp : {1, 2, 3, 4, 6, 8}) {
    Bytes previous(bpp * 17, 0);
    for (int y = 0; y < 20; ++y) {
      Bytes row(previous.size());
      // Smooth rows with a little noise, so that more than one filter gets picked.
      for (size_t i = 0; i < row.size(); ++i) {
        row[i] = static_cast<uint8_t>(previous[i] + y * 3 + i + random() % 5);
      }
      const Bytes out = filtered(row, previous, bpp);
      // unfilter predicts 0 for a type it does not know, so the range is checked first.
      ASSERT_LE(out[0], 4);
      typesSeen.insert(out[0]);
      EXPECT_EQ(unfilter(out, previous, bpp), row) << "bpp " << bpp << " row " << y;
      // Prediction works from the unfiltered row above, not from its filtered output.
      previous = row;
    }
  }
  EXPECT_GE(typesSeen.size(), 3u);  // the rows exercise more than one filter
}

class PngFilterOnTarget : public simd_testing::OnEveryTarget {};

// Every instruction set picks the same filter and writes the same bytes as
// the plain loops (HWY_SCALAR), for rows of every pixel size and of lengths
// around every vector length, smooth and noisy.
TEST_P(PngFilterOnTarget, FiltersLikeThePlainLoops) {
  std::mt19937 random(11);
  for (const size_t bpp : {1, 2, 3, 4, 6, 8}) {
    for (const size_t pixels : {1, 5, 16, 33, 64, 130, 801}) {
      Bytes previous(bpp * pixels), row(bpp * pixels);
      for (int y = 0; y < 6; ++y) {
        for (size_t i = 0; i < row.size(); ++i) {
          const int noise =
              y % 3 == 0 ? static_cast<int>(random() % 256) : static_cast<int>(random() % 7);
          row[i] = static_cast<uint8_t>(previous[i] + (i % bpp) * 9 + noise);
        }
        const Bytes out = filtered(row, previous, bpp);
        hwy::SetSupportedTargetsForTest(HWY_SCALAR);
        const Bytes plain = filtered(row, previous, bpp);
        // Puts the parameter's target back; without this the next round would compare the scalar
        // loops with themselves.
        hwy::SetSupportedTargetsForTest(GetParam());
        ASSERT_EQ(out, plain) << "bpp " << bpp << ", " << pixels << " pixels, row " << y;
        ASSERT_EQ(unfilter(out, previous, bpp), row);
        previous = row;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, PngFilterOnTarget, simd_testing::everyTarget(),
                         simd_testing::targetName);

}  // namespace
}  // namespace imgb64::codec
