#include "platform/whole_read.h"

#include <algorithm>
#include <new>
#include <optional>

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

// The next byte of the input, if it has more to give than what has been read.
Result<std::optional<uint8_t>> nextByte(const ReadSome& readSome) {
  uint8_t next = 0;
  Result<size_t> count = readSome(&next, 1);
  if (!count) return count.error();
  return *count > 0 ? std::optional<uint8_t>(next) : std::nullopt;
}

// The size of the buffer that follows one of `current` bytes in a read of
// unknown size.
size_t nextStreamBuffer(size_t current, size_t limit) {
  return std::min(limit, std::max(kFirstStreamBuffer, current * 2));
}

// Reads on into `content`, whose first `used` bytes are read, up to the end of
// the input (see readStream).
Result<std::vector<uint8_t>> readOn(std::vector<uint8_t> content, size_t used, size_t limit,
                                    const ReadSome& readSome, const MemoryTake& take,
                                    const ReadFailures& failures) {
  for (;;) {
    Result<size_t> filled = fill(content, used, readSome);
    if (!filled) return filled.error();
    used = *filled;
    if (used < content.size()) {
      content.resize(used);
      return content;
    }
    if (content.size() == limit) {
      Result<std::optional<uint8_t>> next = nextByte(readSome);
      if (!next) return next.error();
      if (*next) return failures.tooLarge();
      return content;
    }
    if (!enlarge(content, nextStreamBuffer(content.size(), limit), take)) {
      return failures.noMemory().causedByShortage();
    }
  }
}

}  // namespace

Result<std::vector<uint8_t>> readRegularFile(uint64_t size, const ReadSome& readSome,
                                             const MemoryTake& take, const ReadFailures& failures) {
  if (size > kMaxInputBytes) return failures.tooLarge();
  std::vector<uint8_t> content;
  if (!enlarge(content, static_cast<size_t>(size), take)) {
    return failures.noMemory().causedByShortage();
  }
  Result<size_t> used = fill(content, 0, readSome);
  if (!used) return used.error();
  if (*used < content.size()) {
    content.resize(*used);
    return content;
  }
  Result<std::optional<uint8_t>> next = nextByte(readSome);
  if (!next) return next.error();
  if (!*next) return content;
  if (size > 0) return failures.grew();
  // A file that tells no size, as those of /proc do, is read as a stream.
  if (!enlarge(content, nextStreamBuffer(0, kMaxInputBytes), take)) {
    return failures.noMemory().causedByShortage();
  }
  content[0] = **next;
  return readOn(std::move(content), 1, kMaxInputBytes, readSome, take, failures);
}

Result<std::vector<uint8_t>> readStream(size_t limit, const ReadSome& readSome,
                                        const MemoryTake& take, const ReadFailures& failures) {
  return readOn({}, 0, limit, readSome, take, failures);
}

}  // namespace imgb64::platform
