#include "app/image_conversion.h"

#include "convert/conversion.h"
#include "platform/paths.h"
#include "tsout/export_names.h"
#include "tsout/module_text.h"
#include "tsout/var_name.h"

namespace imgb64::app {
namespace {

std::string perImageModuleFor(const std::string& inputPath, const std::string& base64) {
  const std::string name =
      tsout::bindableName(tsout::generateVarName(platform::lastElement(inputPath)));
  return tsout::perImageModule(name, base64);
}

}  // namespace

Result<ConvertedImage> convertImageFile(const std::string& inputPath, const Config& cfg,
                                        platform::System& system,
                                        const convert::MemoryGate& gate) {
  Result<std::unique_ptr<platform::InputFile>> file = system.openInput(inputPath);
  if (!file) return file.error().wrap("error al abrir archivo");
  Result<std::vector<uint8_t>> content = (*file)->readAll();
  if (!content) return content.error().wrap("error al decodificar imagen");
  const convert::ConversionSettings settings{cfg.width, cfg.height, cfg.quality};
  Result<std::string> base64 = convert::convertToBase64(*content, settings, gate);
  if (!base64) return base64.error();
  return ConvertedImage{std::move(*file), std::move(*base64)};
}

Result<StagedImage> convertAndStage(const std::string& inputPath, const std::string& outputPath,
                                    const Config& cfg, platform::System& system,
                                    const convert::MemoryGate& gate) {
  Result<ConvertedImage> converted = convertImageFile(inputPath, cfg, system, gate);
  if (!converted) return converted.error();
  std::unique_ptr<platform::StagedFile> output =
      cfg.typescript
          ? system.stageFile(outputPath, perImageModuleFor(inputPath, converted->base64))
          : system.stageFile(outputPath, converted->base64);
  return StagedImage{std::move(converted->input), std::move(output)};
}

Status commitImageOutput(StagedImage& image) {
  if (Status written = image.output->commit(); !written) {
    return written.error().wrap("error al guardar archivo");
  }
  return Status::success();
}

Result<std::string> imageToBase64(const std::string& inputPath, const Config& cfg,
                                  platform::System& system, const convert::MemoryGate& gate) {
  Result<ConvertedImage> converted = convertImageFile(inputPath, cfg, system, gate);
  if (!converted) return converted.error();
  return std::move(converted->base64);
}

}  // namespace imgb64::app
