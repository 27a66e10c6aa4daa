/*
 * Chooses the PNG form for an image's layout and converts its rows to that form one at a time.
 * pngPixelFormatOf has to come first: it scans the alphas or counts the palette, and writePngRow
 * relies on its answer when it drops alpha or packs indices. Premultiplied rows go through a
 * vector kernel picked for the processor, and a plain loop finishes the pixels the kernel left.
 * Rows are converted independently, with no state kept between them.
 */
#include "codec/png/pixels.h"

#include <algorithm>
#include <cstring>

// Canvas rows are made straight on vectors, compiled once per instruction set
// by foreach_target.h and chosen at run time.
#undef HWY_TARGET_INCLUDE
// Highway includes this very file again for each instruction set, so the path has to follow the
// file if it moves. The code under HWY_ONCE is compiled in only one of those passes.
#define HWY_TARGET_INCLUDE "codec/png/pixels.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "base/byte_order.h"
#include "base/whole_vectors-inl.h"
#include "image/colour.h"

HWY_BEFORE_NAMESPACE();
namespace imgb64::codec {
namespace HWY_NAMESPACE {

// Straight colour from premultiplied, image::straight8 on vectors:
// (c * 65535 / a) >> 8 with integer division, which is c * 65535 / (256 * a)
// rounded down. In doubles that is exact: numerator and denominator are
// integers below 2^24, and a quotient that is no integer lies at least
// 1 / (256 * a) below the next one, far more than the rounding of the
// division can bridge. Returns how many pixels it did, whole vectors only;
// the plain loop does the rest, and everything without vectors of doubles.
#if HWY_TARGET == HWY_SCALAR || !HWY_HAVE_FLOAT64
size_t UnpremultiplyRow(const uint8_t*, size_t, bool, uint8_t*) { return 0; }
#else
size_t UnpremultiplyRow(const uint8_t* in, size_t width, bool withAlpha, uint8_t* out) {
  namespace hn = hwy::HWY_NAMESPACE;
  // The double vector sets the pace: the integer and byte tags have the same number of lanes, so
  // one step handles as many pixels as there are doubles in a vector.
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  using V8 = hn::Vec<decltype(d8)>;
  return base::HWY_NAMESPACE::forEachVector(width, hn::Lanes(d), 1, [&](size_t x) {
    V8 r, g, b, a;
    hn::LoadInterleaved4(d8, in + 4 * x, r, g, b, a);
    const auto alpha = hn::PromoteTo(d, hn::PromoteTo(di, a));
    const auto denominator = hn::Mul(alpha, hn::Set(d, 256.0));
    // With alpha 0 the division below yields infinity or NaN; this mask replaces that result with
    // 0 before it is narrowed to an integer.
    const auto transparent = hn::Eq(alpha, hn::Zero(d));
    const auto straight = [&](V8 c) {
      const auto numerator = hn::Mul(hn::PromoteTo(d, hn::PromoteTo(di, c)), hn::Set(d, 65535.0));
      // Colour 64 at alpha 128 gives 4194240 / 32768 = 127.99, so 127. The cap matters when a
      // colour exceeds its alpha: 200 at alpha 100 gives 511, which is held at 255.
      const auto q = hn::Min(hn::Floor(hn::Div(numerator, denominator)), hn::Set(d, 255.0));
      return hn::DemoteTo(d8, hn::DemoteTo(di, hn::IfThenZeroElse(transparent, q)));
    };
    if (withAlpha) {
      hn::StoreInterleaved4(straight(r), straight(g), straight(b), a, d8, out + 4 * x);
    } else {
      hn::StoreInterleaved3(straight(r), straight(g), straight(b), d8, out + 3 * x);
    }
  });
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace imgb64::codec
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::codec {
namespace {

HWY_EXPORT(UnpremultiplyRow);

uint16_t sample16(const uint8_t* p) {
  uint16_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Steps through the buffer one pixel at a time from the first alpha and stops at the first that
// differs. The whole buffer is treated as one run, so rows must follow each other without padding.
// Pixel must be the sample type of the layout, and alphaOffset is in bytes.
template <typename Pixel>
bool everyAlphaIs(const image::Image& image, size_t alphaOffset, Pixel opaque) {
  const size_t bpp = image::bytesPerPixel(image.layout);
  const size_t size = image.stride() * static_cast<size_t>(image.height);
  for (size_t i = alphaOffset; i < size; i += bpp) {
    Pixel alpha;
    std::memcpy(&alpha, image.pixels.data() + i, sizeof alpha);
    if (alpha != opaque) return false;
  }
  return true;
}

// The largest index is entries - 1, so 16 entries still fit 4 bits while 17 need 8. More than 256
// would not fit; encodePng rejects such palettes before any row is packed.
uint8_t paletteDepth(size_t entries) {
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  if (entries <= 16) return 4;
  return 8;
}

// Straight alpha from premultiplied; a fully transparent pixel is all zeros.
void unpremultiply(const uint8_t* in, uint8_t* out) {
  for (int c = 0; c < 3; ++c) out[c] = image::straight8(in[c], in[3]);
  out[3] = in[3];
}

void packIndices(const uint8_t* indices, int64_t width, int depth, uint8_t* out) {
  const int perByte = 8 / depth;
  // The mask keeps an index too large for the depth from spilling into its neighbours' bits.
  const uint8_t mask = static_cast<uint8_t>((1 << depth) - 1);
  // The loop only ORs bits in, so old contents of the buffer have to be cleared first; this also
  // supplies the zero padding of the last byte.
  std::memset(out, 0, static_cast<size_t>((width + perByte - 1) / perByte));
  for (int64_t x = 0; x < width; ++x) {
    // At depth 2 a byte holds 4 indices: pixel 0 is shifted by 6 and pixel 3 by 0. Pixel 5 goes to
    // byte 1 with shift 8 - 2 * 2 = 4.
    const int shift = 8 - depth * static_cast<int>(x % perByte + 1);
    out[x / perByte] |= static_cast<uint8_t>((indices[x] & mask) << shift);
  }
}

void writeRgba8(const uint8_t* in, int64_t width, bool premultiplied, bool withAlpha,
                uint8_t* out) {
  const int outChannels = withAlpha ? 4 : 3;
  int64_t x = 0;
  if (premultiplied) {
    // x is the number of pixels the kernel finished. Both pointers move on by that many, four
    // bytes read and three or four written for each, and the loop below continues from there.
    x = static_cast<int64_t>(
        HWY_DYNAMIC_DISPATCH(UnpremultiplyRow)(in, static_cast<size_t>(width), withAlpha, out));
    in += 4 * x;
    out += outChannels * x;
  }
  for (; x < width; ++x, in += 4, out += outChannels) {
    uint8_t pixel[4];
    if (premultiplied) {
      unpremultiply(in, pixel);
    } else {
      std::memcpy(pixel, in, 4);
    }
    // Going through a four-byte pixel lets exactly outChannels bytes be written; storing four for
    // truecolour would run past the end of the row at its last pixel.
    std::memcpy(out, pixel, outChannels);
  }
}

// Native 16-bit samples to big-endian, keeping `keep` of every `channels`.
void writeSamples16(const uint8_t* in, int64_t width, int channels, int keep, uint8_t* out) {
  // The input advances by whole pixels and the output only by kept samples: with channels 4 and
  // keep 3, eight bytes are read past and six written, which drops the alpha.
  for (int64_t x = 0; x < width; ++x, in += 2 * channels) {
    for (int c = 0; c < keep; ++c, out += 2) putBigEndian16(sample16(in + 2 * c), out);
  }
}

}  // namespace

std::optional<int> pngChannels(uint8_t colourType) {
  switch (colourType) {
    case kPngGrey:
    case kPngPaletted:
      return 1;
    case kPngGreyAlpha:
      return 2;
    case kPngTruecolour:
      return 3;
    case kPngTruecolourAlpha:
      return 4;
    default:
      return std::nullopt;
  }
}

int PngPixelFormat::channels() const {
  // A number that is no colour type counts as one channel, so the sizes below remain defined.
  return pngChannels(colourType).value_or(1);
}

size_t PngPixelFormat::rowBytes(int64_t width) const {
  // Bits are rounded up to whole bytes: 5 indices at 2 bits are 10 bits and take 2 bytes.
  return (static_cast<size_t>(width) * channels() * bitDepth + 7) / 8;
}

size_t PngPixelFormat::filterDistance() const {
  // Truecolour with alpha at 16 bits gives 8. A 1-bit palette index gives 1 / 8 = 0, which is
  // raised to 1.
  return std::max<size_t>(1, static_cast<size_t>(channels()) * bitDepth / 8);
}

std::optional<PngPixelFormat> pngPixelFormatOf(const image::Image& image) {
  switch (image.layout) {
    case image::Layout::kPaletted:
      return PngPixelFormat{kPngPaletted, paletteDepth(image.palette.size())};
    case image::Layout::kGray8:
      return PngPixelFormat{kPngGrey, 8};
    case image::Layout::kGray16:
      return PngPixelFormat{kPngGrey, 16};
    case image::Layout::kRgba8:
    case image::Layout::kPremulRgba8:
      // Alpha is the fourth sample, at byte 3 here and at byte 6 for 16-bit samples. Opaque
      // premultiplied pixels already have straight colours, but they still take the same
      // conversion path.
      return PngPixelFormat{
          everyAlphaIs<uint8_t>(image, 3, 255) ? kPngTruecolour : kPngTruecolourAlpha, 8};
    case image::Layout::kRgba16:
      return PngPixelFormat{
          everyAlphaIs<uint16_t>(image, 6, 65535) ? kPngTruecolour : kPngTruecolourAlpha, 16};
    case image::Layout::kYCbCr:
    case image::Layout::kCmyk:
      return std::nullopt;
  }
  return std::nullopt;
}

void writePngRow(const image::Image& image, int64_t y, const PngPixelFormat& format, uint8_t* out) {
  const uint8_t* in = image.row(y);
  const bool withAlpha = format.colourType == kPngTruecolourAlpha;
  switch (image.layout) {
    case image::Layout::kPaletted:
      packIndices(in, image.width, format.bitDepth, out);
      return;
    case image::Layout::kGray8:
      // Copies the full stride, so a grey row's stride must equal the row size of the format, one
      // byte a pixel.
      std::memcpy(out, in, image.stride());
      return;
    case image::Layout::kGray16:
      writeSamples16(in, image.width, 1, 1, out);
      return;
    case image::Layout::kRgba8:
    case image::Layout::kPremulRgba8:
      writeRgba8(in, image.width, image.layout == image::Layout::kPremulRgba8, withAlpha, out);
      return;
    case image::Layout::kRgba16:
      writeSamples16(in, image.width, 4, withAlpha ? 4 : 3, out);
      return;
    case image::Layout::kYCbCr:
    case image::Layout::kCmyk:
      // These layouts have no format in pngPixelFormatOf, so out is left untouched.
      return;
  }
}

}  // namespace imgb64::codec
#endif  // HWY_ONCE
