// The one Little CMS context of the tool: the library allocates through
// operator new, so that its memory counts like the rest, and its errors are
// results, never printed. A failed allocation is noted on the thread that made
// it, apart from those that the library refuses itself for their size.
#pragma once

#include <lcms2.h>

#include "base/result.h"

namespace imgb64::colour {

// The context, shared by every thread: it holds only the allocator and the
// error handler, which never change. Null when it could not be allocated.
cmsContext libraryContext();

// Whether an allocation of the library failed on this thread since the last
// forgetAllocationFailures().
bool allocationFailed();
void forgetAllocationFailures();

// The failure of a step that ran out of memory, the cause kOutOfMemory.
Error outOfMemory();

}  // namespace imgb64::colour
