#include "codec/jpeg/decode/ycbcr_interleave.h"

// Compiled once per instruction set by foreach_target.h and chosen at run
// time; the usual samplings, 4:4:4 and chroma halved across, run on vectors.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "codec/jpeg/decode/ycbcr_interleave.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "base/whole_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace imgb64::codec {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Returns how many pixels were written: whole vectors only, none without vectors.
#if HWY_TARGET == HWY_SCALAR
size_t interleaveVectors(const std::array<const uint8_t*, 3>&, const std::array<size_t, 3>&, size_t,
                         uint8_t*) {
  return 0;
}
#else
size_t interleaveVectors(const std::array<const uint8_t*, 3>& planes,
                         const std::array<size_t, 3>& repeat, size_t width, uint8_t* out) {
  size_t x = 0;
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  if (repeat[0] == 1 && repeat[1] == 1 && repeat[2] == 1) {
    x = base::HWY_NAMESPACE::forEachVector(width, lanes, 1, [&](size_t at) {
      hn::StoreInterleaved3(hn::LoadU(d, planes[0] + at), hn::LoadU(d, planes[1] + at),
                            hn::LoadU(d, planes[2] + at), d, out + 3 * at);
    });
  } else if (repeat[0] == 1 && repeat[1] == 2 && repeat[2] == 2) {
    const hn::RepartitionToWide<decltype(d)> d16;
    const hn::Rebind<uint8_t, decltype(d16)> half;
    // Each 16-bit lane holding one sample twice is that sample for two pixels.
    const auto twice = [&](const uint8_t* samples) {
      const auto wide = hn::PromoteTo(d16, hn::LoadU(half, samples));
      return hn::BitCast(d, hn::Or(wide, hn::ShiftLeft<8>(wide)));
    };
    // Even starts only, so that each vector begins on a chroma sample's first pixel.
    x = base::HWY_NAMESPACE::forEachVector(width, lanes, 2, [&](size_t at) {
      hn::StoreInterleaved3(hn::LoadU(d, planes[0] + at), twice(planes[1] + at / 2),
                            twice(planes[2] + at / 2), d, out + 3 * at);
    });
  }
  return x;
}
#endif

}  // namespace

void InterleaveYCbCr(const std::array<const uint8_t*, 3>& planes,
                     const std::array<size_t, 3>& repeat, size_t width, uint8_t* out) {
  for (size_t x = interleaveVectors(planes, repeat, width, out); x < width; ++x) {
    for (size_t c = 0; c < 3; ++c) out[3 * x + c] = planes[c][x / repeat[c]];
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace imgb64::codec
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::codec {

HWY_EXPORT(InterleaveYCbCr);

void interleaveYCbCr(const std::array<const uint8_t*, 3>& planes,
                     const std::array<size_t, 3>& repeat, size_t width, uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(InterleaveYCbCr)(planes, repeat, width, out);
}

}  // namespace imgb64::codec
#endif  // HWY_ONCE
