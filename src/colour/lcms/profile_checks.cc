/*
 * Decides from a profile's header fields and supported intents whether it can be the source for an
 * image of a given colour model.
 */
#include "colour/lcms/profile_checks.h"

namespace imgb64::colour {
namespace {

cmsColorSpaceSignature spaceOf(image::ColourModel model) {
  switch (model) {
    case image::ColourModel::kGray:
      return cmsSigGrayData;
    case image::ColourModel::kRgb:
      return cmsSigRgbData;
    case image::ColourModel::kCmyk:
      return cmsSigCmykData;
  }
  // Reached only by a value outside the enumerators.
  return cmsSigRgbData;
}

bool describesImages(cmsHPROFILE profile) {
  switch (cmsGetDeviceClass(profile)) {
    case cmsSigInputClass:
    case cmsSigDisplayClass:
    case cmsSigOutputClass:
    case cmsSigColorSpaceClass:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool describesColoursOf(cmsHPROFILE profile, image::ColourModel model) {
  return cmsGetColorSpace(profile) == spaceOf(model) && describesImages(profile);
}

std::optional<cmsUInt32Number> sourceIntent(cmsHPROFILE profile) {
  // The order is the preference: a profile that supports both intents is used with the perceptual
  // one.
  for (const cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC}) {
    if (cmsIsIntentSupported(profile, intent, LCMS_USED_AS_INPUT)) return intent;
  }
  return std::nullopt;
}

}  // namespace imgb64::colour
