/*
 * Pins the byte order of the helpers that append to a vector and of those that fill a caller's
 * array, then reads appended values back.
 */
#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace imgb64 {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteOrder, WritesTheMostSignificantByteFirst) {
  Bytes out = {0xAA};  // what was there before stays in front
  appendBigEndian32(out, 0x12345678);
  appendBigEndian32(out, 0xFFFFFFFE);
  appendBigEndian16(out, 0xABCD);
  EXPECT_EQ(out, (Bytes{0xAA, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFE, 0xAB, 0xCD}));
  uint8_t two[2];
  putBigEndian16(0x0102, two);
  EXPECT_EQ(Bytes(two, two + 2), (Bytes{0x01, 0x02}));
  uint8_t four[4];
  putBigEndian32(0x01020304, four);
  EXPECT_EQ(Bytes(four, four + 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
}

TEST(ByteOrder, ReadsWhatItWrites) {
  for (const uint32_t value : {0u, 1u, 0x80u, 0xFF00u, 0x12345678u, 0xFFFFFFFFu}) {
    Bytes out;
    appendBigEndian32(out, value);
    EXPECT_EQ(readBigEndian32(out.data()), value);
    // The low half lies in the last two bytes: 0x12345678 is stored as 12 34 56 78, so reading at
    // offset 2 gives 0x5678, as the cast does.
    EXPECT_EQ(readBigEndian16(out.data() + 2), static_cast<uint16_t>(value));
  }
}

}  // namespace
}  // namespace imgb64
