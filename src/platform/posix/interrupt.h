// Removal of the temporary files of writes in progress when a signal ends the
// process, so that an interrupted run leaves only whole output files behind.
// The paths of the writes in progress are kept in a fixed table that the signal
// handler reads without locks or allocation.
#pragma once

#include <signal.h>

#include <functional>
#include <memory>
#include <string>

namespace imgb64::platform {

// Installs the handlers, once per process, for every signal whose default
// action ends the process and that still has that action: a signal ignored at
// start, or handled by someone else (a sanitizer's runtime), is left alone.
// Each handler removes the registered temporary files, then ends the process
// by the same signal with its default action, so that the exit status is the
// usual one for that signal.
void removeTemporariesOnInterrupt();

// The handled signals that may come from outside at any moment: the ones a
// worker thread blocks (faults such as SIGSEGV come to the thread that meets
// them and stay open there). Empty before the handlers are installed.
sigset_t asynchronousInterrupts();

// Registers the path of a temporary file from before the file is created until
// the object is destroyed, which must come after the file has been renamed or
// removed. Without installed handlers it only records the path. May live on
// several threads in turn.
class PendingTemporary {
 public:
  explicit PendingTemporary(std::string path);
  ~PendingTemporary();
  PendingTemporary(const PendingTemporary&) = delete;
  PendingTemporary& operator=(const PendingTemporary&) = delete;

  const std::string& path() const { return path_; }

  // Calls `create`, which makes the file and returns its descriptor (or -1 with
  // errno set), unless a handler has begun ending the process: then it returns
  // -1 with errno EINTR, since the handler may already have passed this entry.
  // A handler that comes while `create` runs on another thread waits for it to
  // return, then removes the file. When every entry of the table is taken, the
  // file is created unregistered.
  int create(const std::function<int()>& create);

 private:
  std::string path_;
  // The handler's copy of the path; kept alive for good once a handler has
  // taken it.
  std::unique_ptr<char[]> registered_;
  int slot_ = -1;
};

}  // namespace imgb64::platform
