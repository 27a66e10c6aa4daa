/*
 * Turns one row of stored pixels, whatever their layout, into separate 16-bit planes for the
 * horizontal pass. A row's layout selects a template instance; for three layouts it runs a vector
 * kernel over the start of the row and then a scalar loop from the pixel where the kernel stopped.
 * Both halves write the same planes and feed one opacity flag, so they have to agree on the
 * arithmetic. Rows held as separate components take a scalar path of their own. The only state is
 * the layout and a palette converted at construction, both left unchanged by reading.
 */
#include "resample/pixel_reader.h"

#include <algorithm>
#include <cstring>

// The layouts of camera photos and of most PNGs are read on vectors, compiled
// once per instruction set by foreach_target.h and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "resample/pixel_reader.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "base/whole_vectors-inl.h"
#include "image/ycbcr_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace imgb64::resample {
namespace HWY_NAMESPACE {

// Each kernel returns how many pixels it did, whole vectors only; the plain
// loops do the rest, and everything without vectors.
#if HWY_TARGET == HWY_SCALAR
size_t ReadYCbCrRow(const uint8_t*, size_t, size_t, const RowPlanes&) { return 0; }
size_t ReadGray8Row(const uint8_t*, size_t, size_t, const RowPlanes&) { return 0; }
// With 0 pixels done and `opaque` untouched, the plain loop starts at pixel 0 and finds the
// opacity by itself.
size_t ReadRgba8Row(const uint8_t*, size_t, size_t, const RowPlanes&, bool&) { return 0; }
#else
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using D32 = hn::ScalableTag<uint32_t>;
using V32 = hn::Vec<D32>;
using D8 = hn::Rebind<uint8_t, D32>;
using V8 = hn::Vec<D8>;

// One vector per channel, one pixel per lane. The lanes are 32 bits wide so that a product of two
// 16-bit values fits.
struct Channels {
  V32 r, g, b, a;
};

// The first `count` channels of pixels x onwards into their planes; every
// value fits 16 bits.
HWY_INLINE void storePlanes(const Channels& channels, size_t count, size_t x,
                            const RowPlanes& planes) {
  const hn::Rebind<int32_t, D32> di;
  const hn::Rebind<uint16_t, D32> d16;
  const auto store = [&](V32 v, size_t c) {
    // Demotion starts from signed lanes and saturates to 0..65535. Values of at most 0xffff are
    // positive as int32_t too, so the cast and the demotion keep them exactly.
    hn::StoreU(hn::DemoteTo(d16, hn::BitCast(di, v)), d16, planes[c] + x);
  };
  store(channels.r, 0);
  // Planes from `count` on are never touched; the resampler leaves their pointers null.
  if (count == 1) return;
  store(channels.g, 1);
  store(channels.b, 2);
  if (count == 4) store(channels.a, 3);
}

HWY_INLINE Channels ycbcrChannels(V8 y8, V8 cb8, V8 cr8) {
  const image::HWY_NAMESPACE::RgbVectors<D32> rgb =
      image::HWY_NAMESPACE::jfifRgb(D32(), y8, cb8, cr8);
  return {rgb.r, rgb.g, rgb.b, hn::Set(D32(), 0xffff)};
}

HWY_INLINE Channels ycbcrPixels(const uint8_t* row) {
  V8 y8, cb8, cr8;
  // D8 has as many lanes as D32, so this reads three bytes per 32-bit lane, for example 24 bytes
  // for eight pixels, and not three full byte vectors.
  hn::LoadInterleaved3(D8(), row, y8, cb8, cr8);
  return ycbcrChannels(y8, cb8, cr8);
}

HWY_INLINE Channels grayPixels(const uint8_t* row) {
  const D32 d;
  // Multiplying by 0x101 repeats the byte in both halves: 0x80 becomes 0x8080 and 255 becomes
  // 65535, so full scale stays full scale.
  const auto v = hn::Mul(hn::PromoteTo(d, hn::LoadU(D8(), row)), hn::Set(d, 0x101));
  return {v, v, v, hn::Set(d, 0xffff)};
}

// x / 65535 for any product of two 16-bit values, in 32 bits.
HWY_INLINE V32 divideBy65535(V32 x) {
  // Exact, rounded down, without a division: 65534 gives 65535 >> 16 = 0, and 65535 gives 65536 >>
  // 16 = 1. The largest product, 0xfffe0001, adds up to 0xffff0000, which still fits 32 bits and
  // gives 0xffff.
  return hn::ShiftRight<16>(hn::Add(hn::Add(x, hn::Set(D32(), 1u)), hn::ShiftRight<16>(x)));
}

// Premultiplied on the 16-bit scale; `alphas` keeps the AND of every alpha.
HWY_INLINE Channels rgba8Pixels(const uint8_t* row, V8& alphas) {
  const D32 d;
  const auto wide = hn::Set(d, 0x101);
  V8 r8, g8, b8, a8;
  hn::LoadInterleaved4(D8(), row, r8, g8, b8, a8);
  alphas = hn::And(alphas, a8);
  const auto a = hn::Mul(hn::PromoteTo(d, a8), wide);
  const auto times = [&](V8 c) {
    // Colour and alpha are both widened before the product. With both at 128, 32896 * 32896 /
    // 65535 gives 16512.
    return divideBy65535(hn::Mul(hn::Mul(hn::PromoteTo(d, c), wide), a));
  };
  return {times(r8), times(g8), times(b8), a};
}

}  // namespace

size_t ReadYCbCrRow(const uint8_t* row, size_t width, size_t channels, const RowPlanes& planes) {
  return base::HWY_NAMESPACE::forEachVector(width, hn::Lanes(D32()), 1, [&](size_t x) {
    storePlanes(ycbcrPixels(row + 3 * x), channels, x, planes);
  });
}

size_t ReadGray8Row(const uint8_t* row, size_t width, size_t channels, const RowPlanes& planes) {
  return base::HWY_NAMESPACE::forEachVector(width, hn::Lanes(D32()), 1, [&](size_t x) {
    storePlanes(grayPixels(row + x), channels, x, planes);
  });
}

// Also clears `opaque` when the row has an alpha below 255.
size_t ReadRgba8Row(const uint8_t* row, size_t width, size_t channels, const RowPlanes& planes,
                    bool& opaque) {
  // All bits set is the neutral start for the AND.
  auto alphas = hn::Set(D8(), 255);
  const size_t done = base::HWY_NAMESPACE::forEachVector(width, hn::Lanes(D32()), 1, [&](size_t x) {
    storePlanes(rgba8Pixels(row + 4 * x, alphas), channels, x, planes);
  });
  // A lane is still 255 only if all its alphas were, since any smaller byte has a zero bit. When
  // no whole vector fitted, the lanes keep their start value and `opaque` stays as it was.
  opaque = opaque && hn::AllTrue(D8(), hn::Eq(alphas, hn::Set(D8(), 255)));
  return done;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace imgb64::resample
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::resample {
namespace {

// The code from here on exists once; each export gathers a kernel's versions for the dispatch in
// readWith.
HWY_EXPORT(ReadYCbCrRow);
HWY_EXPORT(ReadGray8Row);
HWY_EXPORT(ReadRgba8Row);

constexpr uint16_t kFull = 0xffff;

uint16_t load16(const uint8_t* p) {
  uint16_t v;
  // Copying the bytes allows any address and takes them in the processor's own byte order.
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Serves palette entries and the tail of RGBA rows, so a change here needs the same change in
// rgba8Pixels, or a row's last pixels would differ from the rest.
image::Rgba16 premultiply8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return image::premultiply16(image::widenSample(r), image::widenSample(g), image::widenSample(b),
                              image::widenSample(a));
}

// One stored pixel of a layout; the palette is the reader's.
template <image::Layout kLayout>
image::Rgba16 pixelAt(const uint8_t* row, size_t x, const std::array<image::Rgba16, 256>& palette) {
  if constexpr (kLayout == image::Layout::kGray8) {
    const uint16_t v = image::widenSample(row[x]);
    return {v, v, v, kFull};
  } else if constexpr (kLayout == image::Layout::kGray16) {
    const uint16_t v = load16(row + 2 * x);
    return {v, v, v, kFull};
  } else if constexpr (kLayout == image::Layout::kYCbCr) {
    return image::ycbcrToRgba16(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  } else if constexpr (kLayout == image::Layout::kCmyk) {
    return image::cmykToRgba16(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
  } else if constexpr (kLayout == image::Layout::kRgba8) {
    return premultiply8(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
  } else if constexpr (kLayout == image::Layout::kRgba16) {
    const uint8_t* p = row + 8 * x;
    return image::premultiply16(load16(p), load16(p + 2), load16(p + 4), load16(p + 6));
  } else if constexpr (kLayout == image::Layout::kPaletted) {
    // The table has 256 entries, so no byte can index past it; its entries are already
    // premultiplied.
    return palette[row[x]];
  } else {
    // Colours stored premultiplied are only widened; multiplying by alpha again would darken them.
    const uint8_t* p = row + 4 * x;
    return {image::widenSample(p[0]), image::widenSample(p[1]), image::widenSample(p[2]),
            image::widenSample(p[3])};
  }
}

// Pixels from..width - 1, one by one; clears `opaque` when the row has a
// pixel that is not fully opaque.
template <image::Layout kLayout>
void readPlainly(const uint8_t* row, size_t from, size_t width, size_t channels,
                 const std::array<image::Rgba16, 256>& palette, const RowPlanes& planes,
                 bool& opaque) {
  for (size_t x = from; x < width; ++x) {
    const image::Rgba16 pixel = pixelAt<kLayout>(row, x, palette);
    for (size_t c = 0; c < channels; ++c) planes[c][x] = pixel[c];
    // Alpha counts even when `channels` leaves it out of the planes. The flag can only go from
    // true to false, so what a kernel found is kept.
    opaque = opaque && pixel[3] == kFull;
  }
}

// The vector kernel of a layout, when it has one, from the start of the row;
// then the pixels that it leaves, plainly.
template <image::Layout kLayout>
bool readWith(const uint8_t* row, size_t width, size_t channels,
              const std::array<image::Rgba16, 256>& palette, const RowPlanes& planes) {
  bool opaque = true;
  // Stays 0 for a layout without a kernel, and the plain loop then reads the whole row.
  size_t done = 0;
  if constexpr (kLayout == image::Layout::kYCbCr) {
    done = HWY_DYNAMIC_DISPATCH(ReadYCbCrRow)(row, width, channels, planes);
  } else if constexpr (kLayout == image::Layout::kGray8) {
    done = HWY_DYNAMIC_DISPATCH(ReadGray8Row)(row, width, channels, planes);
  } else if constexpr (kLayout == image::Layout::kRgba8) {
    // Only this kernel takes `opaque`: the other two layouts have no alpha.
    done = HWY_DYNAMIC_DISPATCH(ReadRgba8Row)(row, width, channels, planes, opaque);
  }
  readPlainly<kLayout>(row, done, width, channels, palette, planes, opaque);
  return opaque;
}

}  // namespace

PixelReader::PixelReader(image::Layout layout, const std::vector<image::PaletteEntry>& palette)
    : layout_(layout) {
  const size_t entries = std::min(palette.size(), palette_.size());
  for (size_t i = 0; i < entries; ++i) {
    const image::PaletteEntry& e = palette[i];
    // Premultiplied once per entry here, so that reading a paletted pixel is a mere lookup.
    palette_[i] = premultiply8(e.r, e.g, e.b, e.a);
  }
}

void PixelReader::readComponents(const std::array<const uint8_t*, 3>& components,
                                 const std::array<size_t, 3>& spans, size_t first, int64_t width,
                                 size_t channels, const RowPlanes& planes) const {
  for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
    // `first` counts pixels of the full row, and the component pointers stay at the row's start,
    // so a strip may begin inside a shared sample. With spans 1, 2, 2 and first = 5, pixel x = 2
    // is at 7 and takes luma sample 7 and chroma sample 3. Spans must not be 0.
    const size_t at = first + x;
    const image::Rgba16 pixel = image::ycbcrToRgba16(
        components[0][at / spans[0]], components[1][at / spans[1]], components[2][at / spans[2]]);
    for (size_t c = 0; c < channels; ++c) planes[c][x] = pixel[c];
  }
}

bool PixelReader::readRow(const uint8_t* row, int64_t width, size_t channels,
                          const RowPlanes& planes) const {
  // `width` must not be negative, as it would turn into a huge count.
  const auto pixels = static_cast<size_t>(width);
  // Choosing the layout once per row keeps the choice out of the pixel loops.
  switch (layout_) {
    case image::Layout::kGray8:
      return readWith<image::Layout::kGray8>(row, pixels, channels, palette_, planes);
    case image::Layout::kGray16:
      return readWith<image::Layout::kGray16>(row, pixels, channels, palette_, planes);
    case image::Layout::kYCbCr:
      return readWith<image::Layout::kYCbCr>(row, pixels, channels, palette_, planes);
    case image::Layout::kCmyk:
      return readWith<image::Layout::kCmyk>(row, pixels, channels, palette_, planes);
    case image::Layout::kRgba8:
      return readWith<image::Layout::kRgba8>(row, pixels, channels, palette_, planes);
    case image::Layout::kRgba16:
      return readWith<image::Layout::kRgba16>(row, pixels, channels, palette_, planes);
    case image::Layout::kPaletted:
      return readWith<image::Layout::kPaletted>(row, pixels, channels, palette_, planes);
    case image::Layout::kPremulRgba8:
      return readWith<image::Layout::kPremulRgba8>(row, pixels, channels, palette_, planes);
  }
  return true;
}

}  // namespace imgb64::resample
#endif  // HWY_ONCE
