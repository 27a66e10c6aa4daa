#include "convert/resample_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Compiled once per instruction set by foreach_target.h, which includes this
// file again for each; the best one that the processor has is chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "convert/resample_kernels.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "convert/whole_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace imgb64::convert {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr size_t kChannels = 4;

// The high byte of trunc(v + 0.5) clamped to 0..65535; clamping first keeps
// the conversion defined and gives the same result.
uint8_t highByte(double v) {
  const double rounded = std::min(std::max(v + 0.5, 0.0), 65535.0);
  return static_cast<uint8_t>(static_cast<uint32_t>(rounded) >> 8);
}

template <class D>
hn::Vec<hn::Rebind<uint8_t, D>> highBytes(D d, hn::Vec<D> v) {
  const hn::Rebind<int32_t, D> di;
  const auto rounded =
      hn::Min(hn::Max(hn::Add(v, hn::Set(d, 0.5)), hn::Zero(d)), hn::Set(d, 65535.0));
  // DemoteTo truncates toward zero.
  return hn::DemoteTo(hn::Rebind<uint8_t, D>(), hn::ShiftRight<8>(hn::DemoteTo(di, rounded)));
}

// The two rows' pixels as 64-bit lanes are interleaved first, then their
// samples are widened in memory order. Without vectors (HWY_SCALAR) the plain
// loop does it all, here and below.
void WidenRowPair(const Rgba16* first, const Rgba16* second, size_t width, double* pair) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint64_t> d64;
  const hn::Repartition<uint16_t, decltype(d64)> d16;
  const hn::ScalableTag<double> dd;
  const hn::Rebind<int32_t, decltype(dd)> di;
  const hn::Rebind<uint16_t, decltype(dd)> du;
  const size_t lanes = hn::Lanes(d64);
  HWY_ALIGN uint64_t staged[2 * hn::MaxLanes(d64)];
  const auto* stagedSamples = reinterpret_cast<const uint16_t*>(staged);
  x = forEachVector(width, lanes, 1, [&](size_t at) {
    const auto a = hn::BitCast(d64, hn::LoadU(d16, first[at].data()));
    const auto b = hn::BitCast(d64, hn::LoadU(d16, second[at].data()));
    hn::StoreInterleaved2(a, b, d64, staged);
    double* out = pair + at * kPairValues;
    for (size_t i = 0; i < lanes * kPairValues; i += hn::Lanes(dd)) {
      hn::StoreU(hn::PromoteTo(dd, hn::PromoteTo(di, hn::LoadU(du, stagedSamples + i))), dd,
                 out + i);
    }
  });
#endif
  for (; x < width; ++x) {
    for (size_t c = 0; c < kChannels; ++c) {
      pair[x * kPairValues + c] = first[x][c];
      pair[x * kPairValues + kChannels + c] = second[x][c];
    }
  }
}

// One running sum of the horizontal pass: a vector of a destination index's
// values, its taps' weights and the first of its source values.
struct Chain {
  const double* weights;
  const double* values;
  double* out;
};

// Up to four chains summed side by side, in named variables so that they
// stay in registers; each lane adds its taps in order. Kept out of line: once
// inlined, GCC keeps 512-bit sums in memory.
template <size_t kChains, class D>
HWY_NOINLINE void sumChains(D d, const Chain* chains, size_t taps) {
  static_assert(kChains == 1 || kChains == 2 || kChains == 4);
  const Chain& c0 = chains[0];
  const Chain& c1 = chains[kChains > 1 ? 1 : 0];
  const Chain& c2 = chains[kChains > 2 ? 2 : 0];
  const Chain& c3 = chains[kChains > 2 ? 3 : 0];
  auto s0 = hn::Zero(d);
  auto s1 = s0;
  auto s2 = s0;
  auto s3 = s0;
  for (size_t k = 0; k < taps; ++k) {
    const size_t at = k * kPairValues;
    s0 = hn::Add(s0, hn::Mul(hn::Set(d, c0.weights[k]), hn::LoadU(d, c0.values + at)));
    if constexpr (kChains > 1) {
      s1 = hn::Add(s1, hn::Mul(hn::Set(d, c1.weights[k]), hn::LoadU(d, c1.values + at)));
    }
    if constexpr (kChains > 2) {
      s2 = hn::Add(s2, hn::Mul(hn::Set(d, c2.weights[k]), hn::LoadU(d, c2.values + at)));
      s3 = hn::Add(s3, hn::Mul(hn::Set(d, c3.weights[k]), hn::LoadU(d, c3.values + at)));
    }
  }
  hn::StoreU(s0, d, c0.out);
  if constexpr (kChains > 1) hn::StoreU(s1, d, c1.out);
  if constexpr (kChains > 2) {
    hn::StoreU(s2, d, c2.out);
    hn::StoreU(s3, d, c3.out);
  }
}

// Sums the taps of `outputs` destination indices from `index` on, each
// channel of each row in its own lane, and stores them.
template <class D>
HWY_INLINE void sumTaps(D d, const PaddedWeights& weights, const double* pair, size_t origin,
                        size_t index, size_t outputs, double* first, double* second) {
  constexpr size_t kLanes = hn::MaxLanes(D());
  constexpr size_t kVectors = kPairValues / kLanes;
  constexpr size_t kMaxOutputs = kVectors >= 4 ? 1 : 4 / kVectors;
  HWY_ALIGN double staged[kMaxOutputs][kPairValues];
  Chain chains[kMaxOutputs * kVectors];
  size_t count = 0;
  for (size_t j = 0; j < outputs; ++j) {
    const double* w = weights.weight.data() + (index + j) * weights.taps;
    const double* p = pair + (weights.first[index + j] - origin) * kPairValues;
    for (size_t v = 0; v < kVectors; ++v) {
      chains[count++] = {w, p + v * kLanes, staged[j] + v * kLanes};
    }
  }
  size_t c = 0;
  for (; c + 4 <= count; c += 4) sumChains<4>(d, chains + c, weights.taps);
  for (; c + 2 <= count; c += 2) sumChains<2>(d, chains + c, weights.taps);
  for (; c < count; ++c) sumChains<1>(d, chains + c, weights.taps);
  for (size_t j = 0; j < outputs; ++j) {
    std::memcpy(first + kChannels * (index + j), staged[j], kChannels * sizeof(double));
    std::memcpy(second + kChannels * (index + j), staged[j] + kChannels,
                kChannels * sizeof(double));
  }
}

// Several destination indices at once keep four independent sums going to
// hide the latency of the additions.
void ResampleRowPair(const PaddedWeights& weights, const Strip& strip, const double* pair,
                     double* first, double* second) {
  const hn::CappedTag<double, kPairValues> d;
  constexpr size_t kVectors = kPairValues / hn::MaxLanes(d);
  static_assert(kVectors * hn::MaxLanes(d) == kPairValues);
  constexpr size_t kTogether = kVectors >= 4 ? 1 : 4 / kVectors;
  const size_t origin = strip.sourceBegin;
  size_t i = strip.begin;
  for (; i + kTogether <= strip.end; i += kTogether) {
    sumTaps(d, weights, pair, origin, i, kTogether, first, second);
  }
  if (i < strip.end) sumTaps(d, weights, pair, origin, i, strip.end - i, first, second);
}

// Colour lowered to alpha on the bytes: rounding and taking the high byte
// never decrease, so lowering before or after gives the same byte. Each pixel
// is one little-endian 32-bit lane, alpha in its top byte.
void lowerColourToAlpha(uint8_t* out, size_t pixels, bool opaque) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  static_assert(std::endian::native == std::endian::little);
  const hn::ScalableTag<uint32_t> d;
  const hn::Repartition<uint8_t, decltype(d)> d8;
  const auto alphaByte = hn::Set(d, 0xff000000u);
  x = forEachVector(pixels, hn::Lanes(d), 1, [&](size_t at) {
    uint32_t* lanes = reinterpret_cast<uint32_t*>(out + kChannels * at);
    auto p = hn::LoadU(d, lanes);
    if (opaque) p = hn::Or(p, alphaByte);
    const auto a = hn::ShiftRight<24>(p);
    const auto spread =
        hn::Or(hn::Or(a, hn::ShiftLeft<8>(a)), hn::Or(hn::ShiftLeft<16>(a), hn::ShiftLeft<24>(a)));
    hn::StoreU(hn::BitCast(d, hn::Min(hn::BitCast(d8, p), hn::BitCast(d8, spread))), d, lanes);
  });
#endif
  for (; x < pixels; ++x) {
    uint8_t* p = out + kChannels * x;
    if (opaque) p[3] = 255;
    for (size_t c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
  }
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
                     bool opaque, uint8_t* out) {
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
  lowerColourToAlpha(out, values / kChannels, opaque);
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace imgb64::convert
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::convert {

HWY_EXPORT(WidenRowPair);
HWY_EXPORT(ResampleRowPair);
HWY_EXPORT(ResampleColumns);

void widenRowPair(const Rgba16* first, const Rgba16* second, size_t width, double* pair) {
  HWY_DYNAMIC_DISPATCH(WidenRowPair)(first, second, width, pair);
}

void resampleRowPair(const PaddedWeights& weights, const Strip& strip, const double* pair,
                     double* first, double* second) {
  HWY_DYNAMIC_DISPATCH(ResampleRowPair)(weights, strip, pair, first, second);
}

void resampleColumns(std::span<const double* const> rows, std::span<const double> weights,
                     size_t values, bool opaque, uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(ResampleColumns)
  (rows.data(), weights.data(), rows.size(), values, opaque, out);
}

}  // namespace imgb64::convert
#endif  // HWY_ONCE
