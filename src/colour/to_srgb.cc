/*
 * Moves an image's colours to sRGB through a transform that other images may share. prepareToSrgb
 * turns away images with nothing to convert, asks the cache, has a transform made on a miss and
 * wraps it in a ToSrgb. Pixels then go through convertRow as they are read, with convertPalette
 * for the colours that paletted rows index, or through convertCanvas after resampling. convertRow
 * and convertCanvas write the object's own scratch_ although they are const, so one ToSrgb must
 * not run them on two threads at once.
 */
#include "colour/to_srgb.h"

#include <cstring>
#include <optional>
#include <utility>

#include <lcms2.h>

#include "colour/lcms/lcms_context.h"
#include "colour/lcms/transform.h"
#include "colour/prepare_transform.h"
#include "colour/transform_cache.h"
#include "image/colour.h"

namespace imgb64::colour {
namespace {

// Whether decoded samples of the model come in the layout: grey as grey or
// RGBA, RGB as YCbCr, RGBA or a palette, CMYK as CMYK.
bool layoutFits(image::Layout layout, image::ColourModel model) {
  switch (model) {
    case image::ColourModel::kGray:
      return layout == image::Layout::kGray8 || layout == image::Layout::kGray16 ||
             layout == image::Layout::kRgba8 || layout == image::Layout::kRgba16;
    case image::ColourModel::kRgb:
      return layout == image::Layout::kYCbCr || layout == image::Layout::kRgba8 ||
             layout == image::Layout::kRgba16 || layout == image::Layout::kPaletted;
    case image::ColourModel::kCmyk:
      return layout == image::Layout::kCmyk;
  }
  return false;
}

// Copied bytewise because a row pointer need not be aligned for uint16_t; samples are in the
// machine's byte order.
uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

// `transform` must not be null, as the conversions use it unchecked; prepareToSrgb returns earlier
// when there is none.
ToSrgb::ToSrgb(std::shared_ptr<const Transform> transform, image::Layout layout,
               image::ColourModel model)
    : transform_(std::move(transform)), layout_(layout), model_(model) {}

ToSrgb::~ToSrgb() = default;

image::Layout ToSrgb::rowLayout() const {
  // kYCbCr grows from 3 to 4 bytes a pixel: 100 pixels are read from 300 bytes and written to 400,
  // so `out` must be sized by this layout.
  if (layout_ == image::Layout::kYCbCr || layout_ == image::Layout::kCmyk) {
    return image::Layout::kRgba8;
  }
  return layout_;
}

void ToSrgb::convertRow(const uint8_t* in, int64_t width, uint8_t* out) const {
  const auto pixels = static_cast<size_t>(width);
  const auto count = static_cast<cmsUInt32Number>(pixels);
  if (model_ == image::ColourModel::kGray) {
    // Indexed by the sample itself without a check, so the table in use needs an entry for each
    // value: 256 in gray8, 65536 in gray16.
    const std::vector<uint8_t>& gray8 = transform_->gray8;
    const std::vector<uint16_t>& gray16 = transform_->gray16;
    switch (layout_) {
      case image::Layout::kGray8:
        for (size_t x = 0; x < pixels; ++x) out[x] = gray8[in[x]];
        return;
      case image::Layout::kGray16:
        for (size_t x = 0; x < pixels; ++x) store16(out + 2 * x, gray16[load16(in + 2 * x)]);
        return;
      case image::Layout::kRgba8:
        for (size_t x = 0; x < pixels; ++x) {
          // The red sample stands for the grey. Value and alpha are both read before the pixel is
          // written, so `in` may be `out`.
          const uint8_t v = gray8[in[4 * x]];
          const uint8_t a = in[4 * x + 3];
          out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
          out[4 * x + 3] = a;
        }
        return;
      default:  // kRgba16
        for (size_t x = 0; x < pixels; ++x) {
          const uint16_t v = gray16[load16(in + 8 * x)];
          const uint16_t a = load16(in + 8 * x + 6);
          for (size_t c = 0; c < 3; ++c) store16(out + 8 * x + 2 * c, v);
          store16(out + 8 * x + 6, a);
        }
        return;
    }
  }
  if (layout_ == image::Layout::kPaletted) {
    if (in != out) std::memcpy(out, in, pixels);
    return;
  }
  const void* source = in;
  if (layout_ == image::Layout::kYCbCr) {
    scratch_.resize(pixels * 3 * sizeof(uint16_t));
    for (size_t x = 0; x < pixels; ++x) {
      const image::Rgba16 rgb = image::ycbcrToRgba16(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
      std::memcpy(scratch_.data() + 6 * x, rgb.data(), 6);
    }
    source = scratch_.data();
  } else if (in == out) {
    const size_t bytes = pixels * image::bytesPerPixel(layout_);
    scratch_.assign(in, in + bytes);
    source = scratch_.data();
  }
  if (layout_ == image::Layout::kRgba8) {
    transform_->convertRgba8(in, out, pixels);
    return;
  }
  // Outputs without alpha in the source get it opaque; the library writes colour alone.
  if (layout_ == image::Layout::kYCbCr || layout_ == image::Layout::kCmyk) {
    // Has to come before the transform, which then overwrites the colour bytes and leaves 0xff in
    // the fourth; afterwards it would wipe the colours.
    std::memset(out, 0xff, pixels * 4);
  }
  cmsDoTransform(transform_->library.get(), source, out, count);
}

void ToSrgb::convertPalette(std::vector<image::PaletteEntry>& palette) const {
  if (layout_ != image::Layout::kPaletted || palette.empty()) return;
  std::vector<uint8_t> colours;
  for (const image::PaletteEntry& e : palette) colours.insert(colours.end(), {e.r, e.g, e.b, e.a});
  std::vector<uint8_t> converted(colours.size());
  transform_->convertRgba8(colours.data(), converted.data(), palette.size());
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i].r = converted[4 * i];
    palette[i].g = converted[4 * i + 1];
    palette[i].b = converted[4 * i + 2];
  }
}

void ToSrgb::convertCanvas(image::Image& canvas) const {
  const auto pixels = static_cast<size_t>(canvas.width);
  scratch_.resize(pixels * 8);
  uint8_t* const straightRow = scratch_.data();
  uint8_t* const convertedRow = scratch_.data() + pixels * 4;
  for (int64_t y = 0; y < canvas.height; ++y) {
    uint8_t* row = canvas.row(y);
    if (model_ == image::ColourModel::kGray) {
      for (size_t x = 0; x < pixels; ++x) {
        uint8_t* p = row + 4 * x;
        // The canvas has 8 bits a channel whatever the source had, so gray8 is needed here even
        // when layout_ is kGray16.
        const uint8_t v =
            image::premultiplied8(transform_->gray8[image::straight8(p[0], p[3])], p[3]);
        p[0] = p[1] = p[2] = v;
      }
      continue;
    }
    bool opaque = true;
    // At alpha 255 straight and premultiplied values are equal, so such a row is converted in
    // place without the round trip below.
    for (size_t x = 0; x < pixels && opaque; ++x) opaque = row[4 * x + 3] == 255;
    if (opaque) {
      transform_->convertRgba8(row, row, pixels);
      continue;
    }
    for (size_t x = 0; x < pixels; ++x) {
      const uint8_t* p = row + 4 * x;
      // The profile describes straight colour: a stored 50 at alpha 128 stands for about 100, and
      // converting the 50 itself would look up a darker colour.
      for (size_t c = 0; c < 3; ++c) straightRow[4 * x + c] = image::straight8(p[c], p[3]);
      straightRow[4 * x + 3] = p[3];
    }
    transform_->convertRgba8(straightRow, convertedRow, pixels);
    for (size_t x = 0; x < pixels; ++x) {
      uint8_t* p = row + 4 * x;
      for (size_t c = 0; c < 3; ++c) p[c] = image::premultiplied8(convertedRow[4 * x + c], p[3]);
    }
  }
}

Result<std::unique_ptr<ToSrgb>> prepareToSrgb(const image::ImageInfo& info, Stage stage) {
  if (info.iccProfile.empty() || !layoutFits(info.layout, info.colourModel)) {
    return std::unique_ptr<ToSrgb>();
  }
  if (info.colourModel == image::ColourModel::kCmyk) stage = Stage::kRows;
  if (info.layout == image::Layout::kPaletted) stage = Stage::kRows;
  // Two levels of absence: an empty optional means that no outcome is cached, a null pointer
  // inside it that the profile is known to need no conversion.
  std::optional<SharedTransform> transform = transformCache().find(info, stage);
  if (!transform) {
    // Clears failures noted earlier, so that the check below sees only those of this preparation.
    forgetAllocationFailures();
    Result<SharedTransform> prepared = prepareTransform(info, stage);
    // The library carries on after some failed allocations (without its
    // optimised tables, say), so any failure fails the image.
    const bool failed = allocationFailed();
    forgetAllocationFailures();
    // Tested before the outcome is kept, so that a transform made while memory ran out never
    // reaches the cache.
    if (failed) return outOfMemory();
    if (!prepared) return prepared.error();
    // Keeps a copy of the pointer, so it must precede the move below; a moved-from null would be
    // cached as "no conversion needed".
    transformCache().keep(info, stage, *prepared);
    transform = std::move(*prepared);
  }
  if (!*transform) return std::unique_ptr<ToSrgb>();
  return std::make_unique<ToSrgb>(std::move(*transform), info.layout, info.colourModel);
}

}  // namespace imgb64::colour
