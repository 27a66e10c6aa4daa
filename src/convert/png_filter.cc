/*
 * Picks the PNG filter for one row by costing all five types and writing the row with the
 * cheapest. The cost adds up the filtered bytes' magnitudes, a cheap guess at how well the row
 * will compress. filterRow reaches the template instances through two tables indexed by filter
 * type, so enum values, table order and the type byte written ahead of the row must agree.
 */
#include "convert/png_filter.h"

#include <cstdlib>

namespace imgb64::convert {
namespace {

enum FilterType : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
constexpr int kFilterCount = 5;

// The neighbour among left (a), above (b) and upper left (c) closest to a + b - c.
int paethPredictor(int a, int b, int c) {
  // With p = a + b - c these are |p - a|, |p - b| and |p - c|: a = 10, b = 20, c = 12 give 8, 2
  // and 6, so b wins. Ties go to a, then b, since a decoder must choose alike.
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

template <FilterType kType>
uint8_t filteredByte(std::span<const uint8_t> row, std::span<const uint8_t> previous, size_t i,
                     size_t bpp) {
  const int x = row[i];
  const int a = i >= bpp ? row[i - bpp] : 0;
  // Read for every filter type, so `previous` must be at least as long as `row`.
  const int b = previous[i];
  const int c = i >= bpp ? previous[i - bpp] : 0;
  int prediction = 0;
  if constexpr (kType == kSub) prediction = a;
  if constexpr (kType == kUp) prediction = b;
  if constexpr (kType == kAverage) prediction = (a + b) / 2;
  if constexpr (kType == kPaeth) prediction = paethPredictor(a, b, c);
  return static_cast<uint8_t>(x - prediction);
}

template <FilterType kType>
uint64_t costOf(std::span<const uint8_t> row, std::span<const uint8_t> previous, size_t bpp) {
  uint64_t sum = 0;
  for (size_t i = 0; i < row.size(); ++i) {
    // Differences wrap modulo 256 and are weighed as signed: 3 - 5 is stored as 254 but costs 2.
    sum += std::abs(static_cast<int8_t>(filteredByte<kType>(row, previous, i, bpp)));
  }
  return sum;
}

template <FilterType kType>
void apply(std::span<const uint8_t> row, std::span<const uint8_t> previous, size_t bpp,
           uint8_t* out) {
  for (size_t i = 0; i < row.size(); ++i) out[i] = filteredByte<kType>(row, previous, i, bpp);
}

using CostFunction = uint64_t (*)(std::span<const uint8_t>, std::span<const uint8_t>, size_t);
using ApplyFunction = void (*)(std::span<const uint8_t>, std::span<const uint8_t>, size_t,
                               uint8_t*);

constexpr CostFunction kCosts[kFilterCount] = {costOf<kNone>, costOf<kSub>, costOf<kUp>,
                                               costOf<kAverage>, costOf<kPaeth>};
constexpr ApplyFunction kApply[kFilterCount] = {apply<kNone>, apply<kSub>, apply<kUp>,
                                                apply<kAverage>, apply<kPaeth>};

}  // namespace

void filterRow(std::span<const uint8_t> row, std::span<const uint8_t> previous,
               size_t bytesPerPixel, uint8_t* out) {
  int best = kNone;
  uint64_t bestCost = kCosts[kNone](row, previous, bytesPerPixel);
  for (int type = kSub; type < kFilterCount; ++type) {
    const uint64_t cost = kCosts[type](row, previous, bytesPerPixel);
    if (cost < bestCost) {
      best = type;
      bestCost = cost;
    }
  }
  out[0] = static_cast<uint8_t>(best);
  // `out` takes row.size() + 1 bytes and must not overlap `row`, whose unfiltered left neighbours
  // are still being read.
  kApply[best](row, previous, bytesPerPixel, out + 1);
}

}  // namespace imgb64::convert
