/*
 * Keeps one stretch of the source buffered and refills it when a request leaves that stretch.
 * Reading happens in at(), which from() calls once nothing is held at a position; find() and
 * skip() walk the content through from(). A refill overwrites the buffer, so earlier spans must
 * not be kept.
 */
#include "base/byte_window.h"

#include <algorithm>
#include <cstring>

namespace imgb64::base {

ByteWindow::ByteWindow(ByteSource& source, size_t capacity) : source_(source), buffer_(capacity) {}

std::span<const uint8_t> ByteWindow::at(uint64_t pos, size_t length) {
  length = std::min(length, buffer_.size());
  // A position just past the held bytes counts as held, so asking at a known end gives an empty
  // span without another read.
  const bool held = pos >= start_ && pos - start_ <= filled_;
  // With 8 bytes held from 0, at(6, 4) finds only 2 and rereads from 6, unless the content ends
  // there.
  if (!held || (filled_ - (pos - start_) < length && !ended_)) {
    start_ = pos;
    filled_ = source_.readAt(pos, buffer_);
    ended_ = filled_ < buffer_.size();
  }
  const size_t from = static_cast<size_t>(pos - start_);
  return std::span<const uint8_t>(buffer_).subspan(from, std::min(length, filled_ - from));
}

std::optional<uint8_t> ByteWindow::byteAt(uint64_t pos) {
  const std::span<const uint8_t> bytes = at(pos, 1);
  if (bytes.empty()) return std::nullopt;
  return bytes[0];
}

std::span<const uint8_t> ByteWindow::from(uint64_t pos) {
  // Even one held byte is returned without a refill, so callers must loop.
  if (pos < start_ || pos - start_ >= filled_) return at(pos, buffer_.size());
  return std::span<const uint8_t>(buffer_).subspan(static_cast<size_t>(pos - start_),
                                                   filled_ - static_cast<size_t>(pos - start_));
}

uint64_t ByteWindow::find(uint64_t pos, uint8_t byte) {
  for (;;) {
    const std::span<const uint8_t> bytes = from(pos);
    if (bytes.empty()) return pos;
    const void* found = std::memchr(bytes.data(), byte, bytes.size());
    if (found != nullptr) return pos + (static_cast<const uint8_t*>(found) - bytes.data());
    pos += bytes.size();
  }
}

uint64_t ByteWindow::skip(uint64_t pos, uint8_t byte) {
  for (;;) {
    const std::span<const uint8_t> bytes = from(pos);
    if (bytes.empty()) return pos;
    const auto other =
        std::find_if(bytes.begin(), bytes.end(), [byte](uint8_t b) { return b != byte; });
    // If the whole piece matched, this moves to its end and the next from() refills.
    pos += static_cast<uint64_t>(other - bytes.begin());
    if (other != bytes.end()) return pos;
  }
}

}  // namespace imgb64::base
