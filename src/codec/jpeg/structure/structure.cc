#include "codec/jpeg/structure/structure.h"

#include <cstddef>
#include <cstring>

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
// entropy-coded data beginning at `pos`, or the content's size when the data
// runs to its end. 0xFF followed by fill bytes and then 0x00 is a stuffed data
// byte; restart markers belong to the data.
size_t skipEntropyCodedData(std::span<const uint8_t> content, size_t pos) {
  while (pos < content.size()) {
    const void* found = std::memchr(content.data() + pos, kMarkerPrefix, content.size() - pos);
    if (found == nullptr) return content.size();
    const size_t prefix = static_cast<size_t>(static_cast<const uint8_t*>(found) - content.data());
    size_t next = prefix + 1;
    while (next < content.size() && content[next] == kMarkerPrefix) ++next;
    if (next >= content.size()) return content.size();
    if (content[next] != kStuffedZero && !isRestartMarker(content[next])) return prefix;
    pos = next + 1;
  }
  return content.size();
}

}  // namespace

bool endsInsideMarkerSegment(std::span<const uint8_t> content) {
  if (content.size() < 2) return true;
  if (content[0] != kMarkerPrefix || content[1] != kMarkerSoi) return false;
  size_t pos = 2;
  while (true) {
    if (!findMarkerCode(content, pos)) return true;
    const uint8_t marker = content[pos++];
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
      pos = skipEntropyCodedData(content, pos);
      if (pos == content.size()) return false;
    }
  }
}

}  // namespace imgb64::codec
