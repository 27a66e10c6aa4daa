/*
 * Steps through markers in two forms, over a span and over a window, which must agree on where a
 * segment ends and on what counts as a fault. findMarkerCode leaves the position on the marker
 * code, so the length field of a segment starts one byte later.
 */
#include "codec/jpeg/structure/marker_walk.h"

#include "base/byte_order.h"
#include "codec/jpeg/structure/markers.h"

namespace imgb64::codec {

bool findMarkerCode(std::span<const uint8_t> content, size_t& pos) {
  while (pos < content.size() && content[pos] != kMarkerPrefix) ++pos;
  while (pos < content.size() && content[pos] == kMarkerPrefix) ++pos;
  // For 00 FF FF C4 from 0, `pos` ends at 3. The code found may also be 0x00, which the caller has
  // to judge.
  return pos < content.size();
}

MarkerSegment readMarkerSegment(std::span<const uint8_t> content, size_t lengthAt) {
  using Fault = MarkerSegment::Fault;
  const auto fault = [](Fault why) { return MarkerSegment{.fault = why, .payload = {}, .end = 0}; };
  if (lengthAt > content.size() || content.size() - lengthAt < 2) return fault(Fault::kCutShort);
  const size_t length = readBigEndian16(content.data() + lengthAt);
  if (length < 2) return fault(Fault::kBadLength);
  if (content.size() - lengthAt < length) return fault(Fault::kCutShort);
  // The length counts its own two bytes: with `lengthAt` 4 and length 5, the payload is bytes 6 to
  // 8 and `end` is 9.
  return {Fault::kNone, content.subspan(lengthAt + 2, length - 2), lengthAt + length};
}

bool findMarkerCode(base::ByteWindow& content, uint64_t& pos) {
  pos = content.skip(content.find(pos, kMarkerPrefix), kMarkerPrefix);
  return content.byteAt(pos).has_value();
}

MarkerSegment readMarkerSegment(base::ByteWindow& content, uint64_t lengthAt) {
  using Fault = MarkerSegment::Fault;
  const auto fault = [](Fault why) { return MarkerSegment{.fault = why, .payload = {}, .end = 0}; };
  const std::span<const uint8_t> field = content.at(lengthAt, 2);
  // The span is shorter than asked for when the content ends inside the field.
  if (field.size() < 2) return fault(Fault::kCutShort);
  const size_t length = readBigEndian16(field.data());
  if (length < 2) return fault(Fault::kBadLength);
  // Its last byte tells whether the whole segment is there.
  if (!content.byteAt(lengthAt + length - 1)) return fault(Fault::kCutShort);
  return {Fault::kNone, {}, static_cast<size_t>(lengthAt + length)};
}

}  // namespace imgb64::codec
