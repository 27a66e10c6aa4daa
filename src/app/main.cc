#include <string>
#include <vector>

#include "app/tool.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // A launcher may start the program without even an invocation name.
  if (args.empty()) args.emplace_back("imgb64");
  std::unique_ptr<imgb64::platform::System> system = imgb64::platform::makeNativeSystem();
  return imgb64::app::runTool(args, *system, imgb64::platform::processorCount());
}
