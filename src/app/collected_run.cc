/*
 * Converts a folder's selected images on worker threads and gathers the results into a single
 * TypeScript module. runOrdered takes each result from `convert` to `add`, which changes the
 * module and the count without a lock and so must not run concurrently. An image that fails is
 * reported and left out, and the others go on. The file is written once, after the last result,
 * and the folder is synced only when that write succeeded.
 */
#include "app/collected_run.h"

#include <cstdint>
#include <string>

#include "app/image_conversion.h"
#include "app/image_schedule.h"
#include "app/image_selection.h"
#include "app/memory_budget.h"
#include "app/ordered_work.h"
#include "platform/paths.h"
#include "tsout/collected_module.h"
#include "tsout/var_name.h"

namespace imgb64::app {

int runCollected(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 tsout::CollectedKind kind, platform::System& system, size_t workers) {
  const std::string outputPath = folderModulePath(cfg.dir);
  tsout::CollectedModule module(kind);
  const std::vector<SelectedImage> images = selectImages(entries, cfg.dir);
  int64_t processed = 0;
  MemoryBudget budget(kRunMemoryBudget);
  const auto convert = [&](size_t i) {
    return imageToBase64(images[i].inputPath, cfg, system, budget);
  };
  const auto add = [&](size_t i, Result<std::string>&& base64) {
    if (!base64) {
      system.writeOut("  Error: " + base64.error().text() + "\n");
      return;
    }
    Result<std::string> name = module.add(tsout::generateVarName(images[i].name), *base64);
    if (!name) {
      system.writeOut("  Error: " + name.error().wrap("error al codificar imagen").text() + "\n");
      return;
    }
    system.writeOut("  ✓ Añadido: " + *name + "\n");
    ++processed;
  };
  // A conversion holds its input file open; its result holds none.
  const size_t window = pendingWindow(workers, platform::spareDescriptors(), 1);
  runOrdered<Result<std::string>>(images.size(), workers, window, convert, add,
                                  orderedOptions(images, workers, system));

  // With no image added, even because each one failed, nothing is written and the exit status is
  // still 0.
  if (processed == 0) {
    system.writeOut("No se encontraron imágenes para procesar\n");
    return 0;
  }
  // finish uses the module up, so no image can be added from here on.
  if (Status written = system.writeFileAtomic(outputPath, std::move(module).finish()); !written) {
    system.writeOut("Error al guardar archivo: " + written.error().text() + "\n");
    return 1;
  }
  system.syncFolder(cfg.dir);
  system.writeOut("\n✓ Archivo generado: " + platform::lastElement(outputPath) + "\n" +
                  std::to_string(processed) + " imágenes procesadas correctamente\n");
  return 0;
}

}  // namespace imgb64::app
