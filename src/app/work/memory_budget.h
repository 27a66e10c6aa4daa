// A budget of memory shared by the conversions running at once. Each conversion
// counts what it holds in a share of its own: first what it holds of its
// input (platform/input_bytes.h), before it is read, then the estimate of what
// decoding and encoding take beside them; the share keeps everything counted
// until it is destroyed.
//
// A conversion's first take waits until it fits beside those under way; one
// that alone exceeds the budget runs when no other holds anything, so every
// image is converted. A later take grows the share of a conversion that holds
// memory already, which cannot give it back by waiting: it waits until it
// fits, and while it waits no new conversion starts. When every conversion
// holding memory waits to grow, none would ever give anything back, so the
// smallest of those growths (the first asked among equals) goes beyond the
// budget; a conversion alone is such a case.
//
// A conversion that failed for want of memory while others held some may be
// tried again alone: its first take then waits until no other conversion
// holds anything, and none starts beside it until it is done, as in a
// one-by-one run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace imgb64::app {

class MemoryBudget {
 public:
  explicit MemoryBudget(size_t bytes) : capacity_(bytes) {}

  // Whether a conversion runs beside others or alone.
  enum class Company { kBeside, kAlone };

  class Share;

 private:
  // A growth that waits, in the order it was asked.
  struct Growth {
    size_t bytes;
    uint64_t order;
  };

  // What a first take found: whether another conversion held memory then,
  // and how many first takes had been admitted with it.
  struct Admission {
    bool crowded;
    uint64_t admitted;
  };

  Admission admit(size_t bytes, Company company);
  void grow(size_t bytes);
  void giveBack(size_t bytes, Company company);
  bool fits(size_t bytes) const { return used_ <= capacity_ && bytes <= capacity_ - used_; }
  bool goesFirst(const Growth& growth) const;

  std::mutex mutex_;
  std::condition_variable changed_;
  const size_t capacity_;
  size_t used_ = 0;
  size_t holders_ = 0;     // conversions whose share is not empty
  uint64_t admitted_ = 0;  // first takes admitted so far
  size_t aloneWaiting_ = 0;
  bool aloneRuns_ = false;
  std::vector<const Growth*> growing_;
  uint64_t nextOrder_ = 0;
};

// What one conversion holds of a budget; destroying it gives everything back.
class MemoryBudget::Share {
 public:
  explicit Share(MemoryBudget& budget, Company company = Company::kBeside)
      : budget_(budget), company_(company) {}
  ~Share();
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  // Blocks until `bytes` more can be counted for this conversion.
  void take(size_t bytes);

  // Whether another conversion has held memory at some time while this one
  // did.
  bool crowded();

 private:
  MemoryBudget& budget_;
  const Company company_;
  size_t held_ = 0;
  Admission admission_{};
};

}  // namespace imgb64::app
