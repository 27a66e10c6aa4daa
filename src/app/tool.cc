#include "app/tool.h"

#include <new>
#include <variant>

#include "app/options/flags.h"
#include "app/options/start_checks.h"
#include "app/runs/collected_run.h"
#include "app/runs/console_lines.h"
#include "app/runs/per_image_run.h"

namespace imgb64::app {
namespace {

int refuse(const Refusal& refusal, platform::System& system) {
  if (refusal.toStderr) {
    system.writeErr(refusal.text);
  } else {
    system.writeOut(refusal.text);
  }
  return refusal.exitStatus;
}

// Lists the folder and runs the road of the output form. The runs let no
// failure to allocate escape once an image has been taken up; one before,
// while the listing is read and its images chosen, fails the listing.
int listAndRun(const Config& cfg, platform::System& system, size_t workers) {
  Result<std::vector<platform::DirEntry>> entries = system.listFolder(cfg.dir);
  if (!entries) {
    printListingFailure(system, entries.error());
    return 1;
  }
  int status = 0;
  switch (cfg.form) {
    case OutputForm::kPlainText:
      runPerImage(*entries, cfg, PerImageFile::kBase64Text, system, workers);
      break;
    case OutputForm::kModulePerImage:
      runPerImage(*entries, cfg, PerImageFile::kModule, system, workers);
      break;
    case OutputForm::kFolderExports:
      status = runCollected(*entries, cfg, tsout::CollectedKind::kExports, system, workers);
      break;
    case OutputForm::kFolderRecord:
      status = runCollected(*entries, cfg, tsout::CollectedKind::kRecord, system, workers);
      break;
  }
  return status;
}

}  // namespace

int runTool(std::span<const std::string> args, platform::System& system, size_t workers) {
  const std::variant<CommandLine, Refusal> parsed = parseFlags(args);
  if (const Refusal* refusal = std::get_if<Refusal>(&parsed)) return refuse(*refusal, system);
  const std::variant<Config, Refusal> started = checkStart(std::get<CommandLine>(parsed), system);
  if (const Refusal* refusal = std::get_if<Refusal>(&started)) return refuse(*refusal, system);
  try {
    return listAndRun(std::get<Config>(started), system, workers);
  } catch (const std::bad_alloc&) {
    printListingFailure(system, Error::outOfMemory());
    return 1;
  }
}

}  // namespace imgb64::app
