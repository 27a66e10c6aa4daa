// Catmull-Rom resampling of a whole source onto a premultiplied RGBA canvas,
// streamed: rows flow from the decoder through the horizontal pass into a small
// ring of rows that feeds the vertical pass.
#pragma once

#include <cstdint>

#include "image/image.h"

namespace imgb64::resample {

// Reads every row of `source` and returns a kPremulRgba8 canvas of
// canvasWidth x canvasHeight (both > 0). A failure is the source's own error.
Result<image::Image> resampleToCanvas(image::RowSource& source, int64_t canvasWidth,
                                      int64_t canvasHeight);

}  // namespace imgb64::resample
