/*
 * Builds the target profiles and the linear working space from one white point and one sRGB curve,
 * so that grey and RGB results agree.
 */
#include "colour/lcms/srgb_profiles.h"

namespace imgb64::colour {
namespace {

cmsCIExyY d65() { return {0.3127, 0.3290, 1.0}; }

Profile srgbGray(cmsContext context) {
  const ToneCurve curve = srgbCurve(context);
  if (!curve) return nullptr;
  const cmsCIExyY white = d65();
  return Profile(cmsCreateGrayProfileTHR(context, &white, curve.get()));
}

}  // namespace

ToneCurve srgbCurve(cmsContext context) {
  // Exponent, slope and offset, then the linear part's slope and its upper end: 0.5 gives ((0.5 +
  // 0.055) / 1.055)^2.4, about 0.214.
  const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  return ToneCurve(cmsBuildParametricToneCurve(context, 4, params));
}

Profile srgbProfileFor(cmsContext context, image::ColourModel model) {
  if (model == image::ColourModel::kGray) return srgbGray(context);
  // CMYK comes here too, as its colours become RGB.
  return Profile(cmsCreate_sRGBProfileTHR(context));
}

Profile linearSrgbProfile(cmsContext context) {
  const ToneCurve linear(cmsBuildGamma(context, 1.0));
  if (!linear) return nullptr;
  cmsToneCurve* curves[3] = {linear.get(), linear.get(), linear.get()};
  const cmsCIExyY white = d65();
  cmsCIExyYTRIPLE rec709{{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  return Profile(cmsCreateRGBProfileTHR(context, &white, &rec709, curves));
}

}  // namespace imgb64::colour
