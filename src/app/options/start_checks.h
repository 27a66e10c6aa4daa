// The checks a run must pass before the folder is listed: the folder exists and
// no options contradict each other.
#pragma once

#include <variant>

#include "app/options/config.h"
#include "app/options/flags.h"
#include "platform/system.h"

namespace imgb64::app {

// The first failing check's message (standard output, exit 1), in this order:
// the folder is missing (a folder or file that is present, or a probe that fails
// for another reason, passes); both sizes are positive; two form switches are on
// together (see chooseOutputForm). When all pass, the run's settings, with the
// output form that the switches choose.
std::variant<Config, Refusal> checkStart(const CommandLine& line, platform::System& system);

}  // namespace imgb64::app
