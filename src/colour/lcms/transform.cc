/*
 * Builds and applies the conversion of one image's colour. makeTransform gives grey images a table
 * of every level, and other images a library transform, joined by the affine tables where pixels
 * are 8-bit RGBA on both sides and the profile allows it. A null transform means that the library
 * cannot convert from the profile, while an error means that memory ran out. The two are told
 * apart by allocationFailed() after a library call gives null.
 */
#include "colour/lcms/transform.h"

#include <utility>

#include "colour/lcms/lcms_context.h"

namespace imgb64::colour {
namespace {

// The grey table of every level of `Sample` (8 or 16 bits) through a
// transform of the library, or none (empty).
template <typename Sample>
Result<std::vector<Sample>> grayTable(cmsContext context, cmsHPROFILE source, cmsHPROFILE target,
                                      cmsUInt32Number intent) {
  constexpr bool kWide = sizeof(Sample) == 2;
  const cmsUInt32Number format = kWide ? TYPE_GRAY_16 : TYPE_GRAY_8;
  const LibraryTransform transform(
      cmsCreateTransformTHR(context, source, format, target, format, intent, kTransformFlags));
  if (!transform) {
    if (allocationFailed()) return outOfMemory();
    return std::vector<Sample>();
  }
  constexpr size_t kLevels = kWide ? 65536 : 256;
  std::vector<Sample> levels(kLevels);
  // A ramp of all levels goes through the library once, so that table[v] is the converted level v.
  for (size_t v = 0; v < kLevels; ++v) levels[v] = static_cast<Sample>(v);
  std::vector<Sample> table(kLevels);
  cmsDoTransform(transform.get(), levels.data(), table.data(),
                 static_cast<cmsUInt32Number>(kLevels));
  return table;
}

// The library's pixel formats for a layout's rows and what they become.
struct Formats {
  cmsUInt32Number in;
  cmsUInt32Number out;
  cmsUInt32Number flags;
};

Formats formatsOf(image::Layout layout, image::ColourModel model, Stage stage) {
  // CMYK is settled before the stage is looked at: its four channels are all colour, so there is
  // no alpha to copy.
  if (model == image::ColourModel::kCmyk) return {TYPE_CMYK_8, TYPE_RGBA_8, 0};
  // The canvas is converted in place where it is opaque, and its alpha kept
  // by the caller where it is not: the library writes colour alone.
  if (stage == Stage::kCanvas) return {TYPE_RGBA_8, TYPE_RGBA_8, 0};
  switch (layout) {
    case image::Layout::kRgba16:
      return {TYPE_RGBA_16, TYPE_RGBA_16, cmsFLAGS_COPY_ALPHA};
    case image::Layout::kYCbCr:
      return {TYPE_RGB_16, TYPE_RGBA_8, 0};
    default:
      return {TYPE_RGBA_8, TYPE_RGBA_8, cmsFLAGS_COPY_ALPHA};
  }
}

bool wide(image::Layout layout) {
  return layout == image::Layout::kGray16 || layout == image::Layout::kRgba16;
}

}  // namespace

// Not for grey, where makeTransform sets neither `affine` nor `library`. The affine tables win
// wherever they exist.
void Transform::convertRgba8(const uint8_t* in, uint8_t* out, size_t pixels) const {
  if (affine) {
    affine->convertRgba8(in, out, pixels);
    return;
  }
  cmsDoTransform(library.get(), in, out, static_cast<cmsUInt32Number>(pixels));
}

size_t Transform::heldBytes() const {
  size_t bytes = sizeof(Transform) + gray8.capacity() + gray16.capacity() * sizeof(uint16_t);
  // The base and terms lie inside the Transform and are counted by its sizeof; only the encoding
  // table is on the heap.
  if (affine) bytes += affine->encode.capacity();
  if (library) bytes += kLibraryTransformBytes;
  return bytes;
}

Result<std::unique_ptr<Transform>> makeTransform(cmsContext context, cmsHPROFILE source,
                                                 cmsHPROFILE target, const image::ImageInfo& info,
                                                 Stage stage, cmsUInt32Number intent) {
  auto transform = std::make_unique<Transform>();
  if (info.colourModel == image::ColourModel::kGray) {
    // Only 16-bit rows need the 65536-entry table; grey converted on the canvas takes the 8-bit
    // one, whatever its layout.
    if (stage == Stage::kRows && wide(info.layout)) {
      Result<std::vector<uint16_t>> table = grayTable<uint16_t>(context, source, target, intent);
      if (!table) return table.error();
      transform->gray16 = std::move(*table);
      // An empty table is how grayTable says that the library made no transform.
      if (transform->gray16.empty()) return std::unique_ptr<Transform>();
    } else {
      Result<std::vector<uint8_t>> table = grayTable<uint8_t>(context, source, target, intent);
      if (!table) return table.error();
      transform->gray8 = std::move(*table);
      if (transform->gray8.empty()) return std::unique_ptr<Transform>();
    }
    return transform;
  }
  const Formats formats = formatsOf(info.layout, info.colourModel, stage);
  // AffineRgb reads and writes 8-bit RGBA only, so CMYK, 16-bit and YCbCr rows skip the cost of
  // building its tables.
  if (formats.in == TYPE_RGBA_8 && formats.out == TYPE_RGBA_8) {
    Result<std::optional<AffineRgb>> affine = affineRgbOf(context, source, intent);
    if (!affine) return affine.error();
    transform->affine = std::move(*affine);
  }
  // Made even when the affine tables exist; if the library refuses, the tables are dropped with
  // the rest and the result is null.
  transform->library.reset(cmsCreateTransformTHR(context, source, formats.in, target, formats.out,
                                                 intent, kTransformFlags | formats.flags));
  if (!transform->library) {
    if (allocationFailed()) return outOfMemory();
    return std::unique_ptr<Transform>();
  }
  return transform;
}

}  // namespace imgb64::colour
