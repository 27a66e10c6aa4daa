// The whole run of the tool: options, start-up checks, listing and dispatch.
#pragma once

#include <span>
#include <string>

#include "platform/system.h"

namespace imgb64::app {

// Returns the process's exit status. args[0] is the invocation name.
int runTool(std::span<const std::string> args, platform::System& system);

}  // namespace imgb64::app
