// The console and the file system, behind one interface so that the run can be
// driven by a fake in tests and by the POSIX or Win32 implementation in the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace imgb64::platform {

// One entry of a folder listing: a bare name (UTF-8), whether it is a real
// folder, and whether it is a symbolic link or a junction, which is never a
// folder.
struct DirEntry {
  std::string name;
  bool isFolder = false;
  bool isLink = false;

  bool operator==(const DirEntry&) const = default;
};

// What a probe of a path found: only a path that is missing counts as such;
// every other failure is left for the listing to report.
enum class PathProbe { kPresent, kMissing, kUnknown };

// Counts `bytes` more of memory that a read is about to hold, before it
// allocates them; may block until they can be had.
using MemoryTake = std::function<void(size_t bytes)>;

class InputBytes;

// An input image opened read-only. The file stays open until the object is
// destroyed, which closes it (a failure to close is ignored).
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads the whole content (see whole_read.h), telling `take` (when set) of
  // every buffer before it is allocated. A failure reads "read PATH: description".
  virtual Result<std::vector<uint8_t>> readAll(const MemoryTake& take) = 0;
  // The content to be read as it is decoded (see input_bytes.h): a regular
  // file of a size other than 0 in place, through this object, which must
  // outlive it; anything else read whole, as readAll does. `take` is told of
  // what it holds before it is allocated. A failure reads "read PATH:
  // description".
  virtual Result<std::unique_ptr<InputBytes>> openBytes(const MemoryTake& take) = 0;
};

// The size of a file and its first bytes.
struct FileHead {
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
};

// The new content of a file, written whole to a temporary file in the target's
// folder and flushed to the disk, but not yet in the target's place. Destroying
// it without a commit removes the temporary file.
class StagedFile {
 public:
  virtual ~StagedFile() = default;

  // Puts the content in the target's place, once. The target is checked as it
  // is at the commit: one that may not be replaced is refused at "open" and left
  // as it was, whatever befell the staging; only then is a failure of the
  // staging reported. A failure reads "OP PATH: description" with OP "open",
  // "write", "close" or "rename". A failure leaves the target as it was, but
  // for one case on Windows: a target that another program holds open while
  // letting others write is written over in place, as a last resort, and a
  // "write" failure midway leaves it partly written (win32/files/put_in_place.h).
  virtual Status commit() = 0;
};

class System {
 public:
  virtual ~System() = default;

  // Console: each call is one write of UTF-8 bytes; failures are ignored.
  virtual void writeOut(std::string_view text) = 0;
  virtual void writeErr(std::string_view text) = 0;

  virtual PathProbe probe(const std::string& path) = 0;

  // Every entry except "." and "..", sorted byte-wise by name. A failure reads
  // "OP PATH: description" with OP "open" or "readdir".
  virtual Result<std::vector<DirEntry>> listFolder(const std::string& path) = 0;

  // A failure reads "open PATH: description".
  virtual Result<std::unique_ptr<InputFile>> openInput(const std::string& path) = 0;

  // The size in bytes of the regular file at `path` and its first `maxBytes`
  // bytes (all of them when it is shorter); empty when it cannot be read or the
  // path is no regular file. Only a hint by which work is ordered: nothing is
  // reported.
  virtual FileHead headHint(const std::string& path, size_t maxBytes) = 0;

  // Stages the replacement of the file at `path` with `content` (see
  // StagedFile). May be called from several threads at once; a failure is kept
  // for the commit to report.
  virtual std::unique_ptr<StagedFile> stageFile(const std::string& path,
                                                std::string_view content) = 0;

  // Makes the renames done so far into the folder at `path` survive a crash of
  // the system. A failure is ignored: every file there is already whole, in its
  // old or its new content, and the run has nothing to report it with.
  virtual void syncFolder(const std::string& path) = 0;

  // Replaces the file at `path` with `content` as a whole: stages it and commits
  // at once, so that on failure the target keeps its previous content.
  Status writeFileAtomic(const std::string& path, std::string_view content) {
    return stageFile(path, content)->commit();
  }
};

// How many processors this process may run on (at least 1).
size_t processorCount();

// How many more files this process may open at once, as far as its limits
// tell (SIZE_MAX where there is no such limit).
size_t spareDescriptors();

// Called first by every worker thread: keeps the signals that end the process
// from being handled there, so that a signal sent to the process is handled on
// the thread that commits the writes. Nothing where there are no such signals.
void blockInterruptsInWorker();

// The implementation for the platform the tool was built for.
std::unique_ptr<System> makeNativeSystem();

}  // namespace imgb64::platform
