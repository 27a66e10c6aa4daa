#include "convert/conversion.h"

#include <memory>
#include <vector>

#include "base/out_of_memory.h"
#include "codec/codecs.h"
#include "colour/converted_rows.h"
#include "colour/to_srgb.h"
#include "convert/base64.h"
#include "convert/step_contexts.h"
#include "image/image.h"
#include "image/orientation.h"
#include "resample/resampler.h"

namespace imgb64::convert {
namespace {

Result<std::unique_ptr<image::RowSource>> openDecoder(base::ByteSource& content) {
  Result<image::Format> format = codec::detectFormat(content);
  if (!format) return format.error();
  return codec::codecFor(*format).open(content);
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

// Decodes the whole image into the raster that the encoder receives, as it is
// displayed: the source itself when the plan keeps its size, else the canvas,
// its colour converted when `canvasColour` is given, turned last.
Result<image::Image> decodeDisplayed(image::RowSource& source, const ConversionPlan& plan,
                                     const colour::ToSrgb* canvasColour) {
  Result<image::Image> image = plan.resize
                                   ? resample::resampleToCanvas(source, plan.width, plan.height)
                                   : image::readWholeImage(source);
  if (image && canvasColour != nullptr) canvasColour->convertCanvas(*image);
  if (!image || plan.orientation == 1) return image;
  return image::applyOrientation(*image, plan.orientation);
}

// The conversion proper; `context` follows its steps, so that an allocation
// failure can be reported in the context of the step that met it.
Result<std::string> convert(base::ByteSource& content, const ConversionSettings& settings,
                            const MemoryGate& gate, const char*& context) {
  Result<std::unique_ptr<image::RowSource>> source = openDecoder(content);
  if (!source) return source.error().wrap(kDecodeContext);
  const image::Format format = (*source)->info().format;

  ConversionPlan plan = planConversion((*source)->info(), settings);
  // An embedded profile other than sRGB: the rows are converted as they are
  // read, which may change their layout and so the plan's memory, or else
  // the canvas once it is resampled.
  const colour::Stage stage = colour::stageFor((*source)->info().layout, plan.resize);
  Result<std::unique_ptr<colour::ToSrgb>> toSrgb = colour::prepareToSrgb((*source)->info(), stage);
  if (!toSrgb) return toSrgb.error().wrap(kDecodeContext);
  if (*toSrgb && stage == colour::Stage::kRows) {
    *source = colour::convertedRows(std::move(*source), std::move(*toSrgb));
    plan = planConversion((*source)->info(), settings);
  }
  if (gate) gate(plan.workingBytes);
  if (!plan.refusal) {
    if (Status drained = drainRows(**source); !drained) return drained.error().wrap(kDecodeContext);
    return plan.refusal.error().wrap(kEncodeContext);
  }
  Result<image::Image> image = decodeDisplayed(**source, plan, toSrgb->get());
  if (!image) return image.error().wrap(kDecodeContext);

  context = kEncodeContext;
  Result<std::vector<uint8_t>> encoded =
      codec::codecFor(format).encode(*image, settings.quality);
  if (!encoded) return encoded.error().wrap(kEncodeContext);
  return encodeBase64(*encoded);
}

}  // namespace

Result<std::string> convertToBase64(base::ByteSource& content, const ConversionSettings& settings,
                                    const MemoryGate& gate) {
  const char* context = kDecodeContext;
  return catchOutOfMemory([&] { return convert(content, settings, gate, context); }, context);
}

}  // namespace imgb64::convert
