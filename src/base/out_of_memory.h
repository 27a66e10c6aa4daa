// The one way a step's failure to allocate becomes a value: std::bad_alloc,
// wherever it is thrown inside the step, is caught at the step's edge and
// returned as the error kOutOfMemory, marked as a shortage of memory.
#pragma once

#include <new>
#include <type_traits>

#include "base/result.h"

namespace imgb64 {

// Runs `step`, which returns a Result or a Status, and returns what it
// returns, or the failure to allocate behind `context` (none when null). The
// context is read once the failure is caught, so that a step may move it on
// as it goes from one part of its work to the next.
template <typename Step>
std::invoke_result_t<Step&> catchOutOfMemory(Step&& step, const char* const& context = nullptr) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return context == nullptr ? Error::outOfMemory() : Error::outOfMemory().wrap(context);
  }
}

}  // namespace imgb64
