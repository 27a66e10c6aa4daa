#include "colour/lcms/srgb_recognition.h"

#include <cmath>
#include <vector>

#include "colour/lcms/lcms_context.h"
#include "colour/lcms/lcms_handles.h"

namespace imgb64::colour {
namespace {

// How far, on the scale 0..1, a profile may move colours and still count as
// sRGB: two levels of 8 bits. The sRGB profile that cameras and editors embed
// ("sRGB IEC61966-2.1", 3 KiB) has colorants that differ from Little CMS's own
// sRGB in their last digits; where one channel is near zero and another high,
// sRGB's steep curve near black makes that up to 1.4 levels, while Display P3
// and Adobe RGB move saturated colours by tens of levels.
constexpr double kIdentityTolerance = 2.0 / 255;

}  // namespace

Result<bool> leavesColoursAsTheyAre(cmsContext context, cmsHPROFILE source, cmsHPROFILE srgb,
                                    image::ColourModel model, cmsUInt32Number intent) {
  const bool gray = model == image::ColourModel::kGray;
  const cmsUInt32Number format = gray ? TYPE_GRAY_FLT : TYPE_RGB_FLT;
  const LibraryTransform probe(cmsCreateTransformTHR(context, source, format, srgb, format, intent,
                                                     kTransformFlags | cmsFLAGS_NOOPTIMIZE));
  if (!probe) {
    if (allocationFailed()) return outOfMemory();
    return false;
  }
  std::vector<float> colours;
  for (int v = 0; v < 256; ++v) {
    const auto level = static_cast<float>(v / 255.0);
    colours.insert(colours.end(), gray ? 1 : 3, level);
  }
  if (!gray) {
    for (int r = 0; r <= 16; ++r) {
      for (int g = 0; g <= 16; ++g) {
        for (int b = 0; b <= 16; ++b) {
          colours.insert(colours.end(), {r / 16.0f, g / 16.0f, b / 16.0f});
        }
      }
    }
  }
  std::vector<float> converted(colours.size());
  const size_t pixels = colours.size() / (gray ? 1 : 3);
  cmsDoTransform(probe.get(), colours.data(), converted.data(),
                 static_cast<cmsUInt32Number>(pixels));
  for (size_t i = 0; i < colours.size(); ++i) {
    if (!(std::fabs(converted[i] - colours[i]) < kIdentityTolerance)) return false;
  }
  return true;
}

}  // namespace imgb64::colour
