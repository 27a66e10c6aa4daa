// The Win32 implementation of the console and the file system.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/input_bytes.h"
#include "platform/os_error.h"
#include "platform/system.h"
#include "platform/whole_read.h"
#include "platform/win32/console.h"
#include "platform/win32/files/atomic_write.h"
#include "platform/win32/files/extended_path.h"
#include "platform/win32/files/listing.h"
#include "platform/win32/files/probe.h"
#include "platform/win32/interrupt.h"

namespace imgb64::platform {
namespace {

// What one ReadFile call can take.
constexpr size_t kReadChunk = size_t{1} << 30;

class Win32InputFile : public InputFile {
 public:
  Win32InputFile(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  ~Win32InputFile() override { CloseHandle(file_); }
  Win32InputFile(const Win32InputFile&) = delete;
  Win32InputFile& operator=(const Win32InputFile&) = delete;

  Result<std::vector<uint8_t>> readAll(const MemoryTake& take) override {
    const auto readSome = [this](uint8_t* buffer, size_t capacity) -> Result<size_t> {
      DWORD count = 0;
      if (!ReadFile(file_, buffer, static_cast<DWORD>(std::min(capacity, kReadChunk)), &count,
                    nullptr)) {
        return readError(GetLastError());
      }
      return size_t{count};
    };
    if (const std::optional<uint64_t> size = diskFileSize()) {
      return readRegularFile(*size, readSome, take, failures());
    }
    return readStream(kMaxInputBytes, readSome, take, failures());
  }

  Result<std::unique_ptr<InputBytes>> openBytes(const MemoryTake& take) override {
    const std::optional<uint64_t> size = diskFileSize();
    if (!size || *size == 0) return holdWhole(readAll(take));
    const auto readAt = [this](uint64_t offset, std::span<uint8_t> into) -> Result<size_t> {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD count = 0;
      if (!ReadFile(file_, into.data(), static_cast<DWORD>(std::min(into.size(), kReadChunk)),
                    &count, &at)) {
        // A read that starts at or past the end of the file.
        if (GetLastError() == ERROR_HANDLE_EOF) return size_t{0};
        return readError(GetLastError());
      }
      return size_t{count};
    };
    return readInPlace(*size, readAt, take, failures());
  }

 private:
  Error readError(DWORD code) const { return systemFileError("read", path_, code); }

  ReadFailures failures() const {
    return {
        .tooLarge = [this] { return readError(ERROR_FILE_TOO_LARGE); },
        .grew = [this] { return fileError("read", path_, std::string(kGrewWhileRead)); },
        .noMemory = [this] { return readError(ERROR_NOT_ENOUGH_MEMORY); },
    };
  }

  // The size of a disk file; none for a device or a pipe.
  std::optional<uint64_t> diskFileSize() const {
    LARGE_INTEGER size{};
    if (GetFileType(file_) != FILE_TYPE_DISK || !GetFileSizeEx(file_, &size) || size.QuadPart < 0) {
      return std::nullopt;
    }
    return static_cast<uint64_t>(size.QuadPart);
  }

  HANDLE file_;
  std::string path_;
};

// The size and first bytes of an open disk file; a device or pipe is not read.
FileHead readHead(HANDLE file, size_t maxBytes) {
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    return {};
  }
  FileHead head{static_cast<uint64_t>(size.QuadPart),
                std::vector<uint8_t>(std::min<uint64_t>(maxBytes, size.QuadPart))};
  size_t used = 0;
  while (used < head.bytes.size()) {
    DWORD count = 0;
    if (!ReadFile(file, head.bytes.data() + used, static_cast<DWORD>(head.bytes.size() - used),
                  &count, nullptr)) {
      return {};
    }
    if (count == 0) break;
    used += count;
  }
  head.bytes.resize(used);
  return head;
}

class Win32System : public System {
 public:
  void writeOut(std::string_view text) override {
    writeText(GetStdHandle(STD_OUTPUT_HANDLE), text);
  }
  void writeErr(std::string_view text) override { writeText(GetStdHandle(STD_ERROR_HANDLE), text); }

  PathProbe probe(const std::string& path) override { return probePath(path); }

  Result<std::vector<DirEntry>> listFolder(const std::string& path) override {
    return listFolderEntries(path);
  }

  Result<std::unique_ptr<InputFile>> openInput(const std::string& path) override {
    // Other programs may go on reading, writing or deleting the image meanwhile.
    const HANDLE file = CreateFileW(extendedPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemFileError("open", path, GetLastError());
    return std::unique_ptr<InputFile>(std::make_unique<Win32InputFile>(file, path));
  }

  FileHead headHint(const std::string& path, size_t maxBytes) override {
    // A folder cannot be opened this way, so only files are read.
    const HANDLE file = CreateFileW(extendedPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    FileHead head = readHead(file, maxBytes);
    CloseHandle(file);
    return head;
  }

  std::unique_ptr<StagedFile> stageFile(const std::string& path,
                                        std::string_view content) override {
    return stageReplacement(path, content);
  }

  // Every replacement is renamed into place with write-through or written in
  // place and flushed, so that there is nothing left to flush.
  void syncFolder(const std::string&) override {}
};

}  // namespace

size_t processorCount() {
  // The process's affinity mask, unlike the count of installed processors,
  // honours limits such as "start /affinity".
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  return std::max(1, std::popcount(static_cast<uint64_t>(process)));
}

// Handles have no per-process limit that a run could meet.
size_t spareDescriptors() { return SIZE_MAX; }

// Console control events are handled by a thread of their own, never by a worker.
void blockInterruptsInWorker() {}

std::unique_ptr<System> makeNativeSystem() {
  removeTemporariesOnInterrupt();
  return std::make_unique<Win32System>();
}

}  // namespace imgb64::platform
