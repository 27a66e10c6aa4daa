#include "platform/win32/files/extended_path.h"

#include <windows.h>

#include "platform/paths.h"
#include "platform/win32/text.h"

namespace imgb64::platform {
namespace {

// The text that a Win32 function writes into the caller's buffer, which grows
// while the function asks for more room. Empty when the function fails.
template <typename Fill>
std::string filledText(Fill fill) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return {};
    if (length < text.size()) {
      text.resize(length);
      return utf8FromWide(text);
    }
    text.resize(length);
  }
}

std::string currentFolder() {
  return filledText([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

// The full path of a bare drive ("C:") is the current folder of that drive.
std::string currentFolderOfDrive(const std::string& drive) {
  const std::wstring bare = wideFromUtf8(drive);
  return filledText([&bare](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(bare.c_str(), size, buffer, nullptr);
  });
}

}  // namespace

std::wstring extendedPath(const std::string& path) {
  const std::string base =
      windows::isDriveRelative(path) ? currentFolderOfDrive(path.substr(0, 2)) : currentFolder();
  return wideFromUtf8(windows::extendedLengthPath(path, base));
}

}  // namespace imgb64::platform
