// Files for the Win32 tests whose names the system would take for devices
// ("aux.png") or whose paths pass the usual limit of 260 characters: the test
// makes and reads them through the extended-length form of their absolute path.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace imgb64::testing {

inline std::wstring extendedOf(const std::filesystem::path& absolute) {
  return L"\\\\?\\" + absolute.wstring();
}

inline bool createFolderExtended(const std::filesystem::path& absolute) {
  return CreateDirectoryW(extendedOf(absolute).c_str(), nullptr) != 0;
}

// Three folders of 120 characters each, one inside the other, under `root`:
// the innermost one, whose path passes the usual limit; empty on failure.
inline std::filesystem::path createDeepFolder(const std::filesystem::path& root) {
  std::filesystem::path deep = root;
  for (int level = 0; level < 3; ++level) {
    deep /= std::string(120, 'l');
    if (!createFolderExtended(deep)) return {};
  }
  return deep;
}

inline bool writeFileExtended(const std::filesystem::path& absolute, const std::string& content) {
  const HANDLE file = CreateFileW(extendedOf(absolute).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == content.size();
}

// The whole content, or "(missing)" when the file cannot be opened.
inline std::string readFileExtended(const std::filesystem::path& absolute) {
  const HANDLE file = CreateFileW(extendedOf(absolute).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  std::string content;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &count, nullptr) && count > 0) {
    content.append(buffer, count);
  }
  CloseHandle(file);
  return content;
}

// Removes everything inside the folder, whatever the names and the length of
// the paths.
inline void removeContentsExtended(const std::filesystem::path& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((extendedOf(folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::filesystem::path entry = folder / name;
    SetFileAttributesW(extendedOf(entry).c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      removeContentsExtended(entry);
      RemoveDirectoryW(extendedOf(entry).c_str());
    } else if (!DeleteFileW(extendedOf(entry).c_str())) {
      RemoveDirectoryW(extendedOf(entry).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A scratch folder that may hold such files: the usual removal would stop at
// them, or open the device.
class ScratchFolderForAnyName : public ScratchFolder {
 public:
  ~ScratchFolderForAnyName() { removeContentsExtended(path()); }
};

}  // namespace imgb64::testing
