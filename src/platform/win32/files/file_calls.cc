/*
 * Forwards each call unchanged to the Win32 function behind it, so that the code that puts a file
 * in place reaches the system through an object that can be replaced.
 */
#include "platform/win32/files/file_calls.h"

namespace imgb64::platform {

HANDLE Win32FileCalls::openExisting(const std::wstring& path, DWORD access, DWORD share,
                                    DWORD flags) {
  return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

BOOL Win32FileCalls::setInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info,
                                    DWORD size) {
  return SetFileInformationByHandle(file, kind, info, size);
}

BOOL Win32FileCalls::flush(HANDLE file) { return FlushFileBuffers(file); }

// One object serves all callers; it holds no state.
Win32FileCalls& systemFileCalls() {
  static Win32FileCalls calls;
  return calls;
}

}  // namespace imgb64::platform
