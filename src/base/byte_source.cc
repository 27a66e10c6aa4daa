/*
 * Copies whatever part of the requested range exists; testing the offset first keeps the
 * subtraction from wrapping below zero.
 */
#include "base/byte_source.h"

#include <algorithm>
#include <cstring>

namespace imgb64::base {

size_t MemoryBytes::readAt(uint64_t offset, std::span<uint8_t> into) {
  if (offset >= bytes_.size()) return 0;
  const size_t count = std::min<uint64_t>(into.size(), bytes_.size() - offset);
  std::memcpy(into.data(), bytes_.data() + offset, count);
  return count;
}

}  // namespace imgb64::base
