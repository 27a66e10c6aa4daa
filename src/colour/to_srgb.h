// Colour from an image's embedded ICC profile to sRGB, with Little CMS: the
// profile is read and checked against the image, the transform is made once
// per image, and rows or canvases go through it. Outputs carry no profile and
// are read as sRGB, so an image tagged with another profile is converted; an
// image without one, or with a profile that does not fit it, is left as it is.
// Rows are converted as they are read by convertedRows (colour/converted_rows.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "colour/stage.h"
#include "image/image.h"

namespace imgb64::colour {

class Transform;

// A conversion of one image's colour to sRGB, for the stage it was made for.
class ToSrgb {
 public:
  // `transform` may be shared by images converted at the same time.
  ToSrgb(std::shared_ptr<const Transform> transform, image::Layout layout,
         image::ColourModel model);
  ~ToSrgb();
  ToSrgb(const ToSrgb&) = delete;
  ToSrgb& operator=(const ToSrgb&) = delete;

  // For kRows: the layout that converted rows come out as. Grey stays grey,
  // RGB and palettes keep their layout, YCbCr and CMYK become opaque kRgba8.
  image::Layout rowLayout() const;
  // `width` pixels of a row of the image's layout into `out`, a row of
  // rowLayout(); `in` and `out` may be the same row when the layouts match.
  void convertRow(const uint8_t* in, int64_t width, uint8_t* out) const;
  // The entries of a palette, alpha kept.
  void convertPalette(std::vector<image::PaletteEntry>& palette) const;
  // For kCanvas: a kPremulRgba8 canvas, in place. Colour is converted
  // straight, as the encoders would write it, and premultiplied again.
  void convertCanvas(image::Image& canvas) const;

 private:
  std::shared_ptr<const Transform> transform_;
  image::Layout layout_;
  image::ColourModel model_;
  mutable std::vector<uint8_t> scratch_;
};

// The conversion that the image's embedded profile asks for at `stage`, or
// none (null): the image has no profile; the profile does not parse, does not
// describe the image's colours (an RGB profile on grey samples, ...) or cannot
// be used as a source; or it is sRGB already, that is converting by it would
// move no colour by more than two levels of 8 bits (the sRGB profiles in use
// differ from one another by that much), so that the image's bytes stay those
// of an image without a profile. A failure is memory that could not be
// allocated, the cause kOutOfMemory.
Result<std::unique_ptr<ToSrgb>> prepareToSrgb(const image::ImageInfo& info, Stage stage);

}  // namespace imgb64::colour
