#include "platform/posix/interrupt.h"

#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace imgb64::platform {
namespace {

// More than the writes that a run keeps staged at once on any machine: a slot
// per result that the workers may hold, and one for the write in progress.
constexpr int kSlots = 4096;

// A slot goes kFree -> kFilling -> kArmed as its owner registers a path, kArmed ->
// kCreating -> kArmed around the creation of the file, and back to kFree when
// the owner is done; a handler takes an armed slot to kClaimed for good.
enum SlotState : int { kFree, kFilling, kArmed, kCreating, kClaimed };

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<const char*> path{nullptr};
  // The thread creating the file while the state is kCreating.
  std::atomic<pid_t> creator{0};
};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

Slot slots[kSlots];
std::atomic<bool> ending{false};
// The signals given to the handler, once `installed` is set.
sigset_t handled;
std::atomic<bool> installed{false};

// Faults that a thread raises itself by what it executes.
constexpr int kSynchronous[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
constexpr int kAsynchronous[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,
                                 SIGALRM, SIGTERM,   SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                 SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

pid_t currentThread() { return ::gettid(); }

// Every signal whose default action ends the process: the named ones and the
// real-time signals that the C library leaves to programs.
std::vector<int> endingSignals() {
  std::vector<int> numbers(std::begin(kSynchronous), std::end(kSynchronous));
  numbers.insert(numbers.end(), std::begin(kAsynchronous), std::end(kAsynchronous));
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) numbers.push_back(number);
  return numbers;
}

#ifdef __EMSCRIPTEN__
// The file calls of the threads are carried out by Node's main thread, which
// removes the temporaries (below): while it waits for a creation, it carries
// out the calls that the creating thread waits for.
void waitForOtherThreads() {
  if (emscripten_is_main_runtime_thread()) emscripten_main_thread_process_queued_calls();
}
#else
void waitForOtherThreads() {}
#endif

// Waits while another thread creates the slot's file, then removes the file.
// A slot that this thread was creating when the signal came is removed at once:
// its creation, done or not, will never go on.
void claim(Slot& slot, pid_t self) {
  for (;;) {
    int state = slot.state.load();
    if (state == kCreating && slot.creator.load() != self) {
      waitForOtherThreads();
      continue;
    }
    if (state != kArmed && state != kCreating) return;
    if (slot.state.compare_exchange_weak(state, kClaimed)) break;
  }
  ::unlink(slot.path.load());
}

// Calls only async-signal-safe functions.
void removeRegistered() {
  ending.store(true);
  const pid_t self = currentThread();
  for (Slot& slot : slots) claim(slot, self);
}

// Whether the signal still has its default action: not ignored at start, nor
// handled by someone else (a sanitizer's runtime).
bool atDefault(int number) {
  struct sigaction previous {};
  if (::sigaction(number, nullptr, &previous) != 0) return false;
  return (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL;
}

#ifdef __EMSCRIPTEN__
bool synchronous(int number) {
  return std::find(std::begin(kSynchronous), std::end(kSynchronous), number) !=
         std::end(kSynchronous);
}

}  // namespace

// Under Node.js the signals come to Node's main thread, which runs no C
// handler: a listener of Node's own on each of them removes the temporaries
// through this function (called on that thread), stops listening and raises
// the signal again, which then ends the process by its default action. The
// signals are those that a native build handles (SIGPIPE and SIGXFSZ are
// ignored as there) but SIGUSR1, which starts Node's inspector instead, and the
// real-time ones, which Node does not name. Node resets the signals that its
// parent ignored to their default action before any of this runs, so here,
// unlike in a native build, such a signal still ends the run (its temporaries
// removed).
extern "C" EMSCRIPTEN_KEEPALIVE void imgb64RemoveTemporaries() { removeRegistered(); }

namespace {

void installHandlers() {
  MAIN_THREAD_EM_ASM({ Module["imgb64Signals"] = new Map(); });
  for (const int number : endingSignals()) {
    if (synchronous(number) || !atDefault(number)) continue;
    MAIN_THREAD_EM_ASM(
        {
          const signals = Module["imgb64Signals"];
          const name = Object.keys(require("os").constants.signals)
                           .find((name) => require("os").constants.signals[name] === $0);
          if (name === undefined || name === "SIGUSR1") return;
          const listener = () => {
            _imgb64RemoveTemporaries();
            signals.forEach((listening, other) => process.removeListener(other, listening));
            process.kill(process.pid, name);
          };
          process.on(name, listener);
          signals.set(name, listener);
        },
        number);
  }
  installed.store(true);
}

#else
// The raised signal stays blocked until the handler returns and then ends the
// process with its default action.
void removeAndReraise(int number) {
  removeRegistered();
  ::signal(number, SIG_DFL);
  ::raise(number);
}

void installHandlers() {
  const std::vector<int> numbers = endingSignals();
  struct sigaction action {};
  action.sa_handler = removeAndReraise;
  sigemptyset(&action.sa_mask);
  for (const int number : numbers) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  sigemptyset(&handled);
  for (const int number : numbers) {
    if (atDefault(number) && ::sigaction(number, &action, nullptr) == 0) sigaddset(&handled, number);
  }
  installed.store(true);
}
#endif

int registerPath(const char* path) {
  for (int i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    slots[i].path.store(path);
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

sigset_t asynchronousInterrupts() {
  sigset_t set;
  sigemptyset(&set);
  if (!installed.load()) return set;
  set = handled;
  for (const int number : kSynchronous) sigdelset(&set, number);
  return set;
}

PendingTemporary::PendingTemporary(std::string path) : path_(std::move(path)) {
  registered_ = std::make_unique<char[]>(path_.size() + 1);
  std::memcpy(registered_.get(), path_.c_str(), path_.size() + 1);
  slot_ = registerPath(registered_.get());
}

int PendingTemporary::create(const std::function<int()>& create) {
  if (slot_ < 0) return ending.load() ? (errno = EINTR, -1) : create();
  Slot& slot = slots[slot_];
  slot.creator.store(currentThread());
  int armed = kArmed;
  // Read after the slot is marked: a handler that has not set the flag yet
  // will find the slot and wait for the creation to end.
  if (!slot.state.compare_exchange_strong(armed, kCreating) || ending.load()) {
    int creating = kCreating;
    slot.state.compare_exchange_strong(creating, kArmed);
    errno = EINTR;
    return -1;
  }
  const int fd = create();
  const int err = errno;
  int creating = kCreating;
  slot.state.compare_exchange_strong(creating, kArmed);
  errno = err;
  return fd;
}

PendingTemporary::~PendingTemporary() {
  if (slot_ < 0) return;
  int armed = kArmed;
  // A claimed slot, and the path it points to, stay with the handler that is
  // ending the process.
  if (!slots[slot_].state.compare_exchange_strong(armed, kFree)) (void)registered_.release();
}

}  // namespace imgb64::platform
