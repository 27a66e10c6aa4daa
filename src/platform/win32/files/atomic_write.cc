#include "platform/win32/files/atomic_write.h"

#include <windows.h>

#include <atomic>

#include "platform/os_error.h"
#include "platform/win32/files/extended_path.h"
#include "platform/win32/files/put_in_place.h"
#include "platform/win32/files/whole_write.h"
#include "platform/win32/interrupt.h"

namespace imgb64::platform {
namespace {

// What a replaced file passes on to the file that replaces it.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The folder part of a full path, up to and with its last separator.
std::wstring folderOf(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// A short name, so that it stays within the name length limit whatever the
// target's name, and is never taken for an image.
std::wstring temporaryName(const std::wstring& folder) {
  static std::atomic<unsigned> counter{0};
  return folder + L".imgb64-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1)) + L".tmp";
}

// The longest name, in UTF-16 units, that the file system of the open `file`
// takes; 0 when it does not tell.
DWORD longestNameOn(HANDLE file) {
  DWORD longest = 0;
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0)) {
    return 0;
  }
  return longest;
}

// Refuses a target that may not be replaced: a name longer than `longestName`
// (when known), a folder, a read-only file, or a file that this process may
// not open for writing. The read-only attribute is checked by itself because
// not every open honours it (wine running as root opens and replaces such a
// file). The open leaves the target unchanged; a symbolic link is checked
// itself, not its target. Gives the attributes that the replacement keeps,
// none for a new file.
Result<DWORD> checkTarget(const std::wstring& target, const std::string& path, DWORD longestName) {
  if (longestName != 0 && target.size() - folderOf(target).size() > longestName) {
    return systemFileError("open", path, ERROR_FILENAME_EXCED_RANGE);
  }
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return DWORD{0};
    return systemFileError("open", path, error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return fileError("open", path, "is a directory");
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return systemFileError("open", path, ERROR_ACCESS_DENIED);
  }
  const HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return systemFileError("open", path, GetLastError());
  CloseHandle(probe);
  return attributes & kKeptAttributes;
}

// Creates the temporary file, registered for removal if the process is
// interrupted before it is renamed or removed. The handler that removes it may
// come while it is open, hence FILE_SHARE_DELETE. Giving it the target's
// attributes reads its own first, which takes FILE_READ_ATTRIBUTES.
Result<HANDLE> createTemporary(const std::wstring& target, const std::string& path,
                               std::wstring& temporary) {
  const std::wstring folder = folderOf(target);
  for (;;) {
    temporary = temporaryName(folder);
    const HANDLE file = processTemporaries().create(temporary, [&temporary] {
      return CreateFileW(temporary.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    });
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS) return systemFileError("open", path, error);
  }
}

// Gives the open file the attributes `kept` on top of its own.
DWORD addAttributes(HANDLE file, DWORD kept) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof(info))) {
    return GetLastError();
  }
  info.FileAttributes = (info.FileAttributes & ~kKeptAttributes) | kept;
  if (!SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof(info))) return GetLastError();
  return ERROR_SUCCESS;
}

// The temporary file of one replacement, open and flushed until the commit.
class Win32StagedFile : public StagedFile {
 public:
  Win32StagedFile(std::wstring target, std::string path, Win32FileCalls& calls)
      : target_(std::move(target)), path_(std::move(path)), calls_(calls) {}
  ~Win32StagedFile() override { discard(); }
  Win32StagedFile(const Win32StagedFile&) = delete;
  Win32StagedFile& operator=(const Win32StagedFile&) = delete;

  void stage(std::string_view content) {
    Result<HANDLE> file = createTemporary(target_, path_, temporary_);
    if (!file) {
      temporary_.clear();
      staged_ = file.error();
      return;
    }
    file_ = *file;
    longestName_ = longestNameOn(file_);
    if (const DWORD error = writeWhole(file_, content); error != ERROR_SUCCESS) {
      staged_ = systemFileError("write", path_, error);
    } else if (!FlushFileBuffers(file_)) {
      staged_ = systemFileError("write", path_, GetLastError());
    }
    if (!staged_) discard();
  }

  Status commit() override {
    Result<DWORD> kept = checkTarget(target_, path_, longestName_);
    if (!kept) {
      discard();
      return kept.error();
    }
    if (!staged_) return staged_;
    Status done = finish(*kept);
    discard();
    return done;
  }

 private:
  // Gives the file the attributes it keeps of the target, closes it and puts
  // it in the target's place (see putInPlace), which an interruption waits for.
  Status finish(DWORD kept) {
    if (kept != 0) {
      if (const DWORD error = addAttributes(file_, kept); error != ERROR_SUCCESS) {
        return systemFileError("open", path_, error);
      }
    }
    const BOOL closed = CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!closed) return systemFileError("close", path_, GetLastError());
    Result<Placement> placed = [this] {
      const std::unique_lock<std::mutex> held = processTemporaries().holdRemoval();
      return putInPlace(temporary_, target_, path_, calls_);
    }();
    if (!placed) return placed.error();
    if (*placed == Placement::kRenamed) forget();
    return Status::success();
  }

  // Closes and removes the temporary file, if there is one.
  void discard() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
    forget();
  }

  // Drops the temporary file's path, once the file is gone from there.
  void forget() {
    if (!temporary_.empty()) processTemporaries().release(temporary_);
    temporary_.clear();
  }

  std::wstring target_;
  std::string path_;
  Win32FileCalls& calls_;
  std::wstring temporary_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  DWORD longestName_ = 0;
  Status staged_;
};

}  // namespace

std::unique_ptr<StagedFile> stageReplacement(const std::string& path, std::string_view content,
                                             Win32FileCalls& calls) {
  auto staged = std::make_unique<Win32StagedFile>(extendedPath(path), path, calls);
  staged->stage(content);
  return staged;
}

Status replaceFile(const std::string& path, std::string_view content) {
  return stageReplacement(path, content)->commit();
}

}  // namespace imgb64::platform
