#include "app/per_image_run.h"

#include <cstdint>
#include <string>

#include "app/image_conversion.h"
#include "app/image_schedule.h"
#include "app/image_selection.h"
#include "app/memory_budget.h"
#include "app/ordered_work.h"
#include "platform/paths.h"

namespace imgb64::app {

void runPerImage(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 PerImageFile file, platform::System& system, size_t workers) {
  const std::vector<SelectedImage> images = selectImages(entries, cfg.dir);
  int64_t processed = 0;
  MemoryBudget budget(kRunMemoryBudget);
  const auto outputPathOf = [&](const SelectedImage& image) {
    return outputPathFor(image.inputPath, image.name, file);
  };
  // The workers convert and write the temporary files; the commits, which
  // decide what a user sees, follow the listing order on this thread.
  const auto stage = [&](size_t i) -> Result<StagedImage> {
    Result<ConvertedImage> converted = convertImageFile(images[i].inputPath, cfg, system, budget);
    if (!converted) return converted.error();
    return stageImageOutput(std::move(*converted), images[i].inputPath, outputPathOf(images[i]),
                            file, system);
  };
  const auto commit = [&](size_t i, Result<StagedImage>&& staged) {
    const SelectedImage& image = images[i];
    Status status = staged ? commitImageOutput(*staged) : Status(staged.error());
    if (!status) {
      system.writeOut("  Error: " + status.error().text() + "\n");
      return;
    }
    system.writeOut("  ✓ Generado: " + platform::lastElement(outputPathOf(image)) + "\n");
    ++processed;
  };
  // A result holds its input file and its temporary file open until it is
  // committed.
  const size_t window = pendingWindow(workers, platform::spareDescriptors(), 2);
  runOrdered<Result<StagedImage>>(images.size(), workers, window, stage, commit,
                                  orderedOptions(images, workers, system));
  // Once for the run: every output is whole in any case, and this makes the
  // renames last before the count tells that they were done.
  if (processed > 0) system.syncFolder(cfg.dir);
  std::string summary = "\n";
  summary.append(std::to_string(processed)).append(" imágenes procesadas correctamente\n");
  system.writeOut(summary);
}

}  // namespace imgb64::app
