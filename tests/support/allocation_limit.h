// Allocation failures on demand: while a LargeAllocationsFail lives, every
// request of operator new (of any thread) for at least the given size throws
// std::bad_alloc, as it would when the address space is exhausted. Each test
// executable links allocation_limit.cc, which replaces operator new for this.
#pragma once

#include <cstddef>

namespace imgb64::testing {

class LargeAllocationsFail {
 public:
  explicit LargeAllocationsFail(size_t bytes);
  ~LargeAllocationsFail();
  LargeAllocationsFail(const LargeAllocationsFail&) = delete;
  LargeAllocationsFail& operator=(const LargeAllocationsFail&) = delete;
};

}  // namespace imgb64::testing
