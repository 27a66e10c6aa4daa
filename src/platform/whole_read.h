// Reading the whole of an input through a platform's read call: a regular file
// up to the size it has when the read starts, anything else (a device, a pipe,
// a regular file that tells a size of 0 but has content, as those of /proc do)
// up to its end, in a buffer that grows as it fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/system.h"

namespace imgb64::platform {

// Inputs larger than this are refused rather than read: no image within the
// pixel budget needs more, and a device file must not exhaust memory.
inline constexpr size_t kMaxInputBytes = size_t{1} << 30;

// The description of a regular file found longer than its size, not 0, once
// that many bytes have been read: "read PATH: file grew while being read".
inline constexpr std::string_view kGrewWhileRead = "file grew while being read";

// Reads at most `capacity` bytes into `buffer`: how many were read, 0 at the end
// of the input, or the failure.
using ReadSome = std::function<Result<size_t>(uint8_t* buffer, size_t capacity)>;

// How a platform words the failures of a whole read, each "read PATH: description".
struct ReadFailures {
  std::function<Error()> tooLarge;  // an input beyond the limit
  std::function<Error()> grew;      // a regular file longer than its size, not 0
  std::function<Error()> noMemory;  // a buffer that cannot be allocated
};

// Reads a regular file of `size` bytes into one buffer of that size, counted
// with `take` first, then checks that the file ends there. One that has grown
// meanwhile fails; one that has shrunk gives the bytes it still has. A size
// beyond kMaxInputBytes fails before anything is read. A size of 0 is no
// promise: a file that has content all the same is read on as readStream
// reads, up to kMaxInputBytes.
Result<std::vector<uint8_t>> readRegularFile(uint64_t size, const ReadSome& readSome,
                                             const MemoryTake& take, const ReadFailures& failures);

// Reads an input of unknown size up to its end. The buffer doubles as it fills
// but never beyond `limit` bytes; an input longer than that fails. Each larger
// buffer is counted with `take` in full before it is allocated, since the
// smaller one is held until its bytes are copied.
Result<std::vector<uint8_t>> readStream(size_t limit, const ReadSome& readSome,
                                        const MemoryTake& take, const ReadFailures& failures);

}  // namespace imgb64::platform
