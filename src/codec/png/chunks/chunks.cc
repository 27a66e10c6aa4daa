/*
 * Writes PNG chunks and reads their headers back, from memory or through a window. Both readers
 * share one header parser and differ in how they tell that a chunk is whole.
 */
#include "codec/png/chunks/chunks.h"

#include <libdeflate.h>

#include <algorithm>

#include "base/byte_order.h"

namespace imgb64::codec {

void appendPngChunk(std::vector<uint8_t>& out, std::string_view type,
                    std::span<const uint8_t> data) {
  appendBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // Taken over the bytes just appended, from the type on, so the length field stays out of the
  // checksum.
  appendBigEndian32(out, libdeflate_crc32(0, out.data() + typeStart, out.size() - typeStart));
}

namespace {

// The chunk whose first eight bytes are `header`, not yet known to be whole.
PngChunk chunkOf(const uint8_t* header, size_t pos) {
  PngChunk chunk{.pos = pos, .length = readBigEndian32(header), .name = {}, .whole = false};
  std::copy(header + 4, header + 8, chunk.name.begin());
  return chunk;
}

}  // namespace

std::optional<PngChunk> pngChunkAt(std::span<const uint8_t> content, size_t pos) {
  if (pos > content.size() || content.size() - pos < kPngChunkFrameBytes) return std::nullopt;
  PngChunk chunk = chunkOf(content.data() + pos, pos);
  // With 20 bytes left, a length of 8 is whole and 9 is not; the check above keeps the subtraction
  // from wrapping.
  chunk.whole = chunk.length <= content.size() - pos - kPngChunkFrameBytes;
  return chunk;
}

std::optional<PngChunk> pngChunkAt(base::ByteWindow& content, uint64_t pos) {
  const std::span<const uint8_t> frame = content.at(pos, kPngChunkFrameBytes);
  if (frame.size() < kPngChunkFrameBytes) return std::nullopt;
  PngChunk chunk = chunkOf(frame.data(), static_cast<size_t>(pos));
  const uint64_t left = content.size() - std::min(content.size(), pos);
  // The size may promise more than can be read, so the last CRC byte, at pos + 11 for an empty
  // chunk, must be there too.
  chunk.whole = chunk.length <= left - std::min<uint64_t>(left, kPngChunkFrameBytes) &&
                content.byteAt(pos + kPngChunkFrameBytes + chunk.length - 1).has_value();
  return chunk;
}

}  // namespace imgb64::codec
