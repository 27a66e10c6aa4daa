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

// Without vectors (HWY_SCALAR) the plain loops do it all, here and below.
// The pixels' samples are loaded as one run of 16-bit values.
void WidenPixels(const Rgba16* pixels, size_t count, double* out) {
  const size_t samples = kChannels * count;
  size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const hn::Rebind<uint16_t, decltype(d)> du;
  const auto* in = reinterpret_cast<const uint16_t*>(pixels);
  i = forEachVector(samples, hn::Lanes(d), 1, [&](size_t at) {
    hn::StoreU(hn::PromoteTo(d, hn::PromoteTo(di, hn::LoadU(du, in + at))), d, out + at);
  });
#endif
  for (; i < samples; ++i) out[i] = pixels[i / kChannels][i % kChannels];
}

// One running sum of the horizontal pass: a vector of one destination index's
// values, that index's tap weights, its first source values, and where the
// sum goes: out[0], or for a vector of both rows' values its first row's half
// to out[0] and its second's to out[1].
struct Chain {
  const double* weights;
  const double* values;
  double* out[2];
};

template <class D>
HWY_INLINE void storeSum(D d, hn::Vec<D> sum, const Chain& chain) {
#if HWY_TARGET != HWY_SCALAR
  if constexpr (hn::MaxLanes(D()) == kPairValues) {
    const hn::Half<D> half;
    hn::StoreU(hn::LowerHalf(half, sum), half, chain.out[0]);
    hn::StoreU(hn::UpperHalf(half, sum), half, chain.out[1]);
    return;
  }
#endif
  hn::StoreU(sum, d, chain.out[0]);
}

// Up to eight chains summed side by side, in named variables so that they
// stay in registers; each lane adds its taps in order. Kept out of line: once
// inlined, GCC keeps 512-bit sums in memory.
template <size_t kChains, class D>
HWY_NOINLINE void sumChains(D d, const Chain* chains, size_t taps) {
  static_assert(kChains == 1 || kChains == 2 || kChains == 4 || kChains == 8);
  using V = hn::Vec<D>;
  V s0 = hn::Zero(d), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
  const auto add = [&](V& sum, const Chain& chain, size_t k) {
    const auto value = hn::LoadU(d, chain.values + k * kPairValues);
    sum = hn::Add(sum, hn::Mul(hn::Set(d, chain.weights[k]), value));
  };
  for (size_t k = 0; k < taps; ++k) {
    add(s0, chains[0], k);
    if constexpr (kChains > 1) add(s1, chains[1], k);
    if constexpr (kChains > 2) {
      add(s2, chains[2], k);
      add(s3, chains[3], k);
    }
    if constexpr (kChains > 4) {
      add(s4, chains[4], k);
      add(s5, chains[5], k);
      add(s6, chains[6], k);
      add(s7, chains[7], k);
    }
  }
  storeSum(d, s0, chains[0]);
  if constexpr (kChains > 1) storeSum(d, s1, chains[1]);
  if constexpr (kChains > 2) {
    storeSum(d, s2, chains[2]);
    storeSum(d, s3, chains[3]);
  }
  if constexpr (kChains > 4) {
    storeSum(d, s4, chains[4]);
    storeSum(d, s5, chains[5]);
    storeSum(d, s6, chains[6]);
    storeSum(d, s7, chains[7]);
  }
}

// The chains of a strip, four at a time: enough independent sums to hide
// the latency of the additions.
void ResampleRowPair(const PaddedWeights& weights, const Strip& strip, const double* pair,
                     double* first, double* second) {
  const hn::CappedTag<double, kPairValues> d;
  constexpr size_t kLanes = hn::MaxLanes(d);
  static_assert(kPairValues % kLanes == 0);
  constexpr size_t kBatch = 4;
  const size_t taps = weights.taps;
  Chain batch[kBatch];
  size_t count = 0;
  for (size_t i = strip.begin; i < strip.end; ++i) {
    const double* w = weights.weight.data() + i * taps;
    const double* p = pair + (weights.first[i] - strip.sourceBegin) * kPairValues;
    for (size_t lane = 0; lane < kPairValues; lane += kLanes) {
      double* row = lane < kChannels ? first : second;
      batch[count++] = {
          w, p + lane, {row + kChannels * i + lane % kChannels, second + kChannels * i}};
      if (count == kBatch) {
        sumChains<kBatch>(d, batch, taps);
        count = 0;
      }
    }
  }
  size_t c = 0;
  if (count - c >= 2) {
    sumChains<2>(d, batch + c, taps);
    c += 2;
  }
  if (count - c >= 1) sumChains<1>(d, batch + c, taps);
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

HWY_EXPORT(WidenPixels);
HWY_EXPORT(ResampleRowPair);
HWY_EXPORT(ResampleColumns);

void widenPixels(const Rgba16* pixels, size_t count, double* out) {
  HWY_DYNAMIC_DISPATCH(WidenPixels)(pixels, count, out);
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
