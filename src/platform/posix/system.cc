// The POSIX implementation of the console and the file system.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/address_space.h"
#include "platform/input_bytes.h"
#include "platform/os_error.h"
#include "platform/posix/files/atomic_write.h"
#include "platform/posix/files/flush_queue.h"
#include "platform/posix/interrupt.h"
#include "platform/system.h"
#include "platform/whole_read.h"

namespace imgb64::platform {
namespace {

constexpr size_t kFlushThreads = 64;
constexpr rlim_t kDescriptorsCounted = 4096;

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

#ifdef __EMSCRIPTEN__
// Whether a name in the folder at `path` is not UTF-8, asked of Node on its main
// thread; false when the folder cannot be listed, which opendir then tells.
bool hasNameNodeCannotSpell(const std::string& path) {
  return MAIN_THREAD_EM_ASM_INT(
             {
               try {
                 return require("fs")
                     .readdirSync(UTF8ToString($0), {encoding : "buffer"})
                     .some((name) => !Buffer.from(name.toString()).equals(name));
               } catch (e) {
                 return false;
               }
             },
             path.c_str()) != 0;
}
#endif

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  Result<std::vector<uint8_t>> readAll(const MemoryTake& take) override {
    const auto readSome = [this](uint8_t* buffer, size_t capacity) -> Result<size_t> {
      for (;;) {
        const ssize_t n = ::read(fd_, buffer, capacity);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return readError(errno);
      }
    };
    if (const std::optional<uint64_t> size = regularSize()) {
      return readRegularFile(*size, readSome, take, failures());
    }
    return readStream(kMaxInputBytes, readSome, take, failures());
  }

  Result<std::unique_ptr<InputBytes>> openBytes(const MemoryTake& take) override {
    const std::optional<uint64_t> size = regularSize();
    if (!size || *size == 0) return holdWhole(readAll(take));
    const auto readAt = [this](uint64_t offset, std::span<uint8_t> into) -> Result<size_t> {
      for (;;) {
        const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return readError(errno);
      }
    };
    return readInPlace(*size, readAt, take, failures());
  }

 private:
  Error readError(int err) const { return fileError("read", path_, describeErrno(err)); }

  ReadFailures failures() const {
    return {
        .tooLarge = [this] { return readError(EFBIG); },
        .grew = [this] { return fileError("read", path_, std::string(kGrewWhileRead)); },
        .noMemory = [this] { return readError(ENOMEM); },
    };
  }

  // The size of a regular file; none for anything else.
  std::optional<uint64_t> regularSize() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
  }

  int fd_;
  std::string path_;
};

class PosixSystem : public System {
 public:
  void writeOut(std::string_view text) override { writeAll(STDOUT_FILENO, text); }
  void writeErr(std::string_view text) override { writeAll(STDERR_FILENO, text); }

  PathProbe probe(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return PathProbe::kPresent;
    return errno == ENOENT ? PathProbe::kMissing : PathProbe::kUnknown;
  }

  Result<std::vector<DirEntry>> listFolder(const std::string& path) override {
#ifdef __EMSCRIPTEN__
    // Node.js takes file names for UTF-8 text: a name that is not would end
    // the listing early without a word, so the folder is refused instead.
    if (hasNameNodeCannotSpell(path)) return fileError("readdir", path, describeErrno(EILSEQ));
#endif
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      const int err = errno;
      // A file where a folder was expected fails when its entries are read.
      return fileError(err == ENOTDIR ? "readdir" : "open", path, describeErrno(err));
    }
    Result<std::vector<DirEntry>> entries = readEntries(dir, path);
    ::closedir(dir);
    if (entries) std::sort(entries->begin(), entries->end(), byName);
    return entries;
  }

  Result<std::unique_ptr<InputFile>> openInput(const std::string& path) override {
    // O_NONBLOCK keeps a FIFO standing at the path from blocking the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fileError("open", path, describeErrno(errno));
    return std::unique_ptr<InputFile>(std::make_unique<PosixInputFile>(fd, path));
  }

  FileHead headHint(const std::string& path, size_t maxBytes) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    FileHead head = readHead(fd, maxBytes);
    ::close(fd);
    return head;
  }

  std::unique_ptr<StagedFile> stageFile(const std::string& path,
                                        std::string_view content) override {
    return stageReplacement(path, content, &flushes_);
  }

  void syncFolder(const std::string& path) override { flushFolder(path); }

 private:
  static FileHead readHead(int fd, size_t maxBytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    FileHead head{static_cast<uint64_t>(st.st_size),
                  std::vector<uint8_t>(std::min<uint64_t>(maxBytes, st.st_size))};
    size_t used = 0;
    while (used < head.bytes.size()) {
      const ssize_t n = ::read(fd, head.bytes.data() + used, head.bytes.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {};
      if (n == 0) break;
      used += static_cast<size_t>(n);
    }
    head.bytes.resize(used);
    return head;
  }

  static bool byName(const DirEntry& a, const DirEntry& b) { return a.name < b.name; }

  // Enough flushes under way at once for the file system to commit many of
  // them together; these threads only wait for the disk.
  FlushQueue flushes_{kFlushThreads};

  // The entry's kind as the listing gives it, asked of the file system only
  // where the listing does not tell; a link is never followed.
  static DirEntry entryOf(DIR* dir, const dirent* entry) {
    DirEntry listed{entry->d_name};
    if (entry->d_type != DT_UNKNOWN) {
      listed.isFolder = entry->d_type == DT_DIR;
      listed.isLink = entry->d_type == DT_LNK;
      return listed;
    }
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      listed.isFolder = S_ISDIR(st.st_mode);
      listed.isLink = S_ISLNK(st.st_mode);
    }
    return listed;
  }

  static Result<std::vector<DirEntry>> readEntries(DIR* dir, const std::string& path) {
    std::vector<DirEntry> entries;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) return fileError("readdir", path, describeErrno(errno));
        return entries;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back(entryOf(dir, entry));
    }
  }
};

// A console pipe whose reader has gone, or a file size limit, makes the write
// that meets it fail, to be ignored or reported like any failed write, instead
// of ending the process in the middle of the run.
void failWritesInsteadOfEnding() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

size_t processorCount() {
#ifdef __EMSCRIPTEN__
  // Node's count (its os.availableParallelism, from Node 18.14 on, else the
  // processors it lists), which honours limits such as taskset as the
  // affinity mask does: the C library has no such mask here.
  return static_cast<size_t>(std::max(1, MAIN_THREAD_EM_ASM_INT({
    const os = require("os");
    return os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  })));
#else
  // The affinity mask, unlike the count of installed processors, honours
  // limits such as taskset.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
#endif
}

size_t spareDescriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  // Counting the open ones up to a few thousand is enough: past that the
  // limit leaves room for any run.
  const int counted = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kDescriptorsCounted));
  size_t open = 0;
  for (int fd = 0; fd < counted; ++fd) open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
  return limit.rlim_cur > open ? static_cast<size_t>(limit.rlim_cur - open) : 0;
}

void blockInterruptsInWorker() {
  const sigset_t interrupts = asynchronousInterrupts();
  ::pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
}

std::unique_ptr<System> makeNativeSystem() {
  shareAllocatorArenasUnderLimit();
  failWritesInsteadOfEnding();
  removeTemporariesOnInterrupt();
  return std::make_unique<PosixSystem>();
}

}  // namespace imgb64::platform
