#include "convert/plan.h"

#include <limits>
#include <string>
#include <utility>

#include "codec/codecs.h"
#include "image/orientation.h"
#include "resample/fit.h"

namespace imgb64::convert {
namespace {

int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

// A canvas is refused when the fit rule gave a size that does not fit in 64
// bits or exceeds the pixel budget; then the format's own size check applies
// (a side of zero, a JPEG side too large).
Status checkCanvas(image::Format format, const resample::FitTarget& target) {
  // A side of -2^63 has no absolute value in 64 bits.
  constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
  if (!target.representable || target.width == kLowest || target.height == kLowest) {
    return Error("image: target size out of range");
  }
  const int64_t width = magnitude(target.width);
  const int64_t height = magnitude(target.height);
  if (width > 0 && height > 0 && width > image::kMaxPixels / height) {
    return Error("image: canvas too large: " + std::to_string(width) + "x" +
                 std::to_string(height) + " pixels, more than " +
                 std::to_string(image::kMaxPixels));
  }
  return codec::codecFor(format).checkSize(width, height);
}

size_t workingBytes(const image::ImageInfo& info, const ConversionPlan& plan) {
  size_t raster = 0;
  if (!plan.resize) {
    raster = static_cast<size_t>(info.width) * static_cast<size_t>(info.height) *
             image::bytesPerPixel(info.layout);
  } else if (plan.refusal) {
    raster = static_cast<size_t>(plan.width) * static_cast<size_t>(plan.height) * 4;
  }
  // An embedded profile is held as read and as the colour library parses it.
  return info.wholeImageBytes + raster * (plan.orientation != 1 ? 2 : 1) + raster * 2 +
         info.iccProfile.size() * 2;
}

}  // namespace

ConversionPlan planConversion(const image::ImageInfo& info, const ConversionSettings& settings) {
  ConversionPlan plan;
  plan.orientation = info.orientation;
  const bool swapped = image::swapsAxes(info.orientation);
  const int64_t displayedWidth = swapped ? info.height : info.width;
  const int64_t displayedHeight = swapped ? info.width : info.height;
  const resample::FitTarget target =
      resample::fitImage(displayedWidth, displayedHeight, settings.maxWidth, settings.maxHeight);
  plan.resize = target.resize;
  if (plan.resize) {
    plan.refusal = checkCanvas(info.format, target);
    if (plan.refusal) {
      // Resampling in stored orientation to the transposed target and turning
      // the small canvas afterwards is cheaper than turning the full-size source.
      plan.width = magnitude(target.width);
      plan.height = magnitude(target.height);
      if (swapped) std::swap(plan.width, plan.height);
    }
  }
  plan.workingBytes = workingBytes(info, plan);
  return plan;
}

}  // namespace imgb64::convert
