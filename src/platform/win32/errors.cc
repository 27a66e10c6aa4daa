/*
 * Turns Windows error codes into UTF-8 descriptions, and those into the error for a failed
 * operation on a path.
 */
#include <windows.h>

#include <memory>

#include "platform/os_error.h"
#include "platform/win32/text.h"

namespace imgb64::platform {

std::string describeSystemError(uint32_t code) {
  wchar_t* buffer = nullptr;
  // Language 0 lets the system choose: the user's language, else English.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // FormatMessageW allocates the buffer itself, so it must go back through LocalFree on both
  // returns; after a failure it is still null and nothing is freed.
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(buffer, &LocalFree);
  if (length == 0) return "error " + std::to_string(code);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.remove_suffix(1);
  return utf8FromWide(text);
}

Error systemFileError(std::string_view op, std::string_view path, uint32_t code) {
  return fileError(op, path, describeSystemError(code));
}

}  // namespace imgb64::platform
