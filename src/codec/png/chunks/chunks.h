// The PNG signature and chunks: data length, type, data, then the CRC-32 of
// type and data, every number big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/byte_window.h"

namespace imgb64::codec {

inline constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                         0x0D, 0x0A, 0x1A, 0x0A};

// The most data one chunk may hold: 2^31 - 1 bytes.
inline constexpr size_t kMaxPngChunkData = 0x7FFF'FFFF;

// Length, type and CRC around a chunk's data.
inline constexpr size_t kPngChunkFrameBytes = 12;

// One chunk as its header gives it.
struct PngChunk {
  size_t pos = 0;              // where its length field starts
  uint32_t length = 0;         // the data length that the header gives
  std::array<char, 4> name{};  // the four-letter chunk name
  bool whole = false;          // whether its data and CRC end within the content

  std::string_view type() const { return {name.data(), name.size()}; }
  size_t dataAt() const { return pos + 8; }
  // Where the next chunk starts; only a whole chunk has one.
  size_t end() const { return pos + kPngChunkFrameBytes + length; }
};

// The chunk at `pos` of `content`; nothing when fewer than kPngChunkFrameBytes
// bytes are left from there. Walking the chunks of a stream goes from the
// first, after the signature, to the end() of each whole one.
std::optional<PngChunk> pngChunkAt(std::span<const uint8_t> content, size_t pos);

// The same for content read through a window: whether the chunk is whole is
// told by its last byte being there.
std::optional<PngChunk> pngChunkAt(base::ByteWindow& content, uint64_t pos);

// Appends one chunk. `type` is the four-letter chunk name; `data` holds at most
// kMaxPngChunkData bytes.
void appendPngChunk(std::vector<uint8_t>& out, std::string_view type,
                    std::span<const uint8_t> data);

}  // namespace imgb64::codec
