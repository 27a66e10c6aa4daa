// The file system calls by which a staged file takes its target's place,
// behind an interface so that a test can see what they are given (the access,
// sharing and flags of an open, the class and flags of a rename, the flushes)
// and answer some of them for the system.
#pragma once

#include <windows.h>

#include <string>

namespace imgb64::platform {

// FileRenameInfoEx, by the number Windows gives it: mingw-w64's header
// declares it only for a _WIN32_WINNT that it never defines.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

class Win32FileCalls {
 public:
  virtual ~Win32FileCalls() = default;

  // CreateFileW of an existing file, with no security attributes.
  virtual HANDLE openExisting(const std::wstring& path, DWORD access, DWORD share, DWORD flags);
  // SetFileInformationByHandle.
  virtual BOOL setInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size);
  // FlushFileBuffers.
  virtual BOOL flush(HANDLE file);
};

// The calls as the system makes them.
Win32FileCalls& systemFileCalls();

}  // namespace imgb64::platform
