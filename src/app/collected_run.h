// The collected-module roads (-tsgroup, -tsgrouparray): every selected image
// is converted and gathered into one module named after the folder, written
// once at the end.
#pragma once

#include <vector>

#include "app/config.h"
#include "platform/system.h"

namespace imgb64::app {

// Returns the exit status: 0, or 1 when the module cannot be written.
int runCollected(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 platform::System& system);

}  // namespace imgb64::app
