#include "platform/posix_flush_queue.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/system.h"

namespace imgb64::platform {

int flushData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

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
void FlushQueue::startThreads() {
  started_ = true;
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return;
  ::pthread_attr_setstacksize(&attributes, std::max<size_t>(kStackBytes, PTHREAD_STACK_MIN));
  const auto run = [](void* queue) -> void* {
    static_cast<FlushQueue*>(queue)->work();
    return nullptr;
  };
  threads_.reserve(threadCount_);
  for (size_t i = 0; i < threadCount_; ++i) {
    pthread_t thread;
    if (::pthread_create(&thread, &attributes, run, this) != 0) break;
    threads_.push_back(thread);
  }
  ::pthread_attr_destroy(&attributes);
}

std::future<int> FlushQueue::flush(int fd) {
  std::promise<int> promise;
  std::future<int> result = promise.get_future();
  {
    std::lock_guard lock(mutex_);
    if (!started_) startThreads();
    if (!threads_.empty()) {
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
    queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    std::pair<int, std::promise<int>> next = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    next.second.set_value(flushData(next.first));
  }
}

}  // namespace imgb64::platform
