/*
 * Fits a run to the address space left: stacks get their share first, which may lower the worker
 * count, and the budget is cut from what those stacks leave.
 */
#include "app/run_capacity.h"

#include <algorithm>
#include <cstdint>

namespace imgb64::app {

RunCapacity runCapacity(size_t processors, const platform::AddressSpace& space) {
  if (space.left == SIZE_MAX) return {processors, kRunMemoryBudget};
  const size_t stacksRoom = space.left / kStacksShare;
  // A zero perThread skips the division and leaves the count unlimited.
  const size_t workers =
      space.perThread == 0 ? processors : std::min(processors, stacksRoom / space.perThread);
  const size_t stacks = workers * space.perThread;
  return {workers, std::min(kRunMemoryBudget, (space.left - stacks) / kBudgetShare)};
}

}  // namespace imgb64::app
