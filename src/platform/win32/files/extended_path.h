// The form in which every path goes to the Win32 file functions.
#pragma once

#include <string>

namespace imgb64::platform {

// The extended-length form of a UTF-8 path (see windows::extendedLengthPath),
// made absolute from the current folder of the process, or for a
// drive-relative path from the current folder that the system keeps for its
// drive.
std::wstring extendedPath(const std::string& path);

}  // namespace imgb64::platform
