/*
 * Repeats WriteFile on what is left of the view, so that a short write continues where it stopped.
 */
#include "platform/win32/files/whole_write.h"

#include <algorithm>

namespace imgb64::platform {
namespace {

// What one WriteFile call can take.
constexpr size_t kWriteChunk = size_t{1} << 30;

}  // namespace

DWORD writeWhole(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto count = static_cast<DWORD>(std::min(bytes.size(), kWriteChunk));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), count, &written, nullptr)) return GetLastError();
    // Without this, a call that succeeds but takes nothing would repeat for ever.
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

}  // namespace imgb64::platform
