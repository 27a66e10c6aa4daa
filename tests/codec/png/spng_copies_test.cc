/*
 * Compares two builds of libspng, one for SSE2 and one for SSE4.1, reached through tables of
 * function pointers. The choice between them is tested first, then that the tables differ; the
 * rest decode the same files with both and expect equal status and pixels. Input is the PNG
 * fixtures plus generated files that use every filter type.
 */
#include "codec/png/spng_copies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "codec/png/chunks/chunks.h"
#include "support/fixtures.h"
#include "support/png_chunks.h"
#include "support/zlib.h"

namespace imgb64::codec {
namespace {

// Processor support is passed as an argument, so both answers can be tested on one machine.
TEST(SpngCopies, SseFourPointOneProcessorsGetItsCopyOthersTheBaseline) {
  EXPECT_EQ(spngCopyFor(true), SpngCopy::kSse41);
  EXPECT_EQ(spngCopyFor(false), SpngCopy::kSse2);
}

TEST(SpngCopies, TheChosenCopyIsThisProcessorsBest) {
  // Fills the data that __builtin_cpu_supports reads.
  __builtin_cpu_init();
  EXPECT_EQ(chosenSpngCopy(),
            __builtin_cpu_supports("sse4.1") ? SpngCopy::kSse41 : SpngCopy::kSse2);
}

// If both tables led to one set of functions, the comparisons below would compare a copy with
// itself.
TEST(SpngCopies, EachCopyHasItsOwnFunctions) {
  EXPECT_NE(spngFunctions(SpngCopy::kSse2).decode_image,
            spngFunctions(SpngCopy::kSse41).decode_image);
  EXPECT_NE(spngFunctions(SpngCopy::kSse2).decode_row, spngFunctions(SpngCopy::kSse41).decode_row);
}

// What one copy makes of a PNG file in one output format: libspng's status
// and the pixels, which are left undecoded past kMaxDecodedBytes (the
// fixture of a huge image).
struct Decoded {
  int status = 0;
  std::vector<uint8_t> pixels;
};

// 64 MiB, inclusive: 4096 x 4096 pixels in RGBA8 are still decoded.
constexpr size_t kMaxDecodedBytes = size_t{64} << 20;

Decoded decodedBy(SpngCopy copy, const std::vector<uint8_t>& png, int format) {
  const SpngFunctions& spng = spngFunctions(copy);
  spng_ctx* ctx = spng.ctx_new(0);
  Decoded decoded;
  size_t size = 0;
  decoded.status = spng.set_png_buffer(ctx, png.data(), png.size());
  if (decoded.status == 0) decoded.status = spng.decoded_image_size(ctx, format, &size);
  // A larger image keeps status 0 and no pixels, so both copies still compare equal.
  if (decoded.status == 0 && size <= kMaxDecodedBytes) {
    decoded.pixels.resize(size);
    decoded.status = spng.decode_image(ctx, decoded.pixels.data(), size, format, SPNG_DECODE_TRNS);
  }
  spng.ctx_free(ctx);
  return decoded;
}

void expectBothCopiesDecodeAlike(const std::vector<uint8_t>& png, const std::string& name) {
  for (const int format : {SPNG_FMT_PNG, SPNG_FMT_RGBA8, SPNG_FMT_RGBA16}) {
    const Decoded baseline = decodedBy(SpngCopy::kSse2, png, format);
    const Decoded sse41 = decodedBy(SpngCopy::kSse41, png, format);
    EXPECT_EQ(sse41.status, baseline.status) << name << ", format " << format;
    // After a failed decode the buffer counts too, so both copies must have left the same bytes in
    // it.
    EXPECT_TRUE(sse41.pixels == baseline.pixels) << name << ", format " << format;
  }
}

TEST(SpngCopies, BothCopiesDecodeTheFixturePngsAlike) {
  int files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(IMGB64_FIXTURES) + "/png")) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    expectBothCopiesDecodeAlike(testing::readFixture("png", name), name);
    ++files;
  }
  // Keeps the test from passing on an empty or wrong directory.
  EXPECT_GT(files, 40);
}

// A PNG of random rows in 8-bit RGB (3 bytes a pixel) or RGBA (4), the pixel
// sizes that libspng's SIMD filters serve, each row with the next of the five
// filter types.
std::vector<uint8_t> randomlyFilteredPng(uint8_t colourType, unsigned bytesPerPixel) {
  constexpr uint32_t kWidth = 67;
  constexpr uint32_t kHeight = 20;
  std::mt19937 random(colourType);
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < kHeight; ++y) {
    // Filter types 0 to 4 in turn, four times over the 20 rows. Any random byte is valid filtered
    // data, as unfiltering adds modulo 256.
    rows.push_back(static_cast<uint8_t>(y % 5));
    for (uint32_t i = 0; i < kWidth * bytesPerPixel; ++i) rows.push_back(random() & 0xff);
  }
  // Compression, filter method and interlacing stay at 0.
  std::vector<uint8_t> header(13);
  putBigEndian32(kWidth, header.data());
  putBigEndian32(kHeight, header.data() + 4);
  header[8] = 8;
  header[9] = colourType;
  std::vector<uint8_t> png(kPngSignature.begin(), kPngSignature.end());
  for (const std::vector<uint8_t>& chunk :
       {testing::pngChunk("IHDR", header), testing::pngChunk("IDAT", testing::zlibCompressed(rows)),
        testing::pngChunk("IEND", {})}) {
    png.insert(png.end(), chunk.begin(), chunk.end());
  }
  return png;
}

TEST(SpngCopies, BothCopiesUnfilterEveryFilterTypeAlike) {
  expectBothCopiesDecodeAlike(randomlyFilteredPng(2, 3), "RGB");
  expectBothCopiesDecodeAlike(randomlyFilteredPng(6, 4), "RGBA");
  // Two equal errors would also count as alike, so this makes sure the generated file really
  // decodes.
  EXPECT_EQ(decodedBy(SpngCopy::kSse41, randomlyFilteredPng(6, 4), SPNG_FMT_PNG).status, 0);
}

}  // namespace
}  // namespace imgb64::codec
