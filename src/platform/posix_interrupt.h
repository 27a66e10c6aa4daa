// Removal of the temporary files of writes in progress when SIGINT, SIGTERM or
// SIGHUP ends the process, so that an interrupted run leaves only whole output
// files behind. The paths of the writes in progress are kept in a fixed table
// that the signal handler reads without locks or allocation.
#pragma once

#include <string>

namespace imgb64::platform {

// Installs the handlers, once per process. Each removes the registered
// temporary files, then ends the process by the same signal with its default
// action, so that the exit status is the usual one for that signal. A signal
// that was ignored when the process started stays ignored.
void removeTemporariesOnInterrupt();

// Registers the path of a temporary file from before the file is created until
// the object is destroyed, which must come after the file has been renamed or
// removed. Without installed handlers it only records the path.
class PendingTemporary {
 public:
  explicit PendingTemporary(const std::string& path);
  ~PendingTemporary();
  PendingTemporary(const PendingTemporary&) = delete;
  PendingTemporary& operator=(const PendingTemporary&) = delete;

  // False once a handler has begun ending the process: the file must then not
  // be created, as the handler may already have passed its entry. A path that
  // does not fit the table is written unregistered.
  bool mayCreate() const { return mayCreate_; }

 private:
  int slot_ = -1;
  bool mayCreate_ = true;
};

}  // namespace imgb64::platform
