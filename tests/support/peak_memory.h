// The most memory the test process has held, for checks that a failing input
// is refused without taking memory for what it only announces. Each test runs
// in a process of its own, so the peak is the test's.
#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace imgb64::testing {

// The peak resident set size of this process so far, in bytes.
inline size_t peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace imgb64::testing
