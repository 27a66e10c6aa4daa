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
#include <memory>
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

// Every item on the calling thread, one at a time: each announced, produced
// and consumed before the next.
template <typename T>
void runOneByOne(size_t count, const std::function<T(size_t)>& produce,
                 const std::function<void(size_t, T&&)>& consume, const OrderedOptions& options) {
  for (size_t i = 0; i < count; ++i) {
    if (options.announce) options.announce(i);
    consume(i, produce(i));
  }
}

// A run of items on worker threads whose results the calling thread commits in
// the order of the items (see runOrdered). The workers take work and hand over
// results; the calling thread commits them in order, starts the workers and
// stops them. It is made on the heap by `make`, so that a shortage of memory
// for its bookkeeping comes back as a value, an empty pointer.
template <typename T>
class OrderedRun {
 public:
  using Produce = std::function<T(size_t)>;
  using Consume = std::function<void(size_t, T&&)>;

  // A run of `count` items on up to `workers` threads, at most `window` items
  // produced but not consumed; none where the memory to keep track of the
  // items is short.
  static std::unique_ptr<OrderedRun> make(size_t count, size_t workers, size_t window,
                                          const Produce& produce, const Consume& consume,
                                          const OrderedOptions& options) {
    try {
      return std::unique_ptr<OrderedRun>(
          new OrderedRun(count, workers, window, produce, consume, options));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  OrderedRun(const OrderedRun&) = delete;
  OrderedRun& operator=(const OrderedRun&) = delete;

  // Produces and consumes every item, then ends the workers; false, with
  // nothing done, where not one worker could be started.
  bool run() {
    startWorkers(std::min(workers_, kFirstWorkers));
    if (threads_.empty()) return false;
    commitInOrder();
    stop();
    return true;
  }

 private:
  OrderedRun(size_t count, size_t workers, size_t window, const Produce& produce,
             const Consume& consume, const OrderedOptions& options)
      : count_(count),
        workers_(workers),
        window_(window),
        // While the caller keeps up, a waiting worker is woken once the window
        // has moved by this many items, rather than for every one.
        roomBatch_(std::max<size_t>(1, window / kRoomBatches)),
        produce_(produce),
        consume_(consume),
        options_(options),
        done_(count),
        started_(count) {
    threads_.reserve(workers);
  }

  // A worker: it takes items and hands over their results until every item
  // has been started.
  void work() {
    platform::blockInterruptsInWorker();
    while (const std::optional<size_t> index = takeWork()) handOver(*index, produce_(*index));
  }

  // Waits until there is an item this worker may start and marks it started;
  // none once every item has been started.
  std::optional<size_t> takeWork() {
    std::unique_lock lock(mutex_);
    ++waitingForRoom_;
    roomMade_.wait(lock, [&] { return firstUnstarted_ >= count_ || startable() < count_; });
    --waitingForRoom_;
    if (firstUnstarted_ >= count_) return std::nullopt;
    const size_t index = startable();
    started_[index] = true;
    while (firstUnstarted_ < count_ && started_[firstUnstarted_]) ++firstUnstarted_;
    return index;
  }

  // The item a free worker may take, or `count_`; called with the mutex held.
  size_t startable() const {
    const size_t end = std::min(count_, nextToConsume_ + window_);
    const size_t index = nextToStart(firstUnstarted_, end, nextToConsume_, started_, options_);
    return index < end ? index : count_;
  }

  // Leaves an item's result for the calling thread, which is woken only if it
  // waits for this one.
  void handOver(size_t index, T&& result) {
    bool awaited;
    {
      std::lock_guard lock(mutex_);
      done_[index].emplace(std::move(result));
      awaited = index == nextToConsume_;
    }
    if (awaited) nextDone_.notify_one();
  }

  // Announces and consumes every item in order, on the calling thread.
  void commitInOrder() {
    while (nextToConsume_ < count_) {
      if (options_.announce) options_.announce(nextToConsume_);
      T result = awaitNext();
      consume_(nextToConsume_, std::move(result));
      makeRoom();
    }
  }

  // Waits for the result of the next item to consume and takes it out,
  // starting one more worker for every kPatience of waiting while the run
  // has fewer than it may.
  T awaitNext() {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return done_[nextToConsume_].has_value(); };
    // The item waited for may lie in room that no worker was woken for.
    if (!started_[nextToConsume_] && waitingForRoom_ > 0) roomMade_.notify_one();
    while (threads_.size() < workers_ && !nextDone_.wait_for(lock, kPatience, ready)) {
      lock.unlock();
      startWorkers(threads_.size() + 1);
      lock.lock();
    }
    nextDone_.wait(lock, ready);
    T result = std::move(*done_[nextToConsume_]);
    done_[nextToConsume_].reset();
    return result;
  }

  // Moves the window past the item just consumed; a waiting worker is woken
  // once it has moved by roomBatch_.
  void makeRoom() {
    bool someoneWaits;
    {
      std::lock_guard lock(mutex_);
      ++nextToConsume_;
      someoneWaits =
          waitingForRoom_ > 0 && firstUnstarted_ < count_ && nextToConsume_ % roomBatch_ == 0;
    }
    if (someoneWaits) roomMade_.notify_one();
  }

  // Starts workers up to `wanted`. Where the system gives fewer threads, or
  // not the memory to start one (an address-space limit, say), the ones it
  // gave do the work.
  void startWorkers(size_t wanted) {
    try {
      while (threads_.size() < wanted) threads_.emplace_back(&OrderedRun::work, this);
    } catch (const std::system_error&) {
      workers_ = threads_.size();
    } catch (const std::bad_alloc&) {
      workers_ = threads_.size();
    }
  }

  // Every item has been started: the workers still waiting end, and the run
  // waits for each one to end.
  void stop() {
    roomMade_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  const size_t count_;
  size_t workers_;  // as many as the run may have; lowered where the system gives fewer
  const size_t window_;
  const size_t roomBatch_;
  const Produce& produce_;
  const Consume& consume_;
  const OrderedOptions& options_;

  std::mutex mutex_;
  // Each side is woken only when it can go on: the caller when the item it
  // waits for is done, one waiting worker when the window moves.
  std::condition_variable nextDone_;
  std::condition_variable roomMade_;
  std::vector<std::optional<T>> done_;
  std::vector<bool> started_;
  size_t waitingForRoom_ = 0;
  size_t firstUnstarted_ = 0;  // every item below it has been started
  size_t nextToConsume_ = 0;
  std::vector<std::thread> threads_;  // touched by the calling thread alone
};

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
  if (count > 1 && window > 1 && workers > 0) {
    const std::unique_ptr<OrderedRun<T>> run =
        OrderedRun<T>::make(count, std::min(workers, window), window, produce, consume, options);
    if (run && run->run()) return;
  }
  runOneByOne(count, produce, consume, options);
}

}  // namespace imgb64::app
