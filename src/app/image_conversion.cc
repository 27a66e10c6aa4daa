#include "app/image_conversion.h"

#include <memory>

#include "convert/conversion.h"
#include "platform/paths.h"
#include "tsout/export_names.h"
#include "tsout/module_text.h"
#include "tsout/var_name.h"

namespace imgb64::app {
namespace {

struct OpenedConversion {
  std::unique_ptr<platform::InputFile> file;  // kept open by the caller as long as needed
  std::string base64;
};

Result<OpenedConversion> openAndConvert(const std::string& inputPath, const Config& cfg,
                                        platform::System& system) {
  Result<std::unique_ptr<platform::InputFile>> file = system.openInput(inputPath);
  if (!file) return file.error().wrap("error al abrir archivo");
  Result<std::vector<uint8_t>> content = (*file)->readAll();
  if (!content) return content.error().wrap("error al decodificar imagen");
  const convert::ConversionSettings settings{cfg.width, cfg.height, cfg.quality};
  Result<std::string> base64 = convert::convertToBase64(*content, settings);
  if (!base64) return base64.error();
  return OpenedConversion{std::move(*file), std::move(*base64)};
}

std::string outputContent(const std::string& inputPath, const Config& cfg, std::string base64) {
  if (!cfg.typescript) return base64;
  const std::string name =
      tsout::bindableName(tsout::generateVarName(platform::lastElement(inputPath)));
  return tsout::perImageModule(name, base64);
}

}  // namespace

Result<std::string> imageToBase64(const std::string& inputPath, const Config& cfg,
                                  platform::System& system) {
  Result<OpenedConversion> converted = openAndConvert(inputPath, cfg, system);
  if (!converted) return converted.error();
  return std::move(converted->base64);
}

Status processImage(const std::string& inputPath, const std::string& outputPath,
                    const Config& cfg, platform::System& system) {
  Result<OpenedConversion> converted = openAndConvert(inputPath, cfg, system);
  if (!converted) return converted.error();
  const std::string content = outputContent(inputPath, cfg, std::move(converted->base64));
  Status written = system.writeFileAtomic(outputPath, content);
  if (!written) return written.error().wrap("error al guardar archivo");
  return Status::success();
}

}  // namespace imgb64::app
