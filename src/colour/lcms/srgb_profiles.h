// sRGB as Little CMS makes it, with the D65 white, the Rec. 709 primaries and
// sRGB's tone curve: the profiles that converted colour goes to, and a copy of
// sRGB in linear light. Each is null when the memory ran out.
#pragma once

#include <lcms2.h>

#include "colour/lcms/lcms_handles.h"
#include "image/image.h"

namespace imgb64::colour {

// sRGB's tone curve, as Little CMS's own sRGB has it.
ToneCurve srgbCurve(cmsContext context);

// The sRGB profile that colour of `model` is converted to: for grey, sRGB's
// grey (the D65 white and sRGB's tone curve), so that grey images stay grey
// and read like the grey of sRGB; otherwise Little CMS's sRGB.
Profile srgbProfileFor(cmsContext context, image::ColourModel model);

// sRGB's primaries and white with a linear tone curve.
Profile linearSrgbProfile(cmsContext context);

}  // namespace imgb64::colour
