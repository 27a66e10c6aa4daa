// A ByteSource read through one buffer of a fixed size: the walks over a
// file's structure look at a few bytes at a time, and the decoders take the
// content in pieces, without the whole of it being held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/byte_source.h"

namespace imgb64::base {

// The buffer of one window: large enough for any JPEG marker segment.
inline constexpr size_t kByteWindowBytes = 64 * 1024;

class ByteWindow {
 public:
  // Allocates the buffer, which may throw std::bad_alloc.
  explicit ByteWindow(ByteSource& source, size_t capacity = kByteWindowBytes);

  uint64_t size() const { return source_.size(); }
  size_t capacity() const { return buffer_.size(); }

  // Up to `length` bytes from `pos` (at most the capacity), fewer only where
  // the content ends; valid until the next call. Bytes the buffer does not
  // hold are read from `pos` on, as many as it takes.
  std::span<const uint8_t> at(uint64_t pos, size_t length);

  // The bytes from `pos` on that the buffer holds, read from there when it
  // holds none; empty only at or past the end.
  std::span<const uint8_t> from(uint64_t pos);

  // The byte at `pos`; none at or past the end.
  std::optional<uint8_t> byteAt(uint64_t pos);

  // The position of the first byte from `pos` on that is `byte` (find) or
  // is not (skip); the end of the content when there is none.
  uint64_t find(uint64_t pos, uint8_t byte);
  uint64_t skip(uint64_t pos, uint8_t byte);

 private:
  ByteSource& source_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;  // where the buffer's bytes start in the content
  size_t filled_ = 0;   // how many it holds
  bool ended_ = false;  // whether the content ends with them
};

}  // namespace imgb64::base
