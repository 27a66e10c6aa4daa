/*
 * Checks, row by row of one table, how a run's worker count and memory budget follow from the
 * processor count and the address space.
 */
#include "app/work/run_capacity.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "colour/transform_cache.h"

namespace imgb64::app {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// What is left beside the colour cache's 16 MiB is shared out.
TEST(RunCapacity, WorkersAndBudgetFitWhatIsLeftOfTheAddressSpace) {
  // The expected values below have these 16 MiB already taken off by hand, so another cache size
  // must stop the build here.
  static_assert(colour::kTransformCacheBytes == 16 * kMiB);
  // In the quarter row, 116 less 16 leaves 100 MiB: a quarter, 25, holds three stacks of 8, and
  // half of the other 76 is the budget.
  const struct {
    const char* what;
    size_t processors;
    platform::AddressSpace space;
    RunCapacity expected;
  } cases[] = {
      {"no limit", 15, {}, {15, kRunMemoryBudget}},
      {"a limit that leaves room for every worker", 4, {4096 * kMiB, 8 * kMiB},
       {4, kRunMemoryBudget}},
      {"stacks take at most a quarter", 15, {116 * kMiB, 8 * kMiB}, {3, (100 - 24) * kMiB / 2}},
      {"room for one stack", 15, {56 * kMiB, 8 * kMiB}, {1, 16 * kMiB}},
      {"not even one stack: the calling thread converts", 1, {36 * kMiB, 8 * kMiB},
       {0, 10 * kMiB}},
      {"threads that map nothing", 6, {80 * kMiB, 0}, {6, 32 * kMiB}},
      {"no more than the colour cache", 15, {16 * kMiB, 8 * kMiB}, {0, 0}},
      {"nothing left", 15, {0, 8 * kMiB}, {0, 0}},
  };
  for (const auto& c : cases) {
    const RunCapacity capacity = runCapacity(c.processors, c.space);
    EXPECT_EQ(capacity.workers, c.expected.workers) << c.what;
    EXPECT_EQ(capacity.memory, c.expected.memory) << c.what;
  }
}

}  // namespace
}  // namespace imgb64::app
