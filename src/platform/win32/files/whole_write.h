// Writing a whole buffer to an open file on Windows.
#pragma once

#include <windows.h>

#include <string_view>

namespace imgb64::platform {

// Writes all of `bytes` at the file's position, in as many WriteFile calls as
// it takes: ERROR_SUCCESS, or the error that stopped it.
DWORD writeWhole(HANDLE file, std::string_view bytes);

}  // namespace imgb64::platform
