#include "app/per_image_run.h"

#include <cstdint>
#include <string>

#include "app/image_conversion.h"
#include "app/memory_budget.h"
#include "app/image_selection.h"
#include "app/ordered_work.h"
#include "app/selected_images.h"
#include "platform/paths.h"

namespace imgb64::app {

void runPerImage(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 platform::System& system, size_t workers) {
  const std::vector<SelectedImage> images = selectImages(entries, cfg);
  int64_t processed = 0;
  MemoryBudget budget(kRunMemoryBudget);
  const auto convert = [&](size_t i) { return convertImageFile(images[i].inputPath, cfg, system, budget); };
  const auto finish = [&](size_t i, Result<ConvertedImage>&& converted) {
    const SelectedImage& image = images[i];
    const std::string outputPath = outputPathFor(image.inputPath, image.name, cfg.typescript);
    system.writeOut("Procesando: " + image.name + "\n");
    Status status = converted ? writeImageOutput(*converted, image.inputPath, outputPath, cfg, system)
                              : Status(converted.error());
    if (!status) {
      system.writeOut("  Error: " + status.error().text() + "\n");
      return;
    }
    system.writeOut("  ✓ Generado: " + platform::lastElement(outputPath) + "\n");
    ++processed;
  };
  runOrdered<Result<ConvertedImage>>(images.size(), workers, pendingWindow(workers), convert,
                                     finish, conversionCosts(images, workers, system));
  std::string summary = "\n";
  summary.append(std::to_string(processed)).append(" imágenes procesadas correctamente\n");
  system.writeOut(summary);
}

}  // namespace imgb64::app
