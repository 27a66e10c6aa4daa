#include "convert/conversion.h"

#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "codec/detect.h"
#include "codec/jpeg/decoder.h"
#include "codec/jpeg/encoder.h"
#include "codec/png/decoder.h"
#include "codec/png/encoder.h"
#include "convert/base64.h"
#include "image/image.h"
#include "image/orientation.h"
#include "resample/fit.h"
#include "resample/resampler.h"

namespace imgb64::convert {
namespace {

constexpr const char* kDecodeContext = "error al decodificar imagen";
constexpr const char* kEncodeContext = "error al codificar imagen";

Result<std::unique_ptr<image::RowSource>> openDecoder(std::span<const uint8_t> content) {
  Result<image::Format> format = codec::detectFormat(content);
  if (!format) return format.error();
  return *format == image::Format::kPng ? codec::openPng(content) : codec::openJpeg(content);
}

// Reads the rows that nobody needs, so that a damaged file is reported as
// undecodable before any encoding failure, as the order of the steps requires.
Status drainRows(image::RowSource& source) {
  const image::ImageInfo& info = source.info();
  std::vector<uint8_t> row(static_cast<size_t>(info.width) * image::bytesPerPixel(info.layout));
  for (int64_t y = 0; y < info.height; ++y) {
    if (Status status = source.readRow(row.data()); !status) return status;
  }
  return Status::success();
}

int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

// A canvas is refused before any allocation when the fit rule gave a size that
// does not fit in 64 bits or exceeds the pixel budget; then the encoder's own
// size checks apply (a side of zero, a JPEG side too large).
Status checkCanvas(image::Format format, const resample::FitTarget& target) {
  // A side of -2^63 has no absolute value in 64 bits.
  constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
  if (!target.representable || target.width == kLowest || target.height == kLowest) {
    return Error("image: target size out of range");
  }
  const int64_t width = magnitude(target.width);
  const int64_t height = magnitude(target.height);
  if (width > 0 && height > 0 && width > image::kMaxPixels / height) {
    return Error("image: canvas too large: " + std::to_string(width) + "x" +
                 std::to_string(height) + " pixels, more than " +
                 std::to_string(image::kMaxPixels));
  }
  return format == image::Format::kPng ? codec::checkPngSize(width, height)
                                       : codec::checkJpegSize(width, height);
}

Result<std::vector<uint8_t>> encode(image::Format format, const image::Image& image,
                                    int64_t quality) {
  return format == image::Format::kPng ? codec::encodePng(image)
                                       : codec::encodeJpeg(image, quality);
}

// Decodes the whole image into the raster that the encoder receives, in stored
// orientation: the source itself when the fit rule keeps it, else the canvas.
Result<image::Image> decodeStored(image::RowSource& source, const resample::FitTarget& target) {
  if (!target.resize) return image::readWholeImage(source);
  // Resampling in stored orientation to the transposed target and turning the
  // small canvas afterwards is cheaper than turning the full-size source.
  int64_t width = magnitude(target.width);
  int64_t height = magnitude(target.height);
  if (image::swapsAxes(source.info().orientation)) std::swap(width, height);
  return resample::resampleToCanvas(source, width, height);
}

Result<image::Image> decodeDisplayed(image::RowSource& source, const resample::FitTarget& target) {
  const int orientation = source.info().orientation;
  Result<image::Image> image = decodeStored(source, target);
  if (!image || orientation == 1) return image;
  return image::applyOrientation(*image, orientation);
}

// The peak memory of one conversion beyond its input: what the decoder holds
// for the whole image, the raster or canvas handed to the encoder (twice when
// it is turned), the encoded stream and its Base64 text. The resampler's
// batch of source rows and its rows in flight, a few MiB, are left out.
size_t workingBytes(const image::ImageInfo& info, const resample::FitTarget& target,
                    bool canvasAllowed) {
  const bool turned = info.orientation != 1;
  size_t raster = 0;
  if (!target.resize) {
    raster = static_cast<size_t>(info.width) * static_cast<size_t>(info.height) *
             image::bytesPerPixel(info.layout);
  } else if (canvasAllowed) {
    raster = static_cast<size_t>(magnitude(target.width)) *
             static_cast<size_t>(magnitude(target.height)) * 4;
  }
  return info.wholeImageBytes + raster * (turned ? 2 : 1) + raster * 2;
}

// The conversion proper; `context` follows its steps, so that an allocation
// failure can be reported in the context of the step that met it.
Result<std::string> convert(std::span<const uint8_t> content, const ConversionSettings& settings,
                            const MemoryGate& gate, const char*& context) {
  Result<std::unique_ptr<image::RowSource>> source = openDecoder(content);
  if (!source) return source.error().wrap(kDecodeContext);
  const image::ImageInfo& info = (*source)->info();

  int64_t width = info.width;
  int64_t height = info.height;
  if (image::swapsAxes(info.orientation)) std::swap(width, height);
  const resample::FitTarget target =
      resample::fitImage(width, height, settings.maxWidth, settings.maxHeight);

  const Status canvas = target.resize ? checkCanvas(info.format, target) : Status::success();
  if (gate) gate(workingBytes(info, target, canvas.ok()));
  if (!canvas) {
    if (Status drained = drainRows(**source); !drained) return drained.error().wrap(kDecodeContext);
    return canvas.error().wrap(kEncodeContext);
  }
  Result<image::Image> image = decodeDisplayed(**source, target);
  if (!image) return image.error().wrap(kDecodeContext);

  context = kEncodeContext;
  Result<std::vector<uint8_t>> encoded = encode(info.format, *image, settings.quality);
  if (!encoded) return encoded.error().wrap(kEncodeContext);
  return encodeBase64(*encoded);
}

}  // namespace

Result<std::string> convertToBase64(std::span<const uint8_t> content,
                                    const ConversionSettings& settings, const MemoryGate& gate) {
  const char* context = kDecodeContext;
  try {
    return convert(content, settings, gate, context);
  } catch (const std::bad_alloc&) {
    return Error(std::string(kOutOfMemory)).wrap(context);
  }
}

}  // namespace imgb64::convert
