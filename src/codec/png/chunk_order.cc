#include "codec/png/chunk_order.h"

#include <string>
#include <string_view>

namespace imgb64::codec {
namespace {

constexpr size_t kSignatureBytes = 8;
constexpr size_t kFrameBytes = 12;  // length, type and CRC around a chunk's data

uint32_t readBigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

}  // namespace

Status checkChunkOrder(std::span<const uint8_t> content) {
  bool imageDataSeen = false;
  bool paletteSeen = false;
  size_t pos = kSignatureBytes;
  while (pos + kFrameBytes <= content.size()) {
    const uint8_t* header = content.data() + pos;
    const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
    if (type == "IEND") break;
    if (type == "IDAT") imageDataSeen = true;
    if ((type == "PLTE" || type == "tRNS") && imageDataSeen) {
      return Error("png: invalid format: " + std::string(type) + " chunk after the image data");
    }
    if (type == "PLTE" && paletteSeen) return Error("png: invalid format: duplicate PLTE chunk");
    if (type == "PLTE") paletteSeen = true;
    const uint32_t length = readBigEndian32(header);
    if (length > content.size() - pos - kFrameBytes) break;
    pos += kFrameBytes + length;
  }
  return Status::success();
}

}  // namespace imgb64::codec
