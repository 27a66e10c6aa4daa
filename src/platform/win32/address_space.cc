#include "platform/address_space.h"

namespace imgb64::platform {

// Windows limits what a process commits (a job's memory limit), not the
// address space it reserves: a thread's stack is reserved and costs nothing
// until it is used.
AddressSpace addressSpace() { return {}; }

}  // namespace imgb64::platform
