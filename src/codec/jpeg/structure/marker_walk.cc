#include "codec/jpeg/structure/marker_walk.h"

#include "base/byte_order.h"
#include "codec/jpeg/structure/markers.h"

namespace imgb64::codec {

bool findMarkerCode(std::span<const uint8_t> content, size_t& pos) {
  while (pos < content.size() && content[pos] != kMarkerPrefix) ++pos;
  while (pos < content.size() && content[pos] == kMarkerPrefix) ++pos;
  return pos < content.size();
}

MarkerSegment readMarkerSegment(std::span<const uint8_t> content, size_t lengthAt) {
  using Fault = MarkerSegment::Fault;
  const auto fault = [](Fault why) { return MarkerSegment{.fault = why, .payload = {}, .end = 0}; };
  if (lengthAt > content.size() || content.size() - lengthAt < 2) return fault(Fault::kCutShort);
  const size_t length = readBigEndian16(content.data() + lengthAt);
  if (length < 2) return fault(Fault::kBadLength);
  if (content.size() - lengthAt < length) return fault(Fault::kCutShort);
  return {Fault::kNone, content.subspan(lengthAt + 2, length - 2), lengthAt + length};
}

}  // namespace imgb64::codec
