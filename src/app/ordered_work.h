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
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/system.h"

namespace imgb64::app {

// What shapes a run beyond its items; every part may be left empty.
struct OrderedOptions {
  // One cost per item: a free worker takes, among the items that fit in the
  // window, the costliest it may start, so that the longest items do not start
  // last and hold up the end of the run. Without costs items are taken in
  // order.
  std::vector<uint64_t> costs = {};
  // One flag per item: a flagged item is produced only once every earlier
  // item has been consumed, as in a one-by-one run, since its production may
  // depend on what they left behind.
  std::vector<bool> afterEarlier = {};
  // Called on the calling thread for each item as it becomes the next to be
  // consumed, before the caller waits for it: for the first item at once, for
  // each other one right after the previous consume.
  std::function<void(size_t)> announce = {};
};

// The item a free worker may start among those of [first, end) (`first` not
// yet started): the costliest, the lowest index among equals, of those not
// started and not held back; `end` when there is none. An item held back by
// `afterEarlier` may start only as `nextToConsume`.
inline size_t nextToStart(size_t first, size_t end, size_t nextToConsume,
                          const std::vector<bool>& started, const OrderedOptions& options) {
  size_t best = end;
  for (size_t i = first; i < end; ++i) {
    if (started[i]) continue;
    if (!options.afterEarlier.empty() && options.afterEarlier[i] && i != nextToConsume) continue;
    if (best == end) {
      best = i;
      if (options.costs.empty()) break;
    } else if (options.costs[i] > options.costs[best]) {
      best = i;
    }
  }
  return best;
}

// How many workers a run starts with, and how long the caller waits for an
// item before it starts one more.
inline constexpr size_t kFirstWorkers = 2;
inline constexpr std::chrono::microseconds kPatience{1000};
// The window moves by a part of it before a waiting worker is woken.
inline constexpr size_t kRoomBatches = 8;

// Calls produce(i) for i in [0, count) on up to `workers` threads and
// consume(i, result) on the calling thread in increasing i. At most `window`
// items are produced but not yet consumed, which bounds the memory in flight;
// there are never more workers than the window holds items. Cheap items keep
// the caller busy consuming, and more workers would only wait for room and
// contend for the folder: a run starts kFirstWorkers and one more for every
// kPatience that the caller waits for an item, so that costly items have
// every worker within milliseconds and cheap ones keep to a few. One worker
// is one thread beside the calling one, so that it goes on producing while
// the caller waits in consume (for a disk, say); a single item, a window
// below 2 or no worker runs on the calling thread, one item at a time, and so
// does a run that can have no thread, or not the memory to keep track of its
// items. Neither produce nor consume may throw; the run itself throws
// nothing.
template <typename T>
void runOrdered(size_t count, size_t workers, size_t window,
                const std::function<T(size_t)>& produce,
                const std::function<void(size_t, T&&)>& consume,
                const OrderedOptions& options = {}) {
  const auto announce = [&](size_t i) {
    if (options.announce) options.announce(i);
  };
  const auto oneByOne = [&] {
    for (size_t i = 0; i < count; ++i) {
      announce(i);
      consume(i, produce(i));
    }
  };
  if (count <= 1 || window <= 1 || workers == 0) return oneByOne();
  workers = std::min(workers, window);
  std::vector<std::optional<T>> done;
  std::vector<bool> started;
  std::vector<std::jthread> threads;
  try {
    done.resize(count);
    started.resize(count);
    threads.reserve(workers);
  } catch (const std::bad_alloc&) {
    return oneByOne();
  }
  std::mutex mutex;
  // Each side is woken only when it can go on: the caller when the item it
  // waits for is done, one waiting worker when the window moves.
  std::condition_variable nextDone;
  std::condition_variable roomMade;
  size_t waitingForRoom = 0;
  size_t firstUnstarted = 0;  // every item below it has been started
  size_t nextToConsume = 0;

  // The item a free worker may take, or `count`; called with the mutex held.
  const auto startable = [&] {
    const size_t end = std::min(count, nextToConsume + window);
    const size_t index = nextToStart(firstUnstarted, end, nextToConsume, started, options);
    return index < end ? index : count;
  };

  auto work = [&] {
    platform::blockInterruptsInWorker();
    for (;;) {
      size_t index;
      {
        std::unique_lock lock(mutex);
        ++waitingForRoom;
        roomMade.wait(lock, [&] { return firstUnstarted >= count || startable() < count; });
        --waitingForRoom;
        if (firstUnstarted >= count) return;
        index = startable();
        started[index] = true;
        while (firstUnstarted < count && started[firstUnstarted]) ++firstUnstarted;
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

  // Starts workers up to `wanted`. Where the system gives fewer threads, or
  // not the memory to start one (an address-space limit, say), the ones it
  // gave do the work.
  const auto startWorkers = [&](size_t wanted) {
    try {
      while (threads.size() < wanted) threads.emplace_back(work);
    } catch (const std::system_error&) {
      workers = threads.size();
    } catch (const std::bad_alloc&) {
      workers = threads.size();
    }
  };
  startWorkers(std::min(workers, kFirstWorkers));
  if (threads.empty()) return oneByOne();
  // While the caller keeps up, a waiting worker is woken once the window has
  // moved by this many items, rather than for every one.
  const size_t roomBatch = std::max<size_t>(1, window / kRoomBatches);
  for (; nextToConsume < count;) {
    announce(nextToConsume);
    std::optional<T> result;
    {
      std::unique_lock lock(mutex);
      const auto ready = [&] { return done[nextToConsume].has_value(); };
      // The item waited for may lie in room that no worker was woken for.
      if (!started[nextToConsume] && waitingForRoom > 0) roomMade.notify_one();
      while (threads.size() < workers && !nextDone.wait_for(lock, kPatience, ready)) {
        lock.unlock();
        startWorkers(threads.size() + 1);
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
      someoneWaits = waitingForRoom > 0 && firstUnstarted < count && nextToConsume % roomBatch == 0;
    }
    if (someoneWaits) roomMade.notify_one();
  }
  // Every item has been started: the workers still waiting end.
  roomMade.notify_all();
}

}  // namespace imgb64::app
