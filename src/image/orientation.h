// EXIF orientations 1..8: how the stored pixels map to the displayed ones.
#pragma once

#include "image/image.h"

namespace imgb64::image {

// True for the orientations 5..8, whose displayed width is the stored height.
bool swapsAxes(int orientation);

// Returns the displayed image for a stored raster of any layout.
Image applyOrientation(const Image& stored, int orientation);

}  // namespace imgb64::image
