/*
 * Lists one folder in a single pass: the attributes of the path are checked first, so that a file
 * gets a failure of its own, then a search yields the entries one by one. Each entry is classified
 * from the attributes and the reparse tag that the search already returned, without opening it.
 * The result is sorted at the end.
 */
#include "platform/win32/files/listing.h"

#include <windows.h>

#include <algorithm>

#include "platform/os_error.h"
#include "platform/win32/files/extended_path.h"
#include "platform/win32/text.h"

namespace imgb64::platform {
namespace {

// The search pattern for every entry of the folder at the full path `folder`:
// "*" after a separator, which only the root has at its end.
std::wstring everyEntryIn(const std::wstring& folder) {
  return folder + (folder.ends_with(L'\\') ? L"*" : L"\\*");
}

void addEntry(std::vector<DirEntry>& entries, const WIN32_FIND_DATAW& found) {
  const std::wstring_view name = found.cFileName;
  if (name == L"." || name == L"..") return;
  entries.push_back(DirEntry{utf8FromWide(name), isRealFolder(found.dwFileAttributes),
                             isLinkEntry(found.dwFileAttributes, found.dwReserved0)});
}

}  // namespace

bool isLinkEntry(uint32_t attributes, uint32_t reparseTag) {
  // The attribute is tested first because the search fills dwReserved0 with a tag only for a
  // reparse point.
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

bool isRealFolder(uint32_t attributes) {
  // A junction to a folder has both attributes (0x10 and 0x400), so it fails the second test.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

Result<std::vector<DirEntry>> listFolderEntries(const std::string& path) {
  const std::wstring folder = extendedPath(path);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return systemFileError("open", path, GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return systemFileError("readdir", path, ERROR_PATH_NOT_FOUND);
  }
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(everyEntryIn(folder).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  std::vector<DirEntry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    // The root of a drive has no "." or "..", so an empty one matches nothing.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return entries;
    return systemFileError("open", path, error);
  }
  // FindFirstFileExW has already filled in the first entry, so it is added before the next one is
  // fetched.
  do {
    addEntry(entries, found);
  } while (FindNextFileW(search, &found));
  // The loop ends the same way at the last entry and on a failure; only the error code tells them
  // apart, and it is read before FindClose can change it. After a failure the entries gathered so
  // far are dropped.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES)
    return systemFileError("GetFileInformationByHandleEx", path, error);
  std::ranges::sort(entries, {}, &DirEntry::name);
  return entries;
}

}  // namespace imgb64::platform
