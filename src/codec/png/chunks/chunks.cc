#include "codec/png/chunks/chunks.h"

#include <libdeflate.h>

#include "base/byte_order.h"

namespace imgb64::codec {

void appendPngChunk(std::vector<uint8_t>& out, std::string_view type,
                    std::span<const uint8_t> data) {
  appendBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  appendBigEndian32(out, libdeflate_crc32(0, out.data() + typeStart, out.size() - typeStart));
}

std::optional<PngChunk> pngChunkAt(std::span<const uint8_t> content, size_t pos) {
  if (pos > content.size() || content.size() - pos < kPngChunkFrameBytes) return std::nullopt;
  const uint8_t* header = content.data() + pos;
  const uint32_t length = readBigEndian32(header);
  return PngChunk{.pos = pos,
                  .length = length,
                  .type = std::string_view(reinterpret_cast<const char*>(header + 4), 4),
                  .whole = length <= content.size() - pos - kPngChunkFrameBytes};
}

}  // namespace imgb64::codec
