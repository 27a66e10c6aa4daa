/*
 * Rebuilds the header of an encoder's stream so that its tables sit in one DQT and one DHT
 * segment. readHeaderSegments splits the header up to SOS into payload views that point into the
 * input, so the input must outlive them. mergeTableSegments gathers the tables from those views,
 * adds the extra ones, and copies everything from SOS on unchanged. Anything unexpected in the
 * header is an error, not something to pass over.
 */
#include "codec/jpeg/structure/segments.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_order.h"
#include "codec/jpeg/structure/marker_walk.h"

namespace imgb64::codec {
namespace {

constexpr size_t kQuantTableBytes = 65;  // precision and id, then 64 entries
// The 16-bit length field counts its own two bytes, which leaves 65533 for the body.
constexpr size_t kMaxSegmentBody = 0xFFFF - 2;
constexpr size_t kQuantTableIds = 4;

Error malformed(std::string_view what) {
  return Error("jpeg: malformed encoder output: " + std::string(what));
}

// Markers that carry a length field: SOF0 to COM apart from RST0 to RST7, SOI and EOI.
bool startsSegment(uint8_t marker) {
  return marker >= kMarkerSof0 && marker != kMarkerPrefix &&
         !(marker >= kMarkerRst0 && marker <= kMarkerEoi);
}

// `body` must not exceed kMaxSegmentBody, or the cast would cut the length down. A body of 130
// bytes is written with length 132.
void appendSegment(std::vector<uint8_t>& out, uint8_t marker, std::span<const uint8_t> body) {
  out.insert(out.end(), {kMarkerPrefix, marker});
  appendBigEndian16(out, static_cast<uint16_t>(body.size() + 2));
  out.insert(out.end(), body.begin(), body.end());
}

// Appends the tables of one DQT payload to `body` and marks their ids as defined.
Status collectQuantTables(std::span<const uint8_t> payload, std::vector<uint8_t>& body,
                          std::array<bool, kQuantTableIds>& defined) {
  // A payload may hold several tables: two make 130 bytes, starting at 0 and 65. The size check
  // inside keeps `pos` from stepping past the end.
  for (size_t pos = 0; pos < payload.size(); pos += kQuantTableBytes) {
    const uint8_t precisionAndId = payload[pos];
    if (precisionAndId >> 4 != 0) return malformed("quantisation table that is not 8-bit");
    if ((precisionAndId & 0x0F) >= kQuantTableIds) return malformed("quantisation table id");
    if (payload.size() - pos < kQuantTableBytes) return malformed("DQT segment cut short");
    defined[precisionAndId & 0x0F] = true;
  }
  // Copied only once every table has passed, so a refused payload adds nothing to `body`.
  body.insert(body.end(), payload.begin(), payload.end());
  return Status::success();
}

// Must run after the stream's own DQT segments are collected, since an id already defined there is
// skipped. Of two extra tables with the same id, the first is kept.
Status addExtraTables(std::span<const QuantTable> extraTables, std::vector<uint8_t>& body,
                      std::array<bool, kQuantTableIds>& defined) {
  for (const QuantTable& table : extraTables) {
    if (table.id >= kQuantTableIds) return malformed("quantisation table id");
    if (defined[table.id]) continue;
    // The id is below 4, so the upper half of this byte is 0, which marks 8-bit entries.
    body.push_back(table.id);
    body.insert(body.end(), table.zigzag.begin(), table.zigzag.end());
    defined[table.id] = true;
  }
  return Status::success();
}

}  // namespace

Result<std::vector<JpegSegment>> readHeaderSegments(std::span<const uint8_t> stream) {
  if (stream.size() < kJpegSignature.size() ||
      !std::equal(kJpegSignature.begin(), kJpegSignature.end(), stream.begin())) {
    return malformed("no SOI marker");
  }
  std::vector<JpegSegment> segments;
  for (size_t pos = 2;;) {
    // A marker and its length field take four bytes. `pos` never passes the end, because a segment
    // without a fault ends within the stream.
    if (stream.size() - pos < 4) return malformed("header cut short");
    // Segments must follow each other directly; fill bytes between them are refused.
    if (stream[pos] != kMarkerPrefix || !startsSegment(stream[pos + 1])) {
      return malformed("no segment marker where one should start");
    }
    const MarkerSegment segment = readMarkerSegment(stream, pos + 2);
    if (segment.fault != MarkerSegment::Fault::kNone) return malformed("segment cut short");
    segments.push_back({stream[pos + 1], segment.payload});
    // SOS is therefore the last element of every list returned, and mergeTableSegments relies on
    // that to find the scan.
    if (segments.back().marker == kMarkerSos) return segments;
    pos = segment.end;
  }
}

Result<std::vector<uint8_t>> mergeTableSegments(std::span<const uint8_t> stream,
                                                std::span<const QuantTable> extraTables) {
  Result<std::vector<JpegSegment>> segments = readHeaderSegments(stream);
  if (!segments) return segments.error();
  std::vector<uint8_t> dqt, dht;
  std::array<bool, kQuantTableIds> defined{};
  std::optional<std::span<const uint8_t>> frame;
  for (const JpegSegment& segment : *segments) {
    switch (segment.marker) {
      case kMarkerDqt:
        if (Status status = collectQuantTables(segment.payload, dqt, defined); !status) {
          return status.error();
        }
        break;
      case kMarkerDht:
        // DHT payloads can simply be joined, because each table in them carries its own class, id
        // and code counts.
        dht.insert(dht.end(), segment.payload.begin(), segment.payload.end());
        break;
      case kMarkerSof0:
        if (frame) return malformed("two frame headers");
        frame = segment.payload;
        break;
      case kMarkerSos:
        break;
      // Also catches other frame types, restart intervals, and APPn and COM segments, none of
      // which the rebuilt header would carry.
      default: {
        char marker[8];
        std::snprintf(marker, sizeof marker, "0x%02X", segment.marker);
        return malformed(std::string("unexpected marker ") + marker);
      }
    }
  }
  if (Status status = addExtraTables(extraTables, dqt, defined); !status) return status.error();
  // Checked after the extra tables are added, so those alone can satisfy the need for a DQT.
  if (!frame || dqt.empty() || dht.empty()) return malformed("missing tables or frame header");
  if (dqt.size() > kMaxSegmentBody || dht.size() > kMaxSegmentBody) {
    return malformed("tables too large for one segment");
  }
  // SOS starts at its marker, four bytes before its payload.
  const size_t scanStart = segments->back().payload.data() - stream.data() - 4;
  std::vector<uint8_t> out;
  // Leaves room for four added tables, 4 * 65 = 260 bytes.
  out.reserve(stream.size() + kQuantTableBytes * kQuantTableIds);
  out.insert(out.end(), {kMarkerPrefix, kMarkerSoi});
  // The order is fixed here, whatever it was in the input; the tables have to come before the scan
  // that uses them.
  appendSegment(out, kMarkerDqt, dqt);
  appendSegment(out, kMarkerSof0, *frame);
  appendSegment(out, kMarkerDht, dht);
  // Copies the SOS segment, the entropy-coded data and whatever follows, byte for byte. If the SOS
  // payload starts at 600, the copy starts at 596.
  out.insert(out.end(), stream.begin() + scanStart, stream.end());
  return out;
}

}  // namespace imgb64::codec
