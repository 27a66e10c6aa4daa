// The PNG signature and chunks: data length, type, data, then the CRC-32 of
// type and data, every number big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace imgb64::codec {

inline constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                         0x0D, 0x0A, 0x1A, 0x0A};

// The most data one chunk may hold: 2^31 - 1 bytes.
inline constexpr size_t kMaxPngChunkData = 0x7FFF'FFFF;

// Appends one chunk. `type` is the four-letter chunk name; `data` holds at most
// kMaxPngChunkData bytes.
void appendPngChunk(std::vector<uint8_t>& out, std::string_view type,
                    std::span<const uint8_t> data);

}  // namespace imgb64::codec
