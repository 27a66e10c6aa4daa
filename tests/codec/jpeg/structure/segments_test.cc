/*
 * Builds JPEG streams byte by byte and checks two functions on them: readHeaderSegments, which
 * splits the header into segments up to SOS, and mergeTableSegments, which rewrites a stream so
 * that tables of one kind share one segment. The helpers wrap a table, frame or scan body in its
 * marker and length, and concat joins the pieces into a stream. Results are compared byte for byte
 * with a stream built the same way, so a wrong helper could hide in both sides. Refusals are told
 * apart by their error text.
 */
#include "codec/jpeg/structure/segments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "support/bytes.h"

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::concat;

// The length field counts its own two bytes but not the marker, so it is payload + 2 and the whole
// segment payload + 4. A 65-byte table body gives length 67 (0x0043) and 69 bytes in all. The
// payload must stay within 65533 bytes for the length to fit in 16 bits.
Bytes segment(uint8_t marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  Bytes out(length + 2);
  out[0] = 0xFF;
  out[1] = marker;
  putBigEndian16(static_cast<uint16_t>(length), &out[2]);
  std::copy(payload.begin(), payload.end(), out.begin() + 4);
  return out;
}

// A DQT table body: precision 0, the id, and 64 entries of one value.
Bytes quantBody(uint8_t id, uint8_t value) {
  Bytes body(65, value);
  // The id fills the whole byte whose upper four bits are the precision, so precision 0 holds only
  // for ids below 16.
  body[0] = id;
  return body;
}

const Bytes kSoi = {0xFF, 0xD8};
// 8 bits per sample, height 16, width 16, then one component: id 1, sampling factors 1x1,
// quantisation table 0.
const Bytes kFrame = {8, 0, 16, 0, 16, 1, 1, 0x11, 0};
const Bytes kScanHeader = {1, 1, 0x00, 0, 63, 0};
// Entropy-coded data with a stuffed FF 00, then EOI.
const Bytes kScanData = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD9};

TEST(JpegSegments, ReadsSegmentsUpToSos) {
  const Bytes stream = concat({kSoi, segment(0xDB, quantBody(0, 7)), segment(0xC0, kFrame),
                               segment(0xDA, kScanHeader), kScanData});
  Result<std::vector<JpegSegment>> segments = readHeaderSegments(stream);
  ASSERT_TRUE(segments) << segments.error().text();
  // SOS is the last segment listed. The scan data after it, with its stuffed FF 00, must not yield
  // a fourth.
  ASSERT_EQ(segments->size(), 3u);
  EXPECT_EQ((*segments)[0].marker, kMarkerDqt);
  // The payload starts after the two length bytes, so it equals the bare body that was given to
  // segment().
  EXPECT_EQ(Bytes((*segments)[0].payload.begin(), (*segments)[0].payload.end()), quantBody(0, 7));
  EXPECT_EQ((*segments)[1].marker, kMarkerSof0);
  EXPECT_EQ(Bytes((*segments)[1].payload.begin(), (*segments)[1].payload.end()), kFrame);
  EXPECT_EQ((*segments)[2].marker, kMarkerSos);
  EXPECT_EQ(Bytes((*segments)[2].payload.begin(), (*segments)[2].payload.end()), kScanHeader);
}

TEST(JpegSegments, RefusesMalformedHeaders) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  // Each stream has one fault. The length 0x0050 claims 80 bytes where 3 remain, counting the
  // length field itself, and a length of 1 cannot even cover that field.
  const Case cases[] = {
      {"empty", {}},
      {"no SOI", concat({segment(0xDB, quantBody(0, 1)), segment(0xDA, kScanHeader)})},
      {"ends before SOS", concat({kSoi, segment(0xDB, quantBody(0, 1))})},
      {"length past the end", concat({kSoi, {0xFF, 0xDB, 0x00, 0x50, 0x00}})},
      {"length below 2", concat({kSoi, {0xFF, 0xDB, 0x00, 0x01}, segment(0xDA, kScanHeader)})},
      {"EOI in the header", concat({kSoi, {0xFF, 0xD9}, segment(0xDA, kScanHeader)})},
      {"no marker", concat({kSoi, {0x00, 0xDB, 0x00, 0x02}, segment(0xDA, kScanHeader)})},
  };
  for (const Case& c : cases) {
    Result<std::vector<JpegSegment>> segments = readHeaderSegments(c.stream);
    ASSERT_FALSE(segments) << c.name;
    // rfind with position 0 can match only at the start, so this is a prefix test; the detail
    // after the prefix is left open.
    EXPECT_EQ(segments.error().text().rfind("jpeg: malformed encoder output: ", 0), 0u) << c.name;
  }
}

TEST(JpegSegments, MergesTablesIntoOneSegmentEach) {
  // A real Huffman table starts with 17 bytes of class, id and counts. These bodies are shorter,
  // so the merge has to copy DHT contents as they are, in stream order, without parsing them.
  const Bytes dcTable = {0x00, 1, 2, 3};
  const Bytes acTable = {0x10, 4, 5};
  const Bytes stream = concat({kSoi, segment(0xDB, quantBody(0, 7)), segment(0xDB, quantBody(1, 9)),
                               segment(0xC0, kFrame), segment(0xC4, dcTable),
                               segment(0xC4, acTable), segment(0xDA, kScanHeader), kScanData});
  Result<Bytes> merged = mergeTableSegments(stream, {});
  ASSERT_TRUE(merged) << merged.error().text();
  EXPECT_EQ(*merged, concat({kSoi, segment(0xDB, concat({quantBody(0, 7), quantBody(1, 9)})),
                             segment(0xC0, kFrame), segment(0xC4, concat({dcTable, acTable})),
                             segment(0xDA, kScanHeader), kScanData}));
}

TEST(JpegSegments, AddsExtraTablesTheStreamLacks) {
  const Bytes dcTable = {0x00, 1, 2, 3};
  const Bytes stream = concat({kSoi, segment(0xDB, quantBody(0, 7)), segment(0xC0, kFrame),
                               segment(0xC4, dcTable), segment(0xDA, kScanHeader), kScanData});
  // The values differ from the stream's 7s, so a table 0 taken from the extras would show. Uniform
  // entries also make the zigzag order irrelevant to the comparison.
  QuantTable replacement{.id = 0};
  replacement.zigzag.fill(1);
  QuantTable chroma{.id = 1};
  chroma.zigzag.fill(2);
  const QuantTable extra[] = {replacement, chroma};
  Result<Bytes> merged = mergeTableSegments(stream, extra);
  ASSERT_TRUE(merged) << merged.error().text();
  // Table 0 stays as the stream wrote it; table 1 follows it.
  EXPECT_EQ(*merged, concat({kSoi, segment(0xDB, concat({quantBody(0, 7), quantBody(1, 2)})),
                             segment(0xC0, kFrame), segment(0xC4, dcTable),
                             segment(0xDA, kScanHeader), kScanData}));
}

TEST(JpegSegments, MergeRefusesUnexpectedOrMissingSegments) {
  const Bytes dqt = segment(0xDB, quantBody(0, 7));
  const Bytes sof = segment(0xC0, kFrame);
  const Bytes dht = segment(0xC4, {0x00, 1});
  const Bytes sos = segment(0xDA, kScanHeader);
  struct Case {
    Bytes stream;
    std::string error;
  };
  // The 129-byte DQT starts with 0x10, precision 1, whose table takes 1 + 128 bytes: its length is
  // right and the precision alone is refused. The 40-byte one has precision 0 but 39 entries
  // instead of 64. A missing DHT and a missing frame header share one message.
  const Case cases[] = {
      {concat({kSoi, segment(0xE0, {'J', 'F', 'I', 'F', 0}), dqt, sof, dht, sos, kScanData}),
       "unexpected marker 0xE0"},
      {concat({kSoi, dqt, sof, segment(0xFE, {'h', 'i'}), dht, sos, kScanData}),
       "unexpected marker 0xFE"},
      {concat({kSoi, dqt, sof, dht, segment(0xDD, {0, 4}), sos, kScanData}),
       "unexpected marker 0xDD"},
      {concat({kSoi, dqt, segment(0xC2, kFrame), dht, sos, kScanData}), "unexpected marker 0xC2"},
      {concat({kSoi, dqt, sof, sof, dht, sos, kScanData}), "two frame headers"},
      {concat({kSoi, dqt, dht, sos, kScanData}), "missing tables or frame header"},
      {concat({kSoi, dqt, sof, sos, kScanData}), "missing tables or frame header"},
      {concat({kSoi, segment(0xDB, Bytes(129, 0x10)), sof, dht, sos, kScanData}),
       "quantisation table that is not 8-bit"},
      {concat({kSoi, segment(0xDB, Bytes(40, 0)), sof, dht, sos, kScanData}),
       "DQT segment cut short"},
  };
  for (const Case& c : cases) {
    Result<Bytes> merged = mergeTableSegments(c.stream, {});
    ASSERT_FALSE(merged) << c.error;
    EXPECT_EQ(merged.error().text(), "jpeg: malformed encoder output: " + c.error);
  }
}

}  // namespace
}  // namespace imgb64::codec
