// The collected-module roads (-tsgroup, -tsgrouparray): every selected image
// is converted and gathered into one module named after the folder, written
// once at the end.
#pragma once

#include <cstddef>
#include <vector>

#include "app/options/config.h"
#include "platform/system.h"
#include "tsout/collected_module.h"

namespace imgb64::app {

// Writes a module of the kind `kind`. Converts on up to `workers` threads, as
// many as the address space allows (run_capacity.h); messages and the
// module's bytes are those of a one-by-one run. Returns the exit status: 0, or
// 1 when the module cannot be written.
int runCollected(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 tsout::CollectedKind kind, platform::System& system, size_t workers);

}  // namespace imgb64::app
