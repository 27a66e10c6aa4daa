/*
 * Checks when MemoryBudget::take blocks, and that dropping the returned pointer gives the memory
 * back.
 */
#include "app/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace imgb64::app {
namespace {

using namespace std::chrono_literals;

TEST(MemoryBudget, ATakeThatDoesNotFitWaitsUntilMemoryIsGivenBack) {
  // 70 + 40 exceeds 100, so the second take has to wait.
  MemoryBudget budget(100);
  std::shared_ptr<void> first = budget.take(70);
  std::atomic<bool> taken{false};
  std::thread second([&] {
    std::shared_ptr<void> held = budget.take(40);
    taken = true;
  });
  // A slow start of the thread cannot fail this check: `taken` is then still false.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(taken);
  first.reset();
  second.join();
  EXPECT_TRUE(taken);
}

// Both takes happen on one thread: had the second waited, it would never return.
TEST(MemoryBudget, TakesThatFitTogetherDoNotWait) {
  MemoryBudget budget(100);
  std::shared_ptr<void> a = budget.take(60);
  std::shared_ptr<void> b = budget.take(40);
  b.reset();
  // Fits exactly, 60 + 40 = 100, because the reset returned its 40.
  std::shared_ptr<void> c = budget.take(40);
  SUCCEED();
}

TEST(MemoryBudget, AnOversizedTakeRunsAlone) {
  MemoryBudget budget(100);
  // 500 can never fit in 100; it is granted because nothing else is held.
  std::shared_ptr<void> alone = budget.take(500);
  std::atomic<bool> taken{false};
  std::thread next([&] {
    std::shared_ptr<void> held = budget.take(1);
    taken = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(taken);
  alone.reset();
  next.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace imgb64::app
