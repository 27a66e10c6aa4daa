/*
 * Turns one image file into Base64 text and writes it, bare or inside a TypeScript module, to an
 * output path. Callers convert first and hand the result to the write step, or take just the text
 * through imageToBase64. Failures travel as values whose context names the step that failed. The
 * two outer functions catch bad_alloc around the inner ones, so running out of memory ends as the
 * same kind of value.
 */
#include "app/image_conversion.h"

#include <new>

#include "convert/conversion.h"
#include "platform/paths.h"
#include "tsout/export_names.h"
#include "tsout/module_text.h"
#include "tsout/var_name.h"

namespace imgb64::app {
namespace {

constexpr const char* kOpenContext = "error al abrir archivo";
constexpr const char* kDecodeContext = "error al decodificar imagen";
constexpr const char* kEncodeContext = "error al codificar imagen";
constexpr const char* kSaveContext = "error al guardar archivo";

Error outOfMemory(const char* context) { return Error(std::string(kOutOfMemory)).wrap(context); }

// Only the last path element shapes the name, so the folder has no influence. bindableName runs
// last, because the generated name may be a reserved word.
Result<std::string> perImageModuleFor(const std::string& inputPath, const std::string& base64) {
  const std::string name =
      tsout::bindableName(tsout::generateVarName(platform::lastElement(inputPath)));
  return tsout::perImageModule(name, base64);
}

// The conversion proper; `context` follows its steps, so that an allocation
// failure that no lower layer turned into a value is reported in the context
// of the step that met it.
Result<ConvertedImage> openAndConvert(const std::string& inputPath, const Config& cfg,
                                      platform::System& system, MemoryBudget& budget,
                                      const char*& context) {
  Result<std::unique_ptr<platform::InputFile>> file = system.openInput(inputPath);
  if (!file) return file.error().wrap(kOpenContext);
  // From here on a bad_alloc counts as a decoding failure, including one thrown inside
  // convertToBase64.
  context = kDecodeContext;
  // Declared before the content, so that the memory is given back only once
  // the content is gone.
  MemoryBudget::Share share(budget);
  // Reading and converting take through the same share, so the file's bytes and the working memory
  // count together until this function returns.
  const auto take = [&share](size_t bytes) { share.take(bytes); };
  Result<std::vector<uint8_t>> content = (*file)->readAll(take);
  if (!content) return content.error().wrap(kDecodeContext);
  const convert::ConversionSettings settings{cfg.width, cfg.height, cfg.quality};
  Result<std::string> base64 = convert::convertToBase64(*content, settings, take);
  // Passed on without a context: the failure may belong to decoding or encoding, and this caller
  // cannot tell which.
  if (!base64) return base64.error();
  // Moving the file into the result keeps it open after the return, while the content and then the
  // share are released here.
  return ConvertedImage{std::move(*file), std::move(*base64)};
}

Status writeOutput(const ConvertedImage& image, const std::string& inputPath,
                   const std::string& outputPath, const Config& cfg, platform::System& system) {
  Status written = Status::success();
  if (cfg.typescript) {
    Result<std::string> module = perImageModuleFor(inputPath, image.base64);
    // A module that cannot be built is an encoding failure, and it returns before anything is
    // written.
    if (!module) return module.error().wrap(kEncodeContext);
    written = system.writeFileAtomic(outputPath, *module);
  } else {
    written = system.writeFileAtomic(outputPath, image.base64);
  }
  if (!written) return written.error().wrap(kSaveContext);
  return Status::success();
}

}  // namespace

Result<ConvertedImage> convertImageFile(const std::string& inputPath, const Config& cfg,
                                        platform::System& system, MemoryBudget& budget) {
  // Declared outside the try block so that the handler can read the step that openAndConvert last
  // recorded through the reference.
  const char* context = kOpenContext;
  try {
    return openAndConvert(inputPath, cfg, system, budget, context);
  } catch (const std::bad_alloc&) {
    return outOfMemory(context);
  }
}

Status writeImageOutput(const ConvertedImage& image, const std::string& inputPath,
                        const std::string& outputPath, const Config& cfg,
                        platform::System& system) {
  try {
    return writeOutput(image, inputPath, outputPath, cfg, system);
  } catch (const std::bad_alloc&) {
    return outOfMemory(kSaveContext);
  }
}

Result<std::string> imageToBase64(const std::string& inputPath, const Config& cfg,
                                  platform::System& system, MemoryBudget& budget) {
  Result<ConvertedImage> converted = convertImageFile(inputPath, cfg, system, budget);
  if (!converted) return converted.error();
  return std::move(converted->base64);
}

}  // namespace imgb64::app
