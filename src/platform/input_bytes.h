// An input's content opened to be read as it is decoded (base/byte_source.h):
// a regular file where it lies, at the offsets its decoder asks for, so that
// only the decoder's windows over it are held; anything else read whole
// (whole_read.h) and held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/byte_source.h"
#include "base/byte_window.h"
#include "base/result.h"
#include "platform/system.h"
#include "platform/whole_read.h"

namespace imgb64::platform {

// What a decoder holds of a file read in place: its windows, two at most at
// once (an interlaced PNG is read twice side by side).
inline constexpr size_t kInPlaceReadBytes = 2 * base::kByteWindowBytes;

class InputBytes : public base::ByteSource {
 public:
  // Called once the decoding is over: the first read that failed, "read
  // PATH: description", else, for a file read in place, kGrewWhileRead when
  // it has bytes beyond the size it had when opened. A file that has shrunk
  // meanwhile has given the bytes it still had.
  virtual Status finish() = 0;
};

// Reads at most `into.size()` bytes at `offset`: how many were read, 0 at the
// end of the input, or the failure.
using ReadAt = std::function<Result<size_t>(uint64_t offset, std::span<uint8_t> into)>;

// A regular file of `size` bytes, read where its decoder asks, its windows
// (kInPlaceReadBytes) counted with `take` first. A size beyond kMaxInputBytes
// fails before anything is counted or read.
Result<std::unique_ptr<InputBytes>> readInPlace(uint64_t size, ReadAt readAt,
                                                const MemoryTake& take,
                                                const ReadFailures& failures);

// Content read whole, or that read's failure.
Result<std::unique_ptr<InputBytes>> holdWhole(Result<std::vector<uint8_t>> content);

}  // namespace imgb64::platform
