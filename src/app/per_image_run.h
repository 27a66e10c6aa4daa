// The per-image road: every selected entry is converted and written beside
// its image, with one line when it is taken up, one with its outcome, and a
// closing count.
#pragma once

#include <vector>

#include "app/config.h"
#include "platform/system.h"

namespace imgb64::app {

void runPerImage(const std::vector<platform::DirEntry>& entries, const Config& cfg,
                 platform::System& system);

}  // namespace imgb64::app
