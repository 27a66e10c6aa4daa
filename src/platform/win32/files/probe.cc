/*
 * Asks for the attributes of a path and, when that fails, sorts the error code into missing or
 * unknown.
 */
#include "platform/win32/files/probe.h"

#include <windows.h>

#include "platform/win32/files/extended_path.h"

namespace imgb64::platform {

PathProbe probeOutcome(uint32_t errorCode) {
  switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
      return PathProbe::kMissing;
    // Access denied (5), for one, lands here: the path may well exist.
    default:
      return PathProbe::kUnknown;
  }
}

PathProbe probePath(const std::string& path) {
  if (GetFileAttributesW(extendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return PathProbe::kPresent;
  }
  return probeOutcome(GetLastError());
}

}  // namespace imgb64::platform
