/*
 * Divides a limited address space between transform cache, worker stacks and conversion memory;
 * without a limit, the fixed budget applies.
 */
#include "app/work/run_capacity.h"

#include <algorithm>
#include <cstdint>

#include "colour/transform_cache.h"

namespace imgb64::app {

RunCapacity runCapacity(size_t processors, const platform::AddressSpace& space) {
  if (space.left == SIZE_MAX) return {processors, kRunMemoryBudget};
  const size_t left =
      space.left > colour::kTransformCacheBytes ? space.left - colour::kTransformCacheBytes : 0;
  const size_t workers = space.perThread == 0
                             ? processors
                             : std::min(processors, left / kStacksShare / space.perThread);
  // With 800 left, 50 per thread and 8 processors: 4 workers, 200 for stacks, budget 300.
  const size_t stacks = workers * space.perThread;
  return {workers, std::min(kRunMemoryBudget, (left - stacks) / kBudgetShare)};
}

}  // namespace imgb64::app
