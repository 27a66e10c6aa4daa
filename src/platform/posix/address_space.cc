#include "platform/address_space.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace imgb64::platform {
namespace {

// What the process maps now, from the first figure of /proc/self/statm (in
// pages); 0 when it cannot be read.
size_t mappedBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  return read ? static_cast<size_t>(pages) * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The stack and guard that a thread started without attributes maps.
size_t threadStackBytes() {
  pthread_attr_t attr;
  size_t stack = 0;
  size_t guard = 0;
#ifdef __GLIBC__
  if (::pthread_getattr_default_np(&attr) != 0) return 0;
#else
  if (::pthread_attr_init(&attr) != 0) return 0;
#endif
  ::pthread_attr_getstacksize(&attr, &stack);
  ::pthread_attr_getguardsize(&attr, &guard);
  ::pthread_attr_destroy(&attr);
  return stack + guard;
}

bool addressSpaceLimited(rlimit& limit) {
  return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace

AddressSpace addressSpace() {
  rlimit limit{};
  if (!addressSpaceLimited(limit)) return {};
  const size_t mapped = mappedBytes();
  const auto allowed = static_cast<size_t>(limit.rlim_cur);
  return {.left = allowed > mapped ? allowed - mapped : 0, .perThread = threadStackBytes()};
}

void shareAllocatorArenasUnderLimit() {
#ifdef __GLIBC__
  rlimit limit{};
  if (addressSpaceLimited(limit)) ::mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace imgb64::platform
