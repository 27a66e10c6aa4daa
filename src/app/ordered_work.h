// Work on a sequence of items by several threads whose results are taken in
// the order of the items: what a caller observes is the same as in a
// one-by-one run, while the costly part runs on every core.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/system.h"

namespace imgb64::app {

// Among the items of [first, end) not yet started, the one of highest cost, the
// lowest index among equals. `first` is not yet started.
inline size_t costliestUnstarted(size_t first, size_t end, const std::vector<bool>& started,
                                 const std::vector<uint64_t>& costs) {
  size_t best = first;
  for (size_t i = first + 1; i < end; ++i) {
    if (!started[i] && costs[i] > costs[best]) best = i;
  }
  return best;
}

// Calls produce(i) for i in [0, count) on up to `workers` threads and
// consume(i, result) on the calling thread in increasing i. At most `window`
// items are produced but not yet consumed, which bounds the memory in flight.
// `costs` is empty or holds one cost per item: a free worker then takes, among
// the items that fit in the window, the costliest not yet started, so that the
// longest items do not start last and hold up the end of the run; without
// costs items are taken in order. There are never more workers than the window
// holds items. One worker is one thread beside the calling one, so that it goes
// on producing while the caller waits in consume (for a disk, say); a single
// item, or a window below 2, runs on the calling thread, one item at a time.
// `announce`, where given, is called on the calling thread for each item as it
// becomes the next to be consumed, before the caller waits for it: for the
// first item at once, for each other one right after the previous consume.
// How many workers a run starts with, and how long the caller waits for an
// item before it starts the others.
inline constexpr size_t kFirstWorkers = 2;
inline constexpr std::chrono::microseconds kPatience{1000};

template <typename T>
void runOrdered(size_t count, size_t workers, size_t window,
                const std::function<T(size_t)>& produce,
                const std::function<void(size_t, T&&)>& consume,
                const std::vector<uint64_t>& costs = {},
                const std::function<void(size_t)>& announce = {}) {
  const auto next = [&](size_t i) {
    if (announce) announce(i);
  };
  const auto oneByOne = [&] {
    for (size_t i = 0; i < count; ++i) {
      next(i);
      consume(i, produce(i));
    }
  };
  if (count <= 1 || window <= 1) return oneByOne();
  workers = std::clamp<size_t>(workers, 1, window);
  std::mutex mutex;
  // Each side is woken only when it can go on: the caller when the item it
  // waits for is done, one waiting worker when the window moves.
  std::condition_variable nextDone;
  std::condition_variable roomMade;
  size_t waitingForRoom = 0;
  std::vector<std::optional<T>> done(count);
  std::vector<bool> started(count);
  size_t firstUnstarted = 0;  // every item below it has been started
  size_t nextToConsume = 0;

  // Marks the item a free worker takes as started; called with the mutex held.
  const auto takeNext = [&] {
    const size_t end = std::min(count, nextToConsume + window);
    const size_t index =
        costs.empty() ? firstUnstarted : costliestUnstarted(firstUnstarted, end, started, costs);
    started[index] = true;
    while (firstUnstarted < count && started[firstUnstarted]) ++firstUnstarted;
    return index;
  };

  auto work = [&] {
    platform::blockInterruptsInWorker();
    for (;;) {
      size_t index;
      {
        std::unique_lock lock(mutex);
        ++waitingForRoom;
        roomMade.wait(lock, [&] {
          return firstUnstarted >= count || firstUnstarted < nextToConsume + window;
        });
        --waitingForRoom;
        if (firstUnstarted >= count) return;
        index = takeNext();
      }
      T result = produce(index);
      bool awaited;
      {
        std::lock_guard lock(mutex);
        done[index].emplace(std::move(result));
        awaited = index == nextToConsume;
      }
      if (awaited) nextDone.notify_one();
    }
  };

  std::vector<std::jthread> threads;
  threads.reserve(workers);
  // Starts workers up to `wanted`. Where the system gives fewer threads (an
  // address-space limit, say), the ones it gave do the work.
  const auto startWorkers = [&](size_t wanted) {
    try {
      while (threads.size() < wanted) threads.emplace_back(work);
    } catch (const std::system_error&) {
      workers = threads.size();
    }
  };
  // Cheap items keep the caller busy consuming: more workers would only wait
  // for room. The rest start once the caller has had to wait for an item.
  startWorkers(std::min<size_t>(workers, kFirstWorkers));
  if (threads.empty()) return oneByOne();
  for (; nextToConsume < count;) {
    next(nextToConsume);
    std::optional<T> result;
    {
      std::unique_lock lock(mutex);
      const auto ready = [&] { return done[nextToConsume].has_value(); };
      if (threads.size() < workers && !nextDone.wait_for(lock, kPatience, ready)) {
        lock.unlock();
        startWorkers(workers);
        lock.lock();
      }
      nextDone.wait(lock, ready);
      result = std::move(done[nextToConsume]);
      done[nextToConsume].reset();
    }
    consume(nextToConsume, std::move(*result));
    bool someoneWaits;
    {
      std::lock_guard lock(mutex);
      ++nextToConsume;
      someoneWaits = waitingForRoom > 0 && firstUnstarted < count;
    }
    if (someoneWaits) roomMade.notify_one();
  }
  // Every item has been started: the workers still waiting end.
  roomMade.notify_all();
}

}  // namespace imgb64::app
