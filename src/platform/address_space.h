// The address space of the process under its limit: a run sizes its worker
// threads and the memory of its conversions to what is left of it, since each
// thread maps a stack of its own before it has done any work.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imgb64::platform {

struct AddressSpace {
  // What the process may still map; SIZE_MAX where no limit applies.
  size_t left = SIZE_MAX;
  // What one more thread maps of it.
  size_t perThread = 0;
};

// The address space as the process finds it now.
AddressSpace addressSpace();

// POSIX: under a limit of the address space, makes the threads share the
// allocator's first arena, since each further arena would map tens of
// megabytes that hold nothing yet; nothing where there is no limit, or no
// such allocator. Called once, before any thread is started.
void shareAllocatorArenasUnderLimit();

}  // namespace imgb64::platform
