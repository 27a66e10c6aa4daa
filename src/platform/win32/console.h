// Writing UTF-8 text to a standard handle on Windows.
#pragma once

#include <windows.h>

#include <string_view>

namespace imgb64::platform {

// A console gets the text through WriteConsoleW, so that it shows whatever the
// console's code page; a file or a pipe gets the UTF-8 bytes unchanged (no line
// ending is translated). Failures are ignored.
void writeText(HANDLE handle, std::string_view text);

}  // namespace imgb64::platform
