// Where an image's colour is converted: in its rows as they are read, or on
// the resampled canvas.
#pragma once

#include "image/image.h"

namespace imgb64::colour {

// On the resampled canvas when the image is resized: a 12 MP photo fitted to
// 800 pixels has 25 times fewer pixels on its canvas: converting the canvas
// adds 3 ms to the 90 ms of such a photo's conversion, converting every source
// row (Little CMS on 16-bit RGB) made decoding and resampling six times slower
// (bench/colour_bench.cc). The two orders give different canvases where
// resampling and the transform do not commute: on 22 photographs tagged
// Display P3 or Adobe RGB (bench/colour_order.cc) the mean difference per
// channel is 0.1 to 3 levels of 8 bits, the largest, on a few pixels at
// saturated or clipped edges, 1 to 74. In the rows as they are read otherwise:
// when the image keeps its size, and always for CMYK (the resampler works in
// RGB) and palettes (whose entries are converted instead of the pixels).
enum class Stage { kRows, kCanvas };

Stage stageFor(image::Layout layout, bool resized);

}  // namespace imgb64::colour
