#include "colour/lcms/lcms_context.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include <lcms2_plugin.h>

namespace imgb64::colour {
namespace {

// Set when an allocation of the library failed on this thread, as opposed to
// one that it refused itself for its size (which a damaged profile can ask for).
thread_local bool failed = false;

// What the library refuses to allocate in one piece, as its own allocator does.
constexpr cmsUInt32Number kMaxLibraryAllocation = 512u << 20;
// Room before each block for its size, which reallocating needs; it keeps
// the blocks aligned for any type.
constexpr size_t kSizeHeader = alignof(std::max_align_t);

void* libraryMalloc(cmsContext, cmsUInt32Number size) {
  if (size == 0 || size > kMaxLibraryAllocation) return nullptr;
  uint8_t* block = nullptr;
  try {
    // The throwing form, caught here: the library is C, and the plain form is
    // the one that a replaced operator new (and its delete) pair with.
    block = static_cast<uint8_t*>(::operator new(size + kSizeHeader));
  } catch (const std::bad_alloc&) {
    failed = true;
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  return block + kSizeHeader;
}

void libraryFree(cmsContext, void* p) {
  if (p != nullptr) ::operator delete(static_cast<uint8_t*>(p) - kSizeHeader);
}

void* libraryRealloc(cmsContext context, void* p, cmsUInt32Number size) {
  void* moved = libraryMalloc(context, size);
  if (moved == nullptr || p == nullptr) return moved;
  cmsUInt32Number old = 0;
  std::memcpy(&old, static_cast<uint8_t*>(p) - kSizeHeader, sizeof old);
  std::memcpy(moved, p, std::min(old, size));
  libraryFree(context, p);
  return moved;
}

// Errors of damaged profiles are results here, never printed.
void ignoreLibraryError(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

cmsContext libraryContext() {
  static cmsPluginMemHandler memory{};
  static cmsContext context = [] {
    memory.base.Magic = cmsPluginMagicNumber;
    memory.base.ExpectedVersion = 2000;
    memory.base.Type = cmsPluginMemHandlerSig;
    memory.MallocPtr = libraryMalloc;
    memory.FreePtr = libraryFree;
    memory.ReallocPtr = libraryRealloc;
    cmsContext made = cmsCreateContext(&memory, nullptr);
    if (made != nullptr) cmsSetLogErrorHandlerTHR(made, ignoreLibraryError);
    return made;
  }();
  return context;
}

bool allocationFailed() { return failed; }

void forgetAllocationFailures() { failed = false; }

Error outOfMemory() { return Error::outOfMemory(); }

}  // namespace imgb64::colour
