#include "platform/win32/files/put_in_place.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "platform/os_error.h"
#include "platform/win32/files/whole_write.h"

namespace imgb64::platform {
namespace {

// What one read of the copy in place takes.
constexpr size_t kCopyChunk = size_t{1} << 16;

// An open file, closed when it goes.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The answers by which Windows or the file system tells that it has no POSIX
// renames.
bool lacksPosixRenames(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION;
}

// The answers of a rename over a file that a program holds open.
bool heldOpen(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// Renames the file open as `file` to `target`, replacing what is there, with
// POSIX semantics or the classic ones.
DWORD renameOver(Win32FileCalls& calls, HANDLE file, const std::wstring& target, bool posix) {
  // FileName holds the terminating null.
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = new (buffer.data()) FILE_RENAME_INFO{};
  if (posix) {
    info->Flags = FILE_RENAME_FLAG_POSIX_SEMANTICS | FILE_RENAME_FLAG_REPLACE_IF_EXISTS;
  } else {
    info->ReplaceIfExists = TRUE;
  }
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  if (calls.setInformation(file, posix ? kFileRenameInfoEx : FileRenameInfo, info,
                           static_cast<DWORD>(buffer.size()))) {
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

// Copies `source` from its start to `target` at its position.
DWORD copyContent(HANDLE source, HANDLE target) {
  std::array<char, kCopyChunk> buffer;
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
      return GetLastError();
    }
    if (count == 0) return ERROR_SUCCESS;
    if (const DWORD error = writeWhole(target, {buffer.data(), count}); error != ERROR_SUCCESS) {
      return error;
    }
  }
}

// Writes the content of `source` over the target's, for a target whose rename
// was refused with `refusal` because a program holds it open. The open shares
// everything, so that the holder's own sharing alone decides whether it may.
// The target is emptied first: one that cannot be (its holder maps it) is
// left as it was.
Result<Placement> writeInPlace(Win32FileCalls& calls, HANDLE source, const std::wstring& target,
                               const std::string& path, DWORD refusal) {
  const OwnedHandle file(calls.openExisting(target, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            FILE_FLAG_OPEN_REPARSE_POINT));
  if (!file) {
    const DWORD error = GetLastError();
    // With no target, the refusal was no holder's.
    if (error == ERROR_FILE_NOT_FOUND) return systemFileError("rename", path, refusal);
    return systemFileError("open", path, error);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) {
    return systemFileError("open", path, GetLastError());
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks != 1) {
    return systemFileError("rename", path, refusal);
  }
  DWORD error = SetEndOfFile(file.get()) ? copyContent(source, file.get()) : GetLastError();
  if (error == ERROR_SUCCESS && !calls.flush(file.get())) error = GetLastError();
  if (error != ERROR_SUCCESS) return systemFileError("write", path, error);
  return Placement::kWrittenInPlace;
}

}  // namespace

Result<Placement> putInPlace(const std::wstring& temporary, const std::wstring& target,
                             const std::string& path, Win32FileCalls& calls) {
  const OwnedHandle file(calls.openExisting(temporary, GENERIC_READ | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            FILE_FLAG_WRITE_THROUGH));
  if (!file) return systemFileError("rename", path, GetLastError());
  DWORD error = renameOver(calls, file.get(), target, true);
  if (lacksPosixRenames(error)) error = renameOver(calls, file.get(), target, false);
  if (error == ERROR_SUCCESS) return Placement::kRenamed;
  if (heldOpen(error)) return writeInPlace(calls, file.get(), target, path, error);
  return systemFileError("rename", path, error);
}

}  // namespace imgb64::platform
