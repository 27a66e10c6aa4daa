/*
 * A share's first take enters through admit, later ones through grow, and its destructor returns
 * the total through giveBack. All three update the same counters under one mutex. Waiters with
 * different conditions share one condition variable, so changes are announced with notify_all.
 */
#include "app/work/memory_budget.h"

#include <algorithm>

namespace imgb64::app {

MemoryBudget::Admission MemoryBudget::admit(size_t bytes, Company company) {
  std::unique_lock lock(mutex_);
  if (company == Company::kAlone) {
    ++aloneWaiting_;
    // No fits check here: running alone may exceed the capacity. Being counted in aloneWaiting_
    // meanwhile keeps kBeside takes out.
    changed_.wait(lock, [&] { return !aloneRuns_ && holders_ == 0; });
    --aloneWaiting_;
    aloneRuns_ = true;
  } else {
    // A conversion waiting to run alone lets those under way finish first.
    changed_.wait(lock, [&] {
      return growing_.empty() && !aloneRuns_ && aloneWaiting_ == 0 &&
             (holders_ == 0 || fits(bytes));
    });
  }
  // Read before the increment, so a conversion never counts itself.
  const bool crowded = holders_ > 0;
  used_ += bytes;
  ++holders_;
  return {crowded, ++admitted_};
}

void MemoryBudget::grow(size_t bytes) {
  {
    std::unique_lock lock(mutex_);
    const Growth growth{bytes, nextOrder_++};
    growing_.push_back(&growth);
    // The others waiting to grow may be all but this one: one of them may go.
    changed_.notify_all();
    changed_.wait(lock, [&] { return fits(bytes) || goesFirst(growth); });
    // The list holds a pointer to a local, so it must go before this call returns.
    growing_.erase(std::find(growing_.begin(), growing_.end(), &growth));
    used_ += bytes;
  }
  // New conversions may start once no growth waits.
  changed_.notify_all();
}

bool MemoryBudget::goesFirst(const Growth& growth) const {
  // With capacity 100, 90 used and two holders waiting for 20 and 30, the 20 goes; the 30 then
  // waits, as one growth no longer matches two holders.
  if (growing_.size() != holders_) return false;
  return std::none_of(growing_.begin(), growing_.end(), [&](const Growth* other) {
    return other->bytes < growth.bytes ||
           (other->bytes == growth.bytes && other->order < growth.order);
  });
}

void MemoryBudget::giveBack(size_t bytes, Company company) {
  {
    std::lock_guard lock(mutex_);
    used_ -= bytes;
    --holders_;
    if (company == Company::kAlone) aloneRuns_ = false;
  }
  changed_.notify_all();
}

MemoryBudget::Share::~Share() {
  if (held_ > 0) budget_.giveBack(held_, company_);
}

void MemoryBudget::Share::take(size_t bytes) {
  if (bytes == 0) return;
  if (held_ == 0) {
    admission_ = budget_.admit(bytes, company_);
  } else {
    budget_.grow(bytes);
  }
  held_ += bytes;
}

bool MemoryBudget::Share::crowded() {
  if (held_ == 0) return false;
  if (admission_.crowded) return true;
  std::lock_guard lock(budget_.mutex_);
  // A later admission happened while this share held memory, so the two overlapped.
  return budget_.admitted_ != admission_.admitted;
}

}  // namespace imgb64::app
