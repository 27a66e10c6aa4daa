#include "platform/posix/files/flush_queue.h"

#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/system.h"

namespace imgb64::platform {

#ifdef __EMSCRIPTEN__
// Emscripten's fdatasync and fsync return at once under Node.js, flushing
// nothing: the flush is Node's own, on the system's descriptor behind `fd`,
// made on Node's main thread, which holds the table of descriptors.
int nodeFlush(int fd, bool data) {
  return MAIN_THREAD_EM_ASM_INT(
      {
        try {
          const nodeFd = FS.getStream($0).nfd;
          if ($1) {
            require("fs").fdatasyncSync(nodeFd);
          } else {
            require("fs").fsyncSync(nodeFd);
          }
          return 0;
        } catch (e) {
          return ERRNO_CODES[e.code] || $2;
        }
      },
      fd, data, EIO);
}

int flushData(int fd) { return nodeFlush(fd, true); }
int flushFile(int fd) { return nodeFlush(fd, false); }
#else
int flushData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int flushFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}
#endif

namespace {

// A flushing thread only waits in fdatasync.
constexpr size_t kStackBytes = size_t{64} << 10;

}  // namespace

FlushQueue::~FlushQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
}

// Called with the mutex held.
bool FlushQueue::startThread() {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, std::max<size_t>(kStackBytes, PTHREAD_STACK_MIN));
  const auto run = [](void* queue) -> void* {
    static_cast<FlushQueue*>(queue)->work();
    return nullptr;
  };
  pthread_t thread;
  const bool started = ::pthread_create(&thread, &attributes, run, this) == 0;
  ::pthread_attr_destroy(&attributes);
  if (started) threads_.push_back(thread);
  return started;
}

std::future<int> FlushQueue::flush(int fd) {
  std::promise<int> promise;
  std::future<int> result = promise.get_future();
  if (!queueing_.load(std::memory_order_relaxed)) {
    const auto start = std::chrono::steady_clock::now();
    promise.set_value(flushData(fd));
    if (std::chrono::steady_clock::now() - start >= quick_) {
      queueing_.store(true, std::memory_order_relaxed);
    }
    return result;
  }
  {
    std::lock_guard lock(mutex_);
    // A new thread only when every one there is busy: quick flushes keep a
    // few threads, slow ones as many as they need.
    const bool wanted = idle_ <= waiting_.size() && threads_.size() < threadCount_;
    if ((wanted && startThread()) || !threads_.empty()) {
      waiting_.emplace_back(fd, std::move(promise));
      queued_.notify_one();
      return result;
    }
  }
  promise.set_value(flushData(fd));
  return result;
}

void FlushQueue::work() {
  blockInterruptsInWorker();
  // Nothing here allocates (a promise made empty would), so that these
  // threads never take a heap arena, and its address space, of their own.
  for (;;) {
    std::unique_lock lock(mutex_);
    ++idle_;
    queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    if (waiting_.empty()) return;
    std::pair<int, std::promise<int>> next = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    next.second.set_value(flushData(next.first));
  }
}

}  // namespace imgb64::platform
