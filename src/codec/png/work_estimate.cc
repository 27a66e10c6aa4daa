/*
 * Weighs a PNG from its header alone: pngChunkAt finds the first chunk, and its size, depth and
 * colour type give pixels times a cost per pixel.
 */
#include "codec/png/work_estimate.h"

#include "base/byte_order.h"
#include "codec/png/chunks/chunks.h"
#include "codec/png/pixels.h"
#include "image/work_units.h"

namespace imgb64::codec {

std::optional<uint64_t> estimatePngWork(std::span<const uint8_t> head) {
  constexpr size_t kIhdrBytes = 10;  // width, height, bit depth and colour type
  constexpr uint64_t kUnitsPerRowByte = 3;
  // IHDR comes first.
  const std::optional<PngChunk> ihdr = pngChunkAt(head, kPngSignature.size());
  if (!ihdr || head.size() - ihdr->dataAt() < kIhdrBytes) return std::nullopt;
  const uint8_t* data = head.data() + ihdr->dataAt();
  const uint64_t pixels = uint64_t{readBigEndian32(data)} * readBigEndian32(data + 4);
  const std::optional<int> channels = pngChannels(data[9]);
  if (!channels) return std::nullopt;
  const uint64_t bitsPerPixel = static_cast<uint64_t>(*channels) * data[8];
  // Dividing by 8 last keeps depths below a byte: 8-bit RGB adds 9 units per pixel, 1-bit grey
  // 3/8.
  return pixels * (image::kWorkUnitsPerPixel * 8 + kUnitsPerRowByte * bitsPerPixel) / 8;
}

}  // namespace imgb64::codec
