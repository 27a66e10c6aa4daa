#include "platform/posix_atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>

#include "platform/os_error.h"
#include "platform/posix_interrupt.h"

namespace imgb64::platform {
namespace {

constexpr mode_t kNewFileMode = 0644;

Error failure(std::string_view op, const std::string& path, int err) {
  return fileError(op, path, describeErrno(err));
}

// The folder part of a path, with its trailing "/", or empty for a bare name.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A short hidden name, so that it stays within the name length limit whatever
// the target's name, and is never taken for an image.
std::string temporaryName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  return folder + ".imgb64-" + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + ".tmp";
}

// What an existing target allows: refuses folders and read-only files, and
// gives the mode that the new file must have (0 for the default).
Result<mode_t> inspectTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return mode_t{0};
    return failure("open", path, errno);
  }
  if (S_ISDIR(st.st_mode)) return failure("open", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return mode_t{0};
  if ((st.st_mode & S_IWUSR) == 0) return failure("open", path, EACCES);
  return static_cast<mode_t>(st.st_mode & 07777);
}

// Creates the temporary file, registered in `pending` for removal if the
// process is interrupted before it is renamed or removed.
Result<int> createTemporary(const std::string& path, std::string& temporary,
                            std::optional<PendingTemporary>& pending) {
  const std::string folder = folderOf(path);
  for (;;) {
    temporary = temporaryName(folder);
    pending.emplace(temporary);
    if (!pending->mayCreate()) return failure("open", path, EINTR);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) return failure("open", path, errno);
  }
}

int writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    content.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Writes and closes the temporary file; on failure it is closed but left for
// the caller to remove.
Status fillTemporary(int fd, const std::string& path, std::string_view content, mode_t mode) {
  if (mode != 0 && ::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    return failure("open", path, err);
  }
  if (const int err = writeAll(fd, content); err != 0) {
    ::close(fd);
    return failure("write", path, err);
  }
  if (::close(fd) != 0) return failure("close", path, errno);
  return Status::success();
}

}  // namespace

Status replaceFile(const std::string& path, std::string_view content) {
  Result<mode_t> mode = inspectTarget(path);
  if (!mode) return mode.error();
  std::string temporary;
  std::optional<PendingTemporary> pending;
  Result<int> fd = createTemporary(path, temporary, pending);
  if (!fd) return fd.error();
  Status filled = fillTemporary(*fd, path, content, *mode);
  if (filled && ::rename(temporary.c_str(), path.c_str()) != 0) {
    filled = failure("rename", path, errno);
  }
  if (!filled) ::unlink(temporary.c_str());
  return filled;
}

}  // namespace imgb64::platform
