/*
 * Keeps a list of temporary files that the console handler deletes before the process ends.
 * Creating, forgetting and removing share one lock, since the handler runs on its own thread.
 */
#include "platform/win32/interrupt.h"

#include <algorithm>

namespace imgb64::platform {
namespace {

BOOL WINAPI onConsoleControl(DWORD) { return removeTemporariesAndPassOn(processTemporaries()); }

}  // namespace

HANDLE TemporaryRegistry::create(const std::wstring& path, const std::function<HANDLE()>& create) {
  const std::lock_guard<std::mutex> held(lock_);
  if (ending_) {
    SetLastError(ERROR_OPERATION_ABORTED);
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE file = create();
  if (file != INVALID_HANDLE_VALUE) {
    // Registering the path may allocate and change the last error, so the value that the creation
    // left is put back for the caller.
    const DWORD error = GetLastError();
    paths_.push_back(path);
    SetLastError(error);
  }
  return file;
}

void TemporaryRegistry::release(const std::wstring& path) {
  const std::lock_guard<std::mutex> held(lock_);
  const auto found = std::find(paths_.begin(), paths_.end(), path);
  if (found == paths_.end()) return;
  *found = std::move(paths_.back());
  paths_.pop_back();
}

void TemporaryRegistry::removeAll() {
  const std::lock_guard<std::mutex> held(lock_);
  // Set under the lock and never cleared, so a creation that was waiting for the lock is refused.
  ending_ = true;
  for (const std::wstring& path : paths_) DeleteFileW(path.c_str());
}

std::unique_lock<std::mutex> TemporaryRegistry::holdRemoval() {
  // The mutex is not recursive: a holder that called another function here would wait for itself.
  return std::unique_lock<std::mutex>(lock_);
}

TemporaryRegistry& processTemporaries() {
  // Never destroyed: the handler may still use it while the process ends.
  static TemporaryRegistry* const registry = new TemporaryRegistry;
  return *registry;
}

BOOL removeTemporariesAndPassOn(TemporaryRegistry& registry) {
  registry.removeAll();
  return FALSE;
}

void removeTemporariesOnInterrupt() {
  static std::once_flag once;
  std::call_once(once, [] { SetConsoleCtrlHandler(onConsoleControl, TRUE); });
}

}  // namespace imgb64::platform
