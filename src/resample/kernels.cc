#include "resample/kernels.h"

#include <algorithm>
#include <bit>

// Compiled once per instruction set by foreach_target.h, which includes this
// file again for each; the best one that the processor has is chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "resample/kernels.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "base/whole_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace imgb64::resample {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Bytes of a canvas pixel: R, G, B, A.
constexpr size_t kRgba = 4;

// The high byte of trunc(v + 0.5) clamped to 0..65535; clamping first keeps
// the conversion defined and gives the same result.
uint8_t highByte(double v) {
  const double rounded = std::min(std::max(v + 0.5, 0.0), 65535.0);
  return static_cast<uint8_t>(static_cast<uint32_t>(rounded) >> 8);
}

template <class D>
HWY_INLINE hn::Vec<hn::Rebind<uint8_t, D>> highBytes(D d, hn::Vec<D> v) {
  const hn::Rebind<int32_t, D> di;
  const auto rounded =
      hn::Min(hn::Max(hn::Add(v, hn::Set(d, 0.5)), hn::Zero(d)), hn::Set(d, 65535.0));
  // DemoteTo truncates toward zero.
  return hn::DemoteTo(hn::Rebind<uint8_t, D>(), hn::ShiftRight<8>(hn::DemoteTo(di, rounded)));
}

#if HWY_TARGET != HWY_SCALAR
using D16 = hn::ScalableTag<uint16_t>;
using V16 = hn::Vec<D16>;
// Pixels a vector of 16-bit values holds: eight in each 128-bit block.
constexpr size_t kFillStep = hn::MaxLanes(D16());
static_assert(kFillStep % kBlockRows == 0);

// In each 128-bit block, eight rows of eight pixels' values in, eight pixels
// of eight rows' values out: pairs of rows, then of pairs, then of fours,
// interleaved. Block b of v[j] ends up holding pixel 8 * b + j.
HWY_INLINE void transposeEight(V16 (&v)[kBlockRows]) {
  const D16 d16;
  const hn::Repartition<uint32_t, D16> d32;
  const hn::Repartition<uint64_t, D16> d64;
  V16 a[kBlockRows];
  for (size_t r = 0; r < kBlockRows; r += 2) {
    a[r] = hn::InterleaveLower(d16, v[r], v[r + 1]);
    a[r + 1] = hn::InterleaveUpper(d16, v[r], v[r + 1]);
  }
  hn::Vec<decltype(d32)> b[kBlockRows];
  for (size_t half = 0; half < kBlockRows; half += 4) {
    for (size_t j = 0; j < 2; ++j) {
      const auto low = hn::BitCast(d32, a[half + j]);
      const auto high = hn::BitCast(d32, a[half + j + 2]);
      b[half + 2 * j] = hn::InterleaveLower(d32, low, high);
      b[half + 2 * j + 1] = hn::InterleaveUpper(d32, low, high);
    }
  }
  for (size_t j = 0; j < 4; ++j) {
    const auto low = hn::BitCast(d64, b[j]);
    const auto high = hn::BitCast(d64, b[j + 4]);
    v[2 * j] = hn::BitCast(d16, hn::InterleaveLower(d64, low, high));
    v[2 * j + 1] = hn::BitCast(d16, hn::InterleaveUpper(d64, low, high));
  }
}

// Eight 16-bit values as eight doubles.
HWY_INLINE void widenEight(const uint16_t* in, double* out) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const hn::Rebind<uint16_t, decltype(d)> du;
  constexpr size_t kLanes = hn::MaxLanes(decltype(d)());
  for (size_t j = 0; j < kBlockRows; j += kLanes) {
    hn::StoreU(hn::PromoteTo(d, hn::PromoteTo(di, hn::LoadU(du, in + j))), d, out + j);
  }
}
#endif

// A vector's worth of pixels at a time through a transposition; the pixels
// left over, and everything without vectors, one value at a time.
template <size_t kChannels>
void fillBlockOf(const BlockPlanes& planes, size_t count, double* out) {
  constexpr size_t kStride = kBlockRows * kChannels;
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  for (; x + kFillStep <= count; x += kFillStep) {
    for (size_t c = 0; c < kChannels; ++c) {
      V16 v[kBlockRows];
      for (size_t r = 0; r < kBlockRows; ++r) v[r] = hn::LoadU(D16(), planes[r][c] + x);
      transposeEight(v);
      for (size_t j = 0; j < kBlockRows; ++j) {
        // Unaligned stores throughout: MinGW does not align the stack beyond 16 bytes.
        uint16_t values[kFillStep];
        hn::StoreU(v[j], D16(), values);
        for (size_t b = 0; b < kFillStep; b += kBlockRows) {
          widenEight(values + b, out + (x + b + j) * kStride + c * kBlockRows);
        }
      }
    }
  }
#endif
  for (; x < count; ++x) {
    for (size_t c = 0; c < kChannels; ++c) {
      for (size_t r = 0; r < kBlockRows; ++r) {
        out[x * kStride + c * kBlockRows + r] = planes[r][c][x];
      }
    }
  }
}

void FillBlock(const BlockPlanes& planes, size_t count, size_t channels, double* out) {
  if (channels == 1) return fillBlockOf<1>(planes, count, out);
  if (channels == 3) return fillBlockOf<3>(planes, count, out);
  fillBlockOf<4>(planes, count, out);
}

// Where a block's sums go: for row r and channel c, rows[r] + c * planeSize,
// from destination index `first` on.
struct BlockOutput {
  const std::array<double*, kBlockRows>& rows;
  size_t planeSize;
  size_t first;

  double* at(size_t value) const {
    return rows[value % kBlockRows] + value / kBlockRows * planeSize + first;
  }
};

// Stores the sums of kBatch consecutive destination indices. With two or four
// of them, each vector of sums is interleaved across the batch, so that every
// row and channel takes its kBatch sums in one store; otherwise one by one.
template <size_t kVectors, size_t kBatch, class D>
HWY_INLINE void storeBatch(D d, const hn::Vec<D> (&acc)[kBatch][kVectors],
                           const BlockOutput& output) {
  constexpr size_t kLanes = hn::MaxLanes(D());
  if constexpr (kBatch == 2 || kBatch == 4) {
    const hn::CappedTag<double, kBatch> dBatch;
    constexpr size_t kBatchLanes = hn::MaxLanes(decltype(dBatch)());
    for (size_t v = 0; v < kVectors; ++v) {
      double interleaved[kBatch * kLanes];
      if constexpr (kBatch == 2) {
        hn::StoreInterleaved2(acc[0][v], acc[1][v], d, interleaved);
      } else {
        hn::StoreInterleaved4(acc[0][v], acc[1][v], acc[2][v], acc[3][v], d, interleaved);
      }
      for (size_t lane = 0; lane < kLanes; ++lane) {
        double* to = output.at(v * kLanes + lane);
        for (size_t b = 0; b < kBatch; b += kBatchLanes) {
          hn::StoreU(hn::LoadU(dBatch, interleaved + lane * kBatch + b), dBatch, to + b);
        }
      }
    }
  } else {
    for (size_t b = 0; b < kBatch; ++b) {
      for (size_t v = 0; v < kVectors; ++v) {
        double sums[kLanes];
        hn::StoreU(acc[b][v], d, sums);
        for (size_t lane = 0; lane < kLanes; ++lane) output.at(v * kLanes + lane)[b] = sums[lane];
      }
    }
  }
}

// The sums of kBatch destination indices side by side, each of kVectors
// vectors (a block's values of one source pixel), so that enough independent
// additions run to hide their latency; each lane adds its taps in order. The
// loops over batch and vectors unroll whole, which keeps the sums in
// registers; kept out of line, where GCC does so for 512-bit sums too.
template <size_t kVectors, size_t kBatch, class D>
HWY_NOINLINE void sumBatch(D d, const double* const* weightRuns, const double* const* values,
                           size_t taps, const BlockOutput& output) {
  using V = hn::Vec<D>;
  constexpr size_t kLanes = hn::MaxLanes(D());
  constexpr size_t kStride = kVectors * kLanes;
  V acc[kBatch][kVectors];
  HWY_UNROLL(16)
  for (size_t b = 0; b < kBatch; ++b) {
    HWY_UNROLL(32)
    for (size_t v = 0; v < kVectors; ++v) acc[b][v] = hn::Zero(d);
  }
  for (size_t k = 0; k < taps; ++k) {
    HWY_UNROLL(16)
    for (size_t b = 0; b < kBatch; ++b) {
      const V weight = hn::Set(d, weightRuns[b][k]);
      const double* p = values[b] + k * kStride;
      HWY_UNROLL(32)
      for (size_t v = 0; v < kVectors; ++v) {
        acc[b][v] = hn::Add(acc[b][v], hn::Mul(weight, hn::LoadU(d, p + v * kLanes)));
      }
    }
  }
  storeBatch<kVectors, kBatch>(d, acc, output);
}

template <size_t kVectors, size_t kBatch, size_t kChannels, class D>
HWY_INLINE void resampleBatch(D d, const PaddedWeights& weights, const Strip& strip,
                              const double* block, size_t i,
                              const std::array<double*, kBlockRows>& rows, size_t planeSize) {
  constexpr size_t kValues = kBlockRows * kChannels;
  const double* weightRuns[kBatch];
  const double* values[kBatch];
  for (size_t b = 0; b < kBatch; ++b) {
    weightRuns[b] = weights.weight.data() + (i + b) * weights.taps;
    values[b] = block + (weights.first[i + b] - strip.sourceBegin) * kValues;
  }
  sumBatch<kVectors, kBatch>(d, weightRuns, values, weights.taps, BlockOutput{rows, planeSize, i});
}

template <size_t kChannels>
void resampleBlockOf(const PaddedWeights& weights, const Strip& strip, const double* block,
                     const std::array<double*, kBlockRows>& rows, size_t planeSize) {
  const hn::ScalableTag<double> d;
  constexpr size_t kLanes = hn::MaxLanes(decltype(d)());
  constexpr size_t kValues = kBlockRows * kChannels;
  static_assert(kValues % kLanes == 0);
  constexpr size_t kVectors = kValues / kLanes;
  constexpr size_t kBatch = kVectors >= 12 ? 1 : 12 / kVectors;
  size_t i = strip.begin;
  for (; i + kBatch <= strip.end; i += kBatch) {
    resampleBatch<kVectors, kBatch, kChannels>(d, weights, strip, block, i, rows, planeSize);
  }
  for (; i < strip.end; ++i) {
    resampleBatch<kVectors, 1, kChannels>(d, weights, strip, block, i, rows, planeSize);
  }
}

void ResampleBlock(const PaddedWeights& weights, const Strip& strip, size_t channels,
                   const double* block, const std::array<double*, kBlockRows>& rows,
                   size_t planeSize) {
  if (channels == 1) return resampleBlockOf<1>(weights, strip, block, rows, planeSize);
  if (channels == 3) return resampleBlockOf<3>(weights, strip, block, rows, planeSize);
  resampleBlockOf<4>(weights, strip, block, rows, planeSize);
}

// Colour lowered to alpha on the bytes: rounding and taking the high byte
// never decrease, so lowering before or after gives the same byte. A grey
// plane stands for all three colours.
template <size_t kChannels>
void toCanvasPixelsOf(const uint8_t* bytes, size_t pixels, bool opaque, uint8_t* out) {
  const uint8_t* red = bytes;
  const uint8_t* green = kChannels == 1 ? bytes : bytes + pixels;
  const uint8_t* blue = kChannels == 1 ? bytes : bytes + 2 * pixels;
  const uint8_t* alpha = bytes + 3 * pixels;  // read only with four channels
  const bool full = kChannels < 4 || opaque;
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d;
  x = base::HWY_NAMESPACE::forEachVector(pixels, hn::Lanes(d), 1, [&](size_t at) {
    const auto a = full ? hn::Set(d, 255) : hn::LoadU(d, alpha + at);
    hn::StoreInterleaved4(hn::Min(hn::LoadU(d, red + at), a), hn::Min(hn::LoadU(d, green + at), a),
                          hn::Min(hn::LoadU(d, blue + at), a), a, d, out + kRgba * at);
  });
#endif
  for (; x < pixels; ++x) {
    const uint8_t a = full ? 255 : alpha[x];
    uint8_t* p = out + kRgba * x;
    p[0] = std::min(red[x], a);
    p[1] = std::min(green[x], a);
    p[2] = std::min(blue[x], a);
    p[3] = a;
  }
}

void ToCanvasPixels(const uint8_t* bytes, size_t pixels, size_t channels, bool opaque,
                    uint8_t* out) {
  if (channels == 1) return toCanvasPixelsOf<1>(bytes, pixels, opaque, out);
  if (channels == 3) return toCanvasPixelsOf<3>(bytes, pixels, opaque, out);
  toCanvasPixelsOf<4>(bytes, pixels, opaque, out);
}

template <size_t kUnroll, class D>
HWY_INLINE void sumColumns(D d, const double* const* rows, const double* weights, size_t taps,
                           size_t i, uint8_t* out) {
  const size_t lanes = hn::Lanes(d);
  hn::Vec<D> sums[kUnroll];
  for (size_t u = 0; u < kUnroll; ++u) sums[u] = hn::Zero(d);
  for (size_t k = 0; k < taps; ++k) {
    const auto weight = hn::Set(d, weights[k]);
    const double* row = rows[k] + i;
    for (size_t u = 0; u < kUnroll; ++u) {
      sums[u] = hn::Add(sums[u], hn::Mul(weight, hn::LoadU(d, row + u * lanes)));
    }
  }
  const hn::Rebind<uint8_t, D> d8;
  for (size_t u = 0; u < kUnroll; ++u) hn::StoreU(highBytes(d, sums[u]), d8, out + i + u * lanes);
}

void ResampleColumns(const double* const* rows, const double* weights, size_t taps, size_t values,
                     uint8_t* out) {
  const hn::ScalableTag<double> d;
  constexpr size_t kUnroll = 4;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  for (; i + kUnroll * lanes <= values; i += kUnroll * lanes) {
    sumColumns<kUnroll>(d, rows, weights, taps, i, out);
  }
  for (; i + lanes <= values; i += lanes) sumColumns<1>(d, rows, weights, taps, i, out);
  // A last vector overlapping the one before, when there is room for one.
  if (i < values && values >= lanes) {
    sumColumns<1>(d, rows, weights, taps, values - lanes, out);
    i = values;
  }
  for (; i < values; ++i) {
    double sum = 0.0;
    for (size_t k = 0; k < taps; ++k) sum += weights[k] * rows[k][i];
    out[i] = highByte(sum);
  }
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace imgb64::resample
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::resample {

HWY_EXPORT(FillBlock);
HWY_EXPORT(ResampleBlock);
HWY_EXPORT(ResampleColumns);
HWY_EXPORT(ToCanvasPixels);

void fillBlock(const BlockPlanes& planes, size_t count, size_t channels, double* out) {
  HWY_DYNAMIC_DISPATCH(FillBlock)(planes, count, channels, out);
}

void resampleBlock(const PaddedWeights& weights, const Strip& strip, size_t channels,
                   const double* block, const std::array<double*, kBlockRows>& rows,
                   size_t planeSize) {
  HWY_DYNAMIC_DISPATCH(ResampleBlock)(weights, strip, channels, block, rows, planeSize);
}

void resampleColumns(std::span<const double* const> rows, std::span<const double> weights,
                     size_t values, uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(ResampleColumns)(rows.data(), weights.data(), rows.size(), values, out);
}

void toCanvasPixels(const uint8_t* bytes, size_t pixels, size_t channels, bool opaque,
                    uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(ToCanvasPixels)(bytes, pixels, channels, opaque, out);
}

}  // namespace imgb64::resample
#endif  // HWY_ONCE
