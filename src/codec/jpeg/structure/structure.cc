#include "codec/jpeg/structure/structure.h"

#include <cstdint>
#include <optional>
#include <span>

#include "base/byte_window.h"
#include "codec/jpeg/structure/marker_walk.h"
#include "codec/jpeg/structure/markers.h"

namespace imgb64::codec {
namespace {

constexpr uint8_t kStuffedZero = 0x00;

// How libjpeg treats a marker that it meets between segments.
enum class MarkerKind {
  kStandalone,  // no length field and no payload: TEM and RSTn
  kSegment,     // a length field and a payload, which the library reads
  kRefused,     // an error at once, before any length is read
};

MarkerKind kindOf(uint8_t marker) {
  if (standsAlone(marker)) return MarkerKind::kStandalone;
  if (marker >= kMarkerApp0 && marker <= kMarkerApp15) return MarkerKind::kSegment;
  switch (marker) {
    case kMarkerSof0:  // SOF0 to SOF2, SOF9 and SOF10: the processes the library decodes
    case kMarkerSof1:
    case kMarkerSof2:
    case kMarkerSof9:
    case kMarkerSof10:
    case kMarkerDht:
    case kMarkerDac:
    case kMarkerSos:
    case kMarkerDqt:
    case kMarkerDnl:
    case kMarkerDri:
    case kMarkerCom:
      return MarkerKind::kSegment;
    default:  // a second SOI, the other SOFn, and the reserved codes
      return MarkerKind::kRefused;
  }
}

// Returns the position of the 0xFF that starts the first marker after the
// entropy-coded data beginning at `pos`, or none when the data runs to the
// end of the content. 0xFF followed by fill bytes and then 0x00 is a stuffed
// data byte; restart markers belong to the data.
std::optional<uint64_t> skipEntropyCodedData(base::ByteWindow& content, uint64_t pos) {
  for (;;) {
    const uint64_t prefix = content.find(pos, kMarkerPrefix);
    const uint64_t next = content.skip(prefix + 1, kMarkerPrefix);
    const std::optional<uint8_t> code = content.byteAt(next);
    if (!code) return std::nullopt;
    if (*code != kStuffedZero && !isRestartMarker(*code)) return prefix;
    pos = next + 1;
  }
}

}  // namespace

bool endsInsideMarkerSegment(base::ByteSource& source) {
  base::ByteWindow content(source);
  const std::span<const uint8_t> start = content.at(0, 2);
  if (start.size() < 2) return true;
  if (start[0] != kMarkerPrefix || start[1] != kMarkerSoi) return false;
  uint64_t pos = 2;
  while (true) {
    if (!findMarkerCode(content, pos)) return true;
    const uint8_t marker = *content.byteAt(pos++);
    if (marker == kMarkerEoi) return false;
    if (marker == kStuffedZero) continue;  // not a marker: extraneous bytes
    const MarkerKind kind = kindOf(marker);
    if (kind == MarkerKind::kStandalone) continue;
    if (kind == MarkerKind::kRefused) return false;
    const MarkerSegment segment = readMarkerSegment(content, pos);
    if (segment.fault == MarkerSegment::Fault::kCutShort) return true;
    if (segment.fault == MarkerSegment::Fault::kBadLength) return false;
    pos = segment.end;
    if (marker == kMarkerSos) {
      const std::optional<uint64_t> next = skipEntropyCodedData(content, pos);
      if (!next) return false;
      pos = *next;
    }
  }
}

}  // namespace imgb64::codec
