/*
 * Decides whether a parsed command line may start a run, returning either its settings or the
 * refusal for the first check that fails. Nothing is printed here.
 */
#include "app/options/start_checks.h"

#include <string>
#include <utility>

namespace imgb64::app {
namespace {

Refusal startRefused(std::string text) { return Refusal{1, false, std::move(text)}; }

}  // namespace

std::variant<Config, Refusal> checkStart(const CommandLine& line, platform::System& system) {
  const Config& given = line.config;
  if (system.probe(given.dir) == platform::PathProbe::kMissing) {
    return startRefused("Error: El directorio '" + given.dir + "' no existe\n");
  }
  // Only two positive limits conflict; a negative one never does.
  if (given.width > 0 && given.height > 0) {
    return startRefused(
        "Error: No puedes especificar -width y -height simultáneamente\n"
        "La relación de aspecto se mantiene automáticamente\n");
  }
  const Result<OutputForm> form = chooseOutputForm(line.switches);
  // The message already ends with its line break, so it is passed on unchanged.
  if (!form) return startRefused(form.error().text());
  // The caller's command line stays as it was; the chosen form goes into a copy.
  Config config = given;
  config.form = *form;
  return config;
}

}  // namespace imgb64::app
