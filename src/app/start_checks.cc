/*
 * Checks the folder and the combination of options before a run, and returns the first refusal
 * found, or nothing when the run may go on.
 */
#include "app/start_checks.h"

#include <string>
#include <utility>

namespace imgb64::app {
namespace {

Refusal startRefused(std::string text) { return Refusal{1, false, std::move(text)}; }

}  // namespace

std::optional<Refusal> checkStart(const Config& config, platform::System& system) {
  // Only a missing path is refused here; any other probe result passes.
  if (system.probe(config.dir) == platform::PathProbe::kMissing) {
    return startRefused("Error: El directorio '" + config.dir + "' no existe\n");
  }
  // Only two positive limits conflict; a negative one never does.
  if (config.width > 0 && config.height > 0) {
    return startRefused(
        "Error: No puedes especificar -width y -height simultáneamente\n"
        "La relación de aspecto se mantiene automáticamente\n");
  }
  // The three module switches are tested in pairs, so the order decides the message: with all
  // three set, only the clash of -ts and -tsgroup is reported.
  if (config.typescript && config.tsgroup) {
    return startRefused("Error: No puedes usar -ts y -tsgroup simultáneamente\n");
  }
  if (config.typescript && config.tsgrouparray) {
    return startRefused("Error: No puedes usar -ts y -tsgrouparray simultáneamente\n");
  }
  if (config.tsgroup && config.tsgrouparray) {
    return startRefused("Error: No puedes usar -tsgroup y -tsgrouparray simultáneamente\n");
  }
  return std::nullopt;
}

}  // namespace imgb64::app
