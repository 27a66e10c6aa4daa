/*
 * Copies the argument vector, argv[0] included, into owned strings.
 */
#include "platform/arguments.h"

namespace imgb64::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // Stops before argv[argc], a null pointer no string can be built from.
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace imgb64::platform
