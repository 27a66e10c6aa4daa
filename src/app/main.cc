#include <string>
#include <vector>

#include "app/tool.h"
#include "platform/arguments.h"
#include "platform/system.h"

// On Windows the entry point is wmain, which receives the arguments in UTF-16.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  std::vector<std::string> args = imgb64::platform::commandLineArguments(argc, argv);
  // A launcher may start the program without even an invocation name.
  if (args.empty()) args.emplace_back("imgb64");
  std::unique_ptr<imgb64::platform::System> system = imgb64::platform::makeNativeSystem();
  return imgb64::app::runTool(args, *system, imgb64::platform::processorCount());
}
