// sRGB told by what a profile does rather than by its name: converting by it
// moves no colour by more than two levels of 8 bits.
#pragma once

#include <lcms2.h>

#include "base/result.h"
#include "image/image.h"

namespace imgb64::colour {

// Whether converting by `source` to `srgb` (of the same model, grey or RGB)
// leaves every colour where it is, measured in floating point without the
// library's optimisations: the grey levels of 8 bits for grey, a grid of
// 17 x 17 x 17 colours and the greys for RGB. False when no transform can be
// made; a failure when the memory ran out.
Result<bool> leavesColoursAsTheyAre(cmsContext context, cmsHPROFILE source, cmsHPROFILE srgb,
                                    image::ColourModel model, cmsUInt32Number intent);

}  // namespace imgb64::colour
