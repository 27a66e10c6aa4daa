// Ordered work: results are consumed in the order of the items whatever the
// workers, the window bounds what is in flight, and costs decide which item a
// free worker starts.
#include "app/work/ordered_work.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/allocation_limit.h"

namespace imgb64::app {
namespace {

std::vector<size_t> indicesBelow(size_t count) {
  std::vector<size_t> indices(count);
  std::iota(indices.begin(), indices.end(), size_t{0});
  return indices;
}

struct HeldRun {
  std::vector<size_t> startsWhileHeld;
  std::vector<size_t> consumed;
};

// Runs `count` items on two workers. Item 0, taken first, is held until `held`
// other items have started: meanwhile the other worker alone takes items, one
// after another, so the order of their starts is the order in which they were
// taken.
HeldRun runWithTheFirstHeld(size_t count, size_t window, const std::vector<uint64_t>& costs,
                            size_t held) {
  std::mutex mutex;
  std::condition_variable started;
  std::vector<size_t> starts;
  HeldRun run;
  const auto produce = [&](size_t i) {
    std::unique_lock lock(mutex);
    if (i == 0) {
      started.wait(lock, [&] { return starts.size() >= held; });
      run.startsWhileHeld = starts;
    } else {
      starts.push_back(i);
      started.notify_all();
    }
    return i * 10;
  };
  const auto consume = [&](size_t i, size_t&& result) {
    EXPECT_EQ(result, i * 10);
    run.consumed.push_back(i);
  };
  runOrdered<size_t>(count, 2, window, produce, consume, {.costs = costs});
  return run;
}

TEST(OrderedWork, AFreeWorkerTakesTheCostliestItemWithinTheWindow) {
  const struct {
    const char* what;
    size_t window;
    std::vector<uint64_t> costs;
    std::vector<size_t> startsWhileHeld;
  } cases[] = {
      {"without costs, in order", 6, {}, {1, 2, 3, 4, 5}},
      {"costliest first, lowest index among equals", 6, {9, 4, 6, 4, 6, 2}, {2, 4, 1, 3, 5}},
      {"costlier items beyond the window wait", 4, {9, 1, 5, 3, 8, 7}, {2, 3, 1}},
  };
  for (const auto& c : cases) {
    const HeldRun run = runWithTheFirstHeld(6, c.window, c.costs, c.startsWhileHeld.size());
    EXPECT_EQ(run.startsWhileHeld, c.startsWhileHeld) << c.what;
    EXPECT_EQ(run.consumed, indicesBelow(6)) << c.what;
  }
}

TEST(OrderedWork, KeepsToTheWindowAndConsumesInOrderWhateverTheCosts) {
  constexpr size_t kCount = 200;
  std::vector<uint64_t> rising(kCount), falling(kCount), mixed(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    rising[i] = i;
    falling[i] = kCount - i;
    mixed[i] = i * 37 % 11;
  }
  for (const std::vector<uint64_t>& costs : {std::vector<uint64_t>{}, rising, falling, mixed}) {
    for (const size_t workers : {size_t{2}, size_t{5}}) {
      const size_t window = workers * 2;
      std::mutex mutex;
      size_t consumedCount = 0;
      std::vector<size_t> beyondTheWindow;
      std::vector<size_t> consumed;
      const auto produce = [&](size_t i) {
        std::lock_guard lock(mutex);
        if (i >= consumedCount + window) beyondTheWindow.push_back(i);
        return std::to_string(i);
      };
      const auto consume = [&](size_t i, std::string&& result) {
        EXPECT_EQ(result, std::to_string(i));
        std::lock_guard lock(mutex);
        consumed.push_back(i);
        ++consumedCount;
      };
      runOrdered<std::string>(kCount, workers, window, produce, consume, {.costs = costs});
      EXPECT_EQ(beyondTheWindow, std::vector<size_t>{}) << workers << " workers";
      EXPECT_EQ(consumed, indicesBelow(kCount)) << workers << " workers";
    }
  }
}

// One worker produces in order on one thread of its own, ahead of the caller
// by at most the window, while the caller consumes in order.
TEST(OrderedWork, OneWorkerProducesInOrderAheadOfTheCaller) {
  std::mutex mutex;
  std::vector<size_t> produced;
  std::set<std::thread::id> producers;
  size_t consumedCount = 0;
  size_t mostAhead = 0;
  const std::thread::id caller = std::this_thread::get_id();
  const auto produce = [&](size_t i) {
    std::lock_guard lock(mutex);
    EXPECT_NE(std::this_thread::get_id(), caller);
    producers.insert(std::this_thread::get_id());
    produced.push_back(i);
    mostAhead = std::max(mostAhead, i + 1 - consumedCount);
    return i;
  };
  std::vector<size_t> consumed;
  const auto consume = [&](size_t i, size_t&& value) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(value, i);
    // A slow consumer: the worker fills the window meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(mutex);
    consumed.push_back(i);
    ++consumedCount;
  };
  runOrdered<size_t>(12, 1, 3, produce, consume);
  EXPECT_EQ(produced, indicesBelow(12));
  EXPECT_EQ(consumed, indicesBelow(12));
  EXPECT_EQ(producers.size(), 1u);
  EXPECT_EQ(mostAhead, 3u);
}

TEST(OrderedWork, ASingleItemRunsOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> events;
  const auto produce = [&](size_t i) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    events.push_back("produce " + std::to_string(i));
    return i;
  };
  const auto consume = [&](size_t i, size_t&&) { events.push_back("consume " + std::to_string(i)); };
  runOrdered<size_t>(1, 4, 8, produce, consume);
  EXPECT_EQ(events, (std::vector<std::string>{"produce 0", "consume 0"}));
}

// A run that is given no worker, or that cannot have the memory to keep track
// of its items, runs every item in order on the calling thread, rather than
// fail.
TEST(OrderedWork, WithoutWorkersOrTheirMemoryTheCallingThreadDoesTheWork) {
  const struct {
    const char* what;
    size_t workers;
    size_t failingAllocation;  // SIZE_MAX: none fails
  } cases[] = {
      {"no worker", 0, SIZE_MAX},
      {"no memory at all", 2, 1},
      // The run's own state, on the heap, is larger than the bookkeeping of
      // three items: it alone fails.
      {"no memory for the run's state", 2, 80},
  };
  for (const auto& c : cases) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<size_t> consumed;
    consumed.reserve(3);
    bool elsewhere = false;
    const std::function<size_t(size_t)> produce = [&](size_t i) {
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
      return i;
    };
    const std::function<void(size_t, size_t&&)> consume = [&](size_t i, size_t&&) {
      consumed.push_back(i);
    };
    {
      const testing::LargeAllocationsFail fail(c.failingAllocation);
      runOrdered<size_t>(3, c.workers, 8, produce, consume);
    }
    EXPECT_EQ(consumed, indicesBelow(3)) << c.what;
    EXPECT_FALSE(elsewhere) << c.what;
  }
}

// Each item is announced as it becomes the next to be consumed, before the
// caller waits for it: an item whose production waits for its announcement
// still comes, with every number of workers.
TEST(OrderedWork, AnnouncesEachItemBeforeWaitingForIt) {
  for (const size_t workers : {size_t{1}, size_t{2}, size_t{6}}) {
    std::mutex mutex;
    std::condition_variable announcedOne;
    std::vector<std::string> events;
    std::set<size_t> announced;
    const auto produce = [&](size_t i) {
      std::unique_lock lock(mutex);
      return announcedOne.wait_for(lock, std::chrono::seconds(5),
                                   [&] { return announced.count(i) == 1; });
    };
    const auto announce = [&](size_t i) {
      {
        std::lock_guard lock(mutex);
        announced.insert(i);
        events.push_back("announce " + std::to_string(i));
      }
      announcedOne.notify_all();
    };
    const auto consume = [&](size_t i, bool&& inTime) {
      EXPECT_TRUE(inTime) << "item " << i << " with " << workers << " workers";
      std::lock_guard lock(mutex);
      events.push_back("consume " + std::to_string(i));
    };
    runOrdered<bool>(4, workers, 8, produce, consume, {.announce = announce});
    EXPECT_EQ(events, (std::vector<std::string>{"announce 0", "consume 0", "announce 1", "consume 1",
                                                "announce 2", "consume 2", "announce 3", "consume 3"}))
        << workers << " workers";
  }
}

// Items that keep the caller waiting get every worker.
TEST(OrderedWork, SlowItemsGetEveryWorker) {
  std::mutex mutex;
  std::set<std::thread::id> producers;
  const auto produce = [&](size_t i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(mutex);
    producers.insert(std::this_thread::get_id());
    return i;
  };
  runOrdered<size_t>(24, 6, 12, produce, [](size_t, size_t&&) {});
  EXPECT_EQ(producers.size(), 6u);
}

// Where there is not the memory to start one more worker, the workers already
// started do the work: here every allocation fails from the first
// announcement on, once the run has started its first workers, and slow items
// would have it start more.
TEST(OrderedWork, WithoutTheMemoryForMoreWorkersTheStartedOnesDoTheWork) {
  constexpr size_t kCount = 12;
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> producers(kCount);
  std::vector<size_t> consumed;
  consumed.reserve(kCount);
  std::optional<testing::LargeAllocationsFail> fail;
  const auto produce = [&](size_t i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    producers[i] = std::this_thread::get_id();
    return i;
  };
  const auto consume = [&](size_t i, size_t&&) { consumed.push_back(i); };
  const auto announce = [&](size_t i) {
    if (i == 0) fail.emplace(1);
  };
  runOrdered<size_t>(kCount, 6, 12, produce, consume, {.announce = announce});
  fail.reset();
  EXPECT_EQ(consumed, indicesBelow(kCount));
  const std::set<std::thread::id> threads(producers.begin(), producers.end());
  EXPECT_LE(threads.size(), kFirstWorkers);
  EXPECT_EQ(threads.count(caller), 0u);
}

}  // namespace
}  // namespace imgb64::app
