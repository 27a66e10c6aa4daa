// A budget of memory shared by the conversions running at once: a conversion
// waits until its estimate fits beside those under way. One that alone exceeds
// the budget runs when no other is under way, so every image is converted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "convert/conversion.h"

namespace imgb64::app {

class MemoryBudget {
 public:
  explicit MemoryBudget(size_t bytes) : capacity_(bytes) {}

  // Blocks until `bytes` can be taken; the returned handle gives them back.
  std::shared_ptr<void> take(size_t bytes);

  // The gate through which conversions take from this budget.
  convert::MemoryGate gate() {
    return [this](size_t bytes) { return take(bytes); };
  }

 private:
  void giveBack(size_t bytes);

  std::mutex mutex_;
  std::condition_variable freed_;
  const size_t capacity_;
  size_t used_ = 0;
  size_t holders_ = 0;
};

// The memory that the conversions of one run may hold at once.
inline constexpr size_t kRunMemoryBudget = size_t{1} << 30;

}  // namespace imgb64::app
