/*
 * Checks the writing and finding of PNG chunks: appendPngChunk lays out a chunk, and pngChunkAt
 * reads the header at a position and says whether the chunk is whole. The lookups run over bytes
 * in memory and through a ByteWindow, and both must agree. Most cases share the content of
 * twoChunks, whose second chunk starts at 33 and ends at 50, and vary its cut, the length it
 * claims or the size the source tells.
 */
#include "codec/png/chunks/chunks.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "base/byte_source.h"
#include "base/byte_window.h"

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
  // The length field counts the data alone: IEND has 0 and takes 12 bytes, IHDR has 13 and takes
  // 25.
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

// Two chunks after the signature, the second cut after `kept` of its bytes.
Bytes twoChunks(size_t kept) {
  Bytes content(kPngSignature.begin(), kPngSignature.end());
  appendPngChunk(content, "IHDR", Bytes(13, 1));
  appendPngChunk(content, "tEXt", Bytes(5, 'a'));
  // The signature takes 8 bytes and IHDR 12 + 13, so tEXt starts at 33 and is 17 bytes long.
  // `kept` must not exceed 17, since the subtraction is unsigned.
  content.erase(content.end() - static_cast<ptrdiff_t>(12 + 5 - kept), content.end());
  return content;
}

// A chunk is found once 12 bytes are left for length, type and CRC, even if its data is missing:
// with 12 of 17 bytes kept it is found but not whole, with 11 it is not found. Position 51 lies
// past the 50 bytes, where a plain size - pos would wrap.
TEST(PngChunks, ChunkAtGivesTheHeaderAndWhetherTheChunkIsWhole) {
  const struct {
    const char* what;
    Bytes content;
    size_t pos;
    bool found;
    uint32_t length;
    const char* type;
    bool whole;
  } cases[] = {
      {"first", twoChunks(17), 8, true, 13, "IHDR", true},
      {"last", twoChunks(17), 33, true, 5, "tEXt", true},
      {"cut inside the CRC", twoChunks(16), 33, true, 5, "tEXt", false},
      {"less than a frame left", twoChunks(11), 33, false, 0, "", false},
      {"a frame without data left", twoChunks(12), 33, true, 5, "tEXt", false},
      {"at the end", twoChunks(17), 50, false, 0, "", false},
      {"past the end", twoChunks(17), 51, false, 0, "", false},
  };
  for (const auto& c : cases) {
    const std::optional<PngChunk> chunk = pngChunkAt(c.content, c.pos);
    ASSERT_EQ(chunk.has_value(), c.found) << c.what;
    // The same through a window smaller than the content.
    base::MemoryBytes bytes(c.content);
    // 16 bytes hold neither the 25-byte IHDR chunk nor the 17-byte tEXt chunk at once.
    base::ByteWindow window(bytes, 16);
    const std::optional<PngChunk> windowed = pngChunkAt(window, c.pos);
    ASSERT_EQ(windowed.has_value(), c.found) << c.what;
    if (!chunk) continue;
    for (const PngChunk& found : {*chunk, *windowed}) {
      EXPECT_EQ(found.pos, c.pos) << c.what;
      EXPECT_EQ(found.length, c.length) << c.what;
      EXPECT_EQ(found.type(), c.type) << c.what;
      EXPECT_EQ(found.whole, c.whole) << c.what;
      EXPECT_EQ(found.dataAt(), c.pos + 8) << c.what;
      // The end follows from the claimed length, so for a chunk that is not whole it lies past the
      // content.
      EXPECT_EQ(found.end(), c.pos + 12 + c.length) << c.what;
    }
  }
}

// Content that tells a larger size than it has, as a file that has shrunk
// since it was opened.
class ShrunkBytes final : public base::ByteSource {
 public:
  ShrunkBytes(const Bytes& content, uint64_t told) : bytes_(content), told_(told) {}
  uint64_t size() const override { return told_; }
  // Reads are answered from the real bytes, so they come up short where size() promises more.
  size_t readAt(uint64_t offset, std::span<uint8_t> into) override {
    return bytes_.readAt(offset, into);
  }

 private:
  base::MemoryBytes bytes_;
  uint64_t told_;
};

// Through a window, a chunk is whole only when its last byte is there, not
// when the size told leaves room for it.
TEST(PngChunks, ThroughAWindowAChunkCutShorterThanToldIsNotWhole) {
  const Bytes cut = twoChunks(16);
  // The content has 49 bytes and tells 50, exactly where the chunk should end (33 + 12 + 5). A
  // check against the size alone would call it whole.
  ShrunkBytes shrunk(cut, cut.size() + 1);
  base::ByteWindow window(shrunk, 16);
  const std::optional<PngChunk> chunk = pngChunkAt(window, 33);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->type(), "tEXt");
  EXPECT_FALSE(chunk->whole);
}

TEST(PngChunks, ALengthPastTheEndIsNoWholeChunk) {
  // The length 6 is one more than the data there, ending at 51 of 50 bytes. With 0xFFFFFFFF,
  // adding 12 in 32 bits would wrap to 11 and seem to fit.
  for (const uint32_t length : {uint32_t{6}, uint32_t{0x7FFF'FFFF}, uint32_t{0xFFFF'FFFF}}) {
    Bytes content = twoChunks(17);
    putBigEndian32(length, content.data() + 33);
    const std::optional<PngChunk> chunk = pngChunkAt(content, 33);
    ASSERT_TRUE(chunk) << length;
    EXPECT_EQ(chunk->length, length);
    EXPECT_FALSE(chunk->whole) << length;
  }
}

}  // namespace
}  // namespace imgb64::codec
