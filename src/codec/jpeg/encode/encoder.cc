#include "codec/jpeg/encode/encoder.h"

#include <algorithm>
#include <optional>
#include <string>

#include "codec/jpeg/encode/compress.h"
#include "codec/jpeg/structure/segments.h"
#include "image/colour.h"

namespace imgb64::codec {
namespace {

struct InputForm {
  J_COLOR_SPACE space;
  int components;
  J_COLOR_SPACE jpegSpace;
};

// How the rows of each layout reach libjpeg. CMYK rows are converted to RGB
// first; alpha bytes are skipped as padding.
std::optional<InputForm> inputFormOf(image::Layout layout) {
  switch (layout) {
    case image::Layout::kGray8:
      return InputForm{JCS_GRAYSCALE, 1, JCS_GRAYSCALE};
    case image::Layout::kYCbCr:
      return InputForm{JCS_YCbCr, 3, JCS_YCbCr};
    case image::Layout::kCmyk:
      return InputForm{JCS_RGB, 3, JCS_YCbCr};
    case image::Layout::kRgba8:
    case image::Layout::kPremulRgba8:
      return InputForm{JCS_EXT_RGBX, 4, JCS_YCbCr};
    case image::Layout::kGray16:
    case image::Layout::kRgba16:
    case image::Layout::kPaletted:
      return std::nullopt;
  }
  return std::nullopt;
}

// The high bytes of the colour equation's 16-bit RGB.
void cmykRowToRgb(const uint8_t* cmyk, int64_t width, uint8_t* rgb) {
  for (int64_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const image::Rgba16 colour = image::cmykToRgba16(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
    for (size_t c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(colour[c] >> 8);
  }
}

// The image's own rows, or for CMYK each row converted to RGB in one buffer.
class ImageRows final : public JpegRowFeed {
 public:
  explicit ImageRows(const image::Image& image) : image_(image) {
    if (image.layout == image::Layout::kCmyk) rgb_.resize(static_cast<size_t>(image.width) * 3);
  }

  const uint8_t* row(JDIMENSION y) override {
    if (image_.layout != image::Layout::kCmyk) return image_.row(y);
    cmykRowToRgb(image_.row(y), image_.width, rgb_.data());
    return rgb_.data();
  }

 private:
  const image::Image& image_;
  std::vector<uint8_t> rgb_;
};

}  // namespace

Status checkJpegSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) {
    return Error("jpeg: invalid image size: " + std::to_string(width) + "x" +
                 std::to_string(height));
  }
  // A frame header holds sides below 65536; libjpeg writes none above
  // JPEG_MAX_DIMENSION (65500), so those are too large as well.
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    return Error("jpeg: image is too large to encode");
  }
  return Status::success();
}

Result<std::vector<uint8_t>> encodeJpeg(const image::Image& image, int64_t quality) {
  if (Status status = checkJpegSize(image.width, image.height); !status) return status.error();
  const std::optional<InputForm> form = inputFormOf(image.layout);
  if (!form) return Error("jpeg: unsupported pixel layout");
  const JpegJob job{
      .width = static_cast<JDIMENSION>(image.width),
      .height = static_cast<JDIMENSION>(image.height),
      .inputSpace = form->space,
      .inputComponents = form->components,
      .jpegSpace = form->jpegSpace,
      .quality = static_cast<int>(std::clamp<int64_t>(quality, 1, 100)),
  };
  ImageRows rows(image);
  Result<CompressedJpeg> compressed = compressJpeg(job, rows);
  if (!compressed) return compressed.error();
  // libjpeg writes one segment per table, and only the quantisation tables that
  // components use; the stream gets one DQT with both tables and one DHT.
  return mergeTableSegments(compressed->stream, compressed->quantTables);
}

}  // namespace imgb64::codec
