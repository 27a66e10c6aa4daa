// PNG chunks made for tests, framed and with their CRC as the encoder writes
// them (codec::appendPngChunk), and put into PNG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "codec/png/chunks/chunks.h"

namespace imgb64::testing {

inline std::vector<uint8_t> pngChunk(std::string_view type, std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  codec::appendPngChunk(out, type, data);
  return out;
}

// The PNG with these chunks right after its IHDR chunk, which comes first and
// holds 13 bytes.
inline std::vector<uint8_t> withChunksAfterHeader(
    const std::vector<uint8_t>& png, std::initializer_list<std::vector<uint8_t>> chunks) {
  constexpr size_t kAfterHeader = codec::kPngSignature.size() + codec::kPngChunkFrameBytes + 13;
  std::vector<uint8_t> out(png.begin(), png.begin() + kAfterHeader);
  for (const std::vector<uint8_t>& chunk : chunks) {
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

}  // namespace imgb64::testing
