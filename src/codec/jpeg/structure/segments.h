// The marker segments at the head of a JPEG stream, and the rewrite that gathers
// every quantisation table into one DQT segment and every Huffman table into
// one DHT segment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "codec/jpeg/structure/markers.h"

namespace imgb64::codec {

// One marker segment: the second byte of its marker and the bytes that follow
// its length field.
struct JpegSegment {
  uint8_t marker = 0;
  std::span<const uint8_t> payload;
};

// Reads the segments from just after SOI up to and including SOS. The
// entropy-coded data after SOS is not looked at.
Result<std::vector<JpegSegment>> readHeaderSegments(std::span<const uint8_t> stream);

// An 8-bit quantisation table as a DQT segment carries it: entries in zig-zag order.
struct QuantTable {
  uint8_t id = 0;
  std::array<uint8_t, 64> zigzag{};
};

// Rewrites a stream of SOI, DQT segments, one SOF0, DHT segments, SOS and the
// scan into SOI, one DQT, SOF0, one DHT, SOS and the scan as it was. The DQT
// holds the tables of the original DQT segments in their order, then each of
// `extraTables` whose id those did not define; the DHT holds the original
// Huffman tables in their order. Any other segment is refused.
Result<std::vector<uint8_t>> mergeTableSegments(std::span<const uint8_t> stream,
                                                std::span<const QuantTable> extraTables);

}  // namespace imgb64::codec
