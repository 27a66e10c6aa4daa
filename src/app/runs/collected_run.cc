/*
 * Converts a folder's images on several workers and gathers their Base64 texts into one module
 * kept in memory. The conversions run in parallel and share one memory budget, while the results
 * come back in listing order to a single step that adds them to the module and counts the
 * successes. Only after the last result is the module written, and only if something was added.
 */
#include "app/runs/collected_run.h"

#include <cstdint>
#include <string>

#include "app/runs/console_lines.h"
#include "app/runs/image_conversion.h"
#include "app/runs/image_schedule.h"
#include "app/runs/image_selection.h"
#include "app/work/memory_budget.h"
#include "app/work/ordered_work.h"
#include "app/work/run_capacity.h"
#include "base/out_of_memory.h"
#include "convert/step_contexts.h"
#include "platform/paths.h"
#include "tsout/collected_module.h"

namespace imgb64::app {
namespace {

// Writes the whole module at once; memory that cannot be had reads as the
// write's failure.
Status writeModule(platform::System& system, const std::string& outputPath,
                   tsout::CollectedModule&& module) {
  // The module is finished inside the lambda, so that running out of memory while its text is
  // built is caught as well as a failure in the write.
  return catchOutOfMemory(
      [&] { return system.writeFileAtomic(outputPath, std::move(module).finish()); });
}

}  // namespace

int runCollected(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 tsout::CollectedKind kind, platform::System& system, size_t workers) {
  const std::string outputPath = folderModulePath(cfg.dir);
  const std::string outputName = platform::lastElement(outputPath);
  tsout::CollectedModule module(kind);
  const std::vector<SelectedImage> images = selectImages(entries, cfg.dir);
  int64_t processed = 0;
  const RunCapacity capacity = runCapacity(workers, platform::addressSpace());
  MemoryBudget budget(capacity.memory);
  const auto convert = [&](size_t i) {
    return imageToBase64(images[i].inputPath, cfg, system, budget);
  };
  const auto add = [&](size_t i, Result<std::string>&& base64) {
    // A failed image costs only its own entry: it is reported, left out of the count, and does not
    // change the exit status.
    if (!base64) {
      printImageFailure(system, base64.error());
      return;
    }
    Result<std::string> name = module.add(images[i].name, *base64);
    if (!name) {
      printImageFailure(system, name.error().wrap(convert::kEncodeContext));
      return;
    }
    // Prints the name that the module gave back, not the entry's name.
    printAdded(system, *name);
    ++processed;
  };
  // A conversion holds its input file open; its result holds none.
  const size_t window = pendingWindow(capacity.workers, platform::spareDescriptors(), 1);
  runOrdered<Result<std::string>>(images.size(), capacity.workers, window, convert, add,
                                  orderedOptions(images, capacity.workers, system));

  // Covers both an empty selection and one where every image failed; no file is written and the
  // status is still 0.
  if (processed == 0) {
    printNoImagesFound(system);
    return 0;
  }
  if (Status written = writeModule(system, outputPath, std::move(module)); !written) {
    printModuleFailure(system, written.error());
    return 1;
  }
  // Comes after the write, so that the flush covers the new file's entry before success is
  // announced.
  system.syncFolder(cfg.dir);
  printModuleWritten(system, outputName, processed);
  return 0;
}

}  // namespace imgb64::app
