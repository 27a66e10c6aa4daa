#include "platform/win32/console.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/win32/text.h"

namespace imgb64::platform {
namespace {

// Older consoles refuse long WriteConsoleW calls, so long texts go in pieces.
constexpr size_t kConsoleChunk = 8192;
// What one WriteFile call can take.
constexpr size_t kFileChunk = size_t{1} << 30;

void writeConsole(HANDLE handle, std::wstring_view text) {
  while (!text.empty()) {
    size_t count = std::min(text.size(), kConsoleChunk);
    // A surrogate pair stays within one piece.
    if (count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data(), static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

// The same, for when the converted text cannot be had: a piece at a time,
// through a buffer on the stack.
void writeConsoleWithoutMemory(HANDLE handle, std::string_view text) {
  wchar_t piece[kConsoleChunk];
  while (!text.empty()) writeConsole(handle, {piece, wideFromUtf8Front(text, piece, kConsoleChunk)});
}

void writeBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto count = static_cast<DWORD>(std::min(bytes.size(), kFileChunk));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), count, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace

void writeText(HANDLE handle, std::string_view text) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    try {
      writeConsole(handle, wideFromUtf8(text));
    } catch (const std::bad_alloc&) {
      writeConsoleWithoutMemory(handle, text);
    }
  } else {
    writeBytes(handle, text);
  }
}

}  // namespace imgb64::platform
