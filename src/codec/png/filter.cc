#include "codec/png/filter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

// Every filter's output at a byte depends only on the unfiltered row and the
// row above, so whole vectors of bytes are filtered at once: compiled once per
// instruction set by foreach_target.h and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "codec/png/filter.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace imgb64::codec {
namespace HWY_NAMESPACE {

using Costs = std::array<uint64_t, 5>;

// Each kernel works on bytes from..size - 1, where from >= the pixel distance,
// and returns the end of the whole vectors it did; the plain loops do the rest,
// and everything without vectors.
#if HWY_TARGET == HWY_SCALAR
size_t AddFilterCosts(const uint8_t*, const uint8_t*, size_t from, size_t, size_t, Costs&) {
  return from;
}
size_t ApplyFilter(uint8_t, const uint8_t*, const uint8_t*, size_t from, size_t, size_t, uint8_t*) {
  return from;
}
#else
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Bytes widened to 16 bits, where the predictions have room.
using D16 = hn::ScalableTag<int16_t>;
using V16 = hn::Vec<D16>;
using D8 = hn::Rebind<uint8_t, D16>;

// The five filters' differences x - prediction at bytes i.., in -255..255;
// the filtered byte is the difference modulo 256. They are written to a plain
// array of the caller's: GCC compiles a std::array of vectors, or a struct
// returned, with a constructor outside the instruction set's target (a build
// error for NEON).
HWY_INLINE void differences(const uint8_t* row, const uint8_t* previous, size_t i, size_t bpp,
                            V16 (&out)[5]) {
  const D16 d;
  const auto load = [&](const uint8_t* p) { return hn::PromoteTo(d, hn::LoadU(D8(), p)); };
  const V16 x = load(row + i), a = load(row + i - bpp), b = load(previous + i),
            c = load(previous + i - bpp);
  const V16 pa = hn::Abs(hn::Sub(b, c));
  const V16 pb = hn::Abs(hn::Sub(a, c));
  const V16 pc = hn::Abs(hn::Sub(hn::Add(a, b), hn::Add(c, c)));
  // a when pa <= pb and pa <= pc, else b when pb <= pc, else c.
  const V16 paeth = hn::IfThenElse(hn::Or(hn::Gt(pa, pb), hn::Gt(pa, pc)),
                                   hn::IfThenElse(hn::Gt(pb, pc), c, b), a);
  const V16 average = hn::ShiftRight<1>(hn::Add(a, b));
  out[0] = x;
  out[1] = hn::Sub(x, a);
  out[2] = hn::Sub(x, b);
  out[3] = hn::Sub(x, average);
  out[4] = hn::Sub(x, paeth);
}

}  // namespace

// A filtered byte read as signed has the magnitude min(|diff|, 256 - |diff|).
size_t AddFilterCosts(const uint8_t* row, const uint8_t* previous, size_t from, size_t size,
                      size_t bpp, Costs& costs) {
  const D16 d;
  const hn::Repartition<uint8_t, D16> bytes;
  const hn::Repartition<uint64_t, decltype(bytes)> d64;
  const size_t lanes = hn::Lanes(d);
  hn::Vec<decltype(d64)> sums[5];
  for (auto& sum : sums) sum = hn::Zero(d64);
  size_t i = from;
  for (; i + lanes <= size; i += lanes) {
    V16 diff[5];
    differences(row, previous, i, bpp, diff);
    for (size_t f = 0; f < 5; ++f) {
      const V16 magnitude = hn::Abs(diff[f]);
      const V16 cost = hn::Min(magnitude, hn::Sub(hn::Set(d, 256), magnitude));
      // Costs are at most 128 and sit in the low byte of each lane.
      sums[f] = hn::Add(sums[f], hn::SumsOf8(hn::BitCast(bytes, cost)));
    }
  }
  for (size_t f = 0; f < 5; ++f) costs[f] += hn::GetLane(hn::SumOfLanes(d64, sums[f]));
  return i;
}

size_t ApplyFilter(uint8_t type, const uint8_t* row, const uint8_t* previous, size_t from,
                   size_t size, size_t bpp, uint8_t* out) {
  const D16 d;
  const size_t lanes = hn::Lanes(d);
  size_t i = from;
  for (; i + lanes <= size; i += lanes) {
    V16 diff[5];
    differences(row, previous, i, bpp, diff);
    const V16 byte = hn::And(diff[type], hn::Set(d, 0xff));
    hn::StoreU(hn::DemoteTo(D8(), byte), D8(), out + i);
  }
  return i;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace imgb64::codec
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::codec {
namespace {

HWY_EXPORT(AddFilterCosts);
HWY_EXPORT(ApplyFilter);

enum FilterType : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
constexpr int kFilterCount = 5;

// The neighbour among left (a), above (b) and upper left (c) closest to a + b - c.
int paethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

uint8_t filteredByte(uint8_t type, std::span<const uint8_t> row, std::span<const uint8_t> previous,
                     size_t i, size_t bpp) {
  const int x = row[i];
  const int a = i >= bpp ? row[i - bpp] : 0;
  const int b = previous[i];
  const int c = i >= bpp ? previous[i - bpp] : 0;
  int prediction = 0;
  if (type == kSub) prediction = a;
  if (type == kUp) prediction = b;
  if (type == kAverage) prediction = (a + b) / 2;
  if (type == kPaeth) prediction = paethPredictor(a, b, c);
  return static_cast<uint8_t>(x - prediction);
}

// The bytes before the first whole pixel (no left neighbours) and those after
// the vectors, one at a time.
void addCostsPlainly(std::span<const uint8_t> row, std::span<const uint8_t> previous, size_t from,
                     size_t to, size_t bpp, std::array<uint64_t, 5>& costs) {
  for (size_t i = from; i < to; ++i) {
    for (uint8_t type = kNone; type < kFilterCount; ++type) {
      costs[type] += std::abs(static_cast<int8_t>(filteredByte(type, row, previous, i, bpp)));
    }
  }
}

}  // namespace

void filterRow(std::span<const uint8_t> row, std::span<const uint8_t> previous,
               size_t bytesPerPixel, uint8_t* out) {
  const size_t size = row.size();
  const size_t start = std::min(bytesPerPixel, size);
  std::array<uint64_t, 5> costs{};
  addCostsPlainly(row, previous, 0, start, bytesPerPixel, costs);
  const size_t done = HWY_DYNAMIC_DISPATCH(AddFilterCosts)(row.data(), previous.data(), start, size,
                                                           bytesPerPixel, costs);
  addCostsPlainly(row, previous, done, size, bytesPerPixel, costs);

  uint8_t best = kNone;
  for (uint8_t type = kSub; type < kFilterCount; ++type) {
    if (costs[type] < costs[best]) best = type;
  }
  out[0] = best;
  uint8_t* const filtered = out + 1;
  for (size_t i = 0; i < start; ++i)
    filtered[i] = filteredByte(best, row, previous, i, bytesPerPixel);
  const size_t applied = HWY_DYNAMIC_DISPATCH(ApplyFilter)(best, row.data(), previous.data(), start,
                                                           size, bytesPerPixel, filtered);
  for (size_t i = applied; i < size; ++i) {
    filtered[i] = filteredByte(best, row, previous, i, bytesPerPixel);
  }
}

}  // namespace imgb64::codec
#endif  // HWY_ONCE
