#include "app/per_image_run.h"

#include <cstdint>
#include <string>

#include "app/image_conversion.h"
#include "app/image_selection.h"
#include "platform/paths.h"

namespace imgb64::app {

void runPerImage(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 platform::System& system) {
  int64_t processed = 0;
  for (const platform::DirEntry& entry : entries) {
    if (!isImageEntry(entry)) continue;
    const std::string inputPath = platform::joinPath(cfg.dir, entry.name);
    const std::string outputPath = outputPathFor(inputPath, entry.name, cfg.typescript);
    system.writeOut("Procesando: " + entry.name + "\n");
    if (Status status = processImage(inputPath, outputPath, cfg, system); !status) {
      system.writeOut("  Error: " + status.error().text() + "\n");
      continue;
    }
    system.writeOut("  ✓ Generado: " + platform::lastElement(outputPath) + "\n");
    ++processed;
  }
  std::string summary = "\n";
  summary.append(std::to_string(processed)).append(" imágenes procesadas correctamente\n");
  system.writeOut(summary);
}

}  // namespace imgb64::app
