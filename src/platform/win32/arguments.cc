/*
 * Converts the wide arguments of a Windows program to UTF-8, keeping their order and count,
 * argv[0] included.
 */
#include "platform/arguments.h"

#include "platform/win32/text.h"

namespace imgb64::platform {

std::vector<std::string> commandLineArguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(utf8FromWide(argv[i]));
  return args;
}

}  // namespace imgb64::platform
