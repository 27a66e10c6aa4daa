// What converts the colour of one image, made once from its profile: for
// grey, tables of every grey level (8 or 16 bits); otherwise a transform of
// the library, and for 8-bit RGB of a matrix-and-curves profile the tables of
// AffineRgb as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <lcms2.h>

#include "base/result.h"
#include "colour/lcms/affine_rgb.h"
#include "colour/lcms/lcms_handles.h"
#include "colour/stage.h"
#include "image/image.h"

namespace imgb64::colour {

// What a transform of the library holds at most, as an estimate: for the 8- and
// 16-bit pixel formats of the tool it resamples the whole conversion into one
// table of 16-bit outputs, 17^4 points for CMYK (490 KiB) and 33^3 for RGB
// (213 KiB), or joins a conversion of curves alone into tables of 65536
// entries per channel (384 KiB), beside curves and bookkeeping of a few tens
// of KiB. Measured: 490 KiB for the CMYK fixture, 151 to 241 KiB for
// matrix-and-curves and table profiles of RGB.
inline constexpr size_t kLibraryTransformBytes = size_t{512} << 10;

class Transform {
 public:
  // `pixels` RGBA pixels of `in` to `out` (which may be `in`), alpha kept.
  void convertRgba8(const uint8_t* in, uint8_t* out, size_t pixels) const;

  // The bytes that this transform holds: its own tables exactly, and the
  // library's transform at kLibraryTransformBytes.
  size_t heldBytes() const;

  LibraryTransform library;
  std::optional<AffineRgb> affine;
  std::vector<uint8_t> gray8;    // 256 entries
  std::vector<uint16_t> gray16;  // 65536 entries
};

// A transform, shared by the images converted at the same time.
using SharedTransform = std::shared_ptr<const Transform>;

// The transform from `source` to `target` (sRGB of the image's model) for the
// image's layout at `stage`, or none (null) when the library cannot make one
// of the profile.
Result<std::unique_ptr<Transform>> makeTransform(cmsContext context, cmsHPROFILE source,
                                                 cmsHPROFILE target, const image::ImageInfo& info,
                                                 Stage stage, cmsUInt32Number intent);

}  // namespace imgb64::colour
