// The fit rule: the target size of an image of W x H pixels for the limits
// maxW and maxH, computed in double precision and truncated toward zero.
#pragma once

#include <cstdint>

namespace imgb64::resample {

struct FitTarget {
  int64_t width = 0;  // may be 0 or negative (the canvas then has the absolute size)
  int64_t height = 0;
  bool resize = false;  // false: the image is kept as it is
  // False when a target does not fit a signed 64-bit integer (only possible
  // with limits near the 64-bit range); width and height are then meaningless.
  bool representable = true;
};

FitTarget fitImage(int64_t width, int64_t height, int64_t maxWidth, int64_t maxHeight);

}  // namespace imgb64::resample
