#include "app/memory_budget.h"

namespace imgb64::app {

std::shared_ptr<void> MemoryBudget::take(size_t bytes) {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return holders_ == 0 || used_ + bytes <= capacity_; });
  used_ += bytes;
  ++holders_;
  return std::shared_ptr<void>(nullptr, [this, bytes](void*) { giveBack(bytes); });
}

void MemoryBudget::giveBack(size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    used_ -= bytes;
    --holders_;
  }
  freed_.notify_all();
}

}  // namespace imgb64::app
