#include "app/tool.h"

#include <variant>

#include "app/collected_run.h"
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
  std::variant<Config, Refusal> parsed = parseFlags(args);
  if (const Refusal* refusal = std::get_if<Refusal>(&parsed)) return refuse(*refusal, system);
  const Config cfg = std::get<Config>(parsed);
  if (std::optional<Refusal> refusal = checkStart(cfg, system)) return refuse(*refusal, system);

  Result<std::vector<platform::DirEntry>> entries = system.listFolder(cfg.dir);
  if (!entries) {
    system.writeOut("Error al leer el directorio: " + entries.error().text() + "\n");
    return 1;
  }
  if (cfg.tsgroup || cfg.tsgrouparray) return runCollected(*entries, cfg, system, workers);
  runPerImage(*entries, cfg, system, workers);
  return 0;
}

}  // namespace imgb64::app
