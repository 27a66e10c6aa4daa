// Whether an embedded profile can convert an image's colour: it describes
// colours of the image's model, it describes images at all, and it can be
// used as a source.
#pragma once

#include <optional>

#include <lcms2.h>

#include "image/image.h"

namespace imgb64::colour {

// The profile's colour space is that of `model`, and it is of a class that
// describes the colours of an image: not a device link, abstract or
// named-colour profile.
bool describesColoursOf(cmsHPROFILE profile, image::ColourModel model);

// The intent to convert from the profile with: perceptual where the profile
// has it, relative colorimetric otherwise, or none when it has neither.
std::optional<cmsUInt32Number> sourceIntent(cmsHPROFILE profile);

}  // namespace imgb64::colour
