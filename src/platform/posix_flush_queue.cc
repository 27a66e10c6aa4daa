#include "platform/posix_flush_queue.h"

#include <unistd.h>

#include <cerrno>

#include "platform/system.h"

namespace imgb64::platform {

int flushData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

FlushQueue::~FlushQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::future<int> FlushQueue::flush(int fd) {
  std::promise<int> promise;
  std::future<int> result = promise.get_future();
  {
    std::lock_guard lock(mutex_);
    if (threads_.empty()) {
      threads_.reserve(threadCount_);
      for (size_t i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { work(); });
    }
    waiting_.emplace_back(fd, std::move(promise));
  }
  queued_.notify_one();
  return result;
}

void FlushQueue::work() {
  blockInterruptsInWorker();
  for (;;) {
    std::pair<int, std::promise<int>> next;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    next.second.set_value(flushData(next.first));
  }
}

}  // namespace imgb64::platform
