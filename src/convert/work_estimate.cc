/*
 * Estimates conversion work from an image's header alone, decoding no pixels. The detected format
 * selects a parser: the JPEG one walks segments to the frame header and weighs its sampling
 * factors, the PNG one reads fixed offsets in the first chunk. Each parser returns nullopt when
 * the header is cut short or makes no sense, and estimateWork then falls back on the file size, as
 * it does for other formats.
 */
#include "convert/work_estimate.h"

#include <algorithm>
#include <optional>

#include "base/byte_order.h"
#include "codec/codecs.h"
#include "codec/jpeg/marker_walk.h"
#include "codec/jpeg/markers.h"

namespace imgb64::convert {
namespace {

constexpr uint64_t kUnitsPerPixel = 2;
constexpr uint64_t kUnitsPerFileByte = 10;

// SOF0 to SOF15, leaving out the codes that share the range: DHT, JPG and DAC.
bool isFrameHeader(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != codec::kMarkerDht &&
         marker != codec::kMarkerJpg && marker != codec::kMarkerDac;
}

// SOF2, SOF6, SOF10 and SOF14: the progressive processes.
bool isProgressive(uint8_t marker) { return (marker & 0x03) == 0x02; }

// `frame` starts at the frame header's length field.
std::optional<uint64_t> frameWork(std::span<const uint8_t> frame, uint8_t marker) {
  // Before the component count come length (2 bytes), precision (1), height (2) and width (2).
  constexpr size_t kComponentsAt = 7;
  constexpr size_t kComponentBytes = 3;
  if (frame.size() <= kComponentsAt) return std::nullopt;
  const uint64_t pixels =
      uint64_t{readBigEndian16(frame.data() + 3)} * readBigEndian16(frame.data() + 5);
  const size_t components = frame[kComponentsAt];
  // Zero components would leave both maxima at 0 and divide by zero below; the size check covers
  // every component entry the loop reads.
  if (components == 0 || frame.size() < kComponentsAt + 1 + components * kComponentBytes) {
    return std::nullopt;
  }
  uint64_t sampledArea = 0;
  uint64_t maxAcross = 0;
  uint64_t maxDown = 0;
  for (size_t c = 0; c < components; ++c) {
    // An entry is id, sampling factors, table number, hence the extra 2: one for the count byte,
    // one for the id.
    const uint8_t factors = frame[kComponentsAt + 2 + c * kComponentBytes];
    const uint64_t across = factors >> 4;
    const uint64_t down = factors & 0x0F;
    if (across == 0 || down == 0) return std::nullopt;
    sampledArea += across * down;
    maxAcross = std::max(maxAcross, across);
    maxDown = std::max(maxDown, down);
  }
  // For 4:2:0 the areas are 4 + 1 + 1 = 6 over a maximum of 2 * 2, so 1.5 samples per pixel and
  // 3.5 units in a baseline file. Multiplying before dividing keeps the fraction, and the product
  // fits: pixels stay below 2^32 and the area below 2^16.
  const uint64_t samples = pixels * sampledArea / (maxAcross * maxDown);
  return kUnitsPerPixel * pixels + samples * (isProgressive(marker) ? 2 : 1);
}

// Walks the marker segments after SOI up to the frame header, passing over fill
// bytes and bytes between segments.
std::optional<uint64_t> jpegWork(std::span<const uint8_t> head) {
  size_t pos = codec::kJpegSignature.size();
  while (codec::findMarkerCode(head, pos)) {
    const uint8_t marker = head[pos++];
    // These markers have no length field, so reading a segment here would take unrelated bytes for
    // a length.
    if (codec::standsAlone(marker)) continue;
    if (isFrameHeader(marker)) return frameWork(head.subspan(pos), marker);
    // A scan or the end of the image before any frame header leaves nothing to measure.
    if (marker == codec::kMarkerSoi || marker == codec::kMarkerEoi || marker == codec::kMarkerSos)
      return std::nullopt;
    const codec::MarkerSegment segment = codec::readMarkerSegment(head, pos);
    if (segment.fault != codec::MarkerSegment::Fault::kNone) return std::nullopt;
    pos = segment.end;
  }
  return std::nullopt;
}

std::optional<uint64_t> pngWork(std::span<const uint8_t> head) {
  constexpr size_t kIhdrAt = 16;  // signature, chunk length and type
  // Width and height (4 bytes each), bit depth and colour type.
  constexpr size_t kIhdrBytes = 10;
  if (head.size() < kIhdrAt + kIhdrBytes) return std::nullopt;
  const uint64_t pixels =
      uint64_t{readBigEndian32(head.data() + kIhdrAt)} * readBigEndian32(head.data() + kIhdrAt + 4);
  const uint64_t depth = head[kIhdrAt + 8];
  uint64_t channels = 0;
  switch (head[kIhdrAt + 9]) {
    case 0:
      channels = 1;
      break;  // grey
    case 2:
      channels = 3;
      break;  // truecolour
    case 3:
      channels = 1;
      break;  // palette indices
    case 4:
      channels = 2;
      break;  // grey and alpha
    case 6:
      channels = 4;
      break;  // truecolour and alpha
    default:
      return std::nullopt;
  }
  constexpr uint64_t kUnitsPerRowByte = 3;
  // Summed in eighths of a unit so that depths below 8 bits count: 8-bit truecolour gives (16 +
  // 72) / 8 = 11 units per pixel, 1-bit grey (16 + 3) / 8, about 2.4.
  return pixels * (kUnitsPerPixel * 8 + kUnitsPerRowByte * channels * depth) / 8;
}

}  // namespace

uint64_t estimateWork(std::span<const uint8_t> head, uint64_t fileSize) {
  std::optional<uint64_t> work;
  if (const Result<image::Format> format = codec::detectFormat(head)) {
    switch (*format) {
      case image::Format::kJpeg:
        work = jpegWork(head);
        break;
      case image::Format::kPng:
        work = pngWork(head);
        break;
    }
  }
  return work.value_or(fileSize * kUnitsPerFileByte);
}

}  // namespace imgb64::convert
