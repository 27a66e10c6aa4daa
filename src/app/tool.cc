#include "app/tool.h"

#include <variant>

#include "app/collected_run.h"
#include "app/console_lines.h"
#include "app/flags.h"
#include "app/per_image_run.h"
#include "app/start_checks.h"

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

}  // namespace

int runTool(std::span<const std::string> args, platform::System& system, size_t workers) {
  const std::variant<CommandLine, Refusal> parsed = parseFlags(args);
  if (const Refusal* refusal = std::get_if<Refusal>(&parsed)) return refuse(*refusal, system);
  const std::variant<Config, Refusal> started = checkStart(std::get<CommandLine>(parsed), system);
  if (const Refusal* refusal = std::get_if<Refusal>(&started)) return refuse(*refusal, system);
  const Config& cfg = std::get<Config>(started);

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

}  // namespace imgb64::app
