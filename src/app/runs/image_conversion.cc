#include "app/runs/image_conversion.h"

#include <string_view>
#include <utility>

#include "base/out_of_memory.h"
#include "convert/conversion.h"
#include "convert/step_contexts.h"
#include "platform/input_bytes.h"
#include "platform/paths.h"
#include "tsout/module_text.h"

namespace imgb64::app {
namespace {

using convert::kDecodeContext;
using convert::kEncodeContext;
using convert::kOpenContext;
using convert::kSaveContext;

// The conversion proper; `context` follows its steps, so that an allocation
// failure that no lower layer turned into a value is reported in the context
// of the step that met it.
Result<ConvertedImage> openAndConvert(const std::string& inputPath, const Config& cfg,
                                      platform::System& system, MemoryBudget::Share& share,
                                      const char*& context) {
  Result<std::unique_ptr<platform::InputFile>> file = system.openInput(inputPath);
  if (!file) return file.error().wrap(kOpenContext);
  context = kDecodeContext;
  const auto take = [&share](size_t bytes) { share.take(bytes); };
  Result<std::unique_ptr<platform::InputBytes>> content = (*file)->openBytes(take);
  if (!content) return content.error().wrap(kDecodeContext);
  const convert::ConversionSettings settings{cfg.width, cfg.height, cfg.quality};
  Result<std::string> base64 = convert::convertToBase64(**content, settings, take);
  // A read that failed, or found the file grown, is the failure, whatever the
  // decoder made of the content that it ended.
  if (Status read = (*content)->finish(); !read) return read.error().wrap(kDecodeContext);
  if (!base64) return base64.error();
  return ConvertedImage{std::move(*file), std::move(*base64)};
}

// The output file's content staged: the bare Base64 text, or the per-image
// module, whose text failing to be allocated is a failure to encode.
Result<std::unique_ptr<platform::StagedFile>> stageOutput(const ConvertedImage& image,
                                                          const std::string& inputPath,
                                                          const std::string& outputPath,
                                                          PerImageFile file,
                                                          platform::System& system) {
  std::string module;
  std::string_view content;
  switch (file) {
    case PerImageFile::kBase64Text:
      content = image.base64;
      break;
    case PerImageFile::kModule: {
      Result<std::string> text =
          tsout::perImageModule(platform::lastElement(inputPath), image.base64);
      if (!text) return text.error().wrap(kEncodeContext);
      module = std::move(*text);
      content = module;
      break;
    }
  }
  return system.stageFile(outputPath, content);
}

// One attempt, whose memory is counted in `share`: the share outlives what the
// attempt holds, so that the memory is given back only once it is gone.
Result<ConvertedImage> attemptConversion(const std::string& inputPath, const Config& cfg,
                                         platform::System& system, MemoryBudget::Share& share) {
  const char* context = kOpenContext;
  return catchOutOfMemory([&] { return openAndConvert(inputPath, cfg, system, share, context); },
                          context);
}

}  // namespace

Result<ConvertedImage> convertImageFile(const std::string& inputPath, const Config& cfg,
                                        platform::System& system, MemoryBudget& budget) {
  {
    MemoryBudget::Share share(budget);
    Result<ConvertedImage> converted = attemptConversion(inputPath, cfg, system, share);
    if (converted || !converted.error().memoryShortage() || !share.crowded()) return converted;
  }
  // The memory that the others held may be what was missing: a one-by-one
  // run would have had it.
  MemoryBudget::Share share(budget, MemoryBudget::Company::kAlone);
  return attemptConversion(inputPath, cfg, system, share);
}

Result<StagedImage> stageImageOutput(ConvertedImage&& image, const std::string& inputPath,
                                     const std::string& outputPath, PerImageFile file,
                                     platform::System& system) {
  return catchOutOfMemory(
      [&]() -> Result<StagedImage> {
        Result<std::unique_ptr<platform::StagedFile>> output =
            stageOutput(image, inputPath, outputPath, file, system);
        if (!output) return output.error();
        return StagedImage{std::move(image.input), std::move(*output)};
      },
      kSaveContext);
}

Status commitImageOutput(StagedImage& image) {
  return catchOutOfMemory(
      [&]() -> Status {
        Status written = image.output->commit();
        return written ? written : written.error().wrap(kSaveContext);
      },
      kSaveContext);
}

Result<std::string> imageToBase64(const std::string& inputPath, const Config& cfg,
                                  platform::System& system, MemoryBudget& budget) {
  Result<ConvertedImage> converted = convertImageFile(inputPath, cfg, system, budget);
  if (!converted) return converted.error();
  return std::move(converted->base64);
}

}  // namespace imgb64::app
