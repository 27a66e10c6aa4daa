// The ICC profile of a JPEG file, which APP2 segments carry in chunks: each
// payload is "ICC_PROFILE\0", the chunk's sequence number (1..N), the number
// of chunks N, then that chunk's part of the profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace imgb64::codec {

// Whether an APP2 payload is a chunk of an ICC profile (it starts with the name).
bool isIccChunk(std::span<const uint8_t> payload);

// The profile put together from the APP2 payloads of a file, in file order
// (payloads that are not ICC chunks are passed over). Empty unless the chunks
// are exactly 1, 2, ..., N in that order, each declaring the same N, and the
// profile is neither empty nor larger than `limit`: a missing, repeated or
// misplaced chunk, or one whose count disagrees, leaves no profile at all.
std::vector<uint8_t> reassembleIccProfile(std::span<const std::span<const uint8_t>> payloads,
                                          size_t limit);

}  // namespace imgb64::codec
