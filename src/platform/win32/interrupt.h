// Removal of the temporary files of writes in progress when a console control
// event ends the process (Ctrl+C, Ctrl+Break, the console closed, the user
// logging off, the system shutting down), so that an interrupted run leaves
// only whole output files behind. The system calls the handler on a thread of
// its own, so the registry of those files is guarded by a lock that the
// handler takes too.
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace imgb64::platform {

// The temporary files that exist, and whether more may still be created.
class TemporaryRegistry {
 public:
  // Calls `create`, which makes the file at `path` and returns its handle
  // (INVALID_HANDLE_VALUE with the last error set when it fails), and
  // registers the path if it succeeds, both as one step under the lock: no
  // file is created once removeAll has looked. After removeAll, returns
  // INVALID_HANDLE_VALUE with the last error ERROR_OPERATION_ABORTED and
  // creates nothing.
  HANDLE create(const std::wstring& path, const std::function<HANDLE()>& create);

  // Forgets `path`, once its file has been renamed or removed.
  void release(const std::wstring& path);

  // Refuses every later creation and removes every registered file. A file
  // that is still open goes when its last handle is closed, at the latest as
  // the process ends; for that it must be open with FILE_SHARE_DELETE.
  void removeAll();

  // Keeps removeAll waiting, and with it the end of the process by an event,
  // until the lock is dropped: for a step that an interruption must not cut
  // short, such as writing a target in place. The holder calls none of the
  // other functions meanwhile.
  std::unique_lock<std::mutex> holdRemoval();

 private:
  std::mutex lock_;
  bool ending_ = false;
  std::vector<std::wstring> paths_;
};

// The temporary files of this process: the ones that the handler removes.
TemporaryRegistry& processTemporaries();

// What the handler does for every event: empties `registry` (removeAll), then
// returns FALSE, so that the next handler, the system's default, ends the
// process as it ends any console program (on Windows with the exit status
// STATUS_CONTROL_C_EXIT).
BOOL removeTemporariesAndPassOn(TemporaryRegistry& registry);

// Installs the handler for processTemporaries(), once per process.
void removeTemporariesOnInterrupt();

}  // namespace imgb64::platform
