// The per-image road (no switch, -ts): every selected entry is converted and
// written beside its image, with one line when it is taken up, one with its
// outcome, and a closing count.
#pragma once

#include <cstddef>
#include <vector>

#include "app/options/config.h"
#include "app/runs/output_paths.h"
#include "platform/system.h"

namespace imgb64::app {

// Writes a file of the kind `file` for each image. Converts on up to `workers`
// threads, as many as the address space allows (run_capacity.h); messages and
// writes follow the listing order exactly as in a one-by-one run.
void runPerImage(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 PerImageFile file, platform::System& system, size_t workers);

}  // namespace imgb64::app
