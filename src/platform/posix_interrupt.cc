#include "platform/posix_interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace imgb64::platform {
namespace {

// The run writes from one thread, so one slot is in use at a time; the others
// leave room for writes from other threads.
constexpr int kSlots = 16;
constexpr size_t kPathBytes = PATH_MAX;

// A slot goes kFree -> kFilling -> kArmed -> kFree as its owner registers and
// clears a path; a handler takes an armed slot to kClaimed for good.
enum SlotState : int { kFree, kFilling, kArmed, kClaimed };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathBytes];
};
static_assert(std::atomic<int>::is_always_lock_free);

Slot slots[kSlots];
std::atomic<bool> ending{false};

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Calls only async-signal-safe functions. The raised signal stays blocked
// until the handler returns and then ends the process with its default action.
void removeAndReraise(int number) {
  ending.store(true);
  for (Slot& slot : slots) {
    int armed = kArmed;
    if (slot.state.compare_exchange_strong(armed, kClaimed)) ::unlink(slot.path);
  }
  ::signal(number, SIG_DFL);
  ::raise(number);
}

void installHandlers() {
  struct sigaction action {};
  action.sa_handler = removeAndReraise;
  sigemptyset(&action.sa_mask);
  for (const int number : kInterrupts) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (const int number : kInterrupts) {
    struct sigaction previous {};
    if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
  }
}

int registerPath(const std::string& path) {
  if (path.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kArmed);
    return i;
  }
  return -1;
}

}  // namespace

void removeTemporariesOnInterrupt() {
  static std::once_flag once;
  std::call_once(once, installHandlers);
}

PendingTemporary::PendingTemporary(const std::string& path) : slot_(registerPath(path)) {
  // Read after the slot is armed: a handler that has not set the flag yet will
  // still find the slot.
  mayCreate_ = !ending.load();
}

PendingTemporary::~PendingTemporary() {
  if (slot_ < 0) return;
  // A claimed slot stays with the handler that is ending the process.
  int armed = kArmed;
  slots[slot_].state.compare_exchange_strong(armed, kFree);
}

}  // namespace imgb64::platform
