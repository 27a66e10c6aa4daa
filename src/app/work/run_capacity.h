// How much a run may take at once: the threads it converts on and the memory
// its conversions may hold. Where the address space is limited, the threads'
// stacks and what the conversions allocate share that limit, and a run on
// many cores must still convert every image that a one-by-one run would.
#pragma once

#include <cstddef>

#include "platform/address_space.h"

namespace imgb64::app {

struct RunCapacity {
  size_t workers = 0;  // 0: the calling thread converts, one image at a time
  size_t memory = 0;   // the budget of the conversions
};

// The memory that the conversions of one run may hold at once where nothing
// else bounds it.
inline constexpr size_t kRunMemoryBudget = size_t{1} << 30;

// Under a limit, the colour library's cache of transforms is set aside first,
// since it fills as the run goes; the workers' stacks take at most a part of
// what is left (1/kStacksShare), and the conversions' budget is a part
// (1/kBudgetShare) of what the stacks leave: the rest is for what the budget
// does not count, the allocator's own overhead, the libraries' small
// allocations, the results that wait to be written and a collected module's
// text.
inline constexpr size_t kStacksShare = 4;
inline constexpr size_t kBudgetShare = 2;

// Up to `processors` workers, fewer where their stacks would take more than
// their share of `space`; none when not even one fits.
RunCapacity runCapacity(size_t processors, const platform::AddressSpace& space);

}  // namespace imgb64::app
