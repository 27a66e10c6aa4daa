/*
 * Replaces the program's global operator new and delete with malloc and free, and refuses requests
 * from a size limit upwards. The limit is one atomic shared by all threads.
 */
#include "support/allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace imgb64::testing {
namespace {

// The largest size_t means no limit in practice.
std::atomic<size_t> failingSize{std::numeric_limits<size_t>::max()};

void* allocate(size_t bytes) {
  if (bytes >= failingSize.load(std::memory_order_relaxed)) throw std::bad_alloc();
  // malloc(0) may return null, which would look like a failure, so one byte is asked for.
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}

}  // namespace

LargeAllocationsFail::LargeAllocationsFail(size_t bytes) { failingSize = bytes; }

LargeAllocationsFail::~LargeAllocationsFail() { failingSize = std::numeric_limits<size_t>::max(); }

}  // namespace imgb64::testing

void* operator new(size_t bytes) { return imgb64::testing::allocate(bytes); }
void* operator new[](size_t bytes) { return imgb64::testing::allocate(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
