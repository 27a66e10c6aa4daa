#include "platform/whole_read.h"

#include <algorithm>
#include <new>

namespace imgb64::platform {
namespace {

// The first buffer of an input of unknown size.
constexpr size_t kFirstStreamBuffer = 64 * 1024;

// Counts `bytes` and makes `content` hold that many, without growing its
// capacity past them.
bool enlarge(std::vector<uint8_t>& content, size_t bytes, const MemoryTake& take) {
  if (take) take(bytes);
  try {
    content.reserve(bytes);
    content.resize(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Reads into `content` from `used` until it is full or the input ends; the
// bytes read in all.
Result<size_t> fill(std::vector<uint8_t>& content, size_t used, const ReadSome& readSome) {
  while (used < content.size()) {
    Result<size_t> count = readSome(content.data() + used, content.size() - used);
    if (!count) return count.error();
    if (*count == 0) break;
    used += *count;
  }
  return used;
}

// Whether the input has more to give than what has been read.
Result<bool> hasMore(const ReadSome& readSome) {
  uint8_t probe = 0;
  Result<size_t> count = readSome(&probe, 1);
  if (!count) return count.error();
  return *count > 0;
}

}  // namespace

Result<std::vector<uint8_t>> readRegularFile(uint64_t size, const ReadSome& readSome,
                                             const MemoryTake& take, const ReadFailures& failures) {
  if (size > kMaxInputBytes) return failures.tooLarge();
  std::vector<uint8_t> content;
  if (!enlarge(content, static_cast<size_t>(size), take)) return failures.noMemory();
  Result<size_t> used = fill(content, 0, readSome);
  if (!used) return used.error();
  if (*used < content.size()) {
    content.resize(*used);
    return content;
  }
  Result<bool> more = hasMore(readSome);
  if (!more) return more.error();
  if (*more) return failures.grew();
  return content;
}

Result<std::vector<uint8_t>> readStream(size_t limit, const ReadSome& readSome,
                                        const MemoryTake& take, const ReadFailures& failures) {
  std::vector<uint8_t> content;
  size_t used = 0;
  for (;;) {
    if (content.size() == limit) {
      Result<bool> more = hasMore(readSome);
      if (!more) return more.error();
      if (*more) return failures.tooLarge();
      return content;
    }
    const size_t next = std::min(limit, std::max(kFirstStreamBuffer, content.size() * 2));
    if (!enlarge(content, next, take)) return failures.noMemory();
    Result<size_t> filled = fill(content, used, readSome);
    if (!filled) return filled.error();
    used = *filled;
    if (used < content.size()) {
      content.resize(used);
      return content;
    }
  }
}

}  // namespace imgb64::platform
