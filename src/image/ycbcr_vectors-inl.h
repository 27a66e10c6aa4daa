// The JFIF equations on vectors: R, G and B on the 16-bit scale from 8-bit Y,
// Cb and Cr, the same values as ycbcrToRgba16 gives. Included by the vector
// kernels after hwy/highway.h, once per instruction set.

// Per-target include guard, as Highway's own -inl.h headers have.
#if defined(IMGB64_IMAGE_YCBCR_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef IMGB64_IMAGE_YCBCR_VECTORS_INL_H_
#undef IMGB64_IMAGE_YCBCR_VECTORS_INL_H_
#else
#define IMGB64_IMAGE_YCBCR_VECTORS_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace imgb64::image::HWY_NAMESPACE {

template <class D32>
struct RgbVectors {
  hwy::HWY_NAMESPACE::Vec<D32> r, g, b;
};

// In 8.16 fixed point, each sum clamped to 0..0xffffff and its top 16 bits
// kept. D32 is a tag of uint32_t lanes; the samples are as many bytes.
template <class D32, class V8>
HWY_INLINE RgbVectors<D32> jfifRgb(D32 d, V8 y8, V8 cb8, V8 cr8) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::Rebind<int32_t, D32> di;
  const auto yy = hn::Mul(hn::PromoteTo(di, y8), hn::Set(di, 0x10101));
  const auto b = hn::Sub(hn::PromoteTo(di, cb8), hn::Set(di, 128));
  const auto r = hn::Sub(hn::PromoteTo(di, cr8), hn::Set(di, 128));
  const auto channel = [&](hn::Vec<decltype(di)> v) {
    const auto clamped = hn::Min(hn::Max(v, hn::Zero(di)), hn::Set(di, 0xffffff));
    return hn::BitCast(d, hn::ShiftRight<8>(clamped));
  };
  return {
      channel(hn::Add(yy, hn::Mul(hn::Set(di, 91881), r))),
      channel(hn::Sub(hn::Sub(yy, hn::Mul(hn::Set(di, 22554), b)), hn::Mul(hn::Set(di, 46802), r))),
      channel(hn::Add(yy, hn::Mul(hn::Set(di, 116130), b)))};
}

}  // namespace imgb64::image::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // IMGB64_IMAGE_YCBCR_VECTORS_INL_H_
