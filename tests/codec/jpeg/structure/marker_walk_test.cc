/*
 * Checks the two steps of walking JPEG markers: findMarkerCode moves a position to the next marker
 * code, and readMarkerSegment reads the length and payload found at a given position. Both are
 * driven by tables of short byte strings.
 */
#include "codec/jpeg/structure/marker_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(FindMarkerCode, PassesOverExtraneousAndFillBytes) {
  const struct {
    Bytes content;
    size_t from;
    bool found;
    // The position of the code byte itself, after the last 0xFF. When nothing is found it is the
    // end of the content.
    size_t at;
  } cases[] = {
      {{0xFF, 0xD8}, 0, true, 1},
      {{0x12, 0x34, 0xFF, 0xE1}, 0, true, 3},        // extraneous bytes first
      {{0xFF, 0xFF, 0xFF, 0xDB}, 0, true, 3},        // fill bytes
      {{0xFF, 0xD8, 0x00, 0xFF, 0xC0}, 2, true, 4},  // from a later position
      {{0x12, 0x34}, 0, false, 2},
      {{0x12, 0xFF, 0xFF}, 0, false, 3},  // the content ends among fill bytes
      {{}, 0, false, 0},
  };
  for (const auto& c : cases) {
    size_t pos = c.from;
    EXPECT_EQ(findMarkerCode(c.content, pos), c.found);
    EXPECT_EQ(pos, c.at);
  }
}

TEST(ReadMarkerSegment, GivesThePayloadOrWhyNot) {
  using Fault = MarkerSegment::Fault;
  const struct {
    Bytes content;
    size_t lengthAt;
    Fault fault;
    Bytes payload;
    // Just past the payload. The length counts its own two bytes: at position 2 a length of 4
    // leaves 2 payload bytes and ends at 6. A length of 2 is an empty payload, and anything less
    // is a bad length.
    size_t end;
  } cases[] = {
      {{0xFF, 0xE1, 0x00, 0x04, 0xAA, 0xBB, 0xFF}, 2, Fault::kNone, {0xAA, 0xBB}, 6},
      {{0xFF, 0xFE, 0x00, 0x02}, 2, Fault::kNone, {}, 4},
      {{0xFF, 0xE1, 0x00, 0x05, 0xAA, 0xBB}, 2, Fault::kCutShort, {}, 0},  // in the payload
      {{0xFF, 0xE1, 0x00}, 2, Fault::kCutShort, {}, 0},                    // in the length
      {{0xFF, 0xE1}, 2, Fault::kCutShort, {}, 0},
      {{0xFF, 0xE1, 0x00, 0x01, 0xAA}, 2, Fault::kBadLength, {}, 0},
      {{0xFF, 0xE1, 0x00, 0x00}, 2, Fault::kBadLength, {}, 0},
  };
  for (const auto& c : cases) {
    const MarkerSegment segment = readMarkerSegment(c.content, c.lengthAt);
    EXPECT_EQ(segment.fault, c.fault);
    // Payload and end are compared only for a segment without fault; in the other rows they are
    // fillers.
    if (c.fault != Fault::kNone) continue;
    EXPECT_EQ(Bytes(segment.payload.begin(), segment.payload.end()), c.payload);
    EXPECT_EQ(segment.end, c.end);
  }
}

}  // namespace
}  // namespace imgb64::codec
