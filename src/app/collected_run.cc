#include "app/collected_run.h"

#include <cstdint>
#include <string>

#include "app/image_conversion.h"
#include "app/image_selection.h"
#include "platform/paths.h"
#include "tsout/collected_module.h"
#include "tsout/var_name.h"

namespace imgb64::app {

int runCollected(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 platform::System& system) {
  const std::string outputPath =
      platform::joinPath(cfg.dir, platform::lastElement(cfg.dir) + ".b64.ts");
  tsout::CollectedModule module(cfg.tsgroup ? tsout::CollectedKind::kExports
                                            : tsout::CollectedKind::kRecord);
  int64_t processed = 0;
  for (const platform::DirEntry& entry : entries) {
    if (!isImageEntry(entry)) continue;
    const std::string inputPath = platform::joinPath(cfg.dir, entry.name);
    system.writeOut("Procesando: " + entry.name + "\n");
    Result<std::string> base64 = imageToBase64(inputPath, cfg, system);
    if (!base64) {
      system.writeOut("  Error: " + base64.error().text() + "\n");
      continue;
    }
    const std::string name = module.add(tsout::generateVarName(entry.name), *base64);
    system.writeOut("  ✓ Añadido: " + name + "\n");
    ++processed;
  }
  if (processed == 0) {
    system.writeOut("No se encontraron imágenes para procesar\n");
    return 0;
  }
  if (Status written = system.writeFileAtomic(outputPath, std::move(module).finish()); !written) {
    system.writeOut("Error al guardar archivo: " + written.error().text() + "\n");
    return 1;
  }
  system.writeOut("\n✓ Archivo generado: " + platform::lastElement(outputPath) + "\n" +
                  std::to_string(processed) + " imágenes procesadas correctamente\n");
  return 0;
}

}  // namespace imgb64::app
