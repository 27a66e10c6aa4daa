/*
 * Walks the marker segments after the signature to the first frame header, then turns its
 * dimensions and sampling factors into a work figure. Each segment is stepped over by its length
 * field, so a faulty one ends the walk without a result.
 */
#include "codec/jpeg/work_estimate.h"

#include <algorithm>

#include "base/byte_order.h"
#include "codec/jpeg/structure/marker_walk.h"
#include "codec/jpeg/structure/markers.h"
#include "image/work_units.h"

namespace imgb64::codec {
namespace {

// SOF0 to SOF15, leaving out the codes that share the range: DHT, JPG and DAC.
bool isFrameHeader(uint8_t marker) {
  return marker >= kMarkerSof0 && marker <= kMarkerSof15 && marker != kMarkerDht &&
         marker != kMarkerJpg && marker != kMarkerDac;
}

// SOF2, SOF6, SOF10 and SOF14: the progressive processes.
bool isProgressive(uint8_t marker) { return (marker & 0x03) == 0x02; }

// `frame` starts at the frame header's length field.
std::optional<uint64_t> frameWork(std::span<const uint8_t> frame, uint8_t marker) {
  // Counted from the length field: two bytes of length, one of precision, two each of height and
  // width, then the component count. The sampling factors are the second of a component's three
  // bytes.
  constexpr size_t kComponentsAt = 7;
  constexpr size_t kComponentBytes = 3;
  if (frame.size() <= kComponentsAt) return std::nullopt;
  const uint64_t pixels =
      uint64_t{readBigEndian16(frame.data() + 3)} * readBigEndian16(frame.data() + 5);
  const size_t components = frame[kComponentsAt];
  if (components == 0 || frame.size() < kComponentsAt + 1 + components * kComponentBytes) {
    return std::nullopt;
  }
  uint64_t sampledArea = 0;
  uint64_t maxAcross = 0;
  uint64_t maxDown = 0;
  for (size_t c = 0; c < components; ++c) {
    const uint8_t factors = frame[kComponentsAt + 2 + c * kComponentBytes];
    const uint64_t across = factors >> 4;
    const uint64_t down = factors & 0x0F;
    if (across == 0 || down == 0) return std::nullopt;
    sampledArea += across * down;
    maxAcross = std::max(maxAcross, across);
    maxDown = std::max(maxDown, down);
  }
  // Samples per pixel are the summed factors over the largest ones: 2x2, 1x1 and 1x1 (4:2:0) give
  // 6 / 4, or 1.5. Multiplying first keeps the fraction, and the product stays below 2^48.
  const uint64_t samples = pixels * sampledArea / (maxAcross * maxDown);
  return image::kWorkUnitsPerPixel * pixels + samples * (isProgressive(marker) ? 2 : 1);
}

}  // namespace

std::optional<uint64_t> estimateJpegWork(std::span<const uint8_t> head) {
  size_t pos = kJpegSignature.size();
  while (findMarkerCode(head, pos)) {
    const uint8_t marker = head[pos++];
    if (standsAlone(marker)) continue;
    if (isFrameHeader(marker)) return frameWork(head.subspan(pos), marker);
    // Tested before a length is read: SOI and EOI have none, and entropy-coded data follows SOS.
    if (marker == kMarkerSoi || marker == kMarkerEoi || marker == kMarkerSos) return std::nullopt;
    const MarkerSegment segment = readMarkerSegment(head, pos);
    if (segment.fault != MarkerSegment::Fault::kNone) return std::nullopt;
    pos = segment.end;
  }
  return std::nullopt;
}

}  // namespace imgb64::codec
