#include "platform/input_bytes.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

namespace imgb64::platform {
namespace {

// A regular file read where it lies. Its size is the one it had when opened,
// lowered to where a read found it ending sooner or failed: nothing past that
// is read again, so that every reader sees the same content.
class InPlaceBytes final : public InputBytes {
 public:
  InPlaceBytes(uint64_t size, ReadAt readAt, ReadFailures failures)
      : openedSize_(size),
        size_(size),
        readAt_(std::move(readAt)),
        failures_(std::move(failures)) {}

  uint64_t size() const override { return size_; }

  // Called from the libraries' callbacks, so it throws nothing: an error
  // text that cannot be allocated is told as a shortage by finish().
  size_t readAt(uint64_t offset, std::span<uint8_t> into) override {
    if (offset >= size_) return 0;
    into = into.first(static_cast<size_t>(std::min<uint64_t>(into.size(), size_ - offset)));
    size_t used = 0;
    try {
      while (used < into.size()) {
        Result<size_t> count = readAt_(offset + used, into.subspan(used));
        if (!count) {
          if (!failure_) failure_ = count.error();
          break;
        }
        if (*count == 0) break;
        used += *count;
      }
    } catch (const std::bad_alloc&) {
      shortOfMemory_ = true;
    }
    if (used < into.size()) size_ = offset + used;
    return used;
  }

  Status finish() override {
    if (shortOfMemory_) return failures_.noMemory().causedByShortage();
    if (failure_) return *failure_;
    uint8_t next = 0;
    Result<size_t> beyond = readAt_(openedSize_, std::span<uint8_t>(&next, 1));
    if (!beyond) return beyond.error();
    if (*beyond > 0) return failures_.grew();
    return Status::success();
  }

 private:
  const uint64_t openedSize_;
  uint64_t size_;
  ReadAt readAt_;
  ReadFailures failures_;
  std::optional<Error> failure_;
  bool shortOfMemory_ = false;
};

// Content read whole, held in memory.
class HeldBytes final : public InputBytes {
 public:
  explicit HeldBytes(std::vector<uint8_t> content)
      : content_(std::move(content)), bytes_(content_) {}

  uint64_t size() const override { return bytes_.size(); }
  size_t readAt(uint64_t offset, std::span<uint8_t> into) override {
    return bytes_.readAt(offset, into);
  }
  Status finish() override { return Status::success(); }

 private:
  std::vector<uint8_t> content_;
  base::MemoryBytes bytes_;
};

}  // namespace

Result<std::unique_ptr<InputBytes>> readInPlace(uint64_t size, ReadAt readAt,
                                                const MemoryTake& take,
                                                const ReadFailures& failures) {
  if (size > kMaxInputBytes) return failures.tooLarge();
  if (take) take(kInPlaceReadBytes);
  return std::unique_ptr<InputBytes>(
      std::make_unique<InPlaceBytes>(size, std::move(readAt), failures));
}

Result<std::unique_ptr<InputBytes>> holdWhole(Result<std::vector<uint8_t>> content) {
  if (!content) return content.error();
  return std::unique_ptr<InputBytes>(std::make_unique<HeldBytes>(std::move(*content)));
}

}  // namespace imgb64::platform
