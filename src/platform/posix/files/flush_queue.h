// Flushing files to the disk on threads of their own: many flushes are then
// under way at once, which lets the file system commit them together, while
// the threads that wrote the files go on with their work.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

namespace imgb64::platform {

class FlushQueue {
 public:
  // At most `threads` threads, started as the flushes need them, each with a
  // small stack of its own; where no thread can be had, a flush runs in the
  // caller. Flushes run in the caller too as long as every one has taken less
  // than `quick` (memory, say, or a disk that keeps no promise), where handing
  // them to another thread would cost more than they do.
  explicit FlushQueue(size_t threads,
                      std::chrono::microseconds quick = std::chrono::microseconds{100})
      : threadCount_(threads), quick_(quick) {}
  // Waits for the flushes already asked for.
  ~FlushQueue();
  FlushQueue(const FlushQueue&) = delete;
  FlushQueue& operator=(const FlushQueue&) = delete;

  // Flushes the data of the open file `fd` (fdatasync); the result is 0 or the
  // errno of the failure. The file must stay open until the result is taken.
  std::future<int> flush(int fd);

 private:
  bool startThread();
  void work();

  const size_t threadCount_;
  const std::chrono::microseconds quick_;
  std::atomic<bool> queueing_ = false;  // once a flush took longer than quick_
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::pair<int, std::promise<int>>> waiting_;
  std::vector<pthread_t> threads_;
  size_t idle_ = 0;  // threads waiting for a flush to do
  bool stopping_ = false;
};

// fdatasync, again when a signal interrupted it: 0 or the errno of the failure.
int flushData(int fd);

// fsync (of a folder, say), likewise.
int flushFile(int fd);

}  // namespace imgb64::platform
