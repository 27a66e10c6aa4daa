#include "app/work/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace imgb64::app {
namespace {

using namespace std::chrono_literals;
using Share = MemoryBudget::Share;

// Runs each conversion on a thread of its own and waits for all of them. One
// still blocked after a few seconds is taken for a deadlock: its thread could
// never be joined, so the test process ends there as failed instead of hanging.
void expectAllFinish(const std::vector<std::function<void()>>& conversions) {
  std::mutex mutex;
  std::condition_variable finished;
  size_t count = 0;
  std::vector<std::thread> threads;
  for (const auto& conversion : conversions) {
    threads.emplace_back([&, conversion] {
      conversion();
      std::lock_guard lock(mutex);
      ++count;
      finished.notify_all();
    });
  }
  std::unique_lock lock(mutex);
  if (!finished.wait_for(lock, 5s, [&] { return count == conversions.size(); })) {
    std::fprintf(stderr, "deadlock: %zu of %zu conversions never finished\n",
                 conversions.size() - count, conversions.size());
    std::fflush(stderr);
    std::_Exit(1);
  }
  lock.unlock();
  for (std::thread& thread : threads) thread.join();
}

TEST(MemoryBudget, ATakeThatDoesNotFitWaitsUntilMemoryIsGivenBack) {
  MemoryBudget budget(100);
  auto first = std::make_unique<Share>(budget);
  first->take(70);
  std::atomic<bool> taken{false};
  std::thread second([&] {
    Share held(budget);
    held.take(40);
    taken = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(taken);
  first.reset();
  second.join();
  EXPECT_TRUE(taken);
}

// Both takes happen on one thread: had the second waited, it would never return.
TEST(MemoryBudget, TakesThatFitTogetherDoNotWait) {
  MemoryBudget budget(100);
  Share a(budget);
  a.take(60);
  auto b = std::make_unique<Share>(budget);
  b->take(40);
  b.reset();
  Share c(budget);
  c.take(40);
  SUCCEED();
}

TEST(MemoryBudget, AnOversizedTakeRunsAlone) {
  MemoryBudget budget(100);
  auto alone = std::make_unique<Share>(budget);
  alone->take(500);
  std::atomic<bool> taken{false};
  std::thread next([&] {
    Share held(budget);
    held.take(1);
    taken = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(taken);
  alone.reset();
  next.join();
  EXPECT_TRUE(taken);
}

// A conversion that holds its input and then needs more than the budget has
// left is the only one under way: nothing could ever be given back to it.
TEST(MemoryBudget, AConversionAloneGrowsBeyondTheBudget) {
  MemoryBudget budget(100);
  expectAllFinish({[&] {
    Share share(budget);
    share.take(60);
    share.take(500);
  }});
}

// Each conversion holds its input, and each then asks for more than is left
// beside the others' inputs: one of them has to grow beyond the budget, and
// only one at a time does (after the first, each growth fits alone beside
// the inputs still held, but never two).
TEST(MemoryBudget, ConversionsThatAllWaitToGrowGrowOneAtATime) {
  MemoryBudget budget(1000);
  constexpr int kConversions = 3;
  std::mutex mutex;
  std::condition_variable allHold;
  int holding = 0;
  std::atomic<int> grown{0};
  std::atomic<int> mostGrownAtOnce{0};
  std::vector<std::function<void()>> conversions;
  for (int i = 0; i < kConversions; ++i) {
    conversions.emplace_back([&] {
      Share share(budget);
      share.take(300);
      {
        std::unique_lock lock(mutex);
        ++holding;
        allHold.notify_all();
        allHold.wait(lock, [&] { return holding == kConversions; });
      }
      share.take(400);
      const int now = ++grown;
      int most = mostGrownAtOnce;
      while (now > most && !mostGrownAtOnce.compare_exchange_weak(most, now)) {
      }
      std::this_thread::sleep_for(20ms);
      --grown;
    });
  }
  expectAllFinish(conversions);
  EXPECT_EQ(mostGrownAtOnce, 1);
}

// While another conversion is under way, memory will be given back: a growth
// that does not fit waits for it instead of going beyond the budget.
TEST(MemoryBudget, AGrowthWaitsForAConversionUnderWay) {
  MemoryBudget budget(100);
  auto running = std::make_unique<Share>(budget);
  running->take(60);
  std::atomic<bool> grown{false};
  std::thread growing([&] {
    Share share(budget);
    share.take(30);
    share.take(30);
    grown = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(grown);
  running.reset();
  growing.join();
  EXPECT_TRUE(grown);
}

// A new conversion that would fit does not start while a growth waits, which
// would otherwise wait for ever longer.
TEST(MemoryBudget, NoConversionStartsWhileAGrowthWaits) {
  MemoryBudget budget(100);
  auto running = std::make_unique<Share>(budget);
  running->take(50);
  std::atomic<bool> grown{false};
  std::atomic<bool> started{false};
  std::thread growing([&] {
    Share share(budget);
    share.take(40);
    share.take(30);
    grown = true;
    std::this_thread::sleep_for(50ms);
  });
  std::this_thread::sleep_for(50ms);
  std::thread starting([&] {
    Share share(budget);
    share.take(5);
    started = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(grown);
  EXPECT_FALSE(started);
  running.reset();
  growing.join();
  starting.join();
  EXPECT_TRUE(grown);
  EXPECT_TRUE(started);
}

// A conversion alone waits until the one under way is done, even where its
// take would fit beside it, and nothing starts beside it: not while it waits,
// not while it runs.
TEST(MemoryBudget, AConversionAloneRunsWithNoOtherBesideIt) {
  MemoryBudget budget(100);
  auto running = std::make_unique<Share>(budget);
  running->take(10);
  std::atomic<bool> aloneStarted{false};
  std::atomic<bool> aloneDone{false};
  std::atomic<bool> laterStarted{false};
  std::thread alone([&] {
    Share share(budget, MemoryBudget::Company::kAlone);
    share.take(10);
    aloneStarted = true;
    std::this_thread::sleep_for(50ms);
    aloneDone = true;
  });
  std::this_thread::sleep_for(50ms);
  std::thread later([&] {
    Share share(budget);
    share.take(10);
    laterStarted = true;
    EXPECT_TRUE(aloneDone);
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(aloneStarted);
  EXPECT_FALSE(laterStarted);
  running.reset();
  alone.join();
  later.join();
  EXPECT_TRUE(laterStarted);
}

// Whether another conversion held memory at some time while this one did:
// before its first take, after it, or not at all.
TEST(MemoryBudget, AShareTellsWhetherAnotherHeldMemoryBesideIt) {
  {
    MemoryBudget budget(100);
    Share first(budget);
    first.take(10);
    Share second(budget);
    EXPECT_FALSE(second.crowded()) << "nothing taken yet";
    second.take(10);
    EXPECT_TRUE(second.crowded()) << "another held memory before";
    EXPECT_TRUE(first.crowded()) << "another took memory after";
  }
  {
    MemoryBudget budget(100);
    { Share before(budget); before.take(10); }
    Share only(budget);
    only.take(10);
    only.take(10);
    EXPECT_FALSE(only.crowded()) << "the other was done before";
  }
}

}  // namespace
}  // namespace imgb64::app
