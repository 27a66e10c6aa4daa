#include "convert/pixel_reader.h"

#include <algorithm>
#include <cstring>

// The layouts of camera photos and of most PNGs are read on vectors, compiled
// once per instruction set by foreach_target.h and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "convert/pixel_reader.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "convert/whole_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace imgb64::convert {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

template <class D>
hn::Vec<hn::Rebind<uint16_t, D>> ycbcrChannel(D d, hn::Vec<D> v) {
  return hn::DemoteTo(hn::Rebind<uint16_t, D>(),
                      hn::ShiftRight<8>(hn::Min(hn::Max(v, hn::Zero(d)), hn::Set(d, 0xffffff))));
}

// x / 65535 for any product of two 16-bit values, in 32 bits.
template <class V>
V divideBy65535(V x) {
  return hn::ShiftRight<16>(
      hn::Add(hn::Add(x, hn::Set(hn::DFromV<V>(), 1u)), hn::ShiftRight<16>(x)));
}

}  // namespace

// Without vectors (HWY_SCALAR) the plain loops do it all.
void ReadYCbCrRow(const uint8_t* row, size_t width, Rgba16* out) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<int32_t> d;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  const hn::Rebind<uint16_t, decltype(d)> d16;
  const auto centre = hn::Set(d, 128);
  const auto opaque = hn::Set(d16, 0xffff);
  x = forEachVector(width, hn::Lanes(d), 1, [&](size_t at) {
    hn::Vec<decltype(d8)> y8, cb8, cr8;
    hn::LoadInterleaved3(d8, row + 3 * at, y8, cb8, cr8);
    const auto yy = hn::Mul(hn::PromoteTo(d, y8), hn::Set(d, 0x10101));
    const auto b = hn::Sub(hn::PromoteTo(d, cb8), centre);
    const auto r = hn::Sub(hn::PromoteTo(d, cr8), centre);
    const auto red = hn::Add(yy, hn::Mul(hn::Set(d, 91881), r));
    const auto green =
        hn::Sub(hn::Sub(yy, hn::Mul(hn::Set(d, 22554), b)), hn::Mul(hn::Set(d, 46802), r));
    const auto blue = hn::Add(yy, hn::Mul(hn::Set(d, 116130), b));
    hn::StoreInterleaved4(ycbcrChannel(d, red), ycbcrChannel(d, green), ycbcrChannel(d, blue),
                          opaque, d16, out[at].data());
  });
#endif
  for (; x < width; ++x) {
    const uint8_t* p = row + 3 * x;
    out[x] = ycbcrToRgba16(p[0], p[1], p[2]);
  }
}

void ReadGray8Row(const uint8_t* row, size_t width, Rgba16* out) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint16_t> d;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  const auto opaque = hn::Set(d, 0xffff);
  x = forEachVector(width, hn::Lanes(d), 1, [&](size_t at) {
    const auto v = hn::Mul(hn::PromoteTo(d, hn::LoadU(d8, row + at)), hn::Set(d, 0x101));
    hn::StoreInterleaved4(v, v, v, opaque, d, out[at].data());
  });
#endif
  for (; x < width; ++x) {
    const uint16_t v = widenSample(row[x]);
    out[x] = {v, v, v, 0xffff};
  }
}

// Returns whether every alpha is 255.
bool ReadRgba8Row(const uint8_t* row, size_t width, Rgba16* out) {
  size_t x = 0;
  bool opaque = true;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint32_t> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  const hn::Rebind<uint16_t, decltype(d)> d16;
  const auto wide = hn::Set(d, 0x101);
  auto alphas = hn::Set(d8, 255);
  x = forEachVector(width, hn::Lanes(d), 1, [&](size_t at) {
    hn::Vec<decltype(d8)> r8, g8, b8, a8;
    hn::LoadInterleaved4(d8, row + 4 * at, r8, g8, b8, a8);
    alphas = hn::And(alphas, a8);
    const auto a = hn::Mul(hn::PromoteTo(d, a8), wide);
    const auto times = [&](hn::Vec<decltype(d8)> c) {
      const auto product = hn::Mul(hn::Mul(hn::PromoteTo(d, c), wide), a);
      return hn::DemoteTo(d16, hn::BitCast(di, divideBy65535(product)));
    };
    hn::StoreInterleaved4(times(r8), times(g8), times(b8), hn::DemoteTo(d16, hn::BitCast(di, a)),
                          d16, out[at].data());
  });
  opaque = hn::AllTrue(d8, hn::Eq(alphas, hn::Set(d8, 255)));
#endif
  for (; x < width; ++x) {
    const uint8_t* p = row + 4 * x;
    out[x] =
        premultiply16(widenSample(p[0]), widenSample(p[1]), widenSample(p[2]), widenSample(p[3]));
    opaque = opaque && p[3] == 255;
  }
  return opaque;
}

}  // namespace HWY_NAMESPACE
}  // namespace imgb64::convert
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::convert {
namespace {

HWY_EXPORT(ReadYCbCrRow);
HWY_EXPORT(ReadGray8Row);
HWY_EXPORT(ReadRgba8Row);

constexpr uint16_t kFull = 0xffff;

uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Rgba16 premultiply8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return premultiply16(widenSample(r), widenSample(g), widenSample(b), widenSample(a));
}

void readGray16(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint16_t v = load16(row + 2 * x);
    out[x] = {v, v, v, kFull};
  }
}

void readCmyk(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 4 * x;
    out[x] = cmykToRgba16(p[0], p[1], p[2], p[3]);
  }
}

void readRgba16(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 8 * x;
    out[x] = premultiply16(load16(p), load16(p + 2), load16(p + 4), load16(p + 6));
  }
}

void readPremulRgba8(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 4 * x;
    out[x] = {widenSample(p[0]), widenSample(p[1]), widenSample(p[2]), widenSample(p[3])};
  }
}

bool allOpaque(const Rgba16* pixels, int64_t width) {
  return std::all_of(pixels, pixels + width, [](const Rgba16& p) { return p[3] == kFull; });
}

}  // namespace

PixelReader::PixelReader(Layout layout, const std::vector<PaletteEntry>& palette)
    : layout_(layout) {
  const size_t entries = std::min(palette.size(), palette_.size());
  for (size_t i = 0; i < entries; ++i) {
    const PaletteEntry& e = palette[i];
    palette_[i] = premultiply8(e.r, e.g, e.b, e.a);
  }
}

bool PixelReader::alwaysOpaque() const {
  switch (layout_) {
    case Layout::kGray8:
    case Layout::kGray16:
    case Layout::kYCbCr:
    case Layout::kCmyk:
      return true;
    case Layout::kRgba8:
    case Layout::kRgba16:
    case Layout::kPaletted:
    case Layout::kPremulRgba8:
      return false;
  }
  return false;
}

bool PixelReader::readRow(const uint8_t* row, int64_t width, Rgba16* out) const {
  switch (layout_) {
    case Layout::kGray8:
      HWY_DYNAMIC_DISPATCH(ReadGray8Row)(row, static_cast<size_t>(width), out);
      break;
    case Layout::kGray16:
      readGray16(row, width, out);
      break;
    case Layout::kYCbCr:
      HWY_DYNAMIC_DISPATCH(ReadYCbCrRow)(row, static_cast<size_t>(width), out);
      break;
    case Layout::kCmyk:
      readCmyk(row, width, out);
      break;
    case Layout::kRgba8:
      return HWY_DYNAMIC_DISPATCH(ReadRgba8Row)(row, static_cast<size_t>(width), out);
    case Layout::kRgba16:
      readRgba16(row, width, out);
      break;
    case Layout::kPaletted:
      for (int64_t x = 0; x < width; ++x) out[x] = palette_[row[x]];
      break;
    case Layout::kPremulRgba8:
      readPremulRgba8(row, width, out);
      break;
  }
  return alwaysOpaque() || allOpaque(out, width);
}

}  // namespace imgb64::convert
#endif  // HWY_ONCE
