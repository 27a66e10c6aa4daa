// Work on a sequence of items by several threads whose results are taken in
// the order of the items: what a caller observes is the same as in a
// one-by-one run, while the costly part runs on every core.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace imgb64::app {

// Calls produce(i) for i in [0, count) on up to `workers` threads and
// consume(i, result) on the calling thread in increasing i. At most `window`
// items are produced but not yet consumed, which bounds the memory in flight.
// With one worker everything runs on the calling thread, one item at a time.
template <typename T>
void runOrdered(size_t count, size_t workers, size_t window,
                const std::function<T(size_t)>& produce,
                const std::function<void(size_t, T&&)>& consume) {
  if (workers <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i) consume(i, produce(i));
    return;
  }
  if (window < workers) window = workers;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<T>> done(count);
  size_t nextToProduce = 0;
  size_t nextToConsume = 0;

  auto work = [&] {
    for (;;) {
      size_t index;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return nextToProduce >= count || nextToProduce < nextToConsume + window; });
        if (nextToProduce >= count) return;
        index = nextToProduce++;
      }
      T result = produce(index);
      {
        std::lock_guard lock(mutex);
        done[index].emplace(std::move(result));
      }
      changed.notify_all();
    }
  };

  std::vector<std::jthread> threads;
  threads.reserve(workers);
  for (size_t t = 0; t < workers; ++t) threads.emplace_back(work);
  for (; nextToConsume < count;) {
    std::optional<T> result;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return done[nextToConsume].has_value(); });
      result = std::move(done[nextToConsume]);
      done[nextToConsume].reset();
    }
    consume(nextToConsume, std::move(*result));
    {
      std::lock_guard lock(mutex);
      ++nextToConsume;
    }
    changed.notify_all();
  }
}

}  // namespace imgb64::app
