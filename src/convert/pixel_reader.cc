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

// Each kernel returns how many pixels it did, whole vectors only; the plain
// loops do the rest, and everything without vectors.
#if HWY_TARGET == HWY_SCALAR
size_t ReadYCbCrRows(const uint8_t*, const uint8_t*, size_t, Rgba16*) { return 0; }
size_t ReadGray8Rows(const uint8_t*, const uint8_t*, size_t, Rgba16*) { return 0; }
size_t ReadRgba8Rows(const uint8_t*, const uint8_t*, size_t, Rgba16*, std::array<bool, 2>&) {
  return 0;
}
#else
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using D32 = hn::ScalableTag<uint32_t>;
using V32 = hn::Vec<D32>;
using D8 = hn::Rebind<uint8_t, D32>;
using V8 = hn::Vec<D8>;

// One row's pixels as two 32-bit lanes each, R | G << 16 and B | A << 16,
// which in memory are the pixel's four 16-bit samples.
struct PixelHalves {
  V32 low;
  V32 high;
};

PixelHalves halves(V32 r, V32 g, V32 b, V32 a) {
  return {hn::Or(r, hn::ShiftLeft<16>(g)), hn::Or(b, hn::ShiftLeft<16>(a))};
}

// Both rows' pixels, each first row pixel followed by the second row's.
void storeSideBySide(const PixelHalves& first, const PixelHalves& second, Rgba16* out) {
  hn::StoreInterleaved4(first.low, first.high, second.low, second.high, D32(),
                        reinterpret_cast<uint32_t*>(out));
}

// The JFIF equations in 8.16 fixed point, each sum clamped to 0..0xffffff
// and its top 16 bits kept.
PixelHalves ycbcrPixels(const uint8_t* row) {
  const D32 d;
  const hn::Rebind<int32_t, D32> di;
  V8 y8, cb8, cr8;
  hn::LoadInterleaved3(D8(), row, y8, cb8, cr8);
  const auto yy = hn::Mul(hn::PromoteTo(di, y8), hn::Set(di, 0x10101));
  const auto b = hn::Sub(hn::PromoteTo(di, cb8), hn::Set(di, 128));
  const auto r = hn::Sub(hn::PromoteTo(di, cr8), hn::Set(di, 128));
  const auto channel = [&](hn::Vec<decltype(di)> v) {
    const auto clamped = hn::Min(hn::Max(v, hn::Zero(di)), hn::Set(di, 0xffffff));
    return hn::BitCast(d, hn::ShiftRight<8>(clamped));
  };
  const auto red = channel(hn::Add(yy, hn::Mul(hn::Set(di, 91881), r)));
  const auto green =
      channel(hn::Sub(hn::Sub(yy, hn::Mul(hn::Set(di, 22554), b)), hn::Mul(hn::Set(di, 46802), r)));
  const auto blue = channel(hn::Add(yy, hn::Mul(hn::Set(di, 116130), b)));
  return halves(red, green, blue, hn::Set(d, 0xffff));
}

PixelHalves grayPixels(const uint8_t* row) {
  const D32 d;
  const auto v = hn::Mul(hn::PromoteTo(d, hn::LoadU(D8(), row)), hn::Set(d, 0x101));
  return halves(v, v, v, hn::Set(d, 0xffff));
}

// x / 65535 for any product of two 16-bit values, in 32 bits.
V32 divideBy65535(V32 x) {
  return hn::ShiftRight<16>(hn::Add(hn::Add(x, hn::Set(D32(), 1u)), hn::ShiftRight<16>(x)));
}

// Premultiplied on the 16-bit scale; `alphas` keeps the AND of every alpha.
PixelHalves rgba8Pixels(const uint8_t* row, V8& alphas) {
  const D32 d;
  const auto wide = hn::Set(d, 0x101);
  V8 r8, g8, b8, a8;
  hn::LoadInterleaved4(D8(), row, r8, g8, b8, a8);
  alphas = hn::And(alphas, a8);
  const auto a = hn::Mul(hn::PromoteTo(d, a8), wide);
  const auto times = [&](V8 c) {
    return divideBy65535(hn::Mul(hn::Mul(hn::PromoteTo(d, c), wide), a));
  };
  return halves(times(r8), times(g8), times(b8), a);
}

}  // namespace

size_t ReadYCbCrRows(const uint8_t* first, const uint8_t* second, size_t width, Rgba16* out) {
  return forEachVector(width, hn::Lanes(D32()), 1, [&](size_t x) {
    storeSideBySide(ycbcrPixels(first + 3 * x), ycbcrPixels(second + 3 * x), out + 2 * x);
  });
}

size_t ReadGray8Rows(const uint8_t* first, const uint8_t* second, size_t width, Rgba16* out) {
  return forEachVector(width, hn::Lanes(D32()), 1, [&](size_t x) {
    storeSideBySide(grayPixels(first + x), grayPixels(second + x), out + 2 * x);
  });
}

// Also clears opaque[i] when row i has an alpha below 255.
size_t ReadRgba8Rows(const uint8_t* first, const uint8_t* second, size_t width, Rgba16* out,
                     std::array<bool, 2>& opaque) {
  auto firstAlphas = hn::Set(D8(), 255);
  auto secondAlphas = firstAlphas;
  const size_t done = forEachVector(width, hn::Lanes(D32()), 1, [&](size_t x) {
    storeSideBySide(rgba8Pixels(first + 4 * x, firstAlphas),
                    rgba8Pixels(second + 4 * x, secondAlphas), out + 2 * x);
  });
  const auto full = hn::Set(D8(), 255);
  opaque[0] = opaque[0] && hn::AllTrue(D8(), hn::Eq(firstAlphas, full));
  opaque[1] = opaque[1] && hn::AllTrue(D8(), hn::Eq(secondAlphas, full));
  return done;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace imgb64::convert
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::convert {
namespace {

HWY_EXPORT(ReadYCbCrRows);
HWY_EXPORT(ReadGray8Rows);
HWY_EXPORT(ReadRgba8Rows);

constexpr uint16_t kFull = 0xffff;

uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Rgba16 premultiply8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return premultiply16(widenSample(r), widenSample(g), widenSample(b), widenSample(a));
}

// One stored pixel of a layout; the palette is the reader's.
template <Layout kLayout>
Rgba16 pixelAt(const uint8_t* row, size_t x, const std::array<Rgba16, 256>& palette) {
  if constexpr (kLayout == Layout::kGray8) {
    const uint16_t v = widenSample(row[x]);
    return {v, v, v, kFull};
  } else if constexpr (kLayout == Layout::kGray16) {
    const uint16_t v = load16(row + 2 * x);
    return {v, v, v, kFull};
  } else if constexpr (kLayout == Layout::kYCbCr) {
    return ycbcrToRgba16(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  } else if constexpr (kLayout == Layout::kCmyk) {
    return cmykToRgba16(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
  } else if constexpr (kLayout == Layout::kRgba8) {
    return premultiply8(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
  } else if constexpr (kLayout == Layout::kRgba16) {
    const uint8_t* p = row + 8 * x;
    return premultiply16(load16(p), load16(p + 2), load16(p + 4), load16(p + 6));
  } else if constexpr (kLayout == Layout::kPaletted) {
    return palette[row[x]];
  } else {
    const uint8_t* p = row + 4 * x;
    return {widenSample(p[0]), widenSample(p[1]), widenSample(p[2]), widenSample(p[3])};
  }
}

// Pixels from..width - 1 of both rows, one by one; clears opaque[i] when row
// i has a pixel that is not fully opaque.
template <Layout kLayout>
void readPlainly(const uint8_t* first, const uint8_t* second, size_t from, size_t width,
                 const std::array<Rgba16, 256>& palette, Rgba16* out, std::array<bool, 2>& opaque) {
  const uint8_t* const rows[2] = {first, second};
  for (size_t half = 0; half < 2; ++half) {
    for (size_t x = from; x < width; ++x) {
      const Rgba16 pixel = pixelAt<kLayout>(rows[half], x, palette);
      out[2 * x + half] = pixel;
      opaque[half] = opaque[half] && pixel[3] == kFull;
    }
  }
}

// The vector kernel of a layout, when it has one, from the start of both
// rows; then the pixels that it leaves, plainly.
template <Layout kLayout>
void readBoth(const uint8_t* first, const uint8_t* second, size_t width,
              const std::array<Rgba16, 256>& palette, Rgba16* out, std::array<bool, 2>& opaque) {
  size_t done = 0;
  if constexpr (kLayout == Layout::kYCbCr) {
    done = HWY_DYNAMIC_DISPATCH(ReadYCbCrRows)(first, second, width, out);
  } else if constexpr (kLayout == Layout::kGray8) {
    done = HWY_DYNAMIC_DISPATCH(ReadGray8Rows)(first, second, width, out);
  } else if constexpr (kLayout == Layout::kRgba8) {
    done = HWY_DYNAMIC_DISPATCH(ReadRgba8Rows)(first, second, width, out, opaque);
  }
  readPlainly<kLayout>(first, second, done, width, palette, out, opaque);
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

std::array<bool, 2> PixelReader::readRows(const uint8_t* first, const uint8_t* second,
                                          int64_t width, Rgba16* out) const {
  const auto pixels = static_cast<size_t>(width);
  std::array<bool, 2> opaque{true, true};
  switch (layout_) {
    case Layout::kGray8:
      readBoth<Layout::kGray8>(first, second, pixels, palette_, out, opaque);
      break;
    case Layout::kGray16:
      readBoth<Layout::kGray16>(first, second, pixels, palette_, out, opaque);
      break;
    case Layout::kYCbCr:
      readBoth<Layout::kYCbCr>(first, second, pixels, palette_, out, opaque);
      break;
    case Layout::kCmyk:
      readBoth<Layout::kCmyk>(first, second, pixels, palette_, out, opaque);
      break;
    case Layout::kRgba8:
      readBoth<Layout::kRgba8>(first, second, pixels, palette_, out, opaque);
      break;
    case Layout::kRgba16:
      readBoth<Layout::kRgba16>(first, second, pixels, palette_, out, opaque);
      break;
    case Layout::kPaletted:
      readBoth<Layout::kPaletted>(first, second, pixels, palette_, out, opaque);
      break;
    case Layout::kPremulRgba8:
      readBoth<Layout::kPremulRgba8>(first, second, pixels, palette_, out, opaque);
      break;
  }
  return opaque;
}

}  // namespace imgb64::convert
#endif  // HWY_ONCE
