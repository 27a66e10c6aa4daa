/*
 * Blocks conversions on one mutex and condition variable until their bytes may be counted. A
 * share's first take goes to admit and later ones to grow; its destructor returns the total in one
 * giveBack. Wake-ups go to all waiters, since they wait on different conditions.
 */
#include "app/memory_budget.h"

#include <algorithm>

namespace imgb64::app {

void MemoryBudget::admit(size_t bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return growing_.empty() && (holders_ == 0 || fits(bytes)); });
  used_ += bytes;
  ++holders_;
}

void MemoryBudget::grow(size_t bytes) {
  {
    std::unique_lock lock(mutex_);
    const Growth growth{bytes, nextOrder_++};
    // The list points at this stack object, so it must be erased before the function returns.
    growing_.push_back(&growth);
    // The others waiting to grow may be all but this one: one of them may go.
    changed_.notify_all();
    changed_.wait(lock, [&] { return fits(bytes) || goesFirst(growth); });
    growing_.erase(std::find(growing_.begin(), growing_.end(), &growth));
    used_ += bytes;
  }
  // New conversions may start once no growth waits.
  changed_.notify_all();
}

bool MemoryBudget::goesFirst(const Growth& growth) const {
  if (growing_.size() != holders_) return false;
  return std::none_of(growing_.begin(), growing_.end(), [&](const Growth* other) {
    return other->bytes < growth.bytes ||
           (other->bytes == growth.bytes && other->order < growth.order);
  });
}

void MemoryBudget::giveBack(size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    used_ -= bytes;
    --holders_;
  }
  changed_.notify_all();
}

MemoryBudget::Share::~Share() {
  if (held_ > 0) budget_.giveBack(held_);
}

void MemoryBudget::Share::take(size_t bytes) {
  // A zero take must not reach admit: it would count a holder that the destructor, seeing held_ at
  // 0, would not remove.
  if (bytes == 0) return;
  if (held_ == 0) {
    budget_.admit(bytes);
  } else {
    budget_.grow(bytes);
  }
  held_ += bytes;
}

}  // namespace imgb64::app
