// The transform that an image's embedded profile asks for, made from the
// profile's bytes: the profile read, checked against the image, told apart
// from sRGB, and made into a Transform.
#pragma once

#include "base/result.h"
#include "colour/lcms/transform.h"
#include "colour/stage.h"
#include "image/image.h"

namespace imgb64::colour {

// The transform for the image at `stage`, or none (null): the profile does not
// parse, does not describe the image's colours or cannot be used as a source,
// or it is sRGB already. A failure is memory that could not be allocated.
Result<SharedTransform> prepareTransform(const image::ImageInfo& info, Stage stage);

}  // namespace imgb64::colour
