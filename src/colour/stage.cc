/*
 * Chooses the canvas only for resized images that are neither CMYK nor paletted.
 */
#include "colour/stage.h"

namespace imgb64::colour {

Stage stageFor(image::Layout layout, bool resized) {
  if (!resized || layout == image::Layout::kCmyk || layout == image::Layout::kPaletted) {
    return Stage::kRows;
  }
  return Stage::kCanvas;
}

}  // namespace imgb64::colour
