// A row source whose rows come out converted to sRGB.
#pragma once

#include <memory>

#include "colour/to_srgb.h"
#include "image/image.h"

namespace imgb64::colour {

// The rows of `source` converted by `toSrgb` (made for Stage::kRows), with the
// info of the converted rows: their layout, converted palette, no profile.
std::unique_ptr<image::RowSource> convertedRows(std::unique_ptr<image::RowSource> source,
                                                std::unique_ptr<ToSrgb> toSrgb);

}  // namespace imgb64::colour
