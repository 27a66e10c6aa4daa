#include "codec/png/chunks/chunk_order.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

#include <string>
#include <vector>

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::readFixture;

struct OrderCase {
  const char* name;
  const char* cause;  // empty when the order is right
};

const OrderCase kOrderCases[] = {
    {"pal4_trns.png", ""},
    {"rgb8_trns.png", ""},
    {"err_plte_after_idat.png", "png: invalid format: PLTE chunk after the image data"},
    {"err_trns_after_idat.png", "png: invalid format: tRNS chunk after the image data"},
    {"err_second_plte.png", "png: invalid format: duplicate PLTE chunk"},
};

class PngChunkOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PngChunkOrderTest, RefusesPaletteAndTransparencyOutOfPlace) {
  const Bytes file = readFixture("png", GetParam().name);
  base::MemoryBytes content(file);
  Status status = checkChunkOrder(content);
  EXPECT_EQ(status ? "" : status.error().text(), GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PngChunkOrderTest, ::testing::ValuesIn(kOrderCases));

TEST(PngChunkOrderTest, StopsWhereTheChunkLayoutBreaksOff) {
  Bytes content = readFixture("png", "err_plte_after_idat.png");
  // The first IDAT after IHDR now claims more bytes than the file has, so the
  // late PLTE is never reached; the decoder reports the broken layout instead.
  const size_t idatLength = 8 + 12 + 13;
  content[idatLength] = 0x7F;
  base::MemoryBytes whole(content);
  EXPECT_TRUE(checkChunkOrder(whole));
  base::MemoryBytes cut(std::span<const uint8_t>(content).first(5));
  EXPECT_TRUE(checkChunkOrder(cut));
}

TEST(PngChunkOrderTest, RefusesALateChunkWhoseDataRunsPastTheEnd) {
  Bytes content = readFixture("png", "err_plte_after_idat.png");
  // The late PLTE, after IHDR and two IDAT chunks, now claims more bytes than
  // the file has: its type is read before its length.
  const size_t lateLength = 8 + (12 + 13) + (12 + 24) + (12 + 10);
  ASSERT_EQ(std::string(content.begin() + lateLength + 4, content.begin() + lateLength + 8),
            "PLTE");
  content[lateLength] = 0x7F;
  base::MemoryBytes bytes(content);
  const Status status = checkChunkOrder(bytes);
  EXPECT_EQ(status ? "" : status.error().text(),
            "png: invalid format: PLTE chunk after the image data");
}

}  // namespace
}  // namespace imgb64::codec
