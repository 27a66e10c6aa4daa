// Runs the tool in this process on a given system, as "imgb64 ARGS" would run
// on the native one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/tool.h"
#include "platform/system.h"

namespace imgb64::testing {

// Several workers, so that every run puts the order of its output to the test.
inline constexpr size_t kRunWorkers = 4;

inline int runToolOn(platform::System& system, std::vector<std::string> args,
                     size_t workers = kRunWorkers) {
  args.insert(args.begin(), "imgb64");
  return app::runTool(args, system, workers);
}

}  // namespace imgb64::testing
