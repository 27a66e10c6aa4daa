#include "codec/png/chunks.h"

#include <libdeflate.h>

namespace imgb64::codec {

void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  out.insert(out.end(), {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                         static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

void appendPngChunk(std::vector<uint8_t>& out, std::string_view type,
                    std::span<const uint8_t> data) {
  appendBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  appendBigEndian32(out, libdeflate_crc32(0, out.data() + typeStart, out.size() - typeStart));
}

}  // namespace imgb64::codec
