#include "app/runs/per_image_run.h"

#include <cstdint>
#include <string>

#include "app/runs/console_lines.h"
#include "app/runs/image_conversion.h"
#include "app/runs/image_schedule.h"
#include "app/runs/image_selection.h"
#include "app/work/memory_budget.h"
#include "app/work/ordered_work.h"
#include "app/work/run_capacity.h"
#include "platform/paths.h"

namespace imgb64::app {

void runPerImage(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 PerImageFile file, platform::System& system, size_t workers) {
  const std::vector<SelectedImage> images = selectImages(entries, cfg.dir);
  std::vector<std::string> outputPaths;
  std::vector<std::string> outputNames;
  outputPaths.reserve(images.size());
  outputNames.reserve(images.size());
  for (const SelectedImage& image : images) {
    outputPaths.push_back(outputPathFor(image.inputPath, image.name, file));
    outputNames.push_back(platform::lastElement(outputPaths.back()));
  }
  int64_t processed = 0;
  const RunCapacity capacity = runCapacity(workers, platform::addressSpace());
  MemoryBudget budget(capacity.memory);
  // The workers convert and write the temporary files; the commits, which
  // decide what a user sees, follow the listing order on this thread.
  const auto stage = [&](size_t i) -> Result<StagedImage> {
    Result<ConvertedImage> converted = convertImageFile(images[i].inputPath, cfg, system, budget);
    if (!converted) return converted.error();
    return stageImageOutput(std::move(*converted), images[i].inputPath, outputPaths[i], file,
                            system);
  };
  const auto commit = [&](size_t i, Result<StagedImage>&& staged) {
    Status status = staged ? commitImageOutput(*staged) : Status(staged.error());
    if (!status) {
      printImageFailure(system, status.error());
      return;
    }
    printGenerated(system, outputNames[i]);
    ++processed;
  };
  // A result holds its input file and its temporary file open until it is
  // committed.
  const size_t window = pendingWindow(capacity.workers, platform::spareDescriptors(), 2);
  runOrdered<Result<StagedImage>>(images.size(), capacity.workers, window, stage, commit,
                                  orderedOptions(images, capacity.workers, system));
  // Once for the run: every output is whole in any case, and this makes the
  // renames last before the count tells that they were done.
  if (processed > 0) system.syncFolder(cfg.dir);
  printProcessedCount(system, processed);
}

}  // namespace imgb64::app
