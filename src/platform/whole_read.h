// Reading the whole of an input through a platform's read call, into a buffer
// that starts at the size the input claims and grows when it holds more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/result.h"

namespace imgb64::platform {

// Inputs larger than this are refused rather than read: no image within the
// pixel budget needs more, and a device file must not exhaust memory.
inline constexpr size_t kMaxInputBytes = size_t{1} << 30;

// Reads at most `capacity` bytes into `buffer`: how many were read, 0 at the end
// of the input, or the failure.
using ReadSome = std::function<Result<size_t>(uint8_t* buffer, size_t capacity)>;

// Calls `readSome` until the end of the input. `expectedSize` is the size the
// input claims (0 when unknown); an input beyond kMaxInputBytes fails with
// `tooLarge()`.
Result<std::vector<uint8_t>> readWhole(size_t expectedSize, const ReadSome& readSome,
                                       const std::function<Error()>& tooLarge);

}  // namespace imgb64::platform
