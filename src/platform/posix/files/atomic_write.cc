#include "platform/posix/files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <future>
#include <optional>
#include <random>

#include "platform/os_error.h"
#include "platform/posix/files/access_list.h"
#include "platform/posix/files/flush_queue.h"
#include "platform/posix/interrupt.h"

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

// Random bits drawn once per process, which tell the temporary names of two
// runs apart also where process IDs repeat (under Node.js getpid() is always
// 42).
const std::string& runToken() {
  static const std::string token = [] {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(std::random_device()()));
    return std::string(digits);
  }();
  return token;
}

// A short hidden name, so that it stays within the name length limit whatever
// the target's name, and is never taken for an image.
std::string temporaryName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  return folder + ".imgb64-" + std::to_string(::getpid()) + "-" + runToken() + "-" +
         std::to_string(counter.fetch_add(1)) + ".tmp";
}

// What the replacement of an existing file keeps of it.
struct Kept {
  mode_t mode;
  uid_t owner;
  gid_t group;
  AccessList accessList;
};

// What an existing target allows: refuses folders and files that may not be
// written, and tells what a replaced regular file keeps (nothing for a new
// file or one that is not regular). A file whose access control list cannot be
// read is refused too: its replacement would widen or narrow its rights.
Result<std::optional<Kept>> inspectTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<Kept>();
    return failure("open", path, errno);
  }
  if (S_ISDIR(st.st_mode)) return failure("open", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return std::optional<Kept>();
  // The owner's write bit binds everyone, root included; the access check is
  // the user's own right, since the rename itself needs only the folder's.
  if ((st.st_mode & S_IWUSR) == 0) return failure("open", path, EACCES);
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return failure("open", path, errno);
  }
  Kept kept{static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid, {}};
  if (const int err = readAccessList(path, kept.accessList); err != 0) {
    return failure("open", path, err);
  }
  return std::optional<Kept>(std::move(kept));
}

// Gives the new file the owner and group of the file it replaces, as far as
// this process may: all of it as root, the group alone as a member of it.
void keepOwnership(int fd, const Kept& kept) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_uid == kept.owner && st.st_gid == kept.group)) return;
  if (::fchown(fd, kept.owner, kept.group) == 0) return;
  if (st.st_gid != kept.group) (void)::fchown(fd, static_cast<uid_t>(-1), kept.group);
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

// The temporary file of one replacement, open and flushed until the commit.
class PosixStagedFile : public StagedFile {
 public:
  PosixStagedFile(std::string path, FlushQueue* flushes)
      : path_(std::move(path)), flushes_(flushes) {}
  ~PosixStagedFile() override { discard(); }
  PosixStagedFile(const PosixStagedFile&) = delete;
  PosixStagedFile& operator=(const PosixStagedFile&) = delete;

  void stage(std::string_view content) {
    if (Status created = createTemporary(); !created) {
      staged_ = created;
      return;
    }
    if (const int err = writeAll(fd_, content); err != 0) {
      staged_ = failure("write", path_, err);
      discard();
    } else if (flushes_ != nullptr) {
      flushed_ = flushes_->flush(fd_);
    } else {
      takeFlush(flushData(fd_));
    }
  }

  Status commit() override {
    if (flushed_.valid()) takeFlush(flushed_.get());
    Result<std::optional<Kept>> kept = inspectTarget(path_);
    if (!kept) {
      discard();
      return kept.error();
    }
    if (!staged_) return staged_;
    Status done = finish(*kept);
    if (!done) discard();
    pending_.reset();
    return done;
  }

 private:
  // Creates the temporary file, registered for removal if the process is
  // interrupted before it is renamed or removed.
  Status createTemporary() {
    const std::string folder = folderOf(path_);
    for (;;) {
      pending_.emplace(temporaryName(folder));
      fd_ = pending_->create([this] {
        return ::open(pending_->path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      kNewFileMode);
      });
      if (fd_ >= 0) return Status::success();
      const int err = errno;
      pending_.reset();
      if (err != EEXIST) return failure("open", path_, err);
    }
  }

  // Gives the file what it keeps of the target, closes it and renames it.
  Status finish(const std::optional<Kept>& kept) {
    if (kept) {
      keepOwnership(fd_, *kept);
      if (const int err = giveAccessList(fd_, kept->accessList); err != 0) {
        return failure("open", path_, err);
      }
      // The mode last: a change of owner may clear the set-ID bits, and a list
      // sets the group bits to its mask. The old mode's group bits were that
      // mask, so the mode leaves the list as it is.
      if (::fchmod(fd_, kept->mode) != 0) return failure("open", path_, errno);
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return failure("close", path_, errno);
    if (::rename(pending_->path().c_str(), path_.c_str()) != 0) {
      return failure("rename", path_, errno);
    }
    return Status::success();
  }

  void takeFlush(int err) {
    if (err == 0) return;
    staged_ = failure("write", path_, err);
    discard();
  }

  // Closes and removes the temporary file, if there is one, once a flush
  // under way has ended.
  void discard() {
    if (flushed_.valid()) flushed_.wait();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pending_) ::unlink(pending_->path().c_str());
    pending_.reset();
  }

  std::string path_;
  FlushQueue* flushes_;
  std::future<int> flushed_;
  std::optional<PendingTemporary> pending_;
  int fd_ = -1;
  Status staged_;
};

}  // namespace

std::unique_ptr<StagedFile> stageReplacement(const std::string& path, std::string_view content,
                                             FlushQueue* flushes) {
  auto staged = std::make_unique<PosixStagedFile>(path, flushes);
  staged->stage(content);
  return staged;
}

Status replaceFile(const std::string& path, std::string_view content) {
  return stageReplacement(path, content)->commit();
}

void flushFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)flushFile(fd);
  ::close(fd);
}

}  // namespace imgb64::platform
