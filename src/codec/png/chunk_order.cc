/*
 * Checks chunk order in a single pass over the headers, carrying two flags for what has already
 * gone by; chunk data and checksums are not examined.
 */
#include "codec/png/chunk_order.h"

#include <string>
#include <string_view>

#include "base/byte_order.h"
#include "codec/png/chunks.h"

namespace imgb64::codec {
namespace {

constexpr size_t kFrameBytes = 12;  // length, type and CRC around a chunk's data

}  // namespace

Status checkChunkOrder(std::span<const uint8_t> content) {
  bool imageDataSeen = false;
  bool paletteSeen = false;
  size_t pos = kPngSignature.size();
  // Content shorter than this ends the walk with success. The condition also keeps the subtraction
  // in the length check below from wrapping.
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
    // A chunk at 8 with 13 data bytes puts the next one at 33.
    pos += kFrameBytes + length;
  }
  return Status::success();
}

}  // namespace imgb64::codec
