// The whole run of the tool: options, start-up checks, listing and dispatch.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/system.h"

namespace imgb64::app {

// Returns the process's exit status. args[0] is the invocation name. Images are
// converted on up to `workers` threads; nothing observable depends on it.
int runTool(std::span<const std::string> args, platform::System& system, size_t workers);

}  // namespace imgb64::app
