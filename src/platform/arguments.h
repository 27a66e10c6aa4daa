// The process's argument vector as UTF-8 text, from what the entry point receives.
#pragma once

#include <string>
#include <vector>

namespace imgb64::platform {

#ifdef _WIN32
// From the UTF-16 vector that wmain receives. Each argument is converted as
// utf8FromWide does, so an unpaired surrogate keeps its generalised form.
std::vector<std::string> commandLineArguments(int argc, wchar_t** argv);
#else
// The bytes of main's vector, unchanged.
std::vector<std::string> commandLineArguments(int argc, char** argv);
#endif

}  // namespace imgb64::platform
