// The most memory the test process has held, for checks that a failing input
// is refused without taking memory for what it only announces. Each test runs
// in a process of its own, so the peak is the test's.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace imgb64::testing {

// The peak resident set size (on Windows the peak working set) of this
// process so far, in bytes.
inline size_t peakResidentBytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters.PeakWorkingSetSize;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
#endif
}

}  // namespace imgb64::testing
