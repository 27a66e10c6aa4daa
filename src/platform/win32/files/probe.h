// Whether a path exists, by its file attributes on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

namespace imgb64::platform {

// What a failed attribute query means: the file, the path or the network path
// was not found (codes 2, 3 and 53) is "missing", every other code "unknown".
PathProbe probeOutcome(uint32_t errorCode);

// Looks the path up by its extended-length form (see extendedPath).
PathProbe probePath(const std::string& path);

}  // namespace imgb64::platform
