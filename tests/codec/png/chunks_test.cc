/*
 * Pins the PNG signature and the exact bytes that appendPngChunk adds to a buffer: big-endian data
 * length, type, data, then CRC. The expected chunks are written out in full, so an error in any
 * field shows as a byte difference.
 */
#include "codec/png/chunks.h"

#include <gtest/gtest.h>

#include <vector>

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(PngChunks, SignatureBytes) {
  EXPECT_EQ(Bytes(kPngSignature.begin(), kPngSignature.end()),
            (Bytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}));
}

TEST(PngChunks, ChunksCarryLengthTypeDataAndCrc) {
  struct Case {
    const char* type;
    Bytes data;
    Bytes expected;  // CRCs made with python3: zlib.crc32(type + data)
  };
  // IEND has no data, so its length is 0 while its CRC still covers the four type bytes.
  const Case cases[] = {
      {"IEND", {}, {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}},
      {"IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}, {0, 0, 0, 13,   'I',  'H',  'D', 'R', 0,
                                                         0, 0, 1, 0,    0,    0,    1,   8,   0,
                                                         0, 0, 0, 0x3A, 0x7E, 0x9B, 0x55}},
  };
  for (const Case& c : cases) {
    Bytes out = {0xAA};  // what was there before stays in front
    appendPngChunk(out, c.type, c.data);
    Bytes expected = {0xAA};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(out, expected) << c.type;
  }
}

}  // namespace
}  // namespace imgb64::codec
